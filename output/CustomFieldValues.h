#pragma once

#include <QString>

// How printed and exported reports read a custom field's stored value.
namespace CustomFieldValues {

// A check box's stored value read as a truth value: "1" (any number but 0)
// or "True" is checked; "0", "False", an empty or unreadable value is not.
bool IsChecked(const QString& value);

// A stored date as "dd-mmm-yyyy"; empty for the zero date and for a value
// that is no date. Never raises.
QString DateText(const QString& value);

} // namespace CustomFieldValues
