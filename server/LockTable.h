#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

// Advisory locks by name ("vantrel.key", "DEMO\DEMO.cfg", "DEMO\12" ...), each
// held by one user until it is unlocked. Names and users compare without
// regard to letter case and to the folder separator used. Kept in memory: a
// restart of the server frees every lock.
class LockTable {
public:
    // "success" when the lock is now held by the user (also when it already
    // was); otherwise a text naming the holder, which never begins with
    // "Error" or equals "success".
    QString lock(const QString& name, const QString& user);
    // Releases the lock whoever holds it; true when there was one.
    bool unlock(const QString& name);
    // The holder of a lock, or "" when it is free.
    QString holder(const QString& name) const;

    static QString key(const QString& name);

private:
    struct Holder {
        QString user;
        QDateTime since;
    };
    QHash<QString, Holder> m_locks;
};
