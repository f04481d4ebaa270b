#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Another run of the program on a cache folder (a second start on the same
// settings file): it holds the mark of its tag beside the store of owed work
// while it runs, as a run does, and lets it go as it ends.
class OtherRun {
public:
    OtherRun(const QString& cacheFolder, const QString& tag) : Tag(tag)
    {
        const QByteArray path = QFile::encodeName(cacheFolder + QStringLiteral("/OwedWork.") + tag + QStringLiteral(".running"));
        m_handle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_running = m_handle >= 0 && ::flock(m_handle, LOCK_EX | LOCK_NB) == 0;
    }
    ~OtherRun() { Ends(); }
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    // Its mark is held.
    bool Running() const { return m_running; }
    void Ends()
    {
        if (m_handle >= 0)
            ::close(m_handle);
        m_handle = -1;
        m_running = false;
    }

    const QString Tag;

private:
    int m_handle = -1;
    bool m_running = false;
};
