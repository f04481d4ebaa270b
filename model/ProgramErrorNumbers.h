#pragma once

#include <QtGlobal>

#include <array>

// The program's own error numbers, each named once, for the client and the
// stand-in server alike: the numbers the server sends in its "Error" replies
// and the ones the client raises with a description of its own. Run-time
// numbers are VbErr's (core/VanError.h). Two are raised below this layer and
// named there: 9021, the transport is reserved (InetComm::ErrInetInUse), and
// 9022, a named lock is taken (Mutex::ErrLockTaken).
namespace ProgramErrorNumbers {

// The server's size of an uploaded file differs from the file sent.
constexpr qint32 UploadSize = 9001;
// A project's database version that this client does not know.
constexpr qint32 UnknownDatabaseVersion = 9002;
// A project database older than this client can use.
constexpr qint32 DatabaseTooOld = 9003;
// The system configuration file cannot be opened.
constexpr qint32 KeyFileUnreadable = 9007;
// The system configuration file is corrupt.
constexpr qint32 KeyFileCorrupt = 9008;
// A file-date reply that is an error of another kind, or a web page.
constexpr qint32 FileDateError = 9010;
// The server's refusals of a save: the report is locked by another user or
// was changed since it was loaded; no such report or upload; a save request
// that is not valid.
constexpr qint32 SaveLockedByOther = 9012;
constexpr qint32 SaveNoSuchReport = 9013;
constexpr qint32 SaveNotValid = 9014;
// The server returned nothing where an answer is needed.
constexpr qint32 NoReply = 9018;
// A checksum reply of the wrong length.
constexpr qint32 ChecksumLength = 9019;
// A project configuration that is neither cached nor to be had from the server.
constexpr qint32 NoProjectConfiguration = 9020;
// The server is updating the project database.
constexpr qint32 DatabaseBeingUpdated = 9023;
// The server cannot access a file of its own; the description names it.
constexpr qint32 CantAccessFile = 9024;
// A project configuration file that cannot be opened.
constexpr qint32 ProjectConfigurationUnreadable = 9025;
// The server did not create a new project.
constexpr qint32 NewProjectRefused = 9027;
// A download that does not come to the size asked for or told.
constexpr qint32 DownloadSize = 9030;
// The server's list of the projects a user may open is a web page.
constexpr qint32 ProjectAccessList = 9035;
// The server's design update did not finish in time.
constexpr qint32 DesignUpdateTimedOut = 9036;
// The server refused to send problem reports.
constexpr qint32 ProblemReports = 9037;
// An error reply, or a reply that is not the number asked for.
constexpr qint32 ServerError = 9038;
// The program is ending: callers stop what they were doing without an error window.
constexpr qint32 ProgramEnding = 9040;
// The server has moved; the reply's second line names the new one.
constexpr qint32 ServerMoved = 9041;
// A shared file is changed only while connected: the change would otherwise
// reach the cached copy and not the server's.
constexpr qint32 NotConnected = 9045;
// The store of what this workstation owes the server is held by another run
// of the program that does not go on with its change (stopped, or waiting):
// worth another try once that run has gone on or ended.
constexpr qint32 OwedWorkHeld = 9050;

// The save refusals the report window shows by their message alone; any
// other error reply it shows whole.
constexpr std::array<qint32, 3> RefusalsShownShort{SaveLockedByOther, SaveNoSuchReport, SaveNotValid};

constexpr bool IsRefusalShownShort(qint32 number)
{
    for (const qint32 refusal : RefusalsShownShort)
        if (number == refusal)
            return true;
    return false;
}

} // namespace ProgramErrorNumbers
