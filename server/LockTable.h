#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

// Advisory locks by name ("vantrel.key", "DEMO\DEMO.cfg", "DEMO\12" ...), each
// held by one user until it is unlocked. Names are made canonical before use:
// "\" and "/" both separate folders, empty and "." components are dropped, as
// are trailing dots and blanks of a component, and letter case is ignored, so
// every spelling of one file names one lock. Users compare without regard to
// letter case. Kept in memory, and on disk once keepIn names a file: then a
// lock outlives a restart of the server, so a client that held one before
// still holds it after, and no other user can take it and upload under the
// same name meanwhile.
//
// What no client sends is refused: a name with a ".." component, a drive or
// stream ":" or a control character, or longer than MaxNameLength (error 52);
// a new lock while MaxLocks are held, or while its owner holds MaxOwnerLocks
// (error 67), so that no one user can take every lock. The owner is the
// account a request authenticated with where the server asks for one (the
// user a request names is anyone's to choose), else that user.
class LockTable {
public:
    static constexpr qsizetype MaxNameLength = 260;
    static constexpr qsizetype DefaultMaxLocks = 10000;
    // Far above the few dozen locks one user's windows hold at once.
    static constexpr qsizetype DefaultMaxOwnerLocks = 1000;
    static constexpr qint32 ErrTooManyLocks = 67;

    explicit LockTable(qsizetype maxLocks = DefaultMaxLocks, qsizetype maxOwnerLocks = DefaultMaxOwnerLocks);
    ~LockTable();
    LockTable(const LockTable&) = delete;
    LockTable& operator=(const LockTable&) = delete;

    // Holds the locks kept in the SQLite file at path (made when missing)
    // and from now on writes every lock taken or given back there before
    // the call returns (WAL, synchronous=FULL). Error 57 when it can't.
    void keepIn(const QString& path);

    // "success" when the lock is now held by the user (also when it already
    // was); otherwise a text naming the holder, which never begins with
    // "Error" or equals "success". owner: whom a new lock counts against
    // (empty: the user).
    QString lock(const QString& name, const QString& user, const QString& owner = QString());
    // Releases the lock whoever holds it; true when there was one.
    bool unlock(const QString& name);
    // As unlock, after a change was stored under the lock: one that can't be
    // given back (its file can't be written) stays held by its user, and the
    // change is still answered as stored. True when the lock is free now.
    bool unlockAfterChange(const QString& name) noexcept;
    // The holder of a lock, or "" when it is free.
    QString holder(const QString& name) const;
    qsizetype count() const { return m_locks.size(); }

    // The canonical form of a name; raises error 52 for a name no lock can have.
    static QString key(const QString& name);

private:
    struct Holder {
        QString user;
        QString owner; // lower case
        QDateTime since;
    };
    void release(QHash<QString, Holder>::iterator it);
    void hold(const QString& key, const Holder& holder);

    class Store;
    std::unique_ptr<Store> m_store; // null: in memory only

    QHash<QString, Holder> m_locks;
    QHash<QString, qsizetype> m_owned; // locks held, by owner
    qsizetype m_maxLocks;
    qsizetype m_maxOwnerLocks;
};
