/*
 * Checks how a project configuration gets from its text file into memory and back, and how it is
 * loaded through the local cache. The first fixture works on one file in a temporary database home
 * and covers the reader and writer alone. The second builds on it, replaces the server calls with
 * hooks, and covers the loader: reserve the transport, refresh the copy, read it, check its
 * version, and fetch again when the copy proves damaged. Errors are compared by number, source and
 * text, since the source records the procedures an error passed through.
 */
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/TextFile.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/config/CONFIG.h"
#include "model/system/KEY.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/RaisedError.h"

#include <gtest/gtest.h>

namespace {

class ConfigurationFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString cfg;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The loader finds its files below this folder, so it has to be set before any call
        // through CONFIG.
        Settings().gstrDatabaseHome = dir.path();
        QDir(dir.path()).mkpath("Demo");
        cfg = dir.path() + "/Demo/Demo.cfg";
    }

    static void writeLines(const QString& path, const QStringList& lines)
    {
        // Lines are given without line ends; the writer adds them. A test about a missing last
        // line end therefore has to write its bytes itself.
        TextFileWriter w(path);
        for (const QString& l : lines)
            w.WriteLine(l);
        w.Commit();
    }
    static QStringList readLines(const QString& path)
    {
        TextFileReader r(path);
        QStringList out;
        while (!r.AtEnd())
            out << r.ReadLine();
        return out;
    }
    // Overwrites cfg and reads it into a new object, so no value can come from an earlier read.
    // The object keeps the path, which lets a test go on with Refresh or a save without a path.
    clsProjectConfiguration read(const QStringList& lines)
    {
        writeLines(cfg, lines);
        clsProjectConfiguration c;
        c.GetProjectConfiguration(cfg);
        return c;
    }
    static QStringList fieldNames(const CustomFieldCollection& fields)
    {
        QStringList out;
        // Gives name and checkbox index, such as "C#1" for the second active checkbox; fields of
        // other types show 0.
        for (const auto& f : fields)
            out << f->Name + u'#' + QString::number(f->CheckboxIndex);
        return out;
    }
};

// The lines stand in the order the writer uses, because the test compares its output with this
// list as a whole. Templates without text have no line. A key added to the writer, or moved in it,
// has to be added or moved here too.
const QStringList kFull{
    "database=5.20",
    "database_provider=Microsoft.Jet.OLEDB.4.0",
    "priority=1 Urgent",
    "priority=2 Later",
    "tem_new=Steps:",
    "tem_new=",
    "tem_new=Seen = always",
    "tem_resolve=Fixed in:",
    "wf_allow_work=1",
    "wf_when_to_close=6",
    "wf_when_to_assign=3",
    "wf_prompt_before_close=0",
    "wf_allow_status_modification=0",
    "field",
    "  name=Severity",
    "  label=Severity level",
    "  type=Text Choice Restricted",
    "  default_value=(none)",
    "  choices=Low;High;",
    "  transactions_enabled=OAPIRVFC  AM",
    "  length=20",
    "  position=5A",
    "  entry_required=1",
    "  index_for_sorting=1",
    "  deactivated=0",
    "endfield",
    "field",
    "  name=Area",
    "  label=Area",
    "  type=Subchoice Unrestricted",
    "  default_value=",
    "  choices=",
    "  transactions_enabled=O.........A.",
    "  length=10",
    "  position=5B",
    "  entry_required=0",
    "  index_for_sorting=0",
    "  deactivated=0",
    "  parent_field=Severity",
    "  parent_choice=Low",
    "  subchoices=UI;Docs;",
    "  parent_choice=High",
    "  subchoices=Core;",
    "endfield",
    "field",
    "  name=Old",
    "  label=Old",
    "  type=Checkbox",
    "  default_value=0",
    "  choices=",
    "  transactions_enabled=",
    "  length=1",
    "  position=1",
    "  entry_required=0",
    "  index_for_sorting=0",
    "  deactivated=1",
    "endfield",
    "field",
    "  name=Tested",
    "  label=Tested",
    "  type=Checkbox",
    "  default_value=0",
    "  choices=",
    "  transactions_enabled=OAPIRVFC  AM",
    "  length=1",
    "  position=2",
    "  entry_required=0",
    "  index_for_sorting=0",
    "  deactivated=0",
    "endfield",
    "custom_fields_version=4",
    "email_notification_enabled=0",
    "assigner=Ann",
    "closer=Bob",
    "email_subject=Report $N",
    "email_message=Project: $P",
    "email_message=",
    "email_message=$T",
};

TEST_F(ConfigurationFileTest, AFullFileReadsAndWritesBackLineForLine)
{
    const clsProjectConfiguration c = read(kFull);
    // Each priority line adds its value and a semicolon, so two lines give two closed entries.
    EXPECT_EQ(c.PriorityList, "1 Urgent;2 Later;");
    // Each tem_new line adds its value and a line end: "Steps:", an empty one and "Seen = always"
    // make three lines. The equals sign inside the last one stays, as the first one on the line
    // ends the key.
    EXPECT_EQ(c.TemplateNew, "Steps:\r\n\r\nSeen = always\r\n");
    EXPECT_EQ(c.TemplateResolve, "Fixed in:\r\n");
    EXPECT_EQ(c.TemplateAssign, "");
    EXPECT_EQ(c.AllowWork, 1);
    EXPECT_EQ(c.WhenToClose, 6);
    EXPECT_EQ(c.WhenToAssign, 3);
    EXPECT_EQ(c.PromptBeforeClose, 0);
    EXPECT_EQ(c.AllowStatusModification, 0);
    EXPECT_EQ(c.CustomFieldsVersion, 4);
    EXPECT_EQ(c.NotificationEnabled, 0);
    EXPECT_EQ(c.Assigner, "Ann");
    EXPECT_EQ(c.Closer, "Bob");
    EXPECT_EQ(c.EmailSubject, "Report $N");
    EXPECT_EQ(c.EmailMessage, "Project: $P\r\n\r\n$T\r\n");
    EXPECT_EQ(c.mstrPathname, cfg);
    EXPECT_EQ(c.Subdir(), "Demo");
    // Tested has index 0 although the checkbox Old stands before it: Old is deactivated and uses
    // up no index.
    EXPECT_EQ(fieldNames(c.CustomFields), (QStringList{"Severity#0", "Area#0", "Old#0", "Tested#0"}));
    EXPECT_EQ(fieldNames(c.ActiveCustomFields), (QStringList{"Severity#0", "Area#0", "Tested#0"}));
    // The field is stored as "Severity", so this also shows that keys are found whatever their
    // case.
    const auto& severity = *c.CustomFields.Item("severity");
    EXPECT_EQ(severity.DataType, "Text");
    EXPECT_EQ(severity.Choices->DelimitedList(), "Low;High;");
    EXPECT_EQ(severity.Length, 20);
    EXPECT_EQ(severity.EntryRequired, 1);
    const auto& area = *c.CustomFields.Item("Area");
    // Each subchoices line belongs to the parent_choice line before it, so the list is looked up
    // by the parent's choice: High leads to Core, Low to UI and Docs.
    EXPECT_EQ(area.ParentField, "Severity");
    EXPECT_EQ(area.Subchoices.Item("High")->DelimitedList(), "Core;");
    EXPECT_EQ(area.ParentChoices.Count(), 2);

    c.SaveProjectConfiguration(dir.path() + "/copy.cfg");
    EXPECT_EQ(readLines(dir.path() + "/copy.cfg"), kFull);
}

TEST_F(ConfigurationFileTest, AFileWithOnlyItsVersionReadsAsTheDefaults)
{
    clsProjectConfiguration c;
    // These values differ from the defaults on purpose. After the read they tell a setting that a
    // file without its line puts back to the default from one that keeps what the object held.
    c.AllowWork = 1;
    c.Assigner = "kept";
    c.WhenToAssign = 3;
    writeLines(cfg, {"database=5.20"});
    c.GetProjectConfiguration(cfg);
    EXPECT_EQ(c.PriorityList, "1 Blocking;2 Critical;3 High;4 Low;");
    EXPECT_EQ(c.TemplateNew, "");
    EXPECT_EQ(c.EmailSubject, "Problem Report $N needs your attention");
    EXPECT_EQ(c.EmailMessage, "Project: $P\r\n$N $T\r\n");
    EXPECT_EQ(c.CustomFields.Count(), 0);
    // Was 3 before the read: unlike AllowWork and Assigner below, this setting goes back to its
    // default when the file has no line for it.
    EXPECT_EQ(c.WhenToAssign, 1);
    EXPECT_EQ(c.DatabaseProvider, "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(c.AllowWork, 1);      // kept
    EXPECT_EQ(c.Assigner, "kept"); // kept
}

TEST_F(ConfigurationFileTest, LineByLineRules)
{
    // Each case reads its own small file and picks out one value as text, so numbers and strings
    // share one table. Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, and "7x" gives 7
    // while "abc" gives 0. The subtype x may stand under both type A and type B, as a repeat
    // clashes just within one type.
    const struct {
        const char* name;
        QStringList lines;
        std::function<QString(const clsProjectConfiguration&)> got;
        QString expected;
    } cases[] = {
        {"no database line", {"priority=1 A"}, [](auto& c) { return c.DatabaseVersion; }, "Access 1.0"},
        {"empty subject", {"email_subject="}, [](auto& c) { return c.EmailSubject; },
         "Problem Report $N needs your attention"},
        {"<nothing> subject", {"email_subject=<nothing>"}, [](auto& c) { return c.EmailSubject; }, "<nothing>"},
        {"value with =", {"assigner=a=b"}, [](auto& c) { return c.Assigner; }, "a=b"},
        {"later line wins", {"assigner=a", "assigner=b"}, [](auto& c) { return c.Assigner; }, "b"},
        {"key trimmed, value not", {"  closer = x "}, [](auto& c) { return c.Closer; }, " x "},
        {"number halves to even", {"wf_when_to_close=2.5"}, [](auto& c) { return QString::number(c.WhenToClose); }, "2"},
        {"number rounds", {"wf_when_to_close=3.5"}, [](auto& c) { return QString::number(c.WhenToClose); }, "4"},
        {"no number", {"custom_fields_version=abc"}, [](auto& c) { return QString::number(c.CustomFieldsVersion); },
         "0"},
        {"leading number", {"custom_fields_version=7x"}, [](auto& c) { return QString::number(c.CustomFieldsVersion); },
         "7"},
        {"legacy entries dropped", {"method=1", "type=A", "subtype=x", "type=B", "subtype=x", "property=p"},
         [](auto& c) { return c.PriorityList; }, "1 Blocking;2 Critical;3 High;4 Low;"},
        {"checkbox ignores entry_required",
         {"field", "name=C", "type=Checkbox", "entry_required=1", "index_for_sorting=1", "endfield"},
         [](auto& c) {
             const auto& f = *c.CustomFields.Item("C");
             // Both digits are 0 because the type line came first and made the reader pass over
             // the two settings after it. The next case shows that the order counts:
             // entry_required before the type line is kept.
             return QString::number(f.EntryRequired) + QString::number(f.IndexForSorting);
         },
         "00"},
        {"entry_required before type counts",
         {"field", "name=C", "entry_required=1", "type=Checkbox", "endfield"},
         [](auto& c) { return QString::number(c.CustomFields.Item("C")->EntryRequired); }, "1"},
        {"checkbox indexes skip deactivated fields",
         {"field", "name=A", "type=Checkbox", "deactivated=1", "endfield", "field", "name=B", "type=Checkbox",
          "endfield", "field", "name=T", "type=Text", "endfield", "field", "name=C", "type=Checkbox", "endfield"},
         [](auto& c) { return fieldNames(c.ActiveCustomFields).join(u','); }, "B#0,T#0,C#1"},
    };
    // In the last case A is deactivated and takes no index, B gets 0, the text field T shows 0
    // without using it up, and C gets 1.
    for (const auto& c : cases)
        EXPECT_EQ(c.got(read(c.lines)), c.expected) << c.name;
}

TEST_F(ConfigurationFileTest, MultiLineTextsOnTheirWayThroughTheFile)
{
    // A text is written as one tem_fail line for each of its lines. "a" without a line end comes
    // back as "a" with one, while a text that already ends in one comes back unchanged. An empty
    // text writes no line, but a lone line end writes one empty entry, so the two stay distinct.
    const struct {
        QString text;
        QStringList lines;
        QString back;
    } cases[] = {
        {"a", {"tem_fail=a"}, "a\r\n"},
        {"a\r\n\r\nb\r\n", {"tem_fail=a", "tem_fail=", "tem_fail=b"}, "a\r\n\r\nb\r\n"},
        {"", {}, ""},
        {"\r\n", {"tem_fail="}, "\r\n"},
    };
    for (const auto& c : cases) {
        clsProjectConfiguration out;
        out.TemplateFail = c.text;
        out.SaveProjectConfiguration(cfg);
        // Picks out the template's lines, as the saved file also holds the version and the default
        // settings.
        QStringList written;
        for (const QString& l : readLines(cfg))
            if (l.startsWith("tem_fail="))
                written << l;
        EXPECT_EQ(written, c.lines) << c.text.toStdString();
        clsProjectConfiguration in;
        in.GetProjectConfiguration(cfg);
        EXPECT_EQ(in.TemplateFail, c.back) << c.text.toStdString();
    }
}

// The writer always names the current format, so what it writes is read
// back and passes the version check; a configuration made in memory holds
// "Access 1.0" until then.
TEST_F(ConfigurationFileTest, TheWriterWritesTheCurrentDatabaseVersion)
{
    clsProjectConfiguration c = read({"database=5.10"});
    // Without a path the save goes to the file the configuration was read from.
    c.SaveProjectConfiguration();
    EXPECT_EQ(readLines(cfg).first(), "database=5.20");
    // The third line, after the version and the provider: the read file named no priorities, so
    // the defaults are written out.
    EXPECT_EQ(readLines(cfg)[2], "priority=1 Blocking");

    const clsProjectConfiguration made;
    // Must hold for the rest to mean anything: if a new object already named the current version,
    // the writer could just copy it.
    ASSERT_EQ(made.DatabaseVersion, DatabaseVersions::Access10);
    made.SaveProjectConfiguration(cfg);
    EXPECT_EQ(readLines(cfg).first(), "database=5.20");
}

TEST_F(ConfigurationFileTest, DamagedFilesEndTheReadAndLeaveTheConfigurationWhole)
{
    const struct {
        const char* name;
        QStringList lines;
        qint32 number;
        QString source;
        // The last line the outer reader took before the error. A field block is read by
        // Get_Field, so an error inside one reports "field" and not the line within the block.
        QString lastItem;
    } cases[] = {
        {"field names equal but for case",
         {"field", "name=A", "endfield", "field", "name=a", "endfield"}, VbErr::DuplicateKey,
         "clsProjectConfiguration:GetProjectConfiguration ", "field"},
        {"repeated choice", {"assigner=x", "field", "name=A", "choices=a;b;a;", "endfield"}, VbErr::DuplicateKey,
         "clsProjectConfiguration:GetProjectConfiguration clsProjectConfiguration:Get_Field ", "field"},
        {"repeated parent choice", {"field", "parent_choice=a", "subchoices=x;", "parent_choice=a", "endfield"},
         VbErr::DuplicateKey, "clsProjectConfiguration:GetProjectConfiguration clsProjectConfiguration:Get_Field ",
         "field"},
        {"second subchoices of one choice", {"field", "parent_choice=a", "subchoices=x;", "subchoices=y;", "endfield"},
         VbErr::DuplicateKey, "clsProjectConfiguration:GetProjectConfiguration clsProjectConfiguration:Get_Field ",
         "field"},
        {"subchoices before any parent choice", {"field", "subchoices=x;", "endfield"}, VbErr::InvalidProcedureCall,
         "clsProjectConfiguration:GetProjectConfiguration clsProjectConfiguration:Get_Field ", "field"},
        {"repeated legacy type", {"type=A", "type=A"}, VbErr::DuplicateKey,
         "clsProjectConfiguration:GetProjectConfiguration ", "type=A"},
        {"repeated legacy subtype", {"type=A", "subtype=s", "subtype=s"}, VbErr::DuplicateKey,
         "clsProjectConfiguration:GetProjectConfiguration ", "subtype=s"},
        {"subtype before type", {"subtype=s"}, VbErr::ObjectNotSet, "clsProjectConfiguration:GetProjectConfiguration ",
         "subtype=s"},
        {"number out of range", {"wf_allow_work=40000"}, VbErr::Overflow,
         "clsProjectConfiguration:GetProjectConfiguration ", "wf_allow_work=40000"},
    };
    // Gives the object known values and the path that Refresh reads again in each round below.
    clsProjectConfiguration c = read({"database=5.20", "assigner=Before"});
    for (const auto& k : cases) {
        writeLines(cfg, k.lines);
        // The file is replaced under the same object, as when a loaded project is read again after
        // a change on disk. The value 40000 fails because a signed 16-bit number ends at 32767.
        const VanError e = raisedBy([&] { c.Refresh(); });
        EXPECT_EQ(e.Number, k.number) << k.name;
        EXPECT_TRUE(e.Source.startsWith(k.source)) << k.name << " " << e.Source.toStdString();
        EXPECT_TRUE(e.Description.endsWith("\r\nstrCfgItem=" + k.lastItem)) << k.name << " " << e.Description.toStdString();
        // The "repeated choice" file sets assigner=x before its faulty field. Finding Before here
        // shows that values read ahead of an error do not reach the object.
        EXPECT_EQ(c.Assigner, "Before") << k.name;
        EXPECT_EQ(c.DatabaseVersion, "5.20") << k.name;
    }
}

TEST_F(ConfigurationFileTest, AMissingFileIs9025)
{
    clsProjectConfiguration c;
    // The folder is missing as well as the file, and both end in the one error that names the full
    // path.
    const VanError e = raisedBy([&] { c.GetProjectConfiguration(dir.path() + "/none/none.cfg"); });
    EXPECT_EQ(e.Number, 9025);
    EXPECT_EQ(e.Source, "clsProjectConfiguration:GetProjectConfiguration ");
    EXPECT_EQ(e.Description, "Can't open project configuration file.\r\n" + dir.path() +
                                 "/none/none.cfg\r\n\r\nThis error can be caused by the following condiditions:\r\n"
                                 "1) the computer hosting the Vantrel Database is down;\r\n"
                                 "2) you don't have permission to read this file;\r\n"
                                 "3) or the project you are trying to open has be deleted.");
}

TEST_F(ConfigurationFileTest, AFieldWithoutEndfieldIsRetriedThenDeleted)
{
    writeLines(cfg, {"database=5.20", "field", "name=A"});
    clsProjectConfiguration c;
    const VanError e = raisedBy([&] { c.GetProjectConfiguration(cfg); });
    EXPECT_EQ(e.Number, VbErr::InputPastEndOfFile);
    EXPECT_EQ(e.Source, "clsProjectConfiguration:GetProjectConfiguration clsProjectConfiguration:Get_Field ");
    // The reader itself deletes a file that ends too early. The loader builds on this: with the
    // copy gone, the next refresh has to bring a new one.
    EXPECT_FALSE(QFile::exists(cfg));
}

TEST_F(ConfigurationFileTest, AWriteThatFailsLeavesTheOldFile)
{
    clsProjectConfiguration c = read({"database=5.20", "assigner=Old"});
    auto f = std::make_shared<clsCustomFieldDefinition>();
    f->Name = "Area";
    f->ParentField = "Severity";
    // The writer looks up the subchoices of each parent choice, so a choice without a list makes
    // it fail in the middle of the fields, after other lines have been written.
    f->ParentChoices.Add(std::make_shared<clsString>("Low"), QStringLiteral("Low")); // no subchoice list
    c.CustomFields.Add(f, f->Name);
    // Changed so that the check at the end can tell the old file from one that was partly or
    // wholly replaced.
    c.Assigner = "New";
    const VanError e = raisedBy([&] { c.SaveProjectConfiguration(); });
    EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    EXPECT_EQ(e.Source, "clsProjectConfiguration.SaveProjectConfiguration ");
    EXPECT_TRUE(readLines(cfg).contains("assigner=Old"));
}

// Loading through the cache.
class ConfigLoadTest : public ConfigurationFileTest {
protected:
    // How often the user would have been told that the server does not respond.
    int notified = 0;
    // The file names the loader asked to refresh, in order; the size tells how many attempts it
    // made.
    QStringList refreshed;
    bool reservedDuringRefresh = false;
    // What the server does during a refresh: write a file, or raise an error. By default it does
    // nothing, as when the copy is up to date or there is no file to give.
    std::function<void()> server = [] {};

    void SetUp() override
    {
        // Has to come first, as it makes the folder and sets cfg, which the servers of the tests
        // write to.
        ConfigurationFileTest::SetUp();
        KEY::State().gcolProjects = std::make_shared<ProjectList>();
        auto p = std::make_shared<clsProjectItem>();
        p->Name = "Demo Project";
        // In capitals, unlike the folder on disk and the name the tests ask for, so the project is
        // found just if case does not matter.
        p->Subdir = "DEMO";
        KEY::State().gcolProjects->Add(p, p->Subdir);
        // The hooks are global and hold this fixture, so each test sets them again for its own
        // object.
        Link().NotifyServerNotResponding = [this] { ++notified; };
        Link().UpdateDbFile = [this](const QString& name) {
            refreshed << name;
            // Noted before server() runs, because that may raise and leave the hook early.
            reservedDuringRefresh = InetComm::InetInUse();
            server();
        };
    }
};

TEST_F(ConfigLoadTest, LoadsTheCachedCopyAfterTheRefresh)
{
    // There is no file before the call, so "Fresh" can come just from the refresh, and the refresh
    // must run ahead of the read.
    server = [this] { writeLines(cfg, {"database=5.20", "assigner=Fresh"}); };
    const auto c = CONFIG::GetProjectConfiguration("Demo");
    // The name is relative to the database home and has a backslash on each platform, as the
    // server is asked for it in that form.
    EXPECT_EQ(refreshed, QStringList{"Demo\\Demo.cfg"});
    EXPECT_TRUE(reservedDuringRefresh);
    EXPECT_FALSE(InetComm::InetInUse());
    EXPECT_EQ(c->Assigner, "Fresh");
    // The name comes from the project list; the file has no line for it.
    EXPECT_EQ(c->Name, "Demo Project");
    EXPECT_EQ(c->mstrPathname, cfg);
}

// A configuration made in memory ("Access 1.0") is written as the current
// format, so the loader's version check accepts what the writer wrote.
TEST_F(ConfigLoadTest, AWrittenConfigurationMadeInMemoryLoads)
{
    clsProjectConfiguration made;
    made.Assigner = QStringLiteral("Made");
    made.SaveProjectConfiguration(cfg);
    const auto c = CONFIG::GetProjectConfiguration("Demo");
    EXPECT_EQ(c->DatabaseVersion, DatabaseVersions::V520);
    EXPECT_EQ(c->Assigner, "Made");
}

TEST_F(ConfigLoadTest, ABusyTransportSkipsTheRefresh)
{
    // The test takes the reservation itself, so the loader finds the transport busy. It must then
    // read the copy as it is and leave a reservation alone that it did not make.
    ASSERT_TRUE(InetComm::ReserveInet()); // a synchronisation is running
    writeLines(cfg, {"database=5.20", "assigner=Cached"});
    // Asked for in lower case while the folder is "Demo", which a file system that tells case
    // apart would not match by itself.
    EXPECT_EQ(CONFIG::GetProjectConfiguration("demo")->Assigner, "Cached");
    EXPECT_TRUE(refreshed.isEmpty());
    EXPECT_TRUE(InetComm::InetInUse()); // still the synchronisation's
}

TEST_F(ConfigLoadTest, DatabaseVersions)
{
    // Error 0 means the version loads. Known older formats give 9003 and a fixed text. A newer or
    // empty version gives 9002 with the version in the text; so "database=" with nothing after it
    // is not the same as a file without the line, which reads as Access 1.0.
    const struct {
        const char* version;
        qint32 error;
    } cases[] = {
        {"5.20", 0},      {"5.10", 0},          {"Access 2000, Vantrel 5.0", 0},     {"Access 1.0", 9003},
        {"Access 2.0", 9003}, {"Access 97", 9003}, {"Access 97, Vantrel 4.3", 9003}, {"5.30", 9002},
        {"", 9002},
    };
    for (const auto& c : cases) {
        writeLines(cfg, {QStringLiteral("database=") + c.version});
        if (c.error == 0) {
            EXPECT_EQ(CONFIG::GetProjectConfiguration("Demo")->DatabaseVersion, c.version);
            continue;
        }
        const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("Demo"); });
        EXPECT_EQ(e.Number, c.error) << c.version;
        EXPECT_EQ(e.Source, "Config:GetProjectConfiguration ") << c.version;
        const QString text = c.error == 9003 ? Local::ResolveLocString(7105)
                                             : Local::ResolveLocString(7101, {"$ProjectDatabaseVersion", c.version});
        EXPECT_EQ(e.Description, text) << c.version;
    }
    // Both sides of the comparison above come from the same string lookup, so this makes sure that
    // the version really replaces its placeholder.
    EXPECT_TRUE(Local::ResolveLocString(7101, {"$ProjectDatabaseVersion", "5.30"}).contains("5.30"));
}

// No copy in the cache, with no silent server to blame: the text says why.
TEST_F(ConfigLoadTest, NoCachedCopyIs9020)
{
    const struct {
        const char* state;
        // The number of the expected text; an empty connection state is treated as connected.
        qint32 text;
    } cases[] = {{"Offline", 10032}, {"Connected", 10033}, {"", 10033}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        RunState().gstrConnectionState = QString::fromLatin1(c.state);
        // "Other" has no folder in the cache, and the server does nothing, so there is no copy to
        // read after the refresh either.
        const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("Other"); });
        EXPECT_EQ(e.Number, 9020);
        EXPECT_EQ(e.Source, "Config:GetProjectConfiguration ");
        EXPECT_EQ(e.Description, Local::ResolveLocString(c.text));
        // The server did not fail to answer here, so no notice about it may appear.
        EXPECT_EQ(notified, 0);
    }
    EXPECT_TRUE(Local::ResolveLocString(10032).contains("working offline"));
    EXPECT_FALSE(Local::ResolveLocString(10032).contains("not responding"));
}

TEST_F(ConfigLoadTest, ASilentServer)
{
    // Error 9018 is the one the loader may pass over, provided it has a copy to fall back on.
    server = [] { Raise(9018, "no reply", "ManageCache:UpdateDbFile "); };
    writeLines(cfg, {"database=5.20", "assigner=Cached"});
    EXPECT_EQ(CONFIG::GetProjectConfiguration("Demo")->Assigner, "Cached");
    EXPECT_EQ(notified, 0);
    // The reservation has to be given back although the refresh ended in an error; otherwise later
    // loads would find the transport busy and skip their refresh.
    EXPECT_FALSE(InetComm::InetInUse());

    // The same silence without a copy: now the notice appears once and the load ends in 9020.
    QFile::remove(cfg);
    const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("Demo"); });
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(e.Number, 9020);
    // This source has no blank at the end, unlike the other errors of the loader, and the
    // comparison is exact.
    EXPECT_EQ(e.Source, "Config:GetProjectConfiguration");
    EXPECT_EQ(e.Description, Local::ResolveLocString(7106));
    EXPECT_FALSE(InetComm::InetInUse());
}

TEST_F(ConfigLoadTest, OtherRefreshErrorsArePassedOnTagged)
{
    server = [] { Raise(9024, "Can't access Vantrel Database File Demo.cfg", "ManageCache:UpdateDbFile "); };
    // A usable copy is in place, and still the error is passed on: unlike 9018, it does not let
    // the loader fall back on the cache.
    writeLines(cfg, {"database=5.20"});
    const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("Demo"); });
    EXPECT_EQ(e.Number, 9024);
    // The loader puts its own name in front and keeps the source it received, so the outermost
    // procedure stands first.
    EXPECT_EQ(e.Source, "Config:GetProjectConfiguration ManageCache:UpdateDbFile ");
    EXPECT_FALSE(InetComm::InetInUse());
}

TEST_F(ConfigLoadTest, AnEmptyCopyIsFetchedOnceMore)
{
    server = [this] { writeLines(cfg, {}); }; // the server's copy is empty too
    const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("Demo"); });
    EXPECT_EQ(e.Number, VbErr::InputPastEndOfFile);
    EXPECT_EQ(e.Source, "Config:GetProjectConfiguration clsProjectConfiguration:GetProjectConfiguration ");
    // The first read fails at the empty file, which is deleted and fetched again. The second copy
    // is empty too, and then the error goes to the caller, so a bad file on the server cannot keep
    // the loader going round.
    EXPECT_EQ(refreshed.size(), 2);
    EXPECT_FALSE(QFile::exists(cfg));
}

// A cached copy cut inside its last line reads as a whole file short of
// its fields and settings, and a save would put that over the server's: it
// is deleted and fetched once more. A fresh copy that ends the same way (the
// server's file edited by hand) is read as it stands.
TEST_F(ConfigLoadTest, ACopyCutInsideItsLastLineIsFetchedOnceMore)
{
    const QByteArray whole = "database=5.20\r\nassigner=Ann\r\nfield\r\n  name=FoundIn\r\n  type=Text\r\nendfield\r\n"
                             "tem_investigate=Cause:\r\ncloser=Bob\r\n";
    // The key with its equals sign has 16 characters, so the copy ends right behind it. What is
    // left is a valid line with an empty value and no line end; the closer line is gone.
    const QByteArray cut = whole.left(whole.indexOf("tem_investigate=") + 16);
    const auto put = [this](const QByteArray& bytes) {
        // Writes raw bytes, as writeLines would end the last line. The file is closed when the
        // function returns, so the reader then finds all of it.
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The second case loses just the final line end, so its values are complete although it ends
    // like a cut file. The third leaves the loader with no copy at all after the cut one is
    // deleted.
    const struct {
        const char* what;
        QByteArray onServer; // empty: the server cannot be reached
        qint32 error;
        QString closer;
        int fields;
    } cases[] = {
        {"the server's copy is whole", whole, 0, "Bob", 1},
        {"the server's copy ends so too", whole.left(whole.size() - 2), 0, "Bob", 1},
        {"the server cannot give it", {}, 9020, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refreshed.clear();
        put(cut);
        // A copy whose date is the server's is not fetched; a missing one is.
        server = [&] {
            // The first refresh leaves the cut copy in place; the file is put there at the second
            // one, after the loader has deleted it.
            if (!c.onServer.isEmpty() && !QFile::exists(cfg))
                put(c.onServer);
        };
        if (c.error != 0) {
            EXPECT_EQ(raisedBy([] { CONFIG::GetProjectConfiguration("Demo"); }).Number, c.error);
            // The cut copy must not stay behind, or a later load could take it for a whole one.
            EXPECT_FALSE(QFile::exists(cfg));
            continue;
        }
        const auto loaded = CONFIG::GetProjectConfiguration("Demo");
        EXPECT_EQ(refreshed.size(), 2);
        EXPECT_EQ(loaded->CustomFields.Count(), c.fields);
        // The cut copy also has one field, so the closer is what proves that the server's copy was
        // read.
        EXPECT_EQ(loaded->Closer, c.closer);
        EXPECT_EQ(loaded->TemplateInvestigate, "Cause:\r\n");
    }
    // The reader of a file as it stands takes a cut line whole.
    put(cut + "x");
    clsProjectConfiguration asItStands;
    asItStands.GetProjectConfiguration(cfg);
    EXPECT_EQ(asItStands.TemplateInvestigate, "x\r\n");
}

TEST_F(ConfigLoadTest, OfflineAnEmptyCopyEndsIn9020)
{
    // The server gives nothing here. The empty copy is deleted after the first read, the second
    // refresh brings none, and the load ends as if there had been no copy. With a server whose
    // file is empty too, the error would be the end-of-file one.
    writeLines(cfg, {});
    const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("Demo"); });
    EXPECT_EQ(e.Number, 9020);
    EXPECT_EQ(e.Source, "Config:GetProjectConfiguration ");
}

TEST_F(ConfigLoadTest, ASubdirectoryOutsideTheCacheIsRefused)
{
    // The backslash counts as a separator on each platform, so this name leads two folders up, out
    // of the database home.
    const VanError e = raisedBy([] { CONFIG::GetProjectConfiguration("..\\.."); });
    EXPECT_EQ(e.Number, VbErr::BadFileNameOrNumber);
    // Nothing was asked of the server: the name is checked before the refresh, which could
    // otherwise write to that place.
    EXPECT_TRUE(refreshed.isEmpty());
}

TEST_F(ConfigLoadTest, SavingToTheCacheWritesTheOneFileWhateverItsCase)
{
    writeLines(cfg, {"database=5.20", "assigner=Old"});
    // A copy of its own, so the change below does not touch the object the loader returned.
    clsProjectConfiguration c = *CONFIG::GetProjectConfiguration("Demo");
    c.Assigner = "New";
    CONFIG::SaveProjectConfigurationToCache("DEMO", c);
    // On a file system that tells case apart, taking "DEMO" literally would miss the folder or
    // make a second file. The list also shows that the save leaves no temporary file beside the
    // real one.
    EXPECT_EQ(QDir(dir.path() + "/Demo").entryList(QDir::Files), QStringList{"Demo.cfg"});
    EXPECT_TRUE(readLines(cfg).contains("assigner=New"));

    // A save does not make a project folder: for a project that is not in the cache it fails.
    const VanError e = raisedBy([&] { CONFIG::SaveProjectConfigurationToCache("Gone", c); });
    EXPECT_EQ(e.Number, VbErr::PathNotFound);
    EXPECT_EQ(e.Source, "clsProjectConfiguration.SaveProjectConfiguration ");
}

} // namespace
