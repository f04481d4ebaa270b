#include "core/ErrorLog.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/GLOBAL_Log.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/Version.h"

#include <QFile>

#include <sys/stat.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString ErrorLog::ErrorText(qint32 number, const QString& source, const QString& description)
{
    return Local::ResolveLocString(7103) + u' ' + QString::number(number) + QStringLiteral(": ") + description + kCrLf +
           kCrLf + QString::fromLatin1(App::Title) + u' ' + App::VersionText() + kCrLf + source;
}

QString ErrorLog::ErrorCaption(const QString& title)
{
    if (!title.isEmpty())
        return title;
    return Local::ResolveLocString(7104, {QStringLiteral("$AppName"), QString::fromLatin1(App::Title)});
}

QString ErrorLog::LogEntry(qint32 number, const QString& source, const QString& description)
{
    return QStringLiteral("Error ") + QString::number(number) + QStringLiteral(": ") + description + kCrLf + kCrLf +
           source + QStringLiteral("  ") + App::VersionText() + kCrLf + kCrLf;
}

QString ErrorLog::LogFilePath()
{
    const QString home = Settings().gstrDatabaseHome;
    if (home.isEmpty())
        return {};
    return Paths::Resolve(home, QString::fromLatin1(LogFileName));
}

void ErrorLog::DisplayError(qint32 number, const QString& source, const QString& description, const QString& title)
{
    if (RunState().gblnEndingProgram) {
        LogError(number, source, description);
        return;
    }
    UserPrompt::current().displayError(number, source, description, title);
}

QString ErrorLog::LogError(qint32 number, const QString& source, const QString& description)
{
    QString entry;
    try {
        entry = LogEntry(number, source, description);
    } catch (...) {
    }
    QString path;
    try {
        path = LogFilePath();
    } catch (...) {
    }
    if (path.isEmpty())
        return entry;
    try {
        QFile log;
        qint32 error = 0;
        // A link in the log's place would have the entry written at its
        // target, and a named pipe there would wait for a reader.
        const auto open = [&] {
            return Paths::RemoveLink(path) && Paths::OpenRegularFile(log, path, QIODevice::WriteOnly | QIODevice::Append, error);
        };
        // A log of more names than its own (a hard link made to a file of the
        // user's while the folder was open to others) is not appended to: the
        // name is given a log of its own.
        const auto linkedElsewhere = [&] {
            struct stat info {};
            return ::fstat(log.handle(), &info) == 0 && info.st_nlink > 1;
        };
        bool opened = open();
        if (opened && linkedElsewhere()) {
            log.close();
            opened = QFile::remove(path) && open() && !linkedElsewhere();
        }
        if (opened) {
            // The log lies in the cache and names users, projects and reports.
            ::fchmod(log.handle(), S_IRUSR | S_IWUSR);
            log.write(Codec::toCp1252(DateTime::StorableGeneralDate(DateTime::Now()) + QStringLiteral("  ") + entry + kCrLf));
            log.close();
        }
    } catch (...) {
    }
    try {
        GLOBAL::TrimLogFile(path);
    } catch (...) {
    }
    return entry;
}
