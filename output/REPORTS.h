#pragma once

#include <QString>

#include <functional>

class PrintControl;
class QIODevice;
class clsProblemReport;
class clsProjectConfiguration;
class IProblemListWindow;

// Reports of a list: printed one after the other, or written as text.
namespace REPORTS {

// What a list run reads of its window's grid: the rows (the header row
// included), the fixed rows, and the report number text of a row; Cut, when
// given, tells that the run is cut short of the list's end.
struct ListRows {
    std::function<qint32()> Rows;
    qint32 FixedRows = 1;
    std::function<QString(qint32 row)> NumberText;
    std::function<bool()> Cut;
};

// The reports of a list window's grid as a run over them reads them: the
// numbers listed when it is called, in the order shown, whatever the list
// shows later; none once the window has gone or a close was asked for during
// the run, and the run is cut then, as it is once the program ends.
ListRows ListedRowsOf(IProblemListWindow& window);

// Prints every report of the window's list in the order shown, each as a
// document of its own on the window's print control, with a progress message
// whose Stop ends the run between two reports. A run cut short (ListRows::Cut)
// ends between two reports too, its print target cut: a PDF file is not put
// in place, so a cut file never stands as the whole list. A report listed
// that the local database lacks is read from the server (MissingReports); one
// the server deleted, or that could not be read from it, is passed over and
// named to the user at the end.
void PrintProblemsInList(IProblemListWindow& window, PrintControl& VSPrinter1);
void PrintProblemsInList(PrintControl& VSPrinter1, const clsProjectConfiguration& udtProject, const ListRows& list);

// ---- plain text: Windows-1252, CR LF line ends, fixed columns

// Writes the whole report at the file's current position: the heading, the
// people with their hours, one line per custom field in the order of their
// places on the report window, and the details wrapped at 76 columns. A
// missing report or project is error 91. Errors are raised; what was written
// before one stays in the file.
void OutputQxToText(QIODevice& file, const clsProblemReport* report, const clsProjectConfiguration* project);

// Hours as "##0.0" with the regional decimal sign, padded on the left to 5.
QString HoursString(float hours);

// The text word-wrapped: a line holds at most 75 characters unless one word
// is longer; line breaks (CR LF or LF) are kept and written CR LF.
void OutputLongStringText(QIODevice& file, const QString& text);

// Takes the next token off the front of text: blanks gets the number of
// blanks before it, token the word, or CR LF or LF for a line break.
void GetToken(QString& text, qint32& blanks, QString& token);

} // namespace REPORTS
