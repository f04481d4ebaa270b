#include "core/MountWriters.h"

#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

enum class Walked {
    Whole,   // every device told, and the visitor went through them all
    Stopped, // the visitor stopped at one
    Untold,  // a device the system does not tell of, or more than any system stacks
};

bool deletedFile(const QByteArray& file)
{
    return file.endsWith(" (deleted)");
}

// Every device that reaches the filesystem's blocks, from the first: what
// each names (a partition's disk, what a mapped device is made of, what is
// made of it), and every loop device on the same file as a loop device met
// (a second one on an image reaches its blocks as well as the mounted one).
// Each device told is given to visit, which returns false to stop there; one
// not told is gone past.
template <typename Visit>
Walked eachDevice(dev_t first, const MountWriters::System& system, Visit visit)
{
    // Far more than any stack of partitions, mapped and RAID devices has.
    constexpr qsizetype mostDevices = 64;
    QList<dev_t> pending{first};
    QSet<quint64> seen{quint64(first)};
    bool whole = true;
    const auto add = [&](dev_t device) {
        if (seen.contains(quint64(device)))
            return true;
        if (seen.size() >= mostDevices)
            return false;
        seen.insert(quint64(device));
        pending.append(device);
        return true;
    };
    // The loop devices, read once, when a loop device is met.
    std::optional<QList<std::pair<dev_t, QByteArray>>> loops;
    while (!pending.isEmpty()) {
        const dev_t device = pending.takeFirst();
        const std::optional<MountWriters::BlockDevice> told = system.device ? system.device(device) : std::nullopt;
        if (!told) {
            whole = false;
            continue;
        }
        if (!visit(device, *told))
            return Walked::Stopped;
        for (const dev_t related : told->related)
            if (!add(related))
                return Walked::Untold;
        const QByteArray& file = told->backingFile;
        if (file.isEmpty() || deletedFile(file))
            continue;
        if (!loops)
            loops = system.loopDevices ? system.loopDevices() : QList<std::pair<dev_t, QByteArray>>();
        for (const auto& [loop, itsFile] : std::as_const(*loops))
            if (!seen.contains(quint64(loop)) && !deletedFile(itsFile)
                && (itsFile == file || (system.sameFile && system.sameFile(itsFile, file))) && !add(loop))
                return Walked::Untold;
    }
    return whole ? Walked::Whole : Walked::Untold;
}

// Every device that reaches the filesystem's blocks, each told of whole,
// with a node no other account may write, and a loop device's file
// (there still) no other account may change.
bool devicesHeld(dev_t first, const MountWriters::System& system)
{
    const auto held = [&system](dev_t device, const MountWriters::BlockDevice& told) {
        if (told.node.isEmpty() || !system.nodeHeld || !system.nodeHeld(told.node, device))
            return false;
        return told.backingFile.isEmpty()
               || (!deletedFile(told.backingFile) && system.fileHeld && system.fileHeld(told.backingFile));
    };
    return eachDevice(first, system, held) == Walked::Whole;
}

// A mount table's field, its blanks and the like written as "\040".
QByteArray unescaped(const QByteArray& field)
{
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool octal = false;
        if (field[i] == '\\' && i + 3 < field.size()) {
            const int value = field.mid(i + 1, 3).toInt(&octal, 8);
            if (octal && value < 256) {
                text.append(char(value));
                i += 3;
                continue;
            }
        }
        text.append(field[i]);
    }
    return text;
}

// Every loop device attached now, with its file.
QList<std::pair<dev_t, QByteArray>> liveLoopDevices()
{
    QList<std::pair<dev_t, QByteArray>> loops;
    DIR* listing = ::opendir("/sys/class/block");
    if (!listing)
        return loops;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith("loop"))
            continue;
        const QByteArray base = "/sys/class/block/" + name;
        const std::optional<QByteArray> file = readSystemFile(base + "/loop/backing_file");
        const std::optional<QByteArray> number = readSystemFile(base + "/dev");
        const std::optional<dev_t> device = number ? deviceOf(*number) : std::nullopt;
        if (file && device && !file->trimmed().isEmpty())
            loops.append({*device, file->endsWith('\n') ? file->chopped(1) : *file});
    }
    ::closedir(listing);
    return loops;
}

} // namespace

MountWriters::System MountWriters::Live()
{
    System system;
    // Read whole or not at all: a table cut short could leave out a mount
    // of the filesystem that is not read-only.
    system.mountInfo = readSystemFile("/proc/self/mountinfo", 64 * 1024 * 1024).value_or(QByteArray());
    system.device = liveDevice;
    system.loopDevices = liveLoopDevices;
    system.sameFile = [](const QByteArray& a, const QByteArray& b) {
        struct stat one {};
        struct stat other {};
        return a == b
               || (::stat(a.constData(), &one) == 0 && ::stat(b.constData(), &other) == 0 && one.st_dev == other.st_dev
                   && one.st_ino == other.st_ino);
    };
    system.blockNode = [](const QByteArray& node) -> std::optional<dev_t> {
        struct stat info {};
        if (::stat(node.constData(), &info) != 0 || !S_ISBLK(info.st_mode))
            return std::nullopt;
        return info.st_rdev;
    };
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

MountWriters::Writer MountWriters::WrittenBeneath(dev_t device, const System& system)
{
    const QByteArray number = deviceText(device);
    QList<dev_t> devices;
    if (major(device) != 0)
        devices.append(device);
    for (const QByteArray& line : system.mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5 || fields[2] != number)
            continue;
        const qsizetype separator = fields.indexOf("-", 6);
        if (separator < 0 || fields.size() <= separator + 3)
            continue;
        const QByteArray& kind = fields[separator + 1];
        const QByteArray source = unescaped(fields[separator + 2]);
        // The kernel names the account that mounted a FUSE filesystem: its
        // maker answers every read there.
        if (kind == "fuse" || kind == "fuseblk" || kind.startsWith("fuse.")) {
            bool read = false;
            uid_t account = uid_t(-1);
            for (const QByteArray& option : fields[separator + 3].split(','))
                if (option.startsWith("user_id="))
                    account = uid_t(option.mid(8).toUInt(&read));
            if (!read || (account != ::geteuid() && account != 0))
                return {Writer::Kind::Fuse, unescaped(fields[4])};
        }
        // A filesystem whose files have numbers of no device (btrfs) is on
        // the device it was mounted from.
        if (major(device) == 0 && source.startsWith('/') && system.blockNode)
            if (const std::optional<dev_t> from = system.blockNode(source); from && !devices.contains(*from))
                devices.append(*from);
    }
    Writer writer;
    const auto find = [&system, &writer](dev_t at, const BlockDevice& told) {
        if (!told.node.isEmpty() && system.nodeOpenToOthers && system.nodeOpenToOthers(told.node, at))
            writer = {Writer::Kind::Device, told.node};
        else if (!told.backingFile.isEmpty()
                 && (deletedFile(told.backingFile) || !system.fileHeld || !system.fileHeld(told.backingFile)))
            writer = {Writer::Kind::Image, told.backingFile};
        return !writer;
    };
    for (const dev_t first : std::as_const(devices))
        if (eachDevice(first, system, find) == Walked::Stopped)
            return writer;
    return {};
}
