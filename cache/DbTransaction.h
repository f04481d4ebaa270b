#pragma once

#include <QSqlDatabase>

// One unit of work on a connection: a transaction, or a savepoint when the
// connection is inside a transaction already (a batch of reports written
// together), so the unit is undone alone. Rolled back unless committed.
class DbTransaction {
public:
    explicit DbTransaction(const QSqlDatabase& db);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    void commit();
    // Undoes the unit; failures are passed over (the connection may be gone).
    void rollback();

    // True while the connection is inside a transaction.
    static bool Active(const QSqlDatabase& db);

private:
    QSqlDatabase m_db;
    bool m_nested = false;
    bool m_open = false;
};
