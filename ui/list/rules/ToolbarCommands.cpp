/*
 * Maps toolbar button keys to commands through one constant table, which also supplies the key
 * list, so lookup and listing cannot disagree.
 */
#include "ui/list/rules/ToolbarCommands.h"

#include "core/UTIL.h"

#include <array>
#include <utility>

namespace {

using ToolbarCommands::Command;

// Row order is the order Keys returns. The array size must match the rows: one too many does not
// compile, one too few leaves an entry with a null name.
constexpr std::array<std::pair<const char*, Command>, 21> Table{{
    {"NewProject", Command::NewProject},
    {"OpenProject", Command::OpenProject},
    {"PrintList", Command::PrintList},
    {"PrintProblemReport", Command::PrintProblemReport},
    {"NewProblemReport", Command::NewProblemReport},
    {"Assign", Command::Assign},
    {"Postpone", Command::Postpone},
    {"Investigate", Command::Investigate},
    {"Resolve", Command::Resolve},
    {"Verify", Command::Verify},
    {"Fail", Command::Fail},
    {"Close", Command::Close},
    {"Append", Command::Append},
    {"Modify", Command::Modify},
    {"Goto", Command::Goto},
    {"SearchText", Command::SearchText},
    {"SearchResults", Command::SearchResults},
    {"NewQuery", Command::NewQuery},
    {"StartupQuery", Command::StartupQuery},
    {"AssignmentQuery", Command::AssignmentQuery},
    {"RefreshQuery", Command::RefreshQuery},
}};

} // namespace

// The comparison is case-sensitive, so "Goto" finds its command while "goto" gives None.
ToolbarCommands::Command ToolbarCommands::CommandOf(const QString& key)
{
    for (const auto& [name, command] : Table)
        if (key == QLatin1String(name))
            return command;
    return Command::None;
}

const QStringList& ToolbarCommands::Keys()
{
    // Built from the table on the first call and kept, so the returned reference stays valid.
    static const QStringList keys = [] {
        QStringList out;
        for (const auto& entry : Table)
            out << QString::fromLatin1(entry.first);
        return out;
    }();
    return keys;
}

bool ToolbarCommands::SearchTextMissing(const QString& text)
{
    return UTIL::TrimBlanks(text).isEmpty();
}
