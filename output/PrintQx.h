#pragma once

#include "startup/MissingReports.h"

#include <QString>

#include <optional>

class PrintControl;
class clsCustomFieldDefinition;
class clsCustomFieldSetting;
class clsProblemReport;
class clsProjectConfiguration;

// Printing one problem report as a document of its own: a fixed form on a
// grid of print columns (122.4 twips) and rows (240 twips), then the details.
namespace PrintQx {

inline constexpr double ColumnTwips = 122.4;
inline constexpr double RowTwips = 240.0;

// Reads the report from the project's local database (under its lock, held
// only for the read) and prints it. A report the database lacks is read from
// the server through missing (without it, that is error 3021); when the
// server deleted it or it could not be read from there, nothing is printed
// and the reading is returned. A lock held elsewhere warns and prints
// nothing; print errors are answered with a message; other errors are raised.
// A database another process holds is asked about first (Retry or Cancel);
// Cancel prints nothing, and sets cancelled when given.
// The document is always ended or given up, never left open.
std::optional<MissingReports::Reading> PrintProblemReport(PrintControl& VSPrinter1, qint32 lngQxNumber,
                                                          const clsProjectConfiguration& udtProject,
                                                          MissingReports* missing = nullptr, bool* cancelled = nullptr);

// The form and details of a report already read, as one document.
void PrintReportDocument(PrintControl& VSPrinter1, const clsProblemReport& udtQX,
                         const clsProjectConfiguration& udtProject);

// One text at a grid place; alignment "R" ends it at the column, "C" centres
// it there, anything else begins it there.
void PrintLabel(PrintControl& VSPrinter1, const QString& strText, qint16 intColumn, double dblRow,
                const QString& strAlign, bool blnBold);
void PrintField(PrintControl& VSPrinter1, const QString& strText, qint16 intColumn, double dblRow,
                const QString& strAlign);
// udtValue is null when the report holds no value for the field.
void PrintCustomField(PrintControl& VSPrinter1, const clsCustomFieldSetting* udtValue,
                      const clsCustomFieldDefinition& udtField, double dblRow, qint16 intColumn);
void PrintPageHeader(PrintControl& VSPrinter1, qint32 lngQxNumber);
void PrintReportDetails(PrintControl& VSPrinter1, double dblRow, const QString& strDetails);

// An hour figure as the form shows it: "0", "2.5", ".5".
QString HoursText(float hours);

} // namespace PrintQx
