/*
 * Answers the report window's questions about its modes as plain values, touching no widget and
 * keeping no state, so the calls can come in any order. The workflow tables are indexed by the
 * Workflow enum's value, so a new or moved command must change the enum, its count and the tables
 * together. The sizes are computed in twips with a lower bound.
 */
#include "ui/report/rules/ReportModes.h"

#include "core/Local.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"
#include "ui/report/rules/WorkflowRules.h"

#include <algorithm>

namespace ReportModes {

namespace {

using W = Workflow;

// The transaction of each command; Append and Modify follow every status.
constexpr qint16 Transactions[WorkflowCount] = {
    TransactionCodes::Assign, TransactionCodes::Postpone, TransactionCodes::Investigate,
    TransactionCodes::Resolve, TransactionCodes::Verify, TransactionCodes::Fail,
    TransactionCodes::Close, TransactionCodes::Append, TransactionCodes::Modify,
};

// Entries stand in the enum's order, since WorkflowKey casts the command straight to an index
// without a range check.
const char* const Keys[WorkflowCount] = {"Assign", "Postpone", "Investigate", "Resolve", "Verify",
                                         "Fail",   "Close",    "Append",      "Modify"};
const char* const Items[WorkflowCount] = {"mnuEditAssign", "mnuEditPostpone", "mnuEditInvestigate",
                                          "mnuEditResolve", "mnuEditVerify",  "mnuEditFail",
                                          "mnuEditClose",   "mnuEditAppend",  "mnuEditModify"};

} // namespace

const char* WorkflowKey(Workflow command)
{
    return Keys[size_t(command)];
}

const char* WorkflowItem(Workflow command)
{
    return Items[size_t(command)];
}

WorkflowStates StatusRule(const QString& shownStatus, qint16 allowWork, bool offline)
{
    WorkflowStates states{};
    // The braces above set each entry to false, so offline nothing is enabled, Append and Modify
    // included.
    if (offline)
        return states;
    states[size_t(W::Append)] = true;
    states[size_t(W::Modify)] = true;
    const qint16 status = WorkflowRules::StatusOfText(shownStatus);
    // The loop only switches commands on, so a refused transition can't take back Append or Modify
    // set above.
    for (int i = 0; i < WorkflowCount; ++i)
        if (WorkflowRules::TransitionAllowed(status, Transactions[i], allowWork))
            states[size_t(i)] = true;
    return states;
}

std::array<qint32, 8> StatusListTexts()
{
    return {3528, 4503, 4508, 4504, 4505, 4506, 4507, 4509};
}

ModeElements ViewModeElements()
{
    // Elements not named here keep the struct's default of false, which hides the edit toolbar and
    // menu.
    ModeElements e;
    e.ViewToolbar = true;
    e.FileMenu = true;
    e.WorkflowMenu = true;
    e.Navigation = true;
    return e;
}

ModeElements EditModeElements()
{
    ModeElements e;
    e.EditToolbar = true;
    e.EditMenu = true;
    return e;
}

qint32 MinMaxCaption(qint16 detailsState)
{
    return detailsState == DetailsMaximized ? 5526 : 5527;
}

double MaximizedHeight(double scaleHeight, double top)
{
    return std::max(1.0, scaleHeight - top);
}

double NormalHeight(double scaleHeight, double top, double statusBarHeight)
{
    // With height 6000, top 6120 and a status bar of 300 the difference is -420, so the result is
    // 1.
    return std::max(1.0, scaleHeight - top - statusBarHeight);
}

double StartWidth(qint32 stored)
{
    // A stored 0 or negative width also gives 9600; there is no upper limit.
    return stored >= MinimumWidth ? double(stored) : MinimumWidth;
}

double StartHeight(qint32 stored)
{
    return stored >= MinimumHeight ? double(stored) : MinimumHeight;
}

} // namespace ReportModes
