/*
 * Holds the one set of dialog hooks that all callers share, created on the first call.
 */
#include "ui/admin/ConfigurationDialogs.h"

ConfigurationDialogs& ConfigDialogs()
{
    static ConfigurationDialogs dialogs;
    return dialogs;
}
