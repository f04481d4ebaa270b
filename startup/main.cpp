/*
 * Builds the application object, then returns ProgramMain's result as exit code.
 */
#include "startup/gui/ProgramApplication.h"
#include "startup/gui/ProgramMain.h"

int main(int argc, char** argv)
{
    ProgramApplication app(argc, argv);
    return ProgramMain::Run(app);
}
