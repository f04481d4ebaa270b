#include "cache/DbTransaction.h"

#include "cache/JetCatalog.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

bool DbTransaction::Active(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    return h && sqlite3_get_autocommit(h) == 0;
}

DbTransaction::DbTransaction(const QSqlDatabase& db) : m_db(db), m_nested(Active(db))
{
    // IMMEDIATE takes the write lock at once, waiting out another writer
    // within the busy time-out instead of failing half way.
    JetCatalog::Query(m_db, m_nested ? QStringLiteral("SAVEPOINT vt_work") : QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

DbTransaction::~DbTransaction()
{
    rollback();
}

void DbTransaction::commit()
{
    JetCatalog::Query(m_db, m_nested ? QStringLiteral("RELEASE vt_work") : QStringLiteral("COMMIT"));
    m_open = false;
}

void DbTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    QSqlQuery q(m_db);
    if (m_nested) {
        q.exec(QStringLiteral("ROLLBACK TO vt_work"));
        q.exec(QStringLiteral("RELEASE vt_work"));
    } else {
        q.exec(QStringLiteral("ROLLBACK"));
    }
}
