// The stand-in server under more than any client asks of it: many
// connections at once, repeated report numbers, replies beyond the cap, lock
// names spelt in many ways, and more locks than the table holds.

#include "tests/support/ServerProcess.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One raw HTTP/1.1 connection, kept open between requests.
class RawConnection {
public:
    explicit RawConnection(int port) { m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port)); }
    bool connected() { return m_socket.waitForConnected(10000); }

    // Sends a GET and reads its reply; false when none came within the wait.
    bool get(const QByteArray& target, QByteArray* head = nullptr, QByteArray* body = nullptr, int waitMs = 10000)
    {
        m_socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
        m_socket.flush();
        QByteArray in;
        qsizetype end = -1;
        while ((end = in.indexOf("\r\n\r\n")) < 0) {
            if (!m_socket.waitForReadyRead(waitMs))
                return false;
            in += m_socket.readAll();
        }
        const QByteArray h = in.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : h.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        while (in.size() < end + 4 + length) {
            if (!m_socket.waitForReadyRead(waitMs))
                return false;
            in += m_socket.readAll();
        }
        if (head)
            *head = h;
        if (body)
            *body = in.mid(end + 4, length);
        return true;
    }
    bool closedByServer() { return m_socket.state() == QAbstractSocket::UnconnectedState || m_socket.waitForDisconnected(2000); }

private:
    QTcpSocket m_socket;
};

QByteArray listTarget(const QByteArray& list)
{
    return "/vantrel.asp?function=GetProblemReportsXml&ProjectSubdir=DEMO&ProblemList=" + list;
}

TEST(ServerLimits, IdleConnectionsStarveNoOtherClient)
{
    ServerProcess server;
    server.start();
    // Connections that never ask anything, and keep-alive clients that asked
    // once and then wait: far more than the server once had threads.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 48; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    for (int i = 0; i < 16; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
        ASSERT_TRUE(idle.back()->get("/vantrel.asp"));
    }
    // A newcomer is answered while they all stay open (before, it waited
    // for an idle connection's 30 seconds to pass).
    for (int i = 0; i < 4; ++i) {
        RawConnection newcomer(server.port());
        ASSERT_TRUE(newcomer.connected());
        QByteArray body;
        ASSERT_TRUE(newcomer.get("/vantrel.asp?function=GetAspVersion", nullptr, &body)) << "newcomer " << i;
        EXPECT_EQ(body, "5.30.0005");
    }
}

TEST(ServerLimits, AConnectionServesABoundedNumberOfRequests)
{
    ServerProcess server;
    server.start();
    RawConnection c(server.port());
    ASSERT_TRUE(c.connected());
    int served = 0;
    QByteArray head;
    while (served < 1000 && c.get("/vantrel.asp", &head, nullptr, 5000)) {
        ++served;
        if (head.toLower().contains("connection: close"))
            break;
    }
    EXPECT_EQ(served, 100);
    EXPECT_TRUE(c.closedByServer());
}

TEST(ServerLimits, ANumberListedAgainIsSentOnce)
{
    ServerProcess server;
    server.start();
    const QByteArray five = server.raw(listTarget("5;")).body;
    const QByteArray seven = server.raw(listTarget("7;")).body;
    ASSERT_TRUE(five.startsWith("<ProblemReport>"));
    // One report 4,050 times fits a request of 8 KB; it is one report.
    RawConnection c(server.port());
    ASSERT_TRUE(c.connected());
    QByteArray head, body;
    ASSERT_TRUE(c.get(listTarget(QByteArray("5;").repeated(4050)), &head, &body));
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    EXPECT_EQ(body, five);
    EXPECT_EQ(server.raw(listTarget("5;7;5;7;5;")).body, five + seven);
}

TEST(ServerLimits, ARepliesSizeIsCapped)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-reply"), QStringLiteral("200")};
    ServerProcess server(o);
    server.start();
    const QByteArray one = server.raw(listTarget("1;")).body;
    ASSERT_TRUE(one.startsWith("<ProblemReport>"));
    ASSERT_GT(one.size(), 200) << "the first report alone passes the cap";
    // A first report larger than the cap is still sent, alone.
    EXPECT_EQ(server.raw(listTarget("1;")).body, one);
    const QString more = server.raw(listTarget("1;2;3;")).text();
    EXPECT_TRUE(more.startsWith(QStringLiteral("Error 7    "))) << more.left(80).toStdString();
    // Numbers the project lacks cost nothing.
    EXPECT_EQ(server.raw(listTarget("1;999;1000;")).body, one);
}

class ServerLocks : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }
    QString lock(const QString& name, const QString& user)
    {
        return server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}})
            .text();
    }
    QString unlock(const QString& name)
    {
        return server.get(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), name}}).text();
    }
    ServerProcess server;
};

TEST_F(ServerLocks, EverySpellingOfOneNameIsOneLock)
{
    ASSERT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("alice")), QStringLiteral("success"));
    const char* spellings[] = {"demo/12", ".\\DEMO\\12", "DEMO\\\\12", "DEMO\\.\\12", "DEMO\\12.", "DEMO\\12 ",
                               "\\DEMO\\12", "DEMO//12/", " DEMO\\12", "Demo\\.\\.\\12.."};
    for (const char* s : spellings) {
        const QString reply = lock(QString::fromLatin1(s), QStringLiteral("bob"));
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Locked by alice"))) << s << ": " << reply.toStdString();
    }
    // Unlocking by any spelling frees it.
    unlock(QStringLiteral(".\\demo//12."));
    EXPECT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("bob")), QStringLiteral("success"));

    // Names of other files stay other locks.
    for (const char* other : {"DEMO\\120", "DEMO\\1\\2", "DEMO12", "DEMO\\12.cfg", "DEMO\\.12"})
        EXPECT_EQ(lock(QString::fromLatin1(other), QStringLiteral("carol")), QStringLiteral("success")) << other;
}

TEST_F(ServerLocks, NamesNoFileCanHaveAreRefused)
{
    struct Case {
        QString name;
        QString user;
        const char* errorStart;
    };
    const Case cases[] = {
        {QStringLiteral("DEMO\\..\\vantrel.key"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("..\\outside"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\...\\x"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("C:\\x"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\a\tb"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("\\.\\"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\") + QString(300, u'x'), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\13"), QString(300, u'u'), "Error 5 "},
        {QStringLiteral("DEMO\\13"), QString(), "Error 5 "},
    };
    for (const Case& c : cases) {
        const QString reply = lock(c.name, c.user);
        EXPECT_TRUE(reply.startsWith(QString::fromLatin1(c.errorStart))) << c.name.left(40).toStdString() << ": "
                                                                           << reply.left(80).toStdString();
    }
}

TEST(ServerLockTable, MoreLocksThanTheTableHoldsAreRefused)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-locks"), QStringLiteral("20")};
    ServerProcess server(o);
    server.start();
    auto lock = [&](const QString& name, const QString& user) {
        return server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}})
            .text();
    };
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(lock(QStringLiteral("DEMO\\%1").arg(i), QStringLiteral("bob")), QStringLiteral("success")) << i;
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\21"), QStringLiteral("bob")).startsWith(QStringLiteral("Error 67 ")));
    // Locks held go on as before.
    EXPECT_EQ(lock(QStringLiteral("demo/5"), QStringLiteral("BOB")), QStringLiteral("success"));
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\5"), QStringLiteral("alice")).startsWith(QStringLiteral("Locked by bob")));
    server.get(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\5")}});
    EXPECT_EQ(lock(QStringLiteral("DEMO\\21"), QStringLiteral("alice")), QStringLiteral("success"));
}

} // namespace
