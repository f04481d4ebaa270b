#pragma once

#include "core/Collection.h"

#include <QString>

#include <memory>

class clsCustomFieldDefinition;
class clsProjectConfiguration;

// How printed and exported reports read a custom field's stored value.
namespace CustomFieldValues {

// A check box's stored value read as a truth value: "1" (any number but 0)
// or "True" is checked; "0", "False", an empty or unreadable value is not.
bool IsChecked(const QString& value);

// A stored date as "dd-mmm-yyyy"; empty for the zero date and for a value
// that is no date. Never raises.
QString DateText(const QString& value);
// The same as a text file in the code page holds it: the English month where
// the code page lacks the regional one. Never raises.
QString StorableDateText(const QString& value);

// The project's active fields keyed by their position code, as printed and
// written out. Two of them at one position raise 457 (the key repeated): one
// field left out would hide its value in silence.
Collection<std::shared_ptr<clsCustomFieldDefinition>> ByPosition(const clsProjectConfiguration& project);

} // namespace CustomFieldValues
