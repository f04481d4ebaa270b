#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class QProcess;
class QTemporaryDir;

// Runs the stand-in server for a test or a benchmark: a fresh data folder made
// by "vantrel-server init", "serve --port 0" on the loopback interface, and a
// stop (SIGTERM) at the end. The data folder outlives stop(), so a test can
// restart the server on the same data. Failures throw std::runtime_error.
class ServerProcess {
public:
    struct Options {
        int projects = 1;
        int reports = 25;
        quint32 seed = 1;
        QString auth;          // "USER:PASSWORD": the server asks for basic authentication
        QStringList serveArgs; // further options for "serve" (--log FILE, --fault RULE ...)
    };

    ServerProcess();
    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Makes the data folder on the first start, then starts the server and
    // waits for its "listening on" line.
    void start();
    void stop();
    void restart();
    // The further options of "serve" from the next start on, in place of
    // those it was made with (a log in the data folder, made by then).
    void setServeArgs(const QStringList& args) { m_options.serveArgs = args; }
    // Starts a stopped server again on the port of its last run, as a
    // server that was down comes back at the address its clients know.
    void startOnSamePort();
    bool running() const;
    qint64 pid() const;
    // The server's resident memory in MB (0 when it is not running).
    double residentMb() const;
    // After the process was told to end by other means: waits for it.
    bool waitForExit(int ms);
    int exitCode() const;

    QString dataDir() const;
    // The local path of a "\"-name in the data folder.
    QString dataPath(const QString& name) const;
    int port() const { return m_port; }
    QString url() const;           // http://127.0.0.1:PORT/vantrel.asp
    QString serverAddress() const; // 127.0.0.1:PORT/vantrel.asp, as the client's settings hold it

    // A small client of the server page, for tests that drive it directly.
    struct Reply {
        bool delivered = false; // false: no HTTP reply came (connection refused, dropped ...)
        int status = 0;
        QByteArray body;
        QByteArray contentEncoding; // the reply's own, before the small client decodes it
        QString text() const; // the body read as Windows-1252
    };
    using Params = QList<std::pair<QString, QString>>;
    Reply get(const QString& function, const Params& params = {}) const;
    Reply post(const QString& function, const Params& params, const QByteArray& body) const;
    // The bare page, without "?function=".
    Reply probe() const;
    // Any path and query on the server, such as "/other.asp".
    Reply raw(const QByteArray& target) const;
    // Credentials the small client sends (basic authentication).
    void setCredentials(const QString& user, const QString& password);

    // Query text of a request: "?function=NAME&p=v..." with every value
    // percent-encoded as Windows-1252 bytes.
    static QByteArray query(const QString& function, const Params& params);

    // Fault injection (server/README.md): a rule such as
    // "function=GetFileChunk&kind=short&arg=100&count=1".
    void injectFault(const QString& rule) const;
    void clearFaults() const;

    static QString executable();

private:
    Reply send(const QByteArray& target, const std::optional<QByteArray>& body) const;

    struct Http;
    std::unique_ptr<Http> m_http; // one keep-alive connection per server run
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    bool m_initialised = false;
    int m_port = 0;
    int m_portAsked = 0; // the port "serve" is given; 0 lets it pick a free one
    QString m_user;
    QString m_password;
};
