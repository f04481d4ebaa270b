// Saving the reports of a list as text files in a folder: the folder checks,
// Stop, replaced and read-only files, the database lock, and the file of one
// report.
#include "core/Local.h"
#include "core/Mutex.h"
#include "output/REPORTS.h"
#include "output/SaveProblemsAsText.h"
#include "tests/output/PrintFixture.h"
#include "tests/support/AccessLists.h"
#include "tests/support/FailingDevice.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/Texts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;
using SaveProblemsAsText::Outcome;

namespace {

class SaveAsText : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (qint32 n : {7, 3, 12}) {
            auto r = PrintProject::report(n, QString("Report %1").arg(n));
            p.store(*r);
        }
    }

    REPORTS::ListRows list(const QStringList& numbers = {"7", "3", "12"}) const
    {
        REPORTS::ListRows rows;
        rows.Rows = [numbers] { return qint32(numbers.size() + 1); };
        rows.NumberText = [numbers](qint32 row) { return numbers.at(row - 1); };
        return rows;
    }

    Outcome save(const QString& folder, const REPORTS::ListRows& rows)
    {
        return SaveProblemsAsText::Save(folder, rows, *p.project, [this] { ++hidden; });
    }

    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // The text the report's file must hold.
    QByteArray expectedText(qint32 number) const
    {
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadShared);
        const auto report = db.GetQxData(number, *p.project);
        db.CloseDb();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        REPORTS::OutputQxToText(buffer, report.get(), p.project.get());
        return buffer.data();
    }

    PrintProject p;
    ScriptedPrompt prompt;
    int hidden = 0;
};

TEST_F(SaveAsText, EveryListedReportGetsItsOwnFile)
{
    const QString folder = p.path("out");
    QDir().mkpath(folder);
    p.writeFile("out/qx7.txt", "an older file"); // replaced without a question
    EXPECT_EQ(save(folder, list()), Outcome::Done);
    EXPECT_EQ(filesIn(folder), (QStringList{"qx12.txt", "qx3.txt", "qx7.txt"}));
    for (qint32 n : {7, 3, 12})
        EXPECT_EQ(p.readFile(QString("out/qx%1.txt").arg(n)).toLatin1(), expectedText(n)) << n;
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(Settings().gstrTextDirectory, folder);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(prompt.progressTexts.first(), folder + "/qx7.txt");
    EXPECT_EQ(prompt.progressTexts.last(), "");
    EXPECT_EQ(prompt.waitDepth, 0);
}

TEST_F(SaveAsText, TheFolderIsCheckedAndCreatedWhenTheUserAgrees)
{
    EXPECT_EQ(save("", list()), Outcome::Beep);

    p.writeFile("afile", "x");
    EXPECT_EQ(save(p.path("afile"), list()), Outcome::StayOpen);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(6602, {"$TextDir", p.path("afile")}));
    EXPECT_EQ(prompt.asked[0].title, text(6603));

    prompt.asked.clear();
    prompt.msgBoxAnswers = {Vb::vbNo};
    EXPECT_EQ(save(p.path("new"), list()), Outcome::StayOpen);
    EXPECT_FALSE(QFileInfo::exists(p.path("new")));
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(6604, {"$TextDir", p.path("new")}));
    EXPECT_TRUE(Settings().gstrTextDirectory.isEmpty());

    // Yes: the folder is made even for an empty list, and remembered.
    prompt.msgBoxAnswers = {Vb::vbYes};
    EXPECT_EQ(save(p.path("new"), list({})), Outcome::Done);
    EXPECT_TRUE(QFileInfo(p.path("new")).isDir());
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(p.path("new")).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u) << "made the user's alone, as the files in it are";
    EXPECT_TRUE(filesIn(p.path("new")).isEmpty());
    EXPECT_EQ(Settings().gstrTextDirectory, p.path("new"));

    // The folders above it that are missing are made with it, each the
    // user's alone, and the reports written there.
    prompt.asked.clear();
    prompt.msgBoxAnswers = {Vb::vbYes};
    EXPECT_EQ(save(p.path("no/such/folder"), list()), Outcome::Done);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(6604, {"$TextDir", p.path("no/such/folder")}));
    EXPECT_EQ(filesIn(p.path("no/such/folder")), (QStringList{"qx12.txt", "qx3.txt", "qx7.txt"}));
    for (const char* made : {"no", "no/such", "no/such/folder"}) {
        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(p.path(made)).constData(), &folder), 0) << made;
        EXPECT_EQ(folder.st_mode & 07777, 0700u) << made;
    }
    EXPECT_EQ(Settings().gstrTextDirectory, p.path("no/such/folder"));

    // A folder that cannot be made (a file stands above it) is an error,
    // shown, and the dialog closes.
    prompt.asked.clear();
    prompt.msgBoxAnswers = {Vb::vbYes};
    EXPECT_EQ(save(p.path("afile/no/such"), list()), Outcome::Done);
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_TRUE(prompt.asked[1].text.startsWith("76: ")) << prompt.asked[1].text.toStdString();
    EXPECT_EQ(prompt.asked[1].title, text(6605));
}

// The settings file keeps the text folder in its code page, on one line: a
// folder it cannot hold would be remembered as another (a line break as a
// setting of its own), so it is not remembered; the files are written all
// the same.
TEST_F(SaveAsText, AFolderTheSettingsFileCannotKeepIsWrittenNotRemembered)
{
    const QString folders[] = {p.path(QStringLiteral("\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b")),
                               p.path(QStringLiteral("cafe\u0301")), p.path(QStringLiteral("out\nuser=eve")),
                               p.path(QStringLiteral("out\r"))};
    for (const QString& folder : folders) {
        QDir().mkpath(folder);
        prompt.asked.clear();
        hidden = 0;
        EXPECT_EQ(save(folder, list()), Outcome::Done);
        EXPECT_EQ(filesIn(folder).size(), list().Rows() - 1);
        EXPECT_TRUE(prompt.asked.isEmpty());
        EXPECT_TRUE(Settings().gstrTextDirectory.isEmpty());
        EXPECT_EQ(hidden, 1);
    }
    const QString kept = p.path(QStringLiteral("caf\u00e9"));
    QDir().mkpath(kept);
    EXPECT_EQ(save(kept, list()), Outcome::Done);
    EXPECT_EQ(Settings().gstrTextDirectory, kept);
}

TEST_F(SaveAsText, StopEndsTheRunBeforeTheNextFile)
{
    const QString folder = p.path("out");
    QDir().mkpath(folder);
    prompt.progressAnswers = {"Cancel"};
    EXPECT_EQ(save(folder, list()), Outcome::Done);
    EXPECT_TRUE(filesIn(folder).isEmpty());

    prompt.progressAnswers = {"", "", "Cancel"};
    EXPECT_EQ(save(folder, list()), Outcome::Done);
    EXPECT_EQ(filesIn(folder), (QStringList{"qx3.txt", "qx7.txt"}));
}

// The list's window closed (or the list was filled anew) while the files
// were written: the user learns how far the run came.
TEST_F(SaveAsText, AListThatLosesItsRowsEndsTheRunWithAMessage)
{
    const QString folder = p.path("out");
    QDir().mkpath(folder);
    REPORTS::ListRows rows = list();
    int asked = 0;
    // Asked once at the start and once per row: gone before the third row.
    rows.Rows = [&asked] { return ++asked <= 3 ? 4 : 0; };
    EXPECT_EQ(save(folder, rows), Outcome::Done);
    EXPECT_EQ(filesIn(folder), (QStringList{"qx3.txt", "qx7.txt"}));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text,
              "18: " + Local::ResolveLocString(6607, {"$Written", "2", "$Total", "3", "$TextDir", folder}));
    EXPECT_EQ(prompt.asked[0].title, text(6605));
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_EQ(prompt.progressTexts.last(), "");
}

TEST_F(SaveAsText, AFailureIsShownAndKeepsTheFilesWrittenBeforeIt)
{
    const QString folder = p.path("out");
    QDir().mkpath(folder);
    // A folder stands where the second file should go.
    QDir().mkpath(p.path("out/qx3.txt"));
    EXPECT_EQ(save(folder, list()), Outcome::Done);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith("75: ")) << prompt.asked[0].text.toStdString();
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_EQ(filesIn(folder), QStringList{"qx7.txt"});
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_EQ(prompt.progressTexts.last(), "");

    // A report the database does not hold, which no server here can give:
    // named at the end as not in the local copy, with why, the others written.
    prompt.asked.clear();
    QDir(p.path("out/qx3.txt")).removeRecursively();
    EXPECT_EQ(save(folder, list({"404", "3"})), Outcome::Done);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith(text(10772, {"$TextDir", folder, "$QxNumbers", "404"}) + "\r\n\r\n"))
        << prompt.asked[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(p.path("out/qx404.txt")));
    EXPECT_TRUE(QFileInfo(p.path("out/qx3.txt")).isFile());
}

TEST_F(SaveAsText, AReadOnlyFileIsNotReplaced)
{
    // Renaming over a file would replace even a read-only one.
    p.writeFile("qx7.txt", "protected");
    const QString path = p.path("qx7.txt");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    if (QFileInfo(path).isWritable()) {
        GTEST_SKIP() << "this user may write any file";
    }
    auto r = PrintProject::report(7);
    const VanError e = raisedBy([&] { SaveProblemsAsText::WriteReportFile(path, *r, *p.project); });
    EXPECT_EQ(e.Number, VbErr::PermissionDenied);
    EXPECT_EQ(p.readFile("qx7.txt"), "protected");
}

TEST_F(SaveAsText, ReportsAreReadUnderTheDatabaseLock)
{
    const QString folder = p.path("out");
    QDir().mkpath(folder);
    ASSERT_TRUE(Mutex::MutexTryLock(p.project->MdbPathname()));
    EXPECT_EQ(save(folder, list()), Outcome::Done);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(prompt.asked.size(), 1); // one warning, and the run ends
    EXPECT_TRUE(RunState().gblnStopUpdate);
    Mutex::MutexUnlock(p.project->MdbPathname());

    // The lock is given back after each read.
    EXPECT_EQ(save(folder, list()), Outcome::Done);
    EXPECT_EQ(filesIn(folder).size(), 3);
    EXPECT_TRUE(Mutex::MutexTryLock(p.project->MdbPathname()));
    Mutex::MutexUnlock(p.project->MdbPathname());
}

// The exported reports are the project's: each file is its owner's alone,
// and a link found in a file's place (another user's, in a shared folder)
// is never written through, whether one report is saved or a whole list.
// Another user's file can be made only by root, as CI runs the tests.
TEST_F(SaveAsText, ExportsAreTheUsersAloneAndNeverWrittenThroughALink)
{
    const QString folder = p.path("shared");
    const QString secret = p.path("private.txt");
    QDir().mkpath(folder);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the list" : "one report");
        p.writeFile("private.txt", "the user's secret");
        for (const char* name : {"qx7.txt", "qx3.txt", "qx12.txt"})
            QFile::remove(folder + "/" + name);
        ASSERT_TRUE(QFile::link(secret, folder + "/qx7.txt"));
        p.writeFile("shared/qx3.txt", "an older file others could read");
        ASSERT_EQ(::chmod(QFile::encodeName(folder + "/qx3.txt").constData(), 0644), 0);
        if (whole) {
            EXPECT_EQ(save(folder, list()), Outcome::Done);
            EXPECT_TRUE(prompt.asked.isEmpty());
        } else {
            for (qint32 n : {7, 3, 12})
                SaveProblemsAsText::WriteReportFile(folder + QString("/qx%1.txt").arg(n), *PrintProject::report(n), *p.project);
        }
        EXPECT_EQ(p.readFile("private.txt"), "the user's secret");
        for (qint32 n : {7, 3, 12}) {
            const QString path = folder + QString("/qx%1.txt").arg(n);
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << n;
            EXPECT_EQ(mode(path), 0600u) << n;
            if (whole) {
                EXPECT_EQ(p.readFile(QString("shared/qx%1.txt").arg(n)).toLatin1(), expectedText(n)) << n;
            }
        }
    }

    if (::geteuid() != 0)
        return;
    // Another user's file would stay readable to that user: not written into.
    p.writeFile("shared/qx7.txt", "theirs");
    ASSERT_EQ(::chmod(QFile::encodeName(folder + "/qx7.txt").constData(), 0666), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder + "/qx7.txt").constData(), 65534, 65534), 0);
    EXPECT_EQ(save(folder, list({"7"})), Outcome::Done);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith(QString::number(VbErr::PermissionDenied) + ": ")) << prompt.asked[0].text.toStdString();
    EXPECT_EQ(p.readFile("shared/qx7.txt"), "theirs");
}

// A link of the user's own in a folder of the user's own, leading to a
// file of the user's kept elsewhere (a folder that is synchronised), is
// written through, whether one report is saved or a whole list: the file
// there gets the report and keeps its mode, and the link stays. A link
// leading into a folder others may write is replaced as before.
TEST_F(SaveAsText, AnExportGoesThroughTheUsersOwnLinkInTheUsersOwnFolder)
{
    const QString folder = p.path("mine");
    const QString sync = p.path("mine/sync");
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    for (const bool whole : {false, true}) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::string(whole ? "the list" : "one report") + (shared ? ", into a shared folder" : ""));
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(sync));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(sync).constData(), shared ? 0777 : 0755), 0);
            p.writeFile("mine/sync/qx7.txt", "an older export");
            ASSERT_EQ(::chmod(QFile::encodeName(sync + "/qx7.txt").constData(), 0640), 0);
            ASSERT_TRUE(QFile::link("sync/qx7.txt", folder + "/qx7.txt"));
            if (whole) {
                EXPECT_EQ(save(folder, list({"7"})), Outcome::Done);
                EXPECT_TRUE(prompt.asked.isEmpty());
            } else {
                clsProjectDB db;
                db.OpenDb(p.project->MdbPathname(), dbReadShared);
                const auto report = db.GetQxData(7, *p.project);
                db.CloseDb();
                SaveProblemsAsText::WriteReportFile(folder + "/qx7.txt", *report, *p.project);
            }
            EXPECT_EQ(QFileInfo(folder + "/qx7.txt").isSymLink(), !shared);
            EXPECT_EQ(p.readFile("mine/sync/qx7.txt").toLatin1(), shared ? QByteArray("an older export") : expectedText(7));
            EXPECT_EQ(p.readFile("mine/qx7.txt").toLatin1(), expectedText(7));
            EXPECT_EQ(mode(sync + "/qx7.txt"), 0640u);
            if (shared) {
                EXPECT_EQ(mode(folder + "/qx7.txt"), 0600u);
            }
        }
    }
}

// Another user may link a file of the user's under a report's file name in
// a shared folder (a hard link, where the system lets anyone make one): the
// name is given a file of its own, and the user's file keeps its text and
// its mode, for the list and for one report alike.
TEST_F(SaveAsText, AFileOfMoreNamesIsReplacedNotWrittenInto)
{
    const QString folder = p.path("shared");
    const QString precious = p.path("precious.txt");
    QDir().mkpath(folder);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "the list" : "one report");
        p.writeFile("precious.txt", "the user's own text");
        ASSERT_EQ(::chmod(QFile::encodeName(precious).constData(), 0644), 0);
        QFile::remove(folder + "/qx7.txt");
        ASSERT_EQ(::link(QFile::encodeName(precious).constData(), QFile::encodeName(folder + "/qx7.txt").constData()), 0);
        if (whole) {
            EXPECT_EQ(save(folder, list({"7"})), Outcome::Done);
            EXPECT_TRUE(prompt.asked.isEmpty());
        } else {
            SaveProblemsAsText::WriteReportFile(folder + "/qx7.txt", *PrintProject::report(7), *p.project);
        }
        EXPECT_EQ(p.readFile("precious.txt"), "the user's own text");
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(precious).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(info.st_nlink, 1u);
        if (whole) {
            EXPECT_EQ(p.readFile("shared/qx7.txt").toLatin1(), expectedText(7));
        }
    }
}

// One report's file is rewritten as every file is (SaveFile): a disk that
// fails at a write or at the commit raises, and the old file stays whole.
TEST_F(SaveAsText, AFailingDiskKeepsTheOldFileOfOneReport)
{
    const QString path = p.path("qx7.txt");
    for (const auto at : {FailingDevice::FailAt::Write, FailingDevice::FailAt::Commit}) {
        p.writeFile("qx7.txt", "the old text");
        FailingDevice::Install(0, at);
        const VanError e = raisedBy([&] { SaveProblemsAsText::WriteReportFile(path, *PrintProject::report(7), *p.project); });
        SaveFile::SetFactory({});
        EXPECT_NE(e.Number, 0);
        EXPECT_EQ(p.readFile("qx7.txt"), "the old text");
    }
}

// The dialog starts in TEMP when it is a folder of the user's own that no
// other user can change; else in the documents folder when that is one,
// else in the home folder. The session's runtime folder, emptied at logout,
// is never offered.
TEST_F(SaveAsText, TheDefaultFolderIsTheUsersOwn)
{
    const QString home = p.path("home");
    const QString documents = home + "/Documents";
    const QString runtime = p.path("runtime");
    const QString own = p.path("temp");
    const QString shared = p.path("tmp");
    const QString theirs = p.path("theirs");
    const QString team = p.path("team");
    for (const QString& folder : {documents, runtime, runtime + "/sub", own, shared, theirs, team})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // Shared with a colleague through its access list, its mode showing only the list's mask.
    ASSERT_TRUE(AccessLists::Set(team, "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    }
    const QStringList kept{"TEMP", "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};
    QHash<QString, QByteArray> before;
    for (const QString& name : kept)
        before[name] = qgetenv(name.toLatin1());
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    struct Case {
        const char* name;
        QString temp;
        mode_t documentsMode;
        QString offered;
    } cases[] = {
        {"TEMP the user's own", own, 0700, own},
        {"TEMP shared, as the system's temporary folder", shared, 0700, documents},
        {"TEMP shared through its access list", team, 0700, documents},
        {"no TEMP", QString(), 0755, documents},
        {"TEMP the runtime folder", runtime, 0700, documents},
        {"TEMP in the runtime folder", runtime + "/sub", 0700, documents},
        {"TEMP another user's", theirs, 0700, root ? documents : theirs},
        {"TEMP shared, documents others may write", shared, 0777, home},
        {"TEMP shared, no documents folder", shared, 0, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.temp == theirs && !root)
            continue;
        if (c.temp.isEmpty())
            qunsetenv("TEMP");
        else
            qputenv("TEMP", QFile::encodeName(c.temp));
        QDir(documents).removeRecursively();
        if (c.documentsMode) {
            ASSERT_TRUE(QDir().mkpath(documents));
            ASSERT_EQ(::chmod(QFile::encodeName(documents).constData(), c.documentsMode), 0);
        }
        EXPECT_EQ(SaveProblemsAsText::DefaultFolder(), c.offered);
    }
    for (const QString& name : kept) {
        if (before[name].isNull())
            qunsetenv(name.toLatin1());
        else
            qputenv(name.toLatin1(), before[name]);
    }
}

} // namespace
