#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class clsProblemReport;
class clsProjectConfiguration;
class clsView;

// How a list column turns a stored value into its cell: decided once per
// column when the list is laid out, never per cell.
enum class CellKind {
    Text,     // the text as stored
    Date,     // a day serial shown as "dd-mmm-yyyy"; empty for none
    Checkbox, // a check mark and a single blank when true; empty otherwise
    Status,   // the stored English status name shown in the user's words
    Integer,  // a whole number
    Single,   // a single-precision number
};

// One column of the list for a view field.
struct ListColumn {
    QString Name;  // the field name
    QString Label; // the header text
    CellKind Kind = CellKind::Text;
    int Record = 0; // the field's position in the list statement's result
    qint32 Width = 0; // twips
};

// The grid layout shared by the list run and the single-row updates: column
// 0 the report number, column 1 the status id, columns 2 onwards the view's
// fields in view order.
namespace ProblemListRows {

inline constexpr int NumberColumn = 0;
inline constexpr int StatusIdColumn = 1;
inline constexpr int FirstFieldColumn = 2;

// A number's cell text: its text at that many significant digits, with the
// user's decimal separator, as the report window shows numbers (the stored
// files and the server keep ".").
QString NumberCell(double value, int significantDigits);
// The number a cell's text shows, read as NumberCell writes it or with ".";
// nothing when the text is no number.
std::optional<double> NumberOfCell(const QString& text);

// The columns of a view's fields for the project, in view order.
QList<ListColumn> PlanColumns(const clsView& view, const clsProjectConfiguration& project);

// The row text of a report: number, TAB, status number, then a TAB and the
// cell text of each view field.
QString MakeListItem(const clsProblemReport& report, const clsView& view, const clsProjectConfiguration& project);

// The check marks of the view's custom check-box columns for a report:
// (grid column, checked). None when the view does not fit the project.
QList<std::pair<int, bool>> CheckboxCells(const clsProblemReport& report, const clsView& view,
                                          const clsProjectConfiguration& project);

// The label of the list caption for a query name.
QString QueryLabel(const QString& queryName);
// "<project>: <label> [<rows>]".
QString Caption(const QString& projectName, const QString& queryName, qint32 rowCount);

} // namespace ProblemListRows
