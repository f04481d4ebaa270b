/*
 * Joins the program's arguments into one raw text and reads it back, switch by switch, into the
 * settings. NextToken and NextArgument both cut their result off the front of the caller's text,
 * which shrinks until the loop in Parse_Command_Line finds it empty. Quotes put on by
 * CommandLineText survive NextArgument, which needs them to find the end of a value with blanks,
 * and come off last in StripQuotes.
 */
#include "startup/CMDLINE.h"

#include "core/Globals.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/Version.h"

#include <QCoreApplication>

// Blanks only: a tab is an ordinary character of a token.
QString CMDLINE::NextToken(QString& remaining)
{
    remaining = UTIL::TrimBlanks(remaining);
    const qsizetype blank = remaining.indexOf(u' ');
    if (blank < 0) {
        QString token = remaining;
        remaining.clear();
        return token;
    }
    QString token = remaining.left(blank);
    remaining = UTIL::TrimBlanks(remaining.mid(blank));
    return token;
}

QString CMDLINE::NextArgument(QString& remaining)
{
    remaining = UTIL::TrimBlanks(remaining);
    if (!remaining.startsWith(u'"'))
        return NextToken(remaining);
    const qsizetype close = remaining.indexOf(u'"', 1);
    // Without a closing quote the whole rest of the line becomes the value.
    if (close < 0) {
        QString argument = remaining;
        remaining.clear();
        return argument;
    }
    QString argument = remaining.left(close + 1);
    remaining = UTIL::TrimBlanks(remaining.mid(close + 1));
    return argument;
}

QString CMDLINE::StripQuotes(const QString& text)
{
    QString s = text;
    // Each end is tested by itself, so an unclosed "abc still gives abc.
    if (s.startsWith(u'"'))
        s.remove(0, 1);
    if (s.endsWith(u'"'))
        s.chop(1);
    return s;
}

QString CMDLINE::CommandLineText(const QStringList& arguments)
{
    QStringList parts;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // An empty argument needs its quotes: were they left out of /u "" /p x, the parser would
        // take /p as the user name.
        parts.append(a.isEmpty() || a.contains(u' ') ? u'"' + a + u'"' : a);
    }
    return parts.join(u' ');
}

void CMDLINE::Parse_Command_Line()
{
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    Parse_Command_Line(CommandLineText(args));
}

void CMDLINE::Parse_Command_Line(const QString& commandLine)
{
    withErrorTag("CMDLINE:Parse_Command_Line ", [&] {
        QString rest = commandLine;
        // Kept outside the loop because the warning also shows the last value read: /u anna /x
        // reports the flag /x with the setting anna.
        QString lastSetting;
        while (!rest.isEmpty()) {
            const QString token = NextToken(rest).toLower();
            if (token == u"/i" || token == u"/u" || token == u"/p") {
                lastSetting = NextArgument(rest);
                const QString value = StripQuotes(lastSetting);
                if (token == u"/i")
                    Settings().gstrCmdIniFile = value;
                else if (token == u"/u")
                    Settings().gstrCmdUserName = value;
                else
                    Settings().gstrCmdProjectSubdir = value.toUpper();
            } else if (!token.isEmpty()) {
                UserPrompt::current().msgBox(
                    Local::ResolveLocString(7000, {QStringLiteral("$flag"), token, QStringLiteral("$setting"), lastSetting}),
                    Vb::vbExclamation, QString::fromLatin1(App::Title));
            }
        }
    });
}
