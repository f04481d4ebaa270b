#include "core/ProgramState.h"

namespace {

// Built on first use: registrations run during static initialisation, in
// whatever order the objects are linked.
QList<ProgramState::ResetFunction>& resets()
{
    static QList<ProgramState::ResetFunction> r;
    return r;
}

QList<ProgramState::Hook>& hooks()
{
    static QList<ProgramState::Hook> h;
    return h;
}

} // namespace

bool ProgramState::AddReset(ResetFunction reset)
{
    if (!resets().contains(reset))
        resets().append(reset);
    return true;
}

bool ProgramState::AddHook(const char* name, InstalledCheck installed)
{
    hooks().append({QString::fromLatin1(name), installed});
    return true;
}

void ProgramState::Reset()
{
    for (const ResetFunction reset : resets())
        reset();
}

QList<ProgramState::Hook> ProgramState::Hooks()
{
    return hooks();
}
