#pragma once

#include <chrono>
#include <functional>

class QObject;

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, kill, Ctrl+C in the
// starting terminal) reach the program as a call on its own thread, from its
// event loop: the handler only writes the signal's number into a pipe, and
// a socket notifier on the pipe's other end makes the call.
namespace EndSignals {

// Installs the handlers; onSignal runs in context's thread with the number.
// The first signal also starts bound: the process is gone by then, with
// status 128 + that signal, whatever its threads are doing, since a wait
// that keeps the event loop from running must not hold the system's end up.
void Install(QObject* context, std::function<void(int signal)> onSignal, std::chrono::seconds bound);

} // namespace EndSignals
