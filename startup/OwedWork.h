#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What this workstation still owes the server after a step that went out:
// attachments of a committed save not yet stored whole there, and one-step
// server locks that may still be held in this user's name. Kept in a file of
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
namespace OwedWork {

struct Entry {
    enum class Kind { Upload, Unlock, Awaiting };
    Kind What = Kind::Upload;
    QString Name;    // as the server names it, "\" between folders
    qint64 Size = 0; // an upload's length
    bool operator==(const Entry&) const = default;
};

Entry Upload(const QString& name, qint64 size);
Entry Unlock(const QString& name);
Entry Awaiting(const QString& name, qint64 size);

// The record's local path; empty while there is no cache folder.
QString Pathname();

// The entries of a record; a line that is no whole entry (cut, damaged, an
// unknown kind, a size that is no positive number) is left out.
QList<Entry> Parse(const QByteArray& bytes);
QByteArray Format(const QList<Entry>& entries);

// The cache's record; none when it is missing or cannot be read.
QList<Entry> Read();

// Adds (an upload of a name already there takes the new size and kind: an
// upload awaiting its save becomes a plain one) or removes entries, names
// compared without regard to letter case, and puts the
// record on disk before returning. They raise nothing: false when the record
// could not be written, which is logged.
bool Add(const Entry& entry);
bool Remove(const Entry& entry);

} // namespace OwedWork
