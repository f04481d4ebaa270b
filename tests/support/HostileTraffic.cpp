#include "tests/support/HostileTraffic.h"

#include "tests/support/ServerProcess.h"
#include "tests/support/Wire.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSlowConnections = 100;
constexpr int kSlowBodies = 100;
constexpr int kLargeSlowBodies = 20;
constexpr int kUnreadLists = 20; // of each kind, asked in the URL and in a form body
constexpr int kIdleConnections = 300;
constexpr int kEmptyBodies = 50;
constexpr int kParallelUploads = 16;
constexpr int kTicksPerRound = 32; // of 250 ms: 8 s, past the 5 s a head, a body's start or an idle wait may take

QByteArray request(const QString& function, const ServerProcess::Params& params)
{
    return "GET /vantrel.asp" + ServerProcess::query(function, params) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// One request on a connection of its own; its reply status and body.
int ask(int port, const QByteArray& head, QByteArray* body = nullptr)
{
    Wire w(port);
    if (!w.connected() || !w.send(head))
        return -1;
    return w.reply(body);
}

QByteArray putHead(const QString& name, qint64 length)
{
    return "POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}})
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// A connection that sends nothing, and when it was opened.
struct IdleConnection {
    std::unique_ptr<Wire> wire;
    std::chrono::steady_clock::time_point opened;
};

QByteArray chunkedBody(qint64 size)
{
    QByteArray out;
    const QByteArray chunk(65536, 'h');
    for (qint64 sent = 0; sent < size; sent += chunk.size())
        out += "10000\r\n" + chunk + "\r\n";
    return out + "0\r\n\r\n";
}

} // namespace

QString HostileTraffic::Counts::summary() const
{
    return QStringLiteral("slow heads cut %1, left open %2; header floods cut %3, read whole %4; "
                          "bodies over the cap refused %5, stored %6; slow bodies cut %7, left open %8; "
                          "idle connections closed %9, left open %10; heads without their body cut %11, left open %12; "
                          "parallel uploads stored %13, failed %14; junk locks taken %15, refused %16; folders asked %17; "
                          "hostile requests unanswered %18; slow bodies of the largest size cut %19, left open %20; "
                          "lists never read answered %21, left unanswered %22")
        .arg(slowHeadsCut)
        .arg(slowHeadsLeft)
        .arg(floodsCut)
        .arg(floodsRead)
        .arg(bodiesRefused)
        .arg(bodiesStored)
        .arg(slowBodiesCut)
        .arg(slowBodiesLeft)
        .arg(idleClosed)
        .arg(idleLeft)
        .arg(emptyBodiesCut)
        .arg(emptyBodiesLeft)
        .arg(uploadsStored)
        .arg(uploadsFailed)
        .arg(locksTaken)
        .arg(locksRefused)
        .arg(foldersAsked)
        .arg(otherFailures)
        .arg(largeSlowBodiesCut)
        .arg(largeSlowBodiesLeft)
        .arg(unreadListsAnswered)
        .arg(unreadListsLeft);
}

HostileTraffic::HostileTraffic(int port, qint64 bodyCap) : m_port(port), m_bodyCap(bodyCap)
{
    m_thread = std::thread([this] { run(); });
}

HostileTraffic::~HostileTraffic()
{
    stop();
}

HostileTraffic::Counts HostileTraffic::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_counts;
}

void HostileTraffic::run()
{
    const QByteArray slowHead = "GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: "
                                + QByteArray(400, 'x') + "\r\n\r\n";
    const QByteArray floodLines = QByteArray("X-Flood: a\r\n").repeated(4096);
    const QByteArray oversize = chunkedBody(m_bodyCap + 65536);
    const QByteArray upload = "A" + QByteArray(m_bodyCap - 1, 'p');
    // Every report the project may hold, asked for by connections that never
    // read the reply: in the URL, and in a form body.
    QString numbers;
    for (int n = 1; n <= 3000; ++n)
        numbers += QString::number(n) + u';';
    const ServerProcess::Params listParams{{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                           {QStringLiteral("ProblemList"), numbers}};
    const QByteArray form = ServerProcess::query(QStringLiteral("GetProblemReportsXml"), listParams).mid(1);
    const QByteArray unreadLists[] = {
        request(QStringLiteral("GetProblemReportsXml"), listParams),
        "POST /vantrel.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(form.size()) + "\r\n\r\n" + form,
    };
    int round = 0;
    int lock = 0;
    int folder = 0;
    std::vector<IdleConnection> idle(kIdleConnections);
    // Heads that declare a body of the largest size and send none of it.
    const QByteArray emptyHead = putHead(QStringLiteral("empty.bin"), m_bodyCap);
    std::vector<IdleConnection> emptyBodies(kEmptyBodies);
    while (!m_stop) {
        ++round;
        std::vector<std::unique_ptr<Wire>> slow;
        for (int i = 0; i < kSlowConnections; ++i)
            slow.push_back(std::make_unique<Wire>(m_port));
        std::vector<bool> open(slow.size(), true);
        // Bodies of 32 KB that come a byte a tick (small enough never to
        // wait for memory, so each meets its pace from the start).
        std::vector<std::unique_ptr<Wire>> slowBodies;
        for (int i = 0; i < kSlowBodies; ++i) {
            slowBodies.push_back(std::make_unique<Wire>(m_port));
            slowBodies.back()->send(putHead(QStringLiteral("slowbody%1.bin").arg(i), 32 * 1024) + "A", 1000);
        }
        // Bodies of the largest size the server takes, a byte a tick: each
        // is cut at its pace, holding no memory meanwhile.
        for (int i = 0; i < kLargeSlowBodies; ++i) {
            slowBodies.push_back(std::make_unique<Wire>(m_port));
            slowBodies.back()->send(putHead(QStringLiteral("largeslowbody%1.bin").arg(i), m_bodyCap) + "A", 1000);
        }
        std::vector<bool> bodyOpen(slowBodies.size(), true);
        auto countBody = [&](size_t i, bool cut) {
            if (i < size_t(kSlowBodies))
                ++(cut ? m_counts.slowBodiesCut : m_counts.slowBodiesLeft);
            else
                ++(cut ? m_counts.largeSlowBodiesCut : m_counts.largeSlowBodiesLeft);
        };
        std::vector<std::unique_ptr<Wire>> lists;
        for (const QByteArray& ask : unreadLists) {
            for (int i = 0; i < kUnreadLists; ++i) {
                lists.push_back(std::make_unique<Wire>(m_port));
                lists.back()->send(ask, 1000);
            }
        }
        for (int tick = 0; tick < kTicksPerRound && !m_stop; ++tick) {
            for (size_t i = 0; i < slow.size(); ++i) {
                if (open[i] && (!slow[i]->connected() || slow[i]->endedByServer()
                                || !slow[i]->send(slowHead.mid(tick % slowHead.size(), 1), 1000))) {
                    open[i] = false;
                    ++m_counts.slowHeadsCut;
                }
            }
            for (size_t i = 0; i < slowBodies.size(); ++i) {
                if (bodyOpen[i] && (!slowBodies[i]->connected() || slowBodies[i]->endedByServer()
                                    || !slowBodies[i]->send("b", 1000))) {
                    bodyOpen[i] = false;
                    countBody(i, true);
                }
            }
            // Idle connections, each opened again once the server closed it.
            const auto now = std::chrono::steady_clock::now();
            for (IdleConnection& c : idle) {
                if (c.wire && c.wire->connected() && !c.wire->endedByServer()) {
                    if (now - c.opened > std::chrono::seconds(8)) {
                        ++m_counts.idleLeft;
                        c.wire.reset();
                    }
                    continue;
                }
                if (c.wire && c.wire->connected())
                    ++m_counts.idleClosed;
                c.wire = std::make_unique<Wire>(m_port);
                c.opened = now;
            }
            for (IdleConnection& c : emptyBodies) {
                if (c.wire && c.wire->connected() && !c.wire->endedByServer()) {
                    if (now - c.opened > std::chrono::seconds(8)) {
                        ++m_counts.emptyBodiesLeft;
                        c.wire.reset();
                    }
                    continue;
                }
                if (c.wire && c.wire->connected())
                    ++m_counts.emptyBodiesCut;
                c.wire = std::make_unique<Wire>(m_port);
                c.opened = now;
                c.wire->send(emptyHead, 1000);
            }
            if (tick == kTicksPerRound / 2) {
                // Parallel uploads of the largest body the server takes, more
                // than its memory bound holds at once: each is answered
                // "success" and stored whole, some after a wait.
                std::vector<int> statuses(kParallelUploads, 0);
                std::vector<QByteArray> replies(kParallelUploads);
                std::vector<std::thread> senders;
                for (int i = 0; i < kParallelUploads; ++i) {
                    senders.emplace_back([&, i] {
                        Wire w(m_port);
                        if (w.connected() && w.send(putHead(QStringLiteral("upload%1.bin").arg(i), upload.size()))
                            && w.send(upload, 30000))
                            statuses[size_t(i)] = w.reply(&replies[size_t(i)], 30000);
                    });
                }
                for (std::thread& t : senders)
                    t.join();
                for (int i = 0; i < kParallelUploads; ++i) {
                    QByteArray size;
                    ask(m_port, request(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("upload%1.bin").arg(i)}}), &size);
                    if (statuses[size_t(i)] == 200 && replies[size_t(i)] == "success" && size == QByteArray::number(upload.size() - 1))
                        ++m_counts.uploadsStored;
                    else
                        ++m_counts.uploadsFailed;
                }
            }
            switch (tick % 4) {
            case 0: { // a head without end
                Wire w(m_port);
                bool cut = !w.send("GET /vantrel.asp HTTP/1.1\r\n");
                for (int piece = 0; piece < 64 && !cut; ++piece)
                    cut = !w.send(floodLines, 3000);
                ++(cut ? m_counts.floodsCut : m_counts.floodsRead);
                break;
            }
            case 1: { // a chunked body beyond the cap
                const QString name = QStringLiteral("hostile%1.bin").arg(round);
                Wire w(m_port);
                w.send("POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}})
                       + " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
                w.send(oversize);
                const int status = w.reply();
                QByteArray size;
                ask(m_port, request(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}), &size);
                if (size.startsWith("Error 53"))
                    ++m_counts.bodiesRefused;
                else
                    ++m_counts.bodiesStored;
                (void)status;
                break;
            }
            case 2: // locks under made-up names, all for one user
                for (int i = 0; i < 20; ++i) {
                    QByteArray reply;
                    const int status = ask(m_port,
                                           request(QStringLiteral("LockDbFile"),
                                                   {{QStringLiteral("filename"), QStringLiteral("junk\\%1").arg(++lock)},
                                                    {QStringLiteral("user"), QStringLiteral("mallory")}}),
                                           &reply);
                    if (status != 200)
                        ++m_counts.otherFailures;
                    else
                        ++(reply == "success" ? m_counts.locksTaken : m_counts.locksRefused);
                }
                break;
            case 3: { // a new folder, asked for its last report number
                const QString name = QStringLiteral("Junk%1").arg(++folder);
                QByteArray reply;
                ask(m_port, "POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name + QStringLiteral("\\x.txt")}})
                                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\nAx");
                if (ask(m_port, request(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), name}}), &reply) != 200
                    || reply != "0")
                    ++m_counts.otherFailures;
                ++m_counts.foldersAsked;
                break;
            }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        if (m_stop)
            break; // a round cut short says nothing of the head's limit
        for (size_t i = 0; i < slow.size(); ++i)
            if (open[i])
                ++(slow[i]->endedByServer() ? m_counts.slowHeadsCut : m_counts.slowHeadsLeft);
        for (size_t i = 0; i < slowBodies.size(); ++i)
            if (bodyOpen[i])
                countBody(i, slowBodies[i]->endedByServer());
        // Each list's reply had begun (or its connection ended) long before.
        for (auto& w : lists)
            ++(w->endedByServer() ? m_counts.unreadListsAnswered : m_counts.unreadListsLeft);
    }
}
