#include "startup/QXBASE.h"

#include "cache/DbErr.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/INIT.h"

bool QXBASE::OpenProjectDb(clsProjectDB& db, const clsProjectConfiguration& project, qint32 lngConnectionMode)
{
    try {
        db.OpenDb(project.MdbPathname(), lngConnectionMode);
        return true;
    } catch (VanError& e) {
        UserPrompt::current().waitPointer(false);
        DbErr::TellDamage(e, project.MdbPathname(), project.Name);
        ErrorLog::DisplayError(e.Number, QStringLiteral("QXBASE:OpenProjectDb ") + e.Source,
                               e.Description + QStringLiteral("\r\nDatabase Provider=") + project.DatabaseProvider,
                               Local::ResolveLocString(7702));
        // The next start must not open this project again by itself.
        Settings().gstrProjectSubdir.clear();
        try {
            INIT::WriteSettings();
        } catch (const VanError&) {
            // Nothing more can be told about it than the error shown.
        }
        return false;
    }
}
