#pragma once

#include <QString>

class VanError;

// A database of the cache that another process holds so that not even a
// reader gets in: another run of the program stopped in the middle of a
// change (Ctrl+Z), or another program that opened the file for itself.
// Every statement would wait out the connection's time-out and then fail
// with "database is locked", nothing said meanwhile; this looks first,
// briefly, and asks the user.
namespace HeldDatabase {

// How long the look waits for the holder before the user is asked.
constexpr int LookMilliseconds = 1000;

// True when a reader of the file has waited waitMs for another connection
// and is still kept out. A file that is missing, no plain file of the
// user's own, or no database is not held: its opening says what it is.
bool IsHeld(const QString& path, int waitMs = LookMilliseconds);
// The same for a writer: true when another connection keeps even the
// write lock from it for waitMs (a reader may still get in).
bool IsHeldForWriting(const QString& path, int waitMs = LookMilliseconds);

// Looks at the file; while it is held, the user is told which file of
// which project is held, and by what, and asked to retry or cancel. True
// once it can be read (or is not there), false when the user cancelled.
// writing: the command goes on to write it (a refresh brings it up to
// date), and is asked about a holder that keeps only writers out too.
bool AskWhileHeld(const QString& path, const QString& projectName, bool writing = false);

// The error of an opening given up while the file is held (the user's
// Cancel, or a write only tried): a "database is locked" failure of the
// engine, described for the user by the text given (with $File and
// $ProjectName).
[[noreturn]] void RaiseHeld(const QString& path, const QString& projectName, int textNumber = 10793);

// The engine's failure because another connection holds the file, raised
// here or by any statement that waited out its time-out.
bool IsHeldError(const VanError& e);

} // namespace HeldDatabase
