// The program started as a user starts it (vt-program-driver, the program's
// own application and start-up), where what counts is whether start-up goes
// on: a per-user settings store that cannot be written, or that nothing names,
// is told in the error log and start-up goes on; a cache folder too long for
// the project's database is refused at start-up, before anything is fetched
// into it, with a message that names it, and one that fits opens.
//
// Tests run as root, whom no read-only folder stops: there the program runs as
// the ordinary account "nobody" (65534), its folders made that account's, so
// a read-only folder is one for it too; it runs a copy of the program that
// account can reach, wherever the checkout is, and the test is skipped, saying
// why, where no such copy can be made.
#include "core/Codec.h"
#include "tests/support/DriverRun.h"
#include "tests/support/LongFolder.h"
#include "tests/support/ProgramForAccount.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr uid_t OrdinaryAccount = 65534;

class ProgramStart : public ::testing::Test {
public:
    void SetUp() override
    {
        ServerProcess::Options o;
        o.reports = 5;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        ASSERT_TRUE(root.isValid());
        base = QFileInfo(root.path()).canonicalFilePath();
        if (asOrdinaryAccount()) {
            program = std::make_unique<ProgramForAccount>(OrdinaryAccount, OrdinaryAccount);
            if (!program->Missing().isEmpty()) {
                GTEST_SKIP() << qPrintable(program->Missing());
            }
            if (!program->Reaches(QFileInfo(base).path())) {
                GTEST_SKIP() << "the account " << OrdinaryAccount << " cannot enter " << qPrintable(QFileInfo(base).path())
                             << ", where the test's folders are made";
            }
        }
    }

    bool asOrdinaryAccount() const { return ::geteuid() == 0; }

    // A folder (with any parents below the test's folder) for the program.
    QString folder(const QString& path, mode_t mode = 0700)
    {
        EXPECT_TRUE(QDir().mkpath(path)) << qPrintable(path);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }

    // The settings file, naming the cache folder when one is given.
    QString settingsFile(const QString& databaseHome = {})
    {
        const QString path = folder(base + QStringLiteral("/settings")) + QStringLiteral("/VANTERM.INI");
        QFile ini(path);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("user=admin\r\nproject=DEMO\r\nvantrel_asp=%1\r\nlogin_required=no\r\nhttp=http://\r\n")
                           .arg(server->serverAddress());
        if (!databaseHome.isEmpty())
            text += QStringLiteral("database_home=") + databaseHome + QStringLiteral("\r\n");
        ini.write(QFile::encodeName(text + QStringLiteral("\r\n")));
        return path;
    }

    // Everything below the test's folder becomes the ordinary account's.
    void handOver()
    {
        if (!asOrdinaryAccount())
            return;
        const QByteArray top = QFile::encodeName(base);
        ASSERT_EQ(::chown(top.constData(), OrdinaryAccount, OrdinaryAccount), 0);
        QStringList pending{base};
        while (!pending.isEmpty()) {
            const QDir dir(pending.takeLast());
            for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                ASSERT_EQ(::lchown(QFile::encodeName(entry.filePath()).constData(), OrdinaryAccount, OrdinaryAccount), 0);
                if (entry.isDir() && !entry.isSymLink())
                    pending << entry.filePath();
            }
        }
    }

    // Starts the program in programDir; once its list window is up, File >
    // Exit ends it. The error window, when one comes up, is read and closed.
    ProgramRun run(const QString& programDir, const QString& ini, const QProcessEnvironment& env,
                   const QStringList& moreArguments = {})
    {
        handOver();
        ProgramRun r;
        QProcess p;
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("VT_DRIVER_KEYS"), QStringLiteral("item:mnuExit"));
        e.insert(QStringLiteral("VT_DRIVER_CLOSE_ERRORS"), QStringLiteral("1"));
        // The account's own, not the test's.
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(programDir);
        if (asOrdinaryAccount())
            p.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(OrdinaryAccount) != 0 || ::setuid(OrdinaryAccount) != 0)
                    ::_exit(120);
            });
        p.start(program ? program->Executable() : QStringLiteral(VT_PROGRAM_DRIVER_EXE),
                QStringList{QStringLiteral("/i"), ini} + moreArguments);
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the program did not start";
            return r;
        }
        FollowDriver(p, r, 120000);
        return r;
    }

    static QString errorLog(const QString& cache)
    {
        QFile log(cache + QStringLiteral("/VantrelErrors.Log"));
        return log.open(QIODevice::ReadOnly) ? Codec::fromCp1252(log.readAll()) : QString();
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ProgramForAccount> program; // as the ordinary account
    QTemporaryDir root;
    QString base;
};

// The environment of a start with these two variables set as given (null: unset).
QProcessEnvironment environment(const QString& configHome, const QString& home)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("XDG_CONFIG_HOME"));
    e.remove(QStringLiteral("HOME"));
    if (!configHome.isNull())
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    if (!home.isNull())
        e.insert(QStringLiteral("HOME"), home);
    return e;
}

// Nothing reads the per-user setting back: a store that cannot be written,
// or that no folder is named for, leaves it unwritten, start-up goes on, and
// the error log says why.
TEST_F(ProgramStart, AnUnwritableSettingsStoreIsToldAndStartUpGoesOn)
{
    struct Case {
        const char* name;
        // Sets up the folders; gives XDG_CONFIG_HOME and HOME (null: unset)
        // and the store's file named in the log ("" when none is).
        std::function<void(ProgramStart&, QString&, QString&, QString&)> setUp;
        qint32 number;
        qint32 text;
    } cases[] = {
        {"XDG_CONFIG_HOME naming an ordinary file",
         [](ProgramStart& t, QString& configHome, QString& home, QString& store) {
             configHome = t.base + QStringLiteral("/config");
             QFile file(configHome);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             home = t.folder(t.base + QStringLiteral("/home"));
             store = configHome + QStringLiteral("/Vantrel/Vantrel Setup.ini");
         },
         75, 10630},
        {"a read-only configuration folder",
         [](ProgramStart& t, QString& configHome, QString& home, QString& store) {
             configHome = t.folder(t.base + QStringLiteral("/config"));
             t.folder(configHome + QStringLiteral("/Vantrel"), 0500);
             home = t.folder(t.base + QStringLiteral("/home"));
             store = configHome + QStringLiteral("/Vantrel/Vantrel Setup.ini");
         },
         75, 10630},
        {"a read-only home",
         [](ProgramStart& t, QString& configHome, QString& home, QString& store) {
             configHome = QString();
             home = t.folder(t.base + QStringLiteral("/home"), 0500);
             store = home + QStringLiteral("/.config/Vantrel/Vantrel Setup.ini");
         },
         75, 10630},
        {"HOME unset with no XDG_CONFIG_HOME",
         [](ProgramStart&, QString& configHome, QString& home, QString& store) {
             configHome = QString();
             home = QString();
             store = QString();
         },
         76, 10631},
    };
    // Where the store went when no folder was named for it.
    const QString atTheRoot = QStringLiteral("/.config/Vantrel/Vantrel Setup.ini");
    const bool atTheRootBefore = QFileInfo::exists(atTheRoot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(base).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(base));
        QString configHome, home, store;
        c.setUp(*this, configHome, home, store);
        const QString programDir = folder(base + QStringLiteral("/program"));
        const ProgramRun r = run(programDir, settingsFile(), environment(configHome, home));

        EXPECT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.joined());
        EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(r.joined());
        EXPECT_TRUE(r.normalExit);
        EXPECT_EQ(r.exitCode, 0);
        for (const QString& line : r.lines)
            EXPECT_FALSE(line.startsWith(u"window up:")) << qPrintable(line);
        const QString logged = errorLog(programDir + QStringLiteral("/VANTRELDB"));
        const QStringList pairs = store.isEmpty() ? QStringList{QStringLiteral("$Key"), QStringLiteral("Program Directory")}
                                                  : QStringList{QStringLiteral("$Key"), QStringLiteral("Program Directory"),
                                                                QStringLiteral("$File"), store};
        EXPECT_TRUE(logged.contains(QStringLiteral("Error %1: ").arg(c.number) + text(c.text, pairs))) << qPrintable(logged);
        EXPECT_TRUE(logged.contains(QStringLiteral("Vantrelwc:Main Registry:SaveSetting "))) << qPrintable(logged);
        if (!store.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(store));
        }
        EXPECT_EQ(QFileInfo::exists(atTheRoot), atTheRootBefore);
    }
}

// A cache folder too long for the project's database is refused at start-up,
// before anything is fetched into it, naming the folder, the limit and the
// settings file; a folder that fits opens, and so does a short cache folder
// named by database_home for a long start folder.
TEST_F(ProgramStart, ALongCacheFolderOpensOrIsRefusedAtStartUp)
{
    struct Case {
        const char* name;
        qsizetype startFolderBytes;
        bool shortCacheFolder; // database_home names one
        bool opens;
    } cases[] = {
        {"a start folder of 440 bytes", 440, false, true},
        {"a start folder of 600 bytes", 600, false, false},
        {"a start folder of 4050 bytes", 4050, false, false},
        {"a start folder of 4050 bytes with a short cache folder", 4050, true, true},
    };
    // The engine's full path of the database being made, and of its journal.
    const QByteArray belowCache = "/DEMO/DEMO.mdb.creating-journal";
    constexpr qsizetype limit = 512;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(base).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(base));
        const QString programDir = folder(LongFolder(base, c.startFolderBytes));
        ASSERT_EQ(QFile::encodeName(programDir).size(), c.startFolderBytes);
        const QString cache = c.shortCacheFolder ? base + QStringLiteral("/cache") : programDir + QStringLiteral("/VANTRELDB");
        const QString ini = settingsFile(c.shortCacheFolder ? cache : QString());
        const ProgramRun r = run(programDir, ini, environment(base + QStringLiteral("/config"), base));

        if (c.opens) {
            EXPECT_TRUE(r.lines.contains(u"list shown")) << qPrintable(r.joined());
            EXPECT_TRUE(r.lines.contains(u"ended: 0")) << qPrintable(r.joined());
            EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/DEMO/DEMO.mdb")).isFile());
            continue;
        }
        const qsizetype length = QFile::encodeName(cache).size() + belowCache.size();
        const QString refusal =
            text(10632, {QStringLiteral("$Folder"), cache, QStringLiteral("$Project"), QStringLiteral("DEMO"),
                         QStringLiteral("$Length"), QString::number(length), QStringLiteral("$Limit"),
                         QString::number(limit), QStringLiteral("$Most"),
                         QString::number(limit - (belowCache.size())), QStringLiteral("$File"), ini});
        const QString shown = QStringLiteral("error window: Error 75: ") + refusal;
        bool told = false;
        for (const QString& line : r.lines)
            told = told || line.startsWith(shown);
        EXPECT_TRUE(told) << qPrintable(r.joined());
        EXPECT_FALSE(r.lines.contains(u"list shown"));
        EXPECT_TRUE(r.normalExit);
        // Nothing fetched, nor a folder made for it.
        EXPECT_FALSE(QFileInfo::exists(cache)) << qPrintable(r.joined());
    }
}

// A project subdirectory on the command line that cannot name one folder
// below the cache is refused at start-up for what it is, not as too long.
TEST_F(ProgramStart, AProjectFolderThatCannotBeOneIsRefusedForWhatItIs)
{
    for (const char* subdir : {"../../../../../x", ".."}) {
        SCOPED_TRACE(subdir);
        ASSERT_TRUE(QDir(base).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(base));
        const QString programDir = folder(base + QStringLiteral("/program"));
        const QString cache = programDir + QStringLiteral("/VANTRELDB");
        const ProgramRun r = run(programDir, settingsFile(), environment(base + QStringLiteral("/config"), base),
                                 {QStringLiteral("/p"), QString::fromLatin1(subdir)});
        // The command line gives the subdirectory in capitals.
        QString reason = text(3162, {QStringLiteral("$ProjectSubDir"), QString::fromLatin1(subdir).toUpper()});
        if (QByteArray(subdir).contains('/'))
            reason += QStringLiteral("\r\n\r\n") + text(3146, {QStringLiteral("$Chars"), QStringLiteral(";\\/:*?\"<>|&+#&=")});
        const QString shown = QStringLiteral("error window: Error 75: ") + reason.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        bool told = false;
        for (const QString& line : r.lines)
            told = told || line.startsWith(shown);
        EXPECT_TRUE(told) << qPrintable(r.joined());
        EXPECT_FALSE(r.joined().contains(QLatin1String("too long"))) << qPrintable(r.joined());
        EXPECT_FALSE(r.lines.contains(u"list shown"));
        EXPECT_TRUE(r.normalExit);
        EXPECT_FALSE(QFileInfo::exists(cache)) << qPrintable(r.joined());
    }
}

} // namespace
