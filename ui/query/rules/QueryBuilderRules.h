#pragma once

#include "ui/query/rules/QueryBuilderCondition.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class clsProjectConfiguration;
class clsQuery;

// The query builder's rules without its window: what each row offers, the
// status rule, OK's checks in their order and the query OK builds.
namespace QueryBuilderRules {

inline constexpr int StatusCount = 8;
inline constexpr int RowCount = 7;

// The status boxes 1 to 8 (index 0 to 7): caption text and initial.
qint32 StatusCaptionText(int box);
QChar StatusInitial(int box);

// "[" and the initials of the ticked boxes in box order, "]".
QString StatusRuleValue(const std::array<bool, StatusCount>& ticked);
// Box i is ticked when the value holds its initial (case-sensitive).
std::array<bool, StatusCount> StatusBoxesOf(const QString& ruleValue);

// The labels a field box offers: the standard fields but "Status
// Abbreviation" and "StatusId", then the active custom fields.
QStringList FieldLabels(const clsProjectConfiguration& project);
// The relations, as the user reads them, offered for a field label.
QStringList RelationsFor(const QString& label, const clsProjectConfiguration& project);
// The values offered for a field label (users, statuses, priorities, day
// offsets, checkbox states or choices).
QStringList ValuesFor(const QString& label, const clsProjectConfiguration& project);

// The builder's input as OK reads it.
struct Input {
    QString Name;
    std::array<bool, StatusCount> Status{};
    QueryBuilderCondition::RuleRows Rows;
    QString Condition;
    QString View;

    bool AnyStatusTicked() const;
    bool RowDefined(int row) const { return !Rows[size_t(row)].Field.isEmpty(); }
    // "A" when a status is ticked, then the letters of the defined rows.
    QString DefinedLetters() const;
};

// Where a refused OK puts the focus.
enum class Focus { Unchanged, Name, Value, Condition };

struct Refusal {
    qint32 Text = 0;
    qint32 Title = 0;
    QStringList Pairs;
    Focus FocusOn = Focus::Unchanged;
    int Row = -1; // the row whose value box gets the focus
};

// What OK's checks did to the input besides refusing.
struct CheckEffects {
    bool ConditionProposed = false; // the default condition was put in (shown in blue)
    bool Adjusted = false;          // the rows were compacted and the condition re-lettered
};

// OK's checks, in order, up to the name check of an edit (editedName is the
// loaded query's name; nullopt for a new query). The default condition and
// the adjustment are written into the input even when a later check refuses.
std::optional<Refusal> CheckOk(Input& input, const clsProjectConfiguration& project,
                               const std::optional<QString>& editedName, CheckEffects& effects);

// The query of an input that passed the checks: rule A, then the defined
// rows under their letters; labels and relation words turned back into names
// and stored English words.
std::shared_ptr<clsQuery> BuildQuery(const Input& input, const clsProjectConfiguration& project);

// Whether a validity message names the query's view (so the view box turns red).
bool MessageNamesView(const QString& message);

} // namespace QueryBuilderRules
