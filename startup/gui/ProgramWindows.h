#pragma once

// The one place where the running program installs everything before
// start-up: the prompt and its windows, the connection window, the support
// window, the orderly end, the splash, and the services the data model, the
// cache and the list window reach through their hooks. A new hook is
// registered beside its state (ProgramState::AddHook) and installed here; a
// test checks that the installation leaves none at its default.
namespace ProgramWindows {

void Install();

} // namespace ProgramWindows
