#pragma once

#include "core/VanError.h"

#include <QString>

#include <new>
#include <utility>

// The end of every error chain: the error window for the user and the error
// log "VantrelErrors.Log" in the cache folder.
namespace ErrorLog {

inline constexpr const char* LogFileName = "VantrelErrors.Log";

// The error window's text: "Error N: description", an empty line, the program
// title and version, and the source (CR LF line ends).
QString ErrorText(qint32 number, const QString& source, const QString& description);
// The error window's caption: the title, or "<program> Error" when it is empty.
QString ErrorCaption(const QString& title);
// One log entry without its date: "Error N: description", an empty line,
// source and version, an empty line.
QString LogEntry(qint32 number, const QString& source, const QString& description);
// The log's path in the cache folder; empty while no cache folder is set.
QString LogFilePath();

// Shows the error window modally (through the installed UserPrompt).
void DisplayError(qint32 number, const QString& source, const QString& description, const QString& title = {});

// Appends an entry to the log, cuts the log back when it has grown too big, and
// returns the entry. Never fails: a failure loses the entry.
QString LogError(qint32 number, const QString& source, const QString& description);

// A window event handler: runs f, and shows any error leaving it in the error
// window with the handler's tag ("frmProblemList:lstProblems_Click ") before
// its source. Returns false when an error was shown.
template <class F>
bool EndOfChain(const char* tag, F&& f, const QString& title = {})
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const VanError& e) {
        DisplayError(e.Number, QString::fromLatin1(tag) + e.Source, e.Description, title);
    } catch (const std::bad_alloc&) {
        DisplayError(VbErr::OutOfMemory, QString::fromLatin1(tag), VbErr::Description(VbErr::OutOfMemory), title);
    } catch (const std::exception& e) {
        DisplayError(VbErr::InternalError, QString::fromLatin1(tag), QString::fromLocal8Bit(e.what()), title);
    }
    return false;
}

} // namespace ErrorLog
