#pragma once

class QApplication;

// The program from its start-up to the end of its event loop, on the
// application object made by the caller; the exit status.
namespace ProgramMain {

int Run(QApplication& app);

} // namespace ProgramMain
