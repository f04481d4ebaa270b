// The workflow commands of view mode: the view toolbar's workflow buttons and
// the workflow Edit menu. Each checks the user's privilege in the project and
// starts its action on this same window.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/system/Privileges.h"

// Runs the nine workflow actions of a report through one shared routine, with a constant entry per
// button for what differs: the error tag, the privilege test, the member function to run and the
// two text numbers of the refusal. A Button method only passes its entry to RunWorkflowCommand,
// which tests the privilege first and then hands the report's number to the action. ShowsErrors
// decides where an error ends: shown here, or passed on with the tag, so that the caller of such a
// button has to catch it.
struct ReportWorkflowCommand {
    const char* Tag;
    bool (*Privilege)(const UserPrivilegesList*);
    void (frmProblemReport::*Run)(qint32, const QString&);
    qint32 RefusalText;
    qint32 RefusalTitle;
    bool ShowsErrors; // else they go to the caller, which shows them
};

namespace {

const ReportWorkflowCommand Assign{"frmProblemReport:ButtonAssign ", &Privileges::AssignPrivilege,
                             &frmProblemReport::Assign_QX, 5336, 5337, true};
const ReportWorkflowCommand Postpone{"frmProblemReport:ButtonPostpone ", &Privileges::PostponePrivilege,
                               &frmProblemReport::Postpone_QX, 5346, 5347, false};
const ReportWorkflowCommand Investigate{"frmProblemReport:ButtonInvesitgate ", &Privileges::InvestigatePrivilege,
                                  &frmProblemReport::Investigate_QX, 5350, 5351, false};
const ReportWorkflowCommand Resolve{"frmProblemReport:ButtonResolve ", &Privileges::ResolvePrivilege,
                              &frmProblemReport::Resolve_QX, 5348, 5349, true};
const ReportWorkflowCommand Verify{"frmProblemReport:ButtonVerify ", &Privileges::VerifyPrivilege,
                             &frmProblemReport::Verify_QX, 5344, 5345, false};
const ReportWorkflowCommand Fail{"frmProblemReport:ButtonFail ", &Privileges::FailPrivilege, &frmProblemReport::Fail_QX,
                           5342, 5343, false};
const ReportWorkflowCommand Close{"ProblemReport:ButtonClose ", &Privileges::ClosePrivilege, &frmProblemReport::Close_QX,
                            5338, 5339, true};
const ReportWorkflowCommand Append{"frmProblemReport:ButtonAppend ", &Privileges::AppendPrivilege,
                             &frmProblemReport::AppendQX, 5417, 5418, true};
const ReportWorkflowCommand Modify{"frmProblemReport:ButtonModify ", &Privileges::ModifyPrivilege,
                             &frmProblemReport::Modify_QX, 5352, 5353, false};

} // namespace

// A command given while m_saveRuns is above 0 returns without a message and is not kept for later,
// so the user has to give it again after the save.
void frmProblemReport::RunWorkflowCommand(const ReportWorkflowCommand& command)
{
    // The report is being saved: its next action waits for that.
    if (m_saveRuns > 0)
        return;
    // Privilege test, refusal and action share one body, so that an error from any of them, a
    // missing report included, takes the one way that ShowsErrors chooses.
    const auto body = [&] {
        if (!command.Privilege(&ProjectUserPrivileges)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(command.RefusalText), Vb::vbOKOnly | Vb::vbCritical,
                                         Local::ResolveLocString(command.RefusalTitle));
            // A refusal is not an error: the method returns as it does after an action that ran,
            // and the caller cannot tell the two apart.
            return;
        }
        if (!mudtQX)
            Raise(VbErr::ObjectNotSet);
        (this->*command.Run)(mudtQX->Number, QStringLiteral("ProblemReport"));
    };
    if (command.ShowsErrors)
        ErrorLog::EndOfChain(command.Tag, body, Local::ResolveLocString(8000));
    else
        withErrorTag(command.Tag, body);
}

void frmProblemReport::ButtonAssign() { RunWorkflowCommand(Assign); }
void frmProblemReport::ButtonPostpone() { RunWorkflowCommand(Postpone); }
void frmProblemReport::ButtonInvesitgate() { RunWorkflowCommand(Investigate); }
void frmProblemReport::ButtonResolve() { RunWorkflowCommand(Resolve); }
void frmProblemReport::ButtonVerify() { RunWorkflowCommand(Verify); }
void frmProblemReport::ButtonFail() { RunWorkflowCommand(Fail); }
void frmProblemReport::ButtonClose() { RunWorkflowCommand(Close); }
void frmProblemReport::ButtonAppend() { RunWorkflowCommand(Append); }
void frmProblemReport::ButtonModify() { RunWorkflowCommand(Modify); }
