// The project database holds the project's reports: the database file, its
// journals and a compacted copy are readable and writable by their owner
// alone, whatever the process's umask lets new files be.
#include "ProjectDbFixture.h"

#include <map>
#include <string>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class DatabaseFileModes : public fixtures::ProjectDbTest {
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        previousMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(previousMask);
        ProjectDbTest::TearDown();
    }
    // The modes of the journals that exist now, by suffix.
    std::map<std::string, mode_t> journals() const
    {
        std::map<std::string, mode_t> found;
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (QFile::exists(mdb() + QLatin1String(suffix)))
                found[suffix] = modeOf(mdb() + QLatin1String(suffix));
        return found;
    }
    void write(ProjectDbConnection& c, const QString& name)
    {
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO [Users] (Username) VALUES ('%1')").arg(name)))
            << q.lastError().text().toStdString();
    }

    mode_t previousMask = 0;
};

TEST_F(DatabaseFileModes, TheDatabaseAndItsJournalsAreTheOwnersAlone)
{
    create();
    EXPECT_EQ(modeOf(mdb()), 0600u);
    {
        ProjectDbConnection c(mdb(), dbReadWriteShared);
        write(c, QStringLiteral("pat"));
        const auto wal = journals();
        EXPECT_EQ(wal.count("-wal"), 1u);
        EXPECT_EQ(wal.count("-shm"), 1u);
        for (const auto& [suffix, mode] : wal)
            EXPECT_EQ(mode, 0600u) << suffix;
    }
    {
        // The rollback journal of a connection that does not keep a write-ahead log.
        ProjectDbConnection c(mdb(), dbReadWriteShared);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        q.finish();
        ASSERT_TRUE(c.db().transaction());
        write(c, QStringLiteral("kim"));
        ASSERT_TRUE(QFile::exists(mdb() + QStringLiteral("-journal")));
        EXPECT_EQ(modeOf(mdb() + QStringLiteral("-journal")), 0600u);
        ASSERT_TRUE(c.db().commit());
    }
    clsProjectDB().CompactDatabase(QStringLiteral("DEMO"));
    EXPECT_EQ(modeOf(mdb()), 0600u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM [Users]")).toInt(), 2);
}

// A database an older program left readable by all is its owner's alone
// from its next opening, journals included.
TEST_F(DatabaseFileModes, AnOlderDatabaseOpenToOthersIsMadeTheOwnersAlone)
{
    create();
    {
        ProjectDbConnection c(mdb(), dbReadWriteShared);
        write(c, QStringLiteral("pat"));
        for (const QString& file : {mdb(), mdb() + QStringLiteral("-wal"), mdb() + QStringLiteral("-shm")})
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        clsProjectDB reader;
        reader.OpenDb(mdb(), dbReadShared);
        EXPECT_EQ(modeOf(mdb()), 0600u);
        for (const auto& [suffix, mode] : journals())
            EXPECT_EQ(mode, 0600u) << suffix;
        reader.CloseDb();
    }
}

} // namespace
