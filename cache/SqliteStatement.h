#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <QByteArray>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A statement prepared once on a connection's SQLite handle and run many
// times, for the writes a synchronisation makes per report. Values are bound
// as Qt's SQLite driver binds them (a null QVariant or null string as NULL,
// whole numbers as integers, reals as reals, texts as texts, anything else as
// its text), and failures raise what DbErr::RaiseSqlError raises for them, so
// the rows and the errors are those of a QSqlQuery without its cost per run.
// It must be let go before its connection closes.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds values to the "?" in order and runs the statement to its end.
    void Exec(const QVariantList& values);

    // The SQLite handle of an open QSQLITE connection; nullptr for any other.
    static sqlite3* Handle(const QSqlDatabase& db);
    // Runs statements without values (BEGIN, SAVEPOINT ...) on a handle.
    static void Run(sqlite3* db, const char* sql);

private:
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<QByteArray> m_texts; // the bound texts in UTF-8, one buffer per value
    sqlite3* m_db = nullptr;
};
