// vantrel-server: a stand-in for the Vantrel server page, on the loopback
// interface, for tests, benchmarks and the demo. See server/README.md.

#include "server/DataFolder.h"
#include "server/DataGenerator.h"
#include "server/HttpFrontEnd.h"
#include "server/ServerOptions.h"
#include "server/ServerPage.h"

#include "core/VanError.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "vantrel-server: %s\n", message.toLocal8Bit().constData());
    return 2;
}

int serve(const ServerOptions& options)
{
    // SIGINT and SIGTERM are taken by one thread that stops the server, so the
    // request threads never see them and a stop is always orderly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!QFileInfo(options.dataDir).isDir())
        return fail(QStringLiteral("no data folder %1 (make one with \"vantrel-server init\")").arg(options.dataDir));
    // Every connection and every open report store holds file handles: the
    // soft limit is often far below what the system lets a process have.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Bodies and replies of a megabyte or more get pages of their own, given
    // back to the system when they are freed; the allocator would otherwise
    // raise that bound as large blocks come and go and keep them in its
    // arenas after a burst.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A thread for every connection would spread the smaller blocks over as
    // many arenas as the allocator allows (eight for each core), each
    // keeping the pages its threads once used: under hostile traffic the
    // process grew by a hundred megabytes and more that way. Requests are
    // served one at a time, so two arenas hold them up no more.
    ::mallopt(M_ARENA_MAX, 2);
    // A data folder made by an earlier version left its files to every
    // local account's reading: they are made its user's alone before any
    // report store or lock file is opened again.
    const int tightened = DataFolder::keepToItsUser(options.dataDir);
    ServerPage page(options.dataDir, options.maxReplyBytes, options.maxLocks, options.maxUserLocks);
    HttpFrontEnd front(page, options);
    if (tightened > 0)
        front.note(QStringLiteral("%1 files and folders of the data folder %2 could be read by other users: "
                                  "they are now its user's alone (0600 files, 0700 folders)")
                       .arg(tightened)
                       .arg(options.dataDir));
    const int port = front.bind();
    if (port < 0)
        return fail(QStringLiteral("can't listen on 127.0.0.1 port %1").arg(options.port));
    std::printf("listening on http://127.0.0.1:%d/vantrel.asp\n", port);
    std::fflush(stdout);

    // A stop ends the listening socket at once, but idle keep-alive
    // connections keep their threads until they time out. When the server has
    // not wound down shortly after the signal, the request in progress is let
    // finish, the stores are closed and the process ends.
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool listenReturned = false;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        const timespec tick{0, 200 * 1000 * 1000};
        while (!done) {
            if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
                front.stop();
                std::unique_lock lock(stopMutex);
                if (!stopped.wait_for(lock, std::chrono::milliseconds(100), [&] { return listenReturned; })) {
                    page.shutdown();
                    std::fflush(nullptr);
                    std::_Exit(0);
                }
                return;
            }
        }
    });
    const bool ok = front.listen();
    {
        std::lock_guard lock(stopMutex);
        listenReturned = true;
    }
    stopped.notify_all();
    done = true;
    waiter.join();
    return ok ? 0 : fail(QStringLiteral("the server stopped with an error"));
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever the umask, everything the server makes in its data folder
    // (stores and their journals, files, folders, locks, uploads) and its
    // log are its user's alone: the data folder holds projects limited to
    // some users. Set before any thread or file is made.
    ::umask(S_IRWXG | S_IRWXO);
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(ServerOptions::usage().toLocal8Bit().constData(), args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    ServerOptions options;
    try {
        options = ServerOptions::parse(args);
    } catch (const VanError& e) {
        std::fputs(ServerOptions::usage().toLocal8Bit().constData(), stderr);
        return fail(e.Description);
    }
    try {
        if (options.command == ServerOptions::Command::Init) {
            DataGenerator(options.seed).create(options.dataDir, options.projects, options.reports);
            return 0;
        }
        return serve(options);
    } catch (const VanError& e) {
        return fail(e.Description);
    }
}
