#pragma once

#include "cache/JetSql.h"
#include "core/VanError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <set>

namespace fixtures {

// An in-memory database with the dialect installed, closed at the end.
class MemoryDb {
public:
    explicit MemoryDb(const QString& name = QStringLiteral("jet-test"))
        : m_name(name)
    {
        db = JetSql::Open(m_name, QStringLiteral(":memory:"));
    }
    ~MemoryDb()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Runs a statement; a failure ends the test with the driver's text.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        if (!q.prepare(sql))
            throw VanError(VbErr::InternalError, q.lastError().text() + QStringLiteral(" in ") + sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw VanError(VbErr::InternalError, q.lastError().text() + QStringLiteral(" in ") + sql);
        return q;
    }

    QVariant scalar(const QString& sql)
    {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }

    // The first column of every row, as integers.
    std::set<int> numbers(const QString& sql)
    {
        std::set<int> out;
        QSqlQuery q = exec(sql);
        while (q.next())
            out.insert(q.value(0).toInt());
        return out;
    }

    QSqlDatabase db;

private:
    QString m_name;
};

} // namespace fixtures
