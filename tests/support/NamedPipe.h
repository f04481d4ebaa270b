#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A name that another user, who may write its folder, keeps swapping with a
// named pipe in a loop (renameat2 with RENAME_EXCHANGE): code that looks at
// the name and then opens it may get the pipe, and an open that waits for a
// writer (or a reader) waits for good. AnswersWithin runs the code under
// test meanwhile; should it still be at it after a generous bound, a writer
// and a reader come along, so that the code returns and its test fails
// rather than hangs.
class SwappingPipe {
public:
    // file: an existing file; pipe: a name beside it, where the pipe is made.
    SwappingPipe(const QString& file, const QString& pipe) : m_file(QFile::encodeName(file)), m_pipe(QFile::encodeName(pipe))
    {
        m_made = mkfifo(m_pipe.constData(), 0600) == 0;
        if (m_made)
            m_swapper = std::thread([this] { swap(); });
    }
    ~SwappingPipe()
    {
        m_done = true;
        if (m_swapper.joinable())
            m_swapper.join();
        // The file back under its own name.
        struct stat info {};
        if (m_made && ::lstat(m_file.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
            exchange();
        ::unlink(m_pipe.constData());
    }
    SwappingPipe(const SwappingPipe&) = delete;
    SwappingPipe& operator=(const SwappingPipe&) = delete;

    bool Made() const { return m_made; }
    int Swaps() const { return m_swaps; }

    // True when the call returned within the bound; false when a writer had
    // to come along.
    bool AnswersWithin(std::chrono::milliseconds bound, const std::function<void()>& call)
    {
        std::atomic<bool> returned{false};
        std::atomic<bool> freed{false};
        std::vector<int> readers; // kept open: a writer let go writes into the pipe
        std::thread watch([&] {
            const auto until = std::chrono::steady_clock::now() + bound;
            while (!returned && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!returned) {
                freed = true;
                for (const QByteArray& name : {m_file, m_pipe}) {
                    struct stat info {};
                    if (::lstat(name.constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
                        continue;
                    if (const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK); writer >= 0)
                        ::close(writer);
                    if (const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK); reader >= 0)
                        readers.push_back(reader);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        call();
        returned = true;
        watch.join();
        for (const int reader : readers)
            ::close(reader);
        return !freed;
    }

private:
    bool exchange() const
    {
        return ::renameat2(AT_FDCWD, m_file.constData(), AT_FDCWD, m_pipe.constData(), RENAME_EXCHANGE) == 0;
    }
    void swap()
    {
        while (!m_done)
            if (exchange())
                ++m_swaps;
    }

    QByteArray m_file;
    QByteArray m_pipe;
    bool m_made = false;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_swaps{0};
    std::thread m_swapper;
};
