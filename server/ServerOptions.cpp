#include "server/ServerOptions.h"

#include "core/VanError.h"

namespace {

[[noreturn]] void refuse(const QString& why)
{
    Raise(VbErr::InvalidProcedureCall, why);
}

int number(const QString& option, const QString& value, int min, int max)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < min || n > max)
        refuse(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\".").arg(option).arg(min).arg(max).arg(value));
    return n;
}

} // namespace

QString ServerOptions::usage()
{
    return QStringLiteral(
        "usage: vantrel-server init DIR [--projects N] [--reports M] [--seed S]\n"
        "       vantrel-server serve DIR [--port P] [--auth USER:PASSWORD] [--log FILE]\n"
        "                      [--fault RULE]... [--control] [--max-reply BYTES] [--max-locks N]\n");
}

ServerOptions ServerOptions::parse(const QStringList& arguments)
{
    ServerOptions o;
    if (arguments.size() < 2)
        refuse(QStringLiteral("A command and a data folder are required."));
    if (arguments[0] == QLatin1String("init"))
        o.command = Command::Init;
    else if (arguments[0] == QLatin1String("serve"))
        o.command = Command::Serve;
    else
        refuse(QStringLiteral("Unknown command \"%1\".").arg(arguments[0]));
    o.dataDir = arguments[1];

    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString& opt = arguments[i];
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                refuse(QStringLiteral("%1 needs a value.").arg(opt));
            return arguments[++i];
        };
        const bool init = o.command == Command::Init;
        if (init && opt == QLatin1String("--projects")) {
            o.projects = number(opt, value(), 1, 1000);
        } else if (init && opt == QLatin1String("--reports")) {
            o.reports = number(opt, value(), 0, 1000000);
        } else if (init && opt == QLatin1String("--seed")) {
            o.seed = quint32(number(opt, value(), 0, 2147483647));
        } else if (!init && opt == QLatin1String("--port")) {
            o.port = number(opt, value(), 0, 65535);
        } else if (!init && opt == QLatin1String("--auth")) {
            const QString v = value();
            const qsizetype colon = v.indexOf(u':');
            if (colon <= 0)
                refuse(QStringLiteral("--auth takes USER:PASSWORD."));
            o.authUser = v.left(colon);
            o.authPassword = v.mid(colon + 1);
        } else if (!init && opt == QLatin1String("--log")) {
            o.logFile = value();
        } else if (!init && opt == QLatin1String("--fault")) {
            o.faults.append(value());
        } else if (!init && opt == QLatin1String("--control")) {
            o.control = true;
        } else if (!init && opt == QLatin1String("--max-reply")) {
            o.maxReplyBytes = number(opt, value(), 1, 1024 * 1024 * 1024);
        } else if (!init && opt == QLatin1String("--max-locks")) {
            o.maxLocks = number(opt, value(), 1, 10000000);
        } else {
            refuse(QStringLiteral("Unknown option \"%1\".").arg(opt));
        }
    }
    return o;
}
