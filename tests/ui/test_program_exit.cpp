// The program run as a process of its own and driven at the keyboard, where
// what counts is how the process ends: a server move met by a Setup command
// that holds a server lock, started from the menu, ends the program cleanly
// (status 0, out of its event loop) with the lock given back; the only list
// window closed while its command waits for a server lock ends the program
// with the lock given back; Cancel while the connect probe of the start-up
// runs ends it at once, without a list window.
#include "tests/support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    bool normalExit = false;
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

class ProgramExit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options o;
        o.reports = 5;
        // A second project to copy reports to.
        o.projects = 2;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(home.isValid());
        QFile ini(iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("user=admin\r\nproject=DEMO\r\nvantrel_asp=%1\r\nupdate_interval=10\r\n"
                                 "update_option=OpenRefresh\r\nlogin_required=no\r\nhttp=http://\r\n\r\n")
                      .arg(server->serverAddress())
                      .toLatin1());
    }

    QString iniPath() const { return home.filePath(QStringLiteral("VANTERM.INI")); }

    // Who holds a lock on the server, by its name: "" when nobody.
    QString lockHolder(const QString& name) const
    {
        const QString reply = server->get("LockDbFile", {{"filename", name}, {"user", "probe"}}).text();
        if (reply == u"success") {
            server->get("UnlockDbFile", {{"filename", name}});
            return {};
        }
        return reply;
    }
    QString goFile() const { return home.filePath(QStringLiteral("go")); }

    // Runs the program; once its list window is up, setUp runs and the
    // driver is let go on.
    ProgramRun run(const QStringList& env, const std::function<void()>& setUp = {})
    {
        ProgramRun r;
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home.path());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("VT_DRIVER_GO_FILE"), goFile());
        for (const QString& pair : env)
            e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(VT_PROGRAM_DRIVER_EXE),
                {QStringLiteral("/i"), iniPath(), QStringLiteral("/u"), QStringLiteral("admin"), QStringLiteral("/p"),
                 QStringLiteral("DEMO")});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        QByteArray pending;
        QDeadlineTimer deadline(240000);
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            p.waitForReadyRead(50);
            pending += p.readAllStandardOutput();
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
                r.lines << line;
                if (line == u"list shown") {
                    if (setUp)
                        setUp();
                    QFile go(goFile());
                    go.open(QIODevice::WriteOnly);
                }
            }
        }
        if (p.state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the program did not end";
            p.kill();
        }
        p.waitForFinished(10000);
        r.normalExit = p.exitStatus() == QProcess::NormalExit;
        r.exitCode = p.exitCode();
        r.errors = QString::fromLocal8Bit(p.readAllStandardError());
        pending += p.readAllStandardOutput();
        r.lines << QString::fromUtf8(pending).split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

    std::unique_ptr<ServerProcess> server;
    QTemporaryDir home;
};

struct MovedCase {
    const char* name;
    const char* keys;
    const char* lock; // held when the server's move is met
};

class ServerMovedUnderALock : public ProgramExit, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(ServerMovedUnderALock, EndsTheProgramCleanly)
{
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=") + QString::fromLatin1(GetParam().keys)}, [this] {
        server->injectFault(QStringLiteral("function=GetFileDate&kind=reply&arg=Error%209041%20Server%20moved%0D%0A"
                                           "server=newhost.example/vantrel.asp%0D%0A&count=1"));
    });
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errors.right(3000));
    EXPECT_TRUE(r.lines.contains(u"answered: Vantrel Server Change")) << qPrintable(r.lines.join(u'\n'));
    // Out of the program's event loop, not cut short.
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(r.lines.join(u'\n'));
    // The command's lock went back before the transport stopped.
    EXPECT_EQ(lockHolder(QString::fromLatin1(GetParam().lock)), QString());
}

INSTANTIATE_TEST_SUITE_P(SetupCommands, ServerMovedUnderALock,
                         ::testing::Values(MovedCase{"AdministratorContact", "Alt+S,A", "vantrel.key"},
                                           MovedCase{"EmailNotification", "Alt+S,E", "vantrel.key"},
                                           MovedCase{"ManageUsers", "Alt+S,U", "vantrel.key"},
                                           MovedCase{"ConfigureCurrentProject", "Alt+S,C", "DEMO\\DEMO.cfg"}),
                         [](const ::testing::TestParamInfo<MovedCase>& info) { return std::string(info.param.name); });

struct ClosedCase {
    const char* name;
    const char* keys;
    const char* closer; // "close" for the close box, or File > Exit
    const char* lock;   // the lock the command takes
    const char* accept; // the dialog the user answers before the wait, if any
};

class LastListClosedUnderACommand : public ProgramExit, public ::testing::WithParamInterface<ClosedCase> {};

// The only list window closed while its command waits on the server for a
// lock: the program ends once the command has ended, the lock given back,
// and no dialog comes up after its list window has gone. A copy is made.
TEST_P(LastListClosedUnderACommand, EndsWithTheLockGivenBack)
{
    const ClosedCase& c = GetParam();
    const auto lastNumber = [this] {
        return server->get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt();
    };
    const int before = lastNumber();
    QStringList env{QStringLiteral("VT_DRIVER_KEYS=") + QString::fromLatin1(c.keys),
                    QStringLiteral("VT_DRIVER_WHILE_WAITING=") + QString::fromLatin1(c.closer)};
    if (c.accept)
        env << QStringLiteral("VT_DRIVER_ACCEPT=") + QString::fromLatin1(c.accept);
    const ProgramRun r = run(env, [this] {
        server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=3000&count=1&when=after"));
    });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("while waiting: ") + QString::fromLatin1(c.closer))) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    for (const QString& line : r.lines) {
        EXPECT_FALSE(line.startsWith(u"window up:")) << qPrintable(line);
        EXPECT_FALSE(line.startsWith(u"answered:")) << qPrintable(line);
    }
    EXPECT_EQ(lockHolder(QString::fromLatin1(c.lock)), QString()) << qPrintable(lines);
    if (c.accept)
        EXPECT_EQ(lastNumber(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LastListClosedUnderACommand,
    ::testing::Values(ClosedCase{"ManageUsersCloseBox", "Alt+S,U", "close", "vantrel.key", nullptr},
                      ClosedCase{"ManageUsersFileExit", "Alt+S,U", "item:mnuExit", "vantrel.key", nullptr},
                      ClosedCase{"ConfigureCurrentProject", "Alt+S,C", "close", "DEMO\\DEMO.cfg", nullptr},
                      ClosedCase{"ManageProjectUsers", "item:mnuManageProjectUsers", "item:mnuExit",
                                 "DEMO\\UserPrivileges.key", nullptr},
                      ClosedCase{"ManageReports", "item:mnuManageReports", "close", "reports.cfg", nullptr},
                      ClosedCase{"CopyProblemToProject", "item:mnuFileCopyProblem", "close", "DEMO\\CopyList.txt",
                                 "frmCopyProblems"}),
    [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramExit, CancelDuringTheConnectProbeEndsTheProgramAtOnce)
{
    server->injectFault(QStringLiteral("function=Probe&kind=delay&arg=8000&count=1"));
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_CANCEL_PROBE=1")});
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.lines.join(u'\n'));
    EXPECT_TRUE(r.lines.contains(u"cancel")) << qPrintable(r.lines.join(u'\n'));
    EXPECT_FALSE(r.lines.contains(u"list shown"));
    // The probe was stopped, not waited for.
    EXPECT_FALSE(r.lines.contains(u"probe goes on"));
    // Nothing was asked after the Cancel.
    for (const QString& line : r.lines)
        EXPECT_FALSE(line.startsWith(u"answered:")) << qPrintable(line);
}

} // namespace
