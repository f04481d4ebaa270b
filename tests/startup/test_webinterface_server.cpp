// The transport and the server object against the stand-in server.
#include "../support/ScriptedPrompt.h"
#include "../support/ServerProcess.h"

#include "../support/TestHelpers.h"
#include "core/Globals.h"
#include "core/VanError.h"
#include "startup/InetComm.h"
#include "startup/clsWebInterface.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test calls start() itself before using web, because the options differ and the settings get
// their address from the running server. Requests then cross a real connection, and the checks
// rest on what the server stored or logged.
class AgainstServer : public ::testing::Test {
protected:
    void start(ServerProcess::Options options = {})
    {
        InetTransfer::setSecondLength(50);
        server = std::make_unique<ServerProcess>(std::move(options));
        server->start();
        Settings().gstrHttp = QStringLiteral("http://");
        Settings().gstrServerAddress = server->serverAddress();
        Settings().gstrUserName = QStringLiteral("pat");
    }
    void TearDown() override
    {
        // Ends the server while logDir still exists. Members are destroyed in reverse order, so
        // without this the directory would be removed while the server could still be writing its
        // log there.
        server.reset();
    }
    // Lines of the request log that name a request.
    int logged(const QString& function) const
    {
        QFile f(logPath);
        // -1 keeps an unreadable log from passing as "no such request".
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        // The closing "&" makes the whole function name match. A function sent without parameters,
        // such as GetVersion, has no "&" and is not counted.
        return int(QString::fromUtf8(f.readAll()).count(QStringLiteral(" /vantrel.asp?function=") + function + u'&'));
    }

    ScriptedPrompt prompt;
    std::unique_ptr<ServerProcess> server;
    clsWebInterface web;
    QTemporaryDir logDir;
    // Built from logDir, which therefore has to be declared before it.
    QString logPath = logDir.filePath(QStringLiteral("requests.log"));
};

TEST_F(AgainstServer, VersionsAndFileQuestions)
{
    start();
    EXPECT_FALSE(web.VanthostVersion().isEmpty());
    EXPECT_FALSE(web.VantroVersion().isEmpty());
    web.PutFile("DEMO\\probe.txt", "12345");
    // The file was stored as DEMO\probe.txt, so the server must find names without regard to case.
    EXPECT_EQ(web.GetFileSize("demo\\PROBE.TXT"), "5");
    // A missing file is reported in the returned text and is not raised, so callers must examine
    // the reply before using it as a number.
    EXPECT_TRUE(web.GetFileSize("no such file.txt").startsWith("Error 53"));
    const QString date = web.GetFileDate("DEMO\\probe.txt");
    EXPECT_EQ(date.size(), 21);
    EXPECT_TRUE(date.startsWith(u'#') && date.endsWith(u'#')) << date.toStdString();
}

TEST_F(AgainstServer, UploadAndDownloadAtChunkBoundaries)
{
    start();
    // Sizes around the chunk limit of 10240: nothing, one byte, exactly one chunk, one byte over,
    // and exactly two chunks.
    for (const int size : {0, 1, 10240, 10241, 20480}) {
        QByteArray data(size, '\0');
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 31 + size) & 0xff);
        const QString name = QStringLiteral("DEMO\\upload %1.bin").arg(size);
        // The first chunk is always put, even when empty, so that the file exists. Appends follow
        // only for the rest: none for 10240, one of a single byte for 10241.
        web.PutFile(name, data.left(10240));
        for (int at = 10240; at < size; at += 10240)
            web.AppendToFile(name, data.mid(at, 10240));
        ASSERT_EQ(web.GetFileSize(name), QString::number(size)) << size;
        QByteArray back;
        for (int at = 0; at < size; at += 10240)
            back += web.GetFileChunk(name, at + 1, qMin(10240, size - at));
        EXPECT_EQ(back, data) << size;
    }
    // Asking past the end yields fewer bytes: 9030.
    EXPECT_EQ(errorOf([&] { web.GetFileChunk("DEMO\\upload 1.bin", 1, 2); }), 9030);
}

TEST_F(AgainstServer, ReplaceSwapsTheNewContentIn)
{
    start();
    web.PutFile("reports.cfg.new", "new list\r\n");
    EXPECT_EQ(web.ReplaceFile("reports.cfg.new", "reports.cfg"), "success");
    EXPECT_TRUE(prompt.asked.isEmpty());
    // The ten bytes are the eight of "new list" and the line end.
    EXPECT_EQ(web.GetFileChunk("reports.cfg", 1, 10), "new list\r\n");
    EXPECT_EQ(web.DeleteFile("reports.cfg"), "success");
    EXPECT_TRUE(web.GetFileSize("reports.cfg").startsWith("Error"));
}

TEST_F(AgainstServer, LocksBetweenTwoUsers)
{
    start();
    EXPECT_EQ(web.LockDbFile("vantrel.key", "pat"), "success");
    Settings().gstrUserName = QStringLiteral("kim lee");
    const QString held = web.LockDbFile("vantrel.key", "kim lee");
    EXPECT_NE(held, "success");
    EXPECT_FALSE(held.startsWith("Error"));
    EXPECT_TRUE(held.contains("pat")) << held.toStdString();
    // The unlock request carries only the file name, so it frees pat's lock although kim lee is
    // now the user.
    web.UnlockDbFile("vantrel.key");
    EXPECT_EQ(web.LockDbFile("vantrel.key", "kim lee"), "success");
}

TEST_F(AgainstServer, LoginAnswersTheServersChallenge)
{
    ServerProcess::Options o;
    // The first colon ends the name. The password contains a space and a colon of its own, so
    // splitting at the last colon would fail the login.
    o.auth = QStringLiteral("pat:s3 cret:x");
    start(o);
    Settings().gstrLoginRequired = QStringLiteral("yes");
    Settings().gstrLoginName = QStringLiteral("pat");
    Settings().gstrPassword = QStringLiteral("s3 cret:x");
    web.PutFile("probe.txt", "12345");
    // An upload does not raise its failure, so the transport's last error is checked instead.
    EXPECT_EQ(InetComm::Inet().LastError(), 0) << InetComm::Inet().LastErrorDescription().toStdString();
    EXPECT_EQ(web.GetFileSize("probe.txt"), "5");

    EXPECT_EQ(web.LockDbFile("probe.txt", "pat"), "success");
    web.UnlockDbFile("probe.txt");

    Settings().gstrPassword = QStringLiteral("wrong");
    EXPECT_NE(web.GetFileSize("probe.txt"), "5");
    Settings().gstrLoginRequired = QStringLiteral("no");
    EXPECT_NE(web.GetFileSize("probe.txt"), "5");
}

TEST_F(AgainstServer, LostRepliesAndSlowServer)
{
    ServerProcess::Options o;
    // The log is requested through the server's arguments, so it must be set before start();
    // logged() depends on it.
    o.serveArgs = {QStringLiteral("--log"), logPath};
    start(o);

    // The delete is carried out, its reply lost: it must not go out again.
    server->injectFault(QStringLiteral("function=DeleteFile&kind=drop&when=after"));
    // The fault names DeleteFile only, so this upload goes through.
    web.PutFile("DEMO\\gone.txt", "x");
    EXPECT_NE(errorOf([&] { web.DeleteFile("DEMO\\gone.txt"); }), 0);
    EXPECT_EQ(logged("DeleteFile"), 1);

    // A read is tried again, and gets through on its third attempt.
    server->clearFaults();
    server->injectFault(QStringLiteral("function=GetFileSize&kind=drop&count=2"));
    web.PutFile("probe.txt", "12345");
    EXPECT_EQ(web.GetFileSize("probe.txt"), "5");

    // Empty replies and error pages come back as they are.
    server->clearFaults();
    server->injectFault(QStringLiteral("function=GetLastQxNumber&kind=empty&count=1"));
    // Unlike LockDbFile, this call returns an empty reply without raising, and the caller has to
    // deal with it.
    EXPECT_EQ(web.GetLastQxNumber("DEMO"), QString());
    server->injectFault(QStringLiteral("function=UnlockDbFile&kind=html&arg=500&count=1"));
    // A page with status 500 raises nothing for an unlock, whereas ReplaceFile raises ServerError
    // for one.
    EXPECT_EQ(errorOf([&] { web.UnlockDbFile("x"); }), 0);

    // A server slower than the time-out: every attempt ends, then 35761.
    int attempts = 0;
    // Counts the attempts on the client side, one for each change to icRequesting. Connecting only
    // now leaves out the requests made earlier.
    QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int s) {
        attempts += s == InetTransfer::icRequesting ? 1 : 0;
    });
    // Without a count the fault applies to every attempt, so no retry can succeed.
    server->injectFault(QStringLiteral("function=GetVersion&kind=delay&arg=2000"));
    EXPECT_EQ(errorOf([&] { web.VanthostVersion(); }), InetTransfer::ErrRequestTimedOut);
    // The first attempt and five repeats.
    EXPECT_EQ(attempts, 6);
}

} // namespace
