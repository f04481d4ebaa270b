#include "OwedStoreLeft.h"

#include "core/Globals.h"
#include "core/ProgramState.h"
#include "startup/OwedWork.h"

void LeaveEmptyOwedStore(const QString& cacheFolder)
{
    ProgramState::Reset();
    Settings().gstrDatabaseHome = cacheFolder;
    const OwedWork::Entry lock = OwedWork::Unlock(QStringLiteral("DEMO\\99.qxx"));
    OwedWork::Add(lock);
    OwedWork::Remove(lock);
    // Closed as at that run's end, its mark gone.
    ProgramState::Reset();
}
