#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A filesystem image (ext4, 8 MB) made from a folder's content, owners and
// modes kept, its file given to an account, and mounted read-only through a
// loop device ("mount -o loop,ro"), or read-write, for the length of a test:
// a read-only mount writes nothing, but whoever may write the image file
// rewrites what is seen through it. Only root may mount, as CI runs the
// tests; Mounted() says whether it was, Why() why not.
class LoopImage {
public:
    LoopImage(const QString& content, const QString& image, const QString& at, uid_t owner, mode_t mode,
              bool readOnly = true)
        : m_at(QFile::encodeName(at))
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("only root may mount a filesystem image");
            return;
        }
        QDir().mkpath(at);
        const auto run = [this](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(program, arguments);
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return true;
            m_why = QStringLiteral("%1 %2 failed: %3 %4")
                        .arg(program, arguments.join(u' '), p.errorString(),
                             QString::fromLocal8Bit(p.readAll()).trimmed());
            return false;
        };
        const QStringList make{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-d"), content, image,
                               QStringLiteral("8M")};
        if (!run(QStringLiteral("mkfs.ext4"), make))
            return;
        const QByteArray file = QFile::encodeName(image);
        if (::chown(file.constData(), owner, gid_t(-1)) != 0 || ::chmod(file.constData(), mode) != 0) {
            m_why = QStringLiteral("the image could not be given to its account");
            return;
        }
        const QString options = readOnly ? QStringLiteral("loop,ro") : QStringLiteral("loop");
        if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), options, image, at})) {
            m_why = QStringLiteral("mounting a filesystem image is not allowed here: ") + m_why;
            return;
        }
        m_mounted = true;
    }
    ~LoopImage()
    {
        // The loop device goes with the last use of the mount.
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Why() const { return m_why.toStdString(); }

private:
    QByteArray m_at;
    bool m_mounted = false;
    QString m_why;
};

// A second loop device attached to an image file ("losetup -f"), its node
// given to an account, for the length of a test; Attached() says whether it
// was, Why() why not.
class SecondLoop {
public:
    SecondLoop(const QString& image, uid_t owner)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image});
        const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (!done || !out.startsWith(QStringLiteral("/dev/loop"))) {
            m_why = QStringLiteral("losetup -f --show %1 failed: %2 %3").arg(image, p.errorString(), out);
            return;
        }
        m_node = out;
        if (::chown(QFile::encodeName(m_node).constData(), owner, gid_t(-1)) != 0)
            m_why = QStringLiteral("the loop device %1 could not be given to its account").arg(m_node);
    }
    ~SecondLoop()
    {
        if (m_node.isEmpty())
            return;
        // The node goes back to root for the next to use it.
        if (::chown(QFile::encodeName(m_node).constData(), 0, gid_t(-1)) != 0)
            m_why = QStringLiteral("the loop device could not be given back");
        QProcess p;
        p.start(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
        p.waitForFinished(60000);
    }
    SecondLoop(const SecondLoop&) = delete;
    SecondLoop& operator=(const SecondLoop&) = delete;

    bool Attached() const { return !m_node.isEmpty() && m_why.isEmpty(); }
    const QString& Node() const { return m_node; }
    std::string Why() const { return m_why.toStdString(); }

private:
    QString m_node;
    QString m_why;
};
