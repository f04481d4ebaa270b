#pragma once

#include <QString>
#include <QStringList>

// The list window's toolbar: which command each button's key runs. Keys are
// compared exactly; a key not in the table runs nothing.
namespace ToolbarCommands {

enum class Command {
    None,
    NewProject,
    OpenProject,
    PrintList,
    PrintProblemReport,
    NewProblemReport,
    Assign,
    Postpone,
    Investigate,
    Resolve,
    Verify,
    Fail,
    Close,
    Append,
    Modify,
    Goto,
    SearchText,
    SearchResults,
    NewQuery,
    StartupQuery,
    AssignmentQuery,
    RefreshQuery,
};

Command CommandOf(const QString& key);

// The 21 button keys in toolbar order.
const QStringList& Keys();

// The search buttons refuse a search text that is empty or only blanks.
bool SearchTextMissing(const QString& text);

} // namespace ToolbarCommands
