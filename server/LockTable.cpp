#include "server/LockTable.h"

#include "core/VanError.h"

#include <QLocale>

QString LockTable::key(const QString& name)
{
    QString k = name.trimmed().toLower();
    k.replace(u'/', u'\\');
    return k;
}

QString LockTable::lock(const QString& name, const QString& user)
{
    if (name.trimmed().isEmpty() || user.trimmed().isEmpty())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("A lock needs a file name and a user name."));
    const QString k = key(name);
    auto it = m_locks.find(k);
    if (it == m_locks.end()) {
        m_locks.insert(k, Holder{user.trimmed(), QDateTime::currentDateTime()});
        return QStringLiteral("success");
    }
    if (it->user.compare(user.trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("success");
    return QStringLiteral("Locked by %1 since %2: %3")
        .arg(it->user, QLocale::c().toString(it->since, QStringLiteral("dd-MMM-yyyy hh:mm:ss")), name);
}

bool LockTable::unlock(const QString& name)
{
    return m_locks.remove(key(name)) > 0;
}

QString LockTable::holder(const QString& name) const
{
    auto it = m_locks.constFind(key(name));
    return it == m_locks.constEnd() ? QString() : it->user;
}
