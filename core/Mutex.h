#pragma once

#include <QString>

#include <utility>

// In-process named locks, keyed by a project database's path, that serialise
// work on that database while long operations pump events. They never wait: a
// taken name is answered at once. Names compare ignoring letter case; a name is
// taken or free, with no owner or nesting.
namespace Mutex {

// Takes the name; False when it is taken. Raises nothing.
bool MutexTryLock(const QString& name);
// Takes the name; raises 9022 (language text 7600) when it is taken.
bool MutexLock(const QString& name);
// Takes the name; when it is taken warns under the title, asks a running
// database synchronisation to stop and returns False.
bool MutexLockOrWarn(const QString& name, const QString& title);
// Frees the name; a free name is no error.
void MutexUnlock(const QString& name);

// Frees every name (tests start from no locks).
void ResetHeldLocks();

constexpr qint32 ErrLockTaken = 9022;

// Frees a name taken by one of the calls above when it goes out of scope, so
// error paths release it too.
class MutexGuard {
public:
    MutexGuard() = default;
    // Adopts a name the caller has just taken.
    explicit MutexGuard(QString name) : m_name(std::move(name)), m_held(true) {}
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;
    ~MutexGuard() { release(); }

    void adopt(const QString& name)
    {
        release();
        m_name = name;
        m_held = true;
    }
    void release()
    {
        if (m_held)
            MutexUnlock(m_name);
        m_held = false;
    }

private:
    QString m_name;
    bool m_held = false;
};

} // namespace Mutex
