/*
 * Works out which workflow commands a report's status allows, which elements the view and edit
 * modes show, and some captions and sizes. The functions keep no state: each answers from its
 * arguments and constants. StatusRule fills an array indexed by Workflow, the index WorkflowKey
 * and WorkflowItem also use, so a command's state, key and menu item go together.
 */
#include "ui/report/ReportModes.h"

#include "core/Local.h"
#include "core/VanError.h"

#include <algorithm>

namespace ReportModes {

namespace {

using W = Workflow;

struct StatusRow {
    qint32 Text; // the status's language text
    std::initializer_list<W> Enables;
};

// The statuses in the order they are compared, with what each adds to
// Append and Modify. New's Investigate and Resolve depend on AllowWork.
const StatusRow Rows[] = {
    {3528, {W::Assign, W::Postpone}},
    {4503, {W::Postpone, W::Investigate, W::Resolve}},
    {4504, {W::Postpone, W::Resolve}},
    {4505, {W::Verify, W::Fail}},
    {4506, {W::Close}},
    {4507, {W::Resolve}},
    {4508, {W::Assign}},
    {4509, {}},
};

// Indexed by the value of Workflow, as is Items, so both must follow the order of that enum.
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

// Offline, nothing is enabled; a status that matches no row leaves just Append and Modify. For the
// text of 3528, allowWork 1 gives Assign, Postpone, Investigate, Resolve, Append and Modify, while
// allowWork 0 leaves out Investigate and Resolve.
WorkflowStates StatusRule(const QString& shownStatus, qint16 allowWork, bool offline)
{
    WorkflowStates states{};
    if (offline)
        return states;
    states[size_t(W::Append)] = true;
    states[size_t(W::Modify)] = true;
    for (const StatusRow& row : Rows) {
        // The match is exact, case included, against the resolved text and not the number.
        if (shownStatus != Local::ResolveLocString(row.Text))
            continue;
        for (const W command : row.Enables)
            states[size_t(command)] = true;
        if (row.Text == 3528 && allowWork == 1) {
            states[size_t(W::Investigate)] = true;
            states[size_t(W::Resolve)] = true;
        }
        break;
    }
    return states;
}

std::array<qint32, 8> StatusListTexts()
{
    // The same eight texts as in Rows, but 4508 is third here and seventh there, so an index into
    // one does not fit the other.
    return {3528, 4503, 4508, 4504, 4505, 4506, 4507, 4509};
}

ModeElements ViewModeElements()
{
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
    // Kept at 1 or more: a scaleHeight of 300 with a top of 320 gives 1, not -20.
    return std::max(1.0, scaleHeight - top);
}

double NormalHeight(double scaleHeight, double top, double statusBarHeight)
{
    return std::max(1.0, scaleHeight - top - statusBarHeight);
}

double StartWidth(qint32 stored)
{
    return stored >= MinimumWidth ? double(stored) : MinimumWidth;
}

double StartHeight(qint32 stored)
{
    return stored >= MinimumHeight ? double(stored) : MinimumHeight;
}

} // namespace ReportModes
