#pragma once

#include <QString>

// The program's title and version, shown in the error window, written into
// line-XML files and compared with the server installation's.
namespace App {
inline constexpr const char* Title = "Vantrel Web Client";
inline constexpr int Major = 5;
inline constexpr int Minor = 30;
inline constexpr int Revision = 106;

// "5.30.0106": minor in two digits, revision in four.
inline QString VersionText(int major = Major, int minor = Minor, int revision = Revision)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(revision, 4, 10, QLatin1Char('0'));
}
} // namespace App
