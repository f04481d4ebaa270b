/*
 * Accepts loopback connections, cuts complete requests out of the bytes that arrive, and writes
 * back what the handler returns. Both constructors end in listen(), whose signal leads to
 * takeConnections(), which ties a socket to onData() for input and pump() for streamed bodies.
 * Unfinished input waits in m_buffers and the rest of a streamed body in m_streams, both keyed by
 * socket. The work runs on Qt's socket signals, so a request gets no answer while the owning
 * thread does not process them.
 */
#include "LoopbackHttpServer.h"

#include "core/Codec.h"

#include <QSslServer>
#include <QTcpSocket>

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QByteArray HttpRequest::rawQuery() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// The query is split before the value is decoded, so v=1%262 gives 1&2 as one value. The name is
// compared as sent, and the first match wins.
QString HttpRequest::param(const QString& name) const
{
    for (const QByteArray& pair : rawQuery().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (QString::fromLatin1(key) == name)
            return Codec::fromCp1252(QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return {};
}

QStringList HttpRequest::paramNames() const
{
    QStringList names;
    // Splitting an empty query still yields one empty piece, so a request without parameters
    // returns one empty name.
    for (const QByteArray& pair : rawQuery().split('&')) {
        const qsizetype eq = pair.indexOf('=');
        names.append(QString::fromLatin1(eq < 0 ? pair : pair.left(eq)));
    }
    return names;
}

HttpResponse HttpResponse::text(const QByteArray& body, int status)
{
    HttpResponse r;
    r.body = body;
    r.status = status;
    return r;
}

HttpResponse HttpResponse::cut(const QByteArray& body, qint64 cutAt)
{
    HttpResponse r = text(body);
    r.action = Cut;
    r.cutAt = cutAt;
    return r;
}

HttpResponse HttpResponse::stream(qint64 bytes, bool announceLength)
{
    HttpResponse r;
    r.streamBytes = bytes;
    r.announceLength = announceLength;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer() : m_server(std::make_unique<QTcpServer>())
{
    listen();
}

LoopbackHttpServer::LoopbackHttpServer(const QSslConfiguration& tls)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    // A TLS connection is handed over once its handshake is done.
    connect(server.get(), &QSslServer::pendingConnectionAvailable, this, &LoopbackHttpServer::takeConnections);
    m_server = std::move(server);
    listen();
}

void LoopbackHttpServer::listen()
{
    m_server->listen(QHostAddress::LocalHost, 0);
    // For TLS this adds to the pendingConnectionAvailable link; a call that finds nothing pending
    // ends its loop at once.
    connect(m_server.get(), &QTcpServer::newConnection, this, &LoopbackHttpServer::takeConnections);
}

void LoopbackHttpServer::takeConnections()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] { pump(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The entries go with the socket, so a later one at the same address inherits nothing.
            m_buffers.remove(s);
            m_streams.remove(s);
            s->deleteLater();
        });
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    for (QTcpSocket* s : m_server->findChildren<QTcpSocket*>()) {
        // abort() emits disconnected, so the lambdas are cut off first and no longer reach a
        // server being destroyed.
        s->disconnect(this);
        s->abort();
    }
}

QString LoopbackHttpServer::pageAddress() const
{
    return QStringLiteral("127.0.0.1:%1/vantrel.asp").arg(port());
}

void LoopbackHttpServer::onData(QTcpSocket* socket)
{
    QByteArray& buf = m_buffers[socket];
    buf += socket->readAll();
    for (;;) {
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        HttpRequest req;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const qsizetype length = req.header("Content-Length").toLongLong();
        // The 4 is the blank line's length: with end at 100 and a body of 20, the request needs
        // 124 bytes. Until then the buffer stays whole and the head is parsed again on the next
        // arrival.
        if (buf.size() < end + 4 + length)
            return;
        req.body = buf.mid(end + 4, length);
        buf.remove(0, end + 4 + length);
        requests.append(req);

        const HttpResponse resp = handler ? handler(req) : HttpResponse::text("ok");
        if (resp.action == HttpResponse::Close) {
            socket->disconnectFromHost();
            // Closing can emit disconnected at once and remove the buffer that buf refers to, so
            // the loop must not go on.
            return;
        }
        if (resp.action == HttpResponse::Hang)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + " Status\r\n";
        bool hasType = false;
        for (const auto& h : resp.headers) {
            out += h.first + ": " + h.second + "\r\n";
            hasType = hasType || h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!hasType)
            out += "Content-Type: text/plain\r\n";
        const qint64 bodyLength =
            resp.announcedLength >= 0 ? resp.announcedLength : resp.body.size() + resp.streamBytes;
        // Without a length, closing the connection is what marks the body's end.
        if (resp.streamBytes > 0 && !resp.announceLength)
            out += "Connection: close\r\n\r\n";
        else
            out += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n\r\n";
        if (resp.action == HttpResponse::Cut) {
            socket->write(out + resp.body.left(resp.cutAt));
            socket->disconnectFromHost();
            return;
        }
        socket->write(out + resp.body);
        if (resp.streamBytes > 0) {
            m_streams.insert(socket, {resp.streamBytes, !resp.announceLength});
            pump(socket);
        }
    }
}

void LoopbackHttpServer::pump(QTcpSocket* socket)
{
    const auto it = m_streams.find(socket);
    // bytesWritten also fires for ordinary replies, which have no stream.
    if (it == m_streams.end())
        return;
    // A little at a time: the body is made as the client takes it.
    constexpr qint64 Piece = 64 * 1024;
    static const QByteArray filler(Piece, 'x');
    // A piece is added while less than 256 KB waits, so under 320 KB is queued.
    while (it->left > 0 && socket->bytesToWrite() < 4 * Piece) {
        const qint64 n = qMin(Piece, it->left);
        socket->write(filler.constData(), n);
        it->left -= n;
        m_streamed += n;
    }
    if (it->left == 0) {
        const bool close = it->closeAtEnd;
        // Erased before closing, since the disconnected handler removes from the same table.
        m_streams.erase(it);
        if (close)
            socket->disconnectFromHost();
    }
}
