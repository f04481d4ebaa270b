#pragma once

// Everything the running program installs before start-up: the prompt and
// its windows, the connection window, the support window, the orderly end,
// the splash, and the services the data model and the cache reach through
// their hooks.
namespace ProgramWindows {

void Install();

} // namespace ProgramWindows
