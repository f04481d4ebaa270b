#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What this workstation still owes the server after a step that went out:
// attachments of a committed save not yet stored whole there, and server
// locks that may still be held in this user's name. Kept in a file of
// its own in the cache folder, written durably before the first request of
// the work goes out and cleared once the server confirmed it, so a client
// killed at any point finishes it at its next start. Each cache is one
// workstation's: another computer of the same user owes nothing of it.
//
// One entry a line, CR LF, in the code page:
//   upload;SIZE;NAME   the cached file NAME ("SUBDIR\Attachments\7\x.txt"),
//                      SIZE bytes, goes up again from the copy kept
//   unlock;NAME        the lock NAME is given back (asked for first)
//   awaiting;SIZE;NAME as upload, once the save that lists it is known to
//                      be stored (a reader without this kind skips it)
//   kept;DIGEST;HELD;NAME
//                      of the upload or awaiting entry NAME: the SHA-256 of
//                      its kept copy as made (hex, empty when not known) and
//                      what the server held under NAME when the work became
//                      owed ("SIZE#yyyy-mm-dd hh:mm:ss#", empty for nothing);
//                      a reader without this kind skips it and sends by size
//   save;COUNT;MODE;LAST;DIGEST;USER;NAME
//                      of the awaiting entry NAME: the save it waits for
//                      (SaveId); its kept copy then stands apart from the
//                      report's attachment folder until the save is known.
//                      A reader without this kind skips it and takes the
//                      save as stored when the report lists the name
//   owner;TAG          the entries after it, up to the next owner line, are
//                      the work of the run TAG (OwedWorkRuns; empty: of no
//                      run); those before any owner line, as older versions
//                      write them, are of no running run
//   unanswered;SECONDS;NAME
//                      of the unlock entry NAME: its lock was asked for and
//                      the request got no answer, so the server may still
//                      carry it out; when that was cut, in seconds since
//                      1970 UTC (a reader without this kind gives the lock
//                      back at once)
//
// Each run acts only on its own entries and on those of runs no longer
// running (Read); the work another running run has under way is left to it.
//
// Only the names the program writes are read back (IsAttachmentName,
// IsLockName): any other line is left out and logged, so a line put into
// the file by hand or by another program never replaces or unlocks a file
// of its own choosing. A record larger than any the program writes is set
// aside as damaged.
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
    qint64 Unanswered = 0; // an unlock's: seconds since 1970 UTC of its unanswered lock request; 0 none
    QString Owner;     // the run that recorded it (OwedWorkRuns); empty for none
    SaveId Save;       // an awaiting upload's save; none for the other kinds
    // The same work, whichever run recorded it.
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

// The names the record holds, one rule for its writers and its reader.
// An attachment of a numbered report: "SUBDIR\Attachments\N\FILE".
bool IsAttachmentName(const QString& name);
// A server lock the program takes: a shared file's ("vantrel.key",
// "reports.cfg", "SUBDIR\SUBDIR.cfg", "SUBDIR\UserPrivileges.key"), the
// ".new" of each shared-file save ("setup.txt.new" among them), a report's
// record ("SUBDIR\18"), a save's upload ("SUBDIR\18.qxx", "SUBDIR\USER.qxx")
// and a copy's list ("SUBDIR\CopyList.txt").
bool IsLockName(const QString& name);

// No record the program writes is larger: what would make it so is not
// recorded (logged instead).
constexpr qint64 MaxRecordBytes = 1 << 20;

// The record's local path; empty while there is no cache folder.
QString Pathname();
// Where a damaged record is set aside, beside it.
QString DamagedPathname();

// The entries of a record; a line that is no whole entry of a name the
// program writes (cut, damaged, an unknown kind, a size that is no positive
// number, a foreign name) is left out, and given in dropped when asked for.
QList<Entry> Parse(const QByteArray& bytes, QStringList* dropped = nullptr);
QByteArray Format(const QList<Entry>& entries);

// The cache's record as this run may act on it: its own entries and those
// of runs no longer running; none when it is missing or cannot be read.
// Lines left out are logged and taken off the file; a record beyond
// MaxRecordBytes is logged and set aside unread.
QList<Entry> Read();
// Every entry, those of other running runs too: what is kept for them
// stays where it is.
QList<Entry> ReadAll();

// Adds (an upload of a name already there takes the new size, kind, digest
// and what was held: an upload awaiting its save becomes a plain one) or
// removes entries, names compared without regard to letter case, and puts
// the record on disk before returning. Both touch only what Read gives: an
// entry added is this run's (OwedWorkRuns::OwnTag), one of an ended run
// that it replaces becomes this run's, and another running run's entries
// of the same name stay as they are. They raise nothing: false when the
// record could not be written, which is logged, or the entry is none the
// record holds.
bool Add(const Entry& entry);
bool Remove(const Entry& entry);

} // namespace OwedWork
