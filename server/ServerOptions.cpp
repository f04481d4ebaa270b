/*
 * Turns the argument list into a ServerOptions, starting from the defaults in the struct. The
 * command and the data folder come first by position, then a single loop matches each option
 * against those of the chosen command. Numbers pass through one range check and the three ways to
 * give credentials through one splitter. The first mistake raises an error, so a caller gets
 * either a complete result or none.
 */
#include "server/ServerOptions.h"

#include "core/VanError.h"

#include <QFile>

namespace {

// Being noreturn, it lets the callers go on without a return or an else: after a call the checked
// condition holds.
[[noreturn]] void refuse(const QString& why)
{
    Raise(VbErr::InvalidProcedureCall, why);
}

// Both bounds are allowed. Text that is no number and a number too big for an int fail in the same
// way, through ok.
int number(const QString& option, const QString& value, int min, int max)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // The value goes in last, so a "%1" typed by the user is not taken for a place to fill.
    if (!ok || n < min || n > max)
        refuse(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\".").arg(option).arg(min).arg(max).arg(value));
    return n;
}

// "USER:PASSWORD" split at the first ":" after the user name.
void setCredentials(ServerOptions& o, const QString& credentials, const QString& from)
{
    const qsizetype colon = credentials.indexOf(u':');
    // Covers a missing colon (-1) and an empty user name (0). Later colons belong to the password:
    // "ann:a:b" gives the user "ann" and the password "a:b". An empty password is accepted. The
    // message names only the option, so the credentials do not show up in it.
    if (colon <= 0)
        refuse(QStringLiteral("%1 takes USER:PASSWORD.").arg(from));
    o.authUser = credentials.left(colon);
    o.authPassword = credentials.mid(colon + 1);
}

// The first line of a file, without its line end.
QString firstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("--auth-file: can't read %1: %2").arg(path, f.errorString()));
    // Reads 64 KiB at most, however long the line is. An empty file gives an empty line, which
    // setCredentials then refuses for want of a colon.
    QByteArray line = f.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

QString ServerOptions::usage()
{
    // A new option needs its line here as well as its branch in parse; nothing ties the two
    // together.
    return QStringLiteral(
        "usage: vantrel-server init DIR [--projects N] [--reports M] [--seed S]\n"
        "       vantrel-server serve DIR [--port P] [--auth USER:PASSWORD | --auth-file FILE | --auth-env NAME]\n"
        "                      [--log FILE] [--fault RULE]... [--control] [--max-reply BYTES]\n"
        "                      [--max-locks N] [--max-user-locks N] [--max-body BYTES]\n"
        "                      [--max-memory BYTES] [--max-memory-wait SECONDS] [--max-connections N]\n"
        "  --auth-file FILE   basic authentication: USER:PASSWORD is the file's first line\n"
        "  --auth-env NAME    basic authentication: USER:PASSWORD is the environment variable NAME\n"
        "  --auth USER:PASSWORD  the same, but every local user sees the password in the\n"
        "                     process list: prefer --auth-file or --auth-env\n");
}

// The list begins with the command, without the program's name. A repeated option overwrites the
// earlier one, also among the three credential options; only --fault collects its values.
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
        // Moves the loop's own index on, so the next round starts after the value. It must be
        // called once per value. Whatever follows is taken, even another option: "--log --control"
        // logs to a file named "--control".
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
            // The limit is the largest int, since number returns one, although the field could
            // hold more.
            o.seed = quint32(number(opt, value(), 0, 2147483647));
        } else if (!init && opt == QLatin1String("--port")) {
            o.port = number(opt, value(), 0, 65535);
        } else if (!init && opt == QLatin1String("--auth")) {
            setCredentials(o, value(), opt);
        } else if (!init && opt == QLatin1String("--auth-file")) {
            setCredentials(o, firstLine(value()), opt);
        } else if (!init && opt == QLatin1String("--auth-env")) {
            // Kept in a variable because a second call of value() would take the next argument.
            const QString name = value();
            // Tells an unset variable from an empty one, which setCredentials refuses with its own
            // message.
            if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
                refuse(QStringLiteral("--auth-env: the environment variable %1 is not set.").arg(name));
            setCredentials(o, qEnvironmentVariable(name.toLocal8Bit().constData()), opt);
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
        } else if (!init && opt == QLatin1String("--max-user-locks")) {
            o.maxUserLocks = number(opt, value(), 1, 10000000);
        } else if (!init && opt == QLatin1String("--max-body")) {
            o.maxBodyBytes = number(opt, value(), 1, 1024 * 1024 * 1024);
        } else if (!init && opt == QLatin1String("--max-memory")) {
            o.maxMemoryBytes = number(opt, value(), 1, 2147483647);
        } else if (!init && opt == QLatin1String("--max-memory-wait")) {
            o.maxMemoryWaitSeconds = number(opt, value(), 1, 3600);
        } else if (!init && opt == QLatin1String("--max-connections")) {
            o.maxConnections = number(opt, value(), 1, 100000);
        } else {
            // Options of the other command end here too: "init DIR --port 80" is refused, not
            // ignored.
            refuse(QStringLiteral("Unknown option \"%1\".").arg(opt));
        }
    }
    return o;
}
