// The toolbar: one click handler running the command of a button's key, and
// the buttons' states.
#include "ui/list/frmProblemList.h"

#include "cache/HeldDatabase.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/Query.h"
#include "model/system/Privileges.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "ui/list/rules/ToolbarCommands.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>

using ToolbarCommands::Command;

namespace {

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Shows a resource text with an OK button and the given icon. A title number of 0 gives an empty
// title, as in toolbarOpenProject's message(9905, 0, ...).
void message(qint32 text, qint32 title, int icon)
{
    UserPrompt::current().msgBox(T(text), Vb::vbOKOnly | icon, title ? T(title) : QString());
}

bool offline()
{
    return RunState().gstrConnectionState == ConnectionStates::Offline;
}

} // namespace

// A key without a button is passed over. Each lambda copies its key, since the click comes after
// the loop has ended.
void frmProblemList::connectToolbar()
{
    for (const QString& key : ToolbarCommands::Keys())
        if (QAction* button = Buttons(key))
            connect(button, &QAction::triggered, this, [this, key] { Toolbar_ButtonClick(key); });
}

void frmProblemList::Toolbar_ButtonClick(const QString& key)
{
    // An end asked for meanwhile (a server that has moved) waits until the
    // menus and the toolbar are on again, or this window would refuse to close.
    const ProgramEnd::DeferEnd deferred;
    // Turns null if the window is destroyed while the command runs, so the code after it can tell
    // whether m_toolbar may still be touched.
    QPointer<frmProblemList> self(this);
    // No second button is taken while a command runs.
    m_toolbar->setEnabled(false);
    try {
        // The configuration is refreshed before the command reads it. If that raises, the command
        // is not run and the error is shown below.
        if (m_projectConfiguration)
            m_projectConfiguration->Refresh();
        runToolbarCommand(key);
    } catch (const VanError& e) {
        if (self)
            m_toolbar->setEnabled(true);
        // Each command has given back the reservation it took; one taken
        // meanwhile by another task stays with that task.
        if (e.Number == ProgramErrorNumbers::NoReply)
            ClientSubs::TellServerNotResponding();
        else
            ErrorLog::DisplayError(e.Number, QStringLiteral("frmProblemList:Toolbar_ButtonClick ") + e.Source,
                                   e.Description);
        // toolbarRefreshQuery turns the menus off and, when it raises, leaves turning them on to
        // this call. The call has a chain of its own so that a failure in it is handled here and
        // does not escape the catch block.
        ErrorLog::EndOfChain("frmProblemList:Toolbar_ButtonClick ", [] { ClientSubs::EnableProblemListMenus(); });
    } catch (const std::exception& e) {
        ErrorLog::DisplayError(VbErr::InternalError, QStringLiteral("frmProblemList:Toolbar_ButtonClick "),
                               QString::fromLocal8Bit(e.what()));
        ErrorLog::EndOfChain("frmProblemList:Toolbar_ButtonClick ", [] { ClientSubs::EnableProblemListMenus(); });
    }
    if (self)
        m_toolbar->setEnabled(true);
}

// What a command raises goes to Toolbar_ButtonClick, except from handlers that end their own
// chain, such as mnuAssign_Click, and from toolbarOpenProject, which catches VanError itself.
void frmProblemList::runToolbarCommand(const QString& key)
{
    switch (ToolbarCommands::CommandOf(key)) {
    case Command::NewProject:
        // Checked in this order so that the user gets one answer only: the missing privilege, then
        // the busy transport, then the missing connection.
        if (!Privileges::SystemSetupPrivilege()) {
            message(5374, 5361, Vb::vbCritical);
        } else if (InetComm::RefusedWhileInUse(QString())) {
            // answered: the update is asked to stop
        } else if (offline()) {
            message(9901, 3100, Vb::vbExclamation);
        } else {
            ManageProjects();
        }
        break;
    case Command::OpenProject:
        toolbarOpenProject();
        break;
    case Command::PrintList:
        PrintProblemList();
        break;
    case Command::PrintProblemReport:
        if (m_lstProblems->Model().RowCount() == 0)
            message(7903, 5411, Vb::vbInformation);
        else
            mnuPrintProblem_Click();
        break;
    case Command::NewProblemReport:
        // Offline the user is told, and a report is still begun.
        if (offline())
            message(9902, 5543, Vb::vbExclamation);
        if (Privileges::OriginatePrivilege(&ProjectUserPrivileges))
            OriginateProblemReport();
        else
            message(5354, 5355, Vb::vbCritical);
        break;
    // The Edit menu's handler of the same action.
    case Command::Assign:
        // No privilege check here: RunWorkflowCommand makes it for this and the other actions down
        // to Modify, and shows the refusal.
        mnuAssign_Click();
        break;
    case Command::Postpone:
        mnuPostpone_Click();
        break;
    case Command::Investigate:
        mnuInvestigate_Click();
        break;
    case Command::Resolve:
        mnuResolve_Click();
        break;
    case Command::Verify:
        mnuVerify_Click();
        break;
    case Command::Fail:
        mnuFail_Click();
        break;
    case Command::Close:
        mnuClose_Click();
        break;
    case Command::Append:
        mnuAppend_Click();
        break;
    case Command::Modify:
        mnuModify_Click();
        break;
    case Command::Goto:
        mnuViewGoto_Click();
        break;
    case Command::SearchText:
    case Command::SearchResults: {
        const QString text = m_cmbSearchText->currentText();
        if (ToolbarCommands::SearchTextMissing(text)) {
            message(5397, 5398, Vb::vbExclamation);
            // Turned on here already because of the focus call that follows: disabling a toolbar
            // disables the widgets on it, and Qt gives no focus to a disabled widget.
            m_toolbar->setEnabled(true);
            m_cmbSearchText->setFocus();
            break;
        }
        if (ToolbarCommands::CommandOf(key) == Command::SearchText) {
            SearchText(text);
        } else {
            // Nothing is listed that could be narrowed, so no query runs and the search choices
            // stay as they are.
            if (m_lstProblems->Model().RowCount() == 0)
                break;
            SearchResults(text);
        }
        // Reached only when the search has returned without raising; otherwise the history is not
        // updated.
        UpdateSearchChoices();
        break;
    }
    case Command::NewQuery:
        NewQuery();
        break;
    case Command::StartupQuery: {
        const auto& startup = QRY().gobjStartupQuery;
        QString reason;
        // All three must hold: a startup query exists, a project configuration is loaded, and the
        // query is valid for it. Otherwise all problems are listed, and that query is made the
        // current one first.
        if (startup && m_projectConfiguration && Query::QueryIsValid(*startup, *m_projectConfiguration, reason)) {
            DoQuery(startup);
        } else {
            setCurrentQuery(QRY().gobjListAllProblemsQuery);
            DoQuery(QRY().gobjListAllProblemsQuery);
        }
        break;
    }
    case Command::AssignmentQuery:
        DoQuery(QRY().gobjWaitingForMeQuery);
        break;
    case Command::RefreshQuery:
        if (offline())
            message(9903, 9904, Vb::vbExclamation);
        else
            toolbarRefreshQuery();
        break;
    case Command::None:
        break;
    }
}

// A VanError from opening ends here with its own message and does not reach Toolbar_ButtonClick,
// which then carries on as after a success.
void frmProblemList::toolbarOpenProject()
{
    if (InetComm::RefusedWhileInUse(QString()))
        return;
    try {
        OpenProjectCommand();
    } catch (const VanError& e) {
        m_toolbar->setEnabled(true);
        // Offline, a project whose files are not here cannot be opened.
        if (e.Number == VbErr::FileNotFound && offline())
            message(9905, 0, Vb::vbExclamation);
        else
            ErrorLog::DisplayError(e.Number, QStringLiteral("frmProblemList:ButtonClick ") + e.Source, e.Description);
    }
}

void frmProblemList::toolbarRefreshQuery()
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet);
    const clsProjectConfiguration& project = *m_projectConfiguration;
    UserPrompt::current().waitPointer(true);
    // After an error the menus come back on in Toolbar_ButtonClick, not here; the catch below
    // restores only the wait pointer.
    ClientSubs::disableProblemListMenus();
    try {
        {
            // A busy transport has been answered with its warning and asked to
            // stop; the list is still run again from the local database.
            InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, T(9915));
            // Both updates run only under the reservation, which ends with this block, before the
            // question about the held database and UpdateMdbFile.
            if (inet.held()) {
                ManageCache::UpdateUserPrivileges(project.Subdir());
                ManageCache::UpdateDbFile(project.DbFilenameCfg());
            }
        }
        // As the Refresh command.
        if (HeldDatabase::AskWhileHeld(project.MdbPathname(), project.Name, true)) {
            ManageCache::UpdateMdbFile(project.DbFilenameMdb(), project);
            // Runs the same query and view again on the updated database. When AskWhileHeld
            // answers false, the update and this are both skipped and the list stays as it is.
            DoQueryView(m_currentQuery, m_currentView);
        }
    } catch (...) {
        UserPrompt::current().waitPointer(false);
        throw;
    }
    ClientSubs::EnableProblemListMenus();
    UserPrompt::current().waitPointer(false);
}
