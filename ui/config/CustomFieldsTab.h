#pragma once

#include <QList>
#include <QString>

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

inline constexpr qint32 TextActive = 2105;
inline constexpr qint32 TextDeactivated = 2106;

} // namespace CustomFieldsTab
