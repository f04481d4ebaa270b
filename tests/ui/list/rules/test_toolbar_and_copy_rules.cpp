// The toolbar's dispatch, the rules of copying reports to another project,
// and where the HTML report generator is looked for.
#include "core/Globals.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/Account.h"
#include "tests/support/LoopImage.h"
#include "tests/support/PrintQt.h"
#include "ui/list/rules/HtmlReportGenerator.h"
#include "ui/list/rules/ProblemCopy.h"
#include "ui/list/rules/ToolbarCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// ---------------------------------------------------------------- toolbar

TEST(ToolbarCommands, EveryKeyHasItsOwnCommandAndOnlyExactKeysCount)
{
    const QStringList& keys = ToolbarCommands::Keys();
    ASSERT_EQ(keys.size(), 21);
    // Collects the commands found: 21 keys giving 21 different commands means that no two keys
    // share one.
    std::set<ToolbarCommands::Command> seen;
    for (const QString& key : keys) {
        const auto command = ToolbarCommands::CommandOf(key);
        EXPECT_NE(command, ToolbarCommands::Command::None) << key;
        seen.insert(command);
        EXPECT_EQ(ToolbarCommands::CommandOf(key.toLower()), ToolbarCommands::Command::None) << key;
        EXPECT_EQ(ToolbarCommands::CommandOf(key + u' '), ToolbarCommands::Command::None) << key;
    }
    EXPECT_EQ(seen.size(), 21);
    EXPECT_EQ(ToolbarCommands::CommandOf(QString()), ToolbarCommands::Command::None);
    // The first and last key pin down the order of the list, which the set above does not see.
    EXPECT_EQ(keys.first(), "NewProject");
    EXPECT_EQ(keys.last(), "RefreshQuery");
}

TEST(ToolbarCommands, SearchTextMissingOnlyWhenBlank)
{
    EXPECT_TRUE(ToolbarCommands::SearchTextMissing(""));
    EXPECT_TRUE(ToolbarCommands::SearchTextMissing("   "));
    EXPECT_FALSE(ToolbarCommands::SearchTextMissing(" a "));
    // "0" is a text to search for; only blanks count as nothing.
    EXPECT_FALSE(ToolbarCommands::SearchTextMissing("0"));
}

// ---------------------------------------------------------------- copying

std::shared_ptr<clsProjectConfiguration> project(std::initializer_list<std::shared_ptr<clsCustomFieldDefinition>> fields)
{
    auto c = std::make_shared<clsProjectConfiguration>();
    for (const auto& f : fields)
        add(*c, f);
    return c;
}

// The comparison runs one way. Fields of the target that the source lacks, such as Extra, are
// ignored, while each active source field needs a partner of the same name and data type.
TEST(ProblemCopy, ProjectsAreSimilarByTheDataTypesOfTheSourcesActiveFields)
{
    // The last argument of Old deactivates the field. It is never reported as unmatched, not even
    // against a target without any fields.
    const auto source = project({field("Component", FieldTypes::TextChoiceRestricted, "1"),
                                 field("Effort", FieldTypes::Number, "2"), field("Due", FieldTypes::Date, "3"),
                                 field("Old", FieldTypes::Checkbox, "5A", 1)});
    // The unmatched names are expected in the order of the source's fields, joined by a comma and
    // a blank.
    const struct {
        const char* name;
        std::shared_ptr<clsProjectConfiguration> target;
        bool similar;
        QString unmatched;
    } cases[] = {
        // Labels, field types and positions do not count; a text field matches a choice field.
        {"same types",
         project({field("Component", FieldTypes::Text, "4", 0, "Other label"), field("Effort", FieldTypes::Number, "1"),
                  field("Due", FieldTypes::Date, "2"), field("Extra", FieldTypes::Checkbox, "5B")}),
         true, ""},
        // A deactivated target field of the same name and type matches.
        {"deactivated target field",
         project({field("Component", FieldTypes::Text, "1"), field("Effort", FieldTypes::Number, "2", 1),
                  field("Due", FieldTypes::Date, "3")}),
         true, ""},
        {"one missing",
         project({field("Component", FieldTypes::Text, "1"), field("Due", FieldTypes::Date, "3")}), false, "Effort"},
        {"one missing, one of another type",
         project({field("Component", FieldTypes::Text, "1"), field("Due", FieldTypes::Text, "3")}), false,
         "Effort, Due"},
        // Names are compared exactly.
        {"name in other case", project({field("component", FieldTypes::Text, "1"), field("Effort", FieldTypes::Number, "2"),
                                        field("Due", FieldTypes::Date, "3")}),
         false, "Component"},
        {"no custom fields", project({}), false, "Component, Effort, Due"},
    };
    for (const auto& c : cases) {
        QString unmatched;
        EXPECT_EQ(ProblemCopy::VerifyProjectsAreSimilar(*source, *c.target, unmatched), c.similar) << c.name;
        EXPECT_EQ(unmatched, c.unmatched) << c.name;
    }
    // A project without custom fields is similar to any other.
    QString unmatched;
    // The reverse of the last case: with nothing to look for on the source's side, the target's
    // fields do not matter.
    EXPECT_TRUE(ProblemCopy::VerifyProjectsAreSimilar(*project({}), *source, unmatched));
    EXPECT_EQ(unmatched, "");
}

TEST(ProblemCopy, BatchesOfTwentyFive)
{
    using Batches = QList<std::pair<qint32, qint32>>;
    // Turns each batch into a pair so that whole lists can be compared. First and Last count from
    // 1 and both belong to the batch: 26 reports give 1 to 25 and then 26 to 26, and 0 reports
    // give no batch.
    const auto batches = [](qint32 n) {
        Batches out;
        for (const auto& b : ProblemCopy::Batches(n))
            out << std::pair{b.First, b.Last};
        return out;
    };
    EXPECT_EQ(batches(0), Batches{});
    EXPECT_EQ(batches(1), (Batches{{1, 1}}));
    EXPECT_EQ(batches(25), (Batches{{1, 25}}));
    EXPECT_EQ(batches(26), (Batches{{1, 25}, {26, 26}}));
    EXPECT_EQ(batches(50), (Batches{{1, 25}, {26, 50}}));
    EXPECT_EQ(batches(60), (Batches{{1, 25}, {26, 50}, {51, 60}}));
    // Lists longer than a 16-bit count are copied whole.
    const auto many = ProblemCopy::Batches(70001);
    // 70001 is 2800 times 25 plus 1, so one more batch holds the single report left over.
    ASSERT_EQ(many.size(), 2801);
    EXPECT_EQ(many.last().First, 70001);
    EXPECT_EQ(many.last().Last, 70001);
    // Batch index 1310 starts at 1310 times 25 plus 1, that is 32751, and ends at 32775. It spans
    // 32767, the largest signed 16-bit number, where a short counter would go wrong.
    EXPECT_EQ(many[1310].First, 32751);
    EXPECT_EQ(many[1310].Last, 32775);
}

TEST(ProblemCopy, NumbersMayReachButNotPass99999)
{
    // The two arguments are added and the sum may be 99999 at most: 99990 and 9 just fit, 99990
    // and 10 make 100000.
    EXPECT_FALSE(ProblemCopy::PassesMaxNumber(99990, 9));
    EXPECT_TRUE(ProblemCopy::PassesMaxNumber(99990, 10));
    EXPECT_FALSE(ProblemCopy::PassesMaxNumber(99998, 1));
    EXPECT_TRUE(ProblemCopy::PassesMaxNumber(99999, 1));
    EXPECT_FALSE(ProblemCopy::PassesMaxNumber(0, 99999));
    // This is the largest 32-bit number, so the sum must not be formed in 32 bits before it is
    // compared.
    EXPECT_TRUE(ProblemCopy::PassesMaxNumber(2147483647, 1)); // no overflow on a wild reply
}

// The copy list needs only the database home and a project folder below it, so this fixture does
// without a configuration and a database.
class CopyListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetRunState();
        Settings().gstrDatabaseHome = dir.path();
        QDir().mkpath(dir.path() + "/DEMO");
    }
    // Runs before the temporary folder is removed with the fixture, so the settings are never left
    // pointing at a folder that is gone.
    void TearDown() override { ResetSettings(); ResetRunState(); }
    // Gives the raw bytes, because the line endings are part of what is tested.
    QByteArray read(const QString& relative)
    {
        QFile f(dir.path() + u'/' + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(CopyListFile, OneNumberALineEndingInCrLfWrittenAnew)
{
    EXPECT_EQ(ProblemCopy::CopyListContent({17, 203}), QByteArray("17\r\n203\r\n"));
    // The name is relative to the database home and written with a backslash, while the file
    // itself lies in the folder DEMO, as the reads below show.
    EXPECT_EQ(ProblemCopy::CopyListFile("DEMO"), "DEMO\\CopyList.txt");
    ProblemCopy::WriteCopyListFile("DEMO", {1, 2, 3, 99999});
    EXPECT_EQ(read("DEMO/CopyList.txt"), QByteArray("1\r\n2\r\n3\r\n99999\r\n"));
    // The subdirectory in lower case has to reach the existing folder DEMO, even where file names
    // are case-sensitive. The old list was longer, so numbers left over from it would show in the
    // read below.
    ProblemCopy::WriteCopyListFile("demo", {42});
    EXPECT_EQ(read("DEMO/CopyList.txt"), QByteArray("42\r\n"));
}

TEST_F(CopyListFile, StaysInsideTheCacheFolder)
{
    // Covers a step to the parent, a drive, and a path whose backslashes count as separators, so
    // that its two steps up from "a" end above the database home.
    for (const char* subdir : {"..", "../x", "C:", "a\\..\\.."}) {
        EXPECT_THROW(ProblemCopy::WriteCopyListFile(QString::fromLatin1(subdir), {1}), VanError) << subdir;
    }
    // This is where ".." would have put the file: beside the temporary folder.
    EXPECT_FALSE(QFile::exists(QFileInfo(dir.path()).dir().filePath("CopyList.txt")));
}

// The current project is left out by its subdirectory, in any letter case,
// whatever its display name (a rename changes that name in the project list
// while the open window keeps the old one).
TEST(ProblemCopy, OfferedProjectsLeaveOutTheCurrentSubdirAndSortCaseSensitively)
{
    ProjectList projects;
    // The names are out of order on purpose. "Demo Renamed" has to go because its subdirectory is
    // DEMO, while "Demo" has to stay because its subdirectory is DEMO2.
    const std::pair<const char*, const char*> items[] = {
        {"zeta", "Z"}, {"Demo Renamed", "DEMO"}, {"Alpha", "A"}, {"Beta", "B"}, {"Demo", "DEMO2"}, {"alpha", "a2"},
    };
    for (const auto& [name, subdir] : items) {
        auto p = std::make_shared<clsProjectItem>();
        p->Name = QString::fromLatin1(name);
        p->Subdir = QString::fromLatin1(subdir);
        projects.Add(p, p->Subdir);
    }
    for (const char* current : {"DEMO", "demo"}) {
        QStringList names;
        for (const auto& p : ProblemCopy::OfferedProjects(projects, QString::fromLatin1(current)))
            names << p.Name + u'/' + p.Subdir;
        // Sorted by name, with capital letters before small ones, so "alpha" comes after "Demo".
        // Sorting by subdirectory would put Z in front of a2.
        EXPECT_EQ(names, QStringList({"Alpha/A", "Beta/B", "Demo/DEMO2", "alpha/a2", "zeta/Z"})) << current;
    }

    ProjectList two;
    for (const auto& [name, subdir] : {std::pair{"Demo", "DEMO"}, std::pair{"Project 2", "PROJ2"}}) {
        auto p = std::make_shared<clsProjectItem>();
        p->Name = QString::fromLatin1(name);
        p->Subdir = QString::fromLatin1(subdir);
        two.Add(p, p->Subdir);
    }
    const auto offered = ProblemCopy::OfferedProjects(two, "DEMO");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].Subdir, "PROJ2");
}

TEST(ProblemCopy, NumberRunsInListOrder)
{
    EXPECT_EQ(ProblemCopy::NumberRuns({}), "");
    EXPECT_EQ(ProblemCopy::NumberRuns({7}), "7");
    // Only a number one higher than the last extends a run, and two numbers are enough for one.
    // The list is not sorted first, so falling numbers stay single, as the next line shows.
    EXPECT_EQ(ProblemCopy::NumberRuns({3, 4, 5, 9, 11, 12}), "3-5, 9, 11-12");
    EXPECT_EQ(ProblemCopy::NumberRuns({5, 4, 3}), "5, 4, 3");
}

// ---------------------------------------------------------------- report generator

TEST(HtmlReportGenerator, ProgramAndArguments)
{
    ResetSettings();
    ResetRunState();
    // Blanks at both ends are dropped from the settings, but the one inside the folder's name
    // stays. That is why the program also comes in a quoted form.
    Settings().gstrProgramDirectory = " /opt/van term ";
    Settings().gstrCmdIniFile = "/home/u/my settings.ini ";
    // With no generator set, the program's own name is looked for in the program folder.
    EXPECT_EQ(HtmlReportGenerator::ProgramPath(), "/opt/van term/PAGEFORGE.EXE");
    EXPECT_EQ(HtmlReportGenerator::QuotedProgram(), "\"/opt/van term/PAGEFORGE.EXE\"");
    // The path needs no quotes here, since each list entry is one argument, blanks included.
    EXPECT_EQ(HtmlReportGenerator::Arguments(), QStringList({"/i", "/home/u/my settings.ini"}));
    Settings().gstrHtmlReportGenerator = "tools\\pageforge";
    // A relative setting is joined to the program folder and its backslashes become slashes. An
    // absolute one, as below, is taken as it is.
    EXPECT_EQ(HtmlReportGenerator::ProgramPath(), "/opt/van term/tools/pageforge");
    Settings().gstrHtmlReportGenerator = "/usr/bin/pageforge";
    EXPECT_EQ(HtmlReportGenerator::ProgramPath(), "/usr/bin/pageforge");
    Settings().gstrCmdIniFile.clear();
    Settings().gstrProgramDirectory = "/opt/vt";
    // Without an ini file from the command line, the one in the program folder is passed.
    EXPECT_EQ(HtmlReportGenerator::Arguments(), QStringList({"/i", "/opt/vt/VANTERM.INI"}));
    ResetSettings();
    ResetRunState();
}


// A generator on a filesystem mounted from an image file another account
// owns is that account's to rewrite, read-only mount or not, whatever the
// modes it shows: it is not started, the refusal naming the image. One on
// the user's own image (root's here) is started. Only root may mount, as CI
// runs the tests.
TEST(HtmlReportGenerator, AGeneratorOnAnImageAnotherAccountCanChangeIsNotStarted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a filesystem image";
    // The process id in the name keeps test runs going on at the same time from using the same
    // account.
    const Account other(QStringLiteral("vthg%1").arg(::getpid()));
    if (!other.Made())
        GTEST_SKIP() << "no throw-away account could be made (useradd)";
    QTemporaryDir top;
    // The program leaves its trace here, outside the image, so it could do so from a read-only
    // mount too.
    const QString ran = top.filePath(QStringLiteral("ran"));
    const QString content = top.filePath(QStringLiteral("content"));
    ASSERT_TRUE(QDir().mkpath(content + QStringLiteral("/p")));
    {
        // The block closes the file, and so flushes it, before its mode is set and the content
        // goes into an image.
        QFile program(content + QStringLiteral("/p/pageforge"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho ran > '" + QFile::encodeName(ran) + "'\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(content + QStringLiteral("/p/pageforge")).constData(), 0755), 0);
    // Only the owner can enter the folder, so the modes inside the image give no reason for a
    // refusal. What differs between the cases is who owns the image file.
    ASSERT_EQ(::chmod(QFile::encodeName(content + QStringLiteral("/p")).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(content).constData(), 0755), 0);
    ResetSettings();
    ResetRunState();
    Settings().gstrProgramDirectory = top.path();
    const struct {
        const char* name;
        bool theirs;
        bool readOnly;
    } cases[] = {
        {"another account's image, read-only", true, true},
        {"another account's image, read-write", true, false},
        {"the user's own image", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = top.filePath(QStringLiteral("image%1.ext4").arg(++n));
        const QString at = top.filePath(QStringLiteral("mnt%1").arg(n));
        // The image file gets the same mode in all cases and belongs either to the other account
        // or to root. The object stays in scope until the checks of its case are done.
        const LoopImage mounted(content, image, at, c.theirs ? other.Uid() : 0, 0644, c.readOnly);
        if (!mounted.Mounted())
            GTEST_SKIP() << mounted.Why();
        Settings().gstrHtmlReportGenerator = at + QStringLiteral("/p/pageforge");
        // A trace from an earlier case would make a refused start look like a run.
        QFile::remove(ran);
        // Number 0 stands for no error, and it stays that way unless the catch below replaces it.
        VanError raised(0, {});
        bool started = false;
        try {
            started = HtmlReportGenerator::Start();
        } catch (const VanError& e) {
            raised = e;
        }
        if (c.theirs) {
            EXPECT_FALSE(started);
            EXPECT_EQ(raised.Number, VbErr::PermissionDenied);
            // The message names the mount point as the folder and, nested in it, the image file.
            // The image's path is made canonical because the temporary folder may be reached
            // through a symbolic link.
            EXPECT_EQ(raised.Description,
                      Local::ResolveLocString(
                          10940, {"$Folder", at, "$Writer",
                                  Local::ResolveLocString(10942, {"$Path", QFileInfo(image).canonicalFilePath()})}));
            // A program started by mistake would run on its own, so it gets half a second to leave
            // its trace before the trace is found missing.
            QThread::msleep(500);
            EXPECT_FALSE(QFileInfo::exists(ran));
        } else {
            EXPECT_EQ(raised.Number, 0) << raised.Description.toStdString();
            EXPECT_TRUE(started);
            // Waits up to 30 seconds, 1200 times 25 ms, and stops as soon as the trace has
            // content. The size is asked for, not the existence, because the shell creates the
            // file before echo writes to it.
            for (int i = 0; i < 1200 && !QFileInfo(ran).size(); ++i)
                QThread::msleep(25);
            EXPECT_TRUE(QFileInfo(ran).size() > 0);
        }
    }
    ResetSettings();
    ResetRunState();
}

// ---------------------------------------------------------------- the copies made

std::shared_ptr<clsProblemReport> reportWithHistory(qint32 number, double orig, const QString& originator,
                                                    std::initializer_list<std::pair<double, const char*>> history)
{
    // The times passed in here, such as 46000.25 and 46001.5, are exact in binary, so comparing
    // them for equality is not upset by rounding.
    auto r = std::make_shared<clsProblemReport>();
    r->Number = number;
    r->OrigDate = orig;
    r->Originator = originator;
    r->Title = QStringLiteral("Title %1").arg(number);
    qint16 code = 1;
    for (const auto& [when, who] : history) {
        auto t = std::make_shared<clsTransaction>();
        t->DateTime = when;
        t->QxNumber = NumberOrText(number);
        // The codes count up from 1 in the order given, so two histories that begin alike have the
        // same codes in their common part.
        t->Transaction = NumberOrText(qint32(code++));
        t->EndingStatus = NumberOrText(qint32(1));
        t->Modifier = QString::fromLatin1(who);
        r->Transactions.Add(t);
    }
    return r;
}

TEST(ProblemCopy, ACopyHoldsItsSourcesHistoryAsItWasThen)
{
    // A copy may hold the first transactions of its source and no others: two of these three are
    // fine, since the source can have been saved again later, but a fourth one is not. Time and
    // modifier both count, so "carl" in place of "bob" rules a report out. The origination date
    // must be equal as well.
    const auto source = reportWithHistory(3, 46000.25, "ann", {{46000.25, "ann"}, {46001.5, "bob"}, {46002.75, "ann"}});
    const struct {
        const char* name;
        std::shared_ptr<clsProblemReport> copy;
        bool isCopy;
    } cases[] = {
        {"whole history", reportWithHistory(61, 46000.25, "ann", {{46000.25, "ann"}, {46001.5, "bob"}, {46002.75, "ann"}}), true},
        {"source saved since", reportWithHistory(61, 46000.25, "ANN ", {{46000.25, "ann"}, {46001.5, "bob"}}), true},
        {"another report's", reportWithHistory(62, 46000.25, "ann", {{46000.25, "ann"}, {46001.5, "carl"}}), false},
        {"another origination", reportWithHistory(63, 46000.5, "ann", {{46000.25, "ann"}}), false},
        // A save changes the originator: the copy keeps the one it was made with.
        {"originator changed since", reportWithHistory(64, 46000.25, "bob", {{46000.25, "ann"}}), true},
        {"longer than the source", reportWithHistory(65, 46000.25, "ann",
                                                     {{46000.25, "ann"}, {46001.5, "bob"}, {46002.75, "ann"}, {46003, "x"}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProblemCopy::IsCopyOf(*c.copy, *source), c.isCopy) << c.name;
}

// The note the server puts in front of a copy's details, as typed with its
// number, user and any date, time and project filled in, tells the copy.
TEST(ProblemCopy, ACopyIsKnownByTheNoteItCarries)
{
    // The note is a pattern: $N stands for the source's number, $P for the project, $U for the
    // user, $D for the date and $T for the time. Number and user have to agree with what is asked,
    // while the project may be any.
    const ProblemCopy::CopyNote standard{QStringLiteral("Copied from QX $N of $P"), QStringLiteral("admin")};
    // The number has to match as a whole, so 30 and 13 are not 3. Blanks around the note and the
    // user's name are ignored, and brackets or plus signs in the note stand for themselves. A note
    // that is blank demands nothing, so any details carry it.
    const struct {
        const char* name;
        ProblemCopy::CopyNote note;
        const char* details;
        bool carries;
    } cases[] = {
        {"its number", standard, "Copied from QX 3 of Demo\r\nPaper jams.", true},
        {"another number", standard, "Copied from QX 30 of Demo\r\n", false},
        {"a number ending in it", standard, "Copied from QX 13 of Demo\r\n", false},
        {"no note", standard, "Paper jams.", false},
        {"blanks before it", standard, "  Copied from QX 3 of Demo", true},
        {"another letter case", standard, "copied FROM qx 3 of demo", true},
        {"date, time and user", {QStringLiteral("$D $T: QX $N by $U"), QStringLiteral(" admin ")},
         "2025-01-02 10:11:12: QX 3 by admin\r\n", true},
        {"another user", {QStringLiteral("$D $T: QX $N by $U"), QStringLiteral("admin")},
         "2025-01-02 10:11:12: QX 3 by bob\r\n", false},
        {"a date is one line", {QStringLiteral("$D QX $N"), QStringLiteral("admin")}, "x\r\nQX 3", false},
        {"signs of patterns", {QStringLiteral("[$N] (x)+ $P?"), QStringLiteral("admin")}, "[3] (x)+ Demo?", true},
        {"outside the code page", {QStringLiteral("Note \u2603 \u00e9 $N"), QStringLiteral("admin")}, "Note ? \u00e9 3", true},
        {"an empty note", {QStringLiteral("  "), QStringLiteral("admin")}, "Paper jams.", true},
    };
    for (const auto& c : cases) {
        clsProblemReport copy;
        copy.Details = QString::fromUtf8(c.details);
        EXPECT_EQ(ProblemCopy::CarriesNote(copy, 3, c.note), c.carries) << c.name;
    }
    // Without $N the note reads the same for copies of different reports and cannot tell which one
    // a copy was made from.
    EXPECT_TRUE(ProblemCopy::NoteNamesTheSource(standard));
    EXPECT_FALSE(ProblemCopy::NoteNamesTheSource({QStringLiteral("Copied from $P"), QStringLiteral("admin")}));

    // A copy of the source's history whose note names another report is none of it.
    const auto source = reportWithHistory(3, 46000.25, "ann", {{46000.25, "ann"}});
    // The history agrees with the source's in both checks below and the other originator does not
    // matter, so the note alone decides: 3 is accepted, 4 is not.
    auto copy = reportWithHistory(61, 46000.25, "bob", {{46000.25, "ann"}});
    copy->Details = QStringLiteral("Copied from QX 3 of Demo\r\n");
    EXPECT_TRUE(ProblemCopy::IsCopyOf(*copy, *source, standard));
    copy->Details = QStringLiteral("Copied from QX 4 of Demo\r\n");
    EXPECT_FALSE(ProblemCopy::IsCopyOf(*copy, *source, standard));
}

TEST(ProblemCopy, TheReportsAskedOfWhichNoCopyWasMadeAndTheOthersMade)
{
    // The lists count from 1, so Item(1) is report 3 and Item(2) is report 5.
    ProblemReportList sources;
    sources.Add(reportWithHistory(3, 46000.25, "ann", {{46000.25, "ann"}}));
    sources.Add(reportWithHistory(5, 46010.25, "bob", {{46010.25, "bob"}}));
    // Gives a copy with the history of its source and a number of its own, but without a note.
    const auto copyOf = [](qint32 number, const clsProblemReport& source) {
        auto copy = source.Copy();
        copy->Number = number;
        return copy;
    };
    // Another list went up under the same name: 5 was copied twice, 3 never.
    ProblemReportList made;
    made.Add(copyOf(11, *sources.Item(2)));
    made.Add(copyOf(12, *sources.Item(2)));
    QList<qint32> others;
    // The result holds the numbers asked for that have no copy; the last argument receives the
    // numbers of the copies made that belong to none of them.
    EXPECT_EQ(ProblemCopy::NotCopied({3}, sources, made, others), QList<qint32>{3});
    EXPECT_EQ(others, (QList<qint32>{11, 12}));
    // Each copy counts once.
    EXPECT_EQ(ProblemCopy::NotCopied({5, 3}, sources, made, others), QList<qint32>{3});
    // Report 5 takes copy 11, the first that fits, and 12 is left over. The list is filled anew by
    // each call, or 11 would still be in it.
    EXPECT_EQ(others, QList<qint32>{12});
    made.Add(copyOf(13, *sources.Item(1)));
    // Now 3 finds copy 13 and 5 finds copy 11, so only the second copy of 5 remains.
    EXPECT_TRUE(ProblemCopy::NotCopied({3, 5}, sources, made, others).isEmpty());
    EXPECT_EQ(others, QList<qint32>{12});
    // A source the server does not have any more has no copy to find.
    EXPECT_EQ(ProblemCopy::NotCopied({4}, sources, made, others), QList<qint32>{4});
    // ... unless the copy's note names it.
    const ProblemCopy::CopyNote note{QStringLiteral("Copied from QX $N of $P"), QStringLiteral("admin")};
    // Its history is that of report 3, and no report 4 is among the sources, so only the note can
    // tie this copy to 4.
    auto ofFour = copyOf(14, *sources.Item(1));
    ofFour->Details = QStringLiteral("Copied from QX 4 of Demo\r\n");
    made.Add(ofFour);
    EXPECT_TRUE(ProblemCopy::NotCopied({4}, sources, made, others, note).isEmpty());
    // Only 4 was asked for, so the three copies of 3 and 5 count as others this time.
    EXPECT_EQ(others, (QList<qint32>{11, 12, 13}));
}

} // namespace
