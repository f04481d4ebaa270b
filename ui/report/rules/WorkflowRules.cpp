/*
 * Decides what each report action may do, from codes, project settings and privileges passed in. A
 * shown status text is turned back into its code, and that code with the wanted transaction
 * decides whether the action may start. An action's texts, opened fields and first focus are then
 * looked up by its code. Modify goes its own way: it passes the status check unasked, and its
 * fields and status choices come from a plan built on the shown status. Nothing here keeps state
 * between calls.
 */
#include "ui/report/rules/WorkflowRules.h"

#include "core/Local.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"

namespace WorkflowRules {

namespace {

namespace S = StatusCodes;
namespace T = TransactionCodes;

// The statuses in the order a shown text is compared with their names.
struct StatusName {
    qint16 Status;
    qint32 Text;
};
// The action table and ModifyStatusList repeat these text numbers as literals, so a number changed
// here must change there too.
constexpr StatusName ComparedStatuses[] = {
    {S::New, 3528},      {S::Assigned, 4503}, {S::Investigated, 4504}, {S::Resolved, 4505},
    {S::Verified, 4506}, {S::Failed, 4507},   {S::Postponed, 4508},    {S::Closed, 4509},
};

// Rows stay in code order without gaps, since ActionOf takes the row at code minus one. Rows with
// no person carry 0 for both trailing numbers.
const Action Actions[] = {
    {T::Originate, "Originate_QX", 3528, " Edit Mode: Originate ", "frmProbRpt:Originate_QX ", Person::None, 0, 0},
    {T::Assign, "Assign_QX", 4503, " Edit Mode: Assign ", "frmProbRpt:Assign_QX ", Person::None, 0, 0},
    {T::Investigate, "Investigate_QX", 4504, " Edit Mode: Investigate ", "frmProbRpt:Investigate_QX ",
     Person::Investigator, 5535, 5351},
    {T::Resolve, "Resolve_QX", 4505, " Edit Mode: Resolve ", "frmProbRpt:Resolve_QX ", Person::Resolver, 5539, 5349},
    {T::Fail, "Fail_QX", 4507, " Edit Mode: Fail ", "frmProbRpt:Fail_QX ", Person::Verifier, 5534, 5343},
    {T::Verify, "Verify_QX", 4506, " Edit Mode: Verify ", "frmProbRpt:Verify_QX ", Person::Verifier, 5534, 5345},
    {T::Postpone, "Postpone_QX", 4508, " Edit Mode: Postpone ", "frmProbRpt:Postpone_QX ", Person::None, 0, 0},
    {T::Close, "Close_QX", 4509, " Edit Mode: Close ", "frmProbRpt:Close_QX ", Person::None, 0, 0},
    {T::Modify, "Modify_QX", 0, " Edit Mode: Modify ", "frmProbRpt:Modify_QX ", Person::None, 0, 0},
    {T::Append, "AppendQX", 0, " Edit Mode: Append ", "frmProbRpt:AppendQX ", Person::None, 0, 0},
};

void people(Fields& f)
{
    f.Investigator = f.Resolver = f.Verifier = true;
}

void estimates(Fields& f)
{
    // Boxes 0 to 2 are the estimates for investigation, resolution and verification; 3 to 5 are
    // the actual hours in the same order.
    f.Hours[0] = f.Hours[1] = f.Hours[2] = true;
}

} // namespace

// A status without a case, Closed among them, allows nothing. Modify is in no case either, so
// TransactionIsOk must let it through before asking here.
bool TransitionAllowed(qint16 status, qint16 transaction, qint16 allowWork)
{
    switch (status) {
    case S::New:
        // Only the value 1 opens the shortcut: a New report can go straight to Resolve with
        // allowWork 1, but not with 0 or 2.
        return transaction == T::Assign || transaction == T::Postpone
            || (allowWork == 1 && (transaction == T::Investigate || transaction == T::Resolve));
    case S::Assigned:
        return transaction == T::Investigate || transaction == T::Resolve || transaction == T::Postpone;
    case S::Investigated:
        return transaction == T::Resolve || transaction == T::Postpone;
    case S::Resolved:
        return transaction == T::Verify || transaction == T::Fail;
    case S::Verified:
        return transaction == T::Close;
    case S::Failed:
        return transaction == T::Resolve;
    case S::Postponed:
        return transaction == T::Assign;
    default:
        return false;
    }
}

// The match is exact, case included, against the names as they resolve now; 0 means that none
// matched.
qint16 StatusOfText(const QString& shownStatus)
{
    // The names are fetched at each comparison; were two equal, the earlier wins.
    for (const StatusName& s : ComparedStatuses)
        if (shownStatus == Local::ResolveLocString(s.Text))
            return s.Status;
    return 0;
}

bool TransactionIsOk(qint16 mode, const QString& shownStatus, qint16 allowWork)
{
    if (mode == T::Modify)
        return true;
    return TransitionAllowed(StatusOfText(shownStatus), mode, allowWork);
}

// The range check keeps the index inside the table, so an unknown code raises an error instead of
// reading past it.
const Action& ActionOf(qint16 code)
{
    if (code < T::Originate || code > T::Append)
        Raise(VbErr::InvalidProcedureCall);
    return Actions[code - 1];
}

// Modify has no case and gets the untouched defaults; its fields come from ModifyStatusList.
Fields OpenedFields(qint16 code, const Project& project, bool assignPrivilege)
{
    Fields f;
    switch (code) {
    case T::Originate:
        f.Title = f.Originator = f.Priority = true;
        // With 2 the people and estimates open for everyone, with 3 only for a user who may
        // assign.
        if (project.WhenToAssign == 2 || (assignPrivilege && project.WhenToAssign == 3)) {
            people(f);
            estimates(f);
        }
        break;
    case T::Assign:
        f.Title = f.Priority = true;
        people(f);
        estimates(f);
        break;
    case T::Investigate:
        f.Title = true;
        if (assignPrivilege) {
            f.Priority = true;
            people(f);
        }
        estimates(f);
        f.Hours[3] = true;
        break;
    case T::Resolve:
        f.Title = true;
        if (assignPrivilege)
            f.Priority = f.Resolver = f.Verifier = true;
        // The investigation estimate, box 0, stays closed by now; the actual resolution hours are
        // box 4.
        f.Hours[1] = f.Hours[2] = f.Hours[4] = true;
        break;
    case T::Fail:
    case T::Verify:
        f.Priority = assignPrivilege;
        f.Hours[2] = f.Hours[5] = true;
        break;
    case T::Postpone:
        f.Title = f.Priority = true;
        break;
    case T::Close:
        break;
    case T::Append:
        if (assignPrivilege) {
            people(f);
            f.Priority = true;
        }
        break;
    default:
        break;
    }
    return f;
}

Focus FocusOf(qint16 code)
{
    switch (code) {
    case T::Originate:
    case T::Modify:
        return Focus::Title;
    case T::Assign:
        return Focus::Investigator;
    case T::Investigate:
        return Focus::ActualInvestigation;
    case T::Resolve:
        return Focus::ActualResolution;
    case T::Fail:
    case T::Verify:
        return Focus::ActualVerification;
    case T::Append:
        return Focus::DetailsEnd;
    default:
        return Focus::None;
    }
}

// Only 2 starts a report as Assigned. With 3 it starts as New, even when people were filled in.
qint16 OriginateStatus(qint16 whenToAssign)
{
    return whenToAssign == 2 ? S::Assigned : S::New;
}

bool AssignFillsVerifier(qint16 whenToClose)
{
    return whenToClose != 4;
}

// The plan grows with the report's progress, and each early return cuts off the later stages. A
// Resolved report gets actual-hours boxes 3 and 4 and choices up to 4505, but neither box 5 nor
// 4506 and 4507. The order of the blocks is therefore part of the rule.
ModifyPlan ModifyStatusList(qint16 shownStatus, const Project& project, const Privileges& privileges)
{
    ModifyPlan plan;
    Fields& f = plan.Open;
    f.Title = f.Originator = f.Priority = true;
    const bool isNew = shownStatus == S::New;
    if (!(isNew && project.WhenToAssign == 1)) {
        people(f);
        estimates(f);
    }
    // A New report leaves before the list is marked for rebuilding, so its status box is not
    // opened here.
    if (isNew)
        return plan;

    plan.RebuildStatusList = true;
    f.Status = project.AllowStatusModification != 0;
    QList<qint32>& list = plan.StatusTexts;
    if (privileges.Originate)
        list << 3528;
    if (privileges.Assign)
        list << 4503;
    if (privileges.Postpone && privileges.Assign)
        list << 4508;
    if (shownStatus == S::Assigned || shownStatus == S::Postponed)
        return plan;
    f.Hours[3] = true;
    if (privileges.Investigate)
        list << 4504;
    if (shownStatus == S::Investigated)
        return plan;
    f.Hours[4] = true;
    if (privileges.Resolve)
        list << 4505;
    if (shownStatus == S::Resolved)
        return plan;
    f.Hours[5] = true;
    if (privileges.Verify)
        list << 4506;
    if (privileges.Fail)
        list << 4507;
    // Verified, Failed and Closed reports get this far. Closed itself is never among the choices.
    return plan;
}

} // namespace WorkflowRules
