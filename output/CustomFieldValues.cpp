/*
 * Reads custom field values for reports: check boxes as truth values, dates through one shared
 * helper that takes the wanted formatter, and the active fields gathered under their position
 * codes.
 */
#include "output/CustomFieldValues.h"

#include "core/DateTime.h"
#include "core/VanError.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/config/clsProjectConfiguration.h"

bool CustomFieldValues::IsChecked(const QString& value)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    // Any readable number but zero counts, so "-1" and "0.5" are checked; "yes" is not.
    const double number = v.toDouble(&ok);
    return ok && number != 0.0;
}

namespace {

QString dateText(const QString& value, QString (*form)(double))
{
    // A VanError from the conversion or from the formatter ends as empty text.
    try {
        return form(DateTime::ConvertDate(value));
    } catch (const VanError&) {
        return {};
    }
}

} // namespace

QString CustomFieldValues::DateText(const QString& value)
{
    return dateText(value, DateTime::DateString);
}

QString CustomFieldValues::StorableDateText(const QString& value)
{
    return dateText(value, DateTime::StorableDateString);
}

Collection<std::shared_ptr<clsCustomFieldDefinition>> CustomFieldValues::ByPosition(const clsProjectConfiguration& project)
{
    Collection<std::shared_ptr<clsCustomFieldDefinition>> byPosition;
    // A field without a position code is left out.
    for (const auto& field : project.ActiveCustomFields)
        if (!field->Position.isEmpty())
            byPosition.Add(field, field->Position);
    return byPosition;
}
