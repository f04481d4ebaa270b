/*
 * Turns what the builder window shows into a checked input and then into a query. FieldLabels,
 * RelationsFor and ValuesFor give the choices for the boxes, CheckOk tests the input and may
 * change it, and BuildQuery converts the result. BuildQuery makes no checks and takes letters from
 * row positions, so it needs the input as CheckOk left it, with rows and condition already
 * matched. Rows hold relations in the user's language, so they are compared with resolved texts
 * here and turned into English only when the query is built.
 */
#include "ui/query/rules/QueryBuilderRules.h"

#include "core/DateTime.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"
#include "model/SharedSubs.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/SqlText.h"
#include "model/query/clsQuery.h"
#include "model/system/KEY.h"

namespace QueryBuilderRules {

namespace {

// Failed and Verified take 4507 and 4506, out of status order.
constexpr qint32 kStatusCaptions[StatusCount] = {3528, 4503, 4504, 4505, 4507, 4506, 4508, 4509};

constexpr qint32 kTextRelations[] = {4532, 4533, 4534, 4535};
constexpr qint32 kOrderedRelations[] = {4532, 4533, 4536, 4537, 4538, 4539, 4540};
constexpr qint32 kPersonLabels[] = {5568, 5569, 5570, 5571, 5513};

constexpr qint32 TextIsNull = 4540;
constexpr qint32 TitleInvalidEntry = 3115;
constexpr qint32 TextNoDate = 8400;
constexpr qint32 TitleQuery = 4519;

template <size_t N>
QStringList texts(const qint32 (&numbers)[N])
{
    QStringList out;
    for (qint32 n : numbers)
        out << Local::ResolveLocString(n);
    return out;
}

// Empty pieces are dropped, so a closing semicolon adds no blank choice: "1;2;" gives 1 and 2.
QStringList semicolonItems(const QString& list)
{
    QStringList out;
    for (const QString& piece : list.split(u';'))
        if (!piece.isEmpty())
            out << piece;
    return out;
}

// Choice and subchoice fields count as text, so they get the same relations as free text.
bool isTextType(const QString& type)
{
    return type == FieldTypes::Text || type == FieldTypes::TextChoiceRestricted ||
           type == FieldTypes::TextChoiceUnrestricted || type == FieldTypes::SubchoiceRestricted ||
           type == FieldTypes::SubchoiceUnrestricted;
}

// Today as the value box can hold it and a saved query reads it back in
// every locale.
QString todayOffer()
{
    return DateTime::StorableDateString(DateTime::Today());
}

// A date is saved as every locale reads it ("16-Jan-2005"), so the query
// selects the same day wherever it runs; a day offset or any other text as
// typed.
QString storedDateValue(const QString& typed)
{
    return DateTime::PortableDateText(typed).value_or(typed);
}

} // namespace

qint32 StatusCaptionText(int box)
{
    // The index must be 0 to 7; it is not checked here.
    return kStatusCaptions[box];
}

QChar StatusInitial(int box)
{
    // Boxes count from 0, but the status numbers passed to StatusName count from 1.
    return UTIL::StatusName(qint16(box + 1)).at(0);
}

QString StatusRuleValue(const std::array<bool, StatusCount>& ticked)
{
    // With no box ticked this gives "[]"; BuildQuery avoids that by adding rule A only when a
    // status is ticked.
    QString value = QStringLiteral("[");
    for (int i = 0; i < StatusCount; ++i)
        if (ticked[size_t(i)])
            value += StatusInitial(i);
    return value + u']';
}

std::array<bool, StatusCount> StatusBoxesOf(const QString& ruleValue)
{
    std::array<bool, StatusCount> boxes{};
    // Reverses StatusRuleValue, which works only as long as no two statuses share an initial.
    for (int i = 0; i < StatusCount; ++i)
        boxes[size_t(i)] = ruleValue.contains(StatusInitial(i));
    return boxes;
}

QStringList FieldLabels(const clsProjectConfiguration& project)
{
    QStringList labels;
    for (const auto& field : StandardFields())
        if (field->Name != u"Status Abbreviation" && field->Name != u"StatusId")
            labels << field->Label;
    for (const auto& field : project.ActiveCustomFields)
        labels << field->Label;
    return labels;
}

QStringList RelationsFor(const QString& label, const clsProjectConfiguration& project)
{
    if (label.isEmpty())
        return {};
    const QString type = SharedSubs::LabelToDataType(label, project);
    if (isTextType(type))
        return texts(kTextRelations);
    if (type == FieldTypes::Number || type == FieldTypes::Date)
        return texts(kOrderedRelations);
    if (type == FieldTypes::Checkbox)
        return {Local::ResolveLocString(4532)};
    // A type that fits none of the groups above offers no relation.
    return {};
}

QStringList ValuesFor(const QString& label, const clsProjectConfiguration& project)
{
    if (label.isEmpty())
        return {};
    // People, statuses and priorities are recognised by their label; the data type decides only
    // for the labels that remain.
    for (qint32 n : kPersonLabels)
        if (label == Local::ResolveLocString(n))
            return semicolonItems(KEY::GetUserList());
    if (label == Local::ResolveLocString(5511))
        return texts(kStatusCaptions);
    if (label == u"Priority")
        return semicolonItems(QStringLiteral("1;2;3;4;5;6;"));
    const QString type = SharedSubs::LabelToDataType(label, project);
    if (type == FieldTypes::Date)
        return {todayOffer(), QStringLiteral("-1"), QStringLiteral("+0"), QStringLiteral("+1"),
                QStringLiteral("etc")};
    if (type == FieldTypes::Checkbox)
        return {Local::ResolveLocString(8800), Local::ResolveLocString(8603)};
    if (type == FieldTypes::Text || type == FieldTypes::Number)
        return {};
    // What is left, such as a choice field, offers the choices the project holds for the label.
    return semicolonItems(project.LabelToChoices(label));
}

bool Input::AnyStatusTicked() const
{
    for (bool ticked : Status)
        if (ticked)
            return true;
    return false;
}

QString Input::DefinedLetters() const
{
    QString letters = AnyStatusTicked() ? QStringLiteral("A") : QString();
    // Letters keep their row position, gaps included: a ticked status with rows 0 and 2 defined
    // gives "ABD".
    for (int row = 0; row < RowCount; ++row)
        if (RowDefined(row))
            letters += QChar(u'B' + row);
    return letters;
}

std::optional<Refusal> CheckOk(Input& input, const clsProjectConfiguration& project,
                               const std::optional<QString>& editedName, CheckEffects& effects)
{
    if (input.Name.isEmpty())
        return Refusal{4517, TitleInvalidEntry, {}, Focus::Name};

    // A red row stops OK before its label is used for a type lookup, since its field is no longer
    // defined.
    for (const auto& row : input.Rows)
        if (row.Red)
            return Refusal{4518, TitleQuery, {}};

    for (int row = 0; row < RowCount; ++row) {
        if (!input.RowDefined(row))
            continue;
        const auto& r = input.Rows[size_t(row)];
        const QString type = SharedSubs::LabelToDataType(r.Field, project);
        const QStringList label{QStringLiteral("$FieldLabel"), r.Field};
        // The null relation is exempt because it compares with no value. Blank values in text and
        // checkbox rows are not refused here.
        if ((type == FieldTypes::Date || type == FieldTypes::Number) && r.Relation != Local::ResolveLocString(TextIsNull) &&
            UTIL::TrimBlanks(r.Value).isEmpty())
            return Refusal{4521, TitleInvalidEntry, label, Focus::Value, row};
        // A sign or a separator alone passes the typing check but is no
        // number the query can compare with: refused here, the builder open.
        if (type == FieldTypes::Number &&
            (!UTIL::IsDecimalNumber(r.Value) ||
             (r.Relation != Local::ResolveLocString(TextIsNull) && !SqlText::DecimalNumber(r.Value))))
            return Refusal{4522, TitleInvalidEntry, label, Focus::Value, row};
        // A value that is neither a date nor a day count would select some other
        // day; what the value box itself offers stays valid.
        if (type == FieldTypes::Date && r.Relation != Local::ResolveLocString(TextIsNull) &&
            !clsQueryRule::IsDateRuleValue(r.Value) && !ValuesFor(r.Field, project).contains(r.Value))
            return Refusal{TextNoDate, TitleInvalidEntry, {}, Focus::Value, row};
    }

    // OK is refused even though a condition has now been filled in, so it takes a second OK to
    // accept it. With a status ticked and rows 0 and 2 defined, the first OK writes "A and B and
    // D"; the second finds those letters defined, and the adjustment makes them "A and B and C".
    // With nothing defined the default is empty too, and OK goes on refusing.
    if (input.Condition.isEmpty()) {
        std::array<bool, RowCount> defined{};
        for (int row = 0; row < RowCount; ++row)
            defined[size_t(row)] = input.RowDefined(row);
        input.Condition = QueryBuilderCondition::MakeDefaultCondition(input.AnyStatusTicked(), defined);
        effects.ConditionProposed = true;
        return Refusal{4523, TitleInvalidEntry, {}, Focus::Condition};
    }

    // Must come before the adjustment, while letters and condition still refer to the rows as
    // entered. Otherwise an undefined B in "B and C" would become one with the C that is
    // re-lettered to B.
    if (const auto r = QueryBuilderCondition::RulesAreUsedIffDefined(input.DefinedLetters(), input.Condition))
        return Refusal{r->Text, r->Title, r->Pairs};

    QueryBuilderCondition::AdjustRuleSettings(input.Rows, input.Condition);
    // Set even if no row had to move. The refusals that carry a row number all come earlier, so
    // their numbers fit the rows as the window still shows them.
    effects.Adjusted = true;

    // Tests the re-lettered text, so a message that quotes a token quotes it from the adjusted
    // condition.
    if (const auto r = QueryBuilderCondition::VerifyConditionSyntax(input.Condition))
        return Refusal{r->Text, r->Title, r->Pairs, Focus::Condition};

    // A new name must be free; a change of letter case only names the query itself.
    if (editedName && input.Name != *editedName && input.Name.compare(*editedName, Qt::CaseInsensitive) != 0 &&
        Query::QueryExists(input.Name))
        return Refusal{4524, 4525, {}, Focus::Name};
    // For a new query editedName is nullopt, so this result does not say whether its name is
    // already taken.
    return std::nullopt;
}

std::shared_ptr<clsQuery> BuildQuery(const Input& input, const clsProjectConfiguration& project)
{
    auto query = std::make_shared<clsQuery>();
    query->Name = input.Name;
    if (input.AnyStatusTicked()) {
        auto rule = std::make_shared<clsQueryRule>();
        rule->FieldName = QStringLiteral("Status Abbreviation");
        rule->Relation = QueryRelations::Like;
        rule->FieldValue = StatusRuleValue(input.Status);
        rule->Letter = QStringLiteral("A");
        query->Rules.Add(rule, rule->Letter);
    }
    for (int row = 0; row < RowCount; ++row) {
        if (!input.RowDefined(row))
            continue;
        const auto& r = input.Rows[size_t(row)];
        auto rule = std::make_shared<clsQueryRule>();
        rule->FieldName = SharedSubs::LabelToFieldName(r.Field, project);
        rule->Relation = Local::LocalToEnglish(r.Relation);
        const QString type = SharedSubs::LabelToDataType(r.Field, project);
        // A value left as it was loaded stays as the file has it: an Edit
        // that changes nothing changes no rule.
        if (r.Saved && r.Value == Local::EnglishToLocal(*r.Saved))
            rule->FieldValue = *r.Saved;
        else if (type == FieldTypes::Checkbox)
            rule->FieldValue = Local::LocalToEnglish(r.Value);
        else if (type == FieldTypes::Date)
            rule->FieldValue = storedDateValue(r.Value);
        else
            rule->FieldValue = r.Value;
        // The letter comes from the row's present position and agrees with the condition because
        // CheckOk has closed the gaps between rows.
        rule->Letter = QString(QChar(u'B' + row));
        query->Rules.Add(rule, rule->Letter);
    }
    query->Condition = input.Condition;
    query->View = input.View;
    return query;
}

bool MessageNamesView(const QString& message)
{
    // The message is recognised by its wording, so it must have been resolved in the language now
    // in use.
    return message.contains(Local::ResolveLocString(8406)) || message.contains(Local::ResolveLocString(8407));
}

} // namespace QueryBuilderRules
