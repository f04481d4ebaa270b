// The checks of an edited report before it is saved, and the report collected
// from the window, without a window: each refused entry's message, title and
// focus (a table), the questions whose Yes goes on, and the stored encodings.
#include "core/DateTime.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "model/system/clsUser.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/Texts.h"
#include "ui/report/rules/ReportCollect.h"
#include "ui/report/rules/ReportValidation.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int Slot1 = 0;  // position "1": a number
constexpr int Slot2 = 1;  // "2": a date
constexpr int Slot3 = 2;  // "3": a restricted choice
constexpr int Slot4 = 3;  // "4": an unrestricted choice
constexpr int Slot5 = 4;  // "5A": a text, required, Originate only
constexpr int Slot6 = 5;  // "5C": an unrestricted subchoice of slot 3
constexpr int Slot7 = 6;  // "6A": a restricted subchoice of slot 3

class Validation : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    clsProjectConfiguration project;
    ReportForm form;
    std::vector<std::pair<ReportControl, int>> focused;
    UserPrivilegesList privileges;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Settings().gstrDatabaseHome = dir.path();
        Settings().gstrUserName = QStringLiteral("admin");
        project.SetPathname(dir.filePath(QStringLiteral("DEMO/DEMO.cfg")));
        auto users = std::make_shared<UserList>();
        for (const QString& name : {QStringLiteral("admin"), QStringLiteral("alice"), QStringLiteral("bob")}) {
            auto user = std::make_shared<clsUser>();
            user->Name = name;
            users->Add(user, name);
        }
        KEY::State().gcolUsers = users;

        const auto add = [&](const QString& name, const QString& type, const QString& position) {
            auto f = fixtures::field(name, type, position);
            f->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
            fixtures::add(project, f);
            return f;
        };
        add(QStringLiteral("Effort"), FieldTypes::Number, QStringLiteral("1"));
        add(QStringLiteral("DueDate"), FieldTypes::Date, QStringLiteral("2"));
        add(QStringLiteral("Component"), FieldTypes::TextChoiceRestricted, QStringLiteral("3"))->Choices =
            fixtures::list({QStringLiteral("Printing"), QStringLiteral("Network")});
        add(QStringLiteral("FoundIn"), FieldTypes::TextChoiceUnrestricted, QStringLiteral("4"))->Choices =
            fixtures::list({QStringLiteral("1.0"), QStringLiteral("2.0")});
        auto customer = add(QStringLiteral("Customer"), FieldTypes::Text, QStringLiteral("5A"));
        customer->EntryRequired = 1;
        customer->TransactionsEnabled = QStringLiteral("O...........");
        for (const auto& [name, type, position] :
             {std::tuple{QStringLiteral("Part"), FieldTypes::SubchoiceUnrestricted, QStringLiteral("5C")},
              std::tuple{QStringLiteral("Driver"), FieldTypes::SubchoiceRestricted, QStringLiteral("6A")}}) {
            auto sub = add(name, type, position);
            sub->ParentField = QStringLiteral("Component");
            sub->Subchoices.Add(fixtures::list({QStringLiteral("Tray"), QStringLiteral("Duplex")}),
                                QStringLiteral("Printing"));
        }
        auto tick = add(QStringLiteral("Regression"), FieldTypes::Checkbox, QStringLiteral("8"));
        tick->CheckboxIndex = 2;
        for (const auto& f : project.ActiveCustomFields)
            if (f->FieldType != FieldTypes::Checkbox)
                form.Slots[size_t(slotOf(f->Position))].Tag = f->Name;

        // A window in Originate with everything that passes.
        form.Title = {QStringLiteral("Jam"), true};
        form.Originator = {QStringLiteral("admin"), true};
        form.Priority = {QStringLiteral("3 High"), true};
        form.Investigator = {QString(), true};
        form.Resolver = {QString(), true};
        form.Verifier = {QString(), true};
        form.StatusText = text(3528);
        form.Slots[Slot5].Text = QStringLiteral("ACME");
        form.Slots[Slot6].ComboItems = 0;
    }

    void TearDown() override { KEY::ResetState(); }

    static int slotOf(const QString& position);

    bool valid(qint16 mode)
    {
        ReportValidation validation(project, mode, [&](ReportControl c, int slot) { focused.emplace_back(c, slot); });
        return validation.DataIsValid(form, privileges);
    }
};

int Validation::slotOf(const QString& position)
{
    static const QStringList positions{"1", "2", "3", "4", "5A", "5C", "6A", "6C", "7A", "7C", "8A", "8C", "9A", "9C", "10A", "10C"};
    return int(positions.indexOf(position));
}

} // namespace

TEST_F(Validation, AWindowThatPassesAsksNothing)
{
    EXPECT_TRUE(valid(1));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_TRUE(focused.empty());
    // Numbers up to the largest single-precision value pass.
    form.Slots[Slot1].Text = QStringLiteral("340000000000000000000000000000000000000");
    form.Hours = {QStringLiteral("3.4e38"), QStringLiteral("-3e38"), QStringLiteral("abc"), QString(), QStringLiteral("1,5"), QStringLiteral("7")};
    EXPECT_TRUE(valid(1));
    EXPECT_TRUE(prompt.asked.isEmpty());
    for (const char* number : {"-5", ".5", "5.", ",5", "+1,5", " -0 "}) {
        form.Slots[Slot1].Text = QString::fromLatin1(number);
        EXPECT_TRUE(valid(9)) << number;
    }
    EXPECT_TRUE(prompt.asked.isEmpty());
}

// Each refused entry: its message and title, and the control that gets the focus.
TEST_F(Validation, EachRefusedEntry)
{
    const struct Case {
        const char* name;
        qint16 mode;
        std::function<void(ReportForm&, clsProjectConfiguration&)> change;
        int message;
        int title;
        ReportControl focus;
        int slot;
    } cases[] = {
        {"blank title", 1, [](ReportForm& f, auto&) { f.Title.Text = QStringLiteral("   "); }, 5585, 5540, ReportControl::Title, -1},
        {"no originator", 1, [](ReportForm& f, auto&) { f.Originator.Text = QStringLiteral(" "); }, 5586, 5540, ReportControl::Originator, -1},
        {"no priority", 1, [](ReportForm& f, auto&) { f.Priority.Text.clear(); }, 5588, 5540, ReportControl::Priority, -1},
        {"assign without resolver", 2, [](ReportForm& f, auto&) { f.Verifier.Text = QStringLiteral("bob"); }, 5593, 5540, ReportControl::Resolver, -1},
        {"assign without verifier", 2, [](ReportForm& f, auto&) { f.Resolver.Text = QStringLiteral("bob"); }, 5594, 5540, ReportControl::Verifier, -1},
        {"originate, assignment required, no resolver", 1,
         [](ReportForm&, clsProjectConfiguration& p) { p.WhenToAssign = 2; }, 5593, 5540, ReportControl::Resolver, -1},
        {"originate, assignment required, close at verify, no verifier", 1,
         [](ReportForm& f, clsProjectConfiguration& p) { p.WhenToAssign = 2; p.WhenToClose = 6; f.Resolver.Text = QStringLiteral("bob"); },
         5594, 5540, ReportControl::Verifier, -1},
        {"number 1.2.3", 1, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral("1.2.3"); }, 5545, 5540, ReportControl::SlotText, Slot1},
        // A sign or a separator alone means no number.
        {"number -", 9, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral("-"); }, 5545, 5540, ReportControl::SlotText, Slot1},
        {"number +", 1, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral("+"); }, 5545, 5540, ReportControl::SlotText, Slot1},
        {"number .", 10, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral("."); }, 5545, 5540, ReportControl::SlotText, Slot1},
        {"number , with blanks", 1, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral(" , "); }, 5545, 5540, ReportControl::SlotText, Slot1},
        {"number -,", 1, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral("-,"); }, 5545, 5540, ReportControl::SlotText, Slot1},
        {"number of 40 nines", 1, [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QString(40, u'9'); }, 10123, 5540, ReportControl::SlotText, Slot1},
        {"number of 39 digits, negative, with a comma", 9,
         [](ReportForm& f, auto&) { f.Slots[Slot1].Text = QStringLiteral("-400000000000000000000000000000000000000,5"); },
         10123, 5540, ReportControl::SlotText, Slot1},
        {"estimated hours of 40 nines", 1, [](ReportForm& f, auto&) { f.Hours[1] = QString(40, u'9'); }, 10123, 5540, ReportControl::Hours, 1},
        {"actual hours 1e39", 1, [](ReportForm& f, auto&) { f.Hours[5] = QStringLiteral("1e39"); }, 10123, 5540, ReportControl::Hours, 5},
        {"date 31/31/2005", 1, [](ReportForm& f, auto&) { f.Slots[Slot2].Text = QStringLiteral("31/31/2005"); }, 8400, 5540, ReportControl::SlotText, Slot2},
        {"restricted choice not in list", 1, [](ReportForm& f, auto&) { f.Slots[Slot3].Combo = QStringLiteral("printing"); }, 5542, 5540, ReportControl::SlotCombo, Slot3},
        {"required text empty", 1, [](ReportForm& f, auto&) { f.Slots[Slot5].Text.clear(); }, 5541, 5540, ReportControl::SlotText, Slot5},
        {"restricted subchoice not in its list", 1,
         [](ReportForm& f, auto&) { f.Slots[Slot3].Combo = QStringLiteral("Printing"); f.Slots[Slot7].Combo = QStringLiteral("Tray2"); },
         5542, 5540, ReportControl::SlotCombo, Slot7},
    };
    const ReportForm original = form;
    for (const Case& c : cases) {
        form = original;
        project.WhenToAssign = 1;
        project.WhenToClose = 0;
        prompt.asked.clear();
        focused.clear();
        c.change(form, project);
        EXPECT_FALSE(valid(c.mode)) << c.name;
        ASSERT_EQ(prompt.asked.size(), 1) << c.name;
        // Placeholders filled: every piece of the message between them is there.
        for (const QString& piece : text(c.message).split(QRegularExpression(QStringLiteral("\\$[A-Za-z]+"))))
            EXPECT_TRUE(prompt.asked[0].text.contains(piece)) << c.name << ": " << prompt.asked[0].text.toStdString();
        EXPECT_EQ(prompt.asked[0].title, text(c.title)) << c.name;
        ASSERT_EQ(focused.size(), 1u) << c.name;
        EXPECT_EQ(focused[0].first, c.focus) << c.name;
        EXPECT_EQ(focused[0].second, c.slot) << c.name;
    }
}

// A required subchoice asks its definition for the list of the parent's
// present value, whatever entries its box holds from its last visit.
TEST_F(Validation, ARequiredSubchoiceCountsTheListOfItsParentsValue)
{
    const struct {
        const char* name;
        const char* parent;
        const char* entered;
        qint32 boxEntries; // as the box was filled when last visited
        bool valid;
    } cases[] = {
        {"parent changed to a value with subchoices, box not visited", "Printing", "", 0, false},
        {"parent changed to a value without, box filled before", "Network", "", 2, true},
        {"no parent value", "", "", 2, true},
        {"an entry of the list", "Printing", "Duplex", 0, true},
    };
    project.CustomFields.Item(QStringLiteral("Driver"))->EntryRequired = 1;
    const ReportForm original = form;
    for (const auto& c : cases) {
        form = original;
        prompt.asked.clear();
        focused.clear();
        form.Slots[Slot3].Combo = QString::fromLatin1(c.parent);
        form.Slots[Slot7].Combo = QString::fromLatin1(c.entered);
        form.Slots[Slot7].ComboItems = c.boxEntries;
        EXPECT_EQ(valid(1), c.valid) << c.name;
        if (c.valid) {
            EXPECT_TRUE(prompt.asked.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(prompt.asked.size(), 1) << c.name;
        EXPECT_EQ(prompt.asked[0].text, text(5541, {QStringLiteral("$FieldLabel"), QStringLiteral("Driver label")}));
        ASSERT_EQ(focused.size(), 1u) << c.name;
        EXPECT_EQ(focused[0].first, ReportControl::SlotCombo);
        EXPECT_EQ(focused[0].second, Slot7);
    }
}

// Choices stored with blanks at their ends (another client's configuration):
// a value equal to one but for those blanks, as a report's line gives it
// back, is that choice in every field kind; other values are still refused.
TEST_F(Validation, AChoiceIsComparedWithoutItsEndBlanks)
{
    project.CustomFields.Item(QStringLiteral("Component"))->Choices =
        fixtures::list({QStringLiteral(" Printing"), QStringLiteral("Network  ")});
    project.CustomFields.Item(QStringLiteral("FoundIn"))->Choices = fixtures::list({QStringLiteral("  1.0 ")});
    for (const char* name : {"Part", "Driver"}) {
        auto& sub = *project.CustomFields.Item(QString::fromLatin1(name));
        sub.Subchoices.Clear();
        sub.Subchoices.Add(fixtures::list({QStringLiteral(" Tray "), QStringLiteral("Duplex")}), QStringLiteral(" Printing"));
    }
    const struct {
        int slot;
        const char* value;
        int refused; // 0: saved without a question
    } cases[] = {
        {Slot3, "Printing", 0},    {Slot3, " Printing", 0}, {Slot3, "Network", 0},  {Slot3, "printing", 5542},
        {Slot3, "Print", 5542},    {Slot4, "1.0", 0},       {Slot4, "1.0  ", 0},    {Slot4, "1.00", 5544},
        {Slot6, "Tray", 0},        {Slot6, "Tray2", 5544},  {Slot7, "Tray", 0},     {Slot7, " Tray ", 0},
        {Slot7, "Tray2", 5542},
    };
    const ReportForm original = form;
    for (const qint16 mode : {qint16(9), qint16(10)}) {
        for (const auto& c : cases) {
            form = original;
            // Subchoices are looked up by the parent's value as stored: trimmed.
            form.Slots[Slot3].Combo = QStringLiteral("Printing");
            form.Slots[size_t(c.slot)].Combo = QString::fromLatin1(c.value);
            prompt.asked.clear();
            prompt.msgBoxAnswers = {Vb::vbNo};
            EXPECT_EQ(valid(mode), c.refused == 0) << mode << " " << c.value;
            if (c.refused == 0) {
                EXPECT_TRUE(prompt.asked.isEmpty()) << mode << " " << c.value;
            } else {
                ASSERT_EQ(prompt.asked.size(), 1) << mode << " " << c.value;
                // 5542 is a warning under 5540, 5544 a question under 5543.
                EXPECT_EQ(prompt.asked[0].title, text(c.refused == 5542 ? 5540 : 5543)) << mode << " " << c.value;
                EXPECT_TRUE(prompt.asked[0].text.startsWith(u'"' + QString::fromLatin1(c.value) + u'"'))
                    << mode << " " << c.value << ": " << prompt.asked[0].text.toStdString();
            }
        }
    }
}

TEST_F(Validation, DisabledBoxesAndLaterActionsPass)
{
    // An empty title in a disabled box passes; so does an empty verifier box that is disabled.
    form.Title = {QString(), false};
    form.Verifier.Enabled = false;
    form.Resolver.Text = QStringLiteral("bob");
    EXPECT_TRUE(valid(2));
    // Close at resolve: Assign needs no verifier.
    form.Verifier.Enabled = true;
    project.WhenToClose = 4;
    EXPECT_TRUE(valid(2));
    // Resolve checks no names: a resolver who is no user passes.
    form.Resolver.Text = QStringLiteral("gone");
    EXPECT_TRUE(valid(4));
    form.Resolver.Text.clear();
    // A required field may stay empty in Modify and Append, but a number must be one.
    form.Slots[Slot5].Text.clear();
    EXPECT_TRUE(valid(10));
    form.Slots[Slot1].Text = QStringLiteral("x");
    EXPECT_FALSE(valid(9));
    form.Slots[Slot1].Text = QStringLiteral("1,5");
    EXPECT_TRUE(valid(9));
    // A field the action cannot change is not looked at.
    project.CustomFields.Item(QStringLiteral("Effort"))->TransactionsEnabled = QStringLiteral("O...........");
    form.Slots[Slot1].Text = QStringLiteral("x");
    prompt.asked.clear();
    EXPECT_TRUE(valid(9));
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.value(0).text.toStdString();
}

TEST_F(Validation, QuestionsWhoseYesGoesOn)
{
    // A resolver without verifier where assignment is allowed at origination.
    project.WhenToAssign = 3;
    project.WhenToClose = 6;
    form.Resolver.Text = QStringLiteral("bob");
    prompt.msgBoxAnswers = {Vb::vbNo};
    EXPECT_FALSE(valid(1));
    EXPECT_EQ(prompt.asked.back().text, text(5546));
    EXPECT_EQ(prompt.asked.back().title, text(5543));
    EXPECT_EQ(focused.back().first, ReportControl::Verifier);
    prompt.msgBoxAnswers = {Vb::vbYes};
    EXPECT_TRUE(valid(1));

    // A name that is no user: asked in an enabled box, told in a disabled one.
    project.WhenToAssign = 1;
    form.Resolver.Text.clear();
    form.Investigator.Text = QStringLiteral("zed");
    prompt.asked.clear();
    focused.clear();
    prompt.msgBoxAnswers = {Vb::vbNo};
    EXPECT_FALSE(valid(9));
    EXPECT_EQ(prompt.asked.back().text, text(5549, {QStringLiteral("$UserName"), QStringLiteral("zed")}));
    EXPECT_EQ(focused.back().first, ReportControl::Investigator);
    form.Investigator.Enabled = false;
    prompt.asked.clear();
    EXPECT_TRUE(valid(9));
    EXPECT_EQ(prompt.asked.back().text, text(5550, {QStringLiteral("$UserName"), QStringLiteral("zed")}));

    // An unrestricted choice outside its list: asked; after Yes, 41 characters are refused, 40 pass.
    form.Investigator.Text.clear();
    form.Slots[Slot4].Combo = QString(41, u'v');
    prompt.asked.clear();
    prompt.msgBoxAnswers = {Vb::vbYes};
    EXPECT_FALSE(valid(1));
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(prompt.asked[0].title, text(5543));
    EXPECT_EQ(prompt.asked[1].text, text(4231));
    form.Slots[Slot4].Combo = QString(40, u'v');
    prompt.msgBoxAnswers = {Vb::vbYes};
    EXPECT_TRUE(valid(1));

    // A subchoice whose parent value has no list accepts anything, and is not required.
    form.Slots[Slot4].Combo.clear();
    form.Slots[Slot3].Combo = QStringLiteral("Network");
    form.Slots[Slot7].Combo = QStringLiteral("anything");
    prompt.asked.clear();
    EXPECT_TRUE(valid(1));
    EXPECT_TRUE(prompt.asked.isEmpty());
}

// A field deleted from the project while the window showed it (another
// client's configuration, brought in by a refresh): its slot is not checked,
// the user is asked once whether to save without what is entered there (No
// keeps the window for copying it), and the report collected goes without
// its value. A subchoice whose parent went offers no list.
TEST_F(Validation, AFieldDeletedSinceTheWindowWasLaidOut)
{
    form.Slots[Slot4].Combo = QStringLiteral("3.0 beta");
    form.Slots[Slot4].Label = QStringLiteral("Found In");
    form.Slots[Slot7].Combo = QStringLiteral("Tray");
    form.Slots[Slot3].Combo = QStringLiteral("Printing");
    for (const QString& name : {QStringLiteral("FoundIn"), QStringLiteral("Component")}) {
        project.CustomFields.Remove(name);
        project.ActiveCustomFields.Remove(name);
    }
    form.Slots[Slot3].Label = QStringLiteral("Component");
    const QString asked = text(10901, {QStringLiteral("$FieldLabels"), QStringLiteral("Component, Found In")});
    for (const qint16 mode : {qint16(1), qint16(9)}) {
        prompt.asked.clear();
        prompt.msgBoxAnswers = {Vb::vbNo};
        EXPECT_FALSE(valid(mode)) << mode;
        ASSERT_EQ(prompt.asked.size(), 1) << mode;
        EXPECT_EQ(prompt.asked[0].text, asked);
        EXPECT_EQ(prompt.asked[0].title, text(5543));
        EXPECT_EQ(prompt.asked[0].buttons.toInt() & 0xF0, Vb::vbQuestion);
        prompt.asked.clear();
        prompt.msgBoxAnswers = {Vb::vbYes};
        EXPECT_TRUE(valid(mode)) << mode;
        EXPECT_EQ(prompt.asked.size(), 1) << mode;
    }
    // A deleted field left empty loses nothing: nothing is asked.
    form.Slots[Slot4].Combo.clear();
    form.Slots[Slot3].Combo.clear();
    prompt.asked.clear();
    EXPECT_TRUE(valid(9));
    EXPECT_TRUE(prompt.asked.isEmpty());

    form.Slots[Slot4].Combo = QStringLiteral("3.0 beta");
    Collection<std::shared_ptr<clsCustomFieldSetting>> fields;
    for (const QString& name : {QStringLiteral("FoundIn"), QStringLiteral("Retired")}) {
        auto setting = std::make_shared<clsCustomFieldSetting>();
        setting->Name = name;
        setting->Value = QStringLiteral("old");
        fields.Add(setting, name);
    }
    ReportCollect::Items items;
    items.Fields = &fields;
    clsProblemReport report;
    ReportCollect::CopyQxFromForm(form, project, items, report);
    EXPECT_FALSE(report.Fields.Exists(QStringLiteral("FoundIn")));
    // One the window does not show is left as loaded.
    EXPECT_TRUE(report.Fields.Exists(QStringLiteral("Retired")));
    // The window's own settings stay.
    EXPECT_TRUE(fields.Exists(QStringLiteral("FoundIn")));
}

TEST_F(Validation, ANameOutsideTheProjectList)
{
    // The project lets in admin and alice only; bob is a system user outside it.
    UserPrivilegesList list;
    for (const QString& name : {QStringLiteral("admin"), QStringLiteral("alice")}) {
        auto p = std::make_shared<clsUserPrivileges>();
        p->Name = name;
        list.Add(p, name);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("DEMO")));
    KEY::WritePrivilegeFile(dir.filePath(QStringLiteral("DEMO/UserPrivileges.key")), list);
    form.Resolver.Text = QStringLiteral("bob");
    form.Verifier.Text = QStringLiteral("alice");
    prompt.msgBoxAnswers = {Vb::vbNo};
    EXPECT_FALSE(valid(2));
    EXPECT_EQ(prompt.asked.back().text, text(5547, {QStringLiteral("$UserName"), QStringLiteral("bob")}));
    EXPECT_EQ(focused.back().first, ReportControl::Resolver);
    EXPECT_EQ(privileges.Count(), 2);
    form.Resolver.Enabled = false;
    prompt.asked.clear();
    EXPECT_TRUE(valid(2));
    EXPECT_EQ(prompt.asked.back().text, text(5548, {QStringLiteral("$UserName"), QStringLiteral("bob")}));
}

TEST_F(Validation, CollectedReport)
{
    form.Priority.Text = QStringLiteral("3 High");
    form.StatusText = text(4505);
    form.Investigator.Text = QString(30, u'i');
    form.Hours = {QStringLiteral("1,5"), QStringLiteral("x"), QStringLiteral("-2.25"), QString(), QStringLiteral("7"), QStringLiteral("0.5")};
    form.Details = QStringLiteral("a\tb\r\n\r\n");
    form.Slots[Slot1].Text = QStringLiteral("1,5");
    form.Slots[Slot2].Text.clear();
    form.Slots[Slot3].Combo = QStringLiteral("Printing");
    form.Checked[2] = true;
    form.OrigDate = 40000.5;
    clsProblemReport report;
    auto kept = std::make_shared<clsCustomFieldSetting>();
    kept->Name = QStringLiteral("Retired");
    kept->Value = QStringLiteral("old");
    Collection<std::shared_ptr<clsCustomFieldSetting>> fields;
    fields.Add(kept, kept->Name);
    ReportCollect::Items items;
    items.Fields = &fields;
    ReportCollect::CopyQxFromForm(form, project, items, report);
    EXPECT_EQ(report.Priority, 3);
    EXPECT_EQ(report.Status, 4);
    EXPECT_EQ(report.Investigator.size(), 25);
    EXPECT_FLOAT_EQ(report.Est_IHours, 1.5f);
    EXPECT_FLOAT_EQ(report.Est_RHours, 0.0f);
    EXPECT_FLOAT_EQ(report.Est_VHours, -2.25f);
    EXPECT_EQ(report.Details, QStringLiteral("a b"));
    EXPECT_EQ(report.OrigDate, 40000.5);
    EXPECT_EQ(report.Fields.Item(QStringLiteral("Effort"))->Value, QStringLiteral("1.5"));
    EXPECT_EQ(report.Fields.Item(QStringLiteral("DueDate"))->Value, QStringLiteral("#1899-12-30 00:00:00#"));
    EXPECT_EQ(report.Fields.Item(QStringLiteral("Component"))->Value, QStringLiteral("Printing"));
    EXPECT_EQ(report.Fields.Item(QStringLiteral("Regression"))->Value, QStringLiteral("1"));
    // A field no longer active stays as it was loaded.
    EXPECT_EQ(report.Fields.Item(QStringLiteral("Retired"))->Value, QStringLiteral("old"));
    // No selection gives priority 0.
    form.Priority.Text.clear();
    ReportCollect::CopyQxFromForm(form, project, items, report);
    EXPECT_EQ(report.Priority, 0);
}

// The details as the server keeps them: blanks at both ends dropped (TABs
// count, as they become blanks; line breaks stay), every item moved back by
// the blanks taken from the front, so that the report reads back from its
// line-XML as it was collected. The window's own items do not move.
TEST_F(Validation, DetailsKeptAsTheServerKeepsThem)
{
    const struct {
        const char* typed;
        const char* kept;
        qint32 shift;
    } cases[] = {
        {"    indented start: see LINK after file.txt  ", "indented start: see LINK after file.txt", 4},
        {"\t indented start: see LINK after file.txt", "indented start: see LINK after file.txt", 2},
        {"\r\n  indented start: see LINK after file.txt", "\r\n  indented start: see LINK after file.txt", 0},
        {"indented start: see LINK after file.txt \r\n", "indented start: see LINK after file.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form.Details = QString::fromUtf8(c.typed);
        Collection<std::shared_ptr<clsAttachment>> attachments;
        Collection<std::shared_ptr<clsHyperlink>> hyperlinks;
        auto file = std::make_shared<clsAttachment>();
        file->setDisplayName(QStringLiteral("file.txt"));
        file->setFilename(QStringLiteral("file.txt"));
        file->setFilePathname(QStringLiteral("/home/u/file.txt"));
        file->setStart(qint32(form.Details.indexOf(QStringLiteral("file.txt"))));
        attachments.Add(file);
        auto link = std::make_shared<clsHyperlink>();
        link->setLinkText(QStringLiteral("LINK"));
        link->setUrl(QStringLiteral("http://example.com/"));
        link->setStart(qint32(form.Details.indexOf(QStringLiteral("LINK"))));
        hyperlinks.Add(link);
        const qint32 fileAt = file->Start();
        const qint32 linkAt = link->Start();
        ReportCollect::Items items;
        items.Attachments = &attachments;
        items.Hyperlinks = &hyperlinks;
        clsProblemReport report;
        ReportCollect::CopyQxFromForm(form, project, items, report);

        EXPECT_EQ(report.Details, QString::fromUtf8(c.kept));
        const auto& a = report.Attachments.Item(1);
        const auto& h = report.Hyperlinks.Item(1);
        EXPECT_EQ(a->Start(), fileAt - c.shift);
        EXPECT_EQ(h->Start(), linkAt - c.shift);
        EXPECT_EQ(report.Details.mid(a->Start(), a->Length()), QStringLiteral("file.txt"));
        EXPECT_EQ(report.Details.mid(h->Start(), h->Length()), QStringLiteral("LINK"));
        EXPECT_EQ(a->FilePathname(), QStringLiteral("/home/u/file.txt"));
        EXPECT_EQ(file->Start(), fileAt);
        EXPECT_EQ(link->Start(), linkAt);

        clsProblemReport back;
        for (const QString& line : QXFILE::XmlLines(report))
            QXFILE::ImportXml(back, line);
        EXPECT_EQ(back.Details, report.Details);
        EXPECT_EQ(back.Attachments.Item(1)->Start(), a->Start());
        EXPECT_EQ(back.Hyperlinks.Item(1)->Start(), h->Start());
    }
}

// A hyperlink whose own text begins or ends with blanks at an end of the
// details (a report stored so, a link shortened by a deletion) is cut by the
// trim as the details are: it keeps the part that is left, and stands on it,
// in what the server keeps and a second client reads. An attachment's name is
// its stored file's name: it is kept whole. The window's own items stay.
TEST_F(Validation, LinksCutByTheTrimKeepWhatIsLeft)
{
    const struct {
        const char* what;
        const char* typed;
        qint32 start;
        const char* text;
        const char* kept;
        qint32 keptStart;
        const char* keptText;
    } cases[] = {
        {"blanks before, at the start", "  LEAD rest", 0, "  LEAD", "LEAD rest", 0, "LEAD"},
        {"blanks after, at the end", "rest TRAIL  ", 5, "TRAIL  ", "rest TRAIL", 5, "TRAIL"},
        {"blanks after, before a line break at the end", "rest TRAIL \r\n", 5, "TRAIL ", "rest TRAIL", 5, "TRAIL"},
        {"both, the whole details", "  ALL  ", 0, "  ALL  ", "ALL", 0, "ALL"},
        {"a TAB before", "\t LEAD rest", 1, " LEAD", "LEAD rest", 0, "LEAD"},
        {"within the text", "  a  LINK  b  ", 3, "  LINK  ", "a  LINK  b", 1, "  LINK  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.Details = QString::fromUtf8(c.typed);
        Collection<std::shared_ptr<clsHyperlink>> hyperlinks;
        auto link = std::make_shared<clsHyperlink>();
        link->setLinkText(QString::fromUtf8(c.text));
        link->setUrl(QStringLiteral("http://example.com/"));
        link->setStart(c.start);
        hyperlinks.Add(link);
        ReportCollect::Items items;
        items.Hyperlinks = &hyperlinks;
        clsProblemReport report;
        ReportCollect::CopyQxFromForm(form, project, items, report);

        EXPECT_EQ(report.Details, QString::fromUtf8(c.kept));
        clsProblemReport back;
        for (const QString& line : QXFILE::XmlLines(report))
            QXFILE::ImportXml(back, line);
        const auto& h = back.Hyperlinks.Item(1);
        EXPECT_EQ(h->Start(), c.keptStart);
        EXPECT_EQ(h->LinkText(), QString::fromUtf8(c.keptText));
        EXPECT_EQ(h->Url(), QStringLiteral("http://example.com/"));
        EXPECT_EQ(back.Details.mid(h->Start(), h->Length()), h->LinkText());
        EXPECT_EQ(link->LinkText(), QString::fromUtf8(c.text));
        EXPECT_EQ(link->Start(), c.start);
    }

    form.Details = QStringLiteral(" notes.txt rest");
    Collection<std::shared_ptr<clsAttachment>> attachments;
    auto file = std::make_shared<clsAttachment>();
    file->setDisplayName(QStringLiteral(" notes.txt"));
    file->setFilename(QStringLiteral(" notes.txt"));
    file->setStart(0);
    attachments.Add(file);
    ReportCollect::Items items;
    items.Attachments = &attachments;
    clsProblemReport report;
    ReportCollect::CopyQxFromForm(form, project, items, report);
    EXPECT_EQ(report.Attachments.Item(1)->DisplayName(), QStringLiteral(" notes.txt"));
    EXPECT_EQ(report.Attachments.Item(1)->Filename(), QStringLiteral(" notes.txt"));
    EXPECT_EQ(report.Attachments.Item(1)->Start(), 0);
}

// When a save closes or assigns the report as well.
TEST(SaveRules, ClosingAndAssignment)
{
    using C = ReportCollect::Closing;
    const struct {
        qint16 whenToClose, prompt, mode;
        C closing;
    } closing[] = {
        {4, 0, 4, C::Now}, {4, 1, 4, C::Ask}, {4, 0, 6, C::Now}, {6, 0, 6, C::Now}, {6, 1, 6, C::Ask},
        {6, 0, 4, C::No},  {8, 0, 4, C::No},  {8, 0, 6, C::No},  {4, 0, 2, C::No},  {4, 0, 1, C::No},
        // Verify closes at any setting up to 6, none (0) included; Resolve only at 4.
        {0, 0, 6, C::Now}, {0, 1, 6, C::Ask}, {5, 0, 6, C::Now}, {7, 0, 6, C::No},  {0, 0, 4, C::No},
        {5, 0, 4, C::No},
    };
    for (const auto& c : closing)
        EXPECT_EQ(ReportCollect::ClosingOnSave(c.whenToClose, c.prompt, c.mode), c.closing)
            << c.whenToClose << " " << c.prompt << " " << c.mode;
    EXPECT_TRUE(ReportCollect::AssignsAtOrigination(3, 6, 1, QStringLiteral("bob"), QStringLiteral("alice")));
    EXPECT_TRUE(ReportCollect::AssignsAtOrigination(3, 4, 1, QStringLiteral("bob"), QString()));
    EXPECT_FALSE(ReportCollect::AssignsAtOrigination(3, 6, 1, QStringLiteral("bob"), QStringLiteral("  ")));
    EXPECT_FALSE(ReportCollect::AssignsAtOrigination(3, 4, 1, QStringLiteral(" "), QString()));
    EXPECT_FALSE(ReportCollect::AssignsAtOrigination(2, 4, 1, QStringLiteral("bob"), QString()));
    EXPECT_FALSE(ReportCollect::AssignsAtOrigination(3, 4, 9, QStringLiteral("bob"), QString()));
}
