#include "core/Codec.h"
#include "core/Globals.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "tests/support/AccessLists.h"
#include "tests/support/Account.h"
#include "tests/support/LoopImage.h"
#include "tests/support/RamFs.h"
#include "tests/support/ReadOnlyBind.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <optional>
#include <tuple>
#include <utility>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Codec, RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(Codec::toCp1252(Codec::fromCp1252(all)), all);
}

TEST(Codec, MapsTheHighTableAndReplacesWhatItLacks)
{
    EXPECT_EQ(Codec::fromCp1252("\x80\x93\x94"), QString::fromUtf8("\u20AC\u201C\u201D"));
    EXPECT_EQ(Codec::toCp1252(QString::fromUtf8("\u20AC \u00E9 \u4E2D")), QByteArray("\x80 \xE9 ?"));
    EXPECT_EQ(Codec::cp1252Code(QChar(0x2122)), 0x99);
}

// What a text box keeps is what the code page stores: the same text after a
// trip through the bytes.
TEST(Codec, StorableTextIsWhatTheBytesGiveBack)
{
    const QString mixed = QString::fromUtf8("caf\u00E9 \u20AC \u03B1\u03B2 \u4E2D\u56FD \U0001F600 \u2122 \u0081");
    EXPECT_FALSE(Codec::Holds(mixed));
    EXPECT_EQ(Codec::Storable(mixed), Codec::fromCp1252(Codec::toCp1252(mixed)));
    EXPECT_EQ(Codec::Storable(mixed), QString::fromUtf8("caf\u00E9 \u20AC ?? ?? ? \u2122 \u0081"));
    QString all;
    for (int b = 0; b < 256; ++b)
        all += Codec::fromCp1252(QByteArray(1, char(b)));
    EXPECT_TRUE(Codec::Holds(all));
    EXPECT_EQ(Codec::Storable(all), all);
    EXPECT_TRUE(Codec::Holds(QString()));
}

// A text is composed first, then each code point the code page lacks is one
// "?"; what the bytes give back is the same.
TEST(Codec, StorableComposesThenMarksEachCodePointLacking)
{
    const struct {
        const char* name;
        QString text;
        QString stored;
    } cases[] = {
        {"decomposed e acute", QString::fromUtf8("cafe\u0301!"), QString::fromUtf8("caf\u00E9!")},
        {"decomposed A ring", QString::fromUtf8("A\u030Angstr\u00F6m"), QString::fromUtf8("\u00C5ngstr\u00F6m")},
        {"accent on a letter the code page lacks", QString::fromUtf8("q\u0301"), QStringLiteral("q?")},
        {"accent alone", QString::fromUtf8("\u0301x"), QStringLiteral("?x")},
        {"emoji", QString::fromUtf8("a\U0001F600b"), QStringLiteral("a?b")},
        {"flag", QString::fromUtf8("\U0001F1EB\U0001F1F7"), QStringLiteral("??")},
        {"CJK", QString::fromUtf8("\u4E2D\u6587"), QStringLiteral("??")},
        // A digit of another script is the digit: a figure keeps its value.
        {"Arabic-Indic digits", QString::fromUtf8("\u0661\u0666/\u0660\u0661"), QStringLiteral("16/01")},
        {"Persian and full-width digits", QString::fromUtf8("\u06F2\u06F5 \uFF17"), QStringLiteral("25 7")},
        {"superscript and circled figures", QString::fromUtf8("\u2074\u2460"), QStringLiteral("??")},
        {"lone surrogate", QString(QChar(0xD800)) + u'x', QStringLiteral("?x")},
        {"plain", QStringLiteral("plain text\r\n"), QStringLiteral("plain text\r\n")},
        {"code page's own", QString::fromUtf8("\u20AC \u0152 \u00E9 \u00B4"), QString::fromUtf8("\u20AC \u0152 \u00E9 \u00B4")},
        // A digit of any script keeps its value, and so does the Arabic
        // decimal separator; the thousands separator and a digit-like
        // character that is no decimal digit do not.
        {"Arabic-Indic digits", QString::fromUtf8("\u0661\u0662\u066B\u0665 \u0660\u0669"), QStringLiteral("12.5 09")},
        {"Persian digits", QString::fromUtf8("\u06F2\u066B\u06F5"), QStringLiteral("2.5")},
        {"Devanagari and fullwidth", QString::fromUtf8("\u0967\u0968 \uFF13"), QStringLiteral("12 3")},
        {"mathematical digit beyond the first plane", QString::fromUtf8("\U0001D7D0x"), QStringLiteral("2x")},
        {"Arabic thousands separator", QString::fromUtf8("\u0661\u066C\u0662"), QStringLiteral("1?2")},
        {"circled digit", QString::fromUtf8("\u2460"), QStringLiteral("?")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Codec::Storable(c.text), c.stored) << c.name;
        EXPECT_EQ(Codec::toCp1252(c.text), Codec::toCp1252(c.stored)) << c.name;
        EXPECT_EQ(Codec::fromCp1252(Codec::toCp1252(c.text)), c.stored) << c.name;
    }
}

TEST(Codec, SplitsLinesAtCrAndCrLfButNotAtLoneLf)
{
    EXPECT_EQ(Codec::splitLines(QStringLiteral("a\r\nb\rc\nd\r\n")), (QStringList{"a", "b", "c\nd"}));
    EXPECT_EQ(Codec::splitLines(QStringLiteral("x")), QStringList{"x"});
    EXPECT_EQ(Codec::splitLines(QStringLiteral("\r\n\r\n")), (QStringList{"", ""}));
    EXPECT_TRUE(Codec::splitLines(QString()).isEmpty());
}

// nogroup: the primary group of nobody and of other system accounts, a group
// with members other than the user. The user's own group is the one the
// tests' folders are made with: root's, which holds only root here and in CI.
constexpr gid_t GroupWithOthers = 65534;
constexpr gid_t OwnGroup = gid_t(-1);

// Runs check in a child process that sees the given account lists in place
// of /etc/passwd and /etc/group, and the group shadow file when one is given
// (with its mode: 0640 keeps it from all but root), through a mount
// namespace of its own, so nothing outside the child sees them; as the
// account given (its user and group numbers), else as root. Nullopt where
// the system gives the test no such namespace (a test not run as root).
struct Shadow {
    QByteArray text;
    mode_t mode = 0640;
};
std::optional<bool> withAccounts(const QByteArray& passwd, const QByteArray& group, const std::function<bool()>& check,
                                 const std::optional<Shadow>& gshadow = std::nullopt,
                                 std::optional<std::pair<uid_t, gid_t>> as = std::nullopt)
{
    QTemporaryDir lists;
    for (const auto& [name, bytes] :
         {std::pair{"passwd", passwd}, std::pair{"group", group}, std::pair{"gshadow", gshadow ? gshadow->text : QByteArray()}}) {
        QFile f(lists.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return std::nullopt;
    }
    const QByteArray passwdPath = QFile::encodeName(lists.filePath("passwd"));
    const QByteArray groupPath = QFile::encodeName(lists.filePath("group"));
    const QByteArray shadowPath = QFile::encodeName(lists.filePath("gshadow"));
    if (gshadow && ::chmod(shadowPath.constData(), gshadow->mode) != 0)
        return std::nullopt;
    // A file bound over another goes from the child's namespace when the
    // system replaces the file it covers (a test adding an account at the
    // same time): the child then read the system's lists, and is run again.
    const auto stillBound = [&] {
        const auto same = [](const QByteArray& ours, const char* at) {
            struct stat a {}, b {};
            return ::stat(ours.constData(), &a) == 0 && ::stat(at, &b) == 0 && a.st_dev == b.st_dev
                   && a.st_ino == b.st_ino;
        };
        return same(passwdPath, "/etc/passwd") && same(groupPath, "/etc/group")
               && (!gshadow || same(shadowPath, "/etc/gshadow"));
    };
    constexpr int kAgain = 75;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const pid_t child = ::fork();
        if (child < 0)
            return std::nullopt;
        if (child == 0) {
            // Private first: a bind mount must never reach the system's namespace.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(77);
            if (::mount(passwdPath.constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
                || ::mount(groupPath.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0
                || (gshadow && ::mount(shadowPath.constData(), "/etc/gshadow", nullptr, MS_BIND, nullptr) != 0))
                ::_exit(77);
            if (as && (::setgroups(0, nullptr) != 0 || ::setegid(as->second) != 0 || ::seteuid(as->first) != 0))
                ::_exit(77);
            const bool result = check();
            if (as && (::seteuid(0) != 0 || ::setegid(0) != 0))
                ::_exit(77);
            ::_exit(!stillBound() ? kAgain : result ? 1 : 0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
            return std::nullopt;
        if (WEXITSTATUS(status) != kAgain)
            return WEXITSTATUS(status) == 1;
    }
    return std::nullopt;
}

class PathsTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("Demo/xml"));
        QFile f(root.path() + QStringLiteral("/Demo/Demo.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(PathsTest, MatchesExistingComponentsIgnoringCase)
{
    EXPECT_EQ(Paths::Resolve(root.path(), QStringLiteral("DEMO\\demo.CFG")), root.path() + "/Demo/Demo.cfg");
    EXPECT_EQ(Paths::Resolve(root.path(), QStringLiteral("demo\\XML\\12.xml")), root.path() + "/Demo/xml/12.xml");
    EXPECT_EQ(Paths::Resolve(root.path(), QStringLiteral("new\\File.txt")), root.path() + "/new/File.txt");
}

TEST_F(PathsTest, RefusesNamesThatLeaveTheRoot)
{
    const char* bad[] = {"", "\\abs", "/abs", "C:\\x", "a:b", "..\\x", "a\\..\\..\\x", "a\\..", "...\\x",
                         "a\x01" "b", "\\\\server\\share"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Paths::IsSafeName(QString::fromLatin1(name)));
        try {
            Paths::Resolve(root.path(), QString::fromLatin1(name));
            ADD_FAILURE() << "accepted";
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, VbErr::BadFileNameOrNumber);
        }
    }
    EXPECT_FALSE(Paths::IsSafeName(QString(QChar(0)) + "x"));
    EXPECT_TRUE(Paths::IsSafeName(QStringLiteral("a..b\\c.d")));
}

TEST_F(PathsTest, NameBelowARoot)
{
    const QString r = root.path();
    const struct {
        QString path;
        const char* name;
    } cases[] = {
        {r + "/Demo/Demo.cfg", "Demo\\Demo.cfg"},
        {r + "/vantrel.key", "vantrel.key"},
        {r + "/Demo/../vantrel.key", "vantrel.key"},
        {r + "/../elsewhere.key", ""},
        {r + "x/vantrel.key", ""}, // a sibling whose name begins alike
        {r, ""},
        {QString(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths::NameBelow(r, c.path), QString::fromLatin1(c.name)) << c.path.toStdString();
    EXPECT_EQ(Paths::NameBelow(QString(), r + "/vantrel.key"), QString());
}

// A folder made here lets only its owner in, and so does every missing
// parent made on the way; a folder that exists is left as it is.
TEST_F(PathsTest, PrivateFolderLetsOnlyItsOwnerInWhenItMakesIt)
{
    constexpr auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QString existing = root.path() + "/Demo";
    const auto shared = owner | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(existing, shared));
    EXPECT_TRUE(Paths::MakePrivateFolder(existing));
    EXPECT_EQ(QFile::permissions(existing) & (owner | others), shared);

    EXPECT_TRUE(Paths::MakePrivateFolder(root.path() + "/new/cache"));
    for (const QString& folder : {root.path() + "/new", root.path() + "/new/cache"}) {
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(QFile::permissions(folder) & others, 0) << folder.toStdString();
        EXPECT_EQ(QFile::permissions(folder) & owner, owner) << folder.toStdString();
    }
    EXPECT_FALSE(Paths::MakePrivateFolder(QString()));
    EXPECT_FALSE(Paths::MakeOwnFolder(existing));
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The text of the refusal (70) a use of a cache folder raises; empty when it raises none.
QString refusalOf(const std::function<void()>& use)
{
    try {
        use();
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::PermissionDenied);
        return e.Description;
    }
    return {};
}

// A folder below the cache about to be used: one another user owns is
// refused with a text naming it, and nothing is made in it; the user's own
// that others may write is made the user's alone; any other is let be.
// Making the folders of a path in the cache goes through the same check.
// Another user's folder can be made only by root, as the tests run in CI.
TEST_F(PathsTest, AFolderOfTheCacheIsTheUsersAlone)
{
    const QString demo = root.path() + QStringLiteral("/Demo");
    const QString attachments = demo + QStringLiteral("/Attachments/12");
    Settings().gstrDatabaseHome = root.path();
    struct Case {
        const char* name;
        mode_t before;
        uid_t owner; // 0: the user's
        mode_t after;
    } cases[] = {
        {"others may write", 0777, 0, 0700},
        {"the group may write", 0770, 0, 0700},
        {"others may read", 0755, 0, 0755},
        {"another user's", 0777, 65534, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner && ::geteuid() != 0)
            continue;
        ASSERT_TRUE(QDir(demo).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(demo));
        ASSERT_EQ(::chmod(QFile::encodeName(demo).constData(), c.before), 0);
        ASSERT_EQ(::chown(QFile::encodeName(demo).constData(), c.owner ? c.owner : ::geteuid(), gid_t(-1)), 0);
        const std::function<void()> uses[] = {[&] { Paths::KeepOwnFolder(root.path(), demo); },
                                               [&] { UTIL::MakeDirectoryPath(attachments); }};
        for (const auto& use : uses) {
            EXPECT_EQ(refusalOf(use), c.owner ? text(10041, {"$Folder", QDir::toNativeSeparators(demo)}) : QString());
            EXPECT_EQ(modeOf(demo), c.after);
        }
        EXPECT_EQ(QFileInfo::exists(attachments), !c.owner);
        if (!c.owner) {
            EXPECT_EQ(modeOf(attachments), 0700u);
        }
    }
    UTIL::MakeDirectoryPath(root.path() + QStringLiteral("/Other"));
    EXPECT_EQ(modeOf(root.path() + QStringLiteral("/Other")), 0700u);
    EXPECT_NO_THROW(Paths::KeepOwnFolder(root.path(), root.path() + QStringLiteral("/Missing")));
    EXPECT_NO_THROW(Paths::KeepOwnFolder(root.path(), QDir::tempPath()));
}

// The cache folder itself holds the users and their rights, which are read
// as the user's own and sent back to the server: it is held to the same
// rule, also when it is a link to another folder.
TEST_F(PathsTest, TheCacheFolderItselfIsTheUsersAlone)
{
    QTemporaryDir parent;
    const QString cache = parent.path() + QStringLiteral("/VANTRELDB");
    const QString elsewhere = parent.path() + QStringLiteral("/elsewhere");
    struct Case {
        const char* name;
        mode_t before;
        uid_t owner; // 0: the user's
        bool link;   // the cache folder a link to the folder
        mode_t after;
    } cases[] = {
        {"others may write", 01777, 0, false, 0700},
        {"the group may write", 0770, 0, false, 0700},
        {"others may read", 0755, 0, false, 0755},
        {"a link to a folder others may write", 0777, 0, true, 0700},
        {"another user's", 0777, 65534, false, 0777},
        {"a link to another user's folder", 0777, 65534, true, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner && ::geteuid() != 0)
            continue;
        QFile::remove(cache);
        ASSERT_TRUE(QDir(cache).removeRecursively());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        const QString folder = c.link ? elsewhere : cache;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.before), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner ? c.owner : ::geteuid(), gid_t(-1)), 0);
        if (c.link) {
            ASSERT_TRUE(QFile::link(elsewhere, cache));
        }
        Settings().gstrDatabaseHome = cache;
        const std::function<void()> uses[] = {[&] { Paths::KeepOwnFolder(cache, cache); },
                                               [&] { UTIL::MakeDirectoryPath(cache + QStringLiteral("/Demo")); }};
        for (const auto& use : uses) {
            EXPECT_EQ(refusalOf(use), c.owner ? text(10041, {"$Folder", QDir::toNativeSeparators(cache)}) : QString());
            EXPECT_EQ(modeOf(folder), c.after);
        }
        EXPECT_EQ(QFileInfo::exists(cache + QStringLiteral("/Demo")), !c.owner);
    }
}

// A folder no other user can change is the user's or root's, and neither
// its group nor all users may write to it: a group that may write is
// others, the user's own private group too. A link in the folder's place
// counts as its owner's. Another user's folder or link can be made only by
// root, as the tests run in CI.
TEST_F(PathsTest, AFolderNoOtherUserCanChange)
{
    const QString folder = root.path() + QStringLiteral("/start");
    const QString link = root.path() + QStringLiteral("/link");
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;     // 0: the user's
        uid_t linkOwner; // a link to the folder is asked about, made by this user (0: the user); -1: none
        bool own;
        gid_t group = OwnGroup;
    } cases[] = {
        {"the user's alone", 0700, 0, uid_t(-1), true},
        {"others may read", 0755, 0, uid_t(-1), true},
        {"the user's own group may write", 0770, 0, uid_t(-1), true},
        {"the user's own group may write, others read", 0775, 0, uid_t(-1), true},
        {"a group with other members may write", 0770, 0, uid_t(-1), false, GroupWithOthers},
        {"a group with other members may write, others read", 0775, 0, uid_t(-1), false, GroupWithOthers},
        {"all users may write", 0707, 0, uid_t(-1), false},
        {"shared with the sticky bit", 01777, 0, uid_t(-1), false},
        {"a link of the user's to an own folder", 0700, 0, 0, true},
        {"a link of the user's to a folder others may write", 0777, 0, 0, false},
        {"another user's", 0755, 65534, uid_t(-1), false},
        {"another user's link to the user's folder", 0700, 0, 65534, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || (c.linkOwner != uid_t(-1) && c.linkOwner) || c.group != OwnGroup) && ::geteuid() != 0)
            continue;
        QFile::remove(link);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
        QString asked = folder;
        if (c.linkOwner != uid_t(-1)) {
            ASSERT_TRUE(QFile::link(folder, link));
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOwner ? c.linkOwner : ::geteuid(), gid_t(-1)), 0);
            asked = link;
        }
        EXPECT_EQ(Paths::IsOwnFolder(asked), c.own);
    }
    // A folder above that lets another user rename its entries lets him put
    // a folder of his own in the asked one's place: asked by its name, or
    // through a link of the user's own in a folder of his own.
    const QString above = root.path() + QStringLiteral("/above");
    const QString below = above + QStringLiteral("/start");
    struct Above {
        const char* name;
        mode_t mode;
        uid_t owner; // 0: the user's
        bool throughLink;
        bool own;
        gid_t group = OwnGroup;
    } aboveCases[] = {
        {"above: the user's", 0755, 0, false, true},
        {"above: all users may write", 0777, 0, false, false},
        {"above: the user's own group may write", 0775, 0, false, true},
        {"above: a group with other members may write", 0770, 0, false, false, GroupWithOthers},
        {"above: all users may write, with the sticky bit", 01777, 0, false, true},
        {"above: all users may write, reached through a link", 0777, 0, true, false},
        {"above: another user's", 0755, 65534, false, false},
    };
    for (const Above& c : aboveCases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != OwnGroup) && ::geteuid() != 0)
            continue;
        QFile::remove(link);
        ASSERT_TRUE(QDir(above).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(below));
        ASSERT_EQ(::chmod(QFile::encodeName(below).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), c.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(above).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
        QString asked = below;
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(below, link));
            asked = link;
        }
        EXPECT_EQ(Paths::IsOwnFolder(asked), c.own);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(above).constData(), ::geteuid(), gid_t(-1)), 0);
    EXPECT_TRUE(Paths::IsOwnFolder(QStringLiteral("/"))) << "root's, and only root may write to it";
    EXPECT_FALSE(Paths::IsOwnFolder(root.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(Paths::IsOwnFolder(root.path() + QStringLiteral("/Demo/Demo.cfg")));
    EXPECT_FALSE(Paths::IsOwnFolder(QString()));
}

// A folder shared the ordinary way, through its access list, is one others
// may change when the list lets another user, or a group that is not the
// user's alone, write to it, in the folder's place or in a folder above; a
// default list that gives them what is made in it counts alike. The mode
// bits show only the list's mask, the group being the user's own. A list
// that names only the user, or grants others no more than reading (or
// write that its mask takes away), leaves the folder the user's own.
TEST_F(PathsTest, AFolderSharedThroughAnAccessList)
{
    const QString above = root.path() + QStringLiteral("/team");
    const QString folder = above + QStringLiteral("/start");
    struct Case {
        const char* name;
        const char* list;
        bool onAbove;
        bool own;
        acl_type_t type = ACL_TYPE_ACCESS;
    } cases[] = {
        {"another user may write", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", false, false},
        {"another user may write, the mask shown as the group's", "u::rwx,u:65534:rwx,g::rwx,m::rwx,o::r-x", false, false},
        {"a group with other members may write", "u::rwx,g::r-x,g:65534:rwx,m::rwx,o::r-x", false, false},
        {"another user may write to the folder above", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", true, false},
        {"another user may write what is made in it", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", false, false,
         ACL_TYPE_DEFAULT},
        {"another user may read", "u::rwx,u:65534:r-x,g::r-x,m::r-x,o::r-x", false, true},
        {"another user's write taken away by the mask", "u::rwx,u:65534:rwx,g::r-x,m::r-x,o::r-x", false, true},
        {"only the user is named", "u::rwx,u:$ME:rwx,g::r-x,m::rwx,o::r-x", false, true},
        {"only the user's own group is named", "u::rwx,g::r-x,g:$MYGROUP:rwx,m::rwx,o::r-x", false, true},
        {"only the user is named, above and for what is made", "u::rwx,u:$ME:rwx,g::r-x,m::rwx,o::r-x", true, true,
         ACL_TYPE_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(above).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(AccessLists::Set(c.onAbove ? above : folder, QString::fromLatin1(c.list), c.type));
        EXPECT_EQ(Paths::IsOwnFolder(folder), c.own);
    }
}

// A folder of the cache shared through its default list would give what is
// made in it to others: it is made the user's alone, the list removed, and
// a folder made in it keeps none of it.
TEST_F(PathsTest, AFolderOfTheCacheSharedThroughAnAccessListIsMadeTheUsersAlone)
{
    const QString demo = root.path() + QStringLiteral("/Demo");
    Settings().gstrDatabaseHome = root.path();
    ASSERT_EQ(::chmod(QFile::encodeName(demo).constData(), 0755), 0);
    ASSERT_TRUE(AccessLists::Set(demo, QStringLiteral("u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"), ACL_TYPE_DEFAULT));
    UTIL::MakeDirectoryPath(demo + QStringLiteral("/Attachments/12"));
    EXPECT_EQ(modeOf(demo), 0700u);
    for (const QString& made : {demo, demo + QStringLiteral("/Attachments"), demo + QStringLiteral("/Attachments/12")}) {
        EXPECT_FALSE(AccessLists::HasDefault(made)) << made.toStdString();
        EXPECT_TRUE(Paths::IsOwnFolder(made)) << made.toStdString();
    }
}

// A folder its group may write is the user's own only when that group is the
// user's own with no other member: none listed but the user, and no other
// account's primary group. Told with account lists of the test's own, seen
// by a child process alone; root's group is held like any other.
TEST_F(PathsTest, AGroupOfTheUsersAloneMayWrite)
{
    const QString folder = root.path() + QStringLiteral("/start");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    const QByteArray accounts = "root:x:0:0:root:/root:/bin/sh\nann:x:1000:1000:ann:/home/ann:/bin/sh\n";
    const QByteArray groups = "ann:x:1000:\nstaff:x:50:ann\n";
    struct Case {
        const char* name;
        QByteArray passwd;
        QByteArray group;
        bool own;
    } cases[] = {
        {"root's group holds root alone", accounts, "root:x:0:\n" + groups, true},
        {"root's group lists root", accounts, "root:x:0:root\n" + groups, true},
        {"root's group lists another user", accounts, "root:x:0:ann\n" + groups, false},
        {"root's group lists root and another user", accounts, "root:x:0:root,ann\n" + groups, false},
        {"root's group is another account's primary group", accounts + "bob:x:1001:0::/home/bob:/bin/sh\n",
         "root:x:0:\n" + groups, false},
        {"another name of root's own has it as primary group", accounts + "toor:x:0:0::/root:/bin/sh\n",
         "root:x:0:\n" + groups, true},
        {"a second group on root's number lists another user", accounts, "root:x:0:\n" + groups + "wheel2:x:0:ann\n",
         false},
        {"a second group on root's number lists another user too", accounts,
         "root:x:0:\n" + groups + "wheel2:x:0:root,ann\n", false},
        {"a second group on root's number lists root alone", accounts, "root:x:0:\n" + groups + "wheel2:x:0:root\n",
         true},
    };
    // The folder's group is the user's primary group, root's group in CI.
    ASSERT_EQ(QFileInfo(folder).groupId(), ::getegid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<bool> own =
            withAccounts(c.passwd, c.group, [&] { return ::getegid() == 0 && Paths::IsOwnFolder(folder); });
        if (!own) {
            GTEST_SKIP() << "no mount namespace of the test's own here";
        }
        EXPECT_EQ(*own, c.own);
    }
}

// A group with a password lets in whoever has it (sg, newgrp): one whose
// group shadow entry holds a password is not the user's alone, nor one it
// lists another member or an administrator of (who may give a password or
// members); a locked, empty or missing password lets no one in. Without an
// entry there, the group file's own password field counts, as newgrp takes
// it. Where the user may not read the shadow file (only root and the shadow
// group may), a password kept in it is unknown and taken as none: only the
// administrator can give one. Told with account lists of the test's own,
// seen by a child process alone.
TEST_F(PathsTest, AGroupWithAPasswordIsNotTheUsersAlone)
{
    const QString folder = root.path() + QStringLiteral("/start");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    const QByteArray accounts = "root:x:0:0:root:/root:/bin/sh\nann:x:1000:1000:ann:/home/ann:/bin/sh\n";
    const QByteArray groups = "root:x:0:\nann:x:1000:\n";
    struct Case {
        const char* name;
        QByteArray group;
        QByteArray gshadow;
        bool asAnn; // the user is ann, whose folder it is, not root
        mode_t shadowMode;
        bool own;
    } cases[] = {
        {"no password, as useradd leaves it", groups, "root:*::\nann:!::\n", false, 0640, true},
        {"a password", groups, "root:$6$salt$hash::\nann:!::\n", false, 0640, false},
        {"locked", groups, "root:!!::\n", false, 0640, true},
        {"a password locked", groups, "root:!$6$salt$hash::\n", false, 0640, true},
        {"an empty password", groups, "root:::\n", false, 0640, true},
        {"another member listed there alone", groups, "root:*::ann\n", false, 0640, false},
        {"an administrator other than the user", groups, "root:*:ann:\n", false, 0640, false},
        {"the user as administrator and member", groups, "root:*:root:root\n", false, 0640, true},
        {"a second group on the user's number with a password", groups + "wheel2:x:0:\n",
         "root:*::\nwheel2:$6$salt$hash::\n", false, 0640, false},
        {"no entry there, the group file's own password", "root:$6$salt$hash:0:\nann:x:1000:\n", "ann:!::\n", false,
         0640, false},
        {"an entry there over the group file's password", "root:$6$salt$hash:0:\nann:x:1000:\n", "root:!::\n", false,
         0640, true},
        {"no entry there, the group file's mark", groups, "", false, 0640, true},
        {"a password the user may read", groups, "root:*::\nann:$6$salt$hash::\n", true, 0644, false},
        {"a password the user may not read", groups, "root:*::\nann:$6$salt$hash::\n", true, 0640, true},
        {"the group file's own password, the shadow file out of reach", "root:x:0:\nann:$6$salt$hash:1000:\n",
         "root:*::\n", true, 0640, false},
    };
    // Ann reaches the folder only where every folder above lets all users in.
    bool reached = true;
    for (QString above = root.path(); reached && above != u'/'; above = QFileInfo(above).path())
        reached = modeOf(above) & S_IXOTH;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asAnn && !reached) {
            GTEST_SKIP() << "another account cannot reach " << qPrintable(root.path());
        }
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.asAnn ? 1000 : 0, c.asAnn ? 1000 : 0), 0);
        const auto as = c.asAnn ? std::optional{std::pair{uid_t(1000), gid_t(1000)}} : std::nullopt;
        const std::optional<bool> own = withAccounts(
            accounts, c.group, [&] { return Paths::IsOwnFolder(folder); }, Shadow{c.gshadow, c.shadowMode}, as);
        if (!own) {
            GTEST_SKIP() << "no mount namespace of the test's own here";
        }
        EXPECT_EQ(*own, c.own);
    }
}

// On a filesystem that keeps no access lists (ramfs here, NFSv4 and some
// FUSE filesystems elsewhere) the mode bits are the whole answer: a folder a
// group with other members may write, as a team's setgid folder is, is one
// others may change, in its own place and above; so the link rule writes no
// file through a link there. What the user's group alone may write, or
// others only read, stays the user's own.
TEST_F(PathsTest, WithoutAccessListsTheModeBitsAreTheWholeAnswer)
{
    const QString ram = root.path() + QStringLiteral("/ram");
    RamFs mounted(ram);
    if (!mounted.Mounted())
        GTEST_SKIP() << mounted.Why();
    const QString team = ram + QStringLiteral("/team");
    const QString start = team + QStringLiteral("/start");
    const QString target = root.path() + QStringLiteral("/private.txt");
    struct Case {
        const char* name;
        mode_t teamMode;
        gid_t teamGroup;
        mode_t startMode;
        gid_t startGroup;
        bool own;
    } cases[] = {
        {"a group with other members may write, setgid", 0755, OwnGroup, 02775, GroupWithOthers, false},
        {"a group with other members may write", 0755, OwnGroup, 0770, GroupWithOthers, false},
        {"a group with other members may write the folder above", 0775, GroupWithOthers, 0700, OwnGroup, false},
        {"a group with other members may read", 0755, OwnGroup, 02755, GroupWithOthers, true},
        {"the user's own group may write", 0775, OwnGroup, 0775, OwnGroup, true},
        {"all users may write", 0755, OwnGroup, 0777, OwnGroup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(team).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(start));
        for (const auto& [folder, mode, group] : {std::tuple{team, c.teamMode, c.teamGroup}, std::tuple{start, c.startMode, c.startGroup}}) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        }
        EXPECT_EQ(Paths::IsOwnFolder(start), c.own);

        {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("mine");
        }
        const QString file = start + QStringLiteral("/VANTERM.INI");
        ASSERT_TRUE(QFile::link(target, file));
        const auto saved = SaveFile::Make(file);
        ASSERT_TRUE(saved->open(QIODevice::WriteOnly));
        SaveFile::Write(*saved, "user=ann\r\n");
        SaveFile::Commit(*saved);
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), c.own ? QByteArray("user=ann\r\n") : QByteArray("mine"));
    }
}

// The folders of the saved queries and views, and their files, are read as
// the user's own: what another account may write (all users, a group with
// other members, an access list naming another account), or could have
// written through a folder on its way, is refused and left as it is, since
// a change of mode cannot undo what was written. The refusal names it, and
// the folder or link at fault, and says to look at it before making it the
// user's alone. A link of the user's own is read as what it leads to when
// nothing on its way can be changed by others. Another user's file and group
// can be given only by root, as CI runs the tests.
TEST_F(PathsTest, TheUsersOwnSettingsOthersCouldChangeAreRefusedAsTheyAre)
{
    const QString folder = root.path() + QStringLiteral("/Queries");
    const QString file = folder + QStringLiteral("/Mine.qxq");
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    enum class Fault { None, Itself, Folder, Link };
    struct Case {
        const char* name;
        bool isFolder;
        mode_t mode;
        uid_t owner; // 0: the user's
        gid_t group;
        bool link;
        Fault fault;
        mode_t folderMode = 0700; // of the file's folder, or of "elsewhere" a link leads to
        gid_t folderGroup = OwnGroup;
        const char* list = nullptr; // the access list of the file or folder, as setfacl -m sets it
    } cases[] = {
        {"a folder a shared group may write, setgid", true, 02775, 0, GroupWithOthers, false, Fault::Itself},
        {"a folder all may write", true, 0777, 0, OwnGroup, false, Fault::Itself},
        {"a folder others may read", true, 0755, 0, OwnGroup, false, Fault::None},
        {"another user's folder", true, 0755, 65534, OwnGroup, false, Fault::Itself},
        {"a folder another account may write through its access list", true, 0755, 0, OwnGroup, false,
         Fault::Itself, 0700, OwnGroup, "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"},
        {"a link to a folder of the user's", true, 0700, 0, OwnGroup, true, Fault::None},
        {"a link to a folder of the user's others may read", true, 0755, 0, OwnGroup, true, Fault::None},
        {"a link to a folder all may write", true, 0777, 0, OwnGroup, true, Fault::Link},
        {"a link to another user's folder", true, 0755, 65534, OwnGroup, true, Fault::Link},
        {"a link into a folder all may write", true, 0700, 0, OwnGroup, true, Fault::Link, 0777},
        {"a file a shared group may write", false, 0664, 0, GroupWithOthers, false, Fault::Itself},
        {"a file all may write", false, 0666, 0, OwnGroup, false, Fault::Itself},
        {"a file others may read", false, 0644, 0, OwnGroup, false, Fault::None},
        {"another user's file", false, 0644, 65534, OwnGroup, false, Fault::Itself},
        {"a file another account may write through its access list", false, 0644, 0, OwnGroup, false,
         Fault::Itself, 0700, OwnGroup, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--"},
        {"a file of the user's in a folder a shared group may write", false, 0600, 0, OwnGroup, false,
         Fault::Folder, 02770, GroupWithOthers},
        {"a file of the user's in a folder all may write", false, 0600, 0, OwnGroup, false, Fault::Folder, 0777},
        {"a link to a file of the user's", false, 0600, 0, OwnGroup, true, Fault::None},
        {"a link to a file of the user's others may read", false, 0644, 0, OwnGroup, true, Fault::None},
        {"a link to a file all may write", false, 0666, 0, OwnGroup, true, Fault::Link},
        {"a link to another user's file", false, 0644, 65534, OwnGroup, true, Fault::Link},
        {"a link to a file in a folder a shared group may write", false, 0600, 0, OwnGroup, true, Fault::Link,
         0770, GroupWithOthers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != OwnGroup || c.folderGroup != OwnGroup) && ::geteuid() != 0)
            continue;
        QFile::remove(folder); // a link of the case before
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir(elsewhere).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        QString made = c.isFolder ? folder : file;
        if (!c.isFolder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (c.link) {
            made = elsewhere + (c.isFolder ? QStringLiteral("/Queries") : QStringLiteral("/Mine.qxq"));
        }
        if (c.isFolder) {
            ASSERT_TRUE(QDir().mkpath(made));
        } else {
            QFile f(made);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("name=Mine\r\n");
        }
        ASSERT_EQ(::chown(QFile::encodeName(made).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), c.mode), 0);
        if (c.list && !AccessLists::Set(made, QString::fromLatin1(c.list)))
            GTEST_SKIP() << "the filesystem of " << qPrintable(made) << " keeps no access lists";
        // The folder the file is in, or the one the link leads into.
        const QString around = c.link ? elsewhere : c.isFolder ? root.path() : folder;
        if (around != root.path()) {
            ASSERT_EQ(::chown(QFile::encodeName(around).constData(), uid_t(-1), c.folderGroup), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(around).constData(), c.folderMode), 0);
        }
        const QString asked = c.isFolder ? folder : file;
        if (c.link) {
            ASSERT_TRUE(QFile::link(made, asked));
        }
        const mode_t madeMode = modeOf(made);
        const mode_t aroundMode = modeOf(around);
        QFile opened;
        qint32 error = 0;
        const QString refusal = refusalOf([&] {
            if (c.isFolder)
                Paths::KeepUsersFolder(asked);
            else
                EXPECT_TRUE(Paths::OpenUsersFile(opened, asked, error));
        });
        const QString named = QDir::toNativeSeparators(asked);
        const QString thing = c.isFolder ? QStringLiteral("$Folder") : QStringLiteral("$File");
        const qint32 base = c.isFolder ? 10923 : 10920;
        const QString expected = c.fault == Fault::Itself ? text(base, {thing, named})
                                 : c.fault == Fault::Folder
                                     ? text(base + 1, {thing, named, "$Above", QDir::toNativeSeparators(around)})
                                 : c.fault == Fault::Link ? text(base + 2, {thing, named, "$Link", named})
                                                          : QString();
        EXPECT_EQ(refusal, expected);
        EXPECT_EQ(modeOf(made), madeMode);
        EXPECT_EQ(modeOf(around), aroundMode);
        if (!c.isFolder && c.fault == Fault::None) {
            EXPECT_EQ(opened.readAll(), "name=Mine\r\n");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(around).constData(), 0700), 0);
    }
    QFile none;
    qint32 error = 0;
    EXPECT_FALSE(Paths::OpenUsersFile(none, folder + QStringLiteral("/missing.qxq"), error));
    EXPECT_EQ(error, VbErr::FileNotFound);
    EXPECT_FALSE(Paths::OpenUsersFile(none, root.path() + QStringLiteral("/none/missing.qxq"), error));
    EXPECT_EQ(error, VbErr::PathNotFound);
    Paths::KeepUsersFolder(root.path() + QStringLiteral("/Views")); // missing: let be
}

// A program run as the user (the report runner, the web-page generator) is
// run only when no other user could have put it there or changed it, nor
// anything on the way to it: the user's or root's, written by no one else,
// in folders of the user's own as named and as its links lead, every link
// the user's or root's in such a folder. Otherwise the refusal names the
// folder, the program, or the link the user gave when the fault lies at it
// or beyond it. What is started is the path it leads to, no link left in
// it; a path that leads nowhere is not run.
TEST_F(PathsTest, AProgramRunAsTheUserIsOneNoOtherUserCouldChange)
{
    const QString own = root.path() + QStringLiteral("/program");
    const QString shared = root.path() + QStringLiteral("/shared");
    const QString team = root.path() + QStringLiteral("/team");
    struct Case {
        const char* name;
        bool inShared; // in a folder all may write (sticky), else in the user's own
        mode_t mode;
        uid_t owner; // 0: the user's
        gid_t group;
        bool linkFromOwn; // asked through a link of the user's in the own folder
        const char* refused; // "folder", "program", "link" or nullptr
        bool throughTeam = false; // the link leads through a link in another user's folder
    } cases[] = {
        {"the user's, in the user's folder", false, 0755, 0, OwnGroup, false, nullptr},
        {"the user's, a shared group may write", false, 0775, 0, GroupWithOthers, false, "program"},
        {"the user's, all may write", false, 0757, 0, OwnGroup, false, "program"},
        {"another user's", false, 0755, 65534, OwnGroup, false, "program"},
        {"the user's, in a folder all may write", true, 0755, 0, OwnGroup, false, "folder"},
        {"another user's, in a folder all may write", true, 0755, 65534, OwnGroup, false, "folder"},
        {"a link of the user's to one in a folder all may write", true, 0755, 0, OwnGroup, true, "link"},
        {"a link of the user's to the user's own", false, 0755, 0, OwnGroup, true, nullptr},
        {"a link of the user's to another user's", false, 0755, 65534, OwnGroup, true, "link"},
        {"the user's own, through a link in another user's folder", false, 0755, 0, OwnGroup, true, "link", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != OwnGroup || c.throughTeam) && ::geteuid() != 0)
            continue;
        for (const QString& folder : {own, shared, team}) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString program = (c.inShared ? shared : own) + QStringLiteral("/gen");
        {
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
        }
        ASSERT_EQ(::chown(QFile::encodeName(program).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), c.mode), 0);
        QString asked = program;
        if (c.linkFromOwn) {
            asked = own + QStringLiteral("/link");
            QString target = program;
            if (c.throughTeam) {
                // The other user's link in his own folder, to the user's program.
                target = team + QStringLiteral("/sc");
                ASSERT_TRUE(QFile::link(program, target));
                ASSERT_EQ(::lchown(QFile::encodeName(target).constData(), 65534, 65534), 0);
                ASSERT_EQ(::chown(QFile::encodeName(team).constData(), 65534, 65534), 0);
            }
            ASSERT_TRUE(QFile::link(target, asked));
        }
        const QString named = QDir::toNativeSeparators(asked);
        const QByteArray refused(c.refused ? c.refused : "");
        const QString expected = refused == "folder"    ? text(10200, {"$Folder", QDir::toNativeSeparators(shared)})
                                 : refused == "program" ? text(10201, {"$File", named})
                                 : refused == "link"    ? text(10202, {"$Link", named})
                                                        : QString();
        QString started;
        EXPECT_EQ(refusalOf([&] { started = Paths::KeepOwnProgram(asked); }), expected);
        if (!c.refused) {
            EXPECT_EQ(started, QFileInfo(program).canonicalFilePath());
        }
    }
    EXPECT_EQ(Paths::KeepOwnProgram(own + QStringLiteral("/missing")), QString());
    ASSERT_TRUE(QFile::link(own + QStringLiteral("/missing"), own + QStringLiteral("/dangling")));
    EXPECT_EQ(Paths::KeepOwnProgram(own + QStringLiteral("/dangling")), QString());
    ASSERT_TRUE(QFile::link(own + QStringLiteral("/loop"), own + QStringLiteral("/loop")));
    EXPECT_EQ(Paths::KeepOwnProgram(own + QStringLiteral("/loop")), QString());
}

// On a filesystem in memory read-only as a whole nobody but root can change
// what is there: the folder of the saved queries and a file in it that a
// shared group's bits would let write need no narrowing and are read, their
// modes kept; a write there is refused, naming the file, or the missing
// folder it would be made in, and saying that its filesystem is read-only.
TEST_F(PathsTest, OnAReadOnlyFilesystemNobodyWrites)
{
    const QString ram = root.path() + QStringLiteral("/ram");
    RamFs mounted(ram);
    if (!mounted.Mounted())
        GTEST_SKIP() << mounted.Why();
    const QString queries = ram + QStringLiteral("/Queries");
    const QString query = queries + QStringLiteral("/Mine.qxq");
    ASSERT_TRUE(QDir().mkpath(queries));
    {
        QFile f(query);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name=Mine\r\n");
    }
    for (const auto& [path, mode] : {std::pair{queries, mode_t(02777)}, std::pair{query, mode_t(0666)}}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), GroupWithOthers), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    ASSERT_FALSE(Paths::IsOwnFolder(queries));
    if (!mounted.RemountReadOnly())
        GTEST_SKIP() << mounted.Why();

    EXPECT_TRUE(Paths::IsOwnFolder(queries));
    EXPECT_EQ(refusalOf([&] { Paths::KeepUsersFolder(queries); }), QString());
    QFile opened;
    qint32 error = 0;
    EXPECT_EQ(refusalOf([&] { EXPECT_TRUE(Paths::OpenUsersFile(opened, query, error)); }), QString());
    EXPECT_EQ(opened.readAll(), "name=Mine\r\n");
    EXPECT_EQ(modeOf(queries), 02777u);
    EXPECT_EQ(modeOf(query), 0666u);

    const struct {
        QString written;
        QString refusal;
    } writes[] = {
        {ram + QStringLiteral("/VANTERM.INI"), text(10203, {"$File", QDir::toNativeSeparators(ram + "/VANTERM.INI")})},
        {query, text(10203, {"$File", QDir::toNativeSeparators(query)})},
        {ram + QStringLiteral("/Views/Mine.qxv"), text(10204, {"$Folder", QDir::toNativeSeparators(ram + "/Views")})},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.written.toStdString());
        EXPECT_EQ(refusalOf([&] { SaveFile::Open(w.written); }), w.refusal);
        const auto file = SaveFile::Make(w.written);
        EXPECT_FALSE(file->open(QIODevice::WriteOnly));
        EXPECT_EQ(file->errorString(), w.refusal);
    }
    EXPECT_EQ(SaveFile::ReadOnlyReason(root.path() + QStringLiteral("/VANTERM.INI")), QString());
}

// A filesystem mounted from an image file another account can change is
// that account's to rewrite beneath the mount, read-only or not, owners and
// modes included: nothing on it is the user's. Every reader refuses it,
// naming the image (the start folder, the saved queries' folder and a query
// there, a settings file, a help page, a program, the cache folder), and
// nothing there is made the user's. On the user's own image (root's here)
// the modes decide, or nobody writes it when it is mounted read-only: the
// user's own folder is held and its program taken, and a write on one
// mounted read-only says that the filesystem is read-only. Only root may
// mount, as CI runs the tests.
TEST_F(PathsTest, NothingOnAnImageAnotherAccountCanChangeIsTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a filesystem image";
    const Account other(QStringLiteral("vtcp%1").arg(::getpid()));
    if (!other.Made())
        GTEST_SKIP() << "no throw-away account could be made (useradd)";
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool readOnly;
    } cases[] = {
        {"another account's image 0600, read-only", other.Uid(), 0600, true},
        {"another account's image 0644, read-only", other.Uid(), 0644, true},
        {"another account's image 0600, read-write", other.Uid(), 0600, false},
        {"another account's image 0644, read-write", other.Uid(), 0644, false},
        {"the user's own image, read-only", 0, 0600, true},
        {"the user's own image, read-write", 0, 0600, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool theirs = c.owner != 0;
        const QString content = root.path() + QStringLiteral("/image%1").arg(++n);
        const QString at = content + QStringLiteral("-mounted");
        for (const char* name : {"/Queries/Mine.qxq", "/Queries/sheetcast", "/mine/sheetcast", "/mine/VANTERM.INI",
                                 "/mine/help.html", "/mine/Queries/Mine.qxq", "/mine/VANTRELDB/vantrel.key"}) {
            QDir().mkpath(QFileInfo(content + QLatin1String(name)).path());
            QFile f(content + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
        }
        for (const auto& [path, mode] : {std::pair{QStringLiteral("/Queries"), mode_t(02775)},
                                         std::pair{QStringLiteral("/Queries/Mine.qxq"), mode_t(0664)},
                                         std::pair{QStringLiteral("/Queries/sheetcast"), mode_t(0755)},
                                         std::pair{QStringLiteral("/mine"), mode_t(0700)},
                                         std::pair{QStringLiteral("/mine/sheetcast"), mode_t(0700)},
                                         std::pair{QStringLiteral("/mine/VANTERM.INI"), mode_t(0600)},
                                         std::pair{QStringLiteral("/mine/help.html"), mode_t(0644)},
                                         std::pair{QStringLiteral("/mine/Queries"), mode_t(0700)},
                                         std::pair{QStringLiteral("/mine/Queries/Mine.qxq"), mode_t(0600)},
                                         std::pair{QStringLiteral("/mine/VANTRELDB"), mode_t(0700)},
                                         std::pair{QString(), mode_t(0755)}}) {
            const QByteArray local = QFile::encodeName(content + path);
            const gid_t group = path.startsWith(QStringLiteral("/Queries")) ? GroupWithOthers : gid_t(-1);
            ASSERT_EQ(::chown(local.constData(), uid_t(-1), group), 0);
            ASSERT_EQ(::chmod(local.constData(), mode), 0);
        }
        const QString imageFile = content + QStringLiteral(".ext4");
        LoopImage image(content, imageFile, at, c.owner, c.mode, c.readOnly);
        if (!image.Mounted())
            GTEST_SKIP() << image.Why();
        ASSERT_EQ(Paths::OnReadOnlyFilesystem(at), c.readOnly);

        // On another account's image every path is refused at the mount's top folder.
        const QString beneath =
            theirs ? text(10940, {"$Folder", QDir::toNativeSeparators(at), "$Writer",
                                  text(10942, {"$Path", QFileInfo(imageFile).canonicalFilePath()})})
                   : QString();
        // What the modes let others change (a group with other members): on
        // the user's own image mounted read-only nobody writes it; on one
        // mounted read-write it is made the user's alone, which is
        // KeepUsersFolder's own matter.
        const QString queries = at + QStringLiteral("/Queries");
        if (c.readOnly && !theirs) {
            EXPECT_TRUE(Paths::IsOwnFolder(queries));
        }
        if (theirs) {
            const QString refusal = beneath;
            EXPECT_FALSE(Paths::IsOwnFolder(queries));
            EXPECT_EQ(refusalOf([&] { Paths::KeepUsersFolder(queries); }), refusal);
            QFile opened;
            qint32 error = 0;
            EXPECT_EQ(
                refusalOf([&] { Paths::OpenUsersFile(opened, queries + QStringLiteral("/Mine.qxq"), error); }),
                refusal);
            EXPECT_EQ(refusalOf([&] { Paths::KeepOwnProgram(queries + QStringLiteral("/sheetcast")); }), refusal);
            EXPECT_EQ(modeOf(queries), 02775u);
            EXPECT_EQ(modeOf(queries + QStringLiteral("/Mine.qxq")), 0664u);
        }

        const QString mine = at + QStringLiteral("/mine");
        EXPECT_EQ(Paths::IsOwnFolder(mine), !theirs);
        EXPECT_EQ(Paths::Untrusted(mine, true), beneath);
        EXPECT_EQ(refusalOf([&] { Paths::KeepUsersFolder(mine + QStringLiteral("/Queries")); }), beneath);
        for (const char* name : {"/VANTERM.INI", "/Queries/Mine.qxq"}) {
            EXPECT_EQ(refusalOf([&] {
                          QFile f;
                          qint32 number = 0;
                          Paths::OpenUsersFile(f, mine + QLatin1String(name), number);
                      }),
                      beneath)
                << name;
        }
        EXPECT_EQ(refusalOf([&] { Paths::TrustedFile(mine + QStringLiteral("/help.html")); }), beneath);
        const QString program = mine + QStringLiteral("/sheetcast");
        QString started;
        EXPECT_EQ(refusalOf([&] { started = Paths::KeepOwnProgram(program); }), beneath);
        EXPECT_EQ(started, theirs ? QString() : program);
        const QString cache = mine + QStringLiteral("/VANTRELDB");
        EXPECT_EQ(refusalOf([&] { Paths::KeepOwnFolder(cache, cache); }),
                  theirs ? text(10940, {"$Folder", QDir::toNativeSeparators(cache), "$Writer",
                                        text(10942, {"$Path", QFileInfo(imageFile).canonicalFilePath()})})
                         : QString());
        // Nothing was made the user's alone where another account writes beneath.
        EXPECT_EQ(modeOf(mine + QStringLiteral("/help.html")), 0644u);
        if (c.readOnly && !theirs) {
            const QString written = mine + QStringLiteral("/VANTERM.INI");
            EXPECT_EQ(refusalOf([&] { SaveFile::Open(written); }),
                      text(10203, {"$File", QDir::toNativeSeparators(written)}));
        }
    }
}

// A link in the place of a file being rewritten is written through to its
// target only when it is the user's own, in a folder no other user can
// change, leading by a way no other user can change to a file of the
// user's (a settings file or an export kept elsewhere keeps working, a
// private file too); the target keeps its mode. In a folder others may
// write, or to a file that is not the user's or that others could change or
// reach, the file takes the link's place and the target stays as it was.
TEST_F(PathsTest, ALinkIsWrittenThroughOnlyInAFolderOfTheUsersOwn)
{
    const QString folder = root.path() + QStringLiteral("/program");
    const QString file = folder + QStringLiteral("/VANTERM.INI");
    const QString kept = root.path() + QStringLiteral("/kept");
    const QString target = kept + QStringLiteral("/private.txt");
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    struct Case {
        const char* name;
        mode_t mode;
        bool privateFile;
        bool writtenThrough;
        gid_t group = OwnGroup;
        const char* list = nullptr; // the folder's access list
        uid_t targetOwner = 0;      // 0: the user's
        mode_t targetMode = 0640;
        mode_t keptMode = 0700;     // the target's folder
    } cases[] = {
        {"the user's own folder", 0700, false, true},
        {"a folder shared through its access list", 0755, false, false, OwnGroup,
         "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"},
        {"a folder whose access list names only the user", 0755, false, true, OwnGroup,
         "u::rwx,u:$ME:rwx,g::r-x,m::rwx,o::r-x"},
        {"an own folder others may read", 0755, false, true},
        {"a folder the user's own group may write", 0775, false, true},
        {"a folder a group with other members may write", 0770, false, false, GroupWithOthers},
        {"a folder all users may write", 0777, false, false},
        {"a shared folder with the sticky bit", 01777, false, false},
        {"a private file in the user's own folder", 0700, true, true},
        {"a private file in a folder all users may write", 0777, true, false},
        {"to another user's file", 0700, false, false, OwnGroup, nullptr, 65534, 0666},
        {"to a file all users may write", 0700, true, false, OwnGroup, nullptr, 0, 0666},
        {"to a file in a folder all users may write", 0700, true, false, OwnGroup, nullptr, 0, 0640, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.group != OwnGroup || c.targetOwner) && ::geteuid() != 0)
            continue;
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(kept));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), c.keptMode), 0);
        if (c.list) {
            ASSERT_TRUE(AccessLists::Set(folder, QString::fromLatin1(c.list)));
        }
        QFile::remove(target);
        {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("mine");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.targetMode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), c.targetOwner ? c.targetOwner : ::geteuid(), gid_t(-1)), 0);
        ASSERT_TRUE(QFile::link(target, file));
        const auto saved = SaveFile::Make(file, c.privateFile);
        ASSERT_TRUE(saved->open(QIODevice::WriteOnly));
        SaveFile::Write(*saved, "user=ann\r\n");
        SaveFile::Commit(*saved);
        EXPECT_EQ(bytes(target), c.writtenThrough ? QByteArray("user=ann\r\n") : QByteArray("mine"));
        EXPECT_EQ(QFileInfo(file).isSymLink(), c.writtenThrough);
        EXPECT_EQ(bytes(file), "user=ann\r\n");
        EXPECT_EQ(modeOf(target), c.targetMode);
        if (c.privateFile && !c.writtenThrough) {
            EXPECT_EQ(modeOf(file), 0600u);
        }
    }
}

// A team's folder (setgid, its group with other members allowed to write)
// mounted again elsewhere read-only, as "mount --bind" and "remount,bind,ro"
// make it: only that mount is read-only, the team still writes the folder
// in its own place, and what is seen through the mount changes with it. It
// is refused as the folder itself is: its report program, its settings file
// and the saved queries' folder in it are not taken, nor made the user's.
// A filesystem read-only as a whole and beyond every other account is
// written by nobody (OnAReadOnlyFilesystemNobodyWrites). Only root may
// mount, as CI runs the tests.
TEST_F(PathsTest, AReadOnlyBindOfAFolderOthersMayWriteIsRefusedLikeTheFolder)
{
    const QString team = root.path() + QStringLiteral("/team");
    const QString bound = root.path() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(team + QStringLiteral("/Queries")));
    for (const char* name : {"/sheetcast", "/VANTERM.INI"}) {
        QFile f(team + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), 0755), 0);
    }
    for (const QString& folder : {team, team + QStringLiteral("/Queries")}) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), GroupWithOthers), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
    }
    ReadOnlyBind mounted(team, bound);
    if (!mounted.Mounted())
        GTEST_SKIP() << mounted.Why();
    ASSERT_TRUE(Paths::OnReadOnlyFilesystem(bound));
    ASSERT_FALSE(Paths::OnReadOnlyFilesystem(team));

    for (const QString& start : {team, bound}) {
        SCOPED_TRACE(start.toStdString());
        const QString folder = text(10200, {"$Folder", QDir::toNativeSeparators(start)});
        EXPECT_FALSE(Paths::IsOwnFolder(start));
        EXPECT_EQ(refusalOf([&] { Paths::KeepOwnProgram(start + QStringLiteral("/sheetcast")); }), folder);
        QFile opened;
        qint32 error = 0;
        EXPECT_EQ(refusalOf([&] { Paths::OpenUsersFile(opened, start + QStringLiteral("/VANTERM.INI"), error); }),
                  text(10921, {"$File", QDir::toNativeSeparators(start + QStringLiteral("/VANTERM.INI")), "$Above",
                               QDir::toNativeSeparators(start)}));
        EXPECT_EQ(refusalOf([&] { Paths::KeepUsersFolder(start + QStringLiteral("/Queries")); }),
                  text(10924, {"$Folder", QDir::toNativeSeparators(start + QStringLiteral("/Queries")), "$Above",
                               QDir::toNativeSeparators(start)}));
        EXPECT_EQ(modeOf(team + QStringLiteral("/Queries")), 02775u);
    }
}

// A path that names a file as a folder, on the way or at its end, or that
// leads nowhere, is told as what it is, with error 76: no folder of it is
// one others could change.
TEST_F(PathsTest, APathThroughAFileOrToNothingIsToldAsSuch)
{
    const QString own = root.path() + QStringLiteral("/own");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    const QString file = own + QStringLiteral("/VANTERM.INI");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(file, own + QStringLiteral("/linked")));
    const QString native = QDir::toNativeSeparators(file);
    const struct {
        const char* name;
        QString asked;
        bool folder;
        QString expected;
    } cases[] = {
        {"a file as the folder", file, true, text(10813, {"$Folder", native})},
        {"a file on the way", file + QStringLiteral("/zz"), true, text(10813, {"$Folder", native})},
        {"a link to a file as the folder", own + QStringLiteral("/linked"), true,
         text(10813, {"$Folder", QDir::toNativeSeparators(own + QStringLiteral("/linked"))})},
        {"a folder as the file", own, false, text(10814, {"$File", QDir::toNativeSeparators(own)})},
        {"nothing there", own + QStringLiteral("/none/x"), true,
         text(10815, {"$Path", QDir::toNativeSeparators(own + QStringLiteral("/none/x")), "$Reason",
                      qt_error_string(ENOENT)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qint32 number = 0;
        EXPECT_EQ(Paths::Untrusted(c.asked, c.folder, &number), c.expected);
        EXPECT_EQ(number, VbErr::PathNotFound);
    }
    qint32 number = 0;
    EXPECT_EQ(Paths::Untrusted(own, true, &number), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    EXPECT_EQ(Paths::Untrusted(own, true, &number), text(10200, {"$Folder", QDir::toNativeSeparators(own)}));
    EXPECT_EQ(number, VbErr::PermissionDenied);
}

// A refusal names the folder at fault, which need not be the one asked for:
// a start folder below a folder whose access list lets another account
// write, or all users may write, is refused naming that folder, and so are
// a program, a help page, the settings file and the saved queries' folder
// below it (these two naming themselves too).
TEST_F(PathsTest, ARefusalNamesTheFolderAtFault)
{
    const QString parent = root.path() + QStringLiteral("/acl_parent");
    const QString start = parent + QStringLiteral("/child/run3");
    const QString settings = start + QStringLiteral("/VANTERM.INI");
    const QString program = start + QStringLiteral("/sheetcast");
    ASSERT_TRUE(QDir().mkpath(start + QStringLiteral("/Queries")));
    for (const QString& file : {settings, program}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0700), 0);
    }
    const struct {
        const char* name;
        const char* list; // the parent's access list, as setfacl -m sets it
        mode_t mode;
    } shares[] = {
        {"another account may write through its access list", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", 0755},
        {"all users may write", "u::rwx,g::r-x,o::rwx", 0777},
    };
    const QString native = QDir::toNativeSeparators(parent);
    const QString folder = text(10200, {"$Folder", native});
    for (const auto& share : shares) {
        SCOPED_TRACE(share.name);
        ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), share.mode), 0);
        if (!AccessLists::Set(parent, QString::fromLatin1(share.list)))
            GTEST_SKIP() << "the filesystem of " << qPrintable(parent) << " keeps no access lists";
        qint32 number = 0;
        EXPECT_EQ(Paths::Untrusted(start, true, &number), folder);
        EXPECT_EQ(number, VbErr::PermissionDenied);
        EXPECT_EQ(refusalOf([&] { Paths::KeepOwnProgram(program); }), folder);
        EXPECT_EQ(refusalOf([&] { Paths::TrustedFile(settings); }), folder);
        QFile opened;
        qint32 error = 0;
        EXPECT_EQ(refusalOf([&] { Paths::OpenUsersFile(opened, settings, error); }),
                  text(10921, {"$File", QDir::toNativeSeparators(settings), "$Above", native}));
        EXPECT_EQ(refusalOf([&] { Paths::KeepUsersFolder(start + QStringLiteral("/Queries")); }),
                  text(10924, {"$Folder", QDir::toNativeSeparators(start + QStringLiteral("/Queries")), "$Above", native}));
        EXPECT_EQ(modeOf(settings), 0700u);
    }
}

// A refusal met at a link the path names, or beyond it, names that link
// (the path up to and including it), the last one the path names before
// what others could change: in the middle of the path too, so the user sees
// which link leads there. Another user's folder can be given only by root,
// as CI runs the tests.
TEST_F(PathsTest, ARefusalAtOrBeyondALinkInThePathNamesTheLink)
{
    const QString home = root.path() + QStringLiteral("/home");
    const QString theirs = root.path() + QStringLiteral("/mal");
    constexpr uid_t other = 65534;
    const auto makeFile = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("#!/bin/sh\n") > 0;
    };
    enum class Use { File, SettingsFile, Program, Folder };
    struct Case {
        const char* name;
        QString asked;
        QString link; // what the refusal names
        Use use;
        std::function<bool()> setUp;
        bool theirs = true; // needs another user's folder
    } cases[] = {
        {"help pages through a link to another user's folder", home + "/vt/help/index.html", home + "/vt/help",
         Use::File,
         [&] { return makeFile(theirs + "/help/index.html") && QDir().mkpath(home + "/vt") && QFile::link(theirs + "/help", home + "/vt/help"); }},
        {"a settings file below a link to another user's folder", home + "/mallink/sub/VANTERM.INI", home + "/mallink",
         Use::SettingsFile,
         [&] { return makeFile(theirs + "/cfgdir/sub/VANTERM.INI") && QFile::link(theirs + "/cfgdir", home + "/mallink"); }},
        {"a program below the user's own link, in a folder all may write", home + "/link/sub/sheetcast",
         home + "/link", Use::Program,
         [&] {
             return makeFile(home + "/real/sub/sheetcast")
                    && ::chmod(QFile::encodeName(home + "/real/sub").constData(), 0777) == 0
                    && QFile::link(home + "/real", home + "/link");
         },
         false},
        {"the last of two links, the second to another user's folder", home + "/a/b/page.html", home + "/a/b",
         Use::File,
         [&] {
             return makeFile(theirs + "/x/page.html") && QDir().mkpath(home + "/realA")
                    && QFile::link(theirs + "/x", home + "/realA/b") && QFile::link(home + "/realA", home + "/a");
         }},
        {"a saved queries' folder below a link to another user's folder", home + "/mine/Queries", home + "/mine",
         Use::Folder,
         [&] { return QDir().mkpath(theirs + "/q/Queries") && QFile::link(theirs + "/q", home + "/mine"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.theirs && ::geteuid() != 0)
            continue;
        for (const QString& folder : {home, theirs}) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        ASSERT_TRUE(c.setUp());
        if (c.theirs) {
            ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), other, other), 0);
        }
        const QString link = QDir::toNativeSeparators(c.link);
        const QString asked = QDir::toNativeSeparators(c.asked);
        const QString expected = text(10202, {"$Link", link});
        QFile opened;
        qint32 error = 0;
        switch (c.use) {
        case Use::File:
            EXPECT_EQ(refusalOf([&] { Paths::TrustedFile(c.asked); }), expected);
            break;
        case Use::SettingsFile:
            EXPECT_EQ(refusalOf([&] { Paths::OpenUsersFile(opened, c.asked, error); }),
                      text(10922, {"$File", asked, "$Link", link}));
            break;
        case Use::Program:
            EXPECT_EQ(refusalOf([&] { Paths::KeepOwnProgram(c.asked); }), expected);
            break;
        case Use::Folder:
            EXPECT_EQ(refusalOf([&] { Paths::KeepUsersFolder(c.asked); }), text(10925, {"$Folder", asked, "$Link", link}));
            EXPECT_EQ(Paths::Untrusted(c.asked, true), expected);
            break;
        }
    }
}

// Every writer that goes through the user's own link to a file of the
// user's kept elsewhere (the settings file, query and view files, which
// are written private, and exports and PDFs) leaves that file its mode and
// group: the user set them. A file written under its own name, with no link
// in its place, is still made the user's alone when the writer asks so. A
// group with other members can be given only by root, as CI runs the tests.
TEST_F(PathsTest, AWriteThroughTheUsersOwnLinkKeepsTheFilesModeAndGroup)
{
    const QString folder = root.path() + QStringLiteral("/program");
    const QString kept = root.path() + QStringLiteral("/kept");
    const QString file = folder + QStringLiteral("/Crashes.qxq");
    const QString target = kept + QStringLiteral("/Crashes.qxq");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const QString& f : {folder, kept})
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0700), 0);
    enum class Writer { Private, Shared, Export };
    const struct {
        const char* name;
        Writer writer;
        mode_t mode;
        gid_t group;
    } cases[] = {
        {"a private writer (settings, queries, views), a file others may read", Writer::Private, 0644, OwnGroup},
        {"a private writer, a file a group may read", Writer::Private, 0640, GroupWithOthers},
        {"a writer of files others may read", Writer::Shared, 0604, OwnGroup},
        {"an export or a PDF, a file a group may read", Writer::Export, 0640, GroupWithOthers},
    };
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const auto groupOf = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : gid_t(-1);
    };
    const auto write = [](Writer writer, const QString& path) {
        std::unique_ptr<QSaveFile> saved;
        if (writer == Writer::Export) {
            saved = SaveFile::Make(path, true);
            ASSERT_TRUE(saved->open(QIODevice::WriteOnly));
        } else {
            saved = SaveFile::Open(path, writer == Writer::Private);
        }
        SaveFile::Write(*saved, "name=Crashes\r\n");
        SaveFile::Commit(*saved);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.group != OwnGroup && ::geteuid() != 0)
            continue;
        QFile::remove(file);
        QFile::remove(target);
        {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("old");
        }
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), uid_t(-1), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode), 0);
        const gid_t group = groupOf(target);
        ASSERT_TRUE(QFile::link(QStringLiteral("../kept/Crashes.qxq"), file));
        write(c.writer, file);
        EXPECT_TRUE(QFileInfo(file).isSymLink());
        EXPECT_EQ(bytes(target), "name=Crashes\r\n");
        EXPECT_EQ(modeOf(target), c.mode);
        EXPECT_EQ(groupOf(target), group);
    }
    QFile::remove(file);
    write(Writer::Private, file);
    EXPECT_EQ(modeOf(file), 0600u) << "its own, no link in its place";
}

} // namespace
