/*
 * Keeps the one hook that opens the project users dialog and registers with ProgramState a
 * function that empties it and one that tells whether it is set.
 */
#include "ui/admin/ProjectUsersDialog.h"

#include "core/ProgramState.h"

ProjectUsersDialogHook& ProjectUsersDialog()
{
    static ProjectUsersDialogHook hook;
    return hook;
}

namespace {
const bool registered = ProgramState::AddReset([] { ProjectUsersDialog() = {}; }) &&
                        ProgramState::AddHook("ProjectUsersDialog()", [] { return bool(ProjectUsersDialog()); });
} // namespace
