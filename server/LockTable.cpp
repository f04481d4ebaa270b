#include "server/LockTable.h"

#include "server/WindowsNames.h"

#include "core/VanError.h"

#include <QLocale>
#include <QStringList>

QString LockTable::key(const QString& name)
{
    const QString trimmed = name.trimmed();
    auto refuse = [&](const QString& why) {
        Raise(VbErr::BadFileNameOrNumber,
              QStringLiteral("\"%1\" can't be locked: %2").arg(trimmed.left(MaxNameLength), why));
    };
    if (trimmed.size() > MaxNameLength)
        refuse(QStringLiteral("the name is longer than %1 characters.").arg(MaxNameLength));
    QStringList parts;
    QString part;
    auto endPart = [&] {
        if (part.isEmpty() || part == u".") {
            part.clear();
            return;
        }
        // "x." is "x", and ".." or "..." leads out of the folder.
        part = WindowsNames::WithoutTrailingDotsAndBlanks(part);
        if (part.isEmpty())
            refuse(QStringLiteral("a name can't lead out of its folder."));
        parts.append(part.toLower());
        part.clear();
    };
    for (QChar c : trimmed) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u':')
            refuse(QStringLiteral("the name holds a control character or \":\"."));
        if (c == u'\\' || c == u'/')
            endPart();
        else
            part.append(c);
    }
    endPart();
    if (parts.isEmpty())
        refuse(QStringLiteral("the name is empty."));
    return parts.join(u'\\');
}

QString LockTable::lock(const QString& name, const QString& user, const QString& owner)
{
    if (name.trimmed().isEmpty() || user.trimmed().isEmpty())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("A lock needs a file name and a user name."));
    if (user.trimmed().size() > MaxNameLength)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("A user name has at most %1 characters.").arg(MaxNameLength));
    const QString k = key(name);
    auto it = m_locks.find(k);
    if (it == m_locks.end()) {
        if (m_locks.size() >= m_maxLocks)
            Raise(ErrTooManyLocks, QStringLiteral("Too many files: the server holds %1 locks already.").arg(m_maxLocks));
        const QString by = (owner.trimmed().isEmpty() ? user : owner).trimmed().toLower();
        qsizetype& owned = m_owned[by];
        if (owned >= m_maxOwnerLocks)
            Raise(ErrTooManyLocks, QStringLiteral("Too many files: %1 holds %2 locks already.").arg(by).arg(m_maxOwnerLocks));
        ++owned;
        m_locks.insert(k, Holder{user.trimmed(), by, QDateTime::currentDateTime()});
        return QStringLiteral("success");
    }
    if (it->user.compare(user.trimmed(), Qt::CaseInsensitive) == 0)
        return QStringLiteral("success");
    return QStringLiteral("Locked by %1 since %2: %3")
        .arg(it->user, QLocale::c().toString(it->since, QStringLiteral("dd-MMM-yyyy hh:mm:ss")), name);
}

void LockTable::release(QHash<QString, Holder>::iterator it)
{
    auto owned = m_owned.find(it->owner);
    if (owned != m_owned.end() && --*owned <= 0)
        m_owned.erase(owned);
    m_locks.erase(it);
}

bool LockTable::unlock(const QString& name)
{
    auto it = m_locks.find(key(name));
    if (it == m_locks.end())
        return false;
    release(it);
    return true;
}

QString LockTable::holder(const QString& name) const
{
    auto it = m_locks.constFind(key(name));
    return it == m_locks.constEnd() ? QString() : it->user;
}
