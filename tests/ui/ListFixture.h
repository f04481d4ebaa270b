#pragma once

// The list's project for the tests of the windows and the output; the rules'
// tests use tests/ui/list/rules/ListProjectFixture.h alone.
#include "core/Local.h"
#include "core/Mutex.h"
#include "model/query/Query.h"
#include "output/CustomReport.h"
#include "tests/model/QueryFixtures.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/ui/list/rules/ListProjectFixture.h"
#include "ui/list/frmProblemList.h"
#include "ui/list/rules/ProblemListRows.h"
#include "ui/list/rules/ReportDeletion.h"
#include "ui/report/frmProblemReport.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>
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

// The reports the list window shows, in list order.
inline QList<qint32> listedNumbers(frmProblemList* w)
{
    QList<qint32> numbers;
    for (qint32 row = 0; row < w->lstProblems()->Model().RowCount(); ++row)
        numbers << w->lstProblems()->Model().Number(row);
    return numbers;
}

// The ways a list changes while a run goes over its reports, the window
// staying usable: "sort" sorts it the other way, "query" runs its query
// again to the first report listed alone, "delete" deletes the report listed
// last from the project's database, as a synchronisation does. Once the run
// has shown its second progress message (the first report done), by a timer
// that polls while the run lets events run; it stops once the change is made.
inline QTimer* changeDuringRun(frmProblemList* w, const ScriptedPrompt& prompt, clsProjectConfiguration& project,
                               const QString& change)
{
    const QList<qint32> listed = listedNumbers(w);
    auto* poll = new QTimer(w);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, w, [=, &prompt, &project] {
        if (prompt.progressTexts.size() < 2)
            return;
        poll->stop();
        if (change == u"sort") {
            w->lstProblems()->Model().SortRows(ProblemListRows::NumberColumn, true, false);
        } else if (change == u"query") {
            auto q = std::make_shared<clsQuery>();
            q->Name = QStringLiteral("Only one");
            q->View = Local::ResolveLocString(4808);
            addRule(*q, QStringLiteral("A"), QStringLiteral("Number"), QueryRelations::Equals,
                    QString::number(listed.first()));
            q->Condition = QStringLiteral("A");
            w->DoQuery(q);
        } else if (Mutex::MutexTryLock(project.MdbPathname())) {
            Mutex::MutexGuard lock(project.MdbPathname());
            ReportDeletion::DeleteFromProjectDb(project, listed.last());
        }
    });
    poll->start();
    return poll;
}

} // namespace fixtures
