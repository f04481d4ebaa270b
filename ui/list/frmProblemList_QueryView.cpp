// The Query and View menus: built-in and saved queries, the default view,
// Refresh, and the editors and options they open.
#include "ui/list/frmProblemList.h"

#include "cache/HeldDatabase.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "startup/ClientSubs_Status.h"
#include "startup/InetTransfer.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/frmViewOptions.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmMakeView.h"
#include "ui/query/frmManageQueries.h"
#include "ui/query/frmManageViews.h"

#include <QAction>
#include <QMenu>

void frmProblemList::connectQueryViewCommands()
{
    connect(menuNamed(QStringLiteral("mnuQuery")), &QMenu::aboutToShow, this, [this] { mnuQuery_Click(); });
    connect(menuNamed(QStringLiteral("mnuView")), &QMenu::aboutToShow, this, [this] { mnuView_Click(); });

    auto command = [this](const char* name, void (frmProblemList::*handler)(), bool enabled = true) {
        QAction* item = itemNamed(QString::fromLatin1(name));
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, handler);
    };
    command("mnuQueryNew", &frmProblemList::NewQuery);
    command("mnuQueryManage", &frmProblemList::mnuQueryManage_Click, false);
    command("mnuQueryRefresh", &frmProblemList::mnuQueryRefresh_Click);
    command("mnuQueryListAll", &frmProblemList::mnuQueryListAll_Click);
    command("mnuViewNew", &frmProblemList::mnuViewNew_Click);
    command("mnuViewManage", &frmProblemList::mnuViewManage_Click, false);
    command("mnuViewOptions", &frmProblemList::mnuViewOptions_Click);
    command("mnuViewDefault", &frmProblemList::mnuViewDefault_Click);
}

void frmProblemList::mnuQuery_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuQuery_Click ", [&] {
        m_queries->manage().setEnabled(QRY().gcolSavedQueries.Count() > 0);
        if (m_projectConfiguration)
            m_projectConfiguration->Refresh();
    });
}

void frmProblemList::mnuView_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuView_Click ", [&] {
        m_views->manage().setEnabled(VIEW().gcolSavedViews.Count() > 0);
        if (m_projectConfiguration)
            m_projectConfiguration->Refresh();
    });
}

void frmProblemList::NewQuery()
{
    ErrorLog::EndOfChain("frmProblemList:mnuQueryNew_Click ", [&] {
        frmMakeQuery::ShowForNewQuery(this);
    });
}

void frmProblemList::mnuQueryManage_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuQueryManage_Click ", [&] {
        frmManageQueries::ShowManageQueries(this);
    });
}

void frmProblemList::mnuQueryListAll_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuQueryListAll_Click ", [&] { DoQuery(QRY().gobjListAllProblemsQuery); });
}

void frmProblemList::mnuQueryRefresh_Click()
{
    const QString tag = QStringLiteral("frmProblemList:mnuQueryRefresh_Click ");
    // An end asked for meanwhile (a server that has moved) waits until the
    // menus are on again, or this window would refuse to close.
    const ProgramEnd::DeferEnd deferred;
    try {
        ClientSubs::disableProblemListMenus();
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const clsProjectConfiguration& project = *m_projectConfiguration;
        {
            // A busy transport has been answered with its warning; the database
            // synchronisation and the run still take place. The reservation is
            // given back on every way out, and only when this command took it.
            InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, Local::ResolveLocString(9915));
            if (inet.held())
                ManageCache::UpdateDbFile(project.DbFilenameCfg());
        }
        // A cache database another process holds is told, not waited on
        // without a word; Cancel leaves the list as it is. The refresh
        // writes it: a holder that lets readers in is asked about too.
        if (HeldDatabase::AskWhileHeld(project.MdbPathname(), project.Name, true)) {
            ManageCache::UpdateMdbFile(project.DbFilenameMdb(), project);
            DoQuery(m_currentQuery);
        }
    } catch (const VanError& e) {
        UserPrompt::current().waitPointer(false);
        // The reservation went back with its scope: one taken meanwhile by
        // another task is not this command's to give back.
        if (e.Number == ProgramErrorNumbers::NoReply)
            ClientSubs::TellServerNotResponding();
        else if (e.Number == InetTransfer::ErrStillExecuting)
            InetComm::ShowTryAgainMessage(RunState().gstrConnectionState);
        else
            ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description);
    } catch (const std::exception& e) {
        UserPrompt::current().waitPointer(false);
        ErrorLog::DisplayError(VbErr::InternalError, tag, QString::fromLocal8Bit(e.what()));
    }
    ErrorLog::EndOfChain("frmProblemList:mnuQueryRefresh_Click ", [] { ClientSubs::EnableProblemListMenus(); });
}

void frmProblemList::mnuViewNew_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuViewNew_Click ", [&] {
        if (!VIEW().gobjDefaultView)
            View::MakeDefaultView();
        frmMakeView::ShowForNewView(this, VIEW().gobjDefaultView);
    });
}

void frmProblemList::mnuViewManage_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuViewManage_Click ", [&] {
        frmManageViews::ShowManageViews(this);
    });
}

void frmProblemList::mnuViewOptions_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuViewOptions_Click ", [&] { frmViewOptions::ShowViewOptions(this); });
}

void frmProblemList::mnuViewDefault_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuViewDefault_Click ", [&] {
        if (!VIEW().gobjDefaultView)
            View::MakeDefaultView();
        DoQueryView(m_currentQuery, VIEW().gobjDefaultView);
    });
}
