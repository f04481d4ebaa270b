#include "server/HttpFrontEnd.h"

#include "server/ConnectionStream.h"
#include "server/MemoryBudget.h"
#include "server/ServerPage.h"

#include "core/Codec.h"
#include "core/Paths.h"
#include "core/VanError.h"

#include <httplib.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kHtmlPage =
    "<html><head><title>500 Internal Server Error</title></head>\r\n"
    "<body><h2>Internal Server Error</h2>\r\n"
    "<p>The server page could not be run.</p></body></html>\r\n";

bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isPagePath(const std::string& path)
{
    const QString p = QString::fromUtf8(path).toLower();
    return p == QLatin1String("/vantrel.asp") || p.endsWith(QLatin1String("/vantrel.asp"));
}

QString rawQuery(const httplib::Request& req)
{
    const auto q = req.target.find('?');
    return q == std::string::npos ? QString() : QString::fromUtf8(req.target.substr(q + 1));
}

// The connection's bytes sent when the reply's body began, for the log line
// of a reply cut short: what the client took of it, a write cut in the middle
// included. Unset while no body went out.
thread_local std::optional<std::uint64_t> t_bodyStart;
std::uint64_t connectionBytesSent();

// Replies go out as they are, as the server page sends them. The library
// compresses a whole body for a client that accepts it, with brotli at its
// slowest setting, which costs more than the page's own work; a body of known
// size sent as a stream it leaves alone. The reply is sent from the page's
// own bytes, not a copy.
void setReply(httplib::Response& res, QByteArray body, const std::string& type)
{
    if (body.isEmpty()) {
        res.set_content(std::string(), type);
        return;
    }
    auto bytes = std::make_shared<const QByteArray>(std::move(body));
    res.set_content_provider(size_t(bytes->size()), type, [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
        if (!t_bodyStart)
            t_bodyStart = connectionBytesSent();
        const size_t n = std::min(length, size_t(bytes->size()) - offset);
        return sink.write(bytes->constData() + offset, n);
    });
}

// A target may carry a user and password before its host, in absolute
// form or not ("http://user:password@host/...", "//user:pass/word@host/..."):
// the log never holds them. Everything up to the last "@" before the query
// goes, whatever the characters of the password.
std::string withoutCredentials(std::string target)
{
    const size_t query = std::min(target.find('?'), target.size());
    const size_t at = query == 0 ? std::string::npos : target.rfind('@', query - 1);
    if (at != std::string::npos)
        target.replace(0, at + 1, "***@");
    return target;
}

// What the client sent, with its control bytes percent-encoded: a log line
// holds no line break nor terminal command of a client's.
std::string withoutControls(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// The reply ends the connection as the client asks: "close" among its
// Connection tokens, in any letter case, or an HTTP/1.0 request, which the
// library keeps open only for "Keep-Alive" as written.
bool clientCloses(const httplib::Request& req)
{
    const auto [first, last] = req.headers.equal_range("Connection");
    for (auto it = first; it != last; ++it)
        for (const QByteArray& token : QByteArray::fromStdString(it->second).split(','))
            if (token.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                return true;
    return req.version == "HTTP/1.0" && req.get_header_value("Connection") != "Keep-Alive";
}

bool isChunked(const httplib::Request& req)
{
    return QByteArray::fromStdString(req.get_header_value("Transfer-Encoding")).compare("chunked", Qt::CaseInsensitive) == 0;
}

// The body length a request declares, read as the library reads it when it
// takes the body, so what is kept for a body is what the library will read.
qint64 declaredLength(const httplib::Request& req)
{
    return qint64(std::min<uint64_t>(req.get_header_value<uint64_t>("Content-Length"), uint64_t(INT64_MAX)));
}

// The status that refuses a body's declared length at once, before any of
// the body is read; 0 for a length the body may have. A length is digits
// only, the same in every Content-Length line of the head: the library drops
// an empty one and reads a sign, letters or a number beyond 64 bits as some
// number. A chunked body's length is read from its chunks.
int lengthRefusal(const httplib::Request& req, const std::vector<std::string>& lengths, qint64 cap)
{
    if (isChunked(req) || lengths.empty())
        return 0;
    std::string_view length;
    for (const std::string& value : lengths) {
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 400;
        std::string_view digits(value);
        digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
        if (&value != &lengths.front() && digits != length)
            return 400;
        length = digits;
    }
    return length.size() > 18 || std::stoll(std::string(length)) > cap ? 413 : 0;
}

// The status that refuses a request from its head alone, before any of its
// body is read, and why; 0 for a request that may be served. Only GET and
// POST are served, and a GET has no body: one read on would be taken for the
// next request.
int headRefusal(const httplib::Request& req, const std::vector<std::string>& lengths, qint64 cap, QString& why)
{
    if (req.method != "GET" && req.method != "POST") {
        why = QStringLiteral("method not served");
        return 400;
    }
    if (req.method == "GET"
        && (req.has_header("Transfer-Encoding")
            || std::any_of(lengths.begin(), lengths.end(),
                           [](const std::string& v) { return v.find_first_not_of('0') != std::string::npos; }))) {
        why = QStringLiteral("a body on a GET");
        return 400;
    }
    // A body is framed one way, as every server reads it: another one in
    // front that took the other framing would send what follows the body
    // as a request of its own, or take a request for the rest of a body.
    // So a length beside a transfer coding is refused, and so is a coding
    // other than one "chunked", which the library would read to the
    // connection's end where others read chunks.
    if (req.has_header("Transfer-Encoding")) {
        if (!lengths.empty() || req.has_header("Content-Length")) {
            why = QStringLiteral("a body framed two ways");
            return 400;
        }
        if (!isChunked(req) || req.get_header_value_count("Transfer-Encoding") != 1) {
            why = QStringLiteral("a transfer coding not read");
            return 400;
        }
    }
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && QByteArray::fromStdString(encoding).trimmed().toLower() != "identity") {
        why = QStringLiteral("compressed body");
        return 415;
    }
    const int status = lengthRefusal(req, lengths, cap);
    why = status == 413 ? QStringLiteral("body over the cap") : QStringLiteral("no body length");
    return status;
}

QByteArray statusPage(int status)
{
    const char* what = status == 413 ? "413 Payload Too Large" : status == 415 ? "415 Unsupported Media Type" : "400 Bad Request";
    return QByteArray("<html><body><h2>") + what + "</h2></body></html>";
}

// A thread for every connection, up to a bound: a connection holds its thread
// while it waits for its next request, so a fixed small pool lets a few idle
// keep-alive clients starve every other. Threads are made as connections come
// and kept for the next ones.
// A request that waits for memory holds its thread but no place among them
// (Away): another thread is made for the connections waiting for one, so
// uploads waiting for memory hold up no other client. The threads beyond the
// bound end once their connection is done.
class ConnectionThreads : public httplib::TaskQueue {
public:
    // crowded: set while connections wait for a thread, every thread busy.
    ConnectionThreads(size_t limit, std::atomic<bool>& crowded) : m_limit(limit), m_crowded(crowded) {}
    ~ConnectionThreads() override { shutdown(); }

    // The pool whose thread runs the caller; nullptr outside one.
    static ConnectionThreads* current() { return t_pool; }

    // While it lives, the calling thread holds no place among the threads.
    class Away {
    public:
        explicit Away(ConnectionThreads& pool) : m_pool(pool) { m_pool.stepAway(+1); }
        ~Away() { m_pool.stepAway(-1); }
        Away(const Away&) = delete;
        Away& operator=(const Away&) = delete;

    private:
        ConnectionThreads& m_pool;
    };

    void enqueue(std::function<void()> fn) override
    {
        joinEnded();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(fn));
            addThreadIfNeeded();
            updateCrowded();
        }
        m_wake.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_wake.notify_all();
        // No thread is added or ends early from now on.
        for (std::thread& t : m_threads)
            t.join();
        joinEnded();
    }

private:
    using Threads = std::list<std::thread>;

    void work(Threads::iterator self)
    {
        t_pool = this;
        for (;;) {
            joinEnded();
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                if (!m_stopping && placesTaken() > m_limit) {
                    // Made while others were away: it ends, the bound holds again.
                    m_ended.push_back(std::move(*self));
                    m_threads.erase(self);
                    return;
                }
                ++m_idle;
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                --m_idle;
                if (m_jobs.empty())
                    return;
                fn = std::move(m_jobs.front());
                m_jobs.pop_front();
                updateCrowded();
            }
            fn();
        }
    }

    void stepAway(int step)
    {
        std::lock_guard lock(m_mutex);
        m_away = size_t(std::ptrdiff_t(m_away) + step);
        addThreadIfNeeded();
        updateCrowded();
    }

    // Threads that ended are joined, their stacks given back, by the next
    // thread that looks for work or the next connection.
    void joinEnded()
    {
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(m_mutex);
            ended.swap(m_ended);
        }
        for (std::thread& t : ended)
            t.join();
    }

    // The threads that count against the bound.
    size_t placesTaken() const { return m_threads.size() - m_away; }

    // With the lock held: a thread for a connection that waits for one, when
    // the bound allows. One the system refuses is not made; the connection
    // waits for a thread that is free.
    void addThreadIfNeeded()
    {
        if (m_stopping || m_idle >= m_jobs.size() || placesTaken() >= m_limit)
            return;
        const Threads::iterator slot = m_threads.emplace(m_threads.end());
        try {
            *slot = std::thread([this, slot] { work(slot); });
        } catch (const std::system_error&) {
            m_threads.erase(slot);
        }
    }

    void updateCrowded() { m_crowded = placesTaken() >= m_limit && m_jobs.size() > m_idle; }

    static thread_local ConnectionThreads* t_pool;
    const size_t m_limit;
    std::atomic<bool>& m_crowded;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    Threads m_threads;
    std::vector<std::thread> m_ended; // to be joined
    size_t m_idle = 0;
    size_t m_away = 0;
    bool m_stopping = false;
};

thread_local ConnectionThreads* ConnectionThreads::t_pool = nullptr;

// An idle keep-alive connection is closed after this many seconds, and every
// connection after this many requests, so no client holds a thread for long.
constexpr time_t kKeepAliveSeconds = 5;
constexpr size_t kRequestsPerConnection = 100;

// The connection served on this thread, for the handlers that end it or name
// its fault, and the memory its request holds until its reply is sent.
thread_local ConnectionStream* t_connection = nullptr;
thread_local MemoryBudget::Grant* t_memory = nullptr;
// The request being served has its line in the log.
thread_local bool t_logged = false;
// What its line needs once its reply has gone out (or failed to): the line
// itself is written before, so a client that has the reply finds it there.
struct PendingLog {
    QString request; // address, method and path
    bool replyMeant = false;
    qint64 replySize = 0;
};
thread_local std::optional<PendingLog> t_pendingLog;

// The reply ends the connection: the rest of what the client sent is never
// read as requests.
void closeConnection(httplib::Response& res)
{
    if (!res.has_header("Connection"))
        res.set_header("Connection", "close");
    if (t_connection)
        t_connection->closeAfterReply();
}

std::uint64_t connectionBytesSent()
{
    return t_connection ? t_connection->bytesSent() : 0;
}


// The library's server, reading every connection through a ConnectionStream:
// the library's options (read time-out, payload length) cannot bound a whole
// head or a body without a declared length, and it counts no header lines.
// The library's own keep-alive loop is replaced by the same loop over that
// stream.
class GuardedServer : public httplib::Server {
public:
    ConnectionStream::Limits limits;
    // Run after each request's reply went out, or failed to.
    std::function<void()> afterRequest;

private:
    bool process_and_close_socket(socket_t sock) override
    {
        bool ok = true;
        {
            ConnectionStream connection(sock, limits);
            MemoryBudget::Grant memory;
            t_connection = &connection;
            t_memory = &memory;
            for (size_t served = 0; served < kRequestsPerConnection; ++served) {
                if (!connection.waitForRequest(std::chrono::seconds(kKeepAliveSeconds), [this] { return is_running(); }))
                    break;
                bool closed = false;
                t_logged = false;
                t_bodyStart.reset();
                ok = process_request(connection, served + 1 == kRequestsPerConnection, closed, nullptr);
                if (afterRequest)
                    afterRequest();
                // The request's body and reply are gone.
                memory.release();
                if (!ok || closed || connection.closing())
                    break;
            }
            t_connection = nullptr;
            t_memory = nullptr;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }
};

// The library listens with a backlog of 5: a burst of new connections (a
// client sends every change on a fresh one) overflows it, and each connection
// refused that way waits a second or more for its next try. The queue of the
// library's listening socket is lengthened once it is bound.
void lengthenBacklog(int port)
{
    for (int fd = 0; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t size = sizeof(listening);
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET
            && ntohs(address.sin_port) == port)
            ::listen(fd, SOMAXCONN);
    }
}

// The process ends at once, as if killed: what was committed stays, nothing
// else is written or flushed.
[[noreturn]] void crashNow()
{
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);
}

} // namespace

struct HttpFrontEnd::Impl {
    ServerPage& page;
    ServerOptions options;
    FaultInjector faults;
    MemoryBudget memory;
    std::atomic<bool> crowded{false};
    GuardedServer server;
    QByteArray expectedCredentials; // "user:password", empty when no login is asked for
    std::mutex logMutex;
    QFile log;

    Impl(ServerPage& p, const ServerOptions& o) : page(p), options(o), memory(o.maxMemoryBytes) {}

    // Takes the memory the request's body and reply will hold, waiting
    // while it is not free; false when it waited too long, and the connection
    // is to end without a reply.
    bool reserveMemory(const httplib::Request& req);
    // Adds bytes to the memory the request holds, waiting while they are
    // not free; false when it waited too long: the connection then ends
    // without a reply, and the request is logged.
    bool takeMemory(const httplib::Request& req, qint64 bytes);
    // Answers a request with an error status at once, without reading its
    // body, and ends the connection.
    void refuse(const httplib::Request& req, httplib::Response& res, int status, const QString& note);
    // Refuses a request that its head shows is not served (headRefusal);
    // false when it may be.
    bool refuseFromHead(const httplib::Request& req, httplib::Response& res);
    // Reads a POST body into memory already reserved for it; 0, or the
    // status that says why it could not be read.
    int readBody(const httplib::Request& req, const httplib::Response& res, const httplib::ContentReader& reader,
                 QByteArray& body);
    // The request the page serves: the query's parameters, then those of a
    // form body, read where they lie in the body.
    ServerRequest decode(const httplib::Request& req, QByteArray body) const;
    void serve(const httplib::Request& req, httplib::Response& res, QByteArray body);
    bool authorised(const httplib::Request& req) const;
    void control(const httplib::Request& req, httplib::Response& res);
    // The request's log line, written before its reply goes out.
    void writeLog(const httplib::Request& req, const httplib::Response& res, double ms, const QString& note);
    // Once the reply went out: a line of its own when it did not go out whole.
    void flushLog();
    void writeLogLine(const QString& line);
    // The time since the request's head began, for its log line.
    static double msSinceHead();
};

HttpFrontEnd::HttpFrontEnd(ServerPage& page, const ServerOptions& options) : d(std::make_unique<Impl>(page, options))
{
    if (!options.authUser.isEmpty())
        d->expectedCredentials = (options.authUser + u':' + options.authPassword).toUtf8();
    for (const QString& spec : options.faults)
        d->faults.add(FaultRule::parse(spec));
    if (!options.logFile.isEmpty()) {
        // The log may lie in a folder other accounts can write: a link put in
        // its place is not followed, a named pipe does not hold the start
        // (the stop signals are not taken yet), and a file that is not the
        // user's, or has other names (a hard link to a file of the user's),
        // is not written to. A log made here is the user's alone.
        const auto refuse = [&](const QString& why) {
            d->log.close();
            Raise(VbErr::PathFileAccessError, QStringLiteral("Can't open the log file %1: %2").arg(options.logFile, why));
        };
        qint32 error = 0;
        if (!Paths::OpenRegularFile(d->log, options.logFile, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                                    error))
            refuse(error == VbErr::PermissionDenied ? QStringLiteral("permission denied")
                   : error == VbErr::PathNotFound   ? QStringLiteral("no such folder")
                                                    : QStringLiteral("it is not a plain file (a link, a named pipe, a "
                                                                     "folder or a device), or can't be written"));
        struct stat info {};
        if (::fstat(d->log.handle(), &info) != 0)
            refuse(QString::fromLocal8Bit(std::strerror(errno)));
        if (info.st_uid != ::geteuid())
            refuse(QStringLiteral("it belongs to another account"));
        if (info.st_nlink != 1)
            refuse(QStringLiteral("it has other names (hard links)"));
        // In the data folder it is no file of the clients'.
        page.keepToItself(info.st_dev, info.st_ino);
    }

    d->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { d->serve(req, res, {}); });
    // Bodies are read here, into memory of their size taken from the budget,
    // rather than by the library, whose buffer grows to twice the body.
    d->server.Post(".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        QByteArray body;
        const int failed = d->readBody(req, res, reader, body);
        if (failed == 0) {
            d->serve(req, res, std::move(body));
            return;
        }
        res.status = failed;
        closeConnection(res);
        if (failed == 413)
            res.set_content(statusPage(413).toStdString(), "text/html");
        d->writeLog(req, res, Impl::msSinceHead(),
                    failed == 413   ? QStringLiteral("body over the cap")
                    : failed == 408 ? QStringLiteral("body too slow")
                    : t_connection && t_connection->fault() == ConnectionStream::Fault::MalformedChunk
                        ? QStringLiteral("malformed chunked body")
                        : QStringLiteral("body not read"));
    });
    // The library is built with Nagle on; a keep-alive client would wait about
    // 40 ms for every reply.
    d->server.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which lets a second
    // server share a fixed port instead of being told it is taken.
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    d->server.new_task_queue = [this] { return new ConnectionThreads(size_t(d->options.maxConnections), d->crowded); };
    d->server.limits.crowded = [this] { return d->crowded.load(std::memory_order_relaxed); };
    d->server.set_keep_alive_max_count(kRequestsPerConnection);
    d->server.set_keep_alive_timeout(kKeepAliveSeconds);
    d->server.limits.maxBodyBytes = size_t(options.maxBodyBytes);
    d->server.set_payload_max_length(size_t(options.maxBodyBytes));
    // A request refused from its head is refused before its body is asked
    // for: a client that waits for "100 Continue" gets the refusal instead.
    d->server.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return d->refuseFromHead(req, res) ? res.status : 100;
    });
    // No client sends a compressed body; the library would inflate one
    // without bound before any cap could count it.
    d->server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (d->refuseFromHead(req, res))
            return httplib::Server::HandlerResponse::Handled;
        if (clientCloses(req))
            closeConnection(res);
        if (t_connection && isChunked(req))
            t_connection->expectChunks();
        if (!d->reserveMemory(req)) {
            // Nothing goes out: the connection is closed.
            res.status = 503;
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A request cut short by a limit of its connection gets the status that
    // names the limit (the library answers 400 to any read that fails), and
    // its line in the log.
    d->server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
        QString note;
        if (t_connection && t_connection->faultStatus() != 0) {
            res.status = t_connection->faultStatus();
            closeConnection(res);
            switch (t_connection->fault()) {
            case ConnectionStream::Fault::HeadTooSlow:
                note = QStringLiteral("head too slow");
                break;
            case ConnectionStream::Fault::LineTooLong:
                note = QStringLiteral("request line too long");
                break;
            case ConnectionStream::Fault::HeadTooLarge:
                note = QStringLiteral("head too large");
                break;
            case ConnectionStream::Fault::MalformedHeader:
                note = QStringLiteral("malformed header line");
                break;
            case ConnectionStream::Fault::BodyTooLarge:
                note = QStringLiteral("body over the cap");
                break;
            case ConnectionStream::Fault::BodyStalled:
                note = QStringLiteral("body too slow");
                break;
            case ConnectionStream::Fault::MalformedChunk:
                note = QStringLiteral("malformed chunked body");
                break;
            case ConnectionStream::Fault::None:
                break;
            }
        } else if (res.status == 414) {
            note = QStringLiteral("target too long");
        }
        if (!t_logged) {
            // An error the library answers itself (a malformed request line
            // or header, a target too long) leaves the rest of the head and
            // the body unread: read on, they would be taken for requests.
            closeConnection(res);
            d->writeLog(req, res, Impl::msSinceHead(), note);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }));
    // A reply that ends the connection says so once: the library adds a
    // Connection line of its own to the server's, and offers to keep alive
    // a connection it does not know the server ends.
    d->server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.get_header_value("Connection") != "close" && !(t_connection && t_connection->closing()))
            return;
        res.headers.erase("Connection");
        res.headers.erase("Keep-Alive");
        res.set_header("Connection", "close");
    });
    d->server.afterRequest = [this] { d->flushLog(); };
    d->server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(kHtmlPage, "text/html");
    });
}

HttpFrontEnd::~HttpFrontEnd() = default;

FaultInjector& HttpFrontEnd::faults()
{
    return d->faults;
}

int HttpFrontEnd::bind()
{
    const int port = d->options.port == 0 ? d->server.bind_to_any_port("127.0.0.1")
                                          : (d->server.bind_to_port("127.0.0.1", d->options.port) ? d->options.port : -1);
    if (port > 0)
        lengthenBacklog(port);
    return port;
}

bool HttpFrontEnd::listen()
{
    return d->server.listen_after_bind();
}

void HttpFrontEnd::stop()
{
    d->server.stop();
}

bool HttpFrontEnd::Impl::authorised(const httplib::Request& req) const
{
    if (expectedCredentials.isEmpty())
        return true;
    const QByteArray header = QByteArray::fromStdString(req.get_header_value("Authorization")).trimmed();
    if (!header.toLower().startsWith("basic "))
        return false;
    const QByteArray given = QByteArray::fromBase64(header.mid(6).trimmed());
    return equalInConstantTime(given, expectedCredentials);
}

void HttpFrontEnd::Impl::control(const httplib::Request& req, httplib::Response& res)
{
    const QString path = QString::fromUtf8(req.path).toLower();
    try {
        if (path == QLatin1String("/control/fault"))
            faults.add(FaultRule::parse(rawQuery(req)));
        else if (path == QLatin1String("/control/clear"))
            faults.clear();
        else
            Raise(VbErr::InvalidProcedureCall, QStringLiteral("Unknown control request."));
        res.set_content("success", "text/plain");
    } catch (const VanError& e) {
        res.status = 400;
        res.set_content(e.Description.toStdString(), "text/plain");
    }
}

ServerRequest HttpFrontEnd::Impl::decode(const httplib::Request& req, QByteArray body) const
{
    ServerRequest request;
    request.method = QString::fromStdString(req.method);
    for (const auto& [key, value] : req.params)
        request.params.append({QByteArray::fromStdString(key), QByteArray::fromStdString(value)});
    request.body = std::move(body);
    request.formBody =
        QByteArray::fromStdString(req.get_header_value("Content-Type")).startsWith("application/x-www-form-urlencoded");
    // No request has a name of more than a few dozen letters: a longer one
    // is not decoded whole.
    if (const std::optional<ParamBytes> function = request.paramBytes("function"))
        request.function = Codec::fromCp1252(function->decoded(256));
    if (!expectedCredentials.isEmpty())
        request.account = options.authUser;
    return request;
}

bool HttpFrontEnd::Impl::reserveMemory(const httplib::Request& req)
{
    if (!t_memory)
        return true;
    // A body of declared length gets its size; any other body may grow to
    // the cap. The reply's memory is taken once the request's parameters
    // are whole, a form body's among them (serve).
    qint64 body = 0;
    if (req.method == "POST")
        body = req.has_header("Content-Length") && !isChunked(req) ? declaredLength(req) : options.maxBodyBytes;
    if (body == 0)
        return true;
    // Memory is taken for a body once its first bytes have come at the
    // body's pace: a head that declares a body and sends none, or one that
    // sends it a byte at a time, holds no memory and no place among those
    // that wait, and its connection ends at the body's start limit, which
    // is read when the body is.
    if (t_connection && !t_connection->waitForBody(size_t(std::min<qint64>(body, ConnectionStream::BodyProbeBytes)),
                                                  isChunked(req)))
        return true;
    if (!takeMemory(req, body))
        return false;
    // The time the request waited is not the body's.
    if (t_connection)
        t_connection->startBody();
    return true;
}

bool HttpFrontEnd::Impl::takeMemory(const httplib::Request& req, qint64 bytes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.maxMemoryWaitSeconds);
    // The wait gives the connection's place among the threads to others.
    std::optional<ConnectionThreads::Away> away;
    const auto waiting = [&away] {
        if (ConnectionThreads* threads = ConnectionThreads::current())
            away.emplace(*threads);
    };
    if (memory.grow(*t_memory, bytes, [this] { return server.is_running(); }, deadline, waiting))
        return true;
    // The request goes unanswered rather than with a status no client
    // knows; the memory stays with the requests that have it.
    if (t_connection)
        t_connection->abandon();
    httplib::Response closed;
    writeLog(req, closed, msSinceHead(),
             QStringLiteral("closed unanswered: no memory for %1 bytes within %2 s")
                 .arg(t_memory->bytes() + bytes)
                 .arg(options.maxMemoryWaitSeconds));
    return false;
}

void HttpFrontEnd::Impl::refuse(const httplib::Request& req, httplib::Response& res, int status, const QString& note)
{
    res.status = status;
    closeConnection(res);
    res.set_content(statusPage(status).toStdString(), "text/html");
    writeLog(req, res, msSinceHead(), note);
}

bool HttpFrontEnd::Impl::refuseFromHead(const httplib::Request& req, httplib::Response& res)
{
    if (t_logged)
        return true; // refused already, when the client asked whether to send its body
    QString why;
    const int status = headRefusal(req, t_connection ? t_connection->declaredLengths() : std::vector<std::string>(),
                                   options.maxBodyBytes, why);
    if (status == 0)
        return false;
    refuse(req, res, status, why);
    return true;
}

double HttpFrontEnd::Impl::msSinceHead()
{
    if (!t_connection)
        return 0;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_connection->headStarted()).count();
}

int HttpFrontEnd::Impl::readBody(const httplib::Request& req, const httplib::Response& res,
                                 const httplib::ContentReader& reader, QByteArray& body)
{
    const qint64 cap = options.maxBodyBytes;
    if (req.has_header("Content-Length") && !isChunked(req)) {
        const qint64 declared = declaredLength(req);
        if (declared > 0 && declared <= cap)
            body.reserve(declared);
    }
    bool over = false;
    const bool read = reader([&](const char* data, size_t n) {
        const qint64 size = body.size() + qint64(n);
        if (size > cap) {
            over = true;
            return false;
        }
        // A body of unknown length grows to the cap at most, which is what
        // was reserved for it.
        if (size > body.capacity())
            body.reserve(std::min(cap, std::max(size, 2 * body.capacity())));
        body.append(data, qsizetype(n));
        return true;
    });
    const int fault = t_connection ? t_connection->faultStatus() : 0;
    if (read)
        return 0;
    if (over || fault == 413 || res.status == 413)
        return 413;
    return fault != 0 ? fault : 400;
}

void HttpFrontEnd::Impl::serve(const httplib::Request& req, httplib::Response& res, QByteArray body)
{
    const auto started = std::chrono::steady_clock::now();
    QString note;
    auto finish = [&] {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        writeLog(req, res, ms, note);
    };

    if (!authorised(req)) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"Vantrel\"");
        res.set_content("<html><body><h2>401 Unauthorized</h2></body></html>", "text/html");
        note = QStringLiteral("unauthorised");
        finish();
        return;
    }
    if (options.control && QString::fromUtf8(req.path).startsWith(QLatin1String("/control/"), Qt::CaseInsensitive)) {
        control(req, res);
        finish();
        return;
    }
    if (!isPagePath(req.path)) {
        res.status = 404;
        res.set_content("<html><body><h2>404 Not Found</h2></body></html>", "text/html");
        finish();
        return;
    }

    ServerRequest request = decode(req, std::move(body));
    // A reply that can be large is reckoned from every parameter, a form
    // body's too, and its memory taken before it is made. The body is done
    // with then (a report list is read, the other parameters kept apart),
    // and its memory goes back first: a request that waited for memory
    // with memory in hand could wait for requests that wait for it.
    if (t_memory && ServerPage::MayReplyLarge(request.function)) {
        const qint64 size = page.replySize(request);
        request.dropBody(ServerPage::ReplyParams);
        t_memory->resize(0);
        if (!takeMemory(req, size)) {
            res.status = 503; // nothing goes out: the connection is closed
            return;
        }
    }

    const QString faultName = request.function.isEmpty() ? QStringLiteral("Probe") : request.function;
    std::optional<FaultRule> fault = faults.take(faultName);
    if (fault)
        note = QStringLiteral("fault ") + fault->describe();
    if (fault && fault->closes)
        closeConnection(res);
    // A kill in the middle of the request, as it makes a new report store:
    // up to then, and when it makes none, the request runs as ever.
    if (fault && fault->atNewStore) {
        request.atNewStore = [] { crashNow(); };
        fault.reset();
    }

    using Kind = FaultRule::Kind;
    auto sendFault = [&](Kind kind) {
        switch (kind) {
        case Kind::Empty:
            res.set_content("", "text/plain");
            break;
        case Kind::Html:
            res.status = fault->arg.isEmpty() ? 500 : fault->arg.toInt();
            res.set_content(kHtmlPage, "text/html");
            break;
        case Kind::Drop:
            // Headers promise a body that never comes: the client sees the
            // connection closed in the middle of the reply.
            res.set_content_provider(1024, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
            break;
        case Kind::Error: {
            QString arg = fault->arg.trimmed();
            const qsizetype blank = arg.indexOf(u' ');
            bool ok = false;
            const int number = arg.left(blank < 0 ? arg.size() : blank).toInt(&ok);
            const ServerReply r = ok ? ServerReply::error(number, blank < 0 ? QString() : arg.mid(blank + 1))
                                     : ServerReply::error(VbErr::InvalidProcedureCall, QStringLiteral("Injected fault"));
            setReply(res, r.body, r.contentType.toStdString());
            break;
        }
        case Kind::Reply: {
            const QByteArray body = Codec::toCp1252(fault->arg);
            setReply(res, body, "text/plain; charset=windows-1252");
            break;
        }
        default:
            break;
        }
    };

    if (fault && fault->kind == Kind::Crash && !fault->afterHandling)
        crashNow();
    const bool replaces = fault && fault->kind != Kind::Delay && fault->kind != Kind::Short && fault->kind != Kind::Replace;
    if (fault && fault->kind == Kind::Delay && !fault->afterHandling)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->arg.isEmpty() ? 1000 : fault->arg.toInt()));
    if (replaces && !fault->afterHandling) {
        sendFault(fault->kind);
        finish();
        return;
    }

    ServerReply reply = page.handle(request);
    if (fault && fault->kind == Kind::Crash)
        crashNow();
    // The body is done with (and the parameters that lie in it); the reply
    // is held until it is sent.
    request.listed.reset();
    request.dropBody({});
    if (t_memory)
        t_memory->resize(reply.body.size());

    if (fault && fault->kind == Kind::Delay && fault->afterHandling)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->arg.isEmpty() ? 1000 : fault->arg.toInt()));
    if (fault && fault->kind == Kind::Short) {
        const qsizetype keep = fault->arg.isEmpty() ? reply.body.size() / 2 : fault->arg.toInt();
        reply.body.truncate(std::max<qsizetype>(0, keep));
    }
    if (fault && fault->kind == Kind::Replace)
        reply.body.replace(Codec::toCp1252(fault->arg), Codec::toCp1252(fault->with));
    if (replaces) {
        sendFault(fault->kind);
        finish();
        return;
    }
    res.status = reply.status;
    setReply(res, std::move(reply.body), reply.contentType.toStdString());
    finish();
}

void HttpFrontEnd::Impl::writeLog(const httplib::Request& req, const httplib::Response& res, double ms, const QString& note)
{
    t_logged = true;
    if (!log.isOpen())
        return;
    // A head that could not be read leaves the address unset.
    std::string address = req.remote_addr;
    int port = 0;
    if (address.empty() && t_connection)
        t_connection->get_remote_ip_and_port(address, port);
    // A request line the library could not read (too long, not ended)
    // leaves the method and target unset: they are taken from what came.
    std::string method = req.method;
    std::string target = withoutCredentials(req.target);
    if (method.empty() && t_connection) {
        const std::string& line = t_connection->requestLineStart();
        const size_t blank = line.find(' ');
        method = line.substr(0, blank);
        if (blank != std::string::npos) {
            target = line.substr(blank + 1);
            target = withoutCredentials(target.substr(0, target.find(' ')));
            if (line.size() >= ConnectionStream::kRequestLineKept && line.find(' ', blank + 1) == std::string::npos)
                target += "...";
        }
    }
    method = withoutControls(method);
    target = withoutControls(target);
    const qint64 size = qint64(res.body.empty() ? res.content_length_ : res.body.size());
    // Built by concatenation: the target holds "%5C" and the like.
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' '
                         + QString::fromStdString(address) + u' ' + QString::fromStdString(method) + u' '
                         + QString::fromStdString(target) + QStringLiteral(" -> ")
                         + (res.status < 0 ? QStringLiteral("-") : QString::number(res.status)) + u' '
                         + QString::number(size) + QStringLiteral(" bytes ") + QString::number(ms, 'f', 2)
                         + QStringLiteral(" ms") + (note.isEmpty() ? QString() : u' ' + note);
    flushLog(); // an earlier request's reply not yet looked at
    writeLogLine(line);
    // The query is left out of the later line, so that it is not read as
    // another request of the function.
    const std::string path = target.substr(0, target.find('?'));
    t_pendingLog = PendingLog{QString::fromStdString(address) + u' ' + QString::fromStdString(method) + u' '
                                  + QString::fromStdString(path),
                              res.status >= 0, size};
    if (!t_connection)
        t_pendingLog.reset();
}

void HttpFrontEnd::note(const QString& text)
{
    if (d->log.isOpen())
        d->writeLogLine(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + text);
    else
        std::fprintf(stderr, "vantrel-server: %s\n", text.toLocal8Bit().constData());
}

void HttpFrontEnd::Impl::writeLogLine(const QString& line)
{
    if (!log.isOpen())
        return;
    std::lock_guard lock(logMutex);
    log.write((line + u'\n').toUtf8());
    log.flush();
}

void HttpFrontEnd::Impl::flushLog()
{
    if (!t_pendingLog)
        return;
    const PendingLog pending = std::move(*t_pendingLog);
    t_pendingLog.reset();
    // A client that read no further, or went away, did not get the reply
    // its request's line names: a second line says so.
    if (pending.replyMeant && t_connection && t_connection->replyCut()) {
        const std::uint64_t sent = t_bodyStart ? t_connection->bytesSent() - *t_bodyStart : 0;
        writeLogLine(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + pending.request
                     + QStringLiteral(" -> reply cut: %1 of %2 bytes sent").arg(sent).arg(pending.replySize));
    }
}
