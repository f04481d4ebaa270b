#pragma once

#include "startup/ServerLocks.h"

#include <QString>

// The way a command changes a shared file on the server: lock it, bring the
// cached copy up to date and read it, change it, write the cached copy and
// replace the server's. Locking first means the change starts from the
// latest copy, so two administrators never overwrite each other's work.
namespace SharedFileEdits {

// True while connected; otherwise tells the user (3160, warning, under the
// title) that shared settings change only while connected, and false.
bool WarnUnlessConnected(const QString& title);
// Raises ErrNotConnected (3160) unless connected.
void RequireConnected();

// "vantrel.key": reserves the transport (3143 and not held when it is busy),
// locks the file, refreshes the cached copy and reads it into the globals.
// The lock returned is not held when the transport was busy or the lock was
// refused; an error on the way gives the lock back before it is raised.
ServerFileLock LockAndReadSystemConfiguration();

// A project's privilege file: reserved and locked; the privilege reader
// refreshes the cached copy itself.
ServerFileLock LockUserPrivileges(const QString& subdir);

// Replaces the server's copy of a cached file that the caller has written.
// Only while connected (ErrNotConnected). False when the server did not take
// it (the user has been told): the change is not saved, and the cached copy
// is fetched again at its next refresh rather than kept as if it were.
bool ReplaceSharedFile(const QString& dbFilename);

// Writes the loaded system configuration to the cached "vantrel.key" and
// replaces the server's copy, as ReplaceSharedFile.
bool SaveSystemConfiguration();

} // namespace SharedFileEdits
