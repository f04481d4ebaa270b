#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

// A folder mounted again at another place for the length of a test, read-only
// there only, as "mount --bind" and then "mount -o remount,bind,ro" make it:
// the filesystem itself stays writable, so whoever may write the folder
// still changes what is seen through the mount. Only root may mount (as CI
// runs the tests); Mounted() says whether it was, Why() why not.
class ReadOnlyBind {
public:
    ReadOnlyBind(const QString& source, const QString& at) : m_at(QFile::encodeName(at))
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("only root may mount a folder again elsewhere");
            return;
        }
        QDir().mkpath(at);
        m_bound = ::mount(QFile::encodeName(source).constData(), m_at.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_bound && ::mount(nullptr, m_at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
            m_readOnly = true;
            return;
        }
        m_why = QStringLiteral("mounting a folder again read-only is not allowed here: %1")
                    .arg(QString::fromLocal8Bit(strerror(errno)));
    }
    ~ReadOnlyBind()
    {
        if (m_bound)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

    bool Mounted() const { return m_readOnly; }
    std::string Why() const { return m_why.toStdString(); }

private:
    QByteArray m_at;
    bool m_bound = false;
    bool m_readOnly = false;
    QString m_why;
};
