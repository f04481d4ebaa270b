#pragma once

#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"

#include <QSqlDatabase>
#include <QStringList>

// The report writer as first built, through Qt's SQL layer one statement at a
// time, with the same step rules (a missing column or a refused value skips
// its step; anything else undoes the report). Tests hold the program's writer
// to it: the same rows, values and types, and the same changes to the report.
namespace ReferenceReportWriter {

void UpdateProblemReport(QSqlDatabase& db, clsProblemReport& udtQX, const clsProjectConfiguration& project);

// Every row of the report tables, each value with its storage class, in
// row order: what two writers must agree on.
QStringList Dump(QSqlDatabase& db);

} // namespace ReferenceReportWriter
