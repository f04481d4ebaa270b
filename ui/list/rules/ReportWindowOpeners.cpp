/*
 * Keeps the one set of report window hooks, built on first use so that static initialization order
 * does not matter, and registers its reset and hook test.
 */
#include "ui/list/rules/ReportWindowOpeners.h"

#include "core/ProgramState.h"

namespace {
ReportWindowOpeners& instance()
{
    static ReportWindowOpeners openers;
    return openers;
}
} // namespace

ReportWindowOpeners& REPORTWINDOWS()
{
    return instance();
}

void ResetReportWindowOpeners()
{
    instance() = ReportWindowOpeners{};
}

namespace {
const bool registered =
    ProgramState::AddReset(&ResetReportWindowOpeners) &&
    ProgramState::AddHook("REPORTWINDOWS().ShowInViewMode", [] { return bool(instance().ShowInViewMode); });
} // namespace
