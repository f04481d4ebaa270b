#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

// A ramfs mounted on a folder for the length of a test: a filesystem that
// keeps no access lists, as NFSv4 and some FUSE filesystems, so the mode bits
// are all there is; mounted again read-only, one nobody may write. Only root may mount (as CI runs the tests); Mounted()
// says whether it was, Why() why not.
class RamFs {
public:
    explicit RamFs(const QString& at) : m_at(QFile::encodeName(at))
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("only root may mount a ramfs");
            return;
        }
        QDir().mkpath(at);
        m_mounted = ::mount("ramfs", m_at.constData(), "ramfs", 0, "mode=0755") == 0;
        if (!m_mounted)
            m_why = QStringLiteral("mounting a ramfs is not allowed here: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    }
    ~RamFs()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    RamFs(const RamFs&) = delete;
    RamFs& operator=(const RamFs&) = delete;

    bool Mounted() const { return m_mounted; }
    // Mounts it again read-only, as a read-only share or medium is: nobody
    // may write there, root included. False, with Why(), where that is not allowed.
    bool RemountReadOnly()
    {
        if (m_mounted && ::mount(nullptr, m_at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            return true;
        m_why = QStringLiteral("mounting the ramfs again read-only is not allowed here: %1")
                    .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    std::string Why() const { return m_why.toStdString(); }

private:
    QByteArray m_at;
    bool m_mounted = false;
    QString m_why;
};
