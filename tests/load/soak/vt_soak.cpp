// vt-soak [SECONDS] [CLIENTS] [--hostile|--one-user]: the multi-client run for as long
// as asked, with its table; --hostile adds traffic no client sends (slow and
// endless heads, bodies beyond the cap, slow bodies of any size up to the
// cap, never-read lists asked in the URL and in a form body, idle
// connections, heads that declare a body and send none, parallel uploads
// beyond the server's memory bound, one user's junk locks, junk folders);
// --one-user makes every client one user's computer, on three reports and
// new ones, through the report window's save, beside delay and drop faults.
// Exit code 0 when
// nothing was lost, doubled or held twice and every cache ended equal to the
// server.

#include "tests/support/SoakRun.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    SoakOptions options;
    options.seconds = args.value(1, QStringLiteral("60")).toInt();
    options.clients = args.value(2, QStringLiteral("8")).toInt();
    options.hostile = args.value(3) == QLatin1String("--hostile");
    options.oneUser = args.value(3) == QLatin1String("--one-user");
    if (options.oneUser)
        options.reports = 3;
    if (options.seconds < 1 || options.clients < 1 || (args.size() > 3 && !options.hostile && !options.oneUser)) {
        std::fputs("usage: vt-soak [SECONDS] [CLIENTS] [--hostile|--one-user]\n", stderr);
        return 2;
    }
    std::printf("%d clients on %d reports for %d s%s ...\n", options.clients, options.reports, options.seconds,
                options.hostile   ? ", beside hostile traffic"
                : options.oneUser ? ", one user at every client, beside delay and drop faults"
                                  : "");
    std::fflush(stdout);
    const SoakResult result = RunSoak(options);
    std::fputs(qPrintable(result.table()), stdout);
    std::printf("%s\n", !result.ok()       ? "result: FAILED"
                       : options.oneUser ? "result: every save told stored held once, none told not stored held, every cache equal"
                                         : "result: every answered save held once, one holder per lock, every cache equal");
    return result.ok() ? 0 : 1;
}
