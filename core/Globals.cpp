#include "core/Globals.h"

#include "core/ProgramState.h"

namespace {
Globals& instance()
{
    static Globals g;
    return g;
}
} // namespace

Globals& G()
{
    return instance();
}

void ResetGlobals()
{
    instance() = Globals{};
}

namespace {
const bool registered = ProgramState::AddReset(&ResetGlobals);
} // namespace
