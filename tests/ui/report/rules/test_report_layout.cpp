// The report window's field layout in twips, the hour boxes' text forms, the
// status rule of its workflow commands and the sizes of its details box.
#include "core/Local.h"
#include "model/SharedSubs.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/TestHelpers.h"
#include "ui/report/rules/ReportFieldLayout.h"
#include "ui/report/rules/ReportModes.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace fixtures;
namespace L = ReportFieldLayout;
using ReportModes::Workflow;

namespace {

// The default locale is shared by the whole process, and the test that walks through several
// locales leaves its last one set. Setting US English before each test keeps the expected texts
// with a decimal point, such as " 12.5", independent of the order in which the tests run.
class ReportLayout : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Changes the definition it is handed and returns the same object, so a call can sit inside add().
// The default mask has a letter at every index except 8 and 9, so a test that is not about
// enabling can leave it out.
std::shared_ptr<clsCustomFieldDefinition> sized(std::shared_ptr<clsCustomFieldDefinition> f, qint16 length,
                                                 const QString& mask = QStringLiteral("OAPIRVFC  AM"))
{
    f->Length = length;
    f->TransactionsEnabled = mask;
    return f;
}

} // namespace

// Rows 1 to 4 take slots 0 to 3. From row 5 on, each row has two slots, A before C: (row - 5) * 2
// + 4, plus 1 for C. "9C" gives 4 * 2 + 4 + 1 = 13, and "10C" gives the last slot, 15. Any text
// that does not match exactly, by wrong case, a leading blank or a quarter without a slot, yields
// 0. That is also the slot of "1", so a caller cannot tell the two apart.
TEST_F(ReportLayout, TextComboIndexByPosition)
{
    const std::pair<const char*, int> cases[] = {
        {"1", 0},  {"2", 1},  {"4", 3},  {"5A", 4}, {"5C", 5},   {"6A", 6},   {"6C", 7}, {"9C", 13},
        {"10A", 14}, {"10C", 15}, {"5B", 0}, {"5D", 0}, {"", 0}, {"5a", 0}, {" 5A", 0}, {"11A", 0},
    };
    for (const auto& [position, slot] : cases)
        EXPECT_EQ(L::TextComboIndex(QString::fromLatin1(position)), slot) << position;
}

// The top is the offset passed in, plus 360 twips per row, plus 900: "6C" gives 420 + 6 * 360 +
// 900 = 3480. The letter alone picks the left edge: 240, 2400, 4680 or 6960 for A to D.
TEST_F(ReportLayout, CheckboxPlaces)
{
    const struct {
        const char* position;
        double top;
        double left;
    } cases[] = {
        {"6C", 3480, 4680}, {"5A", 3120, 240}, {"10D", 420 + 4500, 6960}, {"7B", 420 + 7 * 360 + 900, 2400},
        {"7X", 420 + 7 * 360 + 900, -1}, // no quarter: left as it was
    };
    for (const auto& c : cases) {
        double top = 0;
        // Starting at -1, which no quarter uses, shows whether left was written. Both variables
        // are set afresh for each case so that no result carries over from the one before.
        double left = -1;
        L::CheckboxCoordinates(QString::fromLatin1(c.position), 420, top, left);
        EXPECT_EQ(top, c.top) << c.position;
        EXPECT_EQ(left, c.left) << c.position;
    }
}

TEST_F(ReportLayout, FieldWidthIsSixteenBits)
{
    // These widths fit 120 twips per character plus 15: 10 characters give 1215. At 300 characters
    // that would be 36015, past the 32767 a signed 16-bit number holds, so the call raises an
    // overflow instead of wrapping to a negative width.
    EXPECT_EQ(L::FieldWidth(2), 255);
    EXPECT_EQ(L::FieldWidth(10), 1215);
    EXPECT_EQ(L::FieldWidth(22), 2655);
    EXPECT_EQ(errorOf([] { L::FieldWidth(300); }), VbErr::Overflow);
}

TEST_F(ReportLayout, NoCustomFieldsLeavesEverySlotHidden)
{
    clsProjectConfiguration project;
    const L::FieldLayout layout = L::PlanCustomFields(project, 0, 420);
    for (const auto& slot : layout.Slots) {
        EXPECT_EQ(slot.Control, L::SlotPlan::Shown::None);
        EXPECT_FALSE(slot.LabelVisible);
    }
    for (const auto& box : layout.Checkboxes)
        EXPECT_FALSE(box.Visible);
    // A project without custom fields has its own figure here, not one on the line of 360 twips
    // per row that the plans with fields follow.
    EXPECT_EQ(layout.DetailsTop, 420 + 2640);
}

TEST_F(ReportLayout, FieldsGoToTheirSlotsEnabledByTheirMask)
{
    clsProjectConfiguration project;
    // Counted from 0, the R stands at index 4 of the mask, the same number as the Resolve
    // transaction planned below.
    add(project, sized(field("Cost", FieldTypes::Number, "6C"), 10, QStringLiteral("....R.......")));
    auto severity = sized(field("Severity", FieldTypes::TextChoiceRestricted, "1"), 8);
    severity->Choices = list({"High", "Low"});
    add(project, severity);
    add(project, sized(field("Odd", FieldTypes::Text, "5B"), 4));
    auto urgent = field("Urgent", FieldTypes::Checkbox, "10D");
    // The checkbox is found in the plan by this index; its position "10D" only settles where it is
    // drawn.
    urgent->CheckboxIndex = 7;
    urgent->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
    add(project, urgent);

    // Resolve (4): only fields whose mask holds R are enabled.
    const L::FieldLayout layout = L::PlanCustomFields(project, 4, 420);
    const L::SlotPlan& cost = layout.Slots[7];
    EXPECT_EQ(cost.Control, L::SlotPlan::Shown::Text);
    EXPECT_EQ(cost.Tag, QStringLiteral("Cost"));
    EXPECT_EQ(cost.Width, 1215);
    EXPECT_TRUE(cost.Enabled);
    EXPECT_TRUE(cost.LabelVisible);
    EXPECT_EQ(cost.Caption, QStringLiteral("Cost label"));
    // Slot 0 was taken by Severity, then by the field at "5B", which has no slot of its own.
    EXPECT_EQ(layout.Slots[0].Tag, QStringLiteral("Odd"));
    EXPECT_EQ(layout.Slots[0].Control, L::SlotPlan::Shown::Text);
    const L::CheckboxPlan& box = layout.Checkboxes[7];
    EXPECT_TRUE(box.Visible);
    EXPECT_EQ(box.Top, 420 + 4500);
    EXPECT_EQ(box.Left, 6960);
    EXPECT_EQ(layout.LowestRow, 10);
    // Row 10 gives 10 * 360 + 1320 = 4920 below the offset. The plan whose lowest row is 5 fits
    // the same sum: 5 * 360 + 1320 = 3120.
    EXPECT_EQ(layout.DetailsTop, 420 + 4920);

    // Viewing (0) enables nothing, whatever the masks.
    const L::FieldLayout viewing = L::PlanCustomFields(project, 0, 420);
    for (const auto& slot : viewing.Slots)
        EXPECT_FALSE(slot.Enabled);
    EXPECT_FALSE(viewing.Checkboxes[7].Enabled);
    EXPECT_TRUE(viewing.Checkboxes[7].Visible);
}

TEST_F(ReportLayout, ChoiceFieldsGetTheirChoices)
{
    clsProjectConfiguration project;
    auto severity = sized(field("Severity", FieldTypes::SubchoiceUnrestricted, "5A"), 8);
    severity->Choices = list({"High", "Low"});
    add(project, severity);
    const L::FieldLayout layout = L::PlanCustomFields(project, 2, 420);
    EXPECT_EQ(layout.Slots[4].Control, L::SlotPlan::Shown::Combo);
    EXPECT_EQ(layout.Slots[4].Choices, QStringList({"High", "Low"}));
    EXPECT_EQ(layout.DetailsTop, 420 + 360 + 2760); // lowest row 5
}

// Valid indexes are 0 to 7, so 8 is the first one refused. The whole plan fails rather than
// dropping the one field, and the error's source must name the place it came from.
TEST_F(ReportLayout, ACheckboxOutsideTheEightSlotsIsAnError)
{
    clsProjectConfiguration project;
    auto box = field("Flag", FieldTypes::Checkbox, "5A");
    box->CheckboxIndex = 8;
    add(project, box);
    QString source;
    EXPECT_EQ(errorOf([&] { L::PlanCustomFields(project, 0, 420); }, &source), VbErr::SubscriptOutOfRange);
    EXPECT_TRUE(source.startsWith(QStringLiteral("frmProblemReport:Init "))) << source.toStdString();
}

// A checkbox shows the whole number of its stored text: ticked for 1.
TEST_F(ReportLayout, CheckboxTickedByTheWholeNumberOfItsValue)
{
    const std::pair<const char*, bool> values[] = {
        {"1", true},    {"1.0", true},  {"2", false},  {"0", false},   {"-1", false},  {"0.4", false},
        {"1.6", false}, {"", false},    {"abc", false}, {"True", false}, {"0.6", true},  {"1.4", true},
        // Halves go to the even neighbour.
        {"0.5", false}, {"1.5", false},
        // The number at the start, after blanks.
        {" 1", true},   {"1abc", true}, {"1e0", true},
        // Too large to hold: no number the box can show.
        {"1e999", false},
    };
    for (const auto& [value, ticked] : values)
        EXPECT_EQ(L::CheckboxTicked(QString::fromLatin1(value)), ticked) << value;
}

// One decimal, padded on the left to five characters: 0 becomes two blanks and "0.0". Five is a
// minimum, so 12345.6 keeps its seven characters and no digit is cut.
TEST_F(ReportLayout, HoursShownRightAlignedInFiveCharacters)
{
    const std::pair<float, const char*> shown[] = {
        {0.0f, "  0.0"}, {12.5f, " 12.5"}, {100.0f, "100.0"}, {1234.5f, "1234.5"}, {0.1f, "  0.1"}, {12345.6f, "12345.6"},
    };
    for (const auto& [hours, text] : shown)
        EXPECT_EQ(L::FormatHours(hours), QString::fromLatin1(text)) << hours;
}

// Leaving a box is not the same as FormatHours: "7" gains its decimal and padding, but "100" stays
// as typed where FormatHours gives "100.0". "3e38" would still fit a float and is kept as typed as
// well, so the limit lies below the float's range.
TEST_F(ReportLayout, HourBoxesOnFocusAndOnLeaving)
{
    const std::pair<const char*, const char*> left[] = {
        {"7", "  7.0"}, {"100", "100"}, {"abc", "  0.0"}, {"", "  0.0"}, {"1,5", "  1.5"}, {"1234.5", "1234.5"},
        // Too large for an hours column: kept as typed, for the save to refuse.
        {"1e999", "1e999"}, {"1e99", "1e99"}, {"99999999999999999999999999999999999999999", "99999999999999999999999999999999999999999"},
        {"3e38", "3e38"},
        // White space around the figure is not one of its five characters.
        {"    12.5", " 12.5"}, {"\t\t\t12.5", " 12.5"}, {"  12.5\t", " 12.5"},
    };
    for (const auto& [typed, text] : left)
        EXPECT_EQ(L::HoursLeftText(QString::fromLatin1(typed)), QString::fromLatin1(text)) << typed;
    EXPECT_EQ(L::HoursFocusText(QStringLiteral(" 12.5")), QStringLiteral("12.5"));
    EXPECT_EQ(L::HoursFocusText(QStringLiteral("2,5")), QStringLiteral("2.5"));
    EXPECT_EQ(L::HoursFocusText(QStringLiteral("1e999")), QStringLiteral("1e999"));
    // Forty nines must come back digit for digit; a trip through a number would lose them.
    EXPECT_EQ(L::HoursFocusText(QString(40, u'9')), QString(40, u'9'));
}

// What an hour box shows, the save reads back as the same figure in every
// locale: ASCII digits, the regional decimal sign only where it is a comma
// (an Arabic or Persian desktop's own digits and sign cannot be stored), and
// hours typed in the user's own digits read as their value.
TEST_F(ReportLayout, HourBoxesReadBackWhatTheyShowInEveryLocale)
{
    const struct {
        const char* locale;
        const char* shown; // 12.5 hours
        const char* typedRegional;
    } cases[] = {
        {"en_US", " 12.5", "2.5"},
        {"de_DE", " 12,5", "2,5"},
        {"ar_EG", " 12.5", "\u0662\u066B\u0665"},
        {"fa_IR", " 12.5", "\u06F2\u066B\u06F5"},
        {"hi_IN", " 12.5", "\u0968.\u096B"},
        {"ru_RU", " 12,5", "2,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // 12.5 and 3.5 are exact in binary, so a mismatch points at the text forms and not at
        // rounding.
        const QString shown = L::FormatHours(12.5f);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_FLOAT_EQ(SharedSubs::ParseDecimal(shown), 12.5f);
        EXPECT_FLOAT_EQ(SharedSubs::ParseDecimal(L::FormatHours(-3.5f)), -3.5f);
        // Index 3 of " 12.5" is the decimal sign, after the blank and two digits. Taking it from
        // the expected text lets the checks below serve point and comma locales alike.
        const QString sign = QString(QString::fromLatin1(c.shown).at(3));
        EXPECT_EQ(L::HoursLeftText(QString::fromUtf8(c.typedRegional)), QStringLiteral("  2") + sign + u'5');
        EXPECT_EQ(L::HoursFocusText(QString::fromUtf8(c.typedRegional)), QStringLiteral("2") + sign + u'5');
        EXPECT_FLOAT_EQ(SharedSubs::ParseDecimal(QString::fromUtf8(c.typedRegional)), 2.5f);
    }
}

TEST_F(ReportLayout, StatusRuleOfTheWorkflowCommands)
{
    using S = std::initializer_list<Workflow>;
    // Each row lists the complete set of enabled commands. The loop below visits every command, so
    // one that is enabled without being listed fails too. AllowWork adds Investigate and Resolve
    // to status 3528.
    const struct {
        qint32 status; // language text; 0 for a text that names no status
        qint16 allowWork;
        S enabled;
    } cases[] = {
        {3528, 0, {Workflow::Assign, Workflow::Postpone, Workflow::Append, Workflow::Modify}},
        {3528, 1, {Workflow::Assign, Workflow::Postpone, Workflow::Investigate, Workflow::Resolve, Workflow::Append, Workflow::Modify}},
        {4503, 0, {Workflow::Postpone, Workflow::Investigate, Workflow::Resolve, Workflow::Append, Workflow::Modify}},
        {4504, 0, {Workflow::Postpone, Workflow::Resolve, Workflow::Append, Workflow::Modify}},
        {4505, 1, {Workflow::Verify, Workflow::Fail, Workflow::Append, Workflow::Modify}},
        {4507, 0, {Workflow::Resolve, Workflow::Append, Workflow::Modify}},
        {4506, 0, {Workflow::Close, Workflow::Append, Workflow::Modify}},
        {4508, 0, {Workflow::Assign, Workflow::Append, Workflow::Modify}},
        {4509, 1, {Workflow::Append, Workflow::Modify}},
        {0, 1, {Workflow::Append, Workflow::Modify}},
    };
    for (const auto& c : cases) {
        // The rule works on the status text as shown, so the cases go through the language table.
        // "Reopened" stands for a text the rule does not know, which leaves only Append and
        // Modify.
        const QString shown = c.status ? Local::ResolveLocString(c.status) : QStringLiteral("Reopened");
        const ReportModes::WorkflowStates states = ReportModes::StatusRule(shown, c.allowWork, false);
        for (int i = 0; i < ReportModes::WorkflowCount; ++i) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), Workflow(i)) != c.enabled.end();
            EXPECT_EQ(states[size_t(i)], expected)
                << shown.toStdString() << " " << ReportModes::WorkflowKey(Workflow(i)) << " AllowWork " << c.allowWork;
        }
        // Offline nothing at all, Append and Modify included.
        for (const bool on : ReportModes::StatusRule(shown, c.allowWork, true))
            EXPECT_FALSE(on);
    }
}

TEST_F(ReportLayout, ModesAndDetailsSizes)
{
    const auto view = ReportModes::ViewModeElements();
    EXPECT_TRUE(view.ViewToolbar && view.FileMenu && view.WorkflowMenu && view.Navigation);
    EXPECT_FALSE(view.EditToolbar || view.EditMenu);
    const auto edit = ReportModes::EditModeElements();
    EXPECT_TRUE(edit.EditToolbar && edit.EditMenu);
    EXPECT_FALSE(edit.ViewToolbar || edit.FileMenu || edit.WorkflowMenu || edit.Navigation);

    EXPECT_EQ(ReportModes::MinMaxCaption(1), 5527);
    EXPECT_EQ(ReportModes::MinMaxCaption(2), 5526);
    EXPECT_EQ(ReportModes::NormalHeight(6000, 3060, 255), 6000 - 3060 - 255);
    // 3000 - 3060 - 255 is -315; the height stops at 1 so that the box never gets a zero or
    // negative size.
    EXPECT_EQ(ReportModes::NormalHeight(3000, 3060, 255), 1);
    EXPECT_EQ(ReportModes::MaximizedHeight(6000, 420), 5580);

    // 9600 by 7200 is the smallest starting size. A smaller stored value, 0 included, is raised to
    // it, and a larger width is kept.
    EXPECT_EQ(ReportModes::StartWidth(9599), 9600);
    EXPECT_EQ(ReportModes::StartWidth(9600), 9600);
    EXPECT_EQ(ReportModes::StartWidth(12000), 12000);
    EXPECT_EQ(ReportModes::StartWidth(0), 9600);
    EXPECT_EQ(ReportModes::StartHeight(7199), 7200);
    EXPECT_EQ(ReportModes::StartHeight(7200), 7200);
}
