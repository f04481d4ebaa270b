#pragma once

#include <QProcess>
#include <QString>

#include <pwd.h>
#include <sys/types.h>

// An account of the usual kind, with a group of its own, made for a test's
// run and removed after it; only root can make one (Made() says whether it
// was).
class Account {
public:
    explicit Account(const QString& name) : m_name(name)
    {
        QProcess add;
        add.start(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--user-group"),
                                              QStringLiteral("--shell"), QStringLiteral("/bin/sh"), name});
        if (add.waitForFinished(30000) && add.exitCode() == 0)
            if (const passwd* entry = ::getpwnam(name.toLatin1().constData())) {
                m_uid = entry->pw_uid;
                m_gid = entry->pw_gid;
            }
    }
    ~Account()
    {
        if (m_uid == uid_t(-1))
            return;
        QProcess remove;
        remove.start(QStringLiteral("userdel"), {m_name});
        remove.waitForFinished(30000);
    }
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    bool Made() const { return m_uid != uid_t(-1); }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }
    const QString& Name() const { return m_name; }

private:
    QString m_name;
    uid_t m_uid = uid_t(-1);
    gid_t m_gid = gid_t(-1);
};
