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
    enum Action { Reply, Close, Hang };
    Action action = Reply;
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse text(const QByteArray& body, int status = 200);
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
    // "127.0.0.1:PORT/vantrel.asp", the page address without the scheme.
    QString pageAddress() const;

private:
    void onData(QTcpSocket* socket);
    void listen();
    void takeConnections();

    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
