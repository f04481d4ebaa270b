/*
 * Turns the custom fields of a configuration into sorted grid rows and decides whether a field may
 * be added, deactivated, reactivated or deleted. Nothing is kept between calls: the functions work
 * on the configuration passed in and hand a refusal back as language text numbers for the caller
 * to show. Deactivate and Reactivate check and act in one call, while deletion takes two:
 * CheckDelete first, then Delete, which makes no check of its own. The rows are copies, so they
 * have to be built again after a change.
 */
#include "ui/config/rules/CustomFieldsTab.h"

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
    // The letter's code keeps the quarters of a row in order and puts them behind the full rows:
    // "4" stays 4, "5A" becomes 565, "5B" 566 and "10A" 1065.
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
        // A deactivated field shows no position whatever it has stored, and the empty text then
        // gives it the key "0".
        r.Position = active ? field->Position : QString();
        r.Sort = SortKey(r.Position);
        rows.append(r);
    }
    // The keys are compared as numbers because, as texts, "1065" would come before "565".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return UTIL::Val(a.Sort) < UTIL::Val(b.Sort); });
    return rows;
}

QString ChildFields(const clsProjectConfiguration& configuration, const QString& fieldName, bool activeOnly)
{
    QStringList names;
    for (const auto& field : configuration.CustomFields)
        if (field->ParentField == fieldName && (!activeOnly || field->Deactivated == 0))
            names << field->Name;
    return names.join(QStringLiteral(", "));
}

AddCheck CheckAdd(const clsProjectConfiguration& configuration)
{
    AddCheck check;
    // The check-box test comes first and settles the matter, so at most one of the two members is
    // set; with both empty, Add may offer every type.
    if (configuration.NextAvailableCheckboxPosition().isEmpty())
        check.Refused = Refusal{3615, {}, 3574};
    else if (configuration.NextAvailableFieldPosition().isEmpty())
        check.CheckboxOnlyWarning = Refusal{3616, {}, 4200};
    return check;
}

Outcome Deactivate(clsProjectConfiguration& configuration, const QString& fieldName)
{
    Outcome outcome;
    // Only active children block this. A deactivated child keeps its ParentField, which is why
    // Reactivate has to look at the parent again.
    const QString children = ChildFields(configuration, fieldName, true);
    if (!children.isEmpty()) {
        outcome.Refused = Refusal{3617, {QStringLiteral("$ActiveChildFields"), children}, 3618};
        return outcome;
    }
    outcome.Changed = true;
    clsCustomFieldDefinition& field = *configuration.CustomFields.Item(fieldName);
    // The slot is given up together with the flag and not remembered, so a later Reactivate
    // assigns a new one.
    if (field.Deactivated == 0) {
        field.Position.clear();
        field.Deactivated = 1;
    }
    return outcome;
}

Outcome Reactivate(clsProjectConfiguration& configuration, const QString& fieldName)
{
    Outcome outcome;
    clsCustomFieldDefinition& field = *configuration.CustomFields.Item(fieldName);
    const bool checkbox = field.FieldType == FieldTypes::Checkbox;
    if (checkbox && configuration.NumberOfActiveCheckboxFields() >= MaxActiveCheckboxes) {
        outcome.Refused = Refusal{3623, {QStringLiteral("$Checkboxes"), QString::number(MaxActiveCheckboxes)}, 3606};
        return outcome;
    }
    const QString position =
        checkbox ? configuration.NextAvailableCheckboxPosition() : configuration.NextAvailableFieldPosition();
    if (position.isEmpty()) {
        outcome.Refused = Refusal{3624, {}, 3606};
        return outcome;
    }
    if (!field.ParentField.isEmpty()) {
        // A parent that is gone counts as one that is not active.
        const auto* parent = configuration.CustomFields.find(field.ParentField);
        if (!parent || (*parent)->Deactivated != 0) {
            outcome.Refused = Refusal{3625, {}, 3606};
            return outcome;
        }
    }
    // The configuration is untouched up to here, so a refusal above leaves no half-made change
    // behind.
    outcome.Changed = true;
    if (field.Deactivated != 0) {
        field.Deactivated = 0;
        field.Position = position;
    }
    return outcome;
}

std::optional<Refusal> CheckDelete(const clsProjectConfiguration& configuration, const QString& fieldName)
{
    const QString children = ChildFields(configuration, fieldName, false);
    if (children.isEmpty())
        return std::nullopt;
    return Refusal{3621, {QStringLiteral("$ChildFields"), children}, 3622};
}

void Delete(clsProjectConfiguration& configuration, const QString& fieldName)
{
    configuration.CustomFields.Remove(fieldName);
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
