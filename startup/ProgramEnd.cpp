#include "startup/ProgramEnd.h"

#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/LinkServices.h"

namespace {
bool& running()
{
    static bool r = false;
    return r;
}
} // namespace

void ProgramEnd::EndProgram()
{
    G().gblnEndingProgram = true;
    Link().EndProgram();
}

bool ProgramEnd::Ending()
{
    return G().gblnEndingProgram;
}

void ProgramEnd::CallOffEnd()
{
    G().gblnEndingProgram = false;
}

void ProgramEnd::EndAtOnce(int exitCode)
{
    G().gblnEndingProgram = true;
    throw EndNow{exitCode};
}

void ProgramEnd::SetRunning(bool r)
{
    running() = r;
}

bool ProgramEnd::Running()
{
    return running();
}

void ProgramEnd::Quit()
{
    if (!running())
        EndAtOnce();
    EndProgram();
    Raise(ErrProgramEnding, QStringLiteral("The program is ending."));
}

namespace {
const bool registered = ProgramState::AddReset([] { running() = false; });
} // namespace
