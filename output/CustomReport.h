#pragma once

#include "core/Collection.h"

#include <QString>

// The custom report list ("reports.cfg" in the cache folder) and the report
// entries of every problem list window's Reports menu.
namespace CustomReport {

inline constexpr int MaxReports = 30;
inline constexpr const char* ReportListFile = "reports.cfg";

// The report names, shared by every window.
Collection<QString>& gcolReports();

// Adds the report names of the file at path (a missing file adds none): every
// non-empty line, while the list holds fewer than 30, without its last four
// characters. A non-empty line shorter than that is error 5; the names read
// before it stay.
void ReadReportCfg(const QString& path);

// Shows the report names as the Reports menu entries of every problem list
// window, hides the rest and shows the separator only when there is a name.
void SetReportMenu();

} // namespace CustomReport
