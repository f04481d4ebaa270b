// vt-soak [SECONDS] [CLIENTS] [--hostile|--one-user] [--restart-every N[-M]]:
// the multi-client run for as long as asked, with its table; --hostile adds
// traffic no client sends (slow and endless heads, bodies beyond the cap,
// slow bodies of any size up to the cap, never-read lists asked in the URL
// and in a form body, idle connections, heads that declare a body and send
// none, parallel uploads beyond the server's memory bound, one user's junk
// locks, junk folders); --one-user makes every client one user's computer, on
// three reports and new ones, through the report window's save, beside delay
// and drop faults; --restart-every kills the server (SIGKILL) and starts it
// again on its port every N seconds (or every N to M, at random), and the
// clients reconnect and go on. Exit code 0 when nothing was lost, doubled or
// held twice and every cache ended equal to the server.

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
    bool usable = options.seconds >= 1 && options.clients >= 1;
    for (qsizetype i = 3; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--hostile") && !options.oneUser) {
            options.hostile = true;
        } else if (args[i] == QLatin1String("--one-user") && !options.hostile) {
            options.oneUser = true;
        } else if (args[i] == QLatin1String("--restart-every") && i + 1 < args.size()) {
            const QStringList span = args[++i].split(u'-');
            options.restartFrom = span.value(0).toInt();
            options.restartTo = span.size() > 1 ? span.value(1).toInt() : options.restartFrom;
            usable = usable && span.size() <= 2 && options.restartFrom >= 1 && options.restartTo >= options.restartFrom;
        } else {
            usable = false;
        }
    }
    if (options.oneUser)
        options.reports = 3;
    if (!usable) {
        std::fputs("usage: vt-soak [SECONDS] [CLIENTS] [--hostile|--one-user] [--restart-every N[-M]]\n", stderr);
        return 2;
    }
    const QString restarts = options.restartFrom == 0 ? QString()
                             : options.restartTo == options.restartFrom
                                 ? QStringLiteral(", the server restarted every %1 s").arg(options.restartFrom)
                                 : QStringLiteral(", the server restarted every %1-%2 s").arg(options.restartFrom).arg(options.restartTo);
    std::printf("%d clients on %d reports for %d s%s%s ...\n", options.clients, options.reports, options.seconds,
                options.hostile   ? ", beside hostile traffic"
                : options.oneUser ? ", one user at every client, beside delay and drop faults"
                                  : "",
                qPrintable(restarts));
    std::fflush(stdout);
    const SoakResult result = RunSoak(options);
    std::fputs(qPrintable(result.table()), stdout);
    std::printf("%s\n", !result.ok()       ? "result: FAILED"
                       : options.oneUser ? "result: every save told stored held once, none told not stored held, every cache equal"
                       : result.restarts > 0
                           ? "result: every save answered or found stored held once, none known not stored held, one holder per lock, every cache equal"
                           : "result: every answered save held once, one holder per lock, every cache equal");
    return result.ok() ? 0 : 1;
}
