/*
 * Keeps the data model's shared state in one object built on first use and registers the reset
 * that empties it.
 */
#include "model/GLOBAL.h"

#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/StatusCodes.h"

qint16 GLOBAL::StatusToNumber(QString statusName)
{
    for (qint16 n = StatusCodes::New; n <= StatusCodes::Closed; ++n)
        if (statusName == UTIL::StatusName(n))
            return n;
    return 0;
}

namespace {
GlobalState& instance()
{
    static GlobalState s;
    return s;
}
} // namespace

GlobalState& GLB()
{
    return instance();
}

void ResetGlobalState()
{
    // Assigning in place keeps references from GLB() valid; StandardFields() then raises until the
    // table is set again.
    instance() = GlobalState{};
}

const StandardFieldCollection& StandardFields()
{
    if (!GLB().gcolStandardFields)
        Raise(VbErr::ObjectNotSet);
    return *GLB().gcolStandardFields;
}

namespace {
const bool registered = ProgramState::AddReset(&ResetGlobalState);
} // namespace
