#pragma once

#include "core/MountWriters.h"

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

// Who can change what a path leads to. A path is held when every folder it
// names, every link met on the way, the folder each link stands in and what
// it leads to at last are the user's or root's and no one else may write to
// them (FolderRule); a folder passed through may let others write when its
// sticky bit keeps the entry taken to its owner (/tmp). A path that does not
// lead anywhere is not held. Used by Paths and the user's own files; the
// callers say what a refusal names.
namespace FolderRule {

// The user (the effective account) or root.
bool TrustedOwner(uid_t owner);

// Whether a user other than the owner (and root) may change the folder's
// entries, or the file: all users may, a group that is not the user's alone,
// or a user or group its access list names. Nobody may write on a
// filesystem that is read-only as a whole and beyond every other account
// (WrittenByNobody). On a filesystem another account writes beneath its
// files (WrittenBeneath) others may write everything, whatever the modes.
bool OthersMayWrite(const QByteArray& path, const struct stat& info);
// Whether the folder's default access list gives others write to what is made in it.
bool OthersMayWriteWhatIsMade(const QByteArray& path, const struct stat& folder);
// Whether the path's mount is read-only: nothing can be written through it.
// Others may still write what is there through another mount of the same
// filesystem (a read-only bind of a team's folder), or beneath every mount
// (a loop image of theirs, a network share): that is WrittenByNobody.
bool ReadOnlyFilesystem(const QByteArray& path);
// Whether the filesystem itself (its superblock) is read-only, so that no
// mount of it may write what was looked at (info's device), and nothing
// beneath it is another account's to write: a filesystem in memory, or one
// of a known on-disk kind whose devices, and a loop device's file, only
// root and the user may write (MountWriters). False when that cannot be
// told: the mode bits and access lists then decide.
bool WrittenByNobody(const struct stat& info);
// Who other than root and the user writes the filesystem of what was looked
// at (info's device) beneath its files, as MountWriters tells it: a loop
// device's file, here held by the chain rule, a device node, a FUSE
// filesystem's maker. The mount table and the devices are read once in a
// walk, and each filesystem met told once.
MountWriters::Writer WrittenBeneath(const struct stat& info);

} // namespace FolderRule

// One walk along a path, component by component, every link followed as the
// system follows it.
struct PathChain {
    enum class End { Folder, File };
    enum class Fault {
        None,      // held
        Missing,   // leads nowhere: a name missing on the way, a loop, no way in
        NotWanted, // leads to something else than the folder or file asked for
        Folder,    // a folder on the way others could change
        Link,      // a link of another user's
        Final,     // what it leads to others could change
    };

    Fault fault = Fault::Missing;
    // The folder or link at fault, and the system's error where it leads nowhere.
    QByteArray at;
    int error = 0;
    // What it leads to, every link followed (no link left in it), and what is there.
    QByteArray resolved;
    struct stat last {};
    // Whether a link was followed on the way.
    bool throughLink = false;
    // The path as named up to and including the last of its own names that
    // is a link, met before the walk ended: the link the fault lies at or
    // beyond, when there is a fault. Empty when the path names no link.
    QByteArray namedLink;
    // Where there is a fault and what it lies at is on a filesystem another
    // account writes beneath its files: who writes it (an image, a device).
    MountWriters::Writer beneath;

    static PathChain Walk(const QByteArray& path, End end);
    bool Held() const { return fault == Fault::None; }
};
