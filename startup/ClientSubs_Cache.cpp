#include "startup/ClientSubs_Cache.h"

#include "core/Globals.h"

double ClientSubs::GetDbFileDate(const QString& strDbFilename)
{
    const auto* record = G().gcolDbFileDates.find(strDbFilename.toLower());
    return record && *record ? (*record)->FileDate : 0.0;
}

void ClientSubs::SetDbFileDate(const QString& strDbFilename, double datFileDate)
{
    const QString key = strDbFilename.toLower();
    auto& dates = G().gcolDbFileDates;
    if (dates.Exists(key))
        dates.Remove(key);
    auto record = std::make_shared<clsDbFileDate>();
    record->DbFilename = key;
    record->FileDate = datFileDate;
    dates.Add(record, key);
}
