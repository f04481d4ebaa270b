/*
 * Signals one process, leaving errno set whether the id is refused or kill(2) fails.
 */
#include "tests/support/ProcessSignal.h"

#include <cerrno>
#include <csignal>
#include <limits>

#include <sys/types.h>

bool SignalProcess(qint64 pid, int signal)
{
    // Checked before the cast, which could narrow 4294967296 to 0.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        errno = ESRCH;
        return false;
    }
    return ::kill(pid_t(pid), signal) == 0;
}
