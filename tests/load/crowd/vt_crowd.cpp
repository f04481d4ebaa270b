// vt-crowd: how long a normal client waits on the stand-in server beside a
// crowd no client makes, measured from outside, and what parallel uploads cost
// it in memory. For the figures in the server's notes; ctest runs none of it.
//
//   vt-crowd heads|slowbodies|bigbodies|memorywaits|idle|lists|formlists|lists-read COUNT [SECONDS] [--server EXE]
//   vt-crowd uploads COUNT MB [--server EXE]
//
// heads: heads that declare a body of the largest size and send nothing;
// slowbodies: bodies of 100 KB a byte a second; bigbodies: bodies declaring
// 64 MB, the largest the server takes, a byte a second; memorywaits: bodies
// declaring 64 MB that send 17 KB and pause, so each waits for memory;
// idle: connections
// that send nothing; lists: requests for 1,200 reports whose replies are
// never read, each asked again on a new connection every 10 seconds;
// formlists: the same for 3,000 reports of 3,500, the list in a form body;
// lists-read: as lists, read, and asked again once read. Every crowd
// connection is opened again when the server closes it. Beside the crowd a
// normal client asks, one request at a time on a fresh connection, for the
// version, lists of 10 and of 100 reports and an upload of 100 KB, and its
// worst and median waits are printed, with the server's memory. uploads:
// COUNT uploads of MB megabytes at once; how many were stored whole, how long
// it took and the server's peak resident memory.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Server::start sets this before any socket is opened. The crowd and upload threads read it
// without a lock, so it must not change once they run.
int g_port = 0;

// Gives a connected blocking socket on the loopback address, which the caller must close, or -1
// when no socket could be made or the server did not accept the connection.
int openSocket(int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(g_port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// waitMs limits each wait for room to send, not the whole transfer, so a large body that keeps
// moving may take far longer. False means the wait ran out or the connection failed, and part of
// the bytes may already have gone.
bool sendAll(int fd, const QByteArray& bytes, int waitMs)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, waitMs) <= 0 || (p.revents & (POLLHUP | POLLERR)))
            return false;
        // MSG_DONTWAIT keeps the waiting in poll, where waitMs applies; a blocking send could hold
        // the thread past it. MSG_NOSIGNAL turns a write to a closed connection into an error
        // instead of a SIGPIPE that would end the program.
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // A send may take only part of the bytes, and EAGAIN or EINTR gives -1, which counts as
        // nothing sent; the loop then polls again from the same place.
        at += std::max<ssize_t>(n, 0);
    }
    return true;
}

// The status and body of one reply; status 0 when the connection ended
// without one, -1 when nothing came for waitMs.
int readReply(int fd, QByteArray* body, int waitMs)
{
    QByteArray in;
    qsizetype end = -1;
    qsizetype length = -1;
    for (;;) {
        // The head is parsed once, when its blank line first appears. The header name with its
        // colon is 15 characters, hence mid(15). Without that header length stays -1 and the reply
        // runs until the connection ends.
        if (end < 0 && (end = in.indexOf("\r\n\r\n")) >= 0)
            for (const QByteArray& line : in.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's own bytes: with the head ending at 80 and a length of 5, the
        // reply is complete at 89 bytes.
        if (end >= 0 && length >= 0 && in.size() >= end + 4 + length)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return -1;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        in.append(buf, n);
    }
    if (end < 0)
        return 0;
    // A length of -1 makes mid take everything after the head, which suits a reply that gave no
    // length.
    if (body)
        *body = in.mid(end + 4, length);
    // In "HTTP/1.1 200 OK" the three characters from position 9 are the status, 200.
    return in.startsWith("HTTP/1.") ? in.mid(9, 3).toInt() : 0;
}

QByteArray getHead(const QByteArray& query)
{
    return "GET /vantrel.asp?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The length is that of everything after the head, including the "A" that callers put before the
// file's contents, so 100 KB of contents is declared as 102,401 bytes.
QByteArray putHead(const QByteArray& name, qint64 length)
{
    return "POST /vantrel.asp?function=PutFile&filename=" + name
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: "
           + QByteArray::number(length) + "\r\n\r\n";
}

// Every number is followed by an escaped semicolon, so 3 gives "1%3B2%3B3%3B". The text serves
// both as a URL query and as a form body. The list part is 7,293 characters for 1,200 reports and
// 19,893 for 3,000.
QByteArray listQuery(int count)
{
    QByteArray list;
    for (int n = 1; n <= count; ++n)
        list += QByteArray::number(n) + "%3B";
    return "function=GetProblemReportsXml&ProjectSubdir=DEMO&ProblemList=" + list;
}

QByteArray formPost(const QByteArray& form)
{
    return "POST /vantrel.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// One request on a fresh connection; its time in ms, or -1 when it failed.
double timed(const QByteArray& request, const QByteArray& expectStart, int waitMs)
{
    // The clock starts before the connection is made and stops after the reply is read, so time
    // spent waiting to be accepted counts too. A quick refusal is no good time: any status but
    // 200, or a body with another start, gives -1.
    const auto start = Clock::now();
    const int fd = openSocket();
    if (fd < 0)
        return -1;
    QByteArray body;
    const bool ok = sendAll(fd, request, waitMs) && readReply(fd, &body, waitMs) == 200 && body.startsWith(expectStart);
    ::close(fd);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return ok ? ms : -1;
}

// kind and count must be set before run() starts on its own thread and left alone after that. The
// atomics are what both threads may touch meanwhile: the caller sets stop, and run() adds to the
// two counters.
struct Crowd {
    QString kind;
    int count = 0;
    std::atomic<bool> stop{false};
    std::atomic<qint64> reopened{0};
    std::atomic<qint64> repliesRead{0};

    // The bytes a connection sends as soon as it opens. They are empty for idle, and run() then
    // sends nothing at all.
    QByteArray start() const
    {
        if (kind == QLatin1String("heads"))
            return putHead("crowd.bin", 64 * 1024 * 1024);
        if (kind == QLatin1String("slowbodies"))
            return putHead("crowd.bin", 100 * 1024) + "A";
        if (kind == QLatin1String("bigbodies"))
            return putHead("crowd.bin", 64 * 1024 * 1024) + "A";
        // With the "A" this is 17,409 bytes of the 64 MB declared. The once-a-second bytes in
        // run() leave this kind out, so the body stays at that point until the connection closes.
        if (kind == QLatin1String("memorywaits"))
            return putHead("crowd.bin", 64 * 1024 * 1024) + "A" + QByteArray(17 * 1024, 'w');
        if (kind == QLatin1String("formlists"))
            return formPost(listQuery(3000));
        if (kind.startsWith(QLatin1String("lists")))
            return getHead(listQuery(1200));
        return {};
    }

    void run()
    {
        const bool reads = kind == QLatin1String("lists-read");
        const bool neverReads = kind == QLatin1String("lists") || kind == QLatin1String("formlists");
        const QByteArray first = start();
        struct Conn {
            int fd = -1;
            QByteArray head;
            qint64 left = -1; // of the reply's body, once its head is read
            Clock::time_point opened;
        };
        std::vector<Conn> conns(static_cast<size_t>(count));
        // A failed connection or first send leaves fd at -1. The main loop takes that as ended and
        // tries again on its next pass, so reopened counts attempts, not only connections that
        // succeeded.
        auto open = [&](Conn& c) {
            c.head.clear();
            c.left = -1;
            c.opened = Clock::now();
            c.fd = openSocket();
            if (c.fd >= 0 && !first.isEmpty() && !sendAll(c.fd, first, 1000)) {
                ::close(c.fd);
                c.fd = -1;
            }
        };
        for (Conn& c : conns)
            open(c);
        auto lastTrickle = Clock::now();
        std::vector<pollfd> fds(conns.size());
        while (!stop) {
            // Kinds that never read must not ask for POLLIN: their unread replies would make poll
            // return at once every time and the loop would spin. They watch only for the server
            // closing its side. poll skips entries whose fd is -1.
            for (size_t i = 0; i < conns.size(); ++i)
                fds[i] = pollfd{conns[i].fd, short(neverReads ? POLLRDHUP : POLLIN), 0};
            ::poll(fds.data(), nfds_t(fds.size()), 100);
            for (size_t i = 0; i < conns.size(); ++i) {
                Conn& c = conns[i];
                bool ended = c.fd < 0 || (fds[i].revents & (POLLHUP | POLLERR | POLLRDHUP))
                             || (neverReads && Clock::now() - c.opened > std::chrono::seconds(10));
                if (!ended && (fds[i].revents & POLLIN)) {
                    char buf[65536];
                    const ssize_t n = ::recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
                    if (n <= 0) {
                        ended = true;
                    } else if (reads) {
                        // got is the part of this read that belongs to the body. If the head ends
                        // at 116 and 1,000 bytes are held, 880 are body; with a length of 5,000,
                        // left becomes 4,120. Later reads subtract all they bring.
                        qint64 got = n;
                        if (c.left < 0) {
                            c.head.append(buf, n);
                            const qsizetype end = c.head.indexOf("\r\n\r\n");
                            if (end >= 0) {
                                for (const QByteArray& line : c.head.left(end).split('\n'))
                                    if (line.toLower().startsWith("content-length:"))
                                        c.left = line.mid(15).trimmed().toLongLong();
                                got = c.head.size() - end - 4;
                            }
                        }
                        // Reached in the same pass that completes the head, so a reply that
                        // arrives whole in one read is counted at once. Without a length left
                        // stays -1, and the connection lasts until the server ends it.
                        if (c.left >= 0) {
                            c.left -= got;
                            if (c.left <= 0) {
                                ++repliesRead;
                                ended = true;
                            }
                        }
                    } else {
                        ended = true; // an answer (a refusal): the server is done with it
                    }
                }
                if (ended) {
                    // The old socket is closed before the new one opens, so the crowd never holds
                    // more than count files.
                    if (c.fd >= 0)
                        ::close(c.fd);
                    ++reopened;
                    open(c);
                }
            }
            // The 100 ms limit on poll brings the loop here even when no connection stirs. At a
            // byte a second a 100 KB body would take about 28 hours, so it stays unfinished
            // throughout any usual run.
            if ((kind == QLatin1String("slowbodies") || kind == QLatin1String("bigbodies"))
                && Clock::now() - lastTrickle >= std::chrono::seconds(1)) {
                lastTrickle = Clock::now();
                for (Conn& c : conns)
                    if (c.fd >= 0)
                        ::send(c.fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        for (Conn& c : conns)
            if (c.fd >= 0)
                ::close(c.fd);
    }
};

// The destructor stops the process before the members go, so the temporary directory is removed
// only after the server has been told to end and waited for.
struct Server {
    QTemporaryDir dir;
    QProcess process;

    bool start(const QString& exe, int reports, const QStringList& extra)
    {
        QProcess init;
        init.start(exe, {QStringLiteral("init"), dir.filePath(QStringLiteral("data")), QStringLiteral("--reports"),
                         QString::number(reports)});
        if (!init.waitForFinished(300000) || init.exitCode() != 0)
            return false;
        // Port 0 lets the system choose a free port, so the real one must be read from the first
        // line the server prints.
        process.start(exe, QStringList{QStringLiteral("serve"), dir.filePath(QStringLiteral("data")), QStringLiteral("--port"),
                                       QStringLiteral("0")}
                               + extra);
        QByteArray out;
        while (!out.contains('\n')) {
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
        }
        static const QRegularExpression line(QStringLiteral("127\\.0\\.0\\.1:(\\d+)/"));
        g_port = line.match(QString::fromLatin1(out)).captured(1).toInt();
        return g_port > 0;
    }
    ~Server()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
    // field must include the colon, as the number is read straight after it. The file counts in
    // kB: "VmRSS: 204800 kB" gives 200. The result is 0 when the file or field cannot be read, as
    // when the process is gone.
    double memoryMb(const char* field) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
        return 0;
    }
};

// Failed requests have no time in ms, so worst and median cover only those that succeeded and must
// be read beside failed. For an even count the median is the upper middle value: of 1, 2, 3 and 4
// it is 3.
struct Waits {
    std::vector<double> ms;
    int failed = 0;
    void print(const char* what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double worst = sorted.empty() ? 0 : sorted.back();
        const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        std::printf("  %-22s %4zu requests, worst %8.1f ms, median %7.1f ms, failed %d\n", what, sorted.size(), worst,
                    median, failed);
    }
};

int crowdRun(const QString& exe, const QString& kind, int count, int seconds)
{
    Server server;
    // The project must hold more reports than the crowd asks for: 3,500 for lists of 3,000, and
    // 1,300 for lists of 1,200.
    if (!server.start(exe, kind == QLatin1String("formlists") ? 3500 : 1300, {}))
        return 2;
    const double startMb = server.memoryMb("VmRSS:");
    const QByteArray version = getHead("function=GetAspVersion");
    const QByteArray shortList = getHead(listQuery(10));
    const QByteArray list = getHead(listQuery(100));
    const QByteArray upload = putHead("normal.bin", 100 * 1024 + 1) + "A" + QByteArray(100 * 1024, 'n');
    Waits versions, shortLists, lists, uploads;
    qint64 listBytes = 0;
    {
        // Asked once before the crowd exists, only to learn the reply's size for the label in the
        // table.
        QByteArray body;
        const int fd = openSocket();
        sendAll(fd, list, 60000);
        readReply(fd, &body, 60000);
        ::close(fd);
        listBytes = body.size();
    }

    Crowd crowd;
    crowd.kind = kind;
    crowd.count = count;
    std::thread crowdThread([&] { crowd.run(); });
    // The crowd settles in; clients asking for lists are measured from their first burst.
    if (!kind.startsWith(QLatin1String("lists")))
        std::this_thread::sleep_for(std::chrono::seconds(2));
    // The time is checked between rounds, so a round of four requests begun before the end is
    // finished, however long its waits.
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        for (auto [request, expect, waits] : {std::tuple{&version, QByteArray("5.30"), &versions},
                                              std::tuple{&shortList, QByteArray("<ProblemReport>"), &shortLists},
                                              std::tuple{&list, QByteArray("<ProblemReport>"), &lists},
                                              std::tuple{&upload, QByteArray("success"), &uploads}}) {
            const double ms = timed(*request, expect, 120000);
            if (ms < 0)
                ++waits->failed;
            else
                waits->ms.push_back(ms);
            // The pauses alone take 0.4 s a round, so the default 20 seconds give at most about 50
            // requests of each sort.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    crowd.stop = true;
    // Joined before the counters are printed, and before crowd and server, which the thread still
    // uses, are destroyed.
    crowdThread.join();
    std::printf("%s x %d for %d s (crowd connections opened again %lld times, replies read %lld), server %.0f MB resident "
                "at start, %.0f MB at end, %.0f MB peak (memory bound 256 MB)\n",
                qPrintable(kind), count, seconds, qint64(crowd.reopened), qint64(crowd.repliesRead), startMb,
                server.memoryMb("VmRSS:"), server.memoryMb("VmHWM:"));
    versions.print("GetAspVersion");
    shortLists.print("list of 10");
    lists.print(qPrintable(QStringLiteral("list of 100 (%1 KB)").arg(listBytes / 1024)));
    uploads.print("upload of 100 KB");
    return 0;
}

int uploadRun(const QString& exe, int count, int mb)
{
    Server server;
    if (!server.start(exe, 25, {}))
        return 2;
    const double before = server.memoryMb("VmRSS:");
    const QByteArray body = "A" + QByteArray(qsizetype(mb) * 1024 * 1024, 'u');
    // Sized before the threads start, and each thread writes only its own place, so no lock is
    // needed. A sender that could not connect or finish sending leaves 0, which counts as not
    // stored.
    std::vector<int> statuses(static_cast<size_t>(count), 0);
    std::vector<QByteArray> replies(static_cast<size_t>(count));
    std::vector<std::thread> senders;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        senders.emplace_back([&, i] {
            const int fd = openSocket();
            if (fd < 0)
                return;
            // Head and body are sent apart so that all threads share the one body in memory
            // instead of each building a joined copy.
            if (sendAll(fd, putHead("upload" + QByteArray::number(i) + ".bin", body.size()), 600000)
                && sendAll(fd, body, 600000))
                statuses[size_t(i)] = readReply(fd, &replies[size_t(i)], 600000);
            ::close(fd);
        });
    }
    for (std::thread& t : senders)
        t.join();
    const double seconds = double(clock.elapsed()) / 1000.0;
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray size;
        const int fd = openSocket();
        sendAll(fd, getHead("function=GetFileSize&filename=upload" + QByteArray::number(i) + ".bin"), 60000);
        readReply(fd, &size, 60000);
        ::close(fd);
        // The size is asked for after all uploads have ended and must be one less than was sent,
        // as the leading "A" is not part of the file: 64 MB must give 67108864.
        stored += statuses[size_t(i)] == 200 && replies[size_t(i)] == "success" && size == QByteArray::number(body.size() - 1);
    }
    std::printf("%d uploads of %d MB at once: %d stored whole in %.1f s; server %.0f MB resident before, %.0f MB peak\n",
                count, mb, stored, seconds, before, server.memoryMb("VmHWM:"));
    return stored == count ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString exe;
#ifdef VT_SERVER_EXE
    exe = QStringLiteral(VT_SERVER_EXE);
#endif
    // Taken out together with its value, wherever it stands, because the modes below go by
    // position and by the number of arguments left.
    if (const qsizetype at = args.indexOf(QStringLiteral("--server")); at >= 0 && at + 1 < args.size()) {
        exe = args.at(at + 1);
        args.remove(at, 2);
    }
    // Each crowd connection is a file of this process.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no special rights. A COUNT above the
    // limit would make openSocket fail for the rest of the crowd and for the normal client.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const QString kind = args.value(0);
    const QStringList kinds{QStringLiteral("heads"),     QStringLiteral("slowbodies"), QStringLiteral("bigbodies"),
                            QStringLiteral("memorywaits"), QStringLiteral("idle"),    QStringLiteral("lists"),
                            QStringLiteral("formlists"), QStringLiteral("lists-read")};
    if (kind == QLatin1String("uploads") && args.size() == 3)
        return uploadRun(exe, args.value(1).toInt(), args.value(2).toInt());
    if (kinds.contains(kind) && args.size() >= 2)
        return crowdRun(exe, kind, args.value(1).toInt(), args.value(2, QStringLiteral("20")).toInt());
    std::fputs("usage: vt-crowd heads|slowbodies|bigbodies|memorywaits|idle|lists|formlists|lists-read COUNT [SECONDS] "
               "[--server EXE]\n"
               "       vt-crowd uploads COUNT MB [--server EXE]\n",
               stderr);
    return 2;
}
