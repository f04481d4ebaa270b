#include "ui/admin/ProjectUsersDialog.h"

ProjectUsersDialogHook& ProjectUsersDialog()
{
    static ProjectUsersDialogHook hook;
    return hook;
}
