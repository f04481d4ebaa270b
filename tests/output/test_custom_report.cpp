// The report list file and the report entries of the Reports menus.
#include "tests/model/SavedQueryFixtures.h"

#include "model/ClientSubs_Forms.h"
#include "output/CustomReport.h"
#include "tests/support/Account.h"
#include "tests/support/LoopImage.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestHelpers.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "startup/INIT.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

class ReportList : public SavedQueryTest {
protected:
    void SetUp() override
    {
        SavedQueryTest::SetUp();
        CustomReport::gcolReports().Clear();
    }
    void TearDown() override
    {
        CustomReport::gcolReports().Clear();
        SavedQueryTest::TearDown();
    }
    QStringList names() const
    {
        QStringList out;
        for (const QString& n : CustomReport::gcolReports())
            out << n;
        return out;
    }
};

TEST_F(ReportList, ReadingTheFile)
{
    QByteArray many;
    for (int i = 1; i <= 35; ++i)
        many += "R" + QByteArray::number(i) + ".rpt\r\n";
    const struct {
        const char* name;
        QByteArray content;
        QStringList expected;
    } cases[] = {
        {"names close up over empty lines", "Open.rpt\r\n\r\nClosed.RPT\r\n", {"Open", "Closed"}},
        {"the last four characters go, lines are not trimmed", "Week.rpt \r\n", {"Week."}},
        {"every entry is taken, past the menu's 30 too", many, [] {
             QStringList l;
             for (int i = 1; i <= 35; ++i)
                 l << QString("R%1").arg(i);
             return l;
         }()},
        {"duplicates stay", "A.rpt\r\nA.rpt\r\n", {"A", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomReport::gcolReports().Clear();
        writeFile("reports.cfg", c.content);
        CustomReport::ReadReportCfg(file("reports.cfg"));
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(ReportList, AMissingFileAddsNothingAndAShortLineFails)
{
    CustomReport::ReadReportCfg(file("none.cfg"));
    EXPECT_TRUE(names().isEmpty());

    writeFile("reports.cfg", "Good.rpt\r\nabc\r\nLater.rpt\r\n");
    const VanError e = raisedBy([&] { CustomReport::ReadReportCfg(file("reports.cfg")); });
    EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    EXPECT_EQ(e.Source, "CustomReport:ReadReportCfg ");
    EXPECT_EQ(names(), QStringList({"Good"}));
}

TEST_F(ReportList, MenusOfEveryListWindowFollowTheList)
{
    FakeListWindow a, b;
    FakeReportWindow report;
    ClientSubs::AddForm(a);
    ClientSubs::AddForm(report);
    ClientSubs::AddForm(b);
    for (int i = 1; i <= 31; ++i)
        CustomReport::gcolReports().Add(QString("R%1").arg(i));
    CustomReport::SetReportMenu();
    for (FakeListWindow* w : {&a, &b}) {
        EXPECT_TRUE(w->reportSep.visible);
        EXPECT_EQ(w->visibleSlots(w->reportSaved).size(), 30);
        EXPECT_EQ(w->reportSaved[29].caption, "R30");
    }

    CustomReport::gcolReports().Clear();
    CustomReport::gcolReports().Add(QString("Only"));
    CustomReport::SetReportMenu();
    EXPECT_EQ(a.visibleSlots(a.reportSaved), QStringList({"1:Only"}));

    CustomReport::gcolReports().Clear();
    CustomReport::SetReportMenu();
    EXPECT_FALSE(b.reportSep.visible);
    EXPECT_TRUE(b.visibleSlots(b.reportSaved).isEmpty());
}

// The list is shared: a line this client does not offer is another user's
// entry, so it is logged, left out of the menu and written back as it was
// read, where it stood, whatever the names around it went through.
TEST_F(ReportList, NamesThatAreNoSafeFileNamesAreLeftOutAndLogged)
{
    Settings().gstrDatabaseHome = file("cache");
    QDir().mkpath(Settings().gstrDatabaseHome);
    const QByteArray content = "Good.rpt\r\n..\\..\\evil.rpt\r\nsub/dir.rpt\r\nquo\"te.rpt\r\n"
                               "C:name.rpt\r\nup..up.rpt\r\nbell\x07.rpt\r\nR&D weekly.rpt\r\nBob's.rpt\r\n"
                               "...rpt\r\nQ1..Q4 totals.rpt\r\n";
    writeFile("reports.cfg", content);
    CustomReport::ReadReportCfg(file("reports.cfg"));
    // ".." is refused only as a whole name.
    EXPECT_EQ(names(), QStringList({"Good", "up..up", "R&D weekly", "Bob's", "Q1..Q4 totals"}));
    QFile log(file("cache/VantrelErrors.Log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromLatin1(log.readAll());
    EXPECT_EQ(logged.count("CustomReport:ReadReportCfg"), 6);
    EXPECT_TRUE(logged.contains("sub/dir"));

    // Unchanged, the file is written back as it was read.
    CustomReport::SaveReportCfg(file("again.cfg"));
    EXPECT_EQ(readFile("again.cfg").toLatin1(), content);

    // Moved and deleted names: the lines not offered stay after the names they followed.
    auto& reports = CustomReport::gcolReports();
    reports.Clear();
    for (const char* n : {"up..up", "Good", "R&D weekly", "Q1..Q4 totals"})
        reports.Add(QString(n));
    CustomReport::SaveReportCfg(file("reports.cfg"));
    EXPECT_EQ(readFile("reports.cfg").toLatin1(),
              QByteArray("up..up.rpt\r\n..\\..\\evil.rpt\r\nsub/dir.rpt\r\nquo\"te.rpt\r\nC:name.rpt\r\n"
                         "Good.rpt\r\nbell\x07.rpt\r\nR&D weekly.rpt\r\nQ1..Q4 totals.rpt\r\n...rpt\r\n"));

    // A new read holds only its own lines; a missing file holds none.
    writeFile("reports.cfg", "Only.rpt\r\n");
    reports.Clear();
    CustomReport::ReadReportCfg(file("reports.cfg"));
    CustomReport::SaveReportCfg(file("reports.cfg"));
    EXPECT_EQ(readFile("reports.cfg"), "Only.rpt\r\n");
    writeFile("reports.cfg", content);
    CustomReport::ReadReportCfg(file("reports.cfg"));
    reports.Clear();
    CustomReport::ReadReportCfg(file("gone.cfg"));
    CustomReport::SaveReportCfg(file("reports.cfg"));
    EXPECT_EQ(readFile("reports.cfg"), "\r\n");
}

TEST_F(ReportList, SavingWritesEveryNameAndAnEmptyListAsOneEmptyLine)
{
    for (const char* n : {"Open", "Closed", "Open"})
        CustomReport::gcolReports().Add(QString(n));
    for (int i = 1; i <= 29; ++i)
        CustomReport::gcolReports().Add(QString("More %1").arg(i));
    CustomReport::SaveReportCfg(file("reports.cfg"));
    QFile f(file("reports.cfg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("Open.rpt\r\nClosed.rpt\r\nOpen.rpt\r\nMore 1.rpt\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 32); // a 31st name and more are written, and read back
    CustomReport::gcolReports().Clear();
    CustomReport::ReadReportCfg(file("reports.cfg"));
    EXPECT_EQ(names().size(), 32);
    CustomReport::SaveReportCfg(file("again.cfg"));
    EXPECT_EQ(readFile("again.cfg").toLatin1(), bytes);

    // An emptied list is a file the server can be sent, read back as no report.
    CustomReport::gcolReports().Clear();
    CustomReport::SaveReportCfg(file("reports.cfg"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\r\n");
    CustomReport::ReadReportCfg(file("reports.cfg"));
    EXPECT_TRUE(names().isEmpty());

    // A folder that does not exist.
    EXPECT_EQ(raisedBy([&] { CustomReport::SaveReportCfg(file("no/such/reports.cfg")); }).Source,
              "CustomReport:SaveReportCfg ");
}

TEST_F(ReportList, NamesAreFoundIgnoringCase)
{
    CustomReport::gcolReports().Add(QString("Open Items"));
    EXPECT_TRUE(CustomReport::IsReportInMenu("OPEN ITEMS"));
    EXPECT_TRUE(CustomReport::IsReportInMenu("open items"));
    EXPECT_FALSE(CustomReport::IsReportInMenu("Open Item"));
    EXPECT_FALSE(CustomReport::IsReportInMenu(""));
}

// A name is found as the list file and the server would store it.
TEST_F(ReportList, NamesAreFoundAsStored)
{
    CustomReport::gcolReports().Add(QString("?????"));
    CustomReport::gcolReports().Add(QString::fromUtf8("Caf\u00e9"));
    const struct {
        const char* name;
        bool found;
    } cases[] = {{"\u0418\u0442\u043e\u0433\u0438", true},
                 {"\u041e\u0442\u0447\u0451\u0442", true},
                 {"\u0418\u0442\u043e\u0433", false},
                 {"CAFE\u0301", true},
                 {"CAF\u00c9", true},
                 {"Cafe", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CustomReport::IsReportInMenu(QString::fromUtf8(c.name)), c.found) << c.name;
}

class ReportRunner : public ReportList {
protected:
    void SetUp() override
    {
        ReportList::SetUp();
        RunState().gstrConnectionState = "Offline"; // the report file is not refreshed
        Settings().gstrDatabaseHome = file("VANTRELDB");
        QDir().mkpath(Settings().gstrDatabaseHome);
    }

    // A runner that writes its arguments, one per line, beside itself.
    void installRunner(const QString& name)
    {
        writeFile(name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
        QFile::setPermissions(file(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString argsWritten()
    {
        // A generous deadline: the runner is started on a machine under load.
        for (int i = 0; i < 1200 && !QFileInfo(file("args.txt")).size(); ++i)
            QThread::msleep(25);
        QThread::msleep(50);
        QFile f(file("args.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<none>");
    }
};

TEST_F(ReportRunner, ThePathAndTheArguments)
{
    const QString runner = QString::fromLatin1(CustomReport::ReportRunnerProgram);
    EXPECT_EQ(CustomReport::ReportRunnerPath(), file(runner));
    writeFile(runner.toUpper(), "x");
    EXPECT_EQ(CustomReport::ReportRunnerPath(), file(runner.toUpper())); // found whatever its letter case
    EXPECT_EQ(CustomReport::ReportRunnerArguments(" /home/pat/VANTERM.INI ", " Demo ", "Open Items.rpt"),
              (QStringList{"/i", "/home/pat/VANTERM.INI", "project=Demo", "report=Open Items.rpt"}));
}

TEST_F(ReportRunner, AnUnsafeNameIsRefusedBeforeAnythingRuns)
{
    installRunner(CustomReport::ReportRunnerProgram);
    EXPECT_EQ(errorOf([] { CustomReport::RunReport("..\\..\\evil", "Demo"); }), VbErr::BadFileNameOrNumber);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("args.txt")));
}

TEST_F(ReportRunner, ARunnerGetsItsArgumentsAndTheSettingsAreWritten)
{
    installRunner(CustomReport::ReportRunnerProgram);
    CustomReport::RunReport("Open items; $(date)", " Demo Project ");
    EXPECT_EQ(argsWritten(), QString("/i\n%1\nproject=Demo Project\nreport=Open items; $(date).rpt\n")
                                 .arg(QDir::cleanPath(file("VANTERM.INI"))));
    EXPECT_TRUE(QFileInfo::exists(file("VANTERM.INI")));
    EXPECT_TRUE(prompt.asked.isEmpty());
}

// The runner lives in the program folder: a settings line naming another
// program is not followed, and is not written back.
TEST_F(ReportRunner, NoSettingNamesAnotherRunner)
{
    writeFile("bin/runner", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    QFile::setPermissions(file("bin/runner"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile("VANTERM.INI", ("user=pat\r\nreport_runner=" + file("bin/runner") + "\r\n").toUtf8());
    INIT::ReadVantermIni();
    EXPECT_EQ(CustomReport::ReportRunnerPath(), file(CustomReport::ReportRunnerProgram));
    CustomReport::RunReport("Open items", "Demo");
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text,
              Local::ResolveLocString(5523, {"$Filename", "\"" + file(CustomReport::ReportRunnerProgram) + "\""}));
    INIT::WriteSettings();
    EXPECT_FALSE(readFile("VANTERM.INI").contains("report_runner"));
    EXPECT_FALSE(QFileInfo::exists(file("bin/started")));
}

// The runner runs as the user: one another user owns, or one a group with
// other members or every user may change, never runs; the refusal names it.
// Another user's file and group can be given only by root, as CI runs the tests.
TEST_F(ReportRunner, ARunnerAnotherUserCouldChangeNeverRuns)
{
    const struct {
        const char* name;
        uid_t owner; // 0: the user's
        gid_t group; // -1: the user's own
        mode_t mode;
    } cases[] = {
        {"another user's", 65534, gid_t(-1), 0755},
        {"a group with other members may write", 0, 65534, 0775},
        {"every user may write", 0, gid_t(-1), 0757},
    };
    const QString runner = file(CustomReport::ReportRunnerProgram);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != gid_t(-1)) && ::geteuid() != 0)
            continue;
        QFile::remove(file("args.txt"));
        installRunner(CustomReport::ReportRunnerProgram);
        ASSERT_EQ(::chown(QFile::encodeName(runner).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(runner).constData(), c.mode), 0);
        const VanError e = raisedBy([] { CustomReport::RunReport("Open items", "Demo"); });
        EXPECT_EQ(e.Number, VbErr::PermissionDenied);
        EXPECT_EQ(e.Description, Local::ResolveLocString(10201, {"$File", QDir::toNativeSeparators(runner)}));
        EXPECT_FALSE(QFileInfo::exists(file("args.txt")));
    }
}

// The runner reached through links of the user's own, each leading by
// folders of the user's own, runs as the user, started by the path it leads
// to.
TEST_F(ReportRunner, ARunnerReachedThroughTheUsersOwnLinksRuns)
{
    writeFile("bin/runner", "#!/bin/sh\necho \"$0\" > '" + QFile::encodeName(file("ran")) + "'\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file("bin/runner")).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(file("mine")));
    ASSERT_EQ(::chmod(QFile::encodeName(file("mine")).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link("../bin/runner", file("mine/sc")));
    ASSERT_TRUE(QFile::link("mine/sc", file(CustomReport::ReportRunnerProgram)));
    CustomReport::RunReport("Open items", "Demo");
    EXPECT_TRUE(prompt.asked.isEmpty());
    for (int i = 0; i < 1200 && !QFileInfo(file("ran")).size(); ++i)
        QThread::msleep(25);
    EXPECT_EQ(readFile("ran").trimmed(), QFileInfo(file("bin/runner")).canonicalFilePath());
}

// The runner reached through a link in another user's folder never runs,
// even while that link leads to the user's own program: that user could
// point it at his own script between the check and the start (here while
// the settings file is written, which is before the check now), or swap it
// between his script and nothing while the user tries again and again. The
// refusal names the user's link. Another user's folder can be made only by
// root, as CI runs the tests.
TEST_F(ReportRunner, ARunnerReachedThroughAnotherUsersLinkNeverRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the test's folder to another user";
    constexpr uid_t other = 65534;
    writeFile("bin/runner", "#!/bin/sh\necho ran > '" + QFile::encodeName(file("ran")) + "'\n");
    ASSERT_EQ(::chmod(QFile::encodeName(file("bin/runner")).constData(), 0700), 0);
    // The other user's folder, his script, and his link to the user's program.
    const QString team = file("team");
    writeFile("team/script", "#!/bin/sh\necho theirs > '" + QFile::encodeName(file("theirs")) + "'\n");
    ASSERT_TRUE(QFile::link(file("bin/runner"), file("team/sc")));
    for (const QString& path : {team, file("team/script"), file("team/sc")})
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), other, other), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file("team/script")).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(file("team/sc"), file(CustomReport::ReportRunnerProgram)));
    const QString refusal = Local::ResolveLocString(
        10202, {"$Link", QDir::toNativeSeparators(file(CustomReport::ReportRunnerProgram))});
    const auto pointAt = [&](const QString& target) {
        const QByteArray link = QFile::encodeName(file("team/sc.new"));
        QFile::remove(file("team/sc.new"));
        return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0
               && ::lchown(link.constData(), other, other) == 0
               && ::rename(link.constData(), QFile::encodeName(file("team/sc")).constData()) == 0;
    };

    // Pointed at his script while the settings are written.
    bool swapped = false;
    SaveFile::SetFactory([&](const QString& path) {
        if (!swapped)
            swapped = pointAt(file("team/script"));
        return std::make_unique<QSaveFile>(path);
    });
    const VanError e = raisedBy([] { CustomReport::RunReport("Open items", "Demo"); });
    SaveFile::SetFactory({});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(e.Number, VbErr::PermissionDenied);
    EXPECT_EQ(e.Description, refusal);

    // His link swapped between his script and nothing, all the time.
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        for (bool there = true; !stop; there = !there) {
            if (there)
                pointAt(file("team/script"));
            else
                QFile::remove(file("team/sc"));
            QThread::usleep(300);
        }
    });
    for (int i = 0; i < 60; ++i) {
        prompt.asked.clear();
        const qint32 number = errorOf([] { CustomReport::RunReport("Open items", "Demo"); });
        EXPECT_TRUE(number == VbErr::PermissionDenied || (number == 0 && prompt.asked.size() == 1)) << number;
    }
    stop = true;
    swapper.join();
    // Anything started is given a generous while to leave its mark.
    QThread::msleep(1000);
    EXPECT_FALSE(QFileInfo::exists(file("theirs")));
    EXPECT_FALSE(QFileInfo::exists(file("ran")));
}

// The error running a report raises; none (0) when it raises none.
VanError runReport()
{
    try {
        CustomReport::RunReport("Open items", "Demo");
    } catch (const VanError& e) {
        return e;
    }
    return VanError(0, {});
}

// A runner on a filesystem mounted from an image file another account owns
// is that account's: it rewrites the program's blocks in the image and the
// next run starts that, whatever owners and modes the filesystem shows and
// whether it is mounted read-only or not. It never runs, the refusal naming
// the image; one on an image only root (here the user) can change runs, in
// the user's own folder and in root's. Only root may mount, as CI runs the
// tests.
TEST_F(ReportRunner, ARunnerOnAnImageAnotherAccountCanWriteNeverRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a filesystem image";
    const Account other(QStringLiteral("vtimg%1").arg(::getpid()));
    if (!other.Made())
        GTEST_SKIP() << "no throw-away account could be made (useradd)";
    struct Case {
        uid_t imageOwner;
        mode_t imageMode;
        bool readOnly;
        mode_t folderMode;
        bool runs;
    };
    QList<Case> cases;
    for (const bool readOnly : {true, false})
        for (const mode_t folderMode : {mode_t(0700), mode_t(0755)}) {
            cases.append({other.Uid(), 0600, readOnly, folderMode, false});
            cases.append({other.Uid(), 0644, readOnly, folderMode, false});
            cases.append({0, 0600, readOnly, folderMode, true});
        }
    int n = 0;
    for (const Case& c : std::as_const(cases)) {
        SCOPED_TRACE(QStringLiteral("image of %1, mode %2, %3, folder mode %4")
                         .arg(c.imageOwner)
                         .arg(c.imageMode, 0, 8)
                         .arg(c.readOnly ? "read-only" : "read-write")
                         .arg(c.folderMode, 0, 8)
                         .toStdString());
        const QString content = file(QStringLiteral("content%1").arg(++n));
        const QString mountedAt = file(QStringLiteral("mnt%1").arg(n));
        writeFile(QStringLiteral("content%1/p/prog").arg(n),
                  "#!/bin/sh\necho ran > '" + QFile::encodeName(file("ran")) + "'\n");
        ASSERT_EQ(::chmod(QFile::encodeName(content + "/p/prog").constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(content + "/p").constData(), c.folderMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(content).constData(), 0755), 0);
        const QString imageFile = file(QStringLiteral("image%1.ext4").arg(n));
        LoopImage image(content, imageFile, mountedAt, c.imageOwner, c.imageMode, c.readOnly);
        if (!image.Mounted())
            GTEST_SKIP() << image.Why();
        ASSERT_EQ(Paths::OnReadOnlyFilesystem(mountedAt + "/p"), c.readOnly);
        const QString runner = file(CustomReport::ReportRunnerProgram);
        QFile::remove(runner);
        QFile::remove(file("ran"));
        ASSERT_TRUE(QFile::link(mountedAt + "/p/prog", runner));
        prompt.asked.clear();
        const VanError e = runReport();
        EXPECT_TRUE(prompt.asked.isEmpty());
        if (c.runs) {
            EXPECT_EQ(e.Number, 0) << e.Description.toStdString();
            for (int i = 0; i < 1200 && !QFileInfo(file("ran")).size(); ++i)
                QThread::msleep(25);
            EXPECT_EQ(readFile("ran"), "ran\n");
        } else {
            const QString named = Local::ResolveLocString(
                10942, {"$Path", QFileInfo(imageFile).canonicalFilePath()});
            EXPECT_EQ(e.Number, VbErr::PermissionDenied);
            EXPECT_EQ(e.Description, Local::ResolveLocString(10940, {"$Folder", QDir::toNativeSeparators(mountedAt),
                                                                     "$Writer", named}));
            // Anything started is given a while to leave its mark.
            QThread::msleep(500);
            EXPECT_FALSE(QFileInfo::exists(file("ran")));
        }
    }
}

// A second loop device on the image of a runner that only root can change
// reaches the same blocks: given to another account, it is that account's
// way to rewrite the runner, and the runner no longer runs, the refusal
// naming the device; once it is gone the runner runs again.
TEST_F(ReportRunner, ARunnerWhoseImageAnotherAccountReachesThroughASecondLoopDeviceNeverRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a filesystem image and attach loop devices";
    const Account other(QStringLiteral("vtlp%1").arg(::getpid()));
    if (!other.Made())
        GTEST_SKIP() << "no throw-away account could be made (useradd)";
    const QString content = file(QStringLiteral("content"));
    const QString mountedAt = file(QStringLiteral("mnt"));
    writeFile(QStringLiteral("content/p/prog"), "#!/bin/sh\necho ran > '" + QFile::encodeName(file("ran")) + "'\n");
    ASSERT_EQ(::chmod(QFile::encodeName(content + "/p/prog").constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(content + "/p").constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(content).constData(), 0755), 0);
    const QString imageFile = file(QStringLiteral("image.ext4"));
    LoopImage image(content, imageFile, mountedAt, 0, 0600);
    if (!image.Mounted())
        GTEST_SKIP() << image.Why();
    const QString runner = file(CustomReport::ReportRunnerProgram);
    ASSERT_TRUE(QFile::link(mountedAt + "/p/prog", runner));
    const auto run = [&] {
        QFile::remove(file("ran"));
        prompt.asked.clear();
        return runReport();
    };
    const auto ran = [&] {
        for (int i = 0; i < 1200 && !QFileInfo(file("ran")).size(); ++i)
            QThread::msleep(25);
        return readFile("ran");
    };
    EXPECT_EQ(run().Number, 0);
    EXPECT_EQ(ran(), "ran\n");
    {
        const SecondLoop second(imageFile, other.Uid());
        if (!second.Attached())
            GTEST_SKIP() << "a second loop device could not be attached here: " << second.Why();
        const VanError e = run();
        EXPECT_EQ(e.Number, VbErr::PermissionDenied);
        EXPECT_EQ(e.Description,
                  Local::ResolveLocString(10940, {"$Folder", QDir::toNativeSeparators(mountedAt), "$Writer",
                                                  Local::ResolveLocString(10943, {"$Path", second.Node()})}));
        QThread::msleep(500);
        EXPECT_FALSE(QFileInfo::exists(file("ran")));
    }
    EXPECT_EQ(run().Number, 0);
    EXPECT_EQ(ran(), "ran\n");
}

TEST_F(ReportRunner, AMissingRunnerIsReported)
{
    CustomReport::RunReport("Open items", "Demo");
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(5523, {"$Filename", "\"" + file(CustomReport::ReportRunnerProgram) + "\""}));
    EXPECT_EQ(prompt.asked[0].title, Local::ResolveLocString(5378));
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
}

} // namespace
