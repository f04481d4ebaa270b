// The stand-in server's HTTP side: authentication, the request log, injected
// faults, the command line and an orderly stop.

#include "tests/support/ServerProcess.h"
#include "tests/support/Wire.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <thread>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using Params = ServerProcess::Params;

TEST(ServerFrame, BasicAuthenticationIsRequiredWhenAsked)
{
    // The password itself holds a colon, so the user name has to end at the first one: user "ann",
    // password "s3cr:et". The four attempts after start() are none, a wrong password, a wrong user
    // and the right pair, in that order, because setCredentials() stays in force for the probes
    // that follow it.
    ServerProcess::Options o;
    o.auth = QStringLiteral("ann:s3cr:et");
    ServerProcess server(o);
    server.start();

    EXPECT_EQ(server.probe().status, 401);
    server.setCredentials(QStringLiteral("ann"), QStringLiteral("wrong"));
    EXPECT_EQ(server.probe().status, 401);
    server.setCredentials(QStringLiteral("bob"), QStringLiteral("s3cr:et"));
    EXPECT_EQ(server.probe().status, 401);
    server.setCredentials(QStringLiteral("ann"), QStringLiteral("s3cr:et"));
    const auto ok = server.probe();
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "Connected");
}

TEST(ServerFrame, CredentialsStayOffTheCommandLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("credentials"));
    {
        // The inner block ends the QFile's life here, which flushes and closes it before a server
        // is started on it. The trailing newline must not become part of the password, or the last
        // login of the loop below would fail.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ann:s3cr:et\n");
    }
    ServerProcess::Options fromFile;
    fromFile.serveArgs = {QStringLiteral("--auth-file"), file};
    ServerProcess::Options fromEnvironment; // the helper hands them over in the environment
    fromEnvironment.auth = QStringLiteral("ann:s3cr:et");
    for (const auto& o : {fromFile, fromEnvironment}) {
        ServerProcess server(o);
        server.start();
        // Linux gives the argument list of a process here, with a zero byte after each argument.
        // The failure message below turns those bytes into spaces to make it readable.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(server.pid()));
        ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
        const QByteArray args = cmdline.readAll();
        // Guards the check after it: an empty or unrelated read would hold no password either, and
        // the test would pass without having looked at the server's arguments.
        EXPECT_TRUE(args.contains("serve"));
        EXPECT_FALSE(args.contains("s3cr")) << QByteArray(args).replace(char(0), char(32)).toStdString();

        EXPECT_EQ(server.probe().status, 401);
        // Tries the part of the password before its second colon. A server that split
        // "ann:s3cr:et" at each colon and kept the second piece would let this in.
        server.setCredentials(QStringLiteral("ann"), QStringLiteral("s3cr"));
        EXPECT_EQ(server.probe().status, 401);
        server.setCredentials(QStringLiteral("ann"), QStringLiteral("s3cr:et"));
        EXPECT_EQ(server.probe().body, "Connected");
    }
}

TEST(ServerFrame, LogHasOneLinePerRequestWithoutCredentials)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("server.log"));
    ServerProcess::Options o;
    o.auth = QStringLiteral("ann:pa55word");
    o.serveArgs = {QStringLiteral("--log"), log};
    ServerProcess server(o);
    server.start();
    server.setCredentials(QStringLiteral("ann"), QStringLiteral("pa55word"));
    server.probe();
    server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("setup.txt")}});
    server.get(QStringLiteral("GetAspVersion"));
    // Targets with a user and password before the host, in absolute form
    // or not, served and too long: everything up to the last "@" before the
    // query is left out.
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    const QByteArray withCredentials[] = {
        "http://ann:pa55word@" + host + "/vantrel.asp?function=GetAspVersion",
        "http://ann:pa55word@" + host + "/vantrel.asp?x=" + QByteArray(70000, 'x'),
        "//bob:pw2secret@" + host + "/vantrel.asp?function=GetAspVersion",
        "http://bob:pw/3secret@" + host + "/vantrel.asp?function=GetAspVersion",
        "//carol:@4secret@" + host + "/vantrel.asp?function=GetAspVersion&mail=a@b",
    };
    // Control bytes would write lines or terminal commands of the client's.
    const QByteArray controls = "/vantrel.asp?function=GetAspVersion&x=\x1b[2J\x7f\x08";
    // Order matters: the five targets with credentials come first and the control bytes last,
    // since the checks below find log lines by position.
    std::vector<QByteArray> targets(std::begin(withCredentials), std::end(withCredentials));
    targets.push_back(controls);
    for (const QByteArray& target : targets) {
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        w.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
               + QByteArray("ann:pa55word").toBase64() + "\r\n\r\n");
        // The targets don't share one status, as the one with 70000 bytes of query is too long to
        // be served, so an answer of some kind is enough. Reading it before the next connection
        // opens also keeps the log in sending order.
        EXPECT_GT(w.status(), 0);
    }
    {
        // So would those of a method no client sends.
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        w.send("G\x1b[2JET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(w.status(), 400);
    }
    // The log is read once the server has ended, so that no line is still to be written.
    server.stop();

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4 + qsizetype(targets.size()));
    EXPECT_TRUE(lines[1].contains("function=GetFileSize&filename=setup.txt")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" 200 "));
    for (qsizetype i = 0; i < qsizetype(std::size(withCredentials)); ++i)
        EXPECT_TRUE(lines[3 + i].contains(" GET ***@" + host + "/vantrel.asp?")) << lines[3 + i].left(200).toStdString();
    const QByteArray& controlsLine = lines[lines.size() - 2];
    // The request is still served with 200; just its log text changes. Bytes 1B, 7F and 08 are
    // written as percent codes, while the printable "[2J" between them stays as it is.
    EXPECT_TRUE(controlsLine.contains("&x=%1B[2J%7F%08 -> 200 ")) << controlsLine.toStdString();
    EXPECT_TRUE(lines.last().contains(" G%1B[2JET /vantrel.asp?function=GetAspVersion -> 400 "))
        << lines.last().toStdString();
    for (const QByteArray& line : lines) {
        // The shorter forms "3secret" and "4secret" also catch a password cut in the middle, at
        // its slash or its "@".
        for (const char* secret : {"pa55word", "pw2secret", "3secret", "4secret"})
            EXPECT_FALSE(line.contains(secret)) << line.left(200).toStdString();
        EXPECT_FALSE(line.contains(QByteArray("ann:pa55word").toBase64()));
        // The cast is needed where char is signed: a byte of 0x80 or more would be negative there
        // and count as below 0x20. Newlines are gone already through split(), so a carriage return
        // left in a line would be found too.
        EXPECT_FALSE(std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; }))
            << line.left(200).toStdString();
    }
}

TEST(ServerFrame, RefusedRequestsAreLoggedToo)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("server.log"));
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--log"), log};
    ServerProcess server(o);
    server.start();
    struct Case {
        QByteArray sent;
        int status;
    };
    // Ends after the Host line with no blank line, so that each case can add its own headers and
    // then end the head itself.
    const QByteArray put = "POST /vantrel.asp?function=PutFile&filename=x.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray longTarget = "/vantrel.asp?function=GetAspVersion&x=";
    // The first case is small, 120 lines of 11 bytes or 1320 bytes, yet is refused for its
    // headers. The three 408 cases stop halfway and then stay silent: one in a header, one after 1
    // of 10 body bytes, one in the request line. They are answered when the server tires of
    // waiting, which has to happen within the 10 seconds reply() is given below.
    const Case cases[] = {
        {"GET /vantrel.asp HTTP/1.1\r\n" + QByteArray("X-Line: a\r\n").repeated(120), 431},
        {"GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 1", 408},
        {put + "Content-Length: 10\r\n\r\nA", 408},
        {put + "Content-Length: 99999999999999999999\r\n\r\n", 413},
        {put + "Content-Length: -1\r\n\r\n", 400},
        {put + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc", 415},
        // Request lines too long, or never ended.
        {"GET " + longTarget + QByteArray(9000, 'x') + " HTTP/1.1\r\nHost: 1\r\n\r\n", 414},
        {"GET " + longTarget + QByteArray(66000, 'x') + " HTTP/1.1\r\nHost: 1\r\n\r\n", 414},
        {"GET " + longTarget + QByteArray(150000, 'x') + " HTTP/1.1\r\nHost: 1\r\n\r\n", 414},
        {"GET /vantrel.asp?function=GetAspVersion HTTP/1.1", 408},
        // Methods that are not served, and a GET with a body.
        {"PUT /vantrel.asp?function=PutFile&filename=x.bin HTTP/1.1\r\nContent-Length: 2\r\n\r\nAx", 400},
        {"HEAD /vantrel.asp?function=GetAspVersion HTTP/1.1\r\n\r\n", 400},
        {"GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nContent-Length: 2\r\n\r\nAx", 400},
        // Refused before its body is asked for.
        {put + "Expect: 100-continue\r\nContent-Length: 99999999999999999999\r\n\r\n", 413},
    };
    // All requests are sent before a reply is read, so the waits behind the 408 cases run side by
    // side instead of adding up. The pointers keep the connections open until then; a Wire that
    // ended early would turn a silent client into one that has left.
    std::vector<std::unique_ptr<Wire>> wires;
    for (const Case& c : cases) {
        wires.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(wires.back()->connected());
        wires.back()->send(c.sent); // the server may refuse before it has it all
    }
    for (size_t i = 0; i < wires.size(); ++i) {
        QByteArray head;
        EXPECT_EQ(wires[i]->reply(nullptr, 10000, &head), cases[i].status) << i;
        // Said once: the library adds its own to the server's.
        EXPECT_EQ(head.count("Connection: close"), 1) << i << ": " << head.toStdString();
        EXPECT_FALSE(head.contains("Keep-Alive")) << i << ": " << head.toStdString();
    }
    // An ordinary request after the refusals shows that the server still serves, and gives the log
    // a known last line.
    server.get(QStringLiteral("GetAspVersion"));
    server.stop();

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    // Fourteen refusals and the one served request make fifteen lines. A refusal logged twice, or
    // not at all, changes the sum.
    EXPECT_EQ(lines.size(), qsizetype(std::size(cases)) + 1) << QByteArray(lines.join('\n')).toStdString();
    // The refusals overlap in time, so their lines can stand in any order and are counted by
    // status instead of by index. For 414, for example, three cases expect it and three lines must
    // hold " -> 414 ". A status shared by several cases is simply checked again with the same
    // result.
    for (const Case& c : cases)
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const QByteArray& line) { return line.contains(" -> " + QByteArray::number(c.status) + ' '); }),
                  std::count_if(std::begin(cases), std::end(cases), [&](const Case& other) { return other.status == c.status; }))
            << c.status;
    EXPECT_TRUE(lines.last().contains("function=GetAspVersion -> 200 ")) << lines.last().toStdString();
    // Each with the method and path its request line began with.
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.contains(" GET /vantrel.asp") || line.contains(" POST /vantrel.asp")
                    || line.contains(" PUT /vantrel.asp") || line.contains(" HEAD /vantrel.asp"))
            << line.left(200).toStdString();
}

TEST(ServerFrame, ARepliesLineSaysWhenTheClientTookNotAllOfIt)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("server.log"));
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--log"), log};
    ServerProcess server(o);
    server.start();
    // More than the connection's buffers hold, asked for and never read.
    const qsizetype size = 16 * 1024 * 1024;
    // The first byte of the posted body is not file content, so the stored file has exactly
    // 16777216 bytes, the number the log lines are checked for below.
    ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("big.bin")}},
                          "A" + QByteArray(size, 'b'))
                  .text(),
              QStringLiteral("success"));
    Wire w(server.port());
    ASSERT_TRUE(w.send("GET /vantrel.asp?function=GetFileChunk&filename=big.bin&start=1&length="
                       + QByteArray::number(size) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // The client takes 4 MB of it, then reads no more.
    const QByteArray taken = w.receive(4 * 1024 * 1024);
    // An ASSERT, since the subtraction below means something only when the full 4 MB arrived.
    ASSERT_EQ(taken.size(), 4 * 1024 * 1024);
    // What was taken includes the reply's head, which the server's count leaves out of account
    // here. With the blank line at index 150, for example, 4194304 - 150 - 4 = 4194150 body bytes
    // were taken.
    const qsizetype bodyTaken = taken.size() - taken.indexOf("\r\n\r\n") - 4;
    QByteArray chunkLine;
    QByteArray cutLine;
    // The server gives up on the reply after its write time-out.
    for (int i = 0; i < 200 && cutLine.isEmpty(); ++i) {
        // The log is polled while the server runs, up to 200 times 100 ms or 20 seconds, and is
        // opened anew each round to see what was added. The loop ends as soon as the cut line is
        // there.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n')) {
                // The request's line is told by its function name, tested first. The cut line
                // carries the path without a query; if it named the function it would land in
                // chunkLine, cutLine would stay empty and the checks below would fail.
                if (line.contains("function=GetFileChunk"))
                    chunkLine = line;
                else if (line.contains(" GET /vantrel.asp -> reply cut: "))
                    cutLine = line;
            }
    }
    // The request's own line was written before the reply went out, and
    // is not read as a second request of the function.
    EXPECT_TRUE(chunkLine.contains(" -> 200 16777216 bytes ")) << chunkLine.toStdString();
    EXPECT_FALSE(chunkLine.contains(" reply cut: ")) << chunkLine.toStdString();
    EXPECT_TRUE(cutLine.contains(" of 16777216 bytes sent")) << cutLine.toStdString();
    // The bytes sent count those the client took, and those the connection's
    // buffers held when the server gave up.
    static const QRegularExpression sentCount(QStringLiteral("reply cut: (\\d+) of "));
    // Without a match the captured text is empty and converts to 0, which fails the lower bound
    // below instead of passing unnoticed.
    const qint64 sent = sentCount.match(QString::fromLatin1(cutLine)).captured(1).toLongLong();
    // The lower bound holds because the client can't have received more than was sent. The upper
    // one shows that the reply really was cut, not completed late.
    EXPECT_GE(sent, bodyTaken) << cutLine.toStdString();
    EXPECT_LT(sent, size) << cutLine.toStdString();
    // Giving up on one client must not harm the server: it answers the next one as usual.
    EXPECT_EQ(server.get(QStringLiteral("GetAspVersion")).body, "5.30.0005");
}

TEST(ServerFrame, AConnectionEndsAfterItsReplyWhenTheClientAsks)
{
    ServerProcess server;
    server.start();
    struct Case {
        const char* version;
        const char* connection; // nullptr: no such line
        bool closes;
    };
    // Tokens in any letter case; HTTP/1.0 keeps a connection only for
    // "Keep-Alive" as the library reads it.
    const Case cases[] = {
        {"HTTP/1.1", "Close", true},         {"HTTP/1.1", "keep-alive, CLOSE", true}, {"HTTP/1.0", nullptr, true},
        {"HTTP/1.0", "keep-alive", true},    {"HTTP/1.1", nullptr, false},          {"HTTP/1.1", "Keep-Alive", false},
        {"HTTP/1.0", "Keep-Alive", false},
    };
    // The table holds two rules. For HTTP/1.1 a close token ends the connection even when listed
    // after keep-alive, and no header keeps it open. For HTTP/1.0 closing is the default, and
    // lower-case "keep-alive" does not change that, while "Keep-Alive" does.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + (c.connection ? c.connection : "-"));
        const QByteArray request = "GET /vantrel.asp?function=GetAspVersion " + QByteArray(c.version) + "\r\nHost: 127.0.0.1\r\n"
                                   + (c.connection ? "Connection: " + QByteArray(c.connection) + "\r\n" : QByteArray()) + "\r\n";
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        ASSERT_TRUE(w.send(request));
        QByteArray head;
        QByteArray body;
        EXPECT_EQ(w.reply(&body, 10000, &head), 200);
        EXPECT_EQ(body, "5.30.0005");
        // A count instead of contains(), so that a header written twice fails as well. The next
        // check is its mirror: a reply announces either the close or Keep-Alive, not both and not
        // neither.
        EXPECT_EQ(head.count("Connection: close"), c.closes ? 1 : 0) << head.toStdString();
        EXPECT_EQ(head.contains("Keep-Alive"), !c.closes) << head.toStdString();
        // Closed after the reply, or open for the next request.
        if (c.closes) {
            EXPECT_EQ(w.status(5000), 0);
        } else {
            // The same request goes out on the same Wire, so a second 200 proves that the
            // connection was kept.
            ASSERT_TRUE(w.send(request));
            EXPECT_EQ(w.status(), 200);
        }
    }
}

TEST(ServerFrame, RepliesAreSentAsTheyAre)
{
    ServerProcess server;
    server.start();
    const auto reply = server.get(QStringLiteral("GetProblemReportsXml"),
                                  {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                   {QStringLiteral("ProblemList"), QStringLiteral("1;2;3;4;5;")}});
    EXPECT_EQ(reply.status, 200);
    // An empty body would need no encoding, so the check after this one tells something only when
    // there is content.
    EXPECT_FALSE(reply.body.isEmpty());
    EXPECT_EQ(reply.contentEncoding, QByteArray());
}

TEST(ServerFrame, OtherPathsAreNotThePage)
{
    ServerProcess server;
    server.start();
    EXPECT_EQ(server.raw("/other.asp").status, 404);
    EXPECT_EQ(server.raw("/control/clear").status, 200) << "the test server runs with --control";
    // The page is found in any letter case and below any folder.
    EXPECT_EQ(server.raw("/VANTREL.ASP").body, "Connected");
    EXPECT_EQ(server.raw("/vantrel/Vantrel.asp?function=GetAspVersion").body, "5.30.0005");
}

// One row of the table for ServerFaults: the rule handed to injectFault(), the request that should
// trigger it and the outcome expected. With delivered false no reply arrives, and status and
// bodyStart are not looked at.
struct FaultCase {
    const char* rule;
    const char* function;
    bool delivered;
    int status;
    const char* bodyStart; // nullptr: not checked
};

// A case is named by its rule: printed as raw bytes it would carry pointers
// and padding, and the test names would change from run to run.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.rule;
}

// Has no state of its own; it ties the parameter type to the TEST_P body and the table of cases.
// Each case starts its own server, so a rule can't leak into another case.
class ServerFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServerFaults, FireOnTheNamedRequestOnly)
{
    const FaultCase& c = GetParam();
    ServerProcess server;
    server.start();
    server.get(QStringLiteral("PutFile")); // unrelated request first
    server.injectFault(QString::fromLatin1(c.rule));

    // Sent after the rule is in place, to see whether it fires on the wrong request. The
    // "function=*" case passes here too, because a delay leaves the body as it was.
    const auto other = server.get(QStringLiteral("GetAspVersion"));
    // When the rule names GetAspVersion it has already fired on this request. It fires again on
    // the one below, as the rules in the table carry no count and so are not used up by one hit.
    if (QByteArray(c.function) != "GetAspVersion") {
        EXPECT_EQ(other.body, "5.30.0005") << "a fault for another request must not fire";
    }

    // "Probe" is the name rules use for the request probe() makes, so it can't be asked for
    // through get() like the others.
    const auto r = QByteArray(c.function) == "Probe"
                       ? server.probe()
                       : server.get(QString::fromLatin1(c.function), {{QStringLiteral("filename"), QStringLiteral("setup.txt")}});
    EXPECT_EQ(r.delivered, c.delivered);
    if (c.delivered) {
        EXPECT_EQ(r.status, c.status);
        if (c.bodyStart) {
            EXPECT_TRUE(r.body.startsWith(c.bodyStart)) << r.body.toStdString();
        }
    }
    // count=1: the next request is served normally.
    server.clearFaults();
    // The Probe rule shows why the faults are cleared first: still in force, it would answer
    // "connected" with a small c.
    EXPECT_EQ(server.probe().body, "Connected");
}

// The rows also fix the defaults and the matching. kind=html gives status 500 unless arg names
// another, kind=error without arg gives number 5, "getfilesize" matches GetFileSize, and "*"
// matches the request whatever its function. In the last row "1" is the start of the real reply,
// which arrives unchanged after the delay.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ServerFaults,
    ::testing::Values(FaultCase{"function=GetFileSize&kind=empty", "GetFileSize", true, 200, ""},
                      FaultCase{"function=GetFileSize&kind=html", "GetFileSize", true, 500, "<html>"},
                      FaultCase{"function=GetFileSize&kind=html&arg=200", "GetFileSize", true, 200, "<html>"},
                      FaultCase{"function=GetFileSize&kind=error&arg=9024 Can't access it", "GetFileSize", true, 200,
                                "Error 9024 Can't access it"},
                      FaultCase{"function=getfilesize&kind=error", "GetFileSize", true, 200, "Error 5 "},
                      FaultCase{"function=GetAspVersion&kind=reply&arg=5.20.0001", "GetAspVersion", true, 200, "5.20.0001"},
                      FaultCase{"function=Probe&kind=reply&arg=connected", "Probe", true, 200, "connected"},
                      FaultCase{"function=GetFileSize&kind=drop", "GetFileSize", false, 0, nullptr},
                      FaultCase{"function=GetFileChunk&kind=short&arg=3", "GetFileChunk", true, 200, nullptr},
                      FaultCase{"function=*&kind=delay&arg=50", "GetFileSize", true, 200, "1"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        // GoogleTest wants names of letters, digits and underscores that don't repeat. Each run of
        // other characters becomes one underscore, and the index in front keeps two names apart:
        // the last row, "function=*&kind=delay&arg=50", becomes "9_function_kind_delay_arg_50".
        QString name = QString::fromLatin1(info.param.rule);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return QStringLiteral("%1_%2").arg(info.index).arg(name).toStdString();
    });

TEST(ServerFaultRules, CountAndAfterChooseWhichRequestsFail)
{
    ServerProcess server;
    server.start();
    // after=1 lets the first matching request through and count=2 spoils the next two, so of the
    // four calls below the second and third fail. The fourth shows that a used-up rule needs no
    // clearing.
    server.injectFault(QStringLiteral("function=GetFileSize&kind=error&arg=76 gone&after=1&count=2"));
    auto size = [&] { return server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("setup.txt")}}).text(); };
    EXPECT_FALSE(size().startsWith(QStringLiteral("Error")));
    EXPECT_TRUE(size().startsWith(QStringLiteral("Error 76")));
    EXPECT_TRUE(size().startsWith(QStringLiteral("Error 76")));
    EXPECT_FALSE(size().startsWith(QStringLiteral("Error")));
}

TEST(ServerFaultRules, ShortChunkKeepsTheFirstBytes)
{
    ServerProcess server;
    server.start();
    server.injectFault(QStringLiteral("function=GetFileChunk&kind=short&arg=4&count=1"));
    const Params p{{QStringLiteral("filename"), QStringLiteral("setup.txt")},
                   {QStringLiteral("start"), QStringLiteral("1")},
                   {QStringLiteral("length"), QStringLiteral("10")}};
    // The same request is sent twice: the rule cuts the ten bytes "network_se" to four, and its
    // count of 1 leaves the second reply whole.
    EXPECT_EQ(server.get(QStringLiteral("GetFileChunk"), p).body, "netw");
    EXPECT_EQ(server.get(QStringLiteral("GetFileChunk"), p).body, "network_se");
}

// The real reply with a text of it replaced, everywhere it stands.
TEST(ServerFaultRules, ReplaceChangesATextOfTheRealReply)
{
    ServerProcess server;
    server.start();
    server.injectFault(QStringLiteral("function=GetFileChunk&kind=replace&arg=e&with=%0D%0A&count=1"));
    const Params p{{QStringLiteral("filename"), QStringLiteral("setup.txt")},
                   {QStringLiteral("start"), QStringLiteral("1")},
                   {QStringLiteral("length"), QStringLiteral("10")}};
    // Both "e" of "network_se", the second and the tenth byte, become a line end, so ten bytes
    // grow to twelve. The rule's %0D%0A is decoded to the two bytes before it is used.
    EXPECT_EQ(server.get(QStringLiteral("GetFileChunk"), p).body, "n\r\ntwork_s\r\n");
    EXPECT_EQ(server.get(QStringLiteral("GetFileChunk"), p).body, "network_se");
}

TEST(ServerFaultRules, AfterHandlingTheRequestTakesEffectButTheReplyIsLost)
{
    ServerProcess server;
    server.start();
    // when=after lets the server carry out the request before the connection is dropped, the case
    // where a client can't tell whether its write was done.
    server.injectFault(QStringLiteral("function=PutFile&kind=drop&when=after&count=1"));
    const auto r = server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("late.txt")}}, "Adone");
    EXPECT_FALSE(r.delivered);
    // "Adone" is stored as "done", hence 4. The rule names PutFile, so this reply comes through
    // and shows the file exists.
    EXPECT_EQ(server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("late.txt")}}).body, "4");
}

// A reply that ends its connection leaves a client nothing idle to send on:
// a server stopped after it is found gone by the next request.
TEST(ServerFaultRules, CloseEndsTheConnectionAfterTheReply)
{
    ServerProcess server;
    server.start();
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        // The number form is needed, as close takes 1 or 0 and refuses words such as "yes". With
        // count=1 the rule is spent on the Wire's request, so the second LockDbFile below gets the
        // real reply.
        server.injectFault(QStringLiteral("function=LockDbFile&kind=empty&when=after&count=1&close=%1").arg(int(closes)));
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        // %5C is a backslash, so this locks the same file as "DEMO\\9.qxx" in the calls below. The
        // client asks for keep-alive in both rounds, which leaves the rule as the one reason for a
        // close.
        ASSERT_TRUE(w.send("GET /vantrel.asp?function=LockDbFile&filename=DEMO%5C9.qxx&user=pat HTTP/1.1\r\n"
                           "Host: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n"));
        QByteArray head;
        // Starts with text so that an empty body afterwards proves reply() has set it.
        QByteArray body = "unread";
        EXPECT_EQ(w.reply(&body, 10000, &head), 200);
        EXPECT_TRUE(body.isEmpty());
        EXPECT_EQ(head.toLower().contains("connection: close"), closes) << head.toStdString();
        // Carried out all the same: the lock is held.
        EXPECT_TRUE(server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\9.qxx")},
                                                              {QStringLiteral("user"), QStringLiteral("lee")}})
                        .text()
                        .contains(QStringLiteral("pat")));
        // Both rounds use one server and one file. Without the unlock, pat's lock from the first
        // round would still be there in the second, and the check above would prove nothing about
        // that round's request.
        server.get(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\9.qxx")}});
        EXPECT_EQ(w.endedByServer(2000), closes);
    }
}

TEST(ServerFaultRules, MalformedRulesAreRefused)
{
    ServerProcess server;
    server.start();
    // A bad rule has to fail loudly, since a test whose fault was silently dropped would go on
    // against a healthy server. Hence an unknown key such as colour is refused and not skipped,
    // and so are a missing function or kind, a delay that is no number and a replace without the
    // text to look for.
    for (const char* rule : {"kind=empty", "function=X", "function=X&kind=explode", "function=X&kind=delay&arg=soon",
                             "function=X&kind=empty&when=later", "function=X&kind=empty&colour=red",
                             "function=X&kind=empty&when=newstore", "function=X&kind=replace&with=y",
                             "function=X&kind=empty&close=yes"}) {
        SCOPED_TRACE(rule);
        EXPECT_THROW(server.injectFault(QString::fromLatin1(rule)), std::runtime_error);
    }
}

TEST(ServerFaultRules, RulesFromTheCommandLine)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--fault"), QStringLiteral("function=Probe&kind=empty&count=1")};
    ServerProcess server(o);
    server.start();
    // The rule is in force from the first request on. Its count of 1 is still unspent here, which
    // also means that start() sends no probe of its own that would use it up.
    EXPECT_EQ(server.probe().body, "");
    EXPECT_EQ(server.probe().body, "Connected");
}

struct CommandLineCase {
    QStringList args;
    int exitCode;
};

TEST(ServerCommandLine, BadArgumentsExitWithAMessage)
{
    QTemporaryDir dir;
    // Code 2 stands for arguments that can't be used, whether the command, an option or an
    // option's value is wrong; 70000, for one, is above the highest port, 65535. The --auth-env
    // row relies on VT_NO_SUCH_VARIABLE being unset where the tests run, because the child process
    // inherits their environment.
    const CommandLineCase cases[] = {
        {{}, 2},
        {{QStringLiteral("frobnicate"), dir.path()}, 2},
        {{QStringLiteral("serve")}, 2},
        {{QStringLiteral("serve"), dir.path(), QStringLiteral("--port"), QStringLiteral("70000")}, 2},
        {{QStringLiteral("serve"), dir.path(), QStringLiteral("--auth"), QStringLiteral("nocolon")}, 2},
        {{QStringLiteral("serve"), dir.path(), QStringLiteral("--auth-file"), dir.filePath(QStringLiteral("missing"))}, 2},
        {{QStringLiteral("serve"), dir.path(), QStringLiteral("--auth-env"), QStringLiteral("VT_NO_SUCH_VARIABLE")}, 2},
        {{QStringLiteral("serve"), dir.path(), QStringLiteral("--fault"), QStringLiteral("kind=empty")}, 2},
        {{QStringLiteral("init"), dir.path(), QStringLiteral("--port"), QStringLiteral("1")}, 2},
        {{QStringLiteral("--help")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.start(ServerProcess::executable(), c.args);
        // A server that accepted bad arguments would go on serving; the limit turns that into a
        // failure after 10 seconds instead of a test that hangs.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        if (c.exitCode != 0) {
            EXPECT_TRUE(p.readAllStandardError().contains("vantrel-server"));
        }
    }
}

TEST(ServerCommandLine, InitRefusesAFolderThatIsNotEmpty)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QProcess p;
    p.start(ServerProcess::executable(), {QStringLiteral("init"), dir.path()});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    // The refusal must come before anything is changed: the file that was in the folder has to
    // outlive the attempt.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("keep.txt"))));
}

TEST(ServerCommandLine, EndsCleanlyOnSigintAndSigterm)
{
    // Each round needs a server of its own, as the signal ends it.
    for (const bool interrupt : {false, true}) {
        ServerProcess server;
        server.start();
        QProcess kill;
        kill.start(QStringLiteral("kill"), {interrupt ? QStringLiteral("-INT") : QStringLiteral("-TERM"),
                                            QString::number(server.pid())});
        ASSERT_TRUE(kill.waitForFinished(10000));
        EXPECT_TRUE(server.waitForExit(10000));
        // Code 0 shows that the server handled the signal and returned normally; left to its
        // default action, the signal itself would have ended the process.
        EXPECT_EQ(server.exitCode(), 0);
    }
}

TEST(ServerCommandLine, AFixedPortThatIsTakenIsReported)
{
    ServerProcess first;
    first.start();
    QTemporaryDir dir;
    QProcess p;
    // The port is taken from a server that is still running and stays in scope to the end of the
    // test, so the second one can't get it. It must report this and exit, not move to another
    // port.
    p.start(ServerProcess::executable(), {QStringLiteral("serve"), dir.path(), QStringLiteral("--port"), QString::number(first.port())});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("can't listen"));
}

} // namespace
