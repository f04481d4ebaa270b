#pragma once

#include <QString>

// Attachments a committed save could not store whole on the server: their
// reports list them, so they are recorded (OwedWork) and sent again from the
// copy this workstation kept in its cache folder.
namespace OwedUploads {

// The attachment's server name, recorded before its upload goes out.
// Raises nothing (a record not written is logged).
void Owe(const QString& name, qint64 size);
// Confirmed whole on the server: no longer owed.
void Sent(const QString& name);
// Off the record without being sent: there is no copy to send.
void Dropped(const QString& name);
bool IsOwed(const QString& name);

// A new attachment of a save whose request is going out, copied to the kept
// copy: the server may store the report listing it and the answer be lost.
void AwaitSave(const QString& name, qint64 size);
// The save was not stored: an entry still awaiting it goes, with its copy.
void NotSaved(const QString& name);
bool IsAwaiting(const QString& name);

// Settles the uploads awaiting a save by the server's copy of their report
// (listed: owed; not listed: dropped silently; no answer: kept), then sends
// what is owed while connected, when the transport is free (nothing
// otherwise: the next synchronisation tries again), and tells the user once
// which attachments were sent late and which cannot be sent any more, their
// kept copy gone or changed. One that fails again stays owed. Raises only
// when the program ends.
void SendOwed();

} // namespace OwedUploads
