#pragma once

#include "core/Collection.h"

#include <QString>
#include <QStringList>

// The custom report list ("reports.cfg" in the cache folder and on the
// server), the report entries of every problem list window's Reports menu,
// the server lock of the list, and running a report with the separate report
// runner program.
namespace CustomReport {

// The Reports menu has room for this many; the list itself may hold more.
inline constexpr int MaxReports = 30;
inline constexpr const char* ReportListFile = "reports.cfg";
inline constexpr const char* ReportExtension = ".rpt";

// The report names, shared by every window.
Collection<QString>& gcolReports();

// Adds the report names of the file at path (a missing file adds none): every
// non-empty line without its last four characters, however many there are
// (the menu shows the first 30; the list is shared, and the dialog that
// edits it writes back what it shows). A non-empty line shorter than that is
// error 5; the names read before it stay. A name that is no safe file name is
// left out and logged. The lines of those names are held, in place of the
// ones an earlier read held, for SaveReportCfg.
void ReadReportCfg(const QString& path);

// Writes every name followed by ".rpt", one line each, and the lines the last
// read held, as they were read, each after the names that came before it
// then: the list is shared, and an entry this client does not offer is
// another user's. An empty list is written as one empty line: an empty file
// is never sent to the server, and every reader takes an empty line as no
// report.
void SaveReportCfg(const QString& path);

// True when a name of the list equals the name ignoring case, both as the
// code page stores them; never raises.
bool IsReportInMenu(const QString& name);

// A report name that can become a file name in the cache folder, a name on
// the server and a program argument: no folder separators, control
// characters or double quotes, and not ".." (as a whole; "Q1..Q4" is a name).
bool IsSafeReportName(const QString& name);

// Shows the report names as the Reports menu entries of every problem list
// window, hides the rest and shows the separator only when there is a name.
void SetReportMenu();

// The server lock of "reports.cfg" for the current user; False when it was not
// granted (the lock dialogue's refusals are the server locks' own).
bool LockReportConfiguration();
// Releases the server lock; a transport reservation held meanwhile by
// another task stays with it.
void UnlockReportConfiguration();

// Holds the lock of "reports.cfg" from a granted LockReportConfiguration to
// the end of its scope, so every way out releases it.
class ReportConfigurationLock {
public:
    ReportConfigurationLock() : m_held(LockReportConfiguration()) {}
    ~ReportConfigurationLock();
    ReportConfigurationLock(const ReportConfigurationLock&) = delete;
    ReportConfigurationLock& operator=(const ReportConfigurationLock&) = delete;
    bool Held() const { return m_held; }

private:
    bool m_held;
};

// ---- running a report

// The report runner: a separate program in the program folder, under the
// platform's name for it (found whatever its letter case).
#ifdef Q_OS_WIN
inline constexpr const char* ReportRunnerProgram = "SHEETCAST.EXE";
#else
inline constexpr const char* ReportRunnerProgram = "sheetcast";
#endif
QString ReportRunnerPath();
// The runner's arguments for a report of a project.
QStringList ReportRunnerArguments(const QString& iniFile, const QString& projectName, const QString& reportFile);
// Runs the report of that name: its file in the cache folder is refreshed
// from the server, then the runner is started without waiting, after the
// settings file is written. Without the runner, message 5523 under 5378.
void RunReport(const QString& reportName, const QString& projectName);

} // namespace CustomReport
