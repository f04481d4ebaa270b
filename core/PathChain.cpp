#include "core/PathChain.h"

#include "core/MountWriters.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>

#include <acl/libacl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <gshadow.h>
#include <optional>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr const char* shadowGroupFile = "/etc/gshadow";

// A group password someone could give newgrp or sg: set, and neither
// locked ("!", "*", "!!", a hash put behind "!") nor the mark that it is
// kept in the shadow file ("x"); crypt never gives any of these.
bool passwordLetsIn(const char* field)
{
    return field && *field && *field != '!' && *field != '*' && std::strcmp(field, "x") != 0;
}

// What the group shadow file says of the groups of these names: whether it
// lets an account other than the user act as one, through a password, a
// member it lists (newgrp takes its list over the group file's) or an
// administrator (who may set a password and add members). Names it has no
// entry for are left in missing. None when only root and the shadow group
// may read it: the user cannot tell.
std::optional<bool> shadowLetsOthersIn(QList<QByteArray>& missing, const QByteArray& me)
{
    FILE* file = std::fopen(shadowGroupFile, "re");
    if (!file) {
        if (errno == ENOENT)
            return false;
        if (errno == EACCES || errno == EPERM)
            return std::nullopt;
        return true;
    }
    const auto othersIn = [&me](char* const* names) {
        for (char* const* name = names; name && *name; ++name)
            if (me.isEmpty() || me != *name)
                return true;
        return false;
    };
    bool others = false;
    for (;;) {
        errno = 0;
        const struct sgrp* entry = ::fgetsgent(file);
        if (!entry) {
            // A file read only in part could hide a password.
            others = others || (errno != 0 && errno != ENOENT) || std::ferror(file);
            break;
        }
        if (!missing.removeAll(QByteArray(entry->sg_namp)))
            continue;
        if (passwordLetsIn(entry->sg_passwd) || othersIn(entry->sg_mem) || othersIn(entry->sg_adm)) {
            others = true;
            break;
        }
    }
    std::fclose(file);
    return others;
}

// No account but the user may act as the group: no member listed but the
// user in any entry of the group list that has its number (a second group
// made on the same number shares its rights), no other account whose
// primary group it is, and no password, member or administrator the group
// shadow file gives any of those entries (shadowLetsOthersIn). Only the
// administrator can change who is in it. A group or account list that
// cannot be read whole counts as others. Where the user may not read the
// shadow file (only root and the shadow group may), the group file's own
// password field decides: a password kept in the shadow file is then
// unknown, and taken as none, since only the administrator can give one,
// and the rule takes the administrator's word for who is in a group.
bool noOtherAccountIn(gid_t group, uid_t me)
{
    const passwd* self = ::getpwuid(me);
    const QByteArray name(self ? self->pw_name : "");
    // A list read only in part could hide a member.
    const auto readWhole = [] { return errno == 0 || errno == ENOENT; };
    bool listed = false;
    bool alone = true;
    // Each name with its password field in the group file.
    QList<std::pair<QByteArray, QByteArray>> names;
    ::setgrent();
    for (;;) {
        errno = 0;
        const struct group* entry = ::getgrent();
        if (!entry) {
            alone = alone && readWhole();
            break;
        }
        if (entry->gr_gid != group)
            continue;
        listed = true;
        names.append({QByteArray(entry->gr_name), QByteArray(entry->gr_passwd ? entry->gr_passwd : "")});
        for (char* const* member = entry->gr_mem; member && *member; ++member)
            if (name.isEmpty() || name != *member)
                alone = false;
        if (!alone)
            break;
    }
    ::endgrent();
    if (!listed || !alone)
        return false;
    QList<QByteArray> missing;
    for (const auto& entry : names)
        missing.append(entry.first);
    const std::optional<bool> shadow = shadowLetsOthersIn(missing, name);
    if (shadow.value_or(false))
        return false;
    // Without an entry there, newgrp takes the group file's password.
    for (const auto& [entryName, password] : names)
        if ((!shadow || missing.contains(entryName)) && passwordLetsIn(password.constData()))
            return false;
    ::setpwent();
    for (;;) {
        errno = 0;
        const passwd* account = ::getpwent();
        if (!account) {
            alone = readWhole();
            break;
        }
        if (account->pw_gid == group && account->pw_uid != me) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

// The user's own group with no other member: the user's primary group, and
// no account but the user in it (noOtherAccountIn), as with the user's own
// folders.
bool groupIsTheUsersAlone(gid_t group, uid_t me)
{
    const passwd* self = ::getpwuid(me);
    return self && self->pw_gid == group && noOtherAccountIn(group, me);
}

using GroupRule = bool (*)(gid_t group, uid_t me);

// Whether an access list (or a folder's default list, which new entries
// take) lets anyone but the owner, root and the user write: a user other
// than these, or a group that is not the user's alone (or, for a device,
// one that holds another account: groupClosed), with write left to it by
// the list's mask. A list that cannot be read counts as others. None when
// the filesystem keeps no lists (ramfs, NFSv4, some FUSE filesystems): the
// mode bits are then the whole answer.
std::optional<bool> listLetsOthersWrite(const QByteArray& path, acl_type_t type, gid_t owningGroup, uid_t me,
                                        GroupRule groupClosed = groupIsTheUsersAlone)
{
    acl_t list = ::acl_get_file(path.constData(), type);
    if (!list) {
        if (errno == ENOTSUP || errno == ENOSYS)
            return std::nullopt;
        return true;
    }
    const auto writes = [](acl_entry_t entry) {
        acl_permset_t permissions = nullptr;
        return ::acl_get_permset(entry, &permissions) != 0 || ::acl_get_perm(permissions, ACL_WRITE) != 0;
    };
    // The mask bounds every entry but the owner's and all users'.
    bool maskWrites = true;
    acl_entry_t entry = nullptr;
    for (int got = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry); got == 1;
         got = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK)
            maskWrites = writes(entry);
    }
    bool others = false;
    int got = ::acl_get_entry(list, ACL_FIRST_ENTRY, &entry);
    for (; got == 1 && !others; got = ::acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            others = true;
            break;
        }
        if (tag == ACL_OTHER) {
            others = writes(entry);
        } else if (tag == ACL_GROUP_OBJ || tag == ACL_USER || tag == ACL_GROUP) {
            if (!maskWrites || !writes(entry))
                continue;
            if (tag == ACL_GROUP_OBJ) {
                others = !groupClosed(owningGroup, me);
                continue;
            }
            void* qualifier = ::acl_get_qualifier(entry);
            if (!qualifier) {
                others = true;
                break;
            }
            if (tag == ACL_USER) {
                const uid_t user = *static_cast<uid_t*>(qualifier);
                others = user != me && user != 0;
            } else {
                others = !groupClosed(*static_cast<gid_t*>(qualifier), me);
            }
            ::acl_free(qualifier);
        }
    }
    ::acl_free(list);
    return others || got < 0;
}

} // namespace

bool FolderRule::TrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

bool FolderRule::ReadOnlyFilesystem(const QByteArray& path)
{
    struct statvfs fs {};
    return ::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
}

namespace {

// A device node no other account may open to write: root's or the user's,
// all users may not write it, and its group, or a user or group its access
// list names, may only when no other account is in that group (the "disk"
// group with no member). Only root can make another node of the device.
bool deviceNodeHeld(const QByteArray& node, dev_t device)
{
    struct stat info {};
    if (::lstat(node.constData(), &info) != 0 || !S_ISBLK(info.st_mode) || info.st_rdev != device
        || !FolderRule::TrustedOwner(info.st_uid) || (info.st_mode & S_IWOTH))
        return false;
    const uid_t me = ::geteuid();
    const std::optional<bool> listed = listLetsOthersWrite(node, ACL_TYPE_ACCESS, info.st_gid, me, noOtherAccountIn);
    if (listed)
        return !*listed;
    return !(info.st_mode & S_IWGRP) || noOtherAccountIn(info.st_gid, me);
}

} // namespace

namespace {

// One look at the mount table and the devices, shared by a walk and the
// walks it makes for loop devices' files: what each filesystem met is told
// once, and nothing is read again for every name on a path.
struct Survey {
    std::optional<MountWriters::System> system;
    QHash<quint64, MountWriters::Writer> beneath;
    QHash<quint64, bool> nobody;
};

thread_local Survey* survey = nullptr;

// The survey in use, or one for as long as this lives when there is none.
class SurveyScope {
public:
    SurveyScope()
    {
        if (!survey) {
            survey = &m_own;
            m_mine = true;
        }
    }
    ~SurveyScope()
    {
        if (m_mine)
            survey = nullptr;
    }
    SurveyScope(const SurveyScope&) = delete;
    SurveyScope& operator=(const SurveyScope&) = delete;

    Survey& operator*() const { return *survey; }

private:
    Survey m_own;
    bool m_mine = false;
};

const MountWriters::System& surveyed(Survey& at)
{
    if (!at.system) {
        MountWriters::System system = MountWriters::Live();
        system.nodeHeld = deviceNodeHeld;
        system.nodeOpenToOthers = [](const QByteArray& node, dev_t device) {
            struct stat info {};
            return ::lstat(node.constData(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device
                   && !deviceNodeHeld(node, device);
        };
        system.fileHeld = [](const QByteArray& file) { return PathChain::Walk(file, PathChain::End::File).Held(); };
        at.system = std::move(system);
    }
    return *at.system;
}

// A loop device's file is held by this same rule, on its own filesystem,
// which may be a loop device's again: a few levels are told, anything
// deeper is not.
thread_local int depth = 0;
constexpr int mostDepth = 4;

} // namespace

bool FolderRule::WrittenByNobody(const struct stat& info)
{
    if (depth >= mostDepth)
        return false;
    SurveyScope scope;
    Survey& at = *scope;
    if (const auto known = at.nobody.constFind(quint64(info.st_dev)); known != at.nobody.cend())
        return *known;
    ++depth;
    const auto back = qScopeGuard([] { --depth; });
    const bool nobody = MountWriters::WrittenByNobody(info.st_dev, surveyed(at));
    at.nobody.insert(quint64(info.st_dev), nobody);
    return nobody;
}

MountWriters::Writer FolderRule::WrittenBeneath(const struct stat& info)
{
    if (depth >= mostDepth)
        return {};
    SurveyScope scope;
    Survey& at = *scope;
    if (const auto known = at.beneath.constFind(quint64(info.st_dev)); known != at.beneath.cend())
        return *known;
    ++depth;
    const auto back = qScopeGuard([] { --depth; });
    const MountWriters::Writer writer = MountWriters::WrittenBeneath(info.st_dev, surveyed(at));
    at.beneath.insert(quint64(info.st_dev), writer);
    return writer;
}

bool FolderRule::OthersMayWrite(const QByteArray& path, const struct stat& info)
{
    if (WrittenBeneath(info))
        return true;
    const uid_t me = ::geteuid();
    bool others = false;
    if (info.st_mode & S_IWOTH)
        others = true;
    else if (const std::optional<bool> listed = listLetsOthersWrite(path, ACL_TYPE_ACCESS, info.st_gid, me))
        others = *listed;
    else // Without lists the group's bit is the only other way in.
        others = (info.st_mode & S_IWGRP) && !groupIsTheUsersAlone(info.st_gid, me);
    return others && !WrittenByNobody(info);
}

bool FolderRule::OthersMayWriteWhatIsMade(const QByteArray& path, const struct stat& folder)
{
    return S_ISDIR(folder.st_mode)
           && listLetsOthersWrite(path, ACL_TYPE_DEFAULT, folder.st_gid, ::geteuid()).value_or(false)
           && !WrittenByNobody(folder);
}

namespace {

QList<QByteArray> namesOf(const QByteArray& path)
{
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            names.append(name);
    return names;
}

// The folder every name below it is looked up in, held: the user's or root's,
// and no one else may change its entries; where others may, its sticky bit
// keeps the entry taken to its owner, who is the user or root. The folder of
// a link, and of the file a path leads to, is held whole: no one else may
// write to it, nor be given what is made in it.
bool folderHeld(const QByteArray& folder, const struct stat& info, const struct stat& entry, bool whole)
{
    using namespace FolderRule;
    if (!TrustedOwner(info.st_uid))
        return false;
    if (whole)
        return !OthersMayWrite(folder, info) && !OthersMayWriteWhatIsMade(folder, info);
    return !OthersMayWrite(folder, info) || ((info.st_mode & S_ISVTX) && TrustedOwner(entry.st_uid));
}

QByteArray readLink(const QByteArray& path, const struct stat& link)
{
    QByteArray target(qsizetype(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return {};
        if (length < target.size()) {
            target.truncate(length);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

PathChain PathChain::Walk(const QByteArray& path, End end)
{
    PathChain chain;
    if (path.isEmpty())
        return chain;
    const SurveyScope scope;
    struct Name {
        QByteArray text;
        qsizetype named; // its place among the path's own names; -1 for one a link gave
    };
    QList<Name> pending;
    const QList<QByteArray> named =
        namesOf(path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path);
    for (qsizetype i = 0; i < named.size(); ++i)
        pending.append({named[i], i});

    // The folder the next name is looked up in: "" for the root folder.
    QByteArray current;
    struct stat folder {};
    const auto fail = [&chain, &folder](Fault fault, const QByteArray& at) {
        chain.fault = fault;
        chain.at = at;
        if (fault == Fault::Missing)
            chain.error = errno;
        else if (fault == Fault::Folder)
            chain.beneath = FolderRule::WrittenBeneath(folder);
        else if (fault == Fault::Final)
            chain.beneath = FolderRule::WrittenBeneath(chain.last);
        return chain;
    };
    if (::stat("/", &folder) != 0)
        return fail(Fault::Missing, "/");
    int links = 0;
    while (!pending.isEmpty()) {
        const Name name = pending.takeFirst();
        const QByteArray here = current.isEmpty() ? QByteArray("/") : current;
        if (name.text == "..") {
            current = current.left(std::max<qsizetype>(current.lastIndexOf('/'), 0));
            if (::stat(current.isEmpty() ? "/" : current.constData(), &folder) != 0)
                return fail(Fault::Missing, current);
            continue;
        }
        const QByteArray entry = current + '/' + name.text;
        struct stat item {};
        if (::lstat(entry.constData(), &item) != 0)
            return fail(Fault::Missing, entry);
        const bool link = S_ISLNK(item.st_mode);
        if (link && name.named >= 0)
            chain.namedLink = '/' + named.mid(0, name.named + 1).join('/');
        const bool last = pending.isEmpty() && !link;
        if (!folderHeld(here, folder, item, link || (last && end == End::File)))
            return fail(Fault::Folder, here);
        if (link) {
            if (!FolderRule::TrustedOwner(item.st_uid))
                return fail(Fault::Link, entry);
            const QByteArray target = readLink(entry, item);
            // The system's own bound on links in one path.
            if (++links > 40)
                errno = ELOOP;
            if (target.isEmpty() || links > 40)
                return fail(Fault::Missing, entry);
            chain.throughLink = true;
            if (target.startsWith('/')) {
                current.clear();
                if (::stat("/", &folder) != 0)
                    return fail(Fault::Missing, "/");
            }
            const QList<QByteArray> names = namesOf(target);
            for (auto it = names.crbegin(); it != names.crend(); ++it)
                pending.prepend({*it, -1});
            continue;
        }
        if (!last) {
            if (!S_ISDIR(item.st_mode)) {
                errno = ENOTDIR;
                return fail(Fault::Missing, entry);
            }
            current = entry;
            folder = item;
            continue;
        }
        chain.resolved = entry;
        chain.last = item;
        break;
    }
    if (chain.resolved.isEmpty()) {
        // The root folder itself.
        chain.resolved = current.isEmpty() ? QByteArray("/") : current;
        chain.last = folder;
    }
    const struct stat& item = chain.last;
    if (end == End::Folder ? !S_ISDIR(item.st_mode) : !S_ISREG(item.st_mode))
        return fail(Fault::NotWanted, chain.resolved);
    if (!FolderRule::TrustedOwner(item.st_uid) || FolderRule::OthersMayWrite(chain.resolved, item)
        || (end == End::Folder && FolderRule::OthersMayWriteWhatIsMade(chain.resolved, item)))
        return fail(Fault::Final, chain.resolved);
    chain.fault = Fault::None;
    return chain;
}
