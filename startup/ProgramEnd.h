#pragma once

#include <functional>

// Ending the program at once after a server reply that leaves nothing to go
// on with. Start-up installs the orderly end of the running program; without
// one, the application's event loop is told to quit. Callers raise an error
// right after, so no work goes on with the reply.
namespace ProgramEnd {
using Handler = std::function<void()>;
void SetHandler(Handler handler);
void EndProgram();
} // namespace ProgramEnd
