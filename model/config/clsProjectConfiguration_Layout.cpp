// The layout grid of the report window: full rows "1" to "4", and rows 5 to 10
// in quarters A to D; a field covers a half row (A+B or C+D), a checkbox one quarter.
#include "model/config/clsProjectConfiguration.h"

#include "core/VanError.h"

#include <QStringList>

namespace {

const QStringList& fieldSlots()
{
    // Built on the first call and shared from then on: 16 slots, the four full rows and then the A
    // and C halves of rows 5 to 10. The order counts, as NextAvailableFieldPosition offers the
    // first slot still free, so full rows go before halves.
    static const QStringList positions = [] {
        QStringList s{"1", "2", "3", "4"};
        for (int row = 5; row <= 10; ++row)
            s << QString::number(row) + u'A' << QString::number(row) + u'C';
        return s;
    }();
    return positions;
}

const QStringList& checkboxSlots()
{
    // 24 quarters, "5A" to "10D", row by row; this order decides which one
    // NextAvailableCheckboxPosition offers first.
    static const QStringList positions = [] {
        QStringList s;
        for (int row = 5; row <= 10; ++row)
            for (QChar q : {u'A', u'B', u'C', u'D'})
                s << QString::number(row) + q;
        return s;
    }();
    return positions;
}

bool isFullRow(const QString& position)
{
    return position == u"1" || position == u"2" || position == u"3" || position == u"4";
}

std::shared_ptr<clsStringList> slotList(const QStringList& positions)
{
    // A fresh list for each call, so that callers can strike taken slots without touching the
    // shared static ones. Each slot is its own key, which lets take() find and remove it by name.
    auto list = std::make_shared<clsStringList>();
    for (const QString& s : positions)
        list->Add(s, s);
    return list;
}

// Slots not in the list (taken twice, or never a slot) are passed over.
void take(clsStringList& list, const QString& slot)
{
    if (!slot.isEmpty() && list.IsInList(slot))
        list.Remove(slot);
}

QString first(const clsStringList& list)
{
    // Items count from 1; a null string tells the caller that no slot is left.
    return list.Count() > 0 ? list.Item(1)->Value : QString();
}

} // namespace

std::shared_ptr<clsStringList> clsProjectConfiguration::AvailableCheckboxPositions() const
{
    return withErrorTag("clsProjectConfiguration:AvailableCheckboxPositions ", [&] {
        // Starts with every quarter and strikes those in use; the slot of a deactivated field
        // stays on offer.
        auto list = slotList(checkboxSlots());
        for (const auto& field : CustomFields) {
            if (field->Deactivated != 0)
                continue;
            const QString& pos = field->Position;
            if (field->FieldType == FieldTypes::Checkbox) {
                take(*list, pos);
            } else if (!isFullRow(pos) && !pos.isEmpty()) {
                // A field at "5C" strikes "5C" and, one letter on, "5D". Full rows hold no
                // quarters, and back() must not be called on an empty position.
                take(*list, pos);
                take(*list, pos.left(pos.size() - 1) + QChar(pos.back().unicode() + 1));
            }
        }
        return list;
    });
}

QString clsProjectConfiguration::NextAvailableCheckboxPosition() const
{
    return withErrorTag("clsProjectConfiguration:NextAvailableCheckboxPosition ",
                        [&] { return first(*AvailableCheckboxPositions()); });
}

std::shared_ptr<clsStringList> clsProjectConfiguration::AvailableFieldPositions() const
{
    return withErrorTag("clsProjectConfiguration:AvailableFieldPositions ", [&] {
        auto list = slotList(fieldSlots());
        for (const auto& field : CustomFields) {
            if (field->Deactivated != 0)
                continue;
            const QString& pos = field->Position;
            if (field->FieldType == FieldTypes::Checkbox) {
                if (pos.isEmpty())
                    continue;
                // A checkbox blocks the whole half it lies in: "7B" strikes "7A", and "10D"
                // strikes "10C". A second checkbox in the same half finds that slot gone already,
                // which take() passes over.
                const QChar quarter = pos.back();
                const QString row = pos.left(pos.size() - 1);
                take(*list, row + (quarter == u'A' || quarter == u'B' ? u'A' : u'C'));
            } else {
                take(*list, pos);
            }
        }
        return list;
    });
}

QString clsProjectConfiguration::NextAvailableFieldPosition() const
{
    return withErrorTag("clsProjectConfiguration:NextAvailableFieldPosition ",
                        [&] { return first(*AvailableFieldPositions()); });
}

void clsProjectConfiguration::SynchronizeSubchoiceFields()
{
    withErrorTag("clsProjectConfiguration:SyncronizeSubchoiceFields ", [&] {
        for (const auto& field : CustomFields)
            if (FieldTypes::IsSubchoice(field->FieldType))
                SynchronizeSubchoiceField(*field);
    });
}

void clsProjectConfiguration::SynchronizeSubchoiceField(clsCustomFieldDefinition& field)
{
    withErrorTag("clsProjectConfiguration:SyncronizeSubchoiceField ", [&] {
        const auto& parent = CustomFields.Item(field.ParentField);
        const clsStringList& choices = *parent->Choices;

        // Stale values are gathered first, because removing from ParentChoices inside the loop
        // over it would disturb the iteration.
        QStringList gone;
        for (const auto& choice : field.ParentChoices)
            if (!choices.IsInList(choice->Value))
                gone << choice->Value;
        for (const QString& value : gone) {
            field.ParentChoices.Remove(value);
            // ParentChoices and Subchoices share their keys and must change together. A renamed
            // parent choice counts as one removed and one added, so its subchoices start again
            // from an empty list.
            field.Subchoices.Remove(value);
        }

        for (const QString& value : choices.values()) {
            if (field.ParentChoices.Exists(value))
                continue;
            field.ParentChoices.Add(std::make_shared<clsString>(value), value);
            field.Subchoices.Add(std::make_shared<clsStringList>(), value);
        }
    });
}

bool clsProjectConfiguration::IndexIsActive(const QString& indexName) const
{
    return withErrorTag("clsProjectConfiguration:IndexIsActive ", [&] {
        // The first three characters of the index name are skipped; the rest has to equal the name
        // of an active field, case included.
        const QString name = indexName.mid(3);
        for (const auto& field : ActiveCustomFields)
            if (name == field->Name && field->IndexForSorting == 1)
                return true;
        return false;
    });
}

qint16 clsProjectConfiguration::NumberOfActiveCheckboxFields() const
{
    qint16 n = 0;
    for (const auto& field : CustomFields)
        if (field->FieldType == FieldTypes::Checkbox && field->Deactivated == 0)
            ++n;
    return n;
}

bool clsProjectConfiguration::IsField(const QString& fieldName, const QString& dataType) const
{
    try {
        const auto* field = CustomFields.find(fieldName);
        // An unknown name, a field of another data type and a VanError during the lookup all give
        // false.
        return field && (*field)->DataType == dataType;
    } catch (const VanError&) {
        return false;
    }
}
