// The Reports menu of the list window: its opening, running a custom report,
// and Manage Reports under the server lock of "reports.cfg".
#include "ui/list/frmProblemList.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/Privileges.h"
#include "output/CustomReport.h"
#include "output/frmManageReports.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/IdleTimer.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/SharedFileEdits.h"

#include <QAction>
#include <QMenu>

namespace {

QString reportListPath()
{
    return Paths::Join(Settings().gstrDatabaseHome, QString::fromLatin1(CustomReport::ReportListFile));
}

// The server cannot reach its report list: the cached list becomes an empty
// file, which the upload does not send (it warns instead), so the server's
// list, still there or reachable again later, is not written over, neither
// now nor by the dialog's Close (the copy was never the server's).
void recreateReportList()
{
    CustomReport::gcolReports().Clear();
    TextFileWriter empty(reportListPath());
    empty.Commit();
    const QString name = QString::fromLatin1(CustomReport::ReportListFile);
    ClientSubs::SetDbFileDate(name, 0);
    SharedFileEdits::StartWithoutServerCopy(name);
    std::shared_ptr<clsWebInterface> server;
    // Made afresh: any list the server has again is one this copy never read.
    Interface::UploadDbFile(name, server, Interface::UploadTarget::Whole,
                            [&] { return SharedFileEdits::ServerCopyChanged(name, server); });
}

} // namespace

void frmProblemList::connectReportCommands()
{
    connect(menuNamed(QStringLiteral("mnuReports")), &QMenu::aboutToShow, this, [this] { mnuReports_Click(); });
    QAction* manage = m_items.value(QStringLiteral("mnuManageReports"));
    connect(manage, &QAction::triggered, this, [this] { mnuManageReports_Click(); });
    for (int i = 1; i <= SavedItemCount; ++i) {
        QAction* item = static_cast<ActionMenuItem&>(mnuReportSaved(i)).action();
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, i] { mnuReportSaved_Click(i); });
    }
}

void frmProblemList::mnuReports_Click()
{
    try {
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        m_projectConfiguration->Refresh();
        CustomReport::gcolReports().Clear();
        CustomReport::ReadReportCfg(reportListPath());
        mnuManageReports().setEnabled(Privileges::SystemSetupPrivilege());
        IDLE().glngIdleSeconds = 0;
        // The report entries keep what they showed; the update is asked to stop.
        if (InetComm::RefusedWhileInUse(RunState().gstrConnectionState))
            return;
        m_projectConfiguration->Refresh();
        bool mayManage = Privileges::ProjectConfigurationPrivilegeEx(m_projectConfiguration->Subdir());
        if (RunState().gstrConnectionState == ConnectionStates::Offline)
            mayManage = false;
        mnuManageReports().setEnabled(mayManage);
        CustomReport::SetReportMenu();
    } catch (const VanError& e) {
        if (e.Number == 388)
            UserPrompt::current().msgBox(Local::ResolveLocString(4907), Vb::vbOKOnly, QString());
        else
            ErrorLog::DisplayError(e.Number, QStringLiteral("frmProblemList:mnuReports_Click ") + e.Source,
                                   e.Description);
    }
}

void frmProblemList::mnuReportSaved_Click(int index)
{
    ErrorLog::EndOfChain("frmProblemList:mnuReportSaved_Click ", [&] {
        // The caption holds the name; "&&" shows a single "&".
        QString name = static_cast<ActionMenuItem&>(mnuReportSaved(index)).action()->text();
        name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QString project = m_projectConfiguration ? m_projectConfiguration->Name : QString();
        // The report file's refresh goes out under the transport's reservation.
        InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, RunState().gstrConnectionState);
        if (!inet.held())
            return;
        CustomReport::RunReport(name, project);
    });
}

void frmProblemList::mnuManageReports_Click()
{
    const QString tag = QStringLiteral("frmProblemList:mnuManageReports_Click ");
    // The close waits for the command; asked for before the dialog, the
    // lock goes back unused.
    const CommandRun run(*this);
    try {
        // The lock and the refresh go out under the transport's reservation.
        InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, RunState().gstrConnectionState);
        if (!inet.held())
            return;
        // The lock comes first, so the list read next cannot change under the dialog.
        CustomReport::ReportConfigurationLock lock;
        if (!lock.Held())
            return;
        try {
            ManageCache::ConfirmDbFile(QString::fromLatin1(CustomReport::ReportListFile));
        } catch (const VanError& e) {
            if (e.Number != ProgramErrorNumbers::CantAccessFile ||
                !e.Description.contains(QLatin1String(CustomReport::ReportListFile), Qt::CaseInsensitive))
                throw;
            // A list that could not be made again is shown below, as any
            // other failure: the dialog is not opened on it.
            recreateReportList();
        }
        inet.release();
        CustomReport::gcolReports().Clear();
        CustomReport::ReadReportCfg(reportListPath());
        if (CloseAsked())
            return;
        frmManageReports dialog(this);
        dialog.ProjectConfiguration = m_projectConfiguration;
        dialog.exec();
    } catch (const VanError& e) {
        ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description);
    }
}
