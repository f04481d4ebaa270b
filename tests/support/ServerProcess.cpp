/*
 * Runs "vantrel-server" as a child process and talks to it over HTTP. start() makes the data once
 * with "init", then runs "serve", reads the port from its first output line and opens an HTTP
 * client on that port. Requests pass through send(), which reports a missing answer in the Reply
 * instead of throwing. stop() drops the process and the client together but keeps the folder and
 * the last port, so requests need a start() before them and a later start finds the same data.
 */
#include "tests/support/ServerProcess.h"

#include "core/Codec.h"
#include "core/Paths.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Marked noreturn so that executable() may end in this call without returning a value.
[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

} // namespace

// Defined here so that the header needs no httplib. One object serves one server run, since its
// port is fixed when it is made.
struct ServerProcess::Http {
    httplib::Client client;
    Http(int port) : client("127.0.0.1", port)
    {
        client.set_tcp_nodelay(true);
        client.set_keep_alive(true);
        // A reply that takes longer than 120 seconds ends as a failed request, which send() hands
        // on as not delivered.
        client.set_read_timeout(120, 0);
        // Asks as the program's transport asks, so a compressed reply shows.
        client.set_default_headers({{"Accept-Encoding", "gzip, deflate, br"}});
    }
};

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

ServerProcess::ServerProcess(Options options)
    : m_options(std::move(options)), m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        fail(QStringLiteral("can't create a temporary folder"));
}

// The server is ended first, so it no longer works in the data folder when m_dir removes it.
ServerProcess::~ServerProcess()
{
    stop();
}

QString ServerProcess::executable()
{
#ifdef VT_SERVER_EXE
    return QStringLiteral(VT_SERVER_EXE);
#else
    fail(QStringLiteral("vantrel-server is not built"));
#endif
}

QString ServerProcess::dataDir() const
{
    return m_dir->path() + QStringLiteral("/data");
}

QString ServerProcess::dataPath(const QString& name) const
{
    return Paths::Resolve(dataDir(), name);
}

QString ServerProcess::url() const
{
    return QStringLiteral("http://") + serverAddress();
}

QString ServerProcess::serverAddress() const
{
    // The port is 0 before the first start. It stays that of the last run after stop(), so the
    // address still holds for startOnSamePort().
    return QStringLiteral("127.0.0.1:%1/vantrel.asp").arg(m_port);
}

bool ServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 ServerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

// Reads the VmRSS line of Linux's /proc, which is in kB: "VmRSS:   51200 kB" is cut to "51200" and
// gives 50.0. Where that file can't be opened the result is 0.
double ServerProcess::residentMb() const
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!pid() || !f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

bool ServerProcess::waitForExit(int ms)
{
    // The state is looked at first because waitForFinished() returns false for a process that has
    // already ended.
    return !m_process || m_process->state() == QProcess::NotRunning || m_process->waitForFinished(ms);
}

int ServerProcess::exitCode() const
{
    // Must be read before stop() or the next start, as both drop the QProcess that holds the code;
    // without one the answer is -1.
    return m_process ? m_process->exitCode() : -1;
}

void ServerProcess::start()
{
    if (running())
        return;
    // The flag is set after "init" has succeeded, so a failed one is tried again by the next
    // start() and a restart leaves the data as it was.
    if (!m_initialised) {
        QProcess init;
        init.start(executable(), {QStringLiteral("init"), dataDir(), QStringLiteral("--projects"),
                                  QString::number(m_options.projects), QStringLiteral("--reports"),
                                  QString::number(m_options.reports), QStringLiteral("--seed"),
                                  QString::number(m_options.seed)});
        if (!init.waitForFinished(300000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0)
            fail(QStringLiteral("vantrel-server init failed: ") + QString::fromLocal8Bit(init.readAllStandardError()));
        m_initialised = true;
    }

    QStringList args{QStringLiteral("serve"), dataDir(), QStringLiteral("--port"), QString::number(m_portAsked),
                     QStringLiteral("--control")};
    args << m_options.serveArgs;

    // Replaces the QProcess of a server that ended by itself or was killed, so start() works
    // without a stop() before it.
    m_process = std::make_unique<QProcess>();
    if (!m_options.auth.isEmpty()) {
        // Through the environment: a command line is every local user's to read.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VT_SERVER_AUTH"), m_options.auth);
        m_process->setProcessEnvironment(env);
        args << QStringLiteral("--auth-env") << QStringLiteral("VT_SERVER_AUTH");
    }
    m_process->start(executable(), args);
    // The limits only catch a server that hangs; one that ends early is seen
    // at once. A loaded machine may take many seconds to start a process.
    if (!m_process->waitForStarted(60000))
        fail(QStringLiteral("can't start vantrel-server: ") + m_process->errorString());

    // Output may arrive in pieces, so it is gathered until a whole line is there.
    QByteArray out;
    QDeadlineTimer deadline(120000);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || m_process->state() != QProcess::Running) {
            const QString err = QString::fromLocal8Bit(m_process->readAllStandardError());
            m_process->kill();
            m_process->waitForFinished(5000);
            fail(QStringLiteral("vantrel-server did not start: ") + err);
        }
        // The short wait lets the loop look at the deadline and the process state again about five
        // times a second.
        m_process->waitForReadyRead(200);
        out += m_process->readAllStandardOutput();
    }
    static const QRegularExpression line(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)/vantrel\\.asp"));
    const auto m = line.match(QString::fromLatin1(out));
    if (!m.hasMatch())
        fail(QStringLiteral("unexpected first line from vantrel-server: ") + QString::fromLatin1(out));
    m_port = m.captured(1).toInt();
    m_http = std::make_unique<Http>(m_port);
}

void ServerProcess::stop()
{
    if (!m_process)
        return;
    // SIGTERM lets the server end in its own way; one still there after ten seconds is killed.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    m_http.reset();
}

void ServerProcess::restart()
{
    stop();
    start();
}

void ServerProcess::startOnSamePort()
{
    m_portAsked = m_port;
    // The guard also runs when start() throws, so a later plain start() lets the server pick a
    // free port again. The server must have ended before this call, because start() returns at
    // once while one is running.
    const auto pickAgain = qScopeGuard([this] { m_portAsked = 0; });
    start();
}

QString ServerProcess::Reply::text() const
{
    return Codec::fromCp1252(body);
}

void ServerProcess::setCredentials(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

QByteArray ServerProcess::query(const QString& function, const Params& params)
{
    // Names and values are turned into single bytes before they are encoded, so "ä" becomes %E4
    // and not the UTF-8 form %C3%A4.
    QByteArray q = "?function=" + Codec::toCp1252(function).toPercentEncoding();
    for (const auto& [name, value] : params)
        q += '&' + Codec::toCp1252(name).toPercentEncoding() + '=' + Codec::toCp1252(value).toPercentEncoding();
    return q;
}

ServerProcess::Reply ServerProcess::send(const QByteArray& target, const std::optional<QByteArray>& body) const
{
    Reply reply;
    if (!m_http)
        return reply;
    httplib::Client& client = m_http->client;
    // Set before each request, because a restart brings a new client that knows no credentials.
    if (!m_user.isEmpty())
        client.set_basic_auth(m_user.toStdString(), m_password.toStdString());
    const std::string path = target.toStdString();
    // A missing body makes a GET; an empty one is still a POST.
    httplib::Result result = body ? client.Post(path, body->toStdString(), "text/plain") : client.Get(path);
    if (!result)
        return reply;
    // Any HTTP answer counts as delivered, a status of 500 too, so callers have to look at the
    // status themselves.
    reply.delivered = true;
    reply.status = result->status;
    reply.body = QByteArray::fromStdString(result->body);
    reply.contentEncoding = QByteArray::fromStdString(result->get_header_value("Content-Encoding"));
    return reply;
}

ServerProcess::Reply ServerProcess::get(const QString& function, const Params& params) const
{
    return send("/vantrel.asp" + query(function, params), std::nullopt);
}

ServerProcess::Reply ServerProcess::post(const QString& function, const Params& params, const QByteArray& body) const
{
    return send("/vantrel.asp" + query(function, params), body);
}

ServerProcess::Reply ServerProcess::probe() const
{
    return send("/vantrel.asp", std::nullopt);
}

ServerProcess::Reply ServerProcess::raw(const QByteArray& target) const
{
    return send(target, std::nullopt);
}

void ServerProcess::injectFault(const QString& rule) const
{
    // The rule goes into the query as it stands, its "&" and "=" parting the fields, so special
    // characters in a value must already be encoded by the caller.
    const Reply r = send("/control/fault?" + rule.toUtf8(), std::nullopt);
    if (!r.delivered || r.body != "success")
        fail(QStringLiteral("fault rule refused: ") + QString::fromUtf8(r.body));
}

void ServerProcess::clearFaults() const
{
    // The reply is not looked at, so with no server to answer this does nothing and does not
    // throw.
    send("/control/clear", std::nullopt);
}
