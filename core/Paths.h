#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

class QFile;

// Local paths. The system names its files with "\" relative to a root (the
// cache folder, the program folder, the server's data folder); every such name
// reaches the disk through Resolve, which keeps it inside its root.
namespace MountWriters {
struct Writer;
}

namespace Paths {

// The local path of a "\"-name below root. "\" and "/" both separate folders;
// each component that exists is matched ignoring letter case, so one file named
// in different cases is one file. Refuses (error 52) a name that is empty,
// absolute, has a drive or stream ":", a control character or a ".." component.
QString Resolve(const QString& root, const QString& name);

// True when Resolve would accept the name.
bool IsSafeName(const QString& name);
// True for one file name with no folder in it: a name Resolve accepts that
// holds no "\" or "/" (a name from outside, such as an attachment's or a
// user's, that must stay in the folder it is put in).
bool IsPlainFileName(const QString& name);

// One folder or file name joined to a local folder with the platform separator.
QString Join(const QString& dir, const QString& name);

// A project's file named by its subdirectory, "SUBDIR\SUBDIR.ext" (extension
// with its point, as ".cfg"): its "\"-name below the cache folder, on the
// server and in its server lock.
QString ProjectFileName(const QString& subdir, const QString& extension);

// A local path typed or stored with "\" separators in the platform's form.
QString ToNative(const QString& path);

// The "\"-name of a local path below root, in the letter case of the path;
// empty for a path that is not below root (or an empty root).
QString NameBelow(const QString& root, const QString& localPath);

// Makes the folder, with any missing parents; each folder made here lets
// only its owner in. A folder that existed keeps its permissions (a parent
// may be one the user shares with others). Never fails; false when the folder
// is not there afterwards.
bool MakePrivateFolder(const QString& dir);
// Makes one folder whose parent exists, letting only its owner in (no
// default access list of its parent's is kept in it); false when it was not
// made (it existed, or could not be made).
bool MakeOwnFolder(const QString& dir);

// The cache folder root, or a folder below it, about to be used for the
// users' and projects' files: one that another user owns is refused (error
// 70, with a text that names it, since that user could read and replace what
// is kept there), and one that others may write, or whose default access
// list gives others write to what is made in it, is made the user's alone.
// A folder not below root and a missing folder are let be. One on a
// filesystem another account writes beneath its files is refused, as
// nothing made the user's alone there would stay so.
void KeepOwnFolder(const QString& root, const QString& dir);

// The refusal of a folder or file on a filesystem another account writes
// beneath its files (FolderRule::WrittenBeneath): it names the path and who
// writes it.
QString WrittenBeneathText(const QString& path, bool folder, const MountWriters::Writer& writer);

// A file about to be written: a symbolic link in its place, which whoever
// could write its folder may have made, is removed, so the file is written
// there and never at the link's target. False when a link is there still.
bool RemoveLink(const QString& path);
// True for a regular file that the user owns, with no link in its place.
bool IsOwnFile(const QString& path);

// True for a folder no other user can change: it is the user's or root's,
// all users may not write to it, and its group, or a user or group its
// access list names (or its default list, for what is made in it), may only
// when that is the user or the user's own group with no other member (a
// per-user group: no member listed but the user in any group entry of its
// number, no other account's primary group); any other user or group that
// may write counts as others, and no one may write on a filesystem that is
// read-only as a whole (not only through its mount, as a read-only bind
// is) and beyond every other account beneath its mounts too (not a network
// share, a FUSE filesystem or a loop image another account may write:
// FolderRule::WrittenByNobody). Every folder on the way to it, and every link met with the
// folder it stands in, is held alike (PathChain), so no other user can put
// another folder in its place; a folder passed through that others may
// write passes with the sticky bit. False for a missing folder.
bool IsOwnFolder(const QString& dir);

// Whether the filesystem a path is on is mounted read-only: nothing can be
// written through that path (others may still write it through another
// mount, or beneath every mount: the folder rule asks who may write the
// filesystem itself).
bool OnReadOnlyFilesystem(const QString& path);

// Opens a file without waiting for it: a named pipe put under the name, by
// whoever may change its folder, would wait for a writer or reader for good,
// and a device may do more than be read. Only a regular file is kept open,
// told by what was opened, not by what the name showed a moment before.
// ReadOnly opens a file that is there, through a link in its place;
// WriteOnly (with Append or not) makes a missing file, its owner's alone,
// never through a link, and truncates nothing. On failure the file stays
// closed and errorNumber says why: 53 no such file, 76 no such folder, 70 no
// access, 75 anything else (a folder, a pipe, a device, a link to write
// through).
bool OpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, qint32& errorNumber);

// What a name leads to: a file's device and inode. Another file put under
// the same name later has another identity.
struct FileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the file a path leads to, through links; none when there is none.
std::optional<FileIdentity> IdentityOf(const QString& path);
// The identity of an open file.
std::optional<FileIdentity> IdentityOf(int handle);

} // namespace Paths
