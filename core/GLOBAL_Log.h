#pragma once

#include <QString>

// GLOBAL's error-log routine, which the error log of this library needs; the
// rest of GLOBAL works on the data model (model/GLOBAL.h).
namespace GLOBAL {

// The error log is cut back once it is larger than this many bytes ...
inline constexpr qint64 LogLimitBytes = 102400;
// ... to its last lines of somewhat less than this many characters.
inline constexpr qint64 LogKeepBytes = 92000;
inline constexpr const char* LogTrimmedMarker = "... earlier log data has been deleted";

// Cuts the log file at path back to its last lines when it is larger than the
// limit, under the marker line. Raises on a failure to read or write it.
void TrimLogFile(const QString& path);

} // namespace GLOBAL
