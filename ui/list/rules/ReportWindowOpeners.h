#pragma once

#include <functional>

class clsProblemReport;
class frmProblemList;

// What the list window's commands need of the problem report window. The
// program fills it where it installs its windows; while a hook is empty, its
// command does everything else and opens no window.
struct ReportWindowOpeners {
    // Goto Problem: a new child report window of the list, showing the report
    // just read from the local database in view mode (its custom fields laid
    // out, the report shown, the view menus, the status panel " View Mode ",
    // the caption text 5388) and shown. Raises what fails, leaving no hidden
    // window registered.
    std::function<void(frmProblemList& list, const clsProblemReport& report)> ShowInViewMode;
};

ReportWindowOpeners& REPORTWINDOWS();
// Empties every hook (tests start from none).
void ResetReportWindowOpeners();
