// Goto Problem: a report of the project by its number, listed or not.
#include "ui/list/frmProblemList.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "startup/ClientSubs_Cache.h"
#include "model/GotoNumber.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>

namespace {

// The answer is quoted as typed, so text too large to become a number can still be shown. An icon
// of 0 leaves the box with its OK button alone.
void refuseNumber(const QString& answer, int icon)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(5385, {QStringLiteral("$QxNumber"), answer}),
                                 Vb::vbOKOnly | icon, Local::ResolveLocString(5386));
}

} // namespace

void frmProblemList::mnuViewGoto_Click()
{
    const QString tag = QStringLiteral("Problist:mnuViewGoto_Click ");
    // Declared outside the try so that the handlers below can quote it.
    QString answer;
    try {
        const std::optional<QString> typed =
            UserPrompt::current().inputBox(Local::ResolveLocString(5383), Local::ResolveLocString(5384), QString());
        // Cancel gives no value and an emptied box an empty string; both end the command without a
        // message.
        if (!typed || typed->isEmpty())
            return;
        answer = *typed;
        const GotoNumber::Reading reading = GotoNumber::Read(answer);
        if (reading.outcome == GotoNumber::Outcome::Overflow) {
            refuseNumber(answer, Vb::vbExclamation);
            return;
        }
        if (reading.outcome == GotoNumber::Outcome::OutOfRange) {
            refuseNumber(answer, 0);
            return;
        }
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const clsProjectConfiguration& project = *m_projectConfiguration;
        const qint32 number = reading.number;

        WaitPointer wait;
        // FindNumber gives a model row counted from 0, or -1. Grid rows count from 1, so model row
        // 4 becomes grid row 5. The row is selected before the cache is read and stays selected if
        // a later step ends the command.
        const qint32 found = m_lstProblems->Model().FindNumber(number);
        if (found != -1)
            m_lstProblems->SetRow(found + 1);

        const QString dbPath = project.MdbPathname();
        if (!HeldDatabase::AskWhileHeld(dbPath, project.Name))
            return;
        if (!Mutex::MutexLockOrWarn(dbPath, Local::ResolveLocString(5386)))
            return;
        std::shared_ptr<clsProblemReport> report;
        {
            // The block ends with the read, so the cache is not kept locked while a message or the
            // report window is open.
            Mutex::MutexGuard lock(dbPath);
            report = ClientSubs::GetProblemReport(number, project);
        }
        // A null report gets the same text as a number out of range; a NoCurrentRecord error gets
        // its own text below.
        if (!report) {
            refuseNumber(answer, 0);
            return;
        }
        showGotoReport(*report, found != -1);
    } catch (const VanError& e) {
        // An Overflow raised by any step above is told just as one found by GotoNumber::Read.
        // Other errors are shown with this method's tag in front of their source.
        if (e.Number == VbErr::Overflow)
            refuseNumber(answer, Vb::vbExclamation);
        else if (e.Number == DbErr::NoCurrentRecord)
            UserPrompt::current().msgBox(Local::ResolveLocString(5387, {QStringLiteral("$QxNumber"), answer}),
                                         Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(5386));
        else
            ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description);
    } catch (const std::exception& e) {
        ErrorLog::DisplayError(VbErr::InternalError, tag, QString::fromLocal8Bit(e.what()));
    }
}

// Returns false and leaves the selection alone when the list has no row for the number.
bool frmProblemList::SelectGotoRow(qint32 number)
{
    const qint32 found = m_lstProblems->Model().FindNumber(number);
    if (found == -1)
        return false;
    m_lstProblems->SetRow(found + 1);
    return true;
}

// With listed true the caller must have selected the report's row already, because the last line
// scrolls to the current row, whichever it is.
void frmProblemList::ShowGotoRow(const clsProblemReport& report, bool listed)
{
    if (!listed) {
        // MakeListItem raises ObjectNotSet without a current view or project, before any row is
        // added. AddItem returns the grid row, which the checkbox cells need.
        const qint32 row = m_lstProblems->AddItem(MakeListItem(report));
        m_lstProblems->SetRow(row);
        MakeCheckboxListItem(report, row);
        UTIL::SetGridFont(m_lstProblems, true);
        // The caption keeps the query's count: the row is not one of its results.
    }
    m_lstProblems->ShowCell(m_lstProblems->Row(), ProblemListRows::FirstFieldColumn);
}

void frmProblemList::showGotoReport(const clsProblemReport& report, bool listed)
{
    // The row first: the report window selects its report's row when it is activated.
    ShowGotoRow(report, listed);
    // Goto lays out the window's custom fields itself: it does not set the
    // window up through INIT.
    OpenReportWindow([&](frmProblemReport& child) {
        child.InitCustomFieldProperties();
        // The window takes over a report of its own.
        child.CopyQxToForm(report.Copy());
        child.ShowInViewMode(m_projectConfiguration ? m_projectConfiguration->Name : QString(), report.Number);
    });
}
