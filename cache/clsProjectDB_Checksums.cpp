#include "cache/ProjectDatabaseSchema.h"
#include "cache/clsProjectDB.h"
#include "cache/clsProjectDB_PendingRow.h"

#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "core/VanError.h"
#include "core/clsStringList.h"

#include <QSqlError>
#include <QVariant>

#include <limits>

namespace Schema = ProjectDatabaseSchema;

namespace {

constexpr qint64 kGroupModulus = 32768;

// Four upper-case hexadecimal digits with leading zeros.
QString hex4(qint64 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper().right(4);
}

qint32 checked32(qint64 value)
{
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        Raise(VbErr::Overflow);
    return qint32(value);
}

} // namespace

void clsProjectDB::DeleteProblemReport(qint32 lngQxNumber)
{
    withErrorTag("ProjectDB:DeleteProblemReport ", [&] {
        DbTransaction transaction(connection());
        execBound(QStringLiteral("DELETE FROM Transactions WHERE QxNumber = ?"), {lngQxNumber});
        execBound(QStringLiteral("DELETE FROM Attachments WHERE QxNumber = ?"), {lngQxNumber});
        execBound(QStringLiteral("DELETE FROM Hyperlinks WHERE QxNumber = ?"), {lngQxNumber});
        execBound(QStringLiteral("DELETE FROM [Problem Reports] WHERE Number = ?"), {lngQxNumber});
        transaction.commit();
    });
}

void clsProjectDB::AddToUsersTable(const QString& strUserName)
{
    withErrorTag("clsProjectDb:AddToUsersTable ", [&] {
        QSqlQuery& find = prepared(QStringLiteral("SELECT Username FROM Users WHERE Username = ?"));
        find.bindValue(0, strUserName);
        if (!find.exec())
            DbErr::RaiseSqlError(find.lastError());
        const bool present = find.next();
        find.finish();
        if (present)
            return;
        PendingRow row(columnsOf(Schema::Users));
        row.Assign(QStringLiteral("Username"), strUserName);
        execBound(QStringLiteral("INSERT INTO Users (Username) VALUES (?)"), row.values);
    });
}

void clsProjectDB::UpdateUsersTable(const QString& strUserList)
{
    withErrorTag("ProjectDb:UpdateUserTable ", [&] {
        // A list that names a user twice fails here, before anything changes.
        clsStringList users;
        users.setDelimitedList(strUserList);
        // One transaction: a failure part way leaves the table as it was.
        DbTransaction transaction(connection());
        JetCatalog::Query(connection(), QStringLiteral("DELETE FROM Users;"));
        auto& columns = columnsOf(Schema::Users);
        for (qint32 i = 1; i <= users.Count(); ++i) {
            PendingRow row(columns);
            row.Assign(QStringLiteral("Username"), users.Item(i)->Value);
            execBound(QStringLiteral("INSERT INTO Users (Username) VALUES (?)"), row.values);
        }
        transaction.commit();
    });
}

QString clsProjectDB::ComputeGroupChecksum(qint32 lngFirstQx, qint32 lngCount)
{
    return withErrorTag("ProjectDb:ComputeGroupChecksum ", [&] {
        const qint32 last = checked32(qint64(lngFirstQx) + lngCount - 1);
        QSqlQuery q = JetCatalog::Query(connection(), QStringLiteral("SELECT SUM(Checksum) AS GroupChecksum FROM [Problem Reports]")
                                                          + QStringLiteral(" WHERE Number >= ") + QString::number(lngFirstQx)
                                                          + QStringLiteral(" AND Number <= ") + QString::number(last) + u';');
        qint64 sum = 0;
        if (q.next() && !q.value(0).isNull())
            sum = q.value(0).toLongLong();
        return hex4(((sum % kGroupModulus) + kGroupModulus) % kGroupModulus);
    });
}

QString clsProjectDB::GetGroupChecksums(qint32 lngFirstQx, qint32 lngGroupSize, qint32 lngGroups)
{
    return withErrorTag("ProjectDb:GetGroupChecksums ", [&] {
        if (lngGroups <= 0)
            return QString();
        // Every group's first and last number must be a 32-bit number, as the
        // arithmetic of one group at a time requires.
        const qint64 first = lngFirstQx;
        const qint64 size = lngGroupSize;
        const qint64 lastFirst = checked32(first + (qint64(lngGroups) - 1) * size);
        const qint64 last = checked32(lastFirst + size - 1);
        // One query for the whole range, never one per group.
        QSqlQuery& q = prepared(QStringLiteral("SELECT vt_group_checksums(Number, Checksum, ?, ?, ?) FROM [Problem Reports] "
                                               "WHERE Number >= ? AND Number <= ?"));
        q.bindValue(0, first);
        q.bindValue(1, size);
        q.bindValue(2, lngGroups);
        q.bindValue(3, first);
        q.bindValue(4, last);
        if (!q.exec())
            DbErr::RaiseSqlError(q.lastError());
        QString text;
        if (q.next() && !q.value(0).isNull())
            text = q.value(0).toString();
        q.finish();
        // No row in the whole range (or a size of 0 or less, which makes
        // ranges that hold no number): every group is empty.
        if (text.size() != qsizetype(lngGroups) * 4)
            text = QString(qsizetype(lngGroups) * 4, u'0');
        return text;
    });
}

qint32 clsProjectDB::StringSum(const QString& strText)
{
    return withErrorTag("ProjectDb:StringSum ", [&] { return clsProblemReport::StringSum(strText); });
}

QString clsProjectDB::UserTableChecksum()
{
    QSqlQuery q = JetCatalog::Query(connection(), QStringLiteral("SELECT Username FROM Users;"));
    qint32 total = 0;
    while (q.next()) {
        const qint64 next = qint64(total) + StringSum(q.value(0).toString());
        total = checked32(next);
    }
    return (QStringLiteral("000") + QString::number(quint32(total), 16).toUpper()).right(4);
}
