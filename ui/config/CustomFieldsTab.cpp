/*
 * Builds the custom fields grid from a project configuration: Rows makes one row per field, gives
 * it a key through SortKey and sorts by that key as a number.
 */
#include "ui/config/CustomFieldsTab.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "model/config/clsProjectConfiguration.h"

#include <algorithm>

namespace CustomFieldsTab {

QString SortKey(const QString& position)
{
    if (position.isEmpty())
        return QStringLiteral("0");
    const QChar last = position.back();
    // The letter's code is appended as digits, so "7A" gives 765 and "7D" gives 768, and both come
    // after the plain positions 1 to 4.
    if (last.isLetter())
        return position.left(position.size() - 1) + QString::number(last.unicode());
    return position;
}

QList<Row> Rows(const clsProjectConfiguration& configuration)
{
    QList<Row> rows;
    for (const auto& field : configuration.CustomFields) {
        Row r;
        r.Name = field->Name;
        r.Label = field->Label;
        const bool active = field->Deactivated == 0;
        r.State = StateText(active);
        // A deactivated field's stored position is not shown, and the empty text gives it the key
        // "0".
        r.Position = active ? field->Position : QString();
        r.Sort = SortKey(r.Position);
        rows.append(r);
    }
    // Compared as text, "1065" would come before "4".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return UTIL::Val(a.Sort) < UTIL::Val(b.Sort); });
    return rows;
}

QString StateText(bool active)
{
    return Local::ResolveLocString(active ? TextActive : TextDeactivated).remove(u'&');
}

QString HeaderText(int column)
{
    switch (column) {
    case ColName:
        return Local::ResolveLocString(3612);
    case ColLabel:
        return Local::ResolveLocString(3610);
    case ColState:
        return Local::ResolveLocString(3611);
    case ColPosition:
        return Local::ResolveLocString(3613);
    case ColSort:
        return QStringLiteral("SortCol");
    default:
        return {};
    }
}

} // namespace CustomFieldsTab
