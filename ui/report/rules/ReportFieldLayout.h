#pragma once

#include <QString>
#include <QStringList>

#include <array>

class clsProjectConfiguration;

// Where the report window's fields stand, in twips, and how the custom fields
// of a project are laid out among its sixteen text-or-choice slots and eight
// checkbox slots. No widgets: the window applies the result.
namespace ReportFieldLayout {

inline constexpr int SlotCount = 16;
inline constexpr int CheckboxCount = 8;
// The edit toolbar as designed; the computed tops add its height.
inline constexpr double DesignToolbarHeight = 420;

// A control's designed place: left, top, width, height.
struct Place {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

// The standard fields.
inline constexpr Place txtTitle{1200, 600, 7935, 285};
inline constexpr Place txtOriginator{1200, 960, 2055, 285};
inline constexpr Place cmbPriority{4440, 960, 1815, 315};
inline constexpr Place cmbStatus{7320, 960, 1815, 315};
inline constexpr Place cmbInvestigator{1200, 1920, 2295, 315};
inline constexpr Place cmbResolver{1200, 2280, 2295, 315};
inline constexpr Place cmbVerifier{1200, 2640, 2295, 315};
// txtHours 0 to 2 (estimated) and 3 to 5 (actual).
Place HoursPlace(int index);
inline constexpr Place txtInfo{0, 6120, 9375, 1335};
inline constexpr double TextFieldWidth = 855;
inline constexpr double TextFieldHeight = 285;
inline constexpr double ComboFieldWidth = 1095;
inline constexpr double ComboFieldHeight = 315;
inline constexpr double CheckboxWidth = 2055;
inline constexpr double CheckboxHeight = 195;

// A text-or-choice slot's designed row top, label left and field left.
struct Slot {
    const char* Position;
    double RowTop;
    double LabelLeft;
    double FieldLeft;
};
const Slot& SlotPlace(int slot);
// Designed checkbox places: lefts 240, 2400, 4680, 6960; tops 5400 and 5760.
Place CheckboxPlace(int index);

// The text-or-choice slot of a custom field's position: "1" to "4" give 0 to
// 3, "5A" 4, "5C" 5 ... "10C" 15; every other text 0. Exact comparison.
qint16 TextComboIndex(const QString& position);
// A checkbox position's place: top = toolbar height + R x 360 + 900, R the
// whole number at the start of the position; left by its last character
// ("A" 240, "B" 2400, "C" 4680, "D" 6960), any other leaving left as it was.
void CheckboxCoordinates(const QString& position, double toolbarHeight, double& top, double& left);
// Whether a checkbox field's stored value shows ticked: when the whole
// number of the text, its leading number rounded half to even, is 1 ("1",
// "1.0", "0.6"); 0 and anything else the box cannot show read as not ticked.
bool CheckboxTicked(const QString& value);
// The whole number at the start of a position ("7B" 7, "" 0); 6 beyond 16 bits.
qint16 LeadingRow(const QString& position);
// A shown field's width: Length x 120 + 15 twips, in 16 bits (6 beyond).
qint16 FieldWidth(qint16 length);
// The normal top of the details box below the lowest used row.
double DetailsTop(qint16 lowestRow, double toolbarHeight);

// What the layout makes of each slot for one transaction (0 views only).
struct SlotPlan {
    enum class Shown { None, Text, Combo };
    Shown Control = Shown::None;
    bool LabelVisible = false;
    QString Caption;
    QString Tag; // the custom field's Name
    double Width = 0;
    bool Enabled = false;
    QStringList Choices; // for a combo
};
struct CheckboxPlan {
    bool Visible = false;
    QString Caption;
    QString Tag;
    double Top = 0;
    double Left = 0;
    bool Enabled = false;
};
struct FieldLayout {
    std::array<SlotPlan, SlotCount> Slots;
    std::array<CheckboxPlan, CheckboxCount> Checkboxes;
    qint16 LowestRow = 4;
    double DetailsTop = 0;
};
// Lays out the project's active custom fields: a field goes to the slot of
// its position (checkboxes to their CheckboxIndex, 9 when that is no slot),
// enabled only where its transaction mask allows the transaction. A later
// field in a slot replaces an earlier one, as the controls would.
FieldLayout PlanCustomFields(const clsProjectConfiguration& project, qint16 transaction, double toolbarHeight);

// The six hour boxes: a figure shown as "0.0" right-aligned by blanks in five
// characters; a longer figure whole.
QString FormatHours(float hours);
// An hour box gaining the focus: its figure without blanks.
QString HoursFocusText(const QString& text);
// An hour box left: its first five characters read as a figure, padded to
// five characters when shorter; a longer result leaves the text as typed.
QString HoursLeftText(const QString& text);
// Both leave a text as typed when it holds a figure beyond single precision,
// which would read as 0: the save refuses it and the user sees why.

} // namespace ReportFieldLayout
