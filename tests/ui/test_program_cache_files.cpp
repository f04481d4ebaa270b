// The program run as a process of its own against the stand-in server, with
// its cache folder in the states another process or a fault leaves it in:
// the project's cache database held by a stopped process at start-up (the
// user is asked before the list window waits on it; Retry goes on once the
// file is let go, Cancel ends the start-up with a message and keeps the
// project for the next start), a cached project configuration cut short
// under its recorded date (fetched again, the cache keeping every field's
// column), and a cache found damaged at a Refresh (told with how it is made
// again).
#include "cache/JetSql.h"
#include "tests/support/DriverRun.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StoppedHolder.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QFileInfo>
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
// start opens. The opening brings the cache up to date: a holder that keeps
// only writers out is asked about too.
TEST_F(CacheFilesProgram, ACacheDatabaseHeldAtStartUpAndCancelledEndsWithAMessage)
{
    makeTheCache();
    for (const bool forWriting : {false, true}) {
        SCOPED_TRACE(forWriting ? "held for writing" : "held for reading too");
        StoppedHolder holder(cached(QStringLiteral("DEMO/DEMO.mdb")), forWriting);
        ASSERT_TRUE(holder.Holding());
        const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit"), QStringLiteral("VT_DRIVER_ESCAPE=") + text(10795)});
        const QString said = r.joined();
        const QString asked = text(forWriting ? 10882 : 10792, {QStringLiteral("$ProjectName"), QStringLiteral("Demo")});
        EXPECT_TRUE(said.contains(QStringLiteral("message: ") + asked.section(u'\n', 0, 0).trimmed())) << qPrintable(said);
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

// Held while the program runs, met by F5 and by Print Problem (Ctrl+P):
// the user is asked at once, naming the file, with Retry and Cancel, while
// the file is still held; Cancel leaves the list as it was, with no error.
// F5 brings the cache up to date, so a holder that keeps only writers out
// (readers still get in) is asked about too, with a report of the list
// missing from the cache for the refresh to write.
TEST_F(CacheFilesProgram, ACacheDatabaseHeldIsAskedAboutByRefreshAndPrintProblem)
{
    struct Case {
        const char* name;
        const char* keys;
        bool forWriting;
        qint32 told;
    } const cases[] = {
        {"F5, held for writing", "F5", true, 10882},
        {"F5, held for reading too", "F5", false, 10792},
        {"Print Problem (Ctrl+P), held for reading too", "select:3,Ctrl+P", false, 10792},
    };
    makeTheCache();
    const QString db = cached(QStringLiteral("DEMO/DEMO.mdb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StoppedHolder> holder;
        bool heldWhenAsked = false;
        const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=") + QLatin1String(c.keys) + QStringLiteral(",item:mnuExit"),
                                  QStringLiteral("VT_DRIVER_ESCAPE=") + text(10795), QStringLiteral("VT_DRIVER_CLOSE_ERRORS=1"),
                                  QStringLiteral("VT_DEMO_PDF_FOLDER=") + home.path()},
                                 [&](const QString& line) {
                                     if (line == HeldTitle)
                                         heldWhenAsked = holder && holder->Holding();
                                 },
                                 [&] {
                                     // A report of the list the cache lacks: the refresh would write it.
                                     {
                                         QSqlDatabase cache = JetSql::Open(QStringLiteral("drop"), db);
                                         EXPECT_TRUE(QSqlQuery(cache).exec(QStringLiteral("DELETE FROM [Problem Reports] WHERE Number = 5")));
                                         cache.close();
                                     }
                                     QSqlDatabase::removeDatabase(QStringLiteral("drop"));
                                     holder = std::make_unique<StoppedHolder>(db, c.forWriting);
                                     EXPECT_TRUE(holder->Holding());
                                 });
        holder.reset();
        const QString said = r.joined();
        EXPECT_EQ(r.count(HeldTitle), 1) << qPrintable(said);
        EXPECT_TRUE(heldWhenAsked) << qPrintable(said);
        const QString asked = text(c.told, {QStringLiteral("$ProjectName"), QStringLiteral("Demo"), QStringLiteral("$File"),
                                            QDir::toNativeSeparators(db)});
        const qsizetype at = r.lines.indexOf(HeldTitle);
        ASSERT_GE(at, 0) << qPrintable(said);
        EXPECT_EQ(QStringLiteral("message: ") + asked.section(u'\n', 0, 0).trimmed(), r.lines.value(at + 1).trimmed())
            << qPrintable(said);
        EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                                [&](const QString& l) { return l.trimmed() == QDir::toNativeSeparators(db); }))
            << qPrintable(said);
        EXPECT_FALSE(errorWindowUp(r)) << qPrintable(said);
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("QX3.pdf")))) << qPrintable(said);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(said);
    }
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

// A cache damaged in its header while a report window is open, met at Next
// (Ctrl+N): the error says which file and how it is made again.
TEST_F(CacheFilesProgram, ADamagedCacheMetAtNextIsToldWithHowItIsMadeAgain)
{
    makeTheCache();
    const QString db = cached(QStringLiteral("DEMO/DEMO.mdb"));
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_STEPS=select:3|key:Return|wait:2000|wait:1500|key:Ctrl+N|wait:1500|"
                                             "item:mnuExit"),
                              QStringLiteral("VT_DRIVER_CLOSE_ERRORS=1")},
                             [&](const QString& line) {
                                 // The report window is open: its header is damaged now.
                                 if (line == u"step wait:1500" && bytesOf(db).startsWith("SQLite format 3")) {
                                     QFile f(db);
                                     ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                     ASSERT_EQ(f.write(QByteArray(16, '\x5a')), 16);
                                 }
                             });
    const QString said = r.joined();
    QStringList errors;
    for (const QString& line : r.lines)
        if (line.startsWith(u"error window: "))
            errors << line;
    ASSERT_EQ(errors.size(), 1) << qPrintable(said);
    const QString how = text(10796, {QStringLiteral("$Path"), QDir::toNativeSeparators(db), QStringLiteral("$ProjectName"),
                                     QStringLiteral("Demo"), QStringLiteral("$Cause"), QStringLiteral("CAUSE")});
    EXPECT_TRUE(errors[0].contains(how.section(QStringLiteral("CAUSE"), 0, 0))) << qPrintable(errors[0]);
    EXPECT_TRUE(errors[0].contains(how.section(QStringLiteral("CAUSE"), 1))) << qPrintable(errors[0]);
}

// A folder in the place of the cache database while the program runs, met
// at a Refresh: it is told as a folder, with how the database is made
// again; done so (File > Open Project, the project picked), the folder is
// kept beside the new database and the next Refresh finds it sound.
TEST_F(CacheFilesProgram, AFolderInThePlaceOfTheCacheIsToldAsAFolder)
{
    makeTheCache();
    const QString db = cached(QStringLiteral("DEMO/DEMO.mdb"));
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_STEPS=item:mnuQueryRefresh|wait:500|item:mnuOpenProject|wait:3000|"
                                             "item:mnuQueryRefresh|wait:1000|item:mnuExit"),
                              QStringLiteral("VT_DRIVER_ACCEPT=frmSelProj"), QStringLiteral("VT_DRIVER_CLOSE_ERRORS=1")},
                             {}, [&] {
                                 ASSERT_TRUE(QFile::remove(db));
                                 ASSERT_TRUE(QDir().mkpath(db));
                             });
    const QString said = r.joined();
    QStringList errors;
    for (const QString& line : r.lines)
        if (line.startsWith(u"error window: "))
            errors << line;
    ASSERT_EQ(errors.size(), 1) << qPrintable(said);
    EXPECT_TRUE(errors[0].contains(text(10885, {QStringLiteral("$File"), QDir::toNativeSeparators(db)})))
        << qPrintable(errors[0]);
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Could not find file"))) << qPrintable(errors[0]);
    EXPECT_TRUE(QFileInfo(db + QStringLiteral(".old")).isDir());
    EXPECT_TRUE(QFileInfo(db).isFile());
    EXPECT_EQ(r.exitCode, 0) << qPrintable(said);
}

// A run ended by File > Exit takes its mark in the cache folder away with
// it: only a run killed leaves one, for the next run to sweep.
TEST_F(CacheFilesProgram, ARunEndedByExitTakesItsMarkAway)
{
    const auto marks = [&] {
        return QDir(cached(QString())).entryList({QStringLiteral("OwedWork.*.running")}, QDir::Files | QDir::Hidden);
    };
    makeTheCache();
    QStringList whileRunning;
    const ProgramRun r = run({QStringLiteral("VT_DRIVER_KEYS=item:mnuExit")}, {}, [&] { whileRunning = marks(); });
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.joined());
    EXPECT_EQ(whileRunning.size(), 1) << qPrintable(whileRunning.join(u' '));
    EXPECT_TRUE(marks().isEmpty()) << qPrintable(marks().join(u' '));
}

} // namespace
