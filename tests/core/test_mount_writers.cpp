// Which read-only filesystems are beyond every other account, told from the
// mount table and the block devices under it.
#include "core/MountWriters.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

#include <sys/sysmacros.h>

namespace {

const dev_t Loop0 = makedev(7, 0);
const dev_t Disk = makedev(8, 0);
const dev_t Partition = makedev(8, 1);
const dev_t Mapped = makedev(253, 0);
const dev_t NoDevice = makedev(0, 45);

// A mount table line: the mount's own options, then the kind, the source and
// the superblock's options.
QByteArray mounted(dev_t device, const char* own, const char* kind, const char* source, const char* superblock)
{
    return "45 27 " + QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device))
           + " / /mnt/image " + own + " shared:9 - " + kind + ' ' + source + ' ' + superblock + '\n';
}

struct Devices {
    QMap<dev_t, MountWriters::BlockDevice> told;
    QSet<QByteArray> heldNodes{"/dev/loop0", "/dev/sda", "/dev/sda1", "/dev/dm-0"};
    QSet<QByteArray> heldFiles{"/srv/images/root.img"};
};

Devices usual()
{
    Devices d;
    d.told[Loop0] = {"/dev/loop0", "/srv/images/root.img", {}};
    d.told[Partition] = {"/dev/sda1", {}, {Disk}};
    d.told[Disk] = {"/dev/sda", {}, {}};
    d.told[Mapped] = {"/dev/dm-0", {}, {Partition}};
    return d;
}

MountWriters::System systemOf(const QByteArray& table, const Devices& devices)
{
    MountWriters::System s;
    s.mountInfo = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                  "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
                  + table;
    s.device = [devices](dev_t device) -> std::optional<MountWriters::BlockDevice> {
        if (!devices.told.contains(device))
            return std::nullopt;
        return devices.told.value(device);
    };
    s.nodeHeld = [devices](const QByteArray& node, dev_t) { return devices.heldNodes.contains(node); };
    s.fileHeld = [devices](const QByteArray& file) { return devices.heldFiles.contains(file); };
    return s;
}

TEST(MountWriters, OnlyAFilesystemBeyondEveryOtherAccountIsWrittenByNobody)
{
    struct Case {
        const char* name;
        dev_t device;
        QByteArray table;
        std::function<void(Devices&)> change;
        bool nobody;
    };
    const auto nothing = [](Devices&) {};
    const Case cases[] = {
        // In memory: only root makes it writable again.
        {"a ramfs read-only as a whole", NoDevice, mounted(NoDevice, "ro,relatime", "ramfs", "ramfs", "ro"), nothing,
         true},
        {"a tmpfs read-only as a whole", NoDevice, mounted(NoDevice, "ro", "tmpfs", "tmpfs", "ro,size=4k"), nothing,
         true},
        {"a read-only bind of a writable ramfs", NoDevice, mounted(NoDevice, "ro", "ramfs", "ramfs", "rw"), nothing,
         false},
        {"a mount of it read-only, another writable", NoDevice,
         mounted(NoDevice, "ro", "tmpfs", "tmpfs", "ro") + mounted(NoDevice, "rw", "tmpfs", "tmpfs", "rw"), nothing,
         false},
        {"a mount writable of a filesystem read-only as a whole", NoDevice,
         mounted(NoDevice, "rw", "tmpfs", "tmpfs", "ro"), nothing, true},
        {"not in the table", NoDevice, mounted(makedev(0, 46), "ro", "tmpfs", "tmpfs", "ro"), nothing, false},
        {"a line without its separator", NoDevice, "45 27 0:45 / /mnt ro tmpfs tmpfs ro\n", nothing, false},
        // A loop device: its image file decides.
        {"a loop image only root may write", Loop0, mounted(Loop0, "ro", "ext4", "/dev/loop0", "ro"), nothing, true},
        {"a squashfs image only root may write", Loop0, mounted(Loop0, "ro", "squashfs", "/dev/loop0", "ro"), nothing,
         true},
        {"a loop image another account may write", Loop0, mounted(Loop0, "ro", "ext4", "/dev/loop0", "ro"),
         [](Devices& d) { d.heldFiles.clear(); }, false},
        {"a loop image deleted since", Loop0, mounted(Loop0, "ro", "ext4", "/dev/loop0", "ro"),
         [](Devices& d) {
             d.told[Loop0].backingFile = "/srv/images/root.img (deleted)";
             d.heldFiles.insert(d.told[Loop0].backingFile);
         },
         false},
        {"a loop device others may open to write", Loop0, mounted(Loop0, "ro", "ext4", "/dev/loop0", "ro"),
         [](Devices& d) { d.heldNodes.remove("/dev/loop0"); }, false},
        {"a loop image of a filesystem mounted writable", Loop0, mounted(Loop0, "rw", "ext4", "/dev/loop0", "rw"),
         nothing, false},
        // A disk: every device that reaches its blocks.
        {"a partition only root may write", Partition, mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"), nothing,
         true},
        {"a partition whose disk others may write", Partition, mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"),
         [](Devices& d) { d.heldNodes.remove("/dev/sda"); }, false},
        {"a partition mapped as a device others may write", Partition,
         mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"),
         [](Devices& d) {
             d.told[Partition].related.append(Mapped);
             d.heldNodes.remove("/dev/dm-0");
         },
         false},
        {"a mapped device made of devices only root may write", Mapped,
         mounted(Mapped, "ro", "xfs", "/dev/mapper/vg-data", "ro"),
         [](Devices& d) { d.told[Partition].related.append(Mapped); }, true},
        {"a mapped device made of one others may write", Mapped,
         mounted(Mapped, "ro", "xfs", "/dev/mapper/vg-data", "ro"), [](Devices& d) { d.heldNodes.remove("/dev/sda1"); },
         false},
        {"a device the system does not tell of", Partition, mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"),
         [](Devices& d) { d.told.remove(Disk); }, false},
        {"a device without a node", Partition, mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"),
         [](Devices& d) { d.told[Partition].node.clear(); }, false},
        {"a disk kind on no device", NoDevice, mounted(NoDevice, "ro", "ext4", "/dev/sda1", "ro"), nothing, false},
        // Written elsewhere, or showing what its maker chooses.
        {"an NFS share", NoDevice, mounted(NoDevice, "ro", "nfs4", "server:/export", "ro,vers=4.2"), nothing, false},
        {"an SMB share", NoDevice, mounted(NoDevice, "ro", "cifs", "//server/share", "ro"), nothing, false},
        {"a FUSE filesystem", NoDevice, mounted(NoDevice, "ro", "fuse.sshfs", "mal@host:", "ro,user_id=1001"), nothing,
         false},
        {"a FUSE filesystem on a disk", Partition, mounted(Partition, "ro", "fuseblk", "/dev/sda1", "ro"), nothing,
         false},
        {"an overlay", NoDevice, mounted(NoDevice, "ro", "overlay", "overlay", "ro,lowerdir=/a"), nothing, false},
        {"a 9p share", NoDevice, mounted(NoDevice, "ro", "9p", "share", "ro"), nothing, false},
        {"btrfs, whose files have no device of their own", NoDevice,
         mounted(NoDevice, "ro", "btrfs", "/dev/sda1", "ro"), nothing, false},
        {"a kind not known", Partition, mounted(Partition, "ro", "zonky", "/dev/sda1", "ro"), nothing, false},
        {"one device with two kinds", Partition,
         mounted(Partition, "ro", "ext4", "/dev/sda1", "ro") + mounted(Partition, "ro", "fuseblk", "/dev/sda1", "ro"),
         nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devices devices = usual();
        c.change(devices);
        EXPECT_EQ(MountWriters::WrittenByNobody(c.device, systemOf(c.table, devices)), c.nobody);
    }
}

// Devices that name one another (a partition and what is mapped on it) are
// each looked at once; a stack deeper than any system builds is not told.
TEST(MountWriters, DevicesNamingOneAnotherAreLookedAtOnce)
{
    Devices devices = usual();
    devices.told[Partition].related = {Disk, Mapped};
    devices.told[Mapped].related = {Partition};
    devices.told[Disk].related = {Partition};
    int asked = 0;
    MountWriters::System system = systemOf(mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"), devices);
    const auto told = system.device;
    system.device = [&](dev_t device) {
        ++asked;
        return told(device);
    };
    EXPECT_TRUE(MountWriters::WrittenByNobody(Partition, system));
    EXPECT_EQ(asked, 3);

    Devices deep;
    for (unsigned i = 0; i < 100; ++i) {
        const QByteArray node = "/dev/dm-" + QByteArray::number(i);
        deep.told[makedev(253, i)] = {node, {}, {makedev(253, i + 1)}};
        deep.heldNodes.insert(node);
    }
    const QByteArray table = mounted(makedev(253, 0), "ro", "ext4", "/dev/dm-0", "ro");
    EXPECT_FALSE(MountWriters::WrittenByNobody(makedev(253, 0), systemOf(table, deep)));
}

// The system's own answer for the root filesystem of this computer is told
// without fault, and a device that is none is never beyond others.
TEST(MountWriters, TheLiveSystemIsRead)
{
    const MountWriters::System live = MountWriters::Live();
    EXPECT_FALSE(live.mountInfo.isEmpty());
    EXPECT_FALSE(live.device(makedev(0, 0)).has_value());
    EXPECT_FALSE(MountWriters::WrittenByNobody(makedev(0, 0), live));
}

} // namespace
