#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

class QIODevice;
class clsWebInterface;

// Attachments a committed save could not store whole on the server: their
// reports list them, so they are recorded (OwedWork) and sent again from the
// copy this workstation kept in its cache folder.
namespace OwedUploads {

// The attachment's server name, recorded before its upload goes out, with
// the digest of its kept copy and what the server held under the name when
// the work became owed, when known (HeldOnServer). Raises nothing (a record
// not written is logged).
void Owe(const QString& name, qint64 size, const QByteArray& digest = {}, const QString& held = {});
// Confirmed whole on the server: no longer owed.
void Sent(const QString& name);
// Off the record without being sent: there is no copy to send.
void Dropped(const QString& name);
bool IsOwed(const QString& name);

// A new attachment of a save whose request is going out, copied to the kept
// copy: the server may store the report listing it and the answer be lost.
void AwaitSave(const QString& name, qint64 size, const QByteArray& digest = {}, const QString& held = {});
// The save was not stored: an entry still awaiting it goes, with its copy.
void NotSaved(const QString& name);
bool IsAwaiting(const QString& name);
// The names of the attachments owed or awaiting their save, case folded,
// of every run on the cache folder: their kept copies stay where they are
// until they are sent.
QSet<QString> OwedNames();
// The entry of an attachment awaiting its save becomes owed as it was
// recorded (its copy made before the save request). False when there is none.
bool OweAwaited(const QString& name);

// The digest the record keeps of a kept copy, read from the device's start.
QByteArray DigestOf(QIODevice& copy);
// What the server holds under the name, as the record keeps it: empty for
// nothing, else its size and date. Raises when the server does not say.
QString HeldOnServer(const QString& name, std::shared_ptr<clsWebInterface>& server);

// The folder of the project's cache folder where a kept copy that is not
// sent any more is put, so that no synchronisation removes it and no report
// opens it as its attachment: "Not Sent", then the report's number.
inline constexpr const char* NotSentFolder = "Not Sent";

// Settles the uploads awaiting a save by the server's copy of their report
// (listed: owed; not listed: dropped silently; no answer: kept), then sends
// what is owed unless working offline (a client whose connection was lost
// sends at the first synchronisation the server answers), when the
// transport is free (nothing otherwise: the next synchronisation tries
// again), and tells the user once which attachments were sent late and
// which were not and where their kept copies are: the copy gone or changed
// since it was made, another save's file stored under the name meanwhile
// (which stays), or the report deleted or no longer listing the file. One
// that fails again stays owed. Raises only when the program ends.
void SendOwed();

} // namespace OwedUploads
