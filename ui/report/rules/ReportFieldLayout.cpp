/*
 * Plans where the report window shows a project's active custom fields and where its details box
 * begins. PlanCustomFields walks the fields, gives each a text/combo slot or a checkbox, then
 * derives the top of the details from the lowest row in use. It relies on the smaller functions
 * for slot numbers, coordinates and widths, and nothing is kept between calls. The hours functions
 * stand apart from the plan and turn figures into text with one decimal.
 */
#include "ui/report/rules/ReportFieldLayout.h"

#include "core/DecimalSign.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"

#include <cmath>

namespace {

// An entry's index is the slot number that TextComboIndex returns; ReportCollect reads the form's
// slots by the same number, so the order here must match the window's.
constexpr ReportFieldLayout::Slot Slots[ReportFieldLayout::SlotCount] = {
    {"1", 1560, 5340, 6960},   {"2", 1920, 5340, 6960},   {"3", 2280, 5340, 6960},   {"4", 2640, 5340, 6960},
    {"5A", 3120, 150, 1920},   {"5C", 3120, 5100, 6960},  {"6A", 3480, 150, 1920},   {"6C", 3480, 5160, 6960},
    {"7A", 3840, 150, 1920},   {"7C", 3840, 5100, 6960},  {"8A", 4200, 150, 1920},   {"8C", 4200, 5100, 6960},
    {"9A", 4560, 150, 1920},   {"9C", 4560, 5100, 6960},  {"10A", 4920, 120, 1920},  {"10C", 4920, 5160, 6960},
};

constexpr double CheckboxLefts[4] = {240, 2400, 4680, 6960};

// In ASCII digits with the user's decimal sign where it can be stored and
// read back: the regional digits of an Arabic or Persian desktop are not.
QString oneDecimal(double value)
{
    // QString::number writes "." in any locale, so the replacement finds the sign.
    return QString::number(value, 'f', 1).replace(u'.', UTIL::DecimalSign());
}

} // namespace

namespace ReportFieldLayout {

// Indexes 0 to 2 fill the left column and 3 to 5 the right: index 4 stands at 4440, 2280.
Place HoursPlace(int index)
{
    if (index < 0 || index > 5)
        Raise(VbErr::SubscriptOutOfRange);
    // Wide enough for a figure in the tens of thousands with its decimal.
    return Place{index < 3 ? 3570.0 : 4440.0, 1920.0 + (index % 3) * 360.0, 810, 285};
}

const Slot& SlotPlace(int slot)
{
    if (slot < 0 || slot >= SlotCount)
        Raise(VbErr::SubscriptOutOfRange);
    return Slots[slot];
}

Place CheckboxPlace(int index)
{
    if (index < 0 || index >= CheckboxCount)
        Raise(VbErr::SubscriptOutOfRange);
    // Four to a row: index 5 stands at 2400, 5760.
    return Place{CheckboxLefts[index % 4], index < 4 ? 5400.0 : 5760.0, CheckboxWidth, CheckboxHeight};
}

qint16 TextComboIndex(const QString& position)
{
    for (int i = 0; i < SlotCount; ++i)
        if (position == QLatin1String(Slots[i].Position))
            return qint16(i);
    // A position not in the table gets slot 0, the one of "1", so the result can index the slots
    // unchecked.
    return 0;
}

bool CheckboxTicked(const QString& value)
{
    const std::optional<double> number = UTIL::TryVal(value);
    // Rounded first, halves going to the even number: "0.6" and "1.4" are ticked, "0.5" and "1.5"
    // are not.
    return number && std::nearbyint(*number) == 1.0;
}

qint16 LeadingRow(const QString& position)
{
    const double row = std::nearbyint(UTIL::Val(position));
    // Checked before the cast, which is undefined for a double outside the target's range; NaN
    // would pass both comparisons.
    if (!std::isfinite(row) || row < -32768 || row > 32767)
        Raise(VbErr::Overflow);
    return qint16(row);
}

void CheckboxCoordinates(const QString& position, double toolbarHeight, double& top, double& left)
{
    withErrorTag("frmProblemReport:CheckboxCoordinates ", [&] {
        // With a toolbar of 600, "12B" gives top 5820 and left 2400. Without a final A to D, left
        // keeps the caller's value.
        top = toolbarHeight + double(LeadingRow(position)) * 360 + 900;
        if (position.isEmpty())
            return;
        const QChar last = position.back();
        if (last >= u'A' && last <= u'D')
            left = CheckboxLefts[last.unicode() - u'A'];
    });
}

qint16 FieldWidth(qint16 length)
{
    // Worked out in 32 bits so that the check sees the true width: length 272 gives 32655, 273
    // raises.
    const qint32 width = qint32(length) * 120 + 15;
    if (width < -32768 || width > 32767)
        Raise(VbErr::Overflow);
    return qint16(width);
}

double DetailsTop(qint16 lowestRow, double toolbarHeight)
{
    // Rows up to 4 share one top; row 5 gives 3120 below the toolbar, and each further row adds
    // 360.
    if (lowestRow <= 4)
        return toolbarHeight + 2640;
    return toolbarHeight + (lowestRow - 4) * 360.0 + 2760;
}

FieldLayout PlanCustomFields(const clsProjectConfiguration& project, qint16 transaction, double toolbarHeight)
{
    return withErrorTag("frmProblemReport:Init ", [&] {
        FieldLayout layout;
        // A checkbox position with no quarter keeps the last left computed.
        double left = 0;
        for (const auto& field : project.ActiveCustomFields) {
            if (!field)
                continue;
            const bool enabled = field->IsEnabled(transaction);
            if (field->FieldType != u"Checkbox") {
                // Of two fields at one position the later overwrites the earlier, and Tag tells
                // ReportCollect which one the slot holds.
                SlotPlan& slot = layout.Slots[size_t(TextComboIndex(field->Position))];
                slot.LabelVisible = true;
                slot.Caption = field->Label;
                slot.Control = field->FieldType.toLower().contains(u"choice") ? SlotPlan::Shown::Combo
                                                                              : SlotPlan::Shown::Text;
                slot.Tag = field->Name;
                slot.Width = FieldWidth(field->Length);
                slot.Enabled = enabled;
                slot.Choices = slot.Control == SlotPlan::Shown::Combo && field->Choices ? field->Choices->values()
                                                                                       : QStringList();
            } else {
                if (field->CheckboxIndex < 0 || field->CheckboxIndex >= CheckboxCount)
                    Raise(VbErr::SubscriptOutOfRange);
                CheckboxPlan& box = layout.Checkboxes[size_t(field->CheckboxIndex)];
                double top = 0;
                CheckboxCoordinates(field->Position, toolbarHeight, top, left);
                box.Visible = true;
                box.Caption = field->Label;
                box.Tag = field->Name;
                box.Top = top;
                box.Left = left;
                box.Enabled = enabled;
            }
        }
        // Checkbox rows count too: one at "12B" puts the details at least 5640 below the toolbar.
        for (const auto& field : project.ActiveCustomFields)
            if (field)
                layout.LowestRow = std::max(layout.LowestRow, LeadingRow(field->Position));
        layout.DetailsTop = std::round(DetailsTop(layout.LowestRow, toolbarHeight));
        return layout;
    });
}

QString FormatHours(float hours)
{
    // Padded on the left, never cut: 7.5 becomes "  7.5".
    return oneDecimal(double(hours)).rightJustified(5, u' ');
}

QString HoursFocusText(const QString& text)
{
    if (!SharedSubs::DecimalFitsSingle(text))
        return text;
    return oneDecimal(double(SharedSubs::ParseDecimal(text)));
}

QString HoursLeftText(const QString& text)
{
    if (!SharedSubs::DecimalFitsSingle(text))
        return text;
    // The white space around a figure takes none of its five characters:
    // "    12.5" pasted is 12.5, not 1.
    const QString figure = oneDecimal(double(SharedSubs::ParseDecimal(text.trimmed().left(5))));
    // Only a figure shorter than five characters replaces the text: "12.57" becomes " 12.6", while
    // "123.4" stays as typed.
    if (figure.size() < 5)
        return figure.rightJustified(5, u' ');
    return text;
}

} // namespace ReportFieldLayout
