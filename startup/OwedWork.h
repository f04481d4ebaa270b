#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class VanError;

// What this workstation still owes the server after a step that went out:
// attachments of a save not yet stored whole there, and server locks that
// may still be held in this user's name. Kept in a small database of its own
// in the cache folder (StorePathname), each change one transaction, written
// before the first request of the work goes out and cleared once the server
// confirmed it, so a client killed at any point finishes it at its next
// start, and two runs on one cache folder (a second start on the same
// settings file) change it at the same moment without losing anything. Each
// cache is one workstation's: another computer of the same user owes nothing
// of it.
//
// Each upload belongs to the work of one save request (Entry::Work), never
// to a file name alone: a second edit of a name already owed records its own
// entry with its own kept copy, and what ends one save's work (its refusal,
// its settling, its send) ends no other's. Unlocks are known by their lock's
// name and the run that holds them.
//
// Each run acts only on its own entries and on those of runs no longer
// running (Read); the work another running run has under way is left to it.
//
// Only entries of the names the program writes are read back
// (IsAttachmentName, IsLockName): any other is left out and logged, so an
// entry put there by hand or by another program never replaces or unlocks a
// file of its own choosing.
//
// An earlier version kept the same work as lines of a file (Pathname): read
// once, at the first use, its entries are carried over into the store in one
// transaction and the file goes after the commit. Its lines, CR LF, in the
// code page:
//   upload;SIZE;NAME   the cached file NAME ("SUBDIR\Attachments\7\x.txt"),
//                      SIZE bytes, goes up again from the copy kept
//   unlock;NAME        the lock NAME is given back (asked for first)
//   awaiting;SIZE;NAME as upload, once the save that lists it is known to
//                      be stored
//   kept;DIGEST;HELD;NAME
//                      of the upload or awaiting entry NAME: the SHA-256 of
//                      its kept copy as made (hex, empty when not known) and
//                      what the server held under NAME when the work became
//                      owed ("SIZE#yyyy-mm-dd hh:mm:ss#", empty for nothing)
//   save;COUNT;MODE;LAST;DIGEST;USER;NAME
//                      of the awaiting entry NAME: the save it waits for
//                      (SaveId); its kept copy then stands apart from the
//                      report's attachment folder until the save is known
//   owner;TAG          the entries after it, up to the next owner line, are
//                      the work of the run TAG (OwedWorkRuns; empty: of no
//                      run); those before any owner line are of no running run
//   unanswered;SECONDS;NAME
//                      of the unlock entry NAME: its lock was asked for and
//                      the request got no answer, so the server may still
//                      carry it out; when that was cut, in seconds since
//                      1970 UTC
namespace OwedWork {

// The save an awaiting upload waits for: a report that lists the name does
// not say that this save stored it (the name may have been listed before,
// or the save not made). The report's history before the save, Count
// transactions with the last at Last ("#yyyy-mm-dd hh:mm:ss#"; for a new
// report 0 and its origination date), the action and the user of the save,
// and the digest of the report as sent (OwedUploads::ReportDigest).
struct SaveId {
    qint32 Count = -1; // -1: none recorded (an earlier version's entry)
    qint16 Mode = 0;
    QString Last;
    QByteArray Report; // hex
    QString User;
    bool Known() const { return Count >= 0; }
    bool operator==(const SaveId&) const = default;
};

struct Entry {
    enum class Kind { Upload, Unlock, Awaiting };
    Kind What = Kind::Upload;
    QString Name;      // as the server names it, "\" between folders
    qint64 Size = 0;   // an upload's length
    QByteArray Digest; // an upload's kept copy (hex); empty when not known
    QString Held;      // an upload's name on the server before; empty for nothing
    // An unlock's: seconds since 1970 UTC of its last lock request that may
    // still be carried out (sent and not answered yet, or cut); 0 none.
    qint64 Unanswered = 0;
    QString Owner;     // the run that recorded it (OwedWorkRuns); empty for none
    SaveId Save;       // an awaiting upload's save; none for the other kinds
    // An upload's: the save request whose work it is (NewWork). Empty for an
    // unlock, and in an entry given to Add or Remove by its name alone.
    QString Work;
    // An upload's kept copy, a name under the cache folder as Name is: the
    // attachment's own place once owed, a place apart while it awaits its
    // save (AwaitingCopyName). Empty for an unlock; Add fills it in.
    QString Copy;
    // Its place in the order the work was recorded in; 0 until recorded.
    qint64 Id = 0;
    // The same work, whichever run recorded it and wherever it stands.
    bool operator==(const Entry& other) const
    {
        return What == other.What && Name == other.Name && Size == other.Size && Digest == other.Digest
            && Held == other.Held && Unanswered == other.Unanswered && Save == other.Save;
    }
};

Entry Upload(const QString& name, qint64 size, const QByteArray& digest = {}, const QString& held = {});
Entry Unlock(const QString& name, qint64 unanswered = 0);
Entry Awaiting(const QString& name, qint64 size, const QByteArray& digest = {}, const QString& held = {},
               const SaveId& save = {});

// The names the store holds, one rule for its writers and its readers.
// An attachment of a numbered report: "SUBDIR\Attachments\N\FILE".
bool IsAttachmentName(const QString& name);
// A server lock the program takes: a shared file's ("vantrel.key",
// "reports.cfg", "SUBDIR\SUBDIR.cfg", "SUBDIR\UserPrivileges.key"), the
// ".new" of each shared-file save ("setup.txt.new" among them), a report's
// record ("SUBDIR\18"), a save's upload ("SUBDIR\18.qxx", "SUBDIR\USER.qxx")
// and a copy's list ("SUBDIR\CopyList.txt").
bool IsLockName(const QString& name);

// A new id for the work of one save request: 16 lower-case hex digits.
QString NewWork();
bool IsWork(const QString& work);

// The folder of a project's cache folder where the kept copy of an upload
// awaiting its save stands apart.
inline constexpr const char* AwaitingFolder = "Awaiting Save";
// Where that copy stands: "SUBDIR\Awaiting Save\N\FILE" for the name
// "SUBDIR\Attachments\N\FILE", with the work's id before the file when
// given (another work's copy stands in the first place). Empty when the
// name is no attachment's.
QString AwaitingCopyName(const QString& name, const QString& work = {});

// No store the program writes holds more than a record of this many bytes
// would: what would make it larger is not recorded (logged instead), and a
// record of an earlier version that is larger is set aside unread.
constexpr qint64 MaxRecordBytes = 1 << 20;

// The store's local path; empty while there is no cache folder.
QString StorePathname();
// The record an earlier version kept; carried over at the first use.
QString Pathname();
// Where a damaged record is set aside, beside it.
QString DamagedPathname();

// The entries of a record of an earlier version; a line that is no whole
// entry of a name the program writes (cut, damaged, an unknown kind, a size
// that is no positive number, a foreign name) is left out, and given in
// dropped when asked for.
QList<Entry> Parse(const QByteArray& bytes, QStringList* dropped = nullptr);
// Entries as such a record holds them.
QByteArray Format(const QList<Entry>& entries);

// A store that cannot be used is never taken for one that holds nothing:
// each reader below raises then (a VanError whose description says why and
// names the file), and so does Put. Its number tells the caller what to do:
// ProgramErrorNumbers::OwedWorkHeld while another run of the program holds
// the store without going on with its change (RetryWhenHeld asks the user),
// VbErr::DiskFull where its disk has no room, another for any other cause.
// No wait on another run's change outlasts a moment once that run stops
// changing the store; reads wait on no change at all.
//
// A store that can never be used is set aside beside itself, and a new one
// begun, at the first use that finds it so; the user is told once, with
// the reason and where it lies (AsideName):
// - one that is no database, is damaged, or has another layout: what can
//   be read of its entries is carried over into the new one;
// - one that is no plain file (a link, a folder), or beside which the
//   engine's own files are not: nothing is read through it;
// - one that another account owns, or beside which the engine's files are
//   another account's: it is not the user's memory, and nothing of it is
//   taken over.
// One that cannot be set aside is refused, the error naming it.

// The store as this run may act on it: its own entries and those of runs
// no longer running, in the order they were recorded, an unlock several
// runs left once; none when there is no store. Entries left out are logged
// and taken off the store (when it can be changed now).
QList<Entry> Read();
// Every entry, those of other running runs too: what is kept for them
// stays where it is.
QList<Entry> ReadAll();
// Every entry of the store in another cache folder, read only.
QList<Entry> ReadAllIn(const QString& cacheFolder);

// Adds an entry, or changes the one of its work: an upload of the same work
// and name (an upload awaiting its save that becomes owed keeps its place in
// the order), an unlock of the same name. An entry given by its name alone
// (no Work) takes the place of the first entry of that name and kind. Only
// what Read gives is changed: an entry added is this run's
// (OwedWorkRuns::OwnTag), one of an ended run that it replaces becomes this
// run's, and another running run's entries stay as they are. The entry as
// recorded, with its place in the order and its kept copy's place; none
// when the entry is none the store holds, or would make it larger than a
// record (logged). Raises when the store cannot be written.
std::optional<Entry> Put(const Entry& entry);
// Put, its failure logged: false when not recorded.
bool Add(const Entry& entry);
// Removes the entry of the same work (an upload's Work and Name, an
// unlock's name; by its name alone all of that name and kind), of this run
// or an ended one. False when the store could not be written (logged).
bool Remove(const Entry& entry);
// Takes entries off by their place in the order, whichever run recorded
// them: work another run's step has left and this run has finished.
bool RemoveRecorded(const QList<Entry>& entries);
// Raises, as a change would, when the store cannot be changed now (another
// run holds it): work whose entries would stay behind once done, sent
// again and told again, is not started.
void CheckChangeable();
// Puts one entry and takes others off in one transaction: either both
// happen or neither. None when not done (logged).
std::optional<Entry> Replace(const Entry& entry, const QList<Entry>& off);

// Whether to try a step on the store again after its error: only while
// another run holds the store (OwedWorkHeld) and the user answers Retry to
// the error's text followed by ifCancelled (what Cancel leaves undone); the
// next try then waits a moment for that run again.
bool RetryWhenHeld(const VanError& error, const QString& ifCancelled, const QString& title);

// The name a store set aside takes beside the store, for the reason it
// was: "damaged", "not-a-file" or "another-account" after the store's own
// name, then ".2", ".3" ... when that name is taken.
QString AsideName(const QString& reason, int number = 1);

} // namespace OwedWork
