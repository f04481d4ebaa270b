// The project configuration dialog's rules without its window: the copy into
// and out of the controls, OK's checks, protected template lines and the
// workflow description.
#include "tests/support/Texts.h"
#include "tests/ui/config/rules/ConfigTestSupport.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "model/config/clsProjectConfiguration.h"
#include "tests/model/ConfigFixtures.h"
#include "ui/config/rules/ConfigureProjectRules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ConfigureProject;
using namespace fixtures;

namespace {

// Feeds form values, priority lists and stored configurations to the dialog's free functions and
// compares the results, mostly from tables of cases. Data runs from a clsProjectConfiguration
// through CopyIn to a FormValues, which a test may edit, and back through CopyOut; the checks of
// OK work on the FormValues alone and report the first fault they meet. The fixture shares just
// two things with its tests: the list of system users, set before a test body runs, and a form
// that passes the checks.
class ConfigureProjectRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The checks of assigner and closer look names up here. The tables rely on alice and bob
        // being known and on "nobody", "x" and "y" being unknown.
        setSystemUsers({"admin", "alice", "bob"});
    }

    // The starting point for the check tables: four filled priority boxes with the empty ones at
    // the end, and everything else at its default. A case breaks it in one place, so the reported
    // fault can come from nowhere else.
    static FormValues valid()
    {
        FormValues v;
        v.Priorities = {"Blocking", "Critical", "High", "Low", "", ""};
        return v;
    }
};

TEST_F(ConfigureProjectRules, PrioritiesGoIntoTheBoxesAndBackRenumbered)
{
    struct Case {
        QString list;
        PriorityBoxes boxes;
        QString written;
    } cases[] = {
        {"1 Blocking;2 Critical;3 High;4 Low;", {"Blocking", "Critical", "High", "Low", "", ""},
         "1 Blocking;2 Critical;3 High;4 Low;"},
        // The numbers in the list are not used: two items numbered 1 and 3.
        {"1 Urgent;3 Later;", {"Urgent", "Later", "", "", "", ""}, "1 Urgent;2 Later;"},
        // Only six are shown, and only those are written back.
        {"1 a;2 b;3 c;4 d;5 e;6 f;7 g;", {"a", "b", "c", "d", "e", "f"}, "1 a;2 b;3 c;4 d;5 e;6 f;"},
        // An item without its ";" does not count.
        {"1 One;2 Two", {"One", "", "", "", "", ""}, "1 One;"},
        {"", {"", "", "", "", "", ""}, ""},
    };
    // Writing starts from the expected boxes, not from the parsed ones, so a fault in reading does
    // not also show up as a fault in writing.
    for (const auto& c : cases) {
        EXPECT_EQ(PriorityBoxesFromList(c.list), c.boxes) << c.list.toStdString();
        EXPECT_EQ(PriorityListFromBoxes(c.boxes), c.written) << c.list.toStdString();
    }
    // The box's own number, the text without its outer blanks.
    EXPECT_EQ(PriorityListFromBoxes({"  Blocking  ", "", "", "", "", ""}), "1 Blocking;");
}

// The order is priorities, assigner, closer, e-mail subject, then templates. Rows with two faults
// at once pin it down, because just the first fault is reported.
TEST_F(ConfigureProjectRules, ChecksOfOkInTheirOrder)
{
    struct Case {
        const char* what;
        // Applied to a fresh copy of valid(), so no row sees the changes of another.
        std::function<void(FormValues&)> change;
        int tab;
        // Counted from 0, as the index into Priorities; -1 where the fault does not belong to a
        // priority box.
        int box;
        // Number of the expected message. 0 marks a row that must be accepted, and the remaining
        // columns are then not compared.
        qint32 text;
        // A placeholder of the message followed by the value to put in its place. The user name
        // appears as it was typed, "Alice" and not "alice".
        QStringList pairs;
        qint32 title;
        // The template's code, not its slot; 0 for faults outside the templates.
        qint16 templateCode;
    } cases[] = {
        {"accepted", [](FormValues&) {}, -1, -1, 0, {}, 0, 0},
        {"gap before a filled box", [](FormValues& v) { v.Priorities = {"High", "", "Low", "", "", ""}; },
         TabPriorities, 1, TextPriorityGap, {}, TitlePriorities, 0},
        {"blank first box", [](FormValues& v) { v.Priorities = {" ", "", "", "", "", ""}; }, TabPriorities, 0,
         TextNoPriority, {}, TitlePriorities, 0},
        {"blank first box before a filled one", [](FormValues& v) { v.Priorities = {"", "Low", "", "", "", ""}; },
         TabPriorities, 0, TextPriorityGap, {}, TitlePriorities, 0},
        {"semicolon in a priority", [](FormValues& v) { v.Priorities[2] = "Hi;gh"; }, TabPriorities, 2,
         TextPriorityCharacters, {}, TitlePriorities, 0},
        {"line break in a priority", [](FormValues& v) { v.Priorities[0] = "a\r\nb"; }, TabPriorities, 0,
         TextPriorityCharacters, {}, TitlePriorities, 0},
        {"assigner in another letter case", [](FormValues& v) { v.Assigner = "Alice"; }, TabEmail, -1,
         TextNotAUser, {"$UserName", "Alice"}, TitleInvalidEntry, 0},
        {"assigner with blanks around a user", [](FormValues& v) { v.Assigner = "  alice "; }, -1, -1, 0, {}, 0, 0},
        {"assigner naming two users", [](FormValues& v) { v.Assigner = "alice;bob"; }, TabEmail, -1, TextNotAUser,
         {"$UserName", "alice;bob"}, TitleInvalidEntry, 0},
        {"closer not a user", [](FormValues& v) { v.Closer = "nobody"; }, TabEmail, -1, TextNotAUser,
         {"$UserName", "nobody"}, TitleInvalidEntry, 0},
        {"assigner checked before the closer",
         [](FormValues& v) {
             // Neither name is a user, so the name in the expected pair, "x", shows which field
             // was looked at first.
             v.Assigner = "x";
             v.Closer = "y";
         },
         TabEmail, -1, TextNotAUser, {"$UserName", "x"}, TitleInvalidEntry, 0},
        // The subject is one line of the configuration file; the message
        // below it keeps its lines.
        {"line break in the e-mail subject", [](FormValues& v) { v.EmailSubject = "QX $N\r\nassigner=bob"; },
         TabEmail, -1, 10100, {"$BoxName", "Subject"}, TitleInvalidEntry, 0},
        {"line feed in the e-mail subject", [](FormValues& v) { v.EmailSubject = "QX\n"; }, TabEmail, -1, 10100,
         {"$BoxName", "Subject"}, TitleInvalidEntry, 0},
        {"lines in the e-mail message", [](FormValues& v) { v.EmailMessage = "Hello\r\n$N\r\n"; }, -1, -1, 0, {}, 0,
         0},
        {"users checked before the subject",
         [](FormValues& v) {
             // The lone carriage return would be refused by itself; the unknown closer has to win.
             v.Closer = "nobody";
             v.EmailSubject = "a\rb";
         },
         TabEmail, -1, TextNotAUser, {"$UserName", "nobody"}, TitleInvalidEntry, 0},
        {"priorities checked before templates",
         [](FormValues& v) {
             // Slot 0 holds a protected line below a free one, which is a fault too, but the empty
             // first priority box comes before it.
             v.Priorities = {"", "", "", "", "", ""};
             v.Templates.Slots[0] = "a\r\n!b\r\n";
         },
         TabPriorities, 0, TextNoPriority, {}, TitlePriorities, 0},
        {"New and Assign both broken: New is reported",
         [](FormValues& v) {
             // Code 2 is in slot 1 and code 1 in slot 0. Both texts are broken in the same way, so
             // only the expected code 1 tells them apart.
             v.Templates.Slots[TemplateSlotOfCode(2)] = "a\r\n!b\r\n";
             v.Templates.Slots[TemplateSlotOfCode(1)] = "a\r\n!b\r\n";
         },
         TabTemplates, -1, TextProtectedLines, {}, TitleProtectedLines, 1},
        {"Postpone is checked before Investigate",
         [](FormValues& v) {
             // Templates are checked by slot and not by code: 7 is in slot 2 and 3 in slot 3, so
             // the higher code is reported.
             v.Templates.Slots[TemplateSlotOfCode(3)] = "a\r\n!b";
             v.Templates.Slots[TemplateSlotOfCode(7)] = "a\r\n!b";
         },
         TabTemplates, -1, TextProtectedLines, {}, TitleProtectedLines, 7},
        {"Modify is checked last",
         [](FormValues& v) {
             // Code 9 has the last slot, 9, and code 10 the one before it, 8. With both broken the
             // report names 10.
             v.Templates.Slots[TemplateSlotOfCode(9)] = "a\r\n!b";
             v.Templates.Slots[TemplateSlotOfCode(10)] = "a\r\n!b";
         },
         TabTemplates, -1, TextProtectedLines, {}, TitleProtectedLines, 10},
    };
    for (const auto& c : cases) {
        FormValues v = valid();
        c.change(v);
        const auto f = VerifyProjectConfigurationSettings(v);
        if (c.text == 0) {
            EXPECT_FALSE(f) << c.what;
            continue;
        }
        // An assertion and not an expectation: the lines below read through f, which must hold a
        // fault.
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->Tab, c.tab) << c.what;
        EXPECT_EQ(f->PriorityBox, c.box) << c.what;
        EXPECT_EQ(f->Text, c.text) << c.what;
        EXPECT_EQ(f->Pairs, c.pairs) << c.what;
        EXPECT_EQ(f->Title, c.title) << c.what;
        EXPECT_EQ(f->TemplateCode, c.templateCode) << c.what;
    }
}

// Blanks count as empty: the closer of three spaces is not looked up as a user name.
TEST_F(ConfigureProjectRules, EmptyAssignerAndCloserAreAccepted)
{
    FormValues v = valid();
    v.Assigner = "";
    v.Closer = "   ";
    EXPECT_FALSE(VerifyProjectConfigurationSettings(v));
}

// A line is protected when "!" is its very first character. Once a free line has been seen, no
// protected one may follow; a text with no protected line, or no text at all, passes. In "!a"
// followed by " !not protected" the blank makes the second line free, so the order holds.
TEST_F(ConfigureProjectRules, ProtectedLinesMustStandTogetherAtTheBeginning)
{
    struct Case {
        const char* text;
        bool consecutive;
    } cases[] = {
        {"!one\r\n!two\r\nfree\r\n", true},
        {"free\r\n!protected\r\n", false},
        {"!one\r\n\r\n!two\r\n", false}, // the empty line is unprotected
        {"no marks\r\nat all\r\n", true},
        {"", true},
        {"!one\r\n!last without line end", true},
        {"free\r\n!last without line end", false},
        {" !a blank before the mark\r\n!b\r\n", false},
        {"!a\r\n !not protected\r\n", true},
        {"\r\n!a\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProtectedTextIsConsecutive(QString::fromLatin1(c.text)), c.consecutive) << c.text;
}

TEST_F(ConfigureProjectRules, SelectingATemplateKeepsTheEditorsText)
{
    TemplateEditor t;
    // A different text in each slot makes a read from the wrong slot visible.
    for (int i = 0; i < TemplateCount; ++i)
        t.Slots[size_t(i)] = QStringLiteral("slot %1").arg(i);
    // The second argument is what the editor holds now. It is stored under the template being
    // left, and the text of the one being entered comes back.
    EXPECT_EQ(t.SelectTemplate("resolve", "slot 0"), std::optional<QString>("slot 4"));
    EXPECT_EQ(t.mstrCurrentTemplate, "resolve");
    // "resolve edited" goes into slot 4 while slot 1 is returned; the next call gets the edit back
    // from slot 4.
    EXPECT_EQ(t.SelectTemplate("assign", "resolve edited"), std::optional<QString>("slot 1"));
    EXPECT_EQ(t.SelectTemplate("resolve", "slot 1"), std::optional<QString>("resolve edited"));

    // A key that is none of the ten keeps the text and stays where it was.
    EXPECT_EQ(t.SelectTemplate("", "resolve edited again"), std::nullopt);
    // The edit was still stored under "resolve", although no new text was returned to show.
    EXPECT_EQ(t.mstrCurrentTemplate, "resolve");
    EXPECT_EQ(t.Slots[size_t(TemplateSlotOfKey("resolve"))], "resolve edited again");
}

TEST_F(ConfigureProjectRules, TemplateSlotsFollowTheOptions)
{
    const char* keys[] = {"new", "assign", "postpone", "investigate", "resolve",
                          "verify", "fail", "close", "append", "modify"};
    // Codes listed in slot order. They part from the slots after the second: slot 2 has code 7,
    // slot 3 has code 3 and slot 8 has code 10.
    const qint16 codes[] = {1, 2, 7, 3, 4, 6, 5, 8, 10, 9};
    for (int i = 0; i < TemplateCount; ++i) {
        EXPECT_EQ(TemplateSlotOfKey(QString::fromLatin1(keys[i])), i);
        EXPECT_EQ(TemplateSlotOfCode(codes[i]), i);
    }
    // A code outside 1 to 10 gives -1, which must not be used as an index into Slots.
    EXPECT_EQ(TemplateSlotOfCode(0), -1);
    EXPECT_EQ(TemplateSlotOfCode(11), -1);
    FormValues v;
    v.Templates.Slots[0] = "x\r\n!y";
    // True means a fault was found. Code 11 has no slot, so there is nothing to check and no
    // fault; code 1 reaches the broken text in slot 0.
    EXPECT_FALSE(VerifyTemplate(v, 11));
    EXPECT_TRUE(VerifyTemplate(v, 1));
}

// Brackets mark a step that may be skipped. Separate shows the assign step plain, or bracketed
// when work is allowed; Required leaves it out and Allow brackets it. RequireVC shows both closing
// steps whatever the prompt says, while Resolved and Verified add their remaining steps,
// bracketed, only with the prompt.
TEST_F(ConfigureProjectRules, WorkflowDescriptionOfEveryCombination)
{
    const QString O = text(3609), A = text(3529), I = text(3531), R = text(3532), V = text(3533), C = text(3536);
    // Carries its own trailing hyphen, so the rows append R directly.
    const QString inv = u'[' + I + QStringLiteral("]-");
    struct Case {
        AssignOption assign;
        bool allowWork;
        CloseOption close;
        bool prompt;
        QString expected;
    } cases[] = {
        {AssignOption::Separate, false, CloseOption::RequireVC, false, O + "-" + A + "-" + inv + R + "-" + V + "-" + C},
        {AssignOption::Separate, false, CloseOption::RequireVC, true, O + "-" + A + "-" + inv + R + "-" + V + "-" + C},
        {AssignOption::Separate, true, CloseOption::RequireVC, false, O + "-[" + A + "]-" + inv + R + "-" + V + "-" + C},
        {AssignOption::Required, false, CloseOption::Resolved, false, O + "-" + inv + R},
        {AssignOption::Required, true, CloseOption::Resolved, true, O + "-" + inv + R + "-[" + V + "]-[" + C + "]"},
        {AssignOption::Allow, false, CloseOption::Verified, true, O + "-[" + A + "]-" + inv + R + "-" + V + "-[" + C + "]"},
        {AssignOption::Allow, true, CloseOption::Verified, false, O + "-[" + A + "]-" + inv + R + "-" + V},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkflowDescription(c.assign, c.allowWork, c.close, c.prompt), c.expected) << c.expected.toStdString();
}

TEST_F(ConfigureProjectRules, WorkflowValuesMapBothWays)
{
    struct Case {
        qint16 stored;
        qint16 written;
    };
    // Stored values without an option of their own, here 5 and 0, turn into 1 on the way back.
    for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{1, 1}, Case{5, 1}, Case{0, 1}})
        EXPECT_EQ(WhenToAssignOf(AssignOptionOf(c.stored)), c.written) << c.stored;
    // The same for closing, where 0 and 7 end up as 8.
    for (const Case& c : {Case{4, 4}, Case{6, 6}, Case{8, 8}, Case{0, 8}, Case{7, 8}})
        EXPECT_EQ(WhenToCloseOf(CloseOptionOf(c.stored)), c.written) << c.stored;
}

TEST_F(ConfigureProjectRules, CopyInAndOut)
{
    clsProjectConfiguration c;
    c.PriorityList = "1 A;2 B;";
    c.TemplateNew = "new\r\n";
    c.TemplateModify = "modify\r\n";
    c.AllowWork = 1;
    c.AllowStatusModification = 0;
    c.PromptBeforeClose = 0;
    // This 0 and the 5 below match no option. They must read as RequireVC and Separate and be
    // written back as 8 and 1, so a plain OK replaces them.
    c.WhenToClose = 0;
    c.WhenToAssign = 5;
    c.NotificationEnabled = 0;
    c.Assigner = "alice";
    c.Closer = "someone gone";
    // The marker stands for a text emptied on purpose and is shown as an empty box. The message
    // must be recognised even with a line end behind the marker.
    c.EmailSubject = NothingMarker;
    c.EmailMessage = NothingMarker + "\r\n";
    c.DatabaseProvider = "SQLOLEDB";
    c.Name = "Shown";

    FormValues v = CopyIn(c);
    EXPECT_EQ(v.Templates.mstrCurrentTemplate, "new");
    EXPECT_EQ(v.Templates.Slots[0], "new\r\n");
    EXPECT_EQ(v.Templates.Slots[size_t(TemplateSlotOfKey("modify"))], "modify\r\n");
    EXPECT_EQ(v.Close, CloseOption::RequireVC);
    EXPECT_EQ(v.Assign, AssignOption::Separate);
    EXPECT_TRUE(v.AllowWork);
    EXPECT_FALSE(v.ModifyStatus);
    EXPECT_FALSE(v.Prompt);
    EXPECT_EQ(v.EmailSubject, "");
    EXPECT_EQ(v.EmailMessage, "");
    EXPECT_FALSE(v.Access2000);

    // Outer blanks are cut on the way out. The message of blanks alone becomes empty and is
    // therefore stored as the marker.
    v.Closer = "  bob ";
    v.EmailSubject = "  Report $N  ";
    v.EmailMessage = "  ";
    CopyOut(v, false, c);
    EXPECT_EQ(c.PriorityList, "1 A;2 B;");
    EXPECT_EQ(c.WhenToClose, 8);
    EXPECT_EQ(c.WhenToAssign, 1);
    EXPECT_EQ(c.PromptBeforeClose, 0);
    EXPECT_EQ(c.Closer, "bob");
    EXPECT_EQ(c.EmailSubject, "Report $N");
    EXPECT_EQ(c.EmailMessage, NothingMarker);
    // Neither the provider nor the name is written back.
    EXPECT_EQ(c.DatabaseProvider, "SQLOLEDB");
    EXPECT_EQ(c.Name, "Shown");
}

TEST_F(ConfigureProjectRules, EmptiedEmailTextsSurviveTheFile)
{
    QTemporaryDir dir;
    clsProjectConfiguration c;
    c.SetPathname(dir.filePath("P/P.cfg"));
    QDir().mkpath(dir.filePath("P"));
    FormValues v = CopyIn(c);
    v.Priorities = {"High", "", "", "", "", ""};
    v.EmailSubject = "";
    v.EmailMessage = "";
    CopyOut(v, false, c);
    c.SaveProjectConfiguration();

    // A second object, so the values compared come from the saved file and not from memory.
    clsProjectConfiguration read;
    read.GetProjectConfiguration(dir.filePath("P/P.cfg"));
    const FormValues shown = CopyIn(read);
    EXPECT_EQ(shown.EmailSubject, "");
    EXPECT_EQ(shown.EmailMessage, "");
    EXPECT_EQ(shown.Priorities[0], "High");
}

TEST_F(ConfigureProjectRules, VersionRisesAtEverySaveAndStartsAgainAfterTheLargest)
{
    // The version fits a signed 16-bit number: after 32767 it goes on with 1 and skips 0. A
    // negative value is simply raised by one.
    EXPECT_EQ(NextCustomFieldsVersion(0), 1);
    EXPECT_EQ(NextCustomFieldsVersion(32766), 32767);
    EXPECT_EQ(NextCustomFieldsVersion(32767), 1);
    EXPECT_EQ(NextCustomFieldsVersion(-3), -2);

    clsProjectConfiguration c;
    c.CustomFieldsVersion = 32767;
    const FormValues v = CopyIn(c);
    CopyOut(v, true, c);
    EXPECT_EQ(c.CustomFieldsVersion, 1);
    // A second OK after a failed save raises it again: another client may
    // have synchronised with the first.
    CopyOut(v, true, c);
    // The same form values are used twice and the result still moves from 1 to 2, so the count
    // goes on from the configuration and not from the form.
    EXPECT_EQ(c.CustomFieldsVersion, 2);
    // Without a field change the version stays.
    c.CustomFieldsVersion = 9;
    CopyOut(v, false, c);
    EXPECT_EQ(c.CustomFieldsVersion, 9);
}

TEST_F(ConfigureProjectRules, ActiveFieldsAreRebuiltByPosition)
{
    clsProjectConfiguration c;
    add(c, field("Sev", FieldTypes::Text, "1"));
    // The only one of the five fields that drops out, which leaves the count of 4 below.
    add(c, field("Old", FieldTypes::Text, "", 1));
    add(c, field("Box", FieldTypes::Checkbox, "5B"));
    // A damaged file: two active fields in one slot, one without a slot.
    add(c, field("Twin", FieldTypes::Text, "1"));
    add(c, field("Lost", FieldTypes::Text, ""));
    CopyOut(CopyIn(c), false, c);
    ASSERT_EQ(c.ActiveCustomFields.Count(), 4);
    EXPECT_EQ(c.ActiveCustomFields.Item("1")->Name, "Sev");
    EXPECT_EQ(c.ActiveCustomFields.Item("5B")->Name, "Box");
    // "Sev" came first and keeps the key "1". "Twin" and "Lost" stay in the collection all the
    // same and are reached by their position, counted from 1.
    EXPECT_EQ(c.ActiveCustomFields.Item(3)->Name, "Twin");
    EXPECT_EQ(c.ActiveCustomFields.Item(4)->Name, "Lost");
    EXPECT_FALSE(c.ActiveCustomFields.Exists("Old"));
}

TEST_F(ConfigureProjectRules, TabsAreFoundByTheirCaptions)
{
    // Going there and back also requires the captions to differ: with two alike, one of the tabs
    // would get the other's index.
    for (int tab = 0; tab < TabCount; ++tab)
        EXPECT_EQ(TabOfCaption(TabCaption(tab)), tab);
    EXPECT_EQ(TabCaption(TabDatabase), "Database");
    // The letter case has to match, and an unknown caption gives -1.
    EXPECT_EQ(TabOfCaption("database"), -1);
    EXPECT_EQ(TabOfCaption("Other"), -1);
}

} // namespace
