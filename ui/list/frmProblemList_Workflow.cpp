// The workflow commands on the selected report (Edit menu, its pop-up and,
// through the toolbar's dispatch, the toolbar) and which of them the list
// offers. Each command checks the user's privilege and starts the action on
// a new child report window, which does the rest.
#include "ui/list/frmProblemList.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/Privileges.h"
#include "ui/list/rules/CommandAvailability.h"
#include "ui/list/rules/ProblemListRows.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QMenu>

struct ListWorkflowCommand {
    const char* Key; // toolbar key; "mnu" + Key is the Edit menu item, "mnuEditPopUp" + Key the pop-up's
    void (frmProblemList::*Handler)();
    bool (*Privilege)(const UserPrivilegesList*);
    qint32 RefusalText;
    qint32 RefusalTitle;
    void (frmProblemReport::*Action)(qint32, const QString&);
};

namespace {

const ListWorkflowCommand Commands[] = {
    {"Assign", &frmProblemList::mnuAssign_Click, &Privileges::AssignPrivilege, 5336, 5337, &frmProblemReport::Assign_QX},
    {"Postpone", &frmProblemList::mnuPostpone_Click, &Privileges::PostponePrivilege, 5346, 5347,
     &frmProblemReport::Postpone_QX},
    {"Investigate", &frmProblemList::mnuInvestigate_Click, &Privileges::InvestigatePrivilege, 5350, 5351,
     &frmProblemReport::Investigate_QX},
    {"Resolve", &frmProblemList::mnuResolve_Click, &Privileges::ResolvePrivilege, 5348, 5349,
     &frmProblemReport::Resolve_QX},
    {"Verify", &frmProblemList::mnuVerify_Click, &Privileges::VerifyPrivilege, 5344, 5345, &frmProblemReport::Verify_QX},
    {"Fail", &frmProblemList::mnuFail_Click, &Privileges::FailPrivilege, 5342, 5343, &frmProblemReport::Fail_QX},
    {"Close", &frmProblemList::mnuClose_Click, &Privileges::ClosePrivilege, 5338, 5339, &frmProblemReport::Close_QX},
    {"Append", &frmProblemList::mnuAppend_Click, &Privileges::AppendPrivilege, 5417, 5418, &frmProblemReport::AppendQX},
    {"Modify", &frmProblemList::mnuModify_Click, &Privileges::ModifyPrivilege, 5352, 5353, &frmProblemReport::Modify_QX},
};

const ListWorkflowCommand& commandOf(const char* key)
{
    for (const ListWorkflowCommand& c : Commands)
        if (qstrcmp(c.Key, key) == 0)
            return c;
    Raise(VbErr::InvalidProcedureCall);
}

QString text(qint32 number)
{
    return Local::ResolveLocString(number);
}

} // namespace

void frmProblemList::connectWorkflowCommands()
{
    for (const ListWorkflowCommand& c : Commands) {
        const QString key = QString::fromLatin1(c.Key);
        // The pop-up item runs the Edit menu's handler of the same action.
        for (const QString& item : {QStringLiteral("mnu") + key, QStringLiteral("mnuEditPopUp") + key})
            connect(itemNamed(item), &QAction::triggered, this, [this, handler = c.Handler] { (this->*handler)(); });
    }
    // New needs no selected report; the others follow it as the menu opens.
    QAction* newItem = itemNamed(QStringLiteral("mnuNew"));
    newItem->setEnabled(true);
    connect(newItem, &QAction::triggered, this, [this] { mnuNew_Click(); });
}

// ---------------------------------------------------------------- the commands

void frmProblemList::RunWorkflowCommand(const ListWorkflowCommand& command)
{
    const QByteArray tag = "frmProblemList:mnu" + QByteArray(command.Key) + "_Click ";
    ErrorLog::EndOfChain(tag.constData(), [&] {
        // The report chosen now: loading the child window runs window events,
        // and another window's activation may select another row meanwhile.
        const qint32 number = mlngQxNumber;
        if (!command.Privilege(&ProjectUserPrivileges)) {
            UserPrompt::current().msgBox(text(command.RefusalText), Vb::vbOKOnly | Vb::vbCritical,
                                         text(command.RefusalTitle));
            return;
        }
        // The action shows the window in edit mode, or closes it itself when
        // it is refused or abandoned; when it raises, it has given back a
        // record lock it took for an edit that never began.
        OpenReportWindow([&](frmProblemReport& child) {
            (child.*command.Action)(number, QStringLiteral("ProblemList"));
        });
    });
}

void frmProblemList::mnuAssign_Click()
{
    RunWorkflowCommand(commandOf("Assign"));
}

void frmProblemList::mnuPostpone_Click()
{
    RunWorkflowCommand(commandOf("Postpone"));
}

void frmProblemList::mnuInvestigate_Click()
{
    RunWorkflowCommand(commandOf("Investigate"));
}

void frmProblemList::mnuResolve_Click()
{
    RunWorkflowCommand(commandOf("Resolve"));
}

void frmProblemList::mnuVerify_Click()
{
    RunWorkflowCommand(commandOf("Verify"));
}

void frmProblemList::mnuFail_Click()
{
    RunWorkflowCommand(commandOf("Fail"));
}

void frmProblemList::mnuClose_Click()
{
    RunWorkflowCommand(commandOf("Close"));
}

void frmProblemList::mnuAppend_Click()
{
    RunWorkflowCommand(commandOf("Append"));
}

void frmProblemList::mnuModify_Click()
{
    RunWorkflowCommand(commandOf("Modify"));
}

void frmProblemList::mnuNew_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuNew_Click ", [&] {
        if (!Privileges::OriginatePrivilege(&ProjectUserPrivileges)) {
            UserPrompt::current().msgBox(text(5354), Vb::vbOKOnly | Vb::vbCritical, text(5355));
            return;
        }
        OriginateProblemReport();
    });
}

void frmProblemList::OriginateProblemReport()
{
    withErrorTag("frmProblemList:OriginateProblemReport ", [&] {
        OpenReportWindow([](frmProblemReport& child) { child.Originate_QX(); });
    });
}

// ---------------------------------------------------------------- availability

CommandAvailability::ListState frmProblemList::WorkflowListState() const
{
    CommandAvailability::ListState state;
    const qint32 row = m_lstProblems->FirstSelectedRow();
    state.rowSelected = row > 0;
    state.dataRows = m_lstProblems->Model().RowCount();
    if (state.rowSelected) {
        const double status = UTIL::Val(m_lstProblems->TextMatrix(row, ProblemListRows::StatusIdColumn));
        state.status = status >= 0 && status <= 255 ? qint32(status) : 0;
    }
    state.allowWork = m_projectConfiguration ? m_projectConfiguration->AllowWork : qint16(0);
    state.offline = RunState().gstrConnectionState == ConnectionStates::Offline;
    return state;
}

void frmProblemList::EnableDisableButtons()
{
    withErrorTag("frmProblemList:EnableDisableButtons ", [&] {
        const QStringList on = CommandAvailability::EnabledButtons(WorkflowListState());
        const QStringList& ruled = CommandAvailability::SelectionButtons();
        // The other buttons are always on.
        for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
            it.value()->setEnabled(!ruled.contains(it.key()) || on.contains(it.key()));
    });
}

void frmProblemList::EditQXMenu()
{
    withErrorTag("frmProblemList:EditQXMenu ", [&] {
        const CommandAvailability::EditMenuStates states = CommandAvailability::EditMenu(WorkflowListState());
        for (const QString& key : CommandAvailability::EditItemKeys()) {
            itemNamed(QStringLiteral("mnu") + key)->setEnabled(states.menu.contains(key));
            if (states.popupSet)
                itemNamed(QStringLiteral("mnuEditPopUp") + key)->setEnabled(states.popup.contains(key));
        }
    });
}
