#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A named pipe made for a test. Code that opens it for reading would wait
// for a writer for good; while the pipe lives, a writer comes along whenever
// a reader waits, so that such code returns and its test fails instead of
// hanging. Opened() tells whether anyone ever opened it.
class NamedPipe {
public:
    explicit NamedPipe(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_made = mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] { rescue(); });
    }
    ~NamedPipe()
    {
        m_done = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool Made() const { return m_made; }
    bool Opened() const { return m_opened; }

private:
    void rescue()
    {
        // Without a reader the open fails at once (ENXIO).
        while (!m_done) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};
