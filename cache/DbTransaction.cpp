/*
 * Runs one unit of work as a BEGIN IMMEDIATE transaction, or as a savepoint when SQLite is already
 * outside autocommit mode. The constructor picks the kind and starts it, commit ends it, and the
 * destructor rolls back a unit still open. Each step goes through the owner's runner if given,
 * else the raw handle, else a Qt query.
 */
#include "cache/DbTransaction.h"

#include "cache/JetCatalog.h"
#include "cache/SqliteStatement.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

const char* DbTransaction::Sql(Step step)
{
    switch (step) {
    case Step::Begin:
        // IMMEDIATE takes the write lock at once, waiting out another writer
        // within the busy time-out instead of failing half way.
        return "BEGIN IMMEDIATE";
    case Step::Savepoint:
        return "SAVEPOINT vt_work";
    case Step::Commit:
        return "COMMIT";
    case Step::Release:
        return "RELEASE vt_work";
    case Step::Rollback:
        return "ROLLBACK";
    case Step::RollbackToSavepoint:
        return "ROLLBACK TO vt_work";
    }
    return "";
}

bool DbTransaction::Active(const QSqlDatabase& db)
{
    sqlite3* h = SqliteStatement::Handle(db);
    return h && sqlite3_get_autocommit(h) == 0;
}

DbTransaction::DbTransaction(const QSqlDatabase& db, Runner runner)
    : m_db(db), m_handle(SqliteStatement::Handle(db)), m_runner(std::move(runner))
{
    m_nested = m_handle && sqlite3_get_autocommit(m_handle) == 0;
    run(m_nested ? Step::Savepoint : Step::Begin);
    m_open = true;
}

DbTransaction::~DbTransaction()
{
    rollback();
}

void DbTransaction::run(Step step)
{
    if (m_runner)
        m_runner(step);
    else if (m_handle)
        SqliteStatement::Run(m_handle, Sql(step));
    else
        JetCatalog::Query(m_db, QString::fromLatin1(Sql(step)));
}

void DbTransaction::commit()
{
    // A throw here leaves m_open set, so the destructor still rolls the unit back.
    run(m_nested ? Step::Release : Step::Commit);
    m_open = false;
}

void DbTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    // Also reached from the destructor, where an escaping exception would end the program.
    const auto quietly = [this](Step step) {
        try {
            run(step);
        } catch (...) {
        }
    };
    if (m_nested) {
        // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE then
        // removes it.
        quietly(Step::RollbackToSavepoint);
        quietly(Step::Release);
    } else {
        quietly(Step::Rollback);
    }
}
