// The program run as a process of its own and driven at the keyboard, where
// what counts is how the process ends: a server move met by a Setup command
// that holds a server lock, started from the menu, ends the program cleanly
// (status 0, out of its event loop) with the lock given back; the only list
// window closed while its command waits for a server lock ends the program
// with the lock given back; Cancel while the connect probe of the start-up
// runs ends it at once, without a list window; the system's end signal with
// reports in edit gives their record locks back and ends the program unasked
// within a few seconds, the server answering or not; the last list window
// closed while Delete waits ends the program once the cache has followed.
// The signal in a command that holds the end up until it has unwound (its
// dialog or box up) cancels what waits, lets it give its locks back and
// ends; during start-up it ends start-up as Cancel does; and the process is
// gone by the end's bound whatever its event loop is doing.
#include "tests/support/ProcessSignal.h"
#include "tests/support/DriverRun.h"
#include "tests/support/ServerProcess.h"

#include "cache/JetSql.h"
#include "startup/OwedWork.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <optional>
#include <sys/types.h>
#include <utility>

#include <gtest/gtest.h>

namespace {

class ProgramExit : public ::testing::Test {
protected:
    void SetUp() override { useServer(); }

    // The stand-in the program connects to (the one of SetUp replaced), and
    // its settings file: no timed update unless the interval is given.
    void useServer(const QStringList& serveArgs = {}, int updateMinutes = 0)
    {
        ServerProcess::Options o;
        o.reports = reports;
        // A second project to copy reports to.
        o.projects = 2;
        o.serveArgs = serveArgs;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(WriteDriverSettings(iniPath(), server->serverAddress(), updateMinutes));
    }

    QString iniPath() const { return home.filePath(QStringLiteral("VANTERM.INI")); }
    QString cachePath(const QString& name) const { return home.filePath(QStringLiteral("VANTRELDB/") + name); }

    // Every lock the stand-in holds, as "NAME|USER", read from its lock table.
    QStringList heldLocks() const
    {
        QStringList locks;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locks"));
            db.setDatabaseName(server->dataPath(QStringLiteral("vantrel-server.locks")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open()) {
                ADD_FAILURE() << "the lock table cannot be read";
            } else {
                QSqlQuery q(QStringLiteral("SELECT name, user FROM locks ORDER BY name"), db);
                while (q.next())
                    locks << q.value(0).toString() + u'|' + q.value(1).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locks"));
        return locks;
    }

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

    // The locks the cache's store of owed work lists.
    QStringList owedUnlocks() const
    {
        QStringList names;
        for (const OwedWork::Entry& e : OwedWork::ReadAllIn(cachePath(QString())))
            if (e.What == OwedWork::Entry::Kind::Unlock)
                names << e.Name;
        return names;
    }

    // Signals the program's process; never a process group or every process.
    static void sendSignal(const QProcess& p, int number)
    {
        if (p.processId() > 0)
            ::kill(pid_t(p.processId()), number);
        else
            ADD_FAILURE() << "no process to signal";
    }

    // Runs the program; once its list window is up, setUp runs and the
    // driver is let go on.
    ProgramRun run(const QStringList& env, const std::function<void()>& setUp = {},
                   const std::function<void(QProcess&)>& afterKeys = {})
    {
        ProgramRun r;
        QProcess p;
        QProcessEnvironment e = DriverEnvironment(home);
        e.insert(QStringLiteral("VT_DRIVER_GO_FILE"), goFile());
        for (const QString& pair : env)
            e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(VT_PROGRAM_DRIVER_EXE),
                {QStringLiteral("/i"), iniPath(), QStringLiteral("/u"), QStringLiteral("admin"), QStringLiteral("/p"),
                 project});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        FollowDriver(p, r, 240000, [&](const QString& line) {
            if (afterKeys && line.startsWith(afterKeysAt))
                afterKeys(p);
            if (line == u"list shown") {
                if (setUp)
                    setUp();
                QFile go(goFile());
                go.open(QIODevice::WriteOnly);
            }
        });
        return r;
    }

    // The reports of each project.
    int reports = 15;
    std::unique_ptr<ServerProcess> server;
    QTemporaryDir home;
    // The line of the driver after which afterKeys runs.
    QString afterKeysAt = QStringLiteral("keys pressed");
    // The project of "/p".
    QString project = QStringLiteral("DEMO");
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
    if (c.accept) {
        EXPECT_EQ(lastNumber(), before + 1);
    }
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

struct SystemEndCase {
    const char* name;
    int signal;
    bool serverSilent; // the server takes the unlocks and never answers
};

class SystemEndWithEdits : public ProgramExit, public ::testing::WithParamInterface<SystemEndCase> {};

// Report 10 in Modify with typing, report 13 in Modify, then the signal a
// logout, a shutdown or kill sends: nothing is asked, nothing is saved, both
// record locks go back (unless the server never answers), the settings file
// is written, and the process ends on its own within the bound.
TEST_P(SystemEndWithEdits, GivesTheLocksBackAndEnds)
{
    const SystemEndCase& c = GetParam();
    QElapsedTimer sinceSignal;
    const QString stored = server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "10;"}}).text();
    const ProgramRun r = run(
        {QStringLiteral("VT_DRIVER_KEYS=select:10,item:mnuModify,type:typed but never saved,select:13,item:mnuModify")},
        {}, [&](QProcess& p) {
            EXPECT_TRUE(lockHolder(QStringLiteral("DEMO\\10")).contains(u"admin"));
            EXPECT_TRUE(lockHolder(QStringLiteral("DEMO\\13")).contains(u"admin"));
            if (c.serverSilent)
                server->injectFault(QStringLiteral("function=UnlockDbFile&kind=delay&arg=120000&count=10"));
            // Written anew by the end.
            QFile::remove(iniPath());
            sinceSignal.start();
            // A second one while ending changes nothing.
            SignalProcess(p.processId(), c.signal);
            SignalProcess(p.processId(), c.signal);
        });
    const QString lines = r.lines.join(u'\n');
    ASSERT_TRUE(sinceSignal.isValid()) << qPrintable(lines);
    // A generous bound: the end's own bound is a few seconds.
    EXPECT_LT(sinceSignal.elapsed(), 30000) << qPrintable(lines);
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    const qsizetype signalled = r.lines.indexOf(u"keys pressed");
    for (qsizetype i = signalled; i < r.lines.size(); ++i) {
        EXPECT_FALSE(r.lines[i].startsWith(u"answered:")) << qPrintable(lines);
        EXPECT_FALSE(r.lines[i].startsWith(u"window up:")) << qPrintable(lines);
    }
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("user=admin"));
    // Nothing typed was stored.
    EXPECT_EQ(server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "10;"}}).text(), stored);
    if (!c.serverSilent) {
        EXPECT_EQ(lockHolder(QStringLiteral("DEMO\\10")), QString());
        EXPECT_EQ(lockHolder(QStringLiteral("DEMO\\13")), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SystemEndWithEdits,
                         ::testing::Values(SystemEndCase{"Sigterm", SIGTERM, false}, SystemEndCase{"Sigint", SIGINT, false},
                                           SystemEndCase{"Sighup", SIGHUP, false},
                                           SystemEndCase{"SigtermServerSilent", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<SystemEndCase>& info) { return std::string(info.param.name); });

struct SaveInFlightCase {
    const char* name;
    const char* held;    // the fault that holds the save on the server
    bool unlocksSilent;  // the server takes the unlocks and answers none
};

class SystemEndDuringASave : public ProgramExit, public ::testing::WithParamInterface<SaveInFlightCase> {};

// Report 12 in Modify with typing, Save pressed while the server holds the
// save, and the system's end meanwhile: the save is cut within the bound
// and tells nothing, its upload lock and the report's record lock go back in
// time of their own; where the server answers none of the unlocks, both are
// on the owed-work record and go back at the next start.
TEST_P(SystemEndDuringASave, LeavesNoLockAfterTheNextStart)
{
    const SaveInFlightCase& c = GetParam();
    const QString record = QStringLiteral("DEMO\\12");
    const QString upload = QStringLiteral("DEMO\\12.qxx");
    QElapsedTimer sinceSignal;
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=select:12,item:mnuModify,type:typed,click:cmdSave"),
                              QStringLiteral("VT_DRIVER_WHILE_WAITING=signal:15")},
                             [&] {
                                 server->injectFault(QString::fromLatin1(c.held));
                                 if (c.unlocksSilent)
                                     server->injectFault(
                                         QStringLiteral("function=UnlockDbFile&kind=delay&arg=120000&count=10"));
                             });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(r.lines.contains(u"while waiting: signal:15")) << qPrintable(lines);
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    // Within the bound, not cut by it (128 + 15).
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    const qsizetype signalled = r.lines.indexOf(u"while waiting: signal:15");
    for (qsizetype i = signalled; i >= 0 && i < r.lines.size(); ++i)
        EXPECT_FALSE(r.lines[i].startsWith(u"answered:")) << qPrintable(lines);
    if (c.unlocksSilent) {
        EXPECT_TRUE(lockHolder(record).contains(u"admin")) << qPrintable(lines);
        const QStringList owed = owedUnlocks();
        EXPECT_TRUE(owed.contains(record)) << qPrintable(owed.join(u' '));
        EXPECT_TRUE(owed.contains(upload)) << qPrintable(owed.join(u' '));
        server->clearFaults();
    } else {
        EXPECT_EQ(lockHolder(record), QString()) << qPrintable(lines);
        EXPECT_EQ(lockHolder(upload), QString()) << qPrintable(lines);
    }
    // The next start gives back what is owed, and leaves the record empty.
    const ProgramRun next = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")});
    EXPECT_EQ(next.exitCode, 0) << qPrintable(next.lines.join(u'\n'));
    EXPECT_EQ(lockHolder(record), QString());
    EXPECT_EQ(lockHolder(upload), QString());
    EXPECT_TRUE(owedUnlocks().isEmpty()) << qPrintable(owedUnlocks().join(u' '));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SystemEndDuringASave,
    ::testing::Values(
        SaveInFlightCase{"UploadHeld", "function=PutFile&kind=delay&arg=10000&count=1", false},
        SaveInFlightCase{"SaveRequestHeld", "function=SaveProblemReport&kind=delay&arg=10000&count=1", false},
        SaveInFlightCase{"UploadHeldUnlocksUnanswered", "function=PutFile&kind=delay&arg=10000&count=1", true}),
    [](const ::testing::TestParamInfo<SaveInFlightCase>& info) { return std::string(info.param.name); });

struct CloseQuestionCase {
    const char* name;
    const char* close; // how the edited window is closed: its close box, or File > Exit
};

class SystemEndAtTheCloseQuestion : public ProgramExit, public ::testing::WithParamInterface<CloseQuestionCase> {};

// Report 15 in Append with typing, its window closed, and the system's end
// while the window asks whether to save the changes: nothing is saved, the
// record lock goes back as in every other state, and the program ends.
TEST_P(SystemEndAtTheCloseQuestion, GivesTheLockBackAndEnds)
{
    const QString record = QStringLiteral("demo\\15|admin");
    const QString stored = server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "15;"}}).text();
    afterKeysAt = QStringLiteral("window up: ");
    bool asked = false;
    QStringList heldWhileAsked;
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=select:15,item:mnuAppend,type:typed but never saved,")
                                  + QString::fromLatin1(GetParam().close),
                              QStringLiteral("VT_DRIVER_LEAVE=Demo - Problem Report 15")},
                             {}, [&](QProcess& p) {
                                 if (std::exchange(asked, true))
                                     return;
                                 heldWhileAsked = heldLocks();
                                 sendSignal(p, SIGTERM);
                             });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(heldWhileAsked.contains(record)) << qPrintable(lines);
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    for (const QString& line : r.lines)
        EXPECT_FALSE(line.startsWith(u"answered:")) << qPrintable(lines);
    EXPECT_EQ(heldLocks(), QStringList()) << qPrintable(lines);
    EXPECT_EQ(owedUnlocks(), QStringList()) << qPrintable(lines);
    EXPECT_EQ(server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "15;"}}).text(), stored);
}

INSTANTIATE_TEST_SUITE_P(Closers, SystemEndAtTheCloseQuestion,
                         ::testing::Values(CloseQuestionCase{"CloseBox", "closebox"},
                                           CloseQuestionCase{"WindowManagerClose", "windowclose"},
                                           CloseQuestionCase{"FileExit", "item:mnuExit"}),
                         [](const ::testing::TestParamInfo<CloseQuestionCase>& info) {
                             return std::string(info.param.name);
                         });

// Report 12's lock asked for while the server holds the request, and the
// system's end meanwhile: the request is cut, and the server carries it out
// after the end has given the lock back. The lock stays owed on the record,
// and the next start gives it back; owed still, since nothing the server
// says tells the late lock from a free one.
TEST_F(ProgramExit, ALockGrantedAfterTheEndGoesBackAtTheNextStart)
{
    const QString record = QStringLiteral("demo\\12|admin");
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=select:12,item:mnuAppend"),
                              QStringLiteral("VT_DRIVER_WHILE_WAITING=signal:15")},
                             [this] {
                                 server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=6000&count=1"));
                             });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(r.lines.contains(u"while waiting: signal:15")) << qPrintable(lines);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    // The server takes the lock once its delay is over.
    QDeadlineTimer granted(30000);
    while (!heldLocks().contains(record) && !granted.hasExpired())
        QThread::msleep(200);
    ASSERT_TRUE(heldLocks().contains(record)) << qPrintable(lines);
    EXPECT_EQ(owedUnlocks(), QStringList{QStringLiteral("DEMO\\12")}) << qPrintable(lines);
    const ProgramRun next = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")});
    EXPECT_EQ(next.exitCode, 0) << qPrintable(next.lines.join(u'\n'));
    EXPECT_EQ(heldLocks(), QStringList()) << qPrintable(next.lines.join(u'\n'));
    EXPECT_EQ(owedUnlocks(), QStringList{QStringLiteral("DEMO\\12")});
}

// Report 11's lock asked for while the server holds the request for 30
// seconds, twice the client's own time-out, and the run killed meanwhile,
// so nothing of its end runs: the next start gives the lock back before the
// server carries the request out, and keeps it owed. A Refresh once the
// client's time-out has passed since the request, still before the server
// grants the lock, does not take the request for dead; the Refresh after the
// late grant gives the lock back. It stays owed: the server may grant it
// late as long as nothing it says shows otherwise.
TEST_F(ProgramExit, ALockGrantedLongAfterTheRequestGoesBackAtTheNextRefresh)
{
    afterKeysAt = QStringLiteral("while waiting: nothing");
    bool killed = false;
    QElapsedTimer sinceKill;
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=select:11,item:mnuAppend"),
                              QStringLiteral("VT_DRIVER_WHILE_WAITING=nothing")},
                             [this] {
                                 server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=30000&count=1"));
                             },
                             [&](QProcess& p) {
                                 // The request has been under way for a second.
                                 killed = SignalProcess(p.processId(), SIGKILL);
                                 sinceKill.start();
                             });
    const QString lines = r.lines.join(u'\n');
    ASSERT_TRUE(killed) << qPrintable(lines);
    EXPECT_FALSE(r.normalExit) << qPrintable(lines);
    EXPECT_EQ(owedUnlocks(), QStringList{QStringLiteral("DEMO\\11")}) << qPrintable(lines);
    // A Refresh 20 seconds after the kill (the lock not granted yet), one
    // 14 seconds later (granted by then), and the end.
    QStringList heldAtTheFirst;
    // The steps wait for the sign of this run's own.
    QFile::remove(goFile());
    const ProgramRun next = run({QStringLiteral("VT_DRIVER_STEPS=item:mnuQueryRefresh|wait:14000|"
                                                "item:mnuQueryRefresh|wait:1500|item:mnuExit"),
                                 QStringLiteral("VT_DRIVER_GIVE_UP=150")},
                                [&] {
                                    QThread::msleep(std::max<qint64>(0, 20000 - sinceKill.elapsed()));
                                    heldAtTheFirst = heldLocks();
                                });
    const QString nextLines = next.lines.join(u'\n');
    EXPECT_FALSE(heldAtTheFirst.contains(QStringLiteral("demo\\11|admin"))) << qPrintable(heldAtTheFirst.join(u' '));
    EXPECT_EQ(next.exitCode, 0) << qPrintable(nextLines);
    EXPECT_EQ(heldLocks(), QStringList()) << qPrintable(nextLines);
    EXPECT_EQ(owedUnlocks(), QStringList{QStringLiteral("DEMO\\11")}) << qPrintable(nextLines);
}

// A second start on the same settings file and cache folder while the first
// run edits report 14; the first is killed, its record lock still held and
// on the store: the second's next synchronisation (F5) gives it back, not
// only its next start.
TEST_F(ProgramExit, AnEndedRunsLockGoesBackAtAnotherRunsNextSynchronisation)
{
    const QString record = QStringLiteral("demo\\14|admin");
    QStringList heldAtTheKill;
    ProgramRun second;
    bool started = false;
    const ProgramRun first =
        run({QStringLiteral("VT_DRIVER_KEYS=select:14,item:mnuModify,type:typed")}, {}, [&](QProcess& p) {
            if (std::exchange(started, true))
                return;
            second = run({QStringLiteral("VT_DRIVER_STEPS=wait:500|item:mnuQueryRefresh|wait:2000|item:mnuExit")}, [&] {
                // The second has started beside the first, and left its lock alone.
                heldAtTheKill = heldLocks();
                SignalProcess(p.processId(), SIGKILL);
                p.waitForFinished(10000);
            });
        });
    EXPECT_TRUE(heldAtTheKill.contains(record)) << qPrintable(heldAtTheKill.join(u' '));
    EXPECT_FALSE(first.normalExit);
    EXPECT_TRUE(second.lines.contains(u"ended: 0")) << qPrintable(second.lines.join(u'\n'));
    EXPECT_EQ(heldLocks(), QStringList()) << qPrintable(second.lines.join(u'\n'));
    EXPECT_EQ(owedUnlocks(), QStringList());
}

// A second start on the same settings file and cache folder while the first
// run edits report 13: the second leaves the first's record lock alone, and
// the first gives it back itself at its end.
TEST_F(ProgramExit, ASecondStartLeavesTheFirstRunsLockAlone)
{
    const QString record = QStringLiteral("demo\\13|admin");
    QStringList heldBefore;
    QStringList heldAfterSecond;
    ProgramRun second;
    bool started = false;
    const ProgramRun first =
        run({QStringLiteral("VT_DRIVER_KEYS=select:13,item:mnuAppend,type:typed")}, {}, [&](QProcess& p) {
            if (std::exchange(started, true))
                return;
            heldBefore = heldLocks();
            second = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")});
            heldAfterSecond = heldLocks();
            sendSignal(p, SIGTERM);
        });
    EXPECT_TRUE(heldBefore.contains(record)) << qPrintable(heldBefore.join(u' '));
    EXPECT_TRUE(second.lines.contains(u"ended: 0")) << qPrintable(second.lines.join(u'\n'));
    EXPECT_TRUE(heldAfterSecond.contains(record)) << qPrintable(second.lines.join(u'\n'));
    EXPECT_TRUE(first.lines.contains(u"ended: 0")) << qPrintable(first.lines.join(u'\n'));
    EXPECT_EQ(heldLocks(), QStringList());
    EXPECT_EQ(owedUnlocks(), QStringList());
}

// A list of 400 reports written out, the system's end coming in the middle:
// the program sends itself the signal once the progress window has been up
// half a second.
class SystemEndDuringListOutput : public ProgramExit, public ::testing::WithParamInterface<bool> {
protected:
    SystemEndDuringListOutput() { reports = 400; }

    static QStringList filesIn(const QString& folder, const QString& pattern)
    {
        return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Ended within the bound, nothing asked after the signal.
    static void expectAnEndWithinTheBound(const ProgramRun& r)
    {
        const QString lines = r.lines.join(u'\n');
        EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
        EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
        EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
        qsizetype signalled = -1;
        for (qsizetype i = 0; i < r.lines.size(); ++i)
            if (r.lines[i].startsWith(u"signal in progress:"))
                signalled = i;
        ASSERT_GE(signalled, 0) << qPrintable(lines);
        for (qsizetype i = signalled; i < r.lines.size(); ++i)
            EXPECT_FALSE(r.lines[i].startsWith(u"answered:")) << qPrintable(lines);
    }
    static const inline QString signalInProgress = QStringLiteral("VT_DRIVER_SIGNAL_IN_PROGRESS=500");
};

// Print Problems In List into the demo's PDF printer, the signal coming
// while the file is written: the end comes between two reports, and what
// stands under the name is the earlier whole file (or nothing), never the
// reports printed so far as if they were the list.
TEST_P(SystemEndDuringListOutput, APrintCutShortLeavesTheEarlierFile)
{
    const bool earlier = GetParam();
    const QString folder = home.filePath(QStringLiteral("pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = QDir(folder).filePath(QStringLiteral("ProblemReports.pdf"));
    const QString printer = QStringLiteral("VT_DEMO_PDF_FOLDER=") + folder;
    QByteArray whole;
    if (earlier) {
        const ProgramRun first = run({printer, QStringLiteral("VT_DRIVER_KEYS=item:mnuPrintProblemsInList,item:mnuExit")});
        ASSERT_EQ(first.exitCode, 0) << qPrintable(first.lines.join(u'\n'));
        whole = bytesOf(pdf);
        ASSERT_TRUE(whole.startsWith("%PDF"));
    }
    const ProgramRun r = run({printer, signalInProgress, QStringLiteral("VT_DRIVER_KEYS=item:mnuPrintProblemsInList")});
    expectAnEndWithinTheBound(r);
    if (earlier) {
        EXPECT_TRUE(bytesOf(pdf) == whole) << "the earlier file was replaced";
    } else {
        EXPECT_FALSE(QFile::exists(pdf));
    }
    // Nothing written aside is left either.
    EXPECT_EQ(filesIn(folder, QStringLiteral("*")), earlier ? QStringList{QStringLiteral("ProblemReports.pdf")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, SystemEndDuringListOutput, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OverAnEarlierFile" : "NoEarlierFile");
                         });

// Save Problems As Text of the 400 reports, the signal coming while the
// files are written: it stops between two files, as its Stop does, within
// the bound; every file written is whole.
TEST_F(SystemEndDuringListOutput, SaveProblemsAsTextStopsBetweenFiles)
{
    const auto exportInto = [this](const QString& folder) {
        EXPECT_TRUE(QDir().mkpath(folder));
        // The TEMP folder is offered only as a folder of the user's own.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Nor when the settings name the folder used last.
        QFile ini(iniPath());
        if (ini.open(QIODevice::ReadOnly)) {
            QByteArray settings = ini.readAll();
            ini.close();
            if (const qsizetype at = settings.indexOf("text_directory="); at >= 0) {
                settings.remove(at, settings.indexOf("\r\n", at) + 2 - at);
                if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    ini.write(settings);
            }
        }
        return QStringList{QStringLiteral("TEMP=") + folder, QStringLiteral("VT_DRIVER_ACCEPT=frmSaveProblemsAsText")};
    };
    // The whole list once, to compare with.
    const QString all = home.filePath(QStringLiteral("all"));
    const ProgramRun first = run(exportInto(all) << QStringLiteral("VT_DRIVER_KEYS=item:mnuSaveProblemsAsText,item:mnuExit"));
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.lines.join(u'\n'));
    ASSERT_EQ(filesIn(all, QStringLiteral("qx*.txt")).size(), 400);

    const QString cut = home.filePath(QStringLiteral("cut"));
    // The files go out far faster than the reports print: the signal comes
    // as soon as the progress window is seen.
    const ProgramRun r = run(exportInto(cut) << QStringLiteral("VT_DRIVER_SIGNAL_IN_PROGRESS=0")
                                             << QStringLiteral("VT_DRIVER_KEYS=item:mnuSaveProblemsAsText"));
    expectAnEndWithinTheBound(r);
    const QStringList written = filesIn(cut, QStringLiteral("qx*.txt"));
    EXPECT_LT(written.size(), 400);
    for (const QString& name : written)
        EXPECT_TRUE(bytesOf(QDir(cut).filePath(name)) == bytesOf(QDir(all).filePath(name))) << qPrintable(name);
}

class LastListClosedDuringDelete : public ProgramExit, public ::testing::WithParamInterface<const char*> {
protected:
    // Report rows of the project's cache.
    int cachedRows(qint32 number) const
    {
        QDirIterator it(home.path(), {QStringLiteral("DEMO.mdb")}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return -1;
        int rows = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cache"));
            db.setDatabaseName(it.next());
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = ?"));
                q.addBindValue(number);
                if (q.exec() && q.next())
                    rows = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cache"));
        return rows;
    }
};

// Edit > Delete answered Yes, the server's deletion held back, and the only
// list window closed meanwhile (close box, Ctrl+X): the program ends once
// the deletion is done, the report gone from the cache as from the server.
TEST_P(LastListClosedDuringDelete, EndsOnceTheCacheHasFollowed)
{
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=select:3,item:mnuDelete"),
                              QStringLiteral("VT_DRIVER_WHILE_WAITING=") + QString::fromLatin1(GetParam())},
                             [this] {
                                 EXPECT_EQ(cachedRows(3), 1);
                                 server->injectFault(QStringLiteral("function=DeleteProblemReport&kind=delay&arg=3000&count=1"));
                             });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("while waiting: ") + QString::fromLatin1(GetParam()))) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    EXPECT_EQ(server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "3;"}}).text(), QString());
    EXPECT_EQ(cachedRows(3), 0) << qPrintable(lines);
}

INSTANTIATE_TEST_SUITE_P(Closers, LastListClosedDuringDelete, ::testing::Values("close", "Ctrl+X"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'c' ? "CloseBox" : "CtrlX");
                         });

// The signal comes while Modify waits for the report it loads: the end
// waits for the action, then the window goes unasked and gives its lock back.
TEST_F(ProgramExit, SigtermWhileAnActionLoadsGivesItsLockBack)
{
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=select:10,item:mnuModify"),
                              QStringLiteral("VT_DRIVER_WHILE_WAITING=signal:15")},
                             [this] {
                                 server->injectFault(
                                     QStringLiteral("function=GetProblemReportsXml&kind=delay&arg=2000&count=1"));
                             });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"while waiting: signal:15")) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    for (const QString& line : r.lines)
        EXPECT_FALSE(line.startsWith(u"answered:")) << qPrintable(lines);
    EXPECT_EQ(lockHolder(QStringLiteral("DEMO\\10")), QString());
}

// The signal comes while a Setup dialog is open over the list (its command
// holding the server lock on "vantrel.key") and report 10 is being edited:
// the edit goes unasked with its lock given back, the dialog is cancelled,
// its command gives its lock back, and the program ends.
TEST_F(ProgramExit, SigtermWithASetupDialogOpenGivesEveryLockBack)
{
    afterKeysAt = QStringLiteral("window up: frmManageUsers");
    const ProgramRun r = run(
        {QStringLiteral("VT_DRIVER_KEYS=select:10,item:mnuModify,type:typed,item:mnuSetupUsers")}, {},
        [this](QProcess& p) {
            EXPECT_TRUE(lockHolder(QStringLiteral("DEMO\\10")).contains(u"admin"));
            EXPECT_TRUE(lockHolder(QStringLiteral("vantrel.key")).contains(u"admin"));
            SignalProcess(p.processId(), SIGTERM);
        });
    const QString lines = r.lines.join(u'\n');
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    for (const QString& line : r.lines)
        EXPECT_FALSE(line.startsWith(u"answered:")) << qPrintable(lines);
    EXPECT_EQ(lockHolder(QStringLiteral("DEMO\\10")), QString());
    EXPECT_EQ(lockHolder(QStringLiteral("vantrel.key")), QString());
}

namespace {

// The end's own bound: an end that waited for it took at least this long.
constexpr qint64 EndBoundMs = 6000;

struct HeldEndCase {
    const char* name;
    const char* keys;   // the command, started as a user starts it
    const char* upLine; // the driver's line once its dialog or window is up
    const char* fault;  // a rule set once the list window is up, or nullptr
    const char* lock;   // the lock the command holds meanwhile, "NAME|USER", or nullptr
    int signal = SIGTERM;
    int updateMinutes = 0;  // the timed update's interval (0: none)
    const char* driver = nullptr; // more for the driver, "NAME=VALUE|NAME=VALUE"
};

void PrintTo(const HeldEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SystemEndInACommand : public ProgramExit, public ::testing::WithParamInterface<HeldEndCase> {};

// The signal while a command that holds the end up until it has unwound has
// its dialog or window up (Manage Projects holding its lock on
// "vantrel.key"): the dialog goes as its Esc closes it, the command gives
// its lock back and the program ends on its own within the bound, leaving no
// lock on the server.
TEST_P(SystemEndInACommand, EndsWithinTheBoundAndLeavesNoLock)
{
    const HeldEndCase& c = GetParam();
    if (c.updateMinutes > 0)
        useServer({}, c.updateMinutes);
    afterKeysAt = QString::fromLatin1(c.upLine);
    QStringList env;
    if (c.keys)
        env << QStringLiteral("VT_DRIVER_KEYS=") + QString::fromLatin1(c.keys);
    // The timed update comes after a minute of a list window left alone.
    if (c.updateMinutes > 0)
        env << QStringLiteral("VT_DRIVER_GIVE_UP=%1").arg(c.updateMinutes * 60 + 90);
    if (c.driver)
        env << QString::fromLatin1(c.driver).split(u'|');
    QElapsedTimer sinceSignal;
    QStringList heldWhileUp;
    const ProgramRun r = run(
        env,
        [&] {
            if (c.fault)
                server->injectFault(QString::fromLatin1(c.fault));
        },
        [&](QProcess& p) {
            if (sinceSignal.isValid())
                return;
            heldWhileUp = heldLocks();
            sinceSignal.start();
            SignalProcess(p.processId(), c.signal);
        });
    const QString lines = r.lines.join(u'\n');
    ASSERT_TRUE(sinceSignal.isValid()) << qPrintable(lines);
    EXPECT_LT(sinceSignal.elapsed(), EndBoundMs) << qPrintable(lines);
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(lines);
    if (c.lock) {
        EXPECT_TRUE(heldWhileUp.contains(QString::fromLatin1(c.lock))) << qPrintable(heldWhileUp.join(u' '));
    }
    EXPECT_EQ(heldLocks(), QStringList()) << qPrintable(lines);
    // Nothing was asked once the signal had come.
    const auto signalled =
        std::find_if(r.lines.begin(), r.lines.end(), [&](const QString& l) { return l.startsWith(afterKeysAt); });
    for (auto line = signalled; line != r.lines.end(); ++line)
        EXPECT_FALSE(line->startsWith(u"answered:")) << qPrintable(lines);
}

const char* const LastNumberRefused = "function=GetLastQxNumber&kind=error&arg=5%20Injected%20fault&count=1";

INSTANTIATE_TEST_SUITE_P(
    Signals, SystemEndInACommand,
    ::testing::Values(
        HeldEndCase{"ManageProjects", "item:mnuSetupProjects", "window up: frmManageProjects", nullptr, "vantrel.key|admin"},
        HeldEndCase{"ManageProjectsSigint", "item:mnuSetupProjects", "window up: frmManageProjects", nullptr,
                    "vantrel.key|admin", SIGINT},
        HeldEndCase{"ManageProjectsSetup", "item:mnuSetupProjects", "window up: frmConfigureProject", nullptr,
                    "demo\\demo.cfg|admin", SIGTERM, 0,
                    "VT_DRIVER_DIALOG_KEYS=frmManageProjects:focus:VSFlexGridProjects,Down,click:cmdSetup"},
        HeldEndCase{"ManageUsersChanged", "item:mnuSetupUsers", "dialog keys pressed", nullptr, "vantrel.key|admin",
                    SIGTERM, 0, "VT_DRIVER_DIALOG_KEYS=frmManageUsers:focus:VSFlexGridUsers,Down,Down,click:cmdRemove"},
        HeldEndCase{"NewProject", "item:mnuNewProject", "window up: frmManageProjects", nullptr, "vantrel.key|admin"},
        HeldEndCase{"NewProjectButton", "item:NewProject", "window up: frmManageProjects", nullptr, "vantrel.key|admin"},
        HeldEndCase{"OpenProjectPicker", "Ctrl+O", "window up: frmSelProj", nullptr, nullptr},
        HeldEndCase{"OpenProjectButton", "item:OpenProject", "window up: frmSelProj", nullptr, nullptr, SIGHUP},
        HeldEndCase{"RefreshErrorWindow", "F5", "window up: frmDisplayError", LastNumberRefused, nullptr},
        HeldEndCase{"TimedUpdateErrorWindow", nullptr, "window up: frmDisplayError", LastNumberRefused, nullptr, SIGTERM,
                    1}),
    [](const ::testing::TestParamInfo<HeldEndCase>& info) { return std::string(info.param.name); });

struct StartupEndCase {
    const char* name;
    int signal;
    const char* driver; // what the driver leaves up or watches, "NAME=VALUE"
    const char* upLine; // the driver's line once start-up waits there
    const char* fault;  // a rule set before the start, or nullptr
    const char* project = "DEMO";
    bool owedUpload = false; // an attachment an earlier run still owes
    int status = 0;          // 1 after a failure start-up has told
};

void PrintTo(const StartupEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SystemEndDuringStartUp : public ProgramExit, public ::testing::WithParamInterface<StartupEndCase> {
protected:
    // What a save cut short left owed: sent, and told, at the first synchronisation.
    void oweAnUpload()
    {
        ASSERT_TRUE(QDir().mkpath(cachePath(QStringLiteral("DEMO/Attachments/3"))));
        ASSERT_TRUE(QFile::setPermissions(cachePath(QString()), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ExeOwner));
        QFile copy(cachePath(QStringLiteral("DEMO/Attachments/3/late.txt")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("late\n");
        copy.close();
        QFile owed(cachePath(QStringLiteral("OwedWork.txt")));
        ASSERT_TRUE(owed.open(QIODevice::WriteOnly));
        owed.write("upload;5;DEMO\\Attachments\\3\\late.txt\r\n");
    }

    // The cache as a start cut short leaves it: nothing moved aside, every
    // project database sound.
    void expectSoundCache()
    {
        QDirIterator it(cachePath(QString()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(path.endsWith(u".old")) << qPrintable(path);
            if (!path.endsWith(u".mdb"))
                continue;
            QString check;
            {
                // With the program's collations, which its indexes use.
                QSqlDatabase db = JetSql::Open(QStringLiteral("cache"), path, QStringLiteral("QSQLITE_OPEN_READONLY"));
                QSqlQuery q(QStringLiteral("PRAGMA quick_check"), db);
                check = q.next() ? q.value(0).toString() : q.lastError().text();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("cache"));
            EXPECT_EQ(check, QStringLiteral("ok")) << qPrintable(path);
        }
    }
};

// The signal while start-up waits (the connection dialog, a box of the first
// synchronisation, the project picker, the server's answer) ends start-up as
// its Cancel does: at once, status 0 (1 when it was telling a failure), no
// list window, no lock left; the cache stays sound and the next start comes
// up as ever.
TEST_P(SystemEndDuringStartUp, EndsAsCancelDoes)
{
    const StartupEndCase& c = GetParam();
    if (c.owedUpload)
        oweAnUpload();
    if (c.fault)
        server->injectFault(QString::fromLatin1(c.fault));
    project = QString::fromLatin1(c.project);
    afterKeysAt = QString::fromLatin1(c.upLine);
    // The driver sends a signal meant for a wait itself.
    const bool bySelf = afterKeysAt.startsWith(u"while waiting:");
    QElapsedTimer sinceSignal;
    const ProgramRun r = run({QString::fromLatin1(c.driver)}, {}, [&](QProcess& p) {
        if (sinceSignal.isValid())
            return;
        sinceSignal.start();
        if (!bySelf)
            SignalProcess(p.processId(), c.signal);
    });
    const QString lines = r.lines.join(u'\n');
    ASSERT_TRUE(sinceSignal.isValid()) << qPrintable(lines);
    EXPECT_LT(sinceSignal.elapsed(), EndBoundMs) << qPrintable(lines);
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, c.status) << qPrintable(lines);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("ended: %1").arg(c.status))) << qPrintable(lines);
    EXPECT_FALSE(r.lines.contains(u"list shown")) << qPrintable(lines);
    EXPECT_EQ(heldLocks(), QStringList()) << qPrintable(lines);
    expectSoundCache();

    server->clearFaults();
    project = QStringLiteral("DEMO");
    afterKeysAt = QStringLiteral("keys pressed");
    const ProgramRun next = run({QStringLiteral("VT_DRIVER_KEYS=Ctrl+X")});
    EXPECT_TRUE(next.lines.contains(u"list shown")) << qPrintable(next.lines.join(u'\n'));
    EXPECT_EQ(next.exitCode, 0) << qPrintable(next.lines.join(u'\n'));
    expectSoundCache();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SystemEndDuringStartUp,
    ::testing::Values(
        StartupEndCase{"ConnectionDialog", SIGTERM, "VT_DRIVER_CONNECT=0", "connection dialog up", nullptr},
        StartupEndCase{"ConnectionDialogSigint", SIGINT, "VT_DRIVER_CONNECT=0", "connection dialog up", nullptr},
        StartupEndCase{"ConnectProbe", SIGTERM, "VT_DRIVER_WHILE_STARTING=signal:15", "while waiting: signal:15",
                       "function=Probe&kind=delay&arg=8000&count=1"},
        StartupEndCase{"AttachmentsSentLate", SIGTERM, "VT_DRIVER_LEAVE=Attachments Sent Late",
                       "window up: QMessageBox Attachments Sent Late", nullptr, "DEMO", true},
        StartupEndCase{"FirstSynchronisation", SIGTERM, "VT_DRIVER_WHILE_STARTING=signal:15", "while waiting: signal:15",
                       "function=GetChecksums&kind=delay&arg=10000&count=1"},
        StartupEndCase{"ProjectPicker", SIGTERM, "VT_DRIVER_CONNECT=1", "window up: frmSelProj", nullptr, "NOPE"},
        // A box that Esc does not answer ("OK;Help"), after a refresh the server left unanswered.
        StartupEndCase{"ConnectionErrorBox", SIGTERM, "VT_DRIVER_LEAVE=Connection Error",
                       "window up: frmMessageBox Connection Error", "function=GetFileDate&kind=empty&count=20", "DEMO",
                       false, 1}),
    [](const ::testing::TestParamInfo<StartupEndCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// How often the stand-in's log has served a request.
int served(const QString& log, const char* function)
{
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(QByteArray("function=") + function)) : 0;
}

// The signal while the program's thread waits where no event runs: F5's
// synchronisation writes report 5 back into the cache, which another program
// holds, and waits there for the database (up to its 15 seconds). The
// process is gone by the end's bound all the same, with the status the
// signal gives.
TEST_F(ProgramExit, TheBoundHoldsWhateverTheEventLoopIsDoing)
{
    const QString log = home.filePath(QStringLiteral("server.log"));
    useServer({QStringLiteral("--log"), log});
    std::optional<QSqlDatabase> held;
    int fetchedBefore = 0;
    int checkedBefore = 0;
    afterKeysAt = QStringLiteral("key F5");
    QElapsedTimer sinceSignal;
    const ProgramRun r = run(
        {QStringLiteral("VT_DRIVER_KEYS=F5")},
        [&] {
            fetchedBefore = served(log, "GetProblemReportsXml");
            checkedBefore = served(log, "GetChecksums");
            // The report comes late: the database is held by then.
            server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=delay&arg=2000&count=1"));
            held = JetSql::Open(QStringLiteral("held"), cachePath(QStringLiteral("DEMO/DEMO.mdb")));
            QSqlQuery q(*held);
            EXPECT_TRUE(q.exec(QStringLiteral("DELETE FROM [Problem Reports] WHERE Number = 5")));
        },
        [&](QProcess& p) {
            // F5 looks whether the database is held before it synchronises,
            // and asks while it is: held once the synchronisation is under way.
            QDeadlineTimer checked(20000);
            while (served(log, "GetChecksums") == checkedBefore && !checked.hasExpired())
                QThread::msleep(20);
            EXPECT_TRUE(QSqlQuery(*held).exec(QStringLiteral("BEGIN EXCLUSIVE")));
            // Fetched, report 5 is written at once: the write waits.
            QDeadlineTimer fetched(20000);
            while (served(log, "GetProblemReportsXml") == fetchedBefore && !fetched.hasExpired())
                QThread::msleep(20);
            QThread::msleep(500);
            sinceSignal.start();
            SignalProcess(p.processId(), SIGTERM);
        });
    held.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("held"));
    const QString lines = r.lines.join(u'\n');
    ASSERT_TRUE(sinceSignal.isValid()) << qPrintable(lines);
    // A generous bound: the end's own is 6 seconds; the wait, 15.
    EXPECT_LT(sinceSignal.elapsed(), EndBoundMs + 2000) << qPrintable(lines);
    EXPECT_TRUE(r.normalExit) << qPrintable(r.errors.right(3000));
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << qPrintable(lines);
}

} // namespace
