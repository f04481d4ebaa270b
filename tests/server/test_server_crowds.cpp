// The stand-in server under slow and parallel clients: bodies that trickle,
// connections that never ask anything, more large bodies and replies at once
// than its memory bound holds, and the uploads killed clients leave behind.

#include "tests/support/ServerProcess.h"
#include "tests/support/Wire.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QByteArray putHead(const QString& name, qint64 length)
{
    return "POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}})
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

QByteArray getHead(const QString& function, const ServerProcess::Params& params)
{
    return "GET /vantrel.asp" + ServerProcess::query(function, params) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Looks a quarter of a second at a time, up to `quarters` times, whether the
// server answered on the connection; meanwhile runs after each look.
bool answeredWithin(Wire& w, int quarters, const std::function<void(int)>& meanwhile = {})
{
    for (int tick = 0; tick < quarters; ++tick) {
        pause(250);
        if (w.endedByServer())
            return true;
        if (meanwhile)
            meanwhile(tick);
    }
    return false;
}

const QByteArray kVersionRequest = "GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

QString fileSize(const ServerProcess& server, const QString& name)
{
    return server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}).text();
}

TEST(ServerCrowds, ABodyThatFallsBehindItsPaceIsCut)
{
    ServerProcess server;
    server.start();
    // A byte a second, each pause well within the read time-out: once only
    // the cap bounded such a body, about a minute and more.
    Wire slow(server.port());
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.send(putHead(QStringLiteral("slow.bin"), 4096) + "A"));
    bool cut = false;
    for (int second = 0; second < 25 && !cut; ++second) {
        pause(1000);
        cut = slow.endedByServer() || !slow.send("x", 1000);
    }
    EXPECT_TRUE(cut) << "a body of 4 KB still trickled in after 25 s";
    const int status = slow.status(5000);
    EXPECT_TRUE(status == 408 || status == 0) << status;
    EXPECT_TRUE(fileSize(server, QStringLiteral("slow.bin")).startsWith(QStringLiteral("Error 53 ")));

    // A body that waits a moment before it comes, then comes whole, is stored.
    Wire late(server.port());
    ASSERT_TRUE(late.connected());
    const QByteArray body = "A" + QByteArray(300 * 1024, 'l');
    ASSERT_TRUE(late.send(putHead(QStringLiteral("late.bin"), body.size())));
    pause(2000);
    ASSERT_TRUE(late.send(body));
    QByteArray reply;
    EXPECT_EQ(late.reply(&reply), 200);
    EXPECT_EQ(reply, "success");
    EXPECT_EQ(fileSize(server, QStringLiteral("late.bin")), QString::number(body.size() - 1));
}

// Connections that each hold a thread, far more than the server has: a
// request sent after them is answered while they wait on, within seconds
// (before, it waited for their time limits, batch after batch).
struct CrowdCase {
    const char* name;
    QByteArray start;   // what each crowding connection sends at once
    QByteArray trickle; // sent every second after that; empty: nothing
};

TEST(ServerCrowds, SlowAndIdleConnectionsGiveWayToOtherClients)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-connections"), QStringLiteral("8")};
    ServerProcess server(o);
    server.start();
    const CrowdCase cases[] = {
        {"bodies a byte a second", putHead(QStringLiteral("crowd.bin"), 100 * 1024) + "A", "x"},
        {"connections that never ask", QByteArray(), QByteArray()},
        {"keep-alive connections after one request", kVersionRequest, QByteArray()},
    };
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Wire>> crowd;
        for (int i = 0; i < 64; ++i) {
            crowd.push_back(std::make_unique<Wire>(server.port()));
            ASSERT_TRUE(crowd.back()->connected());
            if (!c.start.isEmpty()) {
                ASSERT_TRUE(crowd.back()->send(c.start));
            }
        }
        Wire newcomer(server.port());
        ASSERT_TRUE(newcomer.connected());
        ASSERT_TRUE(newcomer.send(kVersionRequest));
        // Up to 25 s; the crowd held its threads for minutes (bodies) or for
        // eight rounds of five seconds (idle connections).
        const bool answered = answeredWithin(newcomer, 100, [&](int tick) {
            if (tick % 4 == 3 && !c.trickle.isEmpty())
                for (auto& w : crowd)
                    if (!w->endedByServer())
                        w->send(c.trickle, 100);
        });
        EXPECT_TRUE(answered) << "no answer within 25 s";
        if (!answered)
            continue;
        QByteArray body;
        EXPECT_EQ(newcomer.reply(&body), 200);
        EXPECT_EQ(body, "5.30.0005");
    }
    EXPECT_TRUE(fileSize(server, QStringLiteral("crowd.bin")).startsWith(QStringLiteral("Error 53 ")));
}

// The server's threads, read from the process's task list.
qsizetype threadsOf(const ServerProcess& server)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(server.pid())).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

TEST(ServerCrowds, UploadsWaitingForMemoryHoldUpNoOtherClient)
{
    // Memory for one upload at a time, and more uploads than the server has
    // threads, each sending the start of its body and pausing: all but one
    // wait for memory. Once, each held its thread meanwhile, and a request
    // sent after them waited for a thread until the uploads ahead of it
    // ended, one after the other.
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-connections"), QStringLiteral("4"), QStringLiteral("--max-body"),
                   QStringLiteral("1048576"), QStringLiteral("--max-memory"), QStringLiteral("1048576")};
    ServerProcess server(o);
    server.start();
    // The server's threads besides those of connections: one connection
    // has one.
    ASSERT_EQ(server.probe().body, "Connected");
    const qsizetype otherThreads = threadsOf(server) - 1;
    const QByteArray body = "A" + QByteArray(1048576 - 1, 'w');
    const qsizetype start = 17 * 1024;
    std::vector<std::unique_ptr<Wire>> uploads;
    for (int i = 0; i < 12; ++i) {
        uploads.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(uploads.back()->connected());
        ASSERT_TRUE(uploads.back()->send(putHead(QStringLiteral("waiting%1.bin").arg(i), body.size()) + body.left(start)));
    }
    pause(300);
    Wire newcomer(server.port());
    ASSERT_TRUE(newcomer.connected());
    ASSERT_TRUE(newcomer.send(kVersionRequest));
    const bool answered = answeredWithin(newcomer, 120);
    int uploadsEnded = 0;
    for (auto& w : uploads)
        uploadsEnded += w->endedByServer();
    ASSERT_TRUE(answered) << "no answer within 30 s";
    EXPECT_LE(uploadsEnded, 2) << "answered only once uploads ahead of it had ended";
    QByteArray version;
    EXPECT_EQ(newcomer.reply(&version), 200);
    EXPECT_EQ(version, "5.30.0005");

    // Their bodies come: each is served in turn, as ever.
    std::vector<std::thread> senders;
    for (auto& w : uploads)
        senders.emplace_back([&w, &body, start] { w->send(body.mid(start), 60000); });
    for (size_t i = 0; i < uploads.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray reply;
        EXPECT_EQ(uploads[i]->reply(&reply, 60000), 200);
        EXPECT_EQ(reply, "success");
    }
    for (std::thread& t : senders)
        t.join();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fileSize(server, QStringLiteral("waiting%1.bin").arg(i)), QString::number(body.size() - 1));
    // The threads made while uploads waited end with their connections.
    uploads.clear();
    qsizetype threads = threadsOf(server);
    for (int tick = 0; tick < 100 && threads > otherThreads + 4; ++tick) {
        pause(100);
        threads = threadsOf(server);
    }
    EXPECT_LE(threads, otherThreads + 4);
}

TEST(ServerCrowds, HeadsThatSendNoBodyHoldUpNoOtherClient)
{
    // Memory for one body of the largest size, and heads that declare such
    // a body and send none, each opened again when the server ends it.
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-body"), QStringLiteral("1048576"), QStringLiteral("--max-memory"),
                   QStringLiteral("1048576")};
    ServerProcess server(o);
    server.start();
    const QByteArray head = putHead(QStringLiteral("empty.bin"), 1048576);
    std::vector<std::unique_ptr<Wire>> heads;
    for (int i = 0; i < 12; ++i) {
        heads.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(heads.back()->connected());
        ASSERT_TRUE(heads.back()->send(head));
    }
    // Requests larger than those that never wait for memory: an upload and
    // a download of it.
    const QByteArray body = "A" + QByteArray(300 * 1024, 'n');
    const QByteArray chunk = getHead(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), QStringLiteral("normal.bin")},
                                                                      {QStringLiteral("start"), QStringLiteral("1")},
                                                                      {QStringLiteral("length"), QString::number(body.size() - 1)}});
    for (const QByteArray& request : {putHead(QStringLiteral("normal.bin"), body.size()) + body, chunk}) {
        Wire newcomer(server.port());
        ASSERT_TRUE(newcomer.connected());
        std::thread sender([&] { newcomer.send(request, 30000); });
        // Within the client's own limit of 15 s; each head held the memory
        // for the 5 s a body has to begin, one after the other.
        bool answered = false;
        for (int tick = 0; tick < 60 && !answered; ++tick) {
            pause(250);
            answered = newcomer.endedByServer();
            for (auto& h : heads) {
                if (h->endedByServer()) {
                    h = std::make_unique<Wire>(server.port());
                    h->send(head);
                }
            }
        }
        sender.join();
        EXPECT_TRUE(answered) << "no answer within 15 s";
        QByteArray reply;
        EXPECT_EQ(newcomer.reply(&reply), 200);
        EXPECT_EQ(reply, request == chunk ? body.mid(1) : QByteArray("success"));
    }
    EXPECT_EQ(fileSize(server, QStringLiteral("normal.bin")), QString::number(body.size() - 1));
    EXPECT_TRUE(fileSize(server, QStringLiteral("empty.bin")).startsWith(QStringLiteral("Error 53 ")));
}

TEST(ServerCrowds, BodiesOfTheLargestSizeThatTrickleHoldNoMemory)
{
    // Bodies that declare the largest size and come a byte at a time, each
    // of them as large as the memory bound. Once, each took the whole bound
    // as its first byte came and held it until its pace failed, one after
    // the other, while every request larger than the small ones waited.
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-body"), QStringLiteral("1048576"), QStringLiteral("--max-memory"),
                   QStringLiteral("1048576")};
    ServerProcess server(o);
    server.start();
    std::vector<std::unique_ptr<Wire>> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send(putHead(QStringLiteral("slow%1.bin").arg(i), 1048576) + "A"));
    }
    pause(300);
    const QByteArray body = "A" + QByteArray(300 * 1024, 'n');
    Wire newcomer(server.port());
    ASSERT_TRUE(newcomer.connected());
    ASSERT_TRUE(newcomer.send(putHead(QStringLiteral("normal.bin"), body.size()) + body, 30000));
    // Answered while the trickling bodies are still open: their pace fails
    // only after the 5 s a body has to get going.
    bool answered = false;
    bool slowCut = false;
    for (int tick = 0; tick < 60 && !answered && !slowCut; ++tick) {
        pause(100);
        answered = newcomer.endedByServer();
        for (auto& w : slow)
            slowCut = slowCut || w->endedByServer() || (tick % 10 == 9 && !w->send("x", 100));
    }
    EXPECT_TRUE(answered) << "the upload waited for the trickling bodies";
    QByteArray reply;
    EXPECT_EQ(newcomer.reply(&reply, 30000), 200);
    EXPECT_EQ(reply, "success");
    EXPECT_EQ(fileSize(server, QStringLiteral("normal.bin")), QString::number(body.size() - 1));
    // The trickling bodies are cut at their pace, and nothing of them is stored.
    for (auto& w : slow) {
        bool cut = false;
        for (int second = 0; second < 25 && !cut; ++second) {
            pause(1000);
            cut = w->endedByServer() || !w->send("x", 1000);
        }
        EXPECT_TRUE(cut) << "a trickling body was still read after 25 s";
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(fileSize(server, QStringLiteral("slow%1.bin").arg(i)).startsWith(QStringLiteral("Error 53 ")));
}

TEST(ServerCrowds, BodiesShorterThanWhatIsAwaitedBeforeMemoryAreTakenAsTheyCome)
{
    // Memory for a body waits for its first bytes; a body that ends before
    // them, however it is framed, is not taken for a slow one.
    ServerProcess server;
    server.start();
    const QByteArray target =
        "POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("short.bin")}});
    struct Case {
        const char* name;
        QByteArray request;
        bool endSending; // the body runs until the connection ends
    };
    const Case cases[] = {
        {"declared, with a request after it", putHead(QStringLiteral("short.bin"), 4) + "Aabc" + kVersionRequest, false},
        {"chunked, with a request after it",
         target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nAabc\r\n0\r\n\r\n" + kVersionRequest, false},
        {"until the connection ends", target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\nAabc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.get(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QStringLiteral("short.bin")}});
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        ASSERT_TRUE(w.send(c.request));
        if (c.endSending)
            w.endSending();
        QByteArray reply;
        EXPECT_EQ(w.reply(&reply), 200);
        EXPECT_EQ(reply, "success");
        EXPECT_EQ(fileSize(server, QStringLiteral("short.bin")), QStringLiteral("3"));
    }
}

TEST(ServerCrowds, SmallRequestsDoNotWaitForLargeRepliesToBeMade)
{
    // A hundred lists of a thousand reports asked for at once, with memory
    // for all of them: a version and a lock asked for after them are answered
    // before most of the lists, not after the lists are made one by one.
    ServerProcess::Options o;
    o.reports = 1000;
    o.serveArgs = {QStringLiteral("--max-memory"), QString::number(1024 * 1024 * 1024)};
    ServerProcess server(o);
    server.start();
    QString numbers;
    for (int n = 1; n <= o.reports; ++n)
        numbers += QString::number(n) + u';';
    const QByteArray list = getHead(QStringLiteral("GetProblemReportsXml"),
                                    {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), numbers}});
    std::vector<std::unique_ptr<Wire>> lists;
    for (int i = 0; i < 100; ++i) {
        lists.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(lists.back()->connected());
        ASSERT_TRUE(lists.back()->send(list));
    }
    const QByteArray small[] = {kVersionRequest, getHead(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\7")},
                                                                                       {QStringLiteral("user"), QStringLiteral("alice")}})};
    for (const QByteArray& request : small) {
        Wire newcomer(server.port());
        ASSERT_TRUE(newcomer.connected());
        ASSERT_TRUE(newcomer.send(request));
        // Lists whose reply had begun when the newcomer's came.
        int before = 0;
        for (int tick = 0; tick < 6000 && !newcomer.endedByServer(); ++tick)
            pause(5);
        for (auto& w : lists)
            before += w->endedByServer();
        EXPECT_LT(before, 50) << request.left(60).toStdString();
        QByteArray body;
        EXPECT_EQ(newcomer.reply(&body), 200);
        EXPECT_TRUE(body == "5.30.0005" || body == "success") << body.toStdString();
    }
}

TEST(ServerMemory, BodiesBeyondTheBoundWaitForMemory)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-memory"), QStringLiteral("1048576")};
    ServerProcess server(o);
    server.start();
    const QByteArray first = "A" + QByteArray(700 * 1024, 'f');
    const QByteArray second = "A" + QByteArray(700 * 1024, 's');
    // The first upload holds 700 KB of the 1 MB while its body comes.
    Wire a(server.port());
    ASSERT_TRUE(a.connected());
    ASSERT_TRUE(a.send(putHead(QStringLiteral("first.bin"), first.size()) + first.left(200 * 1024)));
    pause(300);
    // The second is sent whole, but there is no room for it yet.
    Wire b(server.port());
    ASSERT_TRUE(b.connected());
    ASSERT_TRUE(b.send(putHead(QStringLiteral("second.bin"), second.size())));
    std::thread sender([&] { b.send(second, 30000); });
    bool answeredEarly = false;
    for (int tick = 0; tick < 4 && !answeredEarly; ++tick) {
        pause(250);
        answeredEarly = b.endedByServer();
    }
    EXPECT_FALSE(answeredEarly) << "the second body was taken in beside the first";
    // Small requests go on meanwhile.
    EXPECT_EQ(server.probe().body, "Connected");

    ASSERT_TRUE(a.send(first.mid(200 * 1024)));
    QByteArray reply;
    EXPECT_EQ(a.reply(&reply), 200);
    EXPECT_EQ(reply, "success");
    // Then the second is read and answered as ever.
    sender.join();
    EXPECT_EQ(b.reply(&reply), 200);
    EXPECT_EQ(reply, "success");
    EXPECT_EQ(fileSize(server, QStringLiteral("first.bin")), QString::number(first.size() - 1));
    EXPECT_EQ(fileSize(server, QStringLiteral("second.bin")), QString::number(second.size() - 1));
}

// A server of 16 MB of memory holding a 12 MB file, and a client that asks
// for the file and reads nothing: the reply it holds counts until it is sent.
class HeldReply : public ::testing::Test {
protected:
    void startHolding(const QStringList& moreArgs)
    {
        ServerProcess::Options o;
        o.reports = 100;
        o.serveArgs = QStringList{QStringLiteral("--max-memory"), QString::number(16 * 1024 * 1024)} + moreArgs;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        content = "A" + QByteArray(12 * 1024 * 1024, 'r');
        ASSERT_EQ(
            server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("big.bin")}}, content).body,
            "success");
        chunk = getHead(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), QStringLiteral("big.bin")},
                                                        {QStringLiteral("start"), QStringLiteral("1")},
                                                        {QStringLiteral("length"), QString::number(content.size() - 1)}});
        reader = std::make_unique<Wire>(server->port());
        ASSERT_TRUE(reader->connected());
        ASSERT_TRUE(reader->send(chunk));
        pause(300);
    }
    // The whole file, without its first byte, in the reply of w.
    void expectTheFile(Wire& w)
    {
        QByteArray body;
        EXPECT_EQ(w.reply(&body), 200);
        EXPECT_EQ(body.size(), content.size() - 1);
    }
    std::unique_ptr<ServerProcess> server;
    QByteArray content;
    QByteArray chunk;
    std::unique_ptr<Wire> reader;
};

TEST_F(HeldReply, RepliesBeyondTheBoundWaitForMemory)
{
    ASSERT_NO_FATAL_FAILURE(startHolding({}));
    Wire waiter(server->port());
    ASSERT_TRUE(waiter.connected());
    ASSERT_TRUE(waiter.send(chunk));
    bool answeredEarly = false;
    for (int tick = 0; tick < 4 && !answeredEarly; ++tick) {
        pause(250);
        answeredEarly = waiter.endedByServer();
    }
    EXPECT_FALSE(answeredEarly) << "a second reply of 12 MB was made beside the first";
    EXPECT_EQ(server->probe().body, "Connected");
    expectTheFile(*reader);
    expectTheFile(waiter);
}

// A request in a form body, its parameters all or some in the body.
QByteArray formPost(const QByteArray& target, const QByteArray& form)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

TEST_F(HeldReply, RepliesAskedInAFormBodyWaitForMemoryToo)
{
    // Once, only the parameters of the URL were reckoned: the reply's memory
    // was none, and it was made beside the one held, past the bound.
    ASSERT_NO_FATAL_FAILURE(startHolding({}));
    const QByteArray length = QByteArray::number(content.size() - 1);
    const QByteArray asks[] = {
        formPost("/vantrel.asp", "function=GetFileChunk&filename=big.bin&start=1&length=" + length),
        formPost("/vantrel.asp?function=GetFileChunk&filename=big.bin", "start=1&length=" + length),
    };
    std::vector<std::unique_ptr<Wire>> waiters;
    for (const QByteArray& ask : asks) {
        waiters.push_back(std::make_unique<Wire>(server->port()));
        ASSERT_TRUE(waiters.back()->connected());
        ASSERT_TRUE(waiters.back()->send(ask));
        pause(200); // served in the order they came
    }
    bool answeredEarly = false;
    for (int tick = 0; tick < 4 && !answeredEarly; ++tick) {
        pause(250);
        for (auto& w : waiters)
            answeredEarly = answeredEarly || w->endedByServer();
    }
    EXPECT_FALSE(answeredEarly) << "a reply of 12 MB asked in a form body was made beside the first";
    expectTheFile(*reader);
    for (auto& w : waiters)
        expectTheFile(*w);
}

TEST_F(HeldReply, ShortRepliesDoNotQueueBehindLargeOnes)
{
    // A large reply waits for memory; a list of a hundred reports asked
    // after it (above the size that never waits, far below the bound) is
    // made from the share kept for such replies, while the large one waits
    // on. Once, it queued behind the large one.
    ASSERT_NO_FATAL_FAILURE(startHolding({}));
    Wire large(server->port());
    ASSERT_TRUE(large.connected());
    ASSERT_TRUE(large.send(chunk));
    pause(300);
    QString numbers;
    for (int n = 1; n <= 100; ++n)
        numbers += QString::number(n) + u';';
    Wire list(server->port());
    ASSERT_TRUE(list.connected());
    ASSERT_TRUE(list.send(getHead(QStringLiteral("GetProblemReportsXml"),
                                  {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), numbers}})));
    bool answered = false;
    for (int tick = 0; tick < 40 && !answered; ++tick) {
        pause(250);
        answered = list.endedByServer();
    }
    EXPECT_TRUE(answered) << "the list waited behind the large reply";
    EXPECT_FALSE(large.endedByServer()) << "the large reply did not wait";
    QByteArray body;
    EXPECT_EQ(list.reply(&body), 200);
    EXPECT_GT(body.size(), 64 * 1024);
    EXPECT_EQ(body.count("<Number>"), 100);
    expectTheFile(*reader);
    expectTheFile(large);
}

TEST_F(HeldReply, AWaitForMemoryHasADeadline)
{
    // The second request waits for its memory one second at most, then its
    // connection is closed without a reply.
    ASSERT_NO_FATAL_FAILURE(startHolding({QStringLiteral("--max-memory-wait"), QStringLiteral("1")}));
    Wire waiter(server->port());
    ASSERT_TRUE(waiter.connected());
    ASSERT_TRUE(waiter.send(chunk));
    EXPECT_EQ(waiter.status(), 0) << "no reply, and no status a client does not know";
    // The reply held meanwhile comes whole, and the memory serves the next.
    expectTheFile(*reader);
    Wire next(server->port());
    ASSERT_TRUE(next.connected());
    ASSERT_TRUE(next.send(chunk));
    expectTheFile(next);
}

TEST(ServerMemory, MemoryReturnsAfterABurst)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator holds freed memory back on purpose";
#endif
    ServerProcess server;
    server.start();
    ASSERT_EQ(server.probe().body, "Connected");
    const double start = server.residentMb();
    // Eight uploads of 8 MB at once, each on a connection of its own.
    const QByteArray content = "A" + QByteArray(8 * 1024 * 1024, 'm');
    std::vector<std::unique_ptr<Wire>> uploads;
    for (int i = 0; i < 8; ++i) {
        uploads.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(uploads.back()->connected());
        ASSERT_TRUE(uploads.back()->send(putHead(QStringLiteral("burst%1.bin").arg(i), content.size())));
    }
    std::vector<std::thread> senders;
    for (auto& w : uploads)
        senders.emplace_back([&w, &content] { w->send(content, 30000); });
    for (std::thread& t : senders)
        t.join();
    for (auto& w : uploads) {
        QByteArray reply;
        EXPECT_EQ(w->reply(&reply, 30000), 200);
        EXPECT_EQ(reply, "success");
    }
    // Well below the 64 MB the burst held; the allocator kept most of it.
    double now = server.residentMb();
    QElapsedTimer waited;
    waited.start();
    while (now > start + 24 && waited.elapsed() < 20000) {
        pause(250);
        now = server.residentMb();
    }
    EXPECT_LE(now, start + 24) << "resident " << now << " MB after the burst, " << start << " MB before";
}

TEST(ServerMemory, FormBodiesAreReadWithinTheBound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator holds freed memory back on purpose";
#endif
    // Once, a form body's parameters were copied and widened several times
    // over and a report list split whole, twice, none of it counted: a list
    // of 4 MB took well over a hundred megabytes.
    const qint64 cap = 4 * 1024 * 1024;
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-body"), QString::number(cap), QStringLiteral("--max-memory"), QString::number(2 * cap)};
    ServerProcess server(o);
    server.start();
    ASSERT_EQ(server.probe().body, "Connected");
    const double start = server.residentMb();
    auto filled = [&](const QByteArray& head, const QByteArray& item) {
        return head + item.repeated((cap - head.size()) / item.size());
    };
    struct Case {
        QByteArray target;
        QByteArray form;
        QByteArray replyStart;
        qsizetype reports;
    };
    const QByteArray list = "function=GetProblemReportsXml&ProjectSubdir=DEMO&ProblemList=";
    const Case cases[] = {
        {"/vantrel.asp", filled(list, "1;"), "<ProblemReport>\r<Number>1</Number>", 1},
        {"/vantrel.asp", filled(list, "2%3B"), "<ProblemReport>\r<Number>2</Number>", 1},
        {"/vantrel.asp?function=GetProblemReportsXml", filled("ProjectSubdir=DEMO&ProblemList=", "3;4;"),
         "<ProblemReport>\r<Number>3</Number>", 2},
        {"/vantrel.asp", filled(list, "9999999;"), "", 0},
        {"/vantrel.asp?function=GetAspVersion", filled("x=", "a"), "5.30.0005", 0},
        {"/vantrel.asp", filled("function=GetFileSize&filename=", "b"), "Error 5 ", 0},
        {"/vantrel.asp", filled("function=GetAspVersion&", "c=d&"), "5.30.0005", 0},
    };
    std::vector<std::unique_ptr<Wire>> wires;
    for (size_t i = 0; i < std::size(cases); ++i) {
        wires.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(wires.back()->connected());
    }
    std::vector<int> statuses(wires.size(), -2);
    std::vector<QByteArray> replies(wires.size());
    std::vector<std::thread> clients;
    std::atomic<int> done{0};
    for (size_t i = 0; i < wires.size(); ++i)
        clients.emplace_back([&, i] {
            if (wires[i]->send(formPost(cases[i].target, cases[i].form), 30000))
                statuses[i] = wires[i]->reply(&replies[i], 30000);
            ++done;
        });
    // Meanwhile the server's resident memory is watched, and a short list
    // is asked for over and over.
    double peak = start;
    int answered = 0;
    for (int round = 0; round < 3000 && done < int(clients.size()); ++round) {
        peak = std::max(peak, server.residentMb());
        if (round % 10 == 0)
            answered += server.get(QStringLiteral("GetProblemReportsXml"),
                                   {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), QStringLiteral("5;")}})
                            .body.contains("<Number>5</Number>");
        pause(10);
    }
    for (std::thread& t : clients)
        t.join();
    for (size_t i = 0; i < wires.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(statuses[i], 200);
        EXPECT_TRUE(replies[i].startsWith(cases[i].replyStart)) << replies[i].left(60).toStdString();
        EXPECT_EQ(replies[i].count("<Number>"), cases[i].reports);
    }
    EXPECT_GT(answered, 0);
    // The bound, and room for the threads and the allocator's own.
    EXPECT_LE(peak, start + 2 * cap / (1024 * 1024) + 24) << "resident " << peak << " MB at most, " << start << " MB before";
}

// The allocator's heaps of its own (each reserved at an address aligned
// to 64 MB) besides the main one, read from the process's memory map.
int arenaHeaps(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int heaps = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 5 || fields.at(1) != "rw-p")
            continue; // named or file mappings have a sixth field
        bool ok = false;
        const qulonglong start = fields.at(0).split('-').value(0).toULongLong(&ok, 16);
        heaps += ok && start % (64ULL * 1024 * 1024) == 0;
    }
    return heaps;
}

TEST(ServerMemory, ManyConnectionsShareAFewHeaps)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has an allocator of its own";
#endif
    // A thread for every connection once meant a heap of the allocator's
    // for nearly every thread, up to eight for each core, each keeping the
    // pages its threads had used: under hostile traffic the server grew by
    // a hundred megabytes and more.
    ServerProcess::Options o;
    o.reports = 100;
    ServerProcess server(o);
    server.start();
    QString numbers;
    for (int n = 1; n <= 100; ++n)
        numbers += QString::number(n) + u';';
    const QByteArray list = getHead(QStringLiteral("GetProblemReportsXml"),
                                    {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("ProblemList"), numbers}});
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Wire>> lists;
        for (int i = 0; i < 64; ++i) {
            lists.push_back(std::make_unique<Wire>(server.port()));
            ASSERT_TRUE(lists.back()->connected());
            ASSERT_TRUE(lists.back()->send(list));
        }
        for (auto& w : lists) {
            QByteArray body;
            EXPECT_EQ(w->reply(&body), 200);
            EXPECT_EQ(body.count("<Number>"), 100);
        }
    }
    const int heaps = arenaHeaps(server.pid());
    EXPECT_GE(heaps, 0);
    EXPECT_LE(heaps, 4);
}

TEST(ServerUploads, UploadsLeftBehindAreRemovedAtStart)
{
    ServerProcess::Options o;
    o.projects = 2;
    ServerProcess server(o);
    server.start();
    // Uploads of killed clients, never saved; and files that are no uploads.
    const QString uploads[] = {QStringLiteral("DEMO\\26.qxx"), QStringLiteral("DEMO\\alice.qxx"), QStringLiteral("PROJ2\\28.QXX")};
    const QString others[] = {QStringLiteral("DEMO\\notes.txt"), QStringLiteral("DEMO\\Attachments\\5\\kept.qxx")};
    for (const QString& name : uploads)
        ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "Areport").body, "success");
    for (const QString& name : others)
        ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "Aother").body, "success");
    server.restart();
    for (const QString& name : uploads)
        EXPECT_TRUE(fileSize(server, name).startsWith(QStringLiteral("Error 53 "))) << name.toStdString();
    for (const QString& name : others)
        EXPECT_EQ(fileSize(server, name), QStringLiteral("5")) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.dataPath(QStringLiteral("DEMO\\26.qxx"))));
}

} // namespace
