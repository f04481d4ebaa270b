#pragma once

#include <QtGlobal>

// Ending the program after a server reply or a start-up check that leaves
// nothing to go on with. The orderly end itself is the data model's EndProgram
// hook, which the program installs; this module marks the program as ending,
// so errors of work still unwinding are no longer shown, and leaves start-up
// at once when the end is asked for before the first window is open.
namespace ProgramEnd {

// Marks the program as ending and runs the installed orderly end, or, while
// a DeferEnd lives, leaves it to the last one to end.
void EndProgram();
// The system's end (a signal, the desktop session's quit): as EndProgram,
// but nobody may be asked and nothing calls it off. During start-up,
// start-up ends at its next check as its Cancel ends it.
void EndBySystem();
// True once the end was asked for (until it is called off).
bool Ending();
// True once the system's end has begun: a window or dialog that would ask
// before it closes closes unasked, storing nothing.
bool EndingBySystem();
// The user kept a window open: the program goes on. Not after the system's end.
void CallOffEnd();

// Work that must unwind before the windows can be closed, such as a timed
// update, whose list windows refuse to close while their menus are off. An
// end asked for meanwhile marks the program as ending at once, so the work
// stops quietly without error windows, and the orderly end follows when the
// last such scope ends. Report windows are asked about their edits then, as
// at any end, with the transport free for a save. The system's end does not
// wait for the user meanwhile: the window layer cancels the scope's dialogs
// and stops its synchronisation, so that the work unwinds.
class DeferEnd {
public:
    DeferEnd();
    ~DeferEnd();
    DeferEnd(const DeferEnd&) = delete;
    DeferEnd& operator=(const DeferEnd&) = delete;
};

// Thrown to leave start-up at once: nothing more is shown or saved. Not a
// VanError, so no error chain stops it on its way to main.
struct EndNow {
    int exitCode = 0;
};
[[noreturn]] void EndAtOnce(int exitCode = 0);

// Start-up sets this once the first window is open; until then ending means
// leaving start-up at once.
void SetRunning(bool running);
bool Running();
// Ends the program from wherever it is: at once during start-up (EndNow),
// else in the orderly way, raising ProgramEnding (9040) so that callers
// stop quietly.
[[noreturn]] void Quit();
// Ends the program from wherever it is, at once: during start-up as Quit
// does, later without asking any window (one the user keeps open cannot call
// it off) and without saving anything. Raises ProgramEnding should the
// installed end return.
[[noreturn]] void QuitAtOnce();

} // namespace ProgramEnd
