// A journal beside a database file belongs to that file: one left under the
// name of a database that is gone must never be played into a new one.

#include "ProjectDbFixture.h"

#include <sqlite3.h>

namespace {

void exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

void copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
}

class StaleJournal : public fixtures::ProjectDbTest {};

TEST_F(StaleJournal, ANewDatabaseIgnoresAJournalLeftUnderItsName)
{
    // What a program killed in the middle of its writes leaves: a write-ahead
    // log holding changes (here a table "leftover") its main file lacks.
    const QString path = dir.filePath(QStringLiteral("DEMO/DEMO.mdb"));
    const QString wal = path + QStringLiteral("-wal");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE early(x); PRAGMA wal_checkpoint(TRUNCATE);");
        exec(db, "CREATE TABLE leftover(x); INSERT INTO leftover VALUES (1), (2), (3);");
        copyOver(wal, wal + QStringLiteral(".kept"));
        sqlite3_close(db);
    }
    // The database itself went (moved aside); its journal stayed.
    ASSERT_TRUE(QFile::remove(path));
    copyOver(wal + QStringLiteral(".kept"), wal);
    ASSERT_GT(QFileInfo(wal).size(), 0);

    clsProjectDB().CreateDb(path, *project);
    ProjectDbConnection fresh(path, dbReadWriteShared);
    QSqlQuery q(fresh.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('leftover', 'early')")));
    EXPECT_FALSE(q.next()) << "a table of the old file: " << q.value(0).toString().toStdString();
    q.finish();
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
    q.finish();
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM [Users]")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

} // namespace
