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

// Sends what is owed while connected, when the transport is free (nothing
// otherwise: the next synchronisation tries again), and tells the user once
// which attachments were sent late and which cannot be sent any more, their
// kept copy gone or changed. One that fails again stays owed. Raises only
// when the program ends.
void SendOwed();

} // namespace OwedUploads
