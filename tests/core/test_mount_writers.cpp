// Which read-only filesystems are beyond every other account, told from the
// mount table and the block devices under it.
#include "core/MountWriters.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <sys/sysmacros.h>

namespace {

const dev_t Loop0 = makedev(7, 0);
const dev_t Disk = makedev(8, 0);
const dev_t Partition = makedev(8, 1);
const dev_t Mapped = makedev(253, 0);
// Linux uses major 0 for filesystems without a block device. The hand-written table lines below
// spell this one as 0:45.
const dev_t NoDevice = makedev(0, 45);

// A mount table line: the mount's own options, then the kind, the source and
// the superblock's options.
QByteArray mounted(dev_t device, const char* own, const char* kind, const char* source, const char* superblock)
{
    // For Loop0, "ro", "ext4", "/dev/loop0", "ro" this gives "45 27 7:0 / /mnt/image ro shared:9 -
    // ext4 /dev/loop0 ro". The lone dash separates the mount's fields from the filesystem's. The
    // mount point is fixed, which is why the FUSE cases expect the name /mnt/image.
    return "45 27 " + QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device))
           + " / /mnt/image " + own + " shared:9 - " + kind + ' ' + source + ' ' + superblock + '\n';
}

// The pretended state of a computer, which systemOf turns into answers. A held node or file is one
// that other accounts cannot write. A node in neither heldNodes nor missingNodes counts as open to
// others, so taking a name out of heldNodes is how a case opens it.
struct Devices {
    QMap<dev_t, MountWriters::BlockDevice> told;
    QSet<QByteArray> heldNodes{"/dev/loop0", "/dev/loop1", "/dev/sda", "/dev/sda1", "/dev/dm-0"};
    QSet<QByteArray> heldFiles{"/srv/images/root.img"};
    // Nodes not made here (a container's) are nobody's to open.
    QSet<QByteArray> missingNodes;
    // Only the numbers are listed here; the image of each comes from its entry in told.
    QList<dev_t> loops{Loop0};
    // Leads from a mount's source path to a device number, for btrfs mounts whose own number names
    // no block device.
    QMap<QByteArray, dev_t> blockNodes{{"/dev/loop0", Loop0}, {"/dev/sda1", Partition}};
};

// The starting point of the cases: a loop device on a held image, and a mapped device on a
// partition on a disk. Each entry holds the node, the image file and the related devices. The
// links point downwards only, from Mapped to Partition to Disk, so a case that needs the partition
// to know of the mapped device adds that link itself.
Devices usual()
{
    Devices d;
    d.told[Loop0] = {"/dev/loop0", "/srv/images/root.img", {}};
    d.told[Partition] = {"/dev/sda1", {}, {Disk}};
    d.told[Disk] = {"/dev/sda", {}, {}};
    d.told[Mapped] = {"/dev/dm-0", {}, {Partition}};
    return d;
}

// Each function that uses the devices captures its own copy, so changes to them must be made
// before this call; later ones are not seen.
MountWriters::System systemOf(const QByteArray& table, const Devices& devices)
{
    MountWriters::System s;
    // Two unrelated mounts come first, so the right line has to be found by its device number and
    // not by its place.
    s.mountInfo = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                  "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
                  + table;
    // An empty optional means the system says nothing of the device, which is different from a
    // device with an empty node.
    s.device = [devices](dev_t device) -> std::optional<MountWriters::BlockDevice> {
        if (!devices.told.contains(device))
            return std::nullopt;
        return devices.told.value(device);
    };
    s.nodeHeld = [devices](const QByteArray& node, dev_t) { return devices.heldNodes.contains(node); };
    s.fileHeld = [devices](const QByteArray& file) { return devices.heldFiles.contains(file); };
    // This is not simply the opposite of nodeHeld: a missing node is neither held nor open.
    // WrittenByNobody needs devices to be held, while WrittenBeneath names one only if it is open.
    s.nodeOpenToOthers = [devices](const QByteArray& node, dev_t) {
        return !devices.heldNodes.contains(node) && !devices.missingNodes.contains(node);
    };
    s.loopDevices = [devices] {
        QList<std::pair<dev_t, QByteArray>> loops;
        for (const dev_t loop : devices.loops)
            loops.append({loop, devices.told.value(loop).backingFile});
        return loops;
    };
    s.sameFile = [](const QByteArray& a, const QByteArray& b) {
        // One image named two ways: through a link to its folder.
        const auto plain = [](QByteArray name) { return name.replace("/srv/link/", "/srv/images/"); };
        // With this, /srv/link/root.img and /srv/images/root.img are one file although their names
        // differ.
        return plain(a) == plain(b);
    };
    s.blockNode = [devices](const QByteArray& node) -> std::optional<dev_t> {
        if (!devices.blockNodes.contains(node))
            return std::nullopt;
        return devices.blockNodes.value(node);
    };
    return s;
}

// The answer is true only when everything that could write the filesystem is known and held;
// whatever is not told or not recognised gives false. The superblock's options count, not the
// mount's own: a read-only bind of a writable ramfs is false, while a mount marked rw on a
// read-only superblock is true.
TEST(MountWriters, OnlyAFilesystemBeyondEveryOtherAccountIsWrittenByNobody)
{
    struct Case {
        const char* name;
        dev_t device;
        QByteArray table;
        // Applied to a fresh usual() set, so each case states only how it differs from that.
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
             // The changed name is marked as held on purpose. The false result must then come from
             // the "(deleted)" ending, since the name no longer leads to the file in use.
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
             // Both steps are needed: the link makes the mapped device reachable from the
             // partition, and opening its node makes it count. The partition and its disk stay
             // held.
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
        // Has to run before systemOf, which copies the devices.
        c.change(devices);
        EXPECT_EQ(MountWriters::WrittenByNobody(c.device, systemOf(c.table, devices)), c.nobody);
    }
}

// Devices that name one another (a partition and what is mapped on it) are
// each looked at once; a stack deeper than any system builds is not told.
TEST(MountWriters, DevicesNamingOneAnotherAreLookedAtOnce)
{
    Devices devices = usual();
    // The three devices form loops: the partition names the disk and the mapped device, and both
    // name it back. Without a record of what was visited, the walk would not end.
    devices.told[Partition].related = {Disk, Mapped};
    devices.told[Mapped].related = {Partition};
    devices.told[Disk].related = {Partition};
    int asked = 0;
    MountWriters::System system = systemOf(mounted(Partition, "ro", "ext4", "/dev/sda1", "ro"), devices);
    // Keeps the first function before it is replaced. Calling system.device from inside its
    // replacement would call itself without end.
    const auto told = system.device;
    system.device = [&](dev_t device) {
        ++asked;
        return told(device);
    };
    EXPECT_TRUE(MountWriters::WrittenByNobody(Partition, system));
    // Partition, Disk and Mapped, one question each, although the partition is named by both of
    // the others.
    EXPECT_EQ(asked, 3);

    Devices deep;
    for (unsigned i = 0; i < 100; ++i) {
        const QByteArray node = "/dev/dm-" + QByteArray::number(i);
        // Each device rests on the next: 253:0 on 253:1, and so on for a hundred entries. All
        // their nodes are held, so no open node can be the reason for the false below.
        deep.told[makedev(253, i)] = {node, {}, {makedev(253, i + 1)}};
        deep.heldNodes.insert(node);
    }
    const QByteArray table = mounted(makedev(253, 0), "ro", "ext4", "/dev/dm-0", "ro");
    EXPECT_FALSE(MountWriters::WrittenByNobody(makedev(253, 0), systemOf(table, deep)));
}

// Whoever writes a filesystem beneath its files, read-only or not: the
// image's file, a node of any device that reaches its blocks (a second loop
// device on the same image among them), a FUSE filesystem's maker. The
// user's and root's own, network shares and what is not told are nobody's.
TEST(MountWriters, WhoWritesAFilesystemBeneathItsFilesIsNamed)
{
    using Kind = MountWriters::Writer::Kind;
    const dev_t Loop1 = makedev(7, 1);
    const dev_t Loop2 = makedev(7, 2);
    const QByteArray me = QByteArray::number(::geteuid());
    // Adding to the current id gives one that is neither the user's nor root's: run as root it is
    // 4321, run as 1000 it is 5321.
    const QByteArray other = QByteArray::number(::geteuid() + 4321);
    const QByteArray image = mounted(Loop0, "ro", "ext4", "/dev/loop0", "ro");
    // The same mount with a writable superblock. It is paired with the read-only one because the
    // writer beneath must be the same for both.
    const QByteArray written = mounted(Loop0, "rw", "ext4", "/dev/loop0", "rw");
    // A second loop device on the image the mount's is on.
    const auto second = [Loop1](const QByteArray& file, bool held) {
        // The file name is captured by value because the returned function runs later, when the
        // string passed to second may be gone.
        return [Loop1, file, held](Devices& d) {
            d.told[Loop1] = {"/dev/loop1", file, {}};
            d.loops.append(Loop1);
            // The node of the second loop device starts out held, so removing it is what opens it
            // to others.
            if (!held)
                d.heldNodes.remove("/dev/loop1");
        };
    };
    struct Case {
        const char* name;
        dev_t device;
        QByteArray table;
        std::function<void(Devices&)> change;
        Kind kind;
        // What the answer must name depends on the kind: the image's path, the device's node, or
        // the mount point for FUSE. It stays empty for None.
        QByteArray named;
    };
    const auto nothing = [](Devices&) {};
    // Unlike in the table of the test above, what the system does not tell of gives no writer
    // here: a device without an entry is None. FUSE is the exception, as a mount without a user_id
    // is still named. The btrfs cases mount on 0:45, so the image is reached through the source:
    // /dev/loop0 leads to Loop0 and that to root.img.
    const Case cases[] = {
        {"root's image, read-only", Loop0, image, nothing, Kind::None, {}},
        {"root's image, read-write", Loop0, written, nothing, Kind::None, {}},
        {"another account's image, read-only", Loop0, image, [](Devices& d) { d.heldFiles.clear(); }, Kind::Image,
         "/srv/images/root.img"},
        {"another account's image, read-write", Loop0, written, [](Devices& d) { d.heldFiles.clear(); }, Kind::Image,
         "/srv/images/root.img"},
        {"an image deleted since", Loop0, image,
         [](Devices& d) { d.told[Loop0].backingFile = "/srv/images/root.img (deleted)"; }, Kind::Image,
         "/srv/images/root.img (deleted)"},
        {"a loop device others may open", Loop0, image, [](Devices& d) { d.heldNodes.remove("/dev/loop0"); },
         Kind::Device, "/dev/loop0"},
        {"a second loop device on the image, others may open", Loop0, image, second("/srv/images/root.img", false),
         Kind::Device, "/dev/loop1"},
        {"a second loop device on the image named another way", Loop0, image,
         second("/srv/link/root.img", false), Kind::Device, "/dev/loop1"},
        {"a second loop device on the image, held", Loop0, image, second("/srv/images/root.img", true), Kind::None,
         {}},
        {"a loop device on another image, others may open", Loop0, image, second("/srv/images/theirs.img", false),
         Kind::None, {}},
        {"a partition of a second loop device others may open", Loop0, image,
         [&](Devices& d) {
             // The second loop device itself stays held, so only its partition can be the answer.
             // The way there is from Loop0's image to Loop1 on the same image, and from Loop1 to
             // its related device.
             second("/srv/images/root.img", true)(d);
             d.told[Loop1].related.append(Loop2);
             // This node is in neither heldNodes nor missingNodes, which makes it open to others.
             d.told[Loop2] = {"/dev/loop1p1", {}, {Loop1}};
         },
         Kind::Device, "/dev/loop1p1"},
        {"a partition whose disk others may open", Partition, mounted(Partition, "rw", "ext4", "/dev/sda1", "rw"),
         [](Devices& d) { d.heldNodes.remove("/dev/sda"); }, Kind::Device, "/dev/sda"},
        {"a disk whose nodes are not made here", Partition, mounted(Partition, "rw", "ext4", "/dev/sda1", "rw"),
         [](Devices& d) {
             d.heldNodes.clear();
             // The nodes are not held, yet they are not open either, so no account is named.
             d.missingNodes = {"/dev/sda", "/dev/sda1"};
         },
         Kind::None, {}},
        {"a device the system does not tell of", Partition, mounted(Partition, "rw", "ext4", "/dev/sda1", "rw"),
         [](Devices& d) { d.told.clear(); }, Kind::None, {}},
        {"btrfs on another account's image", NoDevice, mounted(NoDevice, "ro", "btrfs", "/dev/loop0", "ro"),
         [](Devices& d) { d.heldFiles.clear(); }, Kind::Image, "/srv/images/root.img"},
        {"btrfs on root's image", NoDevice, mounted(NoDevice, "rw", "btrfs", "/dev/loop0", "rw"), nothing, Kind::None,
         {}},
        {"FUSE mounted by another account", NoDevice,
         mounted(NoDevice, "rw", "fuse.sshfs", "mal@host:", "rw,user_id=" + other + ",group_id=0"), nothing,
         Kind::Fuse, "/mnt/image"},
        {"FUSE mounted by the user", NoDevice,
         mounted(NoDevice, "rw", "fuse.sshfs", "me@host:", "rw,user_id=" + me + ",group_id=0"), nothing, Kind::None,
         {}},
        {"FUSE mounted by root", NoDevice, mounted(NoDevice, "ro", "fuse", "bindfs", "ro,user_id=0,group_id=0"),
         nothing, Kind::None, {}},
        {"FUSE whose maker is not named", NoDevice, mounted(NoDevice, "ro", "fuse.x", "x", "ro"), nothing, Kind::Fuse,
         "/mnt/image"},
        {"fuseblk of another account's", Partition,
         mounted(Partition, "rw", "fuseblk", "/dev/sda1", "rw,user_id=" + other), nothing, Kind::Fuse, "/mnt/image"},
        {"an NFS share", NoDevice, mounted(NoDevice, "rw", "nfs4", "server:/export", "rw,vers=4.2"), nothing,
         Kind::None, {}},
        {"a tmpfs", NoDevice, mounted(NoDevice, "rw", "tmpfs", "tmpfs", "rw"), nothing, Kind::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devices devices = usual();
        c.change(devices);
        const MountWriters::System system = systemOf(c.table, devices);
        const MountWriters::Writer writer = MountWriters::WrittenBeneath(c.device, system);
        EXPECT_EQ(writer.kind, c.kind);
        EXPECT_EQ(writer.name, c.named);
        // Nobody writes a filesystem read-only as a whole that someone writes beneath.
        if (writer) {
            // The two answers must agree in this direction only. An NFS share has no writer to
            // name, and still it is not written by nobody.
            EXPECT_FALSE(MountWriters::WrittenByNobody(c.device, system));
        }
    }
}

// A mount point is named as the system means it, its blanks written out.
TEST(MountWriters, AFuseMountPointIsNamedAsItIs)
{
    // The mount table writes a blank as the octal escape \040, and the doubled backslash puts
    // exactly that into the line. The user_id has to differ from the account running the test, or
    // the mount would count as the user's own.
    MountWriters::System system = systemOf(
        "45 27 0:45 / /mnt/their\\040files ro shared:9 - fuse.sshfs mal@host: ro,user_id=54321\n", usual());
    const MountWriters::Writer writer = MountWriters::WrittenBeneath(NoDevice, system);
    EXPECT_EQ(writer.kind, MountWriters::Writer::Kind::Fuse);
    EXPECT_EQ(writer.name, "/mnt/their files");
}

// The loop devices are read once for a filesystem, however many it meets.
TEST(MountWriters, TheLoopDevicesAreReadOnce)
{
    Devices devices = usual();
    const dev_t Loop1 = makedev(7, 1);
    // Both loop devices are on the same image and held, so the search meets two of them and has no
    // early writer to stop at.
    devices.told[Loop1] = {"/dev/loop1", "/srv/images/root.img", {}};
    devices.loops.append(Loop1);
    MountWriters::System system = systemOf(mounted(Loop0, "ro", "ext4", "/dev/loop0", "ro"), devices);
    int read = 0;
    // The first function is kept so that the counting one can pass the call on to it.
    const auto loops = system.loopDevices;
    system.loopDevices = [&] {
        ++read;
        return loops();
    };
    EXPECT_FALSE(MountWriters::WrittenBeneath(Loop0, system));
    EXPECT_EQ(read, 1);
    // Each question is counted by itself: one reading is allowed per call, not one for both.
    read = 0;
    EXPECT_TRUE(MountWriters::WrittenByNobody(Loop0, system));
    EXPECT_EQ(read, 1);
}

// The system's own answer for the root filesystem of this computer is told
// without fault, and a device that is none is never beyond others.
TEST(MountWriters, TheLiveSystemIsRead)
{
    // Live asks the running computer, so only facts that do not depend on its disks are checked.
    const MountWriters::System live = MountWriters::Live();
    EXPECT_FALSE(live.mountInfo.isEmpty());
    // 0:0 names no block device, so the answer must be empty rather than an entry with blank
    // fields.
    EXPECT_FALSE(live.device(makedev(0, 0)).has_value());
    EXPECT_FALSE(MountWriters::WrittenByNobody(makedev(0, 0), live));
}

} // namespace
