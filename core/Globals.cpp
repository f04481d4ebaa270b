/*
 * Holds the two program-wide objects, each built on first use, and registers their resets with
 * ProgramState during static initialisation.
 */
#include "core/Globals.h"

#include "core/ProgramState.h"

ProgramSettings& Settings()
{
    static ProgramSettings s;
    return s;
}

void ResetSettings()
{
    Settings() = ProgramSettings{};
}

ProgramRun& RunState()
{
    static ProgramRun r;
    return r;
}

void ResetRunState()
{
    RunState() = ProgramRun{};
}

namespace {
const bool registered = ProgramState::AddReset(&ResetSettings) && ProgramState::AddReset(&ResetRunState);
} // namespace
