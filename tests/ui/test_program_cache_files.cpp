// The program run as a process of its own against the stand-in server, with
// its cache folder in the states another process or a fault leaves it in:
// the project's cache database held by a stopped process at start-up (the
// user is asked before the list window waits on it; Retry goes on once the
// file is let go, Cancel ends the start-up with a message and keeps the
// project for the next start), a cached project configuration cut short
// under its recorded date (fetched again, the cache keeping every field's
// column), and a cache found damaged at a Refresh (told with how it is made
// again).
#include "tests/support/DriverRun.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StoppedHolder.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class CacheFilesProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options o;
        o.reports = 12;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(WriteDriverSettings(iniPath(), server->serverAddress()));
    }

    QString iniPath() const { return home.filePath(QStringLiteral("VANTERM.INI")); }
    QString cached(const QString& name) const { return home.filePath(QStringLiteral("VANTRELDB/") + name); }
    QString goFile() const { return home.filePath(QStringLiteral("go")); }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // Runs the program; onLine sees each line the driver says as it comes,
    // and once the list window is up setUp runs before the keys are pressed.
    ProgramRun run(const QStringList& env, const std::function<void(const QString&)>& onLine = {},
                   const std::function<void()>& setUp = {})
    {
        ProgramRun r;
        QFile::remove(goFile());
        QProcess p;
        QProcessEnvironment e = DriverEnvironment(home);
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
        FollowDriver(p, r, 120000, [&](const QString& line) {
            if (onLine)
                onLine(line);
            if (line == u"list shown") {
                if (setUp)
                    setUp();
                QFile go(goFile());
                go.open(QIODevice::WriteOnly);
            }
        });
        return r;
    }

    // A first run that makes the cache, and ends.
    void makeTheCache()
    {
        const ProgramRun first = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")});
        ASSERT_EQ(first.exitCode, 0) << qPrintable(first.joined());
        ASSERT_TRUE(QFile::exists(cached(QStringLiteral("DEMO/DEMO.mdb"))));
    }

    // The columns of the cache's report table.
    QStringList reportColumns() const
    {
        QStringList columns;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cache"));
            db.setDatabaseName(cached(QStringLiteral("DEMO/DEMO.mdb")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery q(QStringLiteral("PRAGMA table_info([Problem Reports])"), db);
                while (q.next())
                    columns << q.value(1).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cache"));
        return columns;
    }

    static bool errorWindowUp(const ProgramRun& r)
    {
        return std::any_of(r.lines.begin(), r.lines.end(), [](const QString& l) {
            return l.contains(QLatin1String("frmDisplayError")) || l.startsWith(u"error window: ");
        });
    }

    std::unique_ptr<ServerProcess> server;
    QTemporaryDir home;
};

const QString HeldTitle = QStringLiteral("answered: ") + text(10795);

// The project's cache database held by a stopped process: the user is
// asked before the list window is made, with the file named; once the file
// is let go, Retry opens the project as ever.
TEST_F(CacheFilesProgram, ACacheDatabaseHeldAtStartUpIsToldAndWaitedForOnRetry)
{
    makeTheCache();
    StoppedHolder holder(cached(QStringLiteral("DEMO/DEMO.mdb")));
    ASSERT_TRUE(holder.Holding());
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")}, [&](const QString& line) {
        // The driver answers Retry; the file is let go once the user has been asked.
        if (line == HeldTitle)
            holder.Let();
    });
    const QString said = r.joined();
    const qsizetype asked = r.lines.indexOf(HeldTitle);
    ASSERT_GE(asked, 0) << qPrintable(said);
    EXPECT_TRUE(r.lines.at(asked + 1).startsWith(QStringLiteral("message: ")
                                                 + text(10792, {QStringLiteral("$ProjectName"), QStringLiteral("Demo")})
                                                       .section(u'\n', 0, 0)))
        << qPrintable(said);
    EXPECT_LT(asked, r.lines.indexOf(QStringLiteral("list shown"))) << qPrintable(said);
    EXPECT_FALSE(errorWindowUp(r)) << qPrintable(said);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(said);
}

// Cancel while it is held: the start-up ends with a message that says why
// and what to do, no error window, and the project stays the one the next
// start opens.
TEST_F(CacheFilesProgram, ACacheDatabaseHeldAtStartUpAndCancelledEndsWithAMessage)
{
    makeTheCache();
    StoppedHolder holder(cached(QStringLiteral("DEMO/DEMO.mdb")));
    ASSERT_TRUE(holder.Holding());
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit"), QStringLiteral("VT_DRIVER_ESCAPE=") + text(10795)});
    const QString said = r.joined();
    // The question, then the message of the end, under one title.
    EXPECT_EQ(r.count(HeldTitle), 2) << qPrintable(said);
    const QString told = text(10793, {QStringLiteral("$ProjectName"), QStringLiteral("Demo"), QStringLiteral("$File"),
                                      QDir::toNativeSeparators(cached(QStringLiteral("DEMO/DEMO.mdb")))});
    EXPECT_TRUE(r.lines.contains(QStringLiteral("message: ") + told + QStringLiteral("\r"))
                || r.lines.contains(QStringLiteral("message: ") + told))
        << qPrintable(said);
    EXPECT_FALSE(r.lines.contains(QStringLiteral("list shown"))) << qPrintable(said);
    EXPECT_FALSE(errorWindowUp(r)) << qPrintable(said);
    EXPECT_TRUE(r.normalExit) << qPrintable(said);
    EXPECT_EQ(r.exitCode, 1) << qPrintable(said);
    EXPECT_TRUE(bytesOf(iniPath()).contains("project=DEMO\r\n")) << bytesOf(iniPath()).constData();
}

// Held while the program runs, met at a Refresh: the user is asked, and
// Cancel leaves the list as it was, with no error and no wait for the
// engine's time-out.
TEST_F(CacheFilesProgram, ACacheDatabaseHeldAtARefreshIsToldAndTheRefreshGivenUp)
{
    std::unique_ptr<StoppedHolder> holder;
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuQueryRefresh,item:mnuExit"),
                              QStringLiteral("VT_DRIVER_ESCAPE=") + text(10795)},
                             {}, [&] {
                                 holder = std::make_unique<StoppedHolder>(cached(QStringLiteral("DEMO/DEMO.mdb")));
                                 EXPECT_TRUE(holder->Holding());
                             });
    const QString said = r.joined();
    EXPECT_EQ(r.count(HeldTitle), 1) << qPrintable(said);
    EXPECT_FALSE(errorWindowUp(r)) << qPrintable(said);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(said);
}

// A cached project configuration cut after its second field, its recorded
// date unchanged: the next start fetches it again, and the project keeps
// every field, in the cache's report table too.
TEST_F(CacheFilesProgram, ACachedProjectConfigurationCutShortIsFetchedAgain)
{
    makeTheCache();
    const QString cfg = cached(QStringLiteral("DEMO/DEMO.cfg"));
    const QByteArray whole = bytesOf(server->dataPath(QStringLiteral("DEMO/DEMO.cfg")));
    ASSERT_EQ(bytesOf(cfg), whole);
    ASSERT_TRUE(reportColumns().contains(QStringLiteral("DueDate"))) << qPrintable(reportColumns().join(u' '));
    // Cut after the end of its second field.
    qsizetype at = -1;
    for (int field = 0; field < 2; ++field) {
        at = whole.indexOf("endfield\r\n", at + 1);
        ASSERT_GE(at, 0);
    }
    ASSERT_TRUE(write(cfg, whole.left(at + 10)));

    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.joined());
    EXPECT_EQ(bytesOf(cfg), whole);
    const QStringList columns = reportColumns();
    for (const char* field : {"DueDate", "Effort", "Regression"})
        EXPECT_TRUE(columns.contains(QLatin1String(field))) << field << ": " << qPrintable(columns.join(u' '));
}

// A cache damaged while the program runs, found at a Refresh: the error
// says which file, and how the program makes it again; done so (File >
// Open Project, the project picked), the next Refresh finds it sound.
TEST_F(CacheFilesProgram, ADamagedCacheFoundAtARefreshIsToldWithHowItIsMadeAgain)
{
    makeTheCache();
    const QString db = cached(QStringLiteral("DEMO/DEMO.mdb"));
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_STEPS=item:mnuQueryRefresh|wait:500|item:mnuOpenProject|wait:3000|"
                                             "item:mnuQueryRefresh|wait:1000|item:mnuExit"),
                              QStringLiteral("VT_DRIVER_ACCEPT=frmSelProj"), QStringLiteral("VT_DRIVER_CLOSE_ERRORS=1")},
                             {}, [&] {
                                 // Every page after the first two: the tables' own.
                                 QByteArray bytes = bytesOf(db);
                                 ASSERT_GT(bytes.size(), 3 * 4096);
                                 bytes.replace(2 * 4096, bytes.size() - 2 * 4096,
                                               QByteArray(bytes.size() - 2 * 4096, '\x5a'));
                                 ASSERT_TRUE(write(db, bytes));
                             });
    const QString said = r.joined();
    QStringList errors;
    for (const QString& line : r.lines)
        if (line.startsWith(u"error window: "))
            errors << line;
    ASSERT_EQ(errors.size(), 1) << qPrintable(said);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("accepted: frmSelProj"))) << qPrintable(said);
    EXPECT_TRUE(QFile::exists(db + QStringLiteral(".old")));
    EXPECT_EQ(r.exitCode, 0) << qPrintable(said);
    const QString how = text(10796, {QStringLiteral("$Path"), QDir::toNativeSeparators(db), QStringLiteral("$ProjectName"),
                                     QStringLiteral("Demo"), QStringLiteral("$Cause"), QStringLiteral("CAUSE")});
    for (const QString& error : errors) {
        EXPECT_TRUE(error.contains(how.section(QStringLiteral("CAUSE"), 0, 0))) << qPrintable(error);
        EXPECT_TRUE(error.contains(how.section(QStringLiteral("CAUSE"), 1))) << qPrintable(error);
    }
}

} // namespace
