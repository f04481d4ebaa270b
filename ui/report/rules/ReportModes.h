#pragma once

#include <QString>

#include <array>

// The rules of the report window's two modes, without widgets: which workflow
// commands a shown status allows, which toolbar and menus each mode shows,
// the details box's sizes and the window's first size.
namespace ReportModes {

// The nine workflow commands, in the order of the view toolbar and the
// view-mode Edit menu.
enum class Workflow { Assign, Postpone, Investigate, Resolve, Verify, Fail, Close, Append, Modify };
inline constexpr int WorkflowCount = 9;
// Their toolbar keys ("Assign" ... "Modify") and their Edit menu items
// ("mnuEditAssign" ... "mnuEditModify").
const char* WorkflowKey(Workflow command);
const char* WorkflowItem(Workflow command);

// Which workflow commands are enabled for a report whose status box shows
// that text: compared exactly, in the order New, Assigned, Investigated,
// Resolved, Verified, Failed, Postponed, Closed, with the status names of the
// language texts fetched at each comparison. Append and Modify always, none
// at all while working offline. AllowWork 1 lets a New report be
// investigated or resolved.
using WorkflowStates = std::array<bool, WorkflowCount>;
WorkflowStates StatusRule(const QString& shownStatus, qint16 allowWork, bool offline);
inline bool enabled(const WorkflowStates& states, Workflow command) { return states[size_t(command)]; }

// The status box's items in their order (not sorted): New, Assigned,
// Postponed, Investigated, Resolved, Verified, Failed, Closed.
std::array<qint32, 8> StatusListTexts();

// What each mode shows.
struct ModeElements {
    bool ViewToolbar = false;   // tlbView
    bool EditToolbar = false;   // tlbEdit
    bool FileMenu = false;      // mnuFile
    bool WorkflowMenu = false;  // mnuEditProblem
    bool EditMenu = false;      // mnuEdit on the menu bar
    bool Navigation = false;    // mnuViewNext, mnuViewPrevious, mnuViewGoto enabled
};
ModeElements ViewModeElements();
ModeElements EditModeElements();

// The details box's states.
inline constexpr qint16 DetailsNormal = 1;
inline constexpr qint16 DetailsMaximized = 2;
// The caption of the View menu's details-size item: 5526 while maximized, else 5527.
qint32 MinMaxCaption(qint16 detailsState);
// The details box's height: maximized it reaches the bottom of the window
// over the status bar; normal it ends on the status bar, at least 1 twip.
double MaximizedHeight(double scaleHeight, double top);
double NormalHeight(double scaleHeight, double top, double statusBarHeight);

// The window's first size from the stored values, in twips: at least its
// design size.
inline constexpr double MinimumWidth = 9600;
inline constexpr double MinimumHeight = 7200;
double StartWidth(qint32 stored);
double StartHeight(qint32 stored);

// The status-bar texts of the modes.
inline constexpr const char* ViewModeText = " View Mode ";
inline constexpr const char* ProtectedText = " Protected Area ";

} // namespace ReportModes
