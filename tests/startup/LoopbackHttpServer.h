#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

class QSslConfiguration;
class QTcpSocket;

// A tiny HTTP/1.1 server on a free loopback port for transport tests: it
// records every request and answers through a handler the test sets.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QByteArray rawQuery() const;
    // A query parameter decoded as the server does (percent-decoding, Windows-1252).
    QString param(const QString& name) const;
    // The parameter names in order.
    QStringList paramNames() const;
};

struct HttpResponse {
    // Cut: the headers announce the whole body, but only its first cutAt
    // bytes go out before the connection closes.
    enum Action { Reply, Close, Hang, Cut };
    Action action = Reply;
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 cutAt = 0;
    // A body of this many filler bytes, made as the connection takes them
    // (never held whole), after the body above; announced with its length,
    // or ended by closing the connection.
    qint64 streamBytes = 0;
    bool announceLength = true;
    // A length to announce in place of the body's own (a server that lies).
    qint64 announcedLength = -1;

    static HttpResponse text(const QByteArray& body, int status = 200);
    static HttpResponse cut(const QByteArray& body, qint64 cutAt);
    static HttpResponse stream(qint64 bytes, bool announceLength);
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    LoopbackHttpServer();
    // Speaks HTTPS with the configuration's certificate and key.
    explicit LoopbackHttpServer(const QSslConfiguration& tls);
    ~LoopbackHttpServer() override;

    std::function<HttpResponse(const HttpRequest&)> handler;
    QList<HttpRequest> requests;

    quint16 port() const { return m_server->serverPort(); }
    // Filler bytes of streamed bodies handed to the connections so far.
    qint64 streamedBytes() const { return m_streamed; }
    // "127.0.0.1:PORT/vantrel.asp", the page address without the scheme.
    QString pageAddress() const;

private:
    void onData(QTcpSocket* socket);
    void pump(QTcpSocket* socket);
    void listen();
    void takeConnections();

    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    struct Stream {
        qint64 left = 0;
        bool closeAtEnd = false;
    };
    QHash<QTcpSocket*, Stream> m_streams;
    qint64 m_streamed = 0;
};
