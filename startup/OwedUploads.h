#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "startup/OwedWork.h"

#include <functional>
#include <memory>

class QIODevice;
class clsProblemReport;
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
// With the save it waits for, its copy is kept apart (AwaitingCopy): the
// report's folder may hold the file the report lists under that name now.
void AwaitSave(const QString& name, qint64 size, const QByteArray& digest = {}, const QString& held = {},
               const OwedWork::SaveId& save = {});
// Where the copy of an upload awaiting its save is kept until the save is
// known: "Awaiting Save", the report's number and the file, in the project's
// cache folder. Empty when the name cannot be one.
QString AwaitingCopy(const QString& name);
inline constexpr const char* AwaitingFolder = "Awaiting Save";
// The save was not stored: an entry still awaiting it goes, with its copy.
void NotSaved(const QString& name);
bool IsAwaiting(const QString& name);
// The names of the attachments owed or awaiting their save, case folded,
// of every run on the cache folder: their kept copies stay where they are
// until they are sent.
QSet<QString> OwedNames();
// The entry of an attachment awaiting its save becomes owed as it was
// recorded, its copy made before the save request put in the report's
// folder. True when that copy is there as recorded; false when there is no
// such entry or no such copy (then the copy is to be made anew).
bool OweAwaited(const QString& name);

// Whether the server's copy of a report holds the save recorded: its
// history before the save unchanged, then the save by its user (the last
// transaction only with the report as sent).
bool HoldsTheSave(const OwedWork::SaveId& save, const clsProblemReport& copy);
// The digest of what a save sent that the server's copy shows while that
// save is its last: title, details, status, priority and the people.
QByteArray ReportDigest(const clsProblemReport& report);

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

// SendOwed for the attachments of the reports of one project alone, under
// the caller's reservation of the transport (a copy of the reports is about
// to be made, and would be made without them). Gives the descriptions of
// those still owed or awaiting afterwards. Raises only when the program ends.
// beforeTelling runs before the user is told what was sent.
QStringList SendOwedOf(const QString& subdir, const QList<qint32>& numbers, std::shared_ptr<clsWebInterface>& server,
                       const std::function<void()>& beforeTelling = {});

} // namespace OwedUploads
