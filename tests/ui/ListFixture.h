#pragma once

// The list's project for the tests of the windows and the output; the rules'
// tests use tests/ui/list/rules/ListProjectFixture.h alone.
#include "output/CustomReport.h"
#include "tests/ui/list/rules/ListProjectFixture.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QCoreApplication>
#include <QList>
#include <QWidget>

namespace fixtures {

// Carries out the deletes that closed windows left waiting.
inline void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Deletes every open window and what closing them left waiting.
inline void deleteOpenWindows()
{
    QList<QWidget*> windows;
    for (IMainWindow* w : FORMS().gcolForms)
        windows << dynamic_cast<QWidget*>(w);
    qDeleteAll(windows);
    deleteClosed();
}

// A list window of the project, shown and listing every report.
inline frmProblemList* openListWindow(const std::shared_ptr<clsProjectConfiguration>& project)
{
    auto* w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(project));
    w->Init_ProbListView_Settings();
    w->ShowForm();
    w->DoQuery(QRY().gobjListAllProblemsQuery);
    return w;
}

// The report window opened last; none when no report window is open.
inline frmProblemReport* lastReportWindow()
{
    frmProblemReport* found = nullptr;
    for (IMainWindow* w : FORMS().gcolForms)
        if (auto* r = dynamic_cast<frmProblemReport*>(w))
            found = r;
    return found;
}

} // namespace fixtures
