/*
 * Keeps the one set of editor hooks, created on first use, and registers its reset and a
 * filled-or-empty test for each hook with ProgramState during static initialization.
 */
#include "ui/list/rules/QueryViewEditors.h"

#include "core/ProgramState.h"

namespace {
QueryViewEditors& instance()
{
    static QueryViewEditors editors;
    return editors;
}
} // namespace

QueryViewEditors& QVEDITORS()
{
    return instance();
}

void ResetQueryViewEditors()
{
    // Assigns into the same object, so references handed out earlier stay valid.
    instance() = QueryViewEditors{};
}

namespace {
const bool registered =
    ProgramState::AddReset(&ResetQueryViewEditors) &&
    ProgramState::AddHook("QVEDITORS().NewQuery", [] { return bool(instance().NewQuery); }) &&
    ProgramState::AddHook("QVEDITORS().ManageQueries", [] { return bool(instance().ManageQueries); }) &&
    ProgramState::AddHook("QVEDITORS().NewView", [] { return bool(instance().NewView); }) &&
    ProgramState::AddHook("QVEDITORS().ManageViews", [] { return bool(instance().ManageViews); });
} // namespace
