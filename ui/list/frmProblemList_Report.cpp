// Opening a report for viewing from the list, and the list's child report
// windows.
#include "ui/list/frmProblemList.h"

#include "cache/clsProjectDB.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ClientSubs_Forms.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/Privileges.h"
#include "startup/InetTransfer.h"
#include "startup/MissingReports.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>

#include <optional>

void frmProblemList::connectReportEvents()
{
    connect(m_lstProblems, &ProblemListGrid::DblClick, this, [this] { lstProblems_DblClick(); });
    connect(m_lstProblems, &ProblemListGrid::KeyPress, this, [this](int keyAscii) { lstProblems_KeyPress(keyAscii); });
}

void frmProblemList::lstProblems_DblClick()
{
    ErrorLog::EndOfChain("frmProblemList:lstProblems_DblClick ", [&] {
        // A double-click on the header row opens nothing.
        if (OnHeaderRow(msngLastMouseUpY))
            return;
        if (m_projectConfiguration)
            m_projectConfiguration->Refresh();
        const qint32 row = m_lstProblems->FirstSelectedRow();
        if (row == -1) {
            mstrLastGridEvent = QStringLiteral("DblClick");
            return;
        }
        mlngQxNumber = m_lstProblems->Model().Number(row - 1);
        ViewQX(mlngQxNumber);
    });
}

void frmProblemList::lstProblems_KeyPress(int KeyAscii)
{
    ErrorLog::EndOfChain("frmProblemList:lstProblems_KeyPress ", [&] {
        if (KeyAscii != 13)
            return;
        const qint32 row = m_lstProblems->FirstSelectedRow();
        if (row == -1)
            return;
        mlngQxNumber = m_lstProblems->Model().Number(row - 1);
        ViewQX(mlngQxNumber);
    });
}

void frmProblemList::AddChild(frmProblemReport& child)
{
    withErrorTag("frmProblemList:AddChild ", [&] {
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        child.ParentForm = this;
        child.SetProjectConfiguration(m_projectConfiguration);
        // The refresh holds the transport for its requests, whose waits let
        // other commands run; while another task holds it, or a request is
        // still under way, the cached privileges serve.
        const QString& subdir = m_projectConfiguration->Subdir();
        InetComm::Reservation transport;
        if (transport.held() && !InetComm::Inet().StillExecuting())
            child.ProjectUserPrivileges = Privileges::GetProjectUserPrivileges(subdir);
        else
            child.ProjectUserPrivileges = Privileges::CachedProjectUserPrivileges(subdir);
        transport.release();
        // The refresh's waits run events: the list may have closed meanwhile.
        if (m_unloaded)
            child.ParentForm = nullptr;
        child.Form_Load();
        if (m_unloaded)
            child.DetachFromParent();
        else
            mcolChildForms.Add(&child, child.Tag);
    });
}

qint32 frmProblemList::CurrentRow() const
{
    return m_lstProblems->Row();
}

qint32 frmProblemList::SelectedRow() const
{
    return m_lstProblems->RowSel();
}

void frmProblemList::SelectRow(qint32 row)
{
    m_lstProblems->SetRow(row);
}

void frmProblemList::ActivateList()
{
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void frmProblemList::CascadeChild(IMainWindow& child) const
{
    ClientSubs::CascadeForm(child, *this);
}

void frmProblemList::DeleteChild(IMainWindow& child)
{
    if (mcolChildForms.Exists(child.Tag))
        mcolChildForms.Remove(child.Tag);
    if (auto* report = dynamic_cast<frmProblemReport*>(&child))
        report->DetachFromParent();
}

void frmProblemList::ViewQX(qint32 lngQxNumber)
{
    withErrorTag("frmProblemList:ViewQX ", [&] {
        if (lngQxNumber == 0)
            return;
        WaitPointer wait;
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const std::shared_ptr<clsProjectConfiguration> configuration = m_projectConfiguration;
        const clsProjectConfiguration& project = *configuration;
        // Read before the window is made: a report the local database lacks
        // is asked of the server, whose wait lets events run, and a hidden
        // window is never left to them. A close asked for from then on waits
        // until the report's window has opened, which it leaves by itself.
        const QString title = Local::ResolveLocString(9914);
        bool missing = false;
        std::shared_ptr<clsProblemReport> report = MissingReports::ReadCached(lngQxNumber, project, title, missing);
        std::optional<CommandRun> run;
        if (missing) {
            run.emplace(*this);
            report = MissingReports::FetchListed(lngQxNumber, project, title);
        }
        if (!report)
            return;
        OpenReportWindow([&](frmProblemReport& child) {
            child.INIT(lngQxNumber);
            child.CopyQxToForm(report);
            child.UpdateQxListItem(*report);
            child.ShowInViewMode(project.Name, lngQxNumber);
        });
    });
}

void frmProblemList::OpenReportWindow(const std::function<void(frmProblemReport&)>& open)
{
    QPointer<frmProblemReport> child = new frmProblemReport;
    try {
        AddChild(*child);
        open(*child);
    } catch (...) {
        if (child)
            child->Unload();
        throw;
    }
}
