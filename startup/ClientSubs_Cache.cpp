/*
 * Remembers a date for each database file and reads single problem reports from a project's
 * database file. The dates are held in Settings().gcolDbFileDates, and 0.0 is the answer for a
 * file without one.
 */
#include "startup/ClientSubs_Cache.h"

#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/INIT.h"

double ClientSubs::GetDbFileDate(const QString& strDbFilename)
{
    const auto* record = Settings().gcolDbFileDates.find(strDbFilename.toLower());
    return record && *record ? (*record)->FileDate : 0.0;
}

void ClientSubs::SetDbFileDate(const QString& strDbFilename, double datFileDate)
{
    // Lowered as in GetDbFileDate, so "Setup.TXT" and "setup.txt" share one record.
    const QString key = strDbFilename.toLower();
    auto& dates = Settings().gcolDbFileDates;
    // The old record goes before the name is checked, so a refused name is left with no date
    // instead of an outdated one.
    if (dates.Exists(key))
        dates.Remove(key);
    if (!INIT::HoldsFileName(key))
        return;
    auto record = std::make_shared<clsDbFileDate>();
    record->DbFilename = key;
    record->FileDate = datFileDate;
    dates.Add(record, key);
}

std::shared_ptr<clsProblemReport> ClientSubs::GetProblemReport(qint32 lngQxNumber, const clsProjectConfiguration& project)
{
    return withErrorTag("ClientSubs:GetProblemReport ", [&] {
        try {
            clsProjectDB db; // its connection closes on every way out
            db.OpenDb(project.MdbPathname(), dbReadShared);
            auto report = db.GetQxData(lngQxNumber, project);
            db.CloseDb();
            return report;
        } catch (VanError& e) {
            // Every command on one report meets a damaged file here: it is
            // told with how it is made again.
            DbErr::TellDamage(e, project.MdbPathname(), project.Name);
            // Rethrows the caught object itself, so any change made to it through the reference e
            // reaches the caller.
            throw;
        }
    });
}

bool ClientSubs::IsClientServer()
{
    return Settings().gstrConnectionMode == u"web-client-server";
}
