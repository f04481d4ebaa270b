/*
 * Keeps one shared ReportWindowOpeners, built on first use; a reset replaces its contents in
 * place.
 */
#include "ui/list/ReportWindowOpeners.h"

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
