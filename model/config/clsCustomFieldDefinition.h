#pragma once

#include "core/Collection.h"
#include "core/clsString.h"
#include "core/clsStringList.h"

#include <QString>

#include <memory>
#include <optional>

// The field types and data types of custom fields, as stored in the files.
namespace FieldDataTypes {
inline const QString Text = QStringLiteral("Text");
inline const QString Number = QStringLiteral("Number");
inline const QString Date = QStringLiteral("Date");
inline const QString Checkbox = QStringLiteral("Checkbox");
} // namespace FieldDataTypes

namespace FieldTypes {
inline const QString Number = QStringLiteral("Number");
inline const QString Date = QStringLiteral("Date");
inline const QString Text = QStringLiteral("Text");
inline const QString TextChoiceRestricted = QStringLiteral("Text Choice Restricted");
inline const QString TextChoiceUnrestricted = QStringLiteral("Text Choice Unrestricted");
inline const QString Checkbox = QStringLiteral("Checkbox");
inline const QString SubchoiceRestricted = QStringLiteral("Subchoice Restricted");
inline const QString SubchoiceUnrestricted = QStringLiteral("Subchoice Unrestricted");

// The data type a field type stores: "Text" for the text, choice and
// subchoice types, else the field type itself.
QString DataTypeOf(const QString& fieldType);
bool IsSubchoice(const QString& fieldType);
} // namespace FieldTypes

// One custom field of a project: a column of the project database that every
// report of the project carries.
class clsCustomFieldDefinition {
public:
    QString Name;
    QString Label;
    QString DataType;
    QString FieldType;
    QString DefaultValue;
    std::shared_ptr<clsStringList> Choices = std::make_shared<clsStringList>();
    // Twelve places, one per transaction: "OAPIRVFC  AM"; "." where the field is off.
    QString TransactionsEnabled;
    qint16 Length = 0;
    QString Position;
    qint16 CheckboxIndex = 0;
    qint16 EntryRequired = 0;
    qint16 IndexForSorting = 0;
    qint16 Deactivated = 0;
    QString ParentField;
    Collection<std::shared_ptr<clsString>> ParentChoices;
    Collection<std::shared_ptr<clsStringList>> Subchoices;

    // The value a new report starts with; dates as the display date of today
    // plus the signed day count in DefaultValue, empty when that date cannot
    // be held.
    QString MakeDefaultValue() const;
    // Today plus a Date field's signed day count (text without a number
    // counts as 0); nothing when the date lies outside the years 100 to 9999.
    static std::optional<double> DefaultDate(const QString& dayCount);
    // Whether the field may be edited in the transaction of that code.
    bool IsEnabled(qint16 transactionCode) const;
    std::shared_ptr<clsCustomFieldDefinition> Copy() const;
    // Every subchoice list merged, each value once at its first place.
    std::shared_ptr<clsStringList> CombinedSubchoices() const;
};

using CustomFieldCollection = Collection<std::shared_ptr<clsCustomFieldDefinition>>;
