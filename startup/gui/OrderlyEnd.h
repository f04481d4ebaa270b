#pragma once

class QGuiApplication;

// The program's end after a server reply that leaves nothing to go on with:
// every visible window is closed as the Exit command closes them, so report
// windows ask about unsaved edits first; a window the user keeps open calls
// the end off. During start-up nothing is closed here: start-up sees the
// request and ends at once.
namespace OrderlyEnd {

void EndProgram();
// Closes every visible window; false (and the end called off) when one stays
// open. False too while a report window's command runs: the end comes again
// once that has ended. Without ask (the system's end) no window is asked and
// none may stay open: report windows go unsaved, their record locks given
// back, and a window that cannot close yet is tried again shortly.
bool CloseWindows(bool ask = true);
// Ends the process at once: no window is asked, nothing is saved.
[[noreturn]] void EndAtOnce();
// Makes these the program's ends for the server link and the data model.
void Install();

// The system asks the program to end and nobody can be asked (SIGTERM,
// SIGINT, SIGHUP, a session end that allows no questions): every window
// closes unasked, typing unsaved (nothing is stored without its Save), each
// record lock given back while the transport still sends; no request waits
// past a few seconds. Dialogs and boxes are cancelled as their Esc cancels
// them, also those that come up later, so that a command holding the end up
// unwinds and gives its locks back. During start-up, start-up ends as at
// its Cancel. A second request while ending changes nothing. With signal,
// the process ends by a bound even when something still waits, exit status
// 128 + signal: while the event loop runs, with the settings file written;
// else by the signal handler's own bound.
void EndBySystem(int signal = 0);

// The desktop session's end request, as the session manager gives it.
class SessionEndRequest {
public:
    virtual ~SessionEndRequest() = default;
    // True once the user may be asked (the manager may make the program
    // wait for its turn).
    virtual bool allowsInteraction() = 0;
    // Stops the session's end; only after the user has been asked.
    virtual void cancel() = 0;
};
// The session manager asks the program to commit its data: where questions
// are allowed, the program ends as File > Exit does, a window the user keeps
// open cancelling the session's end; where none is, nothing happens (a
// checkpoint of the session asks the same way), and the session's end comes
// as the manager's quit or a signal, both ending as EndBySystem.
void SessionEnds(SessionEndRequest& request);

// The session manager's end request goes to SessionEnds.
void InstallSessionEnd(QGuiApplication& app);
// The system's ends for the running program: the signals and the session
// manager's end request.
void InstallSystemEnds(QGuiApplication& app);
// After the event loop: what the system's end still owes (server locks
// owed) goes back; the exit status.
int Finish(int status);

} // namespace OrderlyEnd
