#pragma once

#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>

// Rewriting a local file through QSaveFile (write, then rename over), with the
// the run-time error numbers (VbErr) for the failures callers report.
namespace SaveFile {

// The QSaveFile for a local path, not yet open. Every rewrite of a file goes
// through here, so tests can put a device that fails on purpose in its place.
// A file of the cache folder, or one asked to be private, is opened readable
// by its owner alone. A link in the place of the file is written through to
// its target, whose mode is kept, only when it is the user's own link in a
// folder no other user can change, leading by a way no other user can
// change to a file of the user's (Paths::WriteThroughTarget), whatever the
// writer and privateFile: the user set that file's mode (and group, kept
// where the user may give it); anywhere else, and in the cache, the file is
// written in the link's place. An open that fails on a read-only
// filesystem says so (ReadOnlyReason).
std::unique_ptr<QSaveFile> Make(const QString& localPath, bool privateFile = false);

// The text that names a file, or the missing folder it would be made in,
// that cannot be written because its filesystem is read-only; empty when
// the filesystem may be written.
QString ReadOnlyReason(const QString& path);
// Tests: makes the devices Make returns from now on; empty: plain QSaveFiles.
using Factory = std::function<std::unique_ptr<QSaveFile>(const QString& localPath)>;
void SetFactory(Factory factory);

// Opens the file at a local path ("\" or "/" separators) for writing.
// A missing folder raises 76, no access 70 (on a read-only filesystem with
// the text of ReadOnlyReason), anything else 75. An owner-only file is
// readable and writable by its owner alone (files holding secrets), as Make
// makes a private file.
std::unique_ptr<QSaveFile> Open(const QString& path, bool ownerOnly = false);

// Writes all bytes; a short write raises 57.
void Write(QSaveFile& file, const QByteArray& bytes);

// The one checked commit every rewrite ends with: the buffered bytes are
// flushed and synced to disk before the new file takes the old one's place
// (QSaveFile::commit() alone takes a failed flush for success and puts a cut
// file in place). On failure the new file is dropped, the old one stays as it
// was, and false comes back with the system's reason in `reason`.
[[nodiscard]] bool TryCommit(QSaveFile& file, QString* reason = nullptr);

// Puts the new file in place; on failure (57) the old file stays as it was.
void Commit(QSaveFile& file);

// Why an operation on a file failed, errno cleared before it: the system's
// reason where Qt knows none ("Unknown error" for a write cut short).
QString FailureReason(const QFileDevice& file);

} // namespace SaveFile
