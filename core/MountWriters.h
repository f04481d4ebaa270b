#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

#include <sys/types.h>

// Whether a filesystem mounted read-only is beyond every account but root
// and the user, beneath its mounts too: only then is what lies on it written
// by nobody, whatever its modes say. A mount's "ro" alone says nothing of
// that: a network share is written on its server, a loop image by whoever
// may write its file, a FUSE filesystem shows whatever owners and modes its
// maker chooses. So it holds for a filesystem in memory (tmpfs, ramfs: only
// root can make it writable again), and for one of a known on-disk kind
// whose every device (a partition's disk, what a mapped device is made of,
// what is made of it, a loop device's file) no other account can write;
// anything the system does not tell whole does not hold.
namespace MountWriters {

// What the system tells of a block device.
struct BlockDevice {
    QByteArray node;        // its node ("/dev/sda1"); empty when it has none
    QByteArray backingFile; // a loop device's file; empty for any other device
    // The devices that reach the same blocks: a partition's disk, the
    // devices a mapped or RAID device is made of, and those made of it.
    QList<dev_t> related;
};

// The system as the rule reads it; tests give their own.
struct System {
    QByteArray mountInfo; // as /proc/self/mountinfo has it
    std::function<std::optional<BlockDevice>(dev_t)> device;
    // A device node no other account may open to write.
    std::function<bool(const QByteArray& node, dev_t device)> nodeHeld;
    // A file no other account may change, nor put another in its place.
    std::function<bool(const QByteArray& file)> fileHeld;
};

// The mount table and the block devices as the system tells them; the two
// judgements of who may write are left to the caller.
System Live();

// Whether the filesystem of that device is read-only as a whole (every
// mount of it shows its superblock read-only) and beyond every other
// account. False when that cannot be told.
bool WrittenByNobody(dev_t device, const System& system);

} // namespace MountWriters
