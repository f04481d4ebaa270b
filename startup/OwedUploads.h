#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "startup/OwedWork.h"

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class clsProblemReport;
class clsWebInterface;

// Attachments a committed save could not store whole on the server: their
// reports list them, so they are recorded (OwedWork) and sent again from the
// copy this workstation kept in its cache folder. Each entry is the work of
// one save request (its Work): what becomes of one save's file is told by
// what the server holds of that save, never by another save's entry of the
// same name.
namespace OwedUploads {

// The attachment's server name, owed by the save request's work, recorded
// before its upload goes out, with the digest of its kept copy and what the
// server held under the name when the work became owed, when known
// (HeldOnServer). A file an earlier save still owes under the name is this
// one's now: the server is to end with the later save's file. Raises nothing
// (a store not written is logged).
void Owe(const QString& work, const QString& name, qint64 size, const QByteArray& digest = {}, const QString& held = {});
// Confirmed whole on the server: no longer owed.
void Sent(const OwedWork::Entry& owed);
// Off the store without being sent: there is no copy to send, or no report
// that lists it.
void Dropped(const OwedWork::Entry& owed);
// Whether the work owes the upload; raises when the store cannot be read.
bool IsOwed(const QString& work, const QString& name);

// A new attachment of a save whose request is going out, recorded before its
// copy is made, with the save it waits for: the server may store the report
// listing it and the answer be lost. Its copy is kept apart (the entry's
// Copy): the report's folder may hold the file the report lists under that
// name now, and another save may await a file of the same name. The entry as
// recorded; none when it could not be (logged).
std::optional<OwedWork::Entry> AwaitSave(const QString& work, const QString& name, qint64 size,
                                         const QByteArray& digest, const QString& held, const OwedWork::SaveId& save,
                                         const QString& copy = {});
// The local path of an entry's kept copy; empty when it cannot be one.
QString CopyPath(const OwedWork::Entry& entry);
// The save was not stored: the entries of its work still awaiting it go,
// with their copies. Raises nothing: where the store cannot be read they
// stay, and a synchronisation settles them by the server's copy.
void NotSaved(const QString& work);
void NotSaved(const OwedWork::Entry& awaiting);
// Whether the work awaits the upload's save; raises when the store cannot be read.
bool IsAwaiting(const QString& work, const QString& name);
// The names of the attachments owed or awaiting their save, case folded,
// of every run on the cache folder: their kept copies stay where they are
// until they are sent. Raises when the store cannot be read.
QSet<QString> OwedNames();
// The save of the first of the works that awaits a file of the name's
// project and file name (its number given when the save was recorded may
// not be the one the server gave) is stored: its entry becomes owed under
// the name, its copy made before the save request put in the report's
// folder. True when that copy is there as recorded; false when there is no
// such entry or no such copy, or the store cannot be read (then the copy
// is to be made anew).
bool OweAwaited(const QStringList& works, const QString& name);
// The first of the works with an upload awaiting its save of the name's
// project and file name, as OweAwaited finds it; empty when none has.
// Raises when the store cannot be read.
QString AwaitingWork(const QStringList& works, const QString& name);

// Whether the server's copy of a report holds the save recorded: its
// history before the save unchanged, then the save by its user (the last
// transaction only with the report as sent).
bool HoldsTheSave(const OwedWork::SaveId& save, const clsProblemReport& copy);
// The digest of what a save sent that the server's copy shows while that
// save is its last: title, details, status, priority and the people.
QByteArray ReportDigest(const clsProblemReport& report);

// The digest the store keeps of a kept copy, read from the device's start.
QByteArray DigestOf(QIODevice& copy);
// What the server holds under the name, as the store keeps it: empty for
// nothing, else its size and date. Raises when the server does not say.
QString HeldOnServer(const QString& name, std::shared_ptr<clsWebInterface>& server);

// The folder of the project's cache folder where a kept copy that is not
// sent any more is put, so that no synchronisation removes it and no report
// opens it as its attachment: "Not Sent", then the report's number.
inline constexpr const char* NotSentFolder = "Not Sent";
// Where a copy of the file is set aside in folder: under its own name, or
// "NAME (2).EXT", "NAME (3).EXT" … while that is taken (a link too).
QString FreePathIn(const QString& folder, const QString& fileName);

// What became of a file a save sends at once (SendSaved).
struct SentNow {
    enum class Kind {
        Sent,     // whole on the server under its name
        Replaced, // another save stored a file under the name meanwhile, which stays; Copy is where the kept copy went
        Gone,     // its kept copy is gone or changed since it was made
        Owed,     // not sent now: still owed, sent by a later synchronisation
    } What = Kind::Owed;
    QString Copy;
};

// Sends a committed save's file right after the save, as SendOwed sends an
// owed one: only while the server holds under its name what it held when the
// save recorded it (asked again right before the swap), another save's file
// stored there meanwhile staying, and the kept copy set aside then. held is
// what the save read there, for a file the store could not record. Raises
// what the upload raises; the file is still owed then.
SentNow SendSaved(const QString& work, const QString& name, qint64 size, const QString& held,
                  std::shared_ptr<clsWebInterface>& server);

// Settles the uploads awaiting a save by the server's copy of their report,
// then sends what is owed unless working offline (a client whose connection
// was lost sends at the first synchronisation the server answers), when the
// transport is free (nothing otherwise: the next synchronisation tries
// again), and tells the user once which attachments were sent late and
// which were not and where their kept copies are.
//
// Nothing is given up on an absence: an entry goes unsent only on what the
// server was read to hold. An awaiting upload becomes owed when the report
// read holds its save and lists it, and goes when the report read holds no
// such save or when the server's checksums say the report does not exist
// ("0000"); an owed one goes, told, when the report read no longer lists it
// or does not exist, when its copy is gone or changed since it was made,
// or when the file under its name has been read twice to be another save's
// (which stays). A reply that does not hold the report, an empty one, an
// error or one odd answer leaves the entry for the next synchronisation.
//
// Of two saves' files of one name in one report, the later save's is what
// the server ends with: an owed file waits while a later save of the name
// awaits its answer, and goes unsent and untold once a later one is owed.
// A store that cannot be read or changed leaves all of it to the next
// synchronisation. Raises only when the program ends.
void SendOwed();

// SendOwed for the attachments of the reports of one project alone, under
// the caller's reservation of the transport (a copy of the reports is about
// to be made, and would be made without them): what every run on the cache
// folder owes of them goes up first; another running run's save still
// awaiting its answer is left to it. Gives the descriptions of those still
// owed or awaiting afterwards, of every run (a file sent whole now is not,
// even where the store could not take its entry off). Raises when the
// program ends, and when the store cannot be read (what is owed is then not
// known, and a copy made would be without it). beforeTelling runs before
// the user is told what was sent.
QStringList SendOwedOf(const QString& subdir, const QList<qint32>& numbers, std::shared_ptr<clsWebInterface>& server,
                       const std::function<void()>& beforeTelling = {});

} // namespace OwedUploads
