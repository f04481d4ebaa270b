#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

// A disk that fills up, without root: while it lives, no file this process
// writes can grow past `bytes` (a write beyond fails as on a full disk, with
// SIGXFSZ ignored instead of ending the process). Processes started meanwhile
// keep the limit; one already running gets it with Apply.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        IgnoreSignal();
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // A write past the limit fails with EFBIG instead of the signal ending
    // the process; processes started from now on inherit that.
    static void IgnoreSignal() { std::signal(SIGXFSZ, SIG_IGN); }

    // Sets the limit of another process of this user (RLIM_INFINITY lifts
    // it); it must ignore SIGXFSZ already. True when it took.
    static bool Apply(pid_t pid, rlim_t bytes)
    {
        rlimit old{};
        if (prlimit(pid, RLIMIT_FSIZE, nullptr, &old) != 0)
            return false;
        rlimit lowered = old;
        lowered.rlim_cur = bytes == RLIM_INFINITY ? old.rlim_max : bytes;
        return prlimit(pid, RLIMIT_FSIZE, &lowered, nullptr) == 0;
    }

private:
    rlimit m_old{};
};
