#pragma once

#include "startup/Interface.h"
#include "startup/ServerLocks.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The way a command changes a shared file on the server: lock it, bring the
// cached copy up to date and read it, change it, write the cached copy and
// replace the server's. Locking first means the change starts from the
// latest copy, so two administrators never overwrite each other's work.
namespace SharedFileEdits {

// True while connected; otherwise tells the user (3160, warning, under the
// title) that shared settings change only while connected, and false.
bool WarnUnlessConnected(const QString& title);
// Raises NotConnected (9045, message 3160) unless connected.
void RequireConnected();

// "vantrel.key": reserves the transport (3143 and not held when it is busy),
// locks the file, refreshes the cached copy and reads it into the globals.
// The lock returned is not held when the transport was busy or the lock was
// refused; an error on the way gives the lock back before it is raised.
ServerFileLock LockAndReadSystemConfiguration();

// A project's privilege file: reserved and locked; the privilege reader
// refreshes the cached copy itself.
ServerFileLock LockUserPrivileges(const QString& subdir);

// The system's user list as the server holds it now in place of the loaded
// one: the cached "vantrel.key" refreshed (its length held against the
// server's) and read; nothing else of the loaded configuration changes. A
// user list read at start-up lacks the users added since.
void RefreshSystemUsers();

// The cached copy of a shared file as it stood before a command changed it.
class CachedCopy {
public:
    // Reads the copy (a relative name below the cache folder); a copy that is
    // there but cannot be read raises, before anything has changed.
    explicit CachedCopy(const QString& dbFilename);
    // Whether the server's file holds the copy's every byte, for a copy read
    // from the server's of that date (from) while connected; any other copy
    // has nothing to be held against, and is. A server file that is what a
    // replace of this client sent, whose answer never came, counts as the copy.
    bool IsServers(double from, WebInterfacePtr& server) const;
    // Clears the copy's recorded date, then puts the copy back as it was (one
    // that was not there is removed). Raises when it cannot be put back; the
    // cleared date then has the next refresh fetch the server's copy.
    void PutBack() const;

private:
    QString m_dbFilename;
    std::optional<QByteArray> m_bytes;
};

// The cached copy was made afresh because the server could not give its own,
// or a dialog found none to read: a change of it replaces (or deletes) the
// server's copy only while the server has none.
void StartWithoutServerCopy(const QString& dbFilename);

// True when the server's copy of a shared file is no longer the one the
// cached copy was read from (its server date differs from the recorded one,
// or, after a save the server did not take, from the one that save started
// from, or the server no longer has the file), or when a copy made afresh
// (StartWithoutServerCopy, which forgets the date of any copy read before)
// meets a server copy. False offline, while the server's database is being
// updated, for a copy made afresh while the server has none, and for any
// other copy with no server date. A server copy that is exactly what a replace of this
// client sent, whose answer never came, is no change: the next change goes
// on from it.
bool ServerCopyChanged(const QString& dbFilename, WebInterfacePtr& server);

// Tells the user that the server's copy changed since the cached one was read
// and nothing was saved (9990).
void TellChangedMeanwhile(const QString& dbFilename);

// Writes the cached copy of a shared file with write and replaces the
// server's copy with it; offline only the cached copy is written. A server
// copy changed since the cached one was read is not replaced: nothing is
// written, the user is told (9990) and the result is false. So is one that
// no longer holds the cached copy's bytes under the same date (the copy
// damaged in place, or the server's changed under that date): the cached
// copy's date is cleared too, and the next refresh fetches the server's. When the
// server's copy was not replaced, refused (false; the user has been told) or
// the transfer failed (raised again), the cached copy is put back as it was
// and its date cleared: the cache never holds a change the server does not
// have as if it were the server's. An upload or swap that failed while the
// server's copy came to hold what was sent (a swap made whose answer came
// garbled) is a save, and the result is true. A swap asked for whose answer
// was lost raises its error with message 9992 before the description: the
// change may or may not be on the server (a window whose button is not OK
// names its own message in lostAnswerText). The cached copy's date is cleared in the
// settings file before the copy is written, and after a replace it is the
// server's new one: a copy the server never confirmed is not kept by its
// date at the next start. Errors keep the sources of their steps.
bool WriteAndReplace(const QString& dbFilename, const std::function<void()>& write, qint32 lostAnswerText = 9992);

// Only while connected (NotConnected): writes the loaded system
// configuration to the cached "vantrel.key" and replaces the server's copy,
// as WriteAndReplace.
bool SaveSystemConfiguration(qint32 lostAnswerText = 9992);

} // namespace SharedFileEdits
