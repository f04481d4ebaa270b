// The check of a cached project database at opening: a database whose last
// write was cut off is recovered and kept; a damaged one goes aside with its
// journals and a new one is made; one that cannot be read for a cause outside
// the file stays as it is.

#include "../cache/ProjectDbFixture.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "startup/KELD.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/StoppedHolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

void exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// A folder no file can be made in while it lives: its mode forbids writing,
// and for a user whom modes do not stop (root) it is made immutable.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& folder) : m_path(QFile::encodeName(folder))
    {
        ::chmod(m_path.constData(), 0555);
        if (writable())
            setImmutable(true);
    }
    ~UnwritableFolder()
    {
        setImmutable(false);
        ::chmod(m_path.constData(), 0755);
    }
    bool writable() const
    {
        const QByteArray probe = m_path + "/probe";
        const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }

private:
    void setImmutable(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    QByteArray m_path;
};

// A disk that fails to read part of one file (EIO), without root: while it
// lives, every read the engine makes of that file (any name it has) at or
// beyond the offset fails. The engine's file layer reads through system calls
// it lets a program replace, so the engine alone meets the failure.
class FailingReads {
public:
    FailingReads(const QString& path, off_t from)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return;
        s_device = info.st_dev;
        s_inode = info.st_ino;
        s_from = from;
        m_vfs = sqlite3_vfs_find(nullptr);
        if (!m_vfs || m_vfs->iVersion < 3)
            return;
        s_pread64 = reinterpret_cast<Pread>(m_vfs->xGetSystemCall(m_vfs, "pread64"));
        s_pread = reinterpret_cast<Pread>(m_vfs->xGetSystemCall(m_vfs, "pread"));
        if (s_pread64)
            m_active = m_vfs->xSetSystemCall(m_vfs, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(&pread64Failing)) == SQLITE_OK;
        if (s_pread)
            m_active = m_vfs->xSetSystemCall(m_vfs, "pread", reinterpret_cast<sqlite3_syscall_ptr>(&preadFailing)) == SQLITE_OK
                || m_active;
    }
    ~FailingReads()
    {
        if (m_active)
            m_vfs->xSetSystemCall(m_vfs, nullptr, nullptr);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // False when the engine reads otherwise than through pread (the test
    // then shows nothing).
    bool active() const { return m_active; }

private:
    using Pread = ssize_t (*)(int, void*, size_t, off_t);

    static bool fails(int fd, size_t count, off_t offset)
    {
        struct stat info {};
        return offset + off_t(count) > s_from && ::fstat(fd, &info) == 0 && info.st_dev == s_device
            && info.st_ino == s_inode;
    }
    static ssize_t pread64Failing(int fd, void* buffer, size_t count, off_t offset)
    {
        if (fails(fd, count, offset)) {
            errno = EIO;
            return -1;
        }
        return s_pread64(fd, buffer, count, offset);
    }
    static ssize_t preadFailing(int fd, void* buffer, size_t count, off_t offset)
    {
        if (fails(fd, count, offset)) {
            errno = EIO;
            return -1;
        }
        return s_pread(fd, buffer, count, offset);
    }

    static inline dev_t s_device = 0;
    static inline ino_t s_inode = 0;
    static inline off_t s_from = 0;
    static inline Pread s_pread64 = nullptr;
    static inline Pread s_pread = nullptr;
    sqlite3_vfs* m_vfs = nullptr;
    bool m_active = false;
};

class CacheDbCheck : public fixtures::ProjectDbTest {
protected:
    QString path() const { return dir.filePath(QStringLiteral("DEMO/DEMO.mdb")); }

    void addUser(const QString& name)
    {
        clsProjectDB db;
        db.OpenDb(path(), dbReadWriteExclusive);
        db.AddToUsersTable(name);
        db.CloseDb();
    }
    QStringList users()
    {
        ProjectDbConnection c(path(), dbReadShared);
        QSqlQuery q(c.db());
        QStringList names;
        if (q.exec(QStringLiteral("SELECT * FROM [Users]")))
            while (q.next())
                names << q.value(0).toString();
        return names;
    }
};

TEST_F(CacheDbCheck, AWriteCutOffIsRolledBackAndTheDatabaseKept)
{
    clsProjectDB().CreateDb(path(), *project);
    addUser(QStringLiteral("pat"));
    // A write in progress when the program was killed: the rollback journal
    // is left beside the file (here: both as they were mid-write).
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        exec(db, "PRAGMA journal_mode=DELETE; CREATE TABLE filler(x); PRAGMA cache_size=1; BEGIN IMMEDIATE;");
        exec(db, "DROP TABLE Users;");
        for (int i = 0; i < 200; ++i)
            exec(db, "INSERT INTO filler VALUES ('a line of text to fill the pages of the table')");
        QFile::remove(path() + QStringLiteral(".mid"));
        QFile::remove(path() + QStringLiteral(".mid-journal"));
        ASSERT_TRUE(QFile::copy(path(), path() + QStringLiteral(".mid")));
        ASSERT_TRUE(QFile::copy(path() + QStringLiteral("-journal"), path() + QStringLiteral(".mid-journal")));
        exec(db, "ROLLBACK;");
        sqlite3_close(db);
    }
    QFile::remove(path());
    ASSERT_TRUE(QFile::rename(path() + QStringLiteral(".mid"), path()));
    ASSERT_TRUE(QFile::rename(path() + QStringLiteral(".mid-journal"), path() + QStringLiteral("-journal")));

    EXPECT_TRUE(KELD::VerifyCacheDb(path()));
    KELD::PrepareCacheDb(path(), *project);
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".old"))) << "a sound database is kept";
    EXPECT_EQ(users(), QStringList{QStringLiteral("pat")}) << "the cut-off write is undone";
}

TEST_F(CacheDbCheck, DamageAnywhereInTheFileFailsTheCheck)
{
    clsProjectDB().CreateDb(path(), *project);
    {
        clsProjectDB db;
        db.OpenDb(path(), dbReadWriteExclusive);
        for (int i = 0; i < 600; ++i)
            db.AddToUsersTable(QStringLiteral("user %1 ").arg(i).leftJustified(25, u'x'));
        db.CloseDb();
    }
    ASSERT_TRUE(KELD::VerifyCacheDb(path()));
    const QByteArray sound = [&] {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"cut short", [](QByteArray& b) { b.truncate(b.size() - 4096); }},
        {"a page of the users table overwritten", [](QByteArray& b) { b.replace(b.size() - 4096, 4096, QByteArray(4096, '\x5a')); }},
        {"not a database", [](QByteArray& b) { b.replace(0, 16, QByteArray(16, 'x')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = sound;
        c.damage(bytes);
        {
            QFile f(path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        EXPECT_FALSE(KELD::VerifyCacheDb(path()));
        KELD::PrepareCacheDb(path(), *project);
        EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral(".old")));
        EXPECT_TRUE(KELD::VerifyCacheDb(path()));
        EXPECT_TRUE(users().isEmpty()) << "a new database";
    }
}

// A sound database in a folder that cannot be written: the folder is named,
// and the database is left where it is.
// A database another process holds so that no reader gets in (a run
// stopped in the middle of a change): a short look says so, and the user is
// told which file of which project is held and asked; Retry looks again,
// Cancel gives up, and the opening then fails as a held database's. A file
// that is missing, free, or a link is not taken for held.
TEST_F(CacheDbCheck, ADatabaseHeldByAnotherProcessIsToldAndLeftToTheUser)
{
    ScriptedPrompt prompt;
    clsProjectDB().CreateDb(path(), *project);
    const QString link = dir.filePath(QStringLiteral("DEMO/link.mdb"));
    ASSERT_TRUE(QFile::link(path(), link));
    const QStringList pairs{QStringLiteral("$File"), QDir::toNativeSeparators(path()), QStringLiteral("$ProjectName"),
                            QStringLiteral("Demo")};
    EXPECT_FALSE(HeldDatabase::IsHeld(path()));
    EXPECT_FALSE(HeldDatabase::IsHeld(path() + QStringLiteral(".missing")));
    {
        StoppedHolder holder(path());
        ASSERT_TRUE(holder.Holding());
        EXPECT_TRUE(HeldDatabase::IsHeld(path()));
        EXPECT_FALSE(HeldDatabase::IsHeld(link));
        prompt.msgBoxAnswers = {Vb::vbRetry, Vb::vbCancel};
        EXPECT_FALSE(HeldDatabase::AskWhileHeld(path(), QStringLiteral("Demo")));
        ASSERT_EQ(prompt.asked.size(), 2);
        for (const auto& a : prompt.asked) {
            EXPECT_EQ(a.title, Local::ResolveLocString(10795));
            EXPECT_EQ(a.text, Local::ResolveLocString(10792, pairs));
            EXPECT_EQ(a.buttons.toInt(), Vb::vbRetryCancel | Vb::vbExclamation);
        }
        const VanError e = raisedBy([&] { HeldDatabase::RaiseHeld(path(), QStringLiteral("Demo")); });
        EXPECT_EQ(e.Description, Local::ResolveLocString(10793, pairs));
        try {
            HeldDatabase::RaiseHeld(path(), QStringLiteral("Demo"));
        } catch (const VanError& held) {
            EXPECT_TRUE(HeldDatabase::IsHeldError(held));
        }
    }
    prompt.asked.clear();
    EXPECT_TRUE(HeldDatabase::AskWhileHeld(path(), QStringLiteral("Demo")));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(HeldDatabase::IsHeldError(VanError(DbErr::EngineFailure, QStringLiteral("database is locked"))));
}

TEST_F(CacheDbCheck, AFolderThatCannotBeWrittenIsNamed)
{
    clsProjectDB().CreateDb(path(), *project);
    addUser(QStringLiteral("pat"));
    const QString folder = QFileInfo(path()).absolutePath();
    {
        UnwritableFolder locked(folder);
        if (locked.writable()) {
            GTEST_SKIP() << "this file system lets the folder be written whatever is done";
        }
        const VanError e = raisedBy([&] { KELD::PrepareCacheDb(path(), *project); });
        EXPECT_EQ(e.Number, VbErr::PermissionDenied);
        EXPECT_EQ(e.Description, Local::ResolveLocString(10031, {"$Folder", QDir::toNativeSeparators(folder)}));
    }
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".old")));
    EXPECT_EQ(users(), QStringList{QStringLiteral("pat")});
}

// Whoever could write the project's folder could have put a link where the
// database or one of its journals belongs: the engine would write at its
// target. The link is removed before the database is opened, and the file it
// points at stays as it was.
TEST_F(CacheDbCheck, ALinkInThePlaceOfTheDatabaseOrAJournalIsNotWrittenThrough)
{
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    clsProjectDB().CreateDb(other, *project);
    const struct {
        const char* suffix;
        const QString& target;
    } cases[] = {
        {"", other},        {"-wal", victim},     {"-wal", missing},     {"-shm", victim},
        {"-shm", missing},  {"-journal", victim}, {"-journal", missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " to " + c.target.toStdString());
        for (const char* old : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path() + QLatin1String(old));
        clsProjectDB().CreateDb(path(), *project);
        addUser(QStringLiteral("pat"));
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(40000, 'm'));
        }
        const QByteArray before = bytes(c.target);
        const QString planted = path() + QLatin1String(c.suffix);
        QFile::remove(planted);
        ASSERT_TRUE(QFile::link(c.target, planted));

        KELD::PrepareCacheDb(path(), *project);
        {
            clsProjectDB db;
            db.OpenDb(path(), dbReadWriteShared);
            db.AddToUsersTable(QStringLiteral("kim"));
            db.CloseDb();
        }

        EXPECT_FALSE(QFileInfo(planted).isSymLink());
        EXPECT_EQ(bytes(c.target), before);
        const QStringList kept = *c.suffix ? QStringList{QStringLiteral("pat")} : QStringList{};
        EXPECT_EQ(users(), kept + QStringList{QStringLiteral("kim")});
    }
}

// A disk with no room left: even a reader needs room for the engine's
// shared-memory file. The database may be sound, so it stays where it is, and
// so does a copy moved aside before; the error names the file and the cause;
// with room again the database reads as before.
TEST_F(CacheDbCheck, AFullDiskLeavesTheDatabaseAsItIs)
{
    clsProjectDB().CreateDb(path(), *project);
    addUser(QStringLiteral("pat"));
    const QString old = path() + QStringLiteral(".old");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older copy");
    }
    const QString unreadable =
        DbErr::CannotRead(path(), QStringLiteral("disk I/O error (%1)").arg(QString::fromLocal8Bit(std::strerror(EFBIG))));
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the check", [&] { KELD::VerifyCacheDb(path()); }},
        {"the opening", [&] { KELD::PrepareCacheDb(path(), *project); }},
        {"a reader", [&] { ProjectDbConnection reader(path(), dbReadShared); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VanError e(0, {});
        {
            const FileSizeLimit full(0);
            e = raisedBy(c.run);
        }
        EXPECT_EQ(e.Number, DbErr::EngineFailure);
        EXPECT_EQ(e.Description, unreadable);
        const QStringList beside = QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("DEMO.mdb*")}, QDir::Files);
        EXPECT_FALSE(beside.contains(QStringLiteral("DEMO.mdb.old-shm"))) << beside.join(u' ');
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "an older copy");
        EXPECT_EQ(users(), QStringList{QStringLiteral("pat")});
    }
    EXPECT_TRUE(KELD::VerifyCacheDb(path()));
}

// A disk that fails to read the pages past the schema and the users table:
// the engine reports the failure met during its check as damage, but the
// file is read through first, so the opening stops naming the file and the
// cause, and the file stays where it is. With the disk mended it reads as
// before.
TEST_F(CacheDbCheck, AFileTheDiskFailsToReadStaysWhereItIs)
{
    clsProjectDB().CreateDb(path(), *project);
    addUser(QStringLiteral("pat"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        exec(db, "CREATE TABLE filler(x);");
        sqlite3_close(db);
    }
    const off_t readable = QFileInfo(path()).size();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        exec(db, "BEGIN;");
        for (int i = 0; i < 400; ++i)
            exec(db, "INSERT INTO filler VALUES ('a line of text to fill the pages of the table')");
        exec(db, "COMMIT;");
        sqlite3_close(db);
    }
    ASSERT_GT(QFileInfo(path()).size(), readable);
    const QString unreadable =
        DbErr::CannotRead(path(), QStringLiteral("disk I/O error (%1)").arg(QString::fromLocal8Bit(std::strerror(EIO))));
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the check", [&] { KELD::VerifyCacheDb(path()); }},
        {"the opening", [&] { KELD::PrepareCacheDb(path(), *project); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VanError e(0, {});
        {
            const FailingReads failing(path(), readable);
            if (!failing.active()) {
                GTEST_SKIP() << "the engine does not read through pread here";
            }
            e = raisedBy(c.run);
        }
        EXPECT_EQ(e.Number, DbErr::EngineFailure);
        EXPECT_EQ(e.Description, unreadable);
        EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".old")));
        EXPECT_EQ(users(), QStringList{QStringLiteral("pat")});
    }
    EXPECT_TRUE(KELD::VerifyCacheDb(path()));
}

// A damaged database goes aside; when the new one cannot be made (here a
// folder stands in the way of the name it is built under), the error names
// the database, not that name.
TEST_F(CacheDbCheck, ANewDatabaseThatCannotBeMadeIsNamed)
{
    clsProjectDB().CreateDb(path(), *project);
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(16, 'x'));
    }
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral(".creating")));
    const VanError e = raisedBy([&] { KELD::PrepareCacheDb(path(), *project); });
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral(".old")));
    EXPECT_TRUE(e.Description.contains(u'\'' + path() + u'\'')) << e.Description.toStdString();
    EXPECT_FALSE(e.Description.contains(QStringLiteral(".creating"))) << e.Description.toStdString();
}

} // namespace
