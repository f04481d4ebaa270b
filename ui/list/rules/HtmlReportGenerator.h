#pragma once

#include <QString>
#include <QStringList>

// The HTML report generator: a separate program, not part of this client,
// started with the client's settings file and left to run on its own.
namespace HtmlReportGenerator {

// The program's name in the program folder unless the settings name another.
inline constexpr const char* DefaultProgram = "PAGEFORGE.EXE";

// The program's path: the setting "html_report_generator" (relative to the
// program folder unless absolute), else the default name in the program
// folder; blanks around the parts are dropped.
QString ProgramPath();
// "/i" and the path of the settings file.
QStringList Arguments();
// The path in double quotes, as messages name it.
QString QuotedProgram();
bool Installed();
// Writes the settings file, so the generator reads what this client has,
// and starts the program without a shell and without waiting; false when
// it is no longer there. Raises 70 when it cannot be started, or when
// another user could have put it there or changed it, or anything on its
// way (Paths::KeepOwnProgram).
bool Start();

} // namespace HtmlReportGenerator
