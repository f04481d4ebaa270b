/*
 * Looks up choices with the blanks at the ends cut from both sides of the comparison, first match
 * winning; a parent value is tried as it stands before any trimming.
 */
#include "model/config/ChoiceValues.h"

#include "core/UTIL.h"
#include "core/clsStringList.h"
#include "model/config/clsCustomFieldDefinition.h"

bool ChoiceValues::IsChoice(const clsStringList& list, const QString& value)
{
    const QString trimmed = UTIL::TrimBlanks(value);
    for (const QString& choice : list.values())
        if (UTIL::TrimBlanks(choice) == trimmed)
            return true;
    return false;
}

std::shared_ptr<clsStringList> ChoiceValues::SubchoicesOf(const clsCustomFieldDefinition& field,
                                                          const QString& parentValue)
{
    // With the keys "A " and "A" in that order, the value "A" gets the list of "A"; the trimmed
    // walk alone would stop at "A ".
    if (const auto* list = field.Subchoices.find(parentValue))
        return *list;
    // Keys are compared ignoring case, as the lookup above compares them.
    const QString trimmed = UTIL::TrimBlanks(parentValue);
    for (qint32 i = 1; i <= field.Subchoices.Count(); ++i)
        if (UTIL::TrimBlanks(field.Subchoices.KeyAt(i).value_or(QString())).compare(trimmed, Qt::CaseInsensitive) == 0)
            return field.Subchoices.Item(i);
    return nullptr;
}
