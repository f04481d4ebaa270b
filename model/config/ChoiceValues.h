#pragma once

#include <QString>

#include <memory>

class clsStringList;
class clsCustomFieldDefinition;

// A report's value of a choice or subchoice field as a save compares it
// with the field's lists: a report's line gives every value back without
// blanks at its ends, so a choice stored with them (typed so elsewhere) is
// the same choice as its trimmed value.
namespace ChoiceValues {

// Whether an entry of the list equals the value, both without end blanks;
// letter case counts.
bool IsChoice(const clsStringList& list, const QString& value);

// The subchoices of a parent value: the list of that parent choice, or, when
// none is named so, the list of the one equal to it but for end blanks. None
// when neither is there.
std::shared_ptr<clsStringList> SubchoicesOf(const clsCustomFieldDefinition& field, const QString& parentValue);

} // namespace ChoiceValues
