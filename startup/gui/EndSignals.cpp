#include "startup/gui/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
// The first signal, and the bound it starts, in whole seconds.
std::atomic<int> g_first{0};
unsigned g_boundSeconds = 0;
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void onSignal(int signal)
{
    // Only what is safe in a signal handler: the bound's alarm, one write,
    // errno kept.
    const int saved = errno;
    int none = 0;
    if (g_first.compare_exchange_strong(none, signal) && g_boundSeconds > 0)
        ::alarm(g_boundSeconds);
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

// The bound has passed: the process ends as the signal would have ended it.
void onBound(int)
{
    ::_exit(128 + g_first.load());
}

} // namespace

void EndSignals::Install(QObject* context, std::function<void(int signal)> handler, std::chrono::seconds bound)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_boundSeconds = unsigned(bound.count());
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        unsigned char numbers[16];
        ssize_t n;
        while ((n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                handler(numbers[i]);
    });
    struct sigaction action = {};
    action.sa_handler = onBound;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
