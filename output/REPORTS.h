#pragma once

#include <QString>

#include <functional>

class PrintControl;
class clsProjectConfiguration;
class frmProblemList;

// Reports of a list: printed one after the other, or written as text.
namespace REPORTS {

// What a list run reads of its window's grid: the rows (the header row
// included), the fixed rows, and the report number text of a row.
struct ListRows {
    std::function<qint32()> Rows;
    qint32 FixedRows = 1;
    std::function<QString(qint32 row)> NumberText;
};

// Prints every report of the window's list in the order shown, each as a
// document of its own, with a progress message whose Stop ends the run
// between two reports.
void PrintProblemsInList(frmProblemList& window);
void PrintProblemsInList(PrintControl& VSPrinter1, const clsProjectConfiguration& udtProject, const ListRows& list);

} // namespace REPORTS
