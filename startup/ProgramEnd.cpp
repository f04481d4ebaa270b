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
    RunState().gblnEndingProgram = true;
    Link().EndProgram();
}

bool ProgramEnd::Ending()
{
    return RunState().gblnEndingProgram;
}

void ProgramEnd::CallOffEnd()
{
    RunState().gblnEndingProgram = false;
}

void ProgramEnd::EndAtOnce(int exitCode)
{
    RunState().gblnEndingProgram = true;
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

void ProgramEnd::QuitAtOnce()
{
    if (!running())
        EndAtOnce();
    RunState().gblnEndingProgram = true;
    Link().EndProgramAtOnce();
    Raise(ErrProgramEnding, QStringLiteral("The program is ending."));
}

namespace {
const bool registered = ProgramState::AddReset([] { running() = false; });
} // namespace
