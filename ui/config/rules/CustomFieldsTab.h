#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class clsProjectConfiguration;

// The custom fields tab of the project configuration dialog without its
// widgets: the grid's rows.
namespace CustomFieldsTab {

// The grid's columns; the last one is hidden and holds the sort key.
enum Column { ColName = 0, ColLabel = 1, ColState = 2, ColPosition = 3, ColSort = 4 };
inline constexpr int ColumnCount = 5;

// The layout order of a position: "1" to "4" as they are, a quarter as its
// row followed by the character code of its letter ("7C" gives 767), "0" for
// none, so deactivated fields come first.
QString SortKey(const QString& position);

// One field's row.
struct Row {
    QString Name;
    QString Label;
    QString State; // StateText of the field
    QString Position;
    QString Sort;
};

// Every defined field in collection order, then sorted by the key as a
// number (stable, so fields of one key keep that order).
QList<Row> Rows(const clsProjectConfiguration& configuration);

// The state column's text of an active or a deactivated field: language
// text 2105 or 2106, yes and no under the header "Active", shown without the
// accelerator mark they carry as button captions.
QString StateText(bool active);

// The header texts of the five columns.
QString HeaderText(int column);

// A refused operation: the warning's text with its placeholders and its title.
struct Refusal {
    qint32 Text = 0;
    QStringList Pairs;
    qint32 Title = 0;
};

// What Add may offer: refused outright when no quarter is free for a check
// box; only the check-box type (after a warning) when no other slot is free.
struct AddCheck {
    std::optional<Refusal> Refused;
    std::optional<Refusal> CheckboxOnlyWarning;
};
AddCheck CheckAdd(const clsProjectConfiguration& configuration);

// The outcome of Deactivate, Reactivate and Delete: refused, or done (the
// field design counts as changed, even when the field was already in the
// state asked for).
struct Outcome {
    std::optional<Refusal> Refused;
    bool Changed = false;
};

// Refused while an active field has this one as its parent.
Outcome Deactivate(clsProjectConfiguration& configuration, const QString& fieldName);
// Refused beyond 8 active check boxes, without a free slot, or while the
// parent field is deactivated (or gone); takes the first free slot of its kind.
Outcome Reactivate(clsProjectConfiguration& configuration, const QString& fieldName);
// Refused while any field, active or not, has this one as its parent.
std::optional<Refusal> CheckDelete(const clsProjectConfiguration& configuration, const QString& fieldName);
void Delete(clsProjectConfiguration& configuration, const QString& fieldName);

// The names of the fields whose parent is the field, in collection order,
// joined by ", "; with activeOnly only the active ones.
QString ChildFields(const clsProjectConfiguration& configuration, const QString& fieldName, bool activeOnly);

inline constexpr int MaxActiveCheckboxes = 8;

inline constexpr qint32 TextActive = 2105;
inline constexpr qint32 TextDeactivated = 2106;

} // namespace CustomFieldsTab
