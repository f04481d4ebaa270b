#pragma once

#include <QSqlDatabase>

#include <functional>

struct sqlite3;

// One unit of work on a connection: a transaction, or a savepoint when the
// connection is inside a transaction already (a batch of reports written
// together), so the unit is undone alone. Rolled back unless committed.
class DbTransaction {
public:
    // The statements a unit runs.
    enum class Step { Begin, Savepoint, Commit, Release, Rollback, RollbackToSavepoint };
    static const char* Sql(Step step);
    // Runs one step; an owner of prepared statements passes its own, so a
    // unit begun for every report costs no parsing.
    using Runner = std::function<void(Step)>;

    explicit DbTransaction(const QSqlDatabase& db, Runner runner = {});
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    void commit();
    // Undoes the unit; failures are passed over (the connection may be gone).
    void rollback();

    // True while the connection is inside a transaction.
    static bool Active(const QSqlDatabase& db);

private:
    void run(Step step);

    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    Runner m_runner;
    bool m_nested = false;
    bool m_open = false;
};
