#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>
#include <utility>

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
//
// Whoever writes a filesystem beneath its files writes every byte of it, the
// owners and modes it shows included, read-only or not: another account's
// image file (or one it may change or put another in the place of), a device
// node of it that another account may open to write, a FUSE filesystem
// another account mounted (WrittenBeneath). Nothing on such a filesystem is
// the user's own, whatever its modes say.
namespace MountWriters {

// What the system tells of a block device.
struct BlockDevice {
    QByteArray node;        // its node ("/dev/sda1"); empty when it has none
    QByteArray backingFile; // a loop device's file; empty for any other device
    // The devices that reach the same blocks: a partition's disk, the
    // devices a mapped or RAID device is made of, and those made of it.
    QList<dev_t> related;
};

// What another account writes a filesystem through, beneath its files.
struct Writer {
    enum class Kind {
        None,   // no other account: its modes decide
        Image,  // a loop device's file, named
        Device, // a device node another account may open to write, named
        Fuse,   // a FUSE filesystem another account mounted, named by where
    };
    Kind kind = Kind::None;
    QByteArray name;
    explicit operator bool() const { return kind != Kind::None; }
};

// The system as the rule reads it; tests give their own.
struct System {
    QByteArray mountInfo; // as /proc/self/mountinfo has it
    std::function<std::optional<BlockDevice>(dev_t)> device;
    // A device node no other account may open to write.
    std::function<bool(const QByteArray& node, dev_t device)> nodeHeld;
    // A file no other account may change, nor put another in its place.
    std::function<bool(const QByteArray& file)> fileHeld;
    // A device node that is there, of that device, and that another account
    // may open to write. A node the system has not made here (a container)
    // is nobody's to open.
    std::function<bool(const QByteArray& node, dev_t device)> nodeOpenToOthers;
    // Every loop device attached now, with its file as the system names
    // it, and whether two such files are one.
    std::function<QList<std::pair<dev_t, QByteArray>>()> loopDevices;
    std::function<bool(const QByteArray& a, const QByteArray& b)> sameFile;
    // The block device a node names (a mount's source); nothing for anything else.
    std::function<std::optional<dev_t>(const QByteArray& node)> blockNode;
};

// The mount table and the block devices as the system tells them; the two
// judgements of who may write are left to the caller.
System Live();

// Whether the filesystem of that device is read-only as a whole (every
// mount of it shows its superblock read-only) and beyond every other
// account. False when that cannot be told.
bool WrittenByNobody(dev_t device, const System& system);

// Who other than root and the user writes the filesystem of that device
// beneath its files: a FUSE filesystem mounted by another account (or by an
// account it does not name), else the first device that reaches its blocks
// (a partition's disk, what a mapped device is made of, a loop device, any
// other loop device on the same file) whose node another account may open
// to write, or whose loop file is not held. A network or stacked filesystem
// is written elsewhere, by its own rules: none. What the system does not tell
// (no such device in the system's lists) is none either: the modes decide,
// as where the devices are not the program's to look at.
Writer WrittenBeneath(dev_t device, const System& system);

} // namespace MountWriters
