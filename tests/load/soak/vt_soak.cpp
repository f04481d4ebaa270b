// vt-soak [SECONDS] [CLIENTS] [--hostile]: the multi-client run for as long
// as asked, with its table; --hostile adds traffic no client sends (slow and
// endless heads, bodies beyond the cap, slow bodies of any size up to the
// cap, never-read lists asked in the URL and in a form body, idle
// connections, heads that declare a body and send none, parallel uploads
// beyond the server's memory bound, one user's junk locks, junk folders).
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
    if (options.seconds < 1 || options.clients < 1 || (args.size() > 3 && !options.hostile)) {
        std::fputs("usage: vt-soak [SECONDS] [CLIENTS] [--hostile]\n", stderr);
        return 2;
    }
    std::printf("%d clients on %d reports for %d s%s ...\n", options.clients, options.reports, options.seconds,
                options.hostile ? ", beside hostile traffic" : "");
    std::fflush(stdout);
    const SoakResult result = RunSoak(options);
    std::fputs(qPrintable(result.table()), stdout);
    std::printf("%s\n", result.ok() ? "result: every answered save held once, one holder per lock, every cache equal"
                                    : "result: FAILED");
    return result.ok() ? 0 : 1;
}
