#include "startup/ProgramEnd.h"

#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"

namespace {
bool& running()
{
    static bool r = false;
    return r;
}

struct Deferral {
    int scopes = 0;        // DeferEnd scopes alive
    bool endAsked = false; // an end waits for the last of them
};

Deferral& deferral()
{
    static Deferral d;
    return d;
}

bool& bySystem()
{
    static bool b = false;
    return b;
}
} // namespace

void ProgramEnd::EndProgram()
{
    RunState().gblnEndingProgram = true;
    // During start-up there is nothing to wait for: start-up ends at its
    // next check.
    if (deferral().scopes > 0 && running()) {
        deferral().endAsked = true;
        return;
    }
    Link().EndProgram();
}

void ProgramEnd::EndBySystem()
{
    bySystem() = true;
    EndProgram();
}

ProgramEnd::DeferEnd::DeferEnd()
{
    ++deferral().scopes;
}

ProgramEnd::DeferEnd::~DeferEnd()
{
    Deferral& d = deferral();
    if (--d.scopes > 0 || !d.endAsked)
        return;
    d.endAsked = false;
    if (!Ending())
        return;
    try {
        Link().EndProgram();
    } catch (...) {
        // The windows report their own errors; the end goes on as far as it can.
    }
}

bool ProgramEnd::Ending()
{
    return RunState().gblnEndingProgram;
}

bool ProgramEnd::EndingBySystem()
{
    return bySystem();
}

void ProgramEnd::CallOffEnd()
{
    if (!bySystem())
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
    Raise(ProgramErrorNumbers::ProgramEnding, QStringLiteral("The program is ending."));
}

void ProgramEnd::QuitAtOnce()
{
    if (!running())
        EndAtOnce();
    RunState().gblnEndingProgram = true;
    Link().EndProgramAtOnce();
    Raise(ProgramErrorNumbers::ProgramEnding, QStringLiteral("The program is ending."));
}

namespace {
const bool registered = ProgramState::AddReset([] {
    running() = false;
    deferral() = Deferral{};
    bySystem() = false;
});
} // namespace
