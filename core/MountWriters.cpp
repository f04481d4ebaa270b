#include "core/MountWriters.h"

#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Filesystems held in memory: no device under them, and only root can make
// one writable again.
bool inMemory(const QByteArray& kind)
{
    return kind == "tmpfs" || kind == "ramfs";
}

// Filesystems that keep what they hold on the block device they are
// mounted from, and show what is there. A FUSE filesystem ("fuseblk" too)
// shows what its maker chooses; btrfs gives its files device numbers of no
// device; network and stacked filesystems are written elsewhere.
bool onItsDevice(const QByteArray& kind)
{
    static const QSet<QByteArray> kinds = {"ext2", "ext3",  "ext4",  "xfs",     "vfat",   "msdos",  "exfat",
                                           "ntfs", "ntfs3", "iso9660", "udf",   "squashfs", "erofs", "f2fs",
                                           "jfs",  "hfs",   "hfsplus", "nilfs2", "cramfs",  "romfs", "minix",
                                           "reiserfs"};
    return kinds.contains(kind);
}

QByteArray deviceText(dev_t device)
{
    return QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
}

std::optional<dev_t> deviceOf(const QByteArray& text)
{
    const QList<QByteArray> parts = text.trimmed().split(':');
    bool majorRead = false;
    bool minorRead = false;
    if (parts.size() != 2)
        return std::nullopt;
    const uint majorNumber = parts[0].toUInt(&majorRead);
    const uint minorNumber = parts[1].toUInt(&minorRead);
    if (!majorRead || !minorRead)
        return std::nullopt;
    return makedev(majorNumber, minorNumber);
}

// A file of the system's as it lies; nothing when it cannot be read whole.
// The path is given to the system as it is: its ".." are the system's to
// follow, past the link before them.
std::optional<QByteArray> readSystemFile(const QByteArray& path, qsizetype most = 64 * 1024)
{
    const int handle = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(handle, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(handle);
            if (got < 0)
                return std::nullopt;
            return content;
        }
        content.append(buffer, got);
        if (content.size() > most) {
            ::close(handle);
            return std::nullopt;
        }
    }
}

// The devices named by the entries of a folder of the system's ("slaves",
// "holders"); nothing when it cannot be read whole. A missing folder names none.
std::optional<QList<dev_t>> devicesListedIn(const QByteArray& folder)
{
    QList<dev_t> devices;
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return errno == ENOENT ? std::optional<QList<dev_t>>(devices) : std::nullopt;
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            whole = whole && errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const std::optional<QByteArray> text = readSystemFile(folder + '/' + name + "/dev");
        const std::optional<dev_t> device = text ? deviceOf(*text) : std::nullopt;
        if (!device) {
            whole = false;
            break;
        }
        devices.append(*device);
    }
    ::closedir(listing);
    if (!whole)
        return std::nullopt;
    return devices;
}

std::optional<MountWriters::BlockDevice> liveDevice(dev_t device)
{
    const QByteArray base = "/sys/dev/block/" + deviceText(device);
    const std::optional<QByteArray> events = readSystemFile(base + "/uevent");
    if (!events)
        return std::nullopt;
    MountWriters::BlockDevice found;
    for (const QByteArray& line : events->split('\n'))
        if (line.startsWith("DEVNAME=") && line.size() > 8)
            found.node = "/dev/" + line.mid(8);
    // A loop device's file, named as the system names it; one deleted since
    // is " (deleted)" after its name.
    if (const std::optional<QByteArray> file = readSystemFile(base + "/loop/backing_file")) {
        found.backingFile = file->endsWith('\n') ? file->chopped(1) : *file;
        if (found.backingFile.isEmpty())
            return std::nullopt;
    } else if (::access((base + "/loop").constData(), F_OK) == 0) {
        return std::nullopt;
    }
    if (::access((base + "/partition").constData(), F_OK) == 0) {
        const std::optional<QByteArray> disk = readSystemFile(base + "/../dev");
        const std::optional<dev_t> number = disk ? deviceOf(*disk) : std::nullopt;
        if (!number)
            return std::nullopt;
        found.related.append(*number);
    }
    for (const char* folder : {"/slaves", "/holders"}) {
        const std::optional<QList<dev_t>> listed = devicesListedIn(base + folder);
        if (!listed)
            return std::nullopt;
        found.related += *listed;
    }
    return found;
}

// Every device that reaches the filesystem's blocks, each told of whole,
// with a node no other account may write, and a loop device's file
// (there still) no other account may change.
bool devicesHeld(dev_t first, const MountWriters::System& system)
{
    // Far more than any stack of partitions, mapped and RAID devices has.
    constexpr qsizetype mostDevices = 64;
    QList<dev_t> pending{first};
    QSet<quint64> seen{quint64(first)};
    while (!pending.isEmpty()) {
        const dev_t device = pending.takeFirst();
        const std::optional<MountWriters::BlockDevice> told = system.device ? system.device(device) : std::nullopt;
        if (!told || told->node.isEmpty() || !system.nodeHeld || !system.nodeHeld(told->node, device))
            return false;
        if (!told->backingFile.isEmpty()
            && (told->backingFile.endsWith(" (deleted)") || !system.fileHeld || !system.fileHeld(told->backingFile)))
            return false;
        for (const dev_t related : told->related) {
            if (seen.contains(quint64(related)))
                continue;
            if (seen.size() >= mostDevices)
                return false;
            seen.insert(quint64(related));
            pending.append(related);
        }
    }
    return true;
}

} // namespace

MountWriters::System MountWriters::Live()
{
    System system;
    // Read whole or not at all: a table cut short could leave out a mount
    // of the filesystem that is not read-only.
    system.mountInfo = readSystemFile("/proc/self/mountinfo", 64 * 1024 * 1024).value_or(QByteArray());
    system.device = liveDevice;
    return system;
}

bool MountWriters::WrittenByNobody(dev_t device, const System& system)
{
    // Every mount of one filesystem shows its device, its kind and the
    // options of its superblock:
    // "36 35 98:0 /root /mnt ro,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro".
    // A mount's own "ro" (a read-only bind) is not enough.
    const QByteArray number = deviceText(device);
    QByteArray kind;
    for (const QByteArray& line : system.mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != number)
            continue;
        const qsizetype separator = fields.indexOf("-", 6);
        if (separator < 0 || fields.size() <= separator + 3)
            return false;
        if (!fields[separator + 3].split(',').contains("ro"))
            return false;
        if (!kind.isEmpty() && kind != fields[separator + 1])
            return false;
        kind = fields[separator + 1];
    }
    if (inMemory(kind))
        return true;
    return onItsDevice(kind) && major(device) != 0 && devicesHeld(device, system);
}
