#pragma once

#include <QList>
#include <QString>

// Program-wide state lives in a few module structs (Settings(), KEY::State(),
// FORMS() ...) and in hooks that the program fills in before start-up
// (Link(), the prompt, the connection window ...). Each module registers its
// state's reset and its hooks here, beside the state itself, so that
//   - tests start every case from the state a fresh program has, with one call;
//   - a test can check that the program's installation fills every hook.
// Register from a static initialiser in the file that owns the state:
//   const bool registered = ProgramState::AddReset(&ResetSettings);
namespace ProgramState {

using ResetFunction = void (*)();
using InstalledCheck = bool (*)();

// Registers how a module's state is put back as the program starts.
bool AddReset(ResetFunction reset);
// Registers a hook the program's installation must fill: its name and a test
// whether it holds something other than its default.
bool AddHook(const char* name, InstalledCheck installed);

// Puts every registered state back as a fresh program has it, hooks included.
void Reset();

struct Hook {
    QString name;
    InstalledCheck installed = nullptr;
};
// Every registered hook, in the order of registration.
QList<Hook> Hooks();

} // namespace ProgramState
