/*
 * Forgets the recorded download date of a cached file that could not be read, saves the settings
 * and logs the reader's error.
 */
#include "model/CachedCopies.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/LinkServices.h"

void CachedCopies::ForgetUnreadable(const QString& localPath, const VanError& error, const char* procedure)
{
    try {
        const QString name = Paths::NameBelow(Settings().gstrDatabaseHome, localPath).toLower();
        auto& dates = Settings().gcolDbFileDates;
        // A file without a recorded date ends here, so a second call for the same copy neither
        // saves nor logs again.
        if (name.isEmpty() || !dates.Exists(name))
            return;
        dates.Remove(name);
        // Kept also when the program ends before it next saves its settings.
        try {
            Link().WriteSettings();
        } catch (const VanError& e) {
            // A failed save is only logged: the date is already gone from memory, and the entry
            // about the unreadable copy must still be written.
            ErrorLog::LogError(e.Number, e.Source, e.Description);
        }
        ErrorLog::LogError(error.Number, QString::fromLatin1(procedure) + error.Source,
                           QStringLiteral("The cached copy of %1 could not be read; the server's copy is fetched again "
                                          "at its next refresh.")
                                   .arg(name) +
                               QStringLiteral("\r\n") + error.Description);
    } catch (...) {
    }
}
