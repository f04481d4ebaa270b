/*
 * Holds the taken names in one collection shared by the whole process, where adding a name already
 * present throws; MutexTryLock turns that into False, and the other locking calls build on it.
 */
#include "core/Mutex.h"

#include "core/Collection.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"

namespace {
Collection<QString>& heldLocks()
{
    // Built on the first call, so use during static initialisation does not depend on the order of
    // the source files.
    static Collection<QString> held;
    return held;
}

QString inUseText(const QString& name)
{
    return Local::ResolveLocString(7600, {QStringLiteral("$Resource"), name});
}
} // namespace

bool Mutex::MutexTryLock(const QString& name)
{
    try {
        heldLocks().Add(name, name);
        return true;
    } catch (...) {
        return false;
    }
}

bool Mutex::MutexLock(const QString& name)
{
    if (!MutexTryLock(name))
        Raise(ErrLockTaken, inUseText(name));
    return true;
}

bool Mutex::MutexLockOrWarn(const QString& name, const QString& title)
{
    if (MutexTryLock(name))
        return true;
    UserPrompt::current().msgBox(inUseText(name), Vb::vbExclamation, title);
    RunState().gblnStopUpdate = true;
    return false;
}

void Mutex::MutexUnlock(const QString& name)
{
    Collection<QString>& held = heldLocks();
    if (held.Exists(name))
        held.Remove(name);
}

void Mutex::ResetHeldLocks()
{
    heldLocks().Clear();
}

namespace {
// Initialising this constant is what registers the reset, before any test can ask for it.
const bool registered = ProgramState::AddReset(&Mutex::ResetHeldLocks);
} // namespace
