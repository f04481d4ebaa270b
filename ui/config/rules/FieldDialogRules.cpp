/*
 * Holds the decisions behind the custom-field dialog, from filling its lists to storing the
 * result. The lists of types and positions are derived from the configuration, and the texts the
 * user leaves in the boxes travel in an Input. Field_Is_Valid checks that Input and also tidies it
 * in place, and WriteDefinition then copies it into the field definition without checking again,
 * so the two must run in that order on the same Input. Box texts are in the display language,
 * while the type tests on stored fields use English names, with Local::LocalToEnglish as the
 * bridge between them.
 */
#include "ui/config/rules/FieldDialogRules.h"

#include "cache/ProjectDatabaseSchema.h"
#include "core/Local.h"
#include "core/OneLineText.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "model/config/clsProjectConfiguration.h"

#include <cmath>

namespace FieldDialog {

namespace {

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Compares with the text of the current language, so this is for what the type box shows;
// IsChoiceType and IsSubchoiceType take the English name instead.
bool isType(const QString& boxText, qint32 typeText)
{
    return boxText == T(typeText);
}

constexpr qint32 TextNumber = 4235, TextDate = 4236, TextCheckbox = 4242, TextSubchoiceRestricted = 4240,
                 TextSubchoiceUnrestricted = 4241;

// The defaults fit the common case, title 4214 with the critical icon; callers name a title or
// icon only where theirs differs.
Failure failure(int check, Focus focus, qint32 text, QStringList pairs = {}, qint32 title = 4214,
                int icon = Vb::vbCritical)
{
    Failure f;
    f.Check = check;
    f.FocusOn = focus;
    f.Text = text;
    f.Pairs = std::move(pairs);
    f.Title = title;
    f.Icon = icon;
    return f;
}

// A box whose text holds a line break, named by its caption.
Failure lineBreakFailure(int check, Focus focus, qint32 caption)
{
    return failure(check, focus, OneLineText::LineBreakText, {QStringLiteral("$BoxName"), OneLineText::BoxName(T(caption))},
                   4214, Vb::vbExclamation);
}

// Text stays 0 and FocusOn stays None, so the message comes from FixedText alone and no box is
// given the focus.
Failure fixedFailure(int check, const QString& text)
{
    Failure f;
    f.Check = check;
    f.FixedText = text;
    f.Title = 4214;
    f.Icon = Vb::vbExclamation;
    return f;
}

// An entry that, without its outer blanks, is the text exactly.
bool isChoice(const QStringList& choices, const QString& text)
{
    // Only the entry is trimmed, not the text: the entry " Red " matches "Red", but the entry
    // "Red" does not match "Red ".
    for (const QString& c : choices)
        if (UTIL::TrimBlanks(c) == text)
            return true;
    return false;
}

} // namespace

QString NotApplicableText()
{
    return T(4228);
}

QString NoDefaultText()
{
    return T(4234);
}

const QStringList& AllTypes()
{
    static const QStringList types{FieldTypes::Number,
                                   FieldTypes::Date,
                                   FieldTypes::Text,
                                   FieldTypes::TextChoiceRestricted,
                                   FieldTypes::TextChoiceUnrestricted,
                                   FieldTypes::Checkbox,
                                   FieldTypes::SubchoiceRestricted,
                                   FieldTypes::SubchoiceUnrestricted};
    return types;
}

bool IsParentField(const clsProjectConfiguration& configuration, const QString& name)
{
    for (const auto& field : configuration.CustomFields)
        if (field->ParentField == name)
            return true;
    return false;
}

bool IsChoiceType(const QString& englishType)
{
    return englishType == FieldTypes::TextChoiceRestricted || englishType == FieldTypes::TextChoiceUnrestricted;
}

bool IsSubchoiceType(const QString& englishType)
{
    return englishType == FieldTypes::SubchoiceRestricted || englishType == FieldTypes::SubchoiceUnrestricted;
}

QStringList TypesForModify(const clsProjectConfiguration& configuration, const clsCustomFieldDefinition& field)
{
    using namespace FieldTypes;
    const QString& type = field.FieldType;
    // This test has to come before the wider one below, which would also match and offer Text and
    // the subchoice types to a field that others name as their parent.
    if (IsChoiceType(type) && IsParentField(configuration, field.Name))
        return {TextChoiceRestricted, TextChoiceUnrestricted};
    if (IsChoiceType(type) || IsSubchoiceType(type) || type == Text)
        return {Text, TextChoiceRestricted, TextChoiceUnrestricted, SubchoiceRestricted, SubchoiceUnrestricted};
    if (type == Date || type == Number || type == Checkbox)
        return {type};
    // Reached only for a stored type that is none of the known ones; nothing is ruled out then.
    return AllTypes();
}

QStringList Widths()
{
    QStringList widths;
    for (int w = 2; w <= 22; ++w)
        widths << QString::number(w);
    return widths;
}

bool PositionSuitsType(const QString& position, bool checkbox)
{
    if (position.isEmpty())
        return true;
    // Full rows are the bare numbers 1 to 4. With the test below, "3" suits only other fields,
    // "7B" only a check box, and "7A" and "7C" suit both, since a half row is named by its first
    // quarter.
    const bool fullRow = position == u"1" || position == u"2" || position == u"3" || position == u"4";
    if (checkbox)
        return !fullRow;
    return !(position.endsWith(u'B') || position.endsWith(u'D'));
}

QStringList FreePositions(const clsProjectConfiguration& configuration, bool checkbox)
{
    return (checkbox ? configuration.AvailableCheckboxPositions() : configuration.AvailableFieldPositions())->values();
}

PositionList PositionsForType(const clsProjectConfiguration& configuration, bool checkbox, const QString& remembered)
{
    PositionList list;
    list.Entries = FreePositions(configuration, checkbox);
    // Taken before the remembered slot may be appended, and empty when no slot is free, so
    // Selected can be empty too.
    const QString first = list.Entries.value(0);
    if (remembered.isEmpty() || !PositionSuitsType(remembered, checkbox)) {
        list.Selected = first;
        return list;
    }
    // A field being modified keeps its own slot, which is not free.
    if (!list.Entries.contains(remembered))
        list.Entries << remembered;
    list.Selected = remembered;
    return list;
}

// The place in this table is the index into TransactionStates and the order of the mask, so rows
// must not be moved. Code is the number IsEnabled takes and does not follow that order. Letters
// are not unique, as Assign and Append both have "A", so a mask can only be read by place.
const std::array<TransactionBox, TransactionCount> TransactionBoxes{{
    {"chkOriginate", 4211, 1, u'O'},
    {"chkAssign", 3521, 2, u'A'},
    {"chkPostpone", 3522, 7, u'P'},
    {"chkInvestigate", 3523, 3, u'I'},
    {"chkResolve", 3524, 4, u'R'},
    {"chkVerify", 3525, 6, u'V'},
    {"chkFail", 3526, 5, u'F'},
    {"chkClose", 3113, 8, u'C'},
    {"chkAppend", 3614, 10, u'A'},
    {"chkModify", 3527, 9, u'M'},
}};

TransactionStates NewFieldTransactions()
{
    // The braces set every state to false, so only the boxes named below start ticked.
    TransactionStates states{};
    states[0] = true; // Originate
    states[TransactionCount - 1] = true; // Modify
    return states;
}

TransactionStates TransactionsOf(const clsCustomFieldDefinition& field)
{
    TransactionStates states{};
    for (int i = 0; i < TransactionCount; ++i)
        states[size_t(i)] = field.IsEnabled(TransactionBoxes[size_t(i)].Code);
    return states;
}

QString TransactionsMask(const TransactionStates& states)
{
    QString mask;
    for (int i = 0; i < TransactionCount; ++i) {
        // Index 8 is Append. The blanks make the mask 12 characters long for ten boxes: a new
        // field's default states give "O.......  .M".
        if (i == 8)
            mask += QStringLiteral("  ");
        mask += states[size_t(i)] ? TransactionBoxes[size_t(i)].Letter : u'.';
    }
    return mask;
}

const QStringList& ReservedNames()
{
    static const QStringList names = QStringLiteral("Number;Title;OrigDate;ModDate;Priority;Status;Originator;"
                                                    "Investigator;Resolver;Verifier;EstInvHours;EstResHours;"
                                                    "EstVerHours;ActInvHours;ActResHours;ActVerHours;Checksum;"
                                                    "Attachment;Transaction;StatusId;Assigned To;Details")
                                         .split(u';');
    return names;
}

bool IsReservedName(const QString& name)
{
    // Two sources are joined here: the fixed list above and the column names the database schema
    // reports.
    return ReservedNames().contains(name, Qt::CaseInsensitive) ||
           ProjectDatabaseSchema::OwnColumnNames().contains(name, Qt::CaseInsensitive);
}

std::optional<QChar> FirstRefusedCharacter(const QString& name)
{
    // The characters are tried in the order of the name, not of the refused sets, so "a;b."
    // reports the ";".
    for (QChar c : name)
        if (RefusedNameCharacters.contains(c) || UnreadableNameCharacters.contains(c) || c.unicode() < 0x20 ||
            c.unicode() == 0x7F)
            return c;
    return std::nullopt;
}

QString CharacterForMessage(QChar c)
{
    // These are the same limits as the control character tests in FirstRefusedCharacter; a change
    // there needs one here, or the message would show a character nobody can see.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return QStringLiteral("Chr(%1)").arg(c.unicode());
    return QString(c);
}

// Each check returns at once, so a later one may rely on what the earlier ones established, such
// as a name without outer blanks or a type that is not empty. The numbers identify checks and are
// not their order, as 16, 17 and 18 run in between.
std::optional<Failure> Field_Is_Valid(Input& in)
{
    // 1 to 4: the name.
    in.Name = UTIL::TrimBlanks(in.Name);
    if (in.Name.isEmpty())
        return failure(1, Focus::Name, 4215);
    if (IsReservedName(in.Name))
        return failure(2, Focus::Name, 4222, {QStringLiteral("$FieldName"), in.Name}, 4223);
    if (const auto c = FirstRefusedCharacter(in.Name))
        return failure(3, Focus::Name, 4224, {QStringLiteral("$InvalidCharacter"), CharacterForMessage(*c)}, 4225);
    // Only adding is tested against the used names.
    if (in.Add && UTIL::IsInSemicolonListNoCase(in.UsedFieldNames, in.Name))
        return failure(4, Focus::Name, 4226, {QStringLiteral("$FieldName"), in.Name}, 4227);
    // The design update knows only the names and types the saved
    // configuration holds: a field made again under the name of one deleted
    // unsaved would take over the deleted field's data, on the server and in
    // every cache.
    if (in.Add && UTIL::IsInSemicolonListNoCase(in.DeletedFieldNames, in.Name))
        return failure(18, Focus::Name, TextDeletedUnsaved, {QStringLiteral("$FieldName"), in.Name}, 4227,
                       Vb::vbExclamation);

    // 5 to 8: label, type, width.
    if (in.Label.isEmpty())
        return failure(5, Focus::Label, 4217);
    if (OneLineText::HasLineBreak(in.Label))
        return lineBreakFailure(16, Focus::Label, TextLabelCaption);
    if (in.Type.isEmpty())
        return failure(6, Focus::Type, 4216);
    if (in.Width.isEmpty())
        return failure(7, Focus::Width, 4218);
    const QString english = Local::LocalToEnglish(in.Type);
    // The comparison ignores letter case, so any type whose English name contains "choice" is
    // covered: a width of "2" becomes "4", while "18" stays.
    if (english.contains(QLatin1String("choice"), Qt::CaseInsensitive) && UTIL::Val(in.Width) < 4)
        in.Width = QStringLiteral("4");

    // 9 to 11: choices and defaults.
    if (OneLineText::HasLineBreak(in.Default))
        return lineBreakFailure(17, Focus::Default, TextDefaultCaption);
    // Letter case counts here, unlike in the width test above, so a type name with "choice" only
    // in lower case skips checks 9 and 10.
    const bool textChoice = english.contains(QLatin1String("Choice"));
    // Repeats are dropped before the default is looked up. With the choices "Red" and "red" and
    // the default "red", only "Red" remains and check 10 refuses the default, because that lookup
    // is exact.
    if (IsChoiceType(english))
        in.Choices = DistinctChoices(in.Choices);
    if (textChoice && in.Choices.isEmpty())
        return failure(9, Focus::None, 4219);
    if (textChoice && in.Default != NoDefaultText() && !in.Default.isEmpty() && !isChoice(in.Choices, in.Default))
        return failure(10, Focus::Default, 4220, {QStringLiteral("$DefaultFieldValue"), in.Default});
    if (isType(in.Type, TextDate)) {
        // The trimmed text is written back because SignedDateDefault later puts the sign in front
        // of the text as it stands.
        in.Default = UTIL::TrimBlanks(in.Default);
        // A day count whose date cannot be held would stop every new report.
        if (in.Default != NoDefaultText() && !in.Default.isEmpty() &&
            (!UTIL::IsInteger(in.Default) || !clsCustomFieldDefinition::DefaultDate(in.Default)))
            return failure(11, Focus::Default, 4221);
    }

    // 12 to 15: position, check-box count, parent, number default.
    if (in.Position.isEmpty() && in.FieldDeactivated != 1)
        return failure(12, Focus::Position, 4248, {}, 4200, Vb::vbExclamation);
    // Counts only when adding; a field that is being modified is not held against the limit.
    if (isType(in.Type, TextCheckbox) && in.Add && in.ActiveCheckboxes >= 8)
        return failure(13, Focus::None, 4249, {QStringLiteral("$Checkboxes"), QStringLiteral("8")}, 4200,
                       Vb::vbExclamation);
    if ((isType(in.Type, TextSubchoiceRestricted) || isType(in.Type, TextSubchoiceUnrestricted)) &&
        (in.ParentField.isEmpty() || in.ParentField == NotApplicableText()))
        return fixedFailure(14, QStringLiteral("You must specify a parent field for fields of type subchoice"));
    // Unlike the Date check, this one has no exception for an empty default: it goes to IsNumber
    // like any other text.
    if (isType(in.Type, TextNumber) && in.Default != NoDefaultText() && !UTIL::IsNumber(in.Default))
        return fixedFailure(15, QStringLiteral("The default value of a field of type number must be a number."));
    return std::nullopt;
}

QStringList DistinctChoices(const QStringList& choices)
{
    // The stored list is keyed by its values, as the collection compares keys.
    Collection<bool> seen;
    QStringList kept;
    for (const QString& c : choices) {
        // The first spelling is the one kept, and the order of the kept entries does not change.
        if (seen.Exists(c))
            continue;
        seen.Add(true, c);
        kept << c;
    }
    return kept;
}

QString SignedDateDefault(const QString& text)
{
    const QString trimmed = UTIL::TrimBlanks(text);
    // Empty texts, the no-default placeholder and signed numbers pass unchanged: "7" becomes "+7"
    // and "-3" stays "-3".
    if (trimmed.isEmpty() || trimmed == NoDefaultText() || trimmed.startsWith(u'+') || trimmed.startsWith(u'-'))
        return text;
    return u'+' + text;
}

// Expects an Input that has passed Field_Is_Valid. Nothing is refused here, and apart from
// Deactivated the members it handles are overwritten whatever they held before.
void WriteDefinition(const Input& in, bool entryRequired, bool indexForSorting, const TransactionStates& transactions,
                     const Collection<std::shared_ptr<clsString>>& parentChoices,
                     const Collection<std::shared_ptr<clsStringList>>& subchoices, clsCustomFieldDefinition& field)
{
    field.Name = in.Name;
    field.Label = in.Label;
    field.FieldType = Local::LocalToEnglish(in.Type);
    field.DataType = FieldTypes::DataTypeOf(field.FieldType);
    // Under the default rounding mode a half goes to the even neighbour, so "4.5" is stored as 4.
    field.Length = qint16(std::nearbyint(UTIL::Val(in.Width)));
    field.Position = in.Position;
    QString defaultText = in.Default;
    if (field.FieldType == FieldTypes::Date)
        defaultText = SignedDateDefault(defaultText);
    // The two placeholders are display texts that change with the language, so they are not stored
    // themselves: no default becomes the fixed "(none)" and not applicable becomes an empty text.
    if (defaultText == NoDefaultText())
        field.DefaultValue = NoDefaultStored;
    else if (defaultText == NotApplicableText())
        field.DefaultValue.clear();
    else
        field.DefaultValue = defaultText;
    field.EntryRequired = entryRequired ? 1 : 0;
    field.IndexForSorting = indexForSorting ? 1 : 0;

    // Everything tied to choices is reset first, so a field changed from a choice type to Text
    // keeps no old lists. A new list object is made instead of emptying the old one, which leaves
    // any other holder of that shared list unaffected.
    field.Choices = std::make_shared<clsStringList>();
    field.ParentField.clear();
    field.ParentChoices = {};
    field.Subchoices = {};
    if (IsChoiceType(field.FieldType)) {
        QString list;
        // Each choice is followed by ";", so "Red" and "Blue" become "Red;Blue;". A ";" inside a
        // choice would split it in two, which is why CheckNewChoice refuses one.
        for (const QString& c : in.Choices)
            list += c + u';';
        field.Choices->setDelimitedList(list);
    } else if (IsSubchoiceType(field.FieldType)) {
        field.ParentField = in.ParentField;
        field.ParentChoices = parentChoices;
        field.Subchoices = subchoices;
    }
    field.TransactionsEnabled = TransactionsMask(transactions);
    // Modifying leaves the flag alone, so editing a deactivated field does not bring it back.
    if (in.Add)
        field.Deactivated = 0;
}

std::optional<ChoiceRefusal> CheckNewChoice(const QString& text, bool subchoice, bool parentChoiceSelected)
{
    // Blanks only are as empty: a choice is taken without its end blanks.
    const QString trimmed = UTIL::TrimBlanks(text);
    if (trimmed.isEmpty() || trimmed == u";")
        return ChoiceRefusal{4230, 4229, {}};
    // The length is that of the text as typed, outer blanks included, so 40 letters and one blank
    // are refused.
    if (text.size() > TextMaxLength)
        return ChoiceRefusal{4231, 4229, {}};
    // A lone ";" was already caught above with the message for an empty choice; this one answers
    // texts such as "a;b".
    if (text.contains(u';'))
        return ChoiceRefusal{TextSemicolonInChoice, 4229, {}};
    if (OneLineText::HasLineBreak(text))
        return ChoiceRefusal{OneLineText::LineBreakText, 4229,
                             {QStringLiteral("$BoxName"),
                              OneLineText::BoxName(subchoice ? T(TextNewSubchoiceCaption) : NewChoiceCaption)}};
    // Comes last, so a fault in the text itself is reported before the missing parent choice.
    if (subchoice && !parentChoiceSelected)
        return ChoiceRefusal{TextNoParentChoice, 4229, {}};
    return std::nullopt;
}

} // namespace FieldDialog
