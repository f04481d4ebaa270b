#include "startup/ProgramEnd.h"

#include <QCoreApplication>

namespace {
ProgramEnd::Handler& handler()
{
    static ProgramEnd::Handler h;
    return h;
}
} // namespace

void ProgramEnd::SetHandler(Handler h)
{
    handler() = std::move(h);
}

void ProgramEnd::EndProgram()
{
    if (handler())
        handler()();
    else if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}
