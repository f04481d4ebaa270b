/*
 * Works out what a field's stored text means to a report: its data type, its starting value and
 * the transactions that may edit it. MakeDefaultValue rests on DefaultDate, which answers with
 * nothing instead of an error when a day count leads to an impossible date. Copy and
 * CombinedSubchoices build new lists, so changing their results leaves this field alone.
 */
#include "model/config/clsCustomFieldDefinition.h"

#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"

QString FieldTypes::DataTypeOf(const QString& fieldType)
{
    // Prefixes are enough here: "Text Choice Restricted" and "Subchoice Unrestricted" both give
    // "Text", while "Date" gives itself.
    if (fieldType.startsWith(u"Text") || fieldType.startsWith(u"Subchoice"))
        return FieldDataTypes::Text;
    return fieldType;
}

bool FieldTypes::IsSubchoice(const QString& fieldType)
{
    return fieldType.startsWith(u"Subchoice");
}

QString clsCustomFieldDefinition::MakeDefaultValue() const
{
    if (DefaultValue.isEmpty() || DefaultValue == u"(none)")
        return {};
    if (DataType == FieldDataTypes::Date) {
        // A default stored before it was checked must not stop a new report.
        const std::optional<double> date = DefaultDate(DefaultValue);
        return date ? DateTime::StorableDateString(*date) : QString();
    }
    return DefaultValue;
}

std::optional<double> clsCustomFieldDefinition::DefaultDate(const QString& dayCount)
{
    const std::optional<double> days = UTIL::TryVal(dayCount);
    if (!days)
        return std::nullopt;
    // Dates are day numbers, so a count of "-1" gives yesterday and "7" the same weekday next
    // week.
    const double date = DateTime::Today() + *days;
    try {
        DateTime::CheckCalendarDate(date);
    } catch (const VanError&) {
        return std::nullopt;
    }
    return date;
}

bool clsCustomFieldDefinition::IsEnabled(qint16 transactionCode) const
{
    // Place (1-based) of each transaction code in the mask; the mask follows
    // the privilege string, not the code order.
    static constexpr int places[] = {0, 1, 2, 4, 5, 7, 6, 3, 8, 12, 11};
    // Code 7 has place 3, so the mask must hold "P" there. Entry 0 of places is a filler that lets
    // the code itself be the index.
    static constexpr char letters[] = "OAPIRVFC  AM";
    if (transactionCode < TransactionCodes::Originate || transactionCode > TransactionCodes::Append)
        return false;
    const int place = places[transactionCode];
    // A mask too short to reach the place counts as off.
    if (TransactionsEnabled.size() < place)
        return false;
    return TransactionsEnabled.at(place - 1) == QLatin1Char(letters[place - 1]);
}

std::shared_ptr<clsCustomFieldDefinition> clsCustomFieldDefinition::Copy() const
{
    return withErrorTag("clsCustomFieldDefinition:Copy ", [&] {
        auto c = std::make_shared<clsCustomFieldDefinition>();
        c->Name = Name;
        c->Label = Label;
        c->DataType = DataType;
        c->FieldType = FieldType;
        c->DefaultValue = DefaultValue;
        c->TransactionsEnabled = TransactionsEnabled;
        c->Length = Length;
        c->Position = Position;
        c->CheckboxIndex = CheckboxIndex;
        c->EntryRequired = EntryRequired;
        c->IndexForSorting = IndexForSorting;
        c->Deactivated = Deactivated;
        c->ParentField = ParentField;
        c->Choices->setDelimitedList(Choices->DelimitedList());
        for (const auto& choice : ParentChoices)
            c->ParentChoices.Add(choice->Copy(), choice->Value);
        // Walks the parent choices, not the lists: each parent choice needs a list under its
        // value, and a list without a parent choice is not copied.
        for (const auto& choice : ParentChoices)
            c->Subchoices.Add(Subchoices.Item(choice->Value)->Copy(), choice->Value);
        return c;
    });
}

std::shared_ptr<clsStringList> clsCustomFieldDefinition::CombinedSubchoices() const
{
    return withErrorTag("clsCustomFieldDefinition:CombinedSubchoices ", [&] {
        auto combined = std::make_shared<clsStringList>();
        for (const auto& list : Subchoices)
            combined->Merge(list.get());
        return combined;
    });
}
