#pragma once

#include <QString>
#include <QStringList>

// The command line: "/i" settings file, "/u" user name, "/p" project
// subdirectory. Parse_Command_Line only stores the values (in the globals
// gstrCmdIniFile, gstrCmdUserName, gstrCmdProjectSubdir); the settings reader
// applies them.
namespace CMDLINE {

// Reads the program's arguments and fills the three values; warns (message
// 7000) about every token it does not know.
void Parse_Command_Line();
// The same for a given command-line text (the arguments as one raw text).
void Parse_Command_Line(const QString& commandLine);

// The arguments after the program's name as one raw text, an argument with a
// blank (or an empty one) put in double quotes, as the parser expects them.
QString CommandLineText(const QStringList& arguments);

// The next blank-separated token; the remaining text loses it.
QString NextToken(QString& remaining);
// The next switch value, which may be in double quotes (kept in the result).
QString NextArgument(QString& remaining);
// The text without one leading and one trailing double quote.
QString StripQuotes(const QString& text);

} // namespace CMDLINE
