#include "../support/ScriptedPrompt.h"

#include "core/Globals.h"
#include "startup/CMDLINE.h"

#include <gtest/gtest.h>

namespace {

struct Parsed {
    QString ini, user, project;
    QStringList warnings;
};

Parsed parse(const QString& commandLine)
{
    ResetSettings();
    ResetRunState();
    ScriptedPrompt prompt;
    CMDLINE::Parse_Command_Line(commandLine);
    Parsed p{Settings().gstrCmdIniFile, Settings().gstrCmdUserName, Settings().gstrCmdProjectSubdir, {}};
    for (const auto& a : prompt.asked)
        p.warnings.append(a.text);
    return p;
}

QString warning(const QString& flag, const QString& setting)
{
    return QStringLiteral("The command-line switch \"%1\" is not known and has been ignored. (Last setting read: %2)").arg(flag, setting);
}

TEST(CommandLine, SwitchesAndValues)
{
    struct Case {
        const char* line;
        const char* ini;
        const char* user;
        const char* project;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"/i \"/home/pat/my settings.ini\" /u pat /p demo", "/home/pat/my settings.ini", "pat", "DEMO"},
        {"/U Pat /P Proj1 /I x.ini", "x.ini", "Pat", "PROJ1"},
        {"  /u   pat    /p   web  ", "", "pat", "WEB"},
        {"/u first /u second", "", "second", ""},
        {"/i \"unclosed value here", "unclosed value here", "", ""},
        {"/p", "", "", ""},
        {"/u \"Pat Smith\"", "", "Pat Smith", ""},
        {"/u\tpat", "", "", ""}, // a tab does not separate: "/u\tpat" is one unknown token
    };
    for (const auto& c : cases) {
        const Parsed p = parse(QString::fromUtf8(c.line));
        EXPECT_EQ(p.ini, QString::fromUtf8(c.ini)) << c.line;
        EXPECT_EQ(p.user, QString::fromUtf8(c.user)) << c.line;
        EXPECT_EQ(p.project, QString::fromUtf8(c.project)) << c.line;
    }
}

TEST(CommandLine, UnknownTokensAreWarnedOneByOne)
{
    // An unknown switch and its value give one warning each; later switches still count.
    Parsed p = parse(QStringLiteral("/x 12 /u pat"));
    EXPECT_EQ(p.warnings, (QStringList{warning("/x", ""), warning("12", "")}));
    EXPECT_EQ(p.user, "pat");

    // After a recognised switch the warning quotes its value as read, quotes included.
    p = parse(QStringLiteral("/i \"a b.ini\" /Bogus"));
    EXPECT_EQ(p.warnings, QStringList{warning("/bogus", "\"a b.ini\"")});
    EXPECT_EQ(p.ini, "a b.ini");

    // Text right after a closing quote becomes the next token.
    p = parse(QStringLiteral("/u \"pat\"extra /p demo"));
    EXPECT_EQ(p.user, "pat");
    EXPECT_EQ(p.warnings, QStringList{warning("extra", "\"pat\"")});
    EXPECT_EQ(p.project, "DEMO");

    // No arguments: nothing is shown.
    EXPECT_TRUE(parse(QString()).warnings.isEmpty());
}

TEST(CommandLine, Helpers)
{
    struct Case { const char* in; const char* token; const char* rest; } tokens[] = {
        {"  a b  c ", "a", "b  c"}, {"abc", "abc", ""}, {"", "", ""}, {"\"a b\" c", "\"a", "b\" c"},
    };
    for (const auto& c : tokens) {
        QString rest = QString::fromUtf8(c.in);
        EXPECT_EQ(CMDLINE::NextToken(rest), QString::fromUtf8(c.token)) << c.in;
        EXPECT_EQ(rest, QString::fromUtf8(c.rest)) << c.in;
    }
    struct Case2 { const char* in; const char* arg; const char* rest; } args[] = {
        {" \"a b\" c", "\"a b\"", "c"}, {"\"a b\"c d", "\"a b\"", "c d"}, {"\"open end", "\"open end", ""},
        {"plain rest", "plain", "rest"},
    };
    for (const auto& c : args) {
        QString rest = QString::fromUtf8(c.in);
        EXPECT_EQ(CMDLINE::NextArgument(rest), QString::fromUtf8(c.arg)) << c.in;
        EXPECT_EQ(rest, QString::fromUtf8(c.rest)) << c.in;
    }
    struct Case3 { const char* in; const char* out; } strips[] = {
        {"\"a\"", "a"}, {"\"a", "a"}, {"a\"", "a"}, {"\"\"", ""}, {"\"", ""}, {" \"a\" ", " \"a\" "}, {"a", "a"},
    };
    for (const auto& c : strips)
        EXPECT_EQ(CMDLINE::StripQuotes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CommandLine, ArgumentsBecomeOneText)
{
    // The shell has already split and unquoted; a value with a blank is quoted again.
    const QStringList argv{"vanterm", "/i", "/tmp/my dir/VANTERM.INI", "/u", "pat", "/p", ""};
    EXPECT_EQ(CMDLINE::CommandLineText(argv), "/i \"/tmp/my dir/VANTERM.INI\" /u pat /p \"\"");
    const Parsed p = parse(CMDLINE::CommandLineText(argv));
    EXPECT_EQ(p.ini, "/tmp/my dir/VANTERM.INI");
    EXPECT_EQ(p.user, "pat");
    EXPECT_EQ(p.project, "");
}

} // namespace
