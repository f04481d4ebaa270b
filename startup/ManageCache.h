#pragma once

#include "core/Collection.h"
#include "model/report/QXFILE.h"
#include "startup/Interface.h"
#include "startup/clsWebInterface.h"

#include <QList>
#include <QString>

#include <memory>

class QIODevice;
class clsProblemReport;
class clsProjectConfiguration;
class clsProjectDB;
namespace CachedAttachments {
class ReportFolders;
}

// Keeps the cache folder in step with the server: shared files by their
// server date, downloaded in chunks; each project database by checksums of
// groups of reports; the timed update of both.
namespace ManageCache {

// Chunks of a download.
constexpr qint32 ChunkSize = 10240;
// Failed steps one download may repeat, counted over the whole file.
constexpr int MaxRepeats = 5;

// Report numbers fetched per request.
constexpr qint32 BatchSize = 10;
// Report numbers per group of the checksum comparison.
constexpr qint32 GroupSize = 100;

// Refreshes the cached file of a name relative to the cache folder when it is
// missing, the server's date differs from the date of its last download, or
// its length differs from the server file's (a copy cut short since would be
// read as the whole file). An empty server variable gets a new object. The
// caller holds the transport reservation. Does nothing while working offline.
void UpdateDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server);
void UpdateDbFile(const QString& strDbFilename);

// Before a command offers a shared file to be changed and put in place of
// the server's: refreshes it as UpdateDbFile does, but keeps the cached copy
// only while the server's file holds its every byte. A copy damaged in place
// keeps its length and recorded date, and a server file may change under the
// same ones: either way the copy is fetched again (and the error log says
// so), since the command would put it over the server's for every user.
// True when the cached copy is now the server's file; false offline, when
// nothing is asked. The caller holds the transport reservation, and the
// file's lock where the command has one. The server variable as UpdateDbFile's.
bool ConfirmDbFile(const QString& strDbFilename);
bool ConfirmDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server);

// Copies the server's file to the same name below the cache folder, in chunks.
// It goes to a temporary file that replaces the cached copy only when
// complete, so a failed download leaves the cached copy as it was. The size
// is asked again after the last chunk; a different answer fails the download
// (9030). The server variable gets a new object.
void DownloadDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server);

// Whether the server's file of the name holds exactly the bytes of the
// device, read from its start: its size, then chunk by chunk. No answer or an
// error of the transport raises.
bool ServerHolds(const QString& strDbFilename, QIODevice& bytes, std::shared_ptr<clsWebInterface>& server);

// Refreshes the project's "UserPrivileges.key" and holds its length against
// the server's, as UpdateDbFile does, or deletes the cached copy when the
// server has none. The caller holds the transport reservation.
void UpdateUserPrivileges(const QString& strSubdir);
// The same for a command that changes the list and puts it back: the cached
// copy is kept only as ConfirmDbFile keeps one.
void ConfirmUserPrivileges(const QString& strSubdir);

// The groups of the comparison for a server's last report number: their
// size and count (one group of all the reports up to 100, else groups of
// 100, one more than needed when the number is a multiple of 100).
struct GroupLayout {
    qint32 Size = 0;
    qint32 Groups = 0;
};
GroupLayout GroupLayoutFor(qint32 lngLastQxNumber);

using NumberList = Collection<qint32>;

// The reports of the numbers as the server has them, in reply order; 9037
// for an error reply. A report that cannot be read raises its error; with
// `unread` given, it is left out and added there instead.
ProblemReportList GetProblemReports(clsWebInterface& server, const QString& subdir, const Collection<qint32>& numbers,
                                    std::vector<QXFILE::UnreadReport>* unread = nullptr);

// The reports of the numbers asked, as GetProblemReports reads them, held
// against the request: a block under a number not asked is passed over,
// whether it reads or not and whatever else the reply holds, and named in
// the error log (its number added to `notAsked` when given); a block whose
// number cannot be read (it has none, or it does not read) is passed over
// and named there too. A number answered by more than one block is taken
// from none of them, since which is its report cannot be told (9037; with
// `unread` given, it is added there instead). A report asked that cannot be
// read raises its error; with `unread` given, it is added there under the
// number asked instead. A block whose number cannot be read may be any report
// asked that has no block of its own: with `unread` given, each of those is
// added there with its error, so the synchronisation takes none of them for
// a report gone; without, the numbers that did not come are not there, and
// what came is returned. A number asked and answered by no block at all is
// in neither list.
ProblemReportList GetAskedReports(clsWebInterface& server, const QString& subdir, const Collection<qint32>& numbers,
                                  std::vector<QXFILE::UnreadReport>* unread = nullptr, QList<qint32>* notAsked = nullptr);

// Brings the project's cached database in step with the server. The first
// argument is the database's name relative to the cache folder; everything
// is located through the project. Ends quietly when the transport or the
// database is in use (9021, 9022), the server's checksum reply has the wrong
// length (9019) or the stop flag is set. Does nothing while working offline.
// Reports it has to leave out (UpdateProblemSet) cost none of the others; it
// tells the user of them once (7240), not at every synchronisation.
void UpdateMdbFile(const QString& strDbFilename, const clsProjectConfiguration& project);

// Fetches one batch of reports and writes them into the cached database, on
// a connection of its own, or through the caller's open read-write exclusive
// connection when one is given (the synchronisation's own, which spares a
// connection and its prepared statements per batch). The synchronisation
// also gives its listing of the cached attachment folders, made once for all
// its batches; without one, the batch lists them itself.
// Only the blocks of numbers asked are written (GetAskedReports); a number
// asked and not answered is a report deleted meanwhile, and the next
// synchronisation sees it so. A report that cannot be read, or holds a value
// that cannot be stored, is left out: the error log names it and says why,
// the rest of the batch is written, and its number is returned. The cache keeps what it held of it,
// so its checksum still differs from the server's and the next
// synchronisation fetches it again.
NumberList UpdateProblemSet(const NumberList& colProblemSet, const clsProjectConfiguration& project,
                            const std::shared_ptr<clsWebInterface>& server, clsProjectDB* through = nullptr,
                            const CachedAttachments::ReportFolders* folders = nullptr);

// Writes fetched reports through an open read-write connection, as one
// transaction with each report a unit of its own: a report that fails is
// undone alone, the reports written before it stay written, and the error is
// passed on. With `leftOut` given, a report holding a value that cannot be
// stored is added there instead, and the rest are written. The caller holds
// the named lock on the database.
void WriteProblemSet(const Collection<std::shared_ptr<clsProblemReport>>& reports, const clsProjectConfiguration& project,
                     clsProjectDB& db, std::vector<QXFILE::UnreadReport>* leftOut = nullptr);

// The status text of a batch: its numbers as runs ("3-5, 9, 11-12").
QString ProblemUpdateMessage(const NumberList& colProblemSet);
// Numbers as runs of consecutive numbers, in the order given: "3-5, 9,
// 11-12". With maxRuns above 0, the runs after that many are written "...".
QString NumberRuns(const QList<qint32>& numbers, qsizetype maxRuns = 0);
QString NumberRuns(const NumberList& numbers, qsizetype maxRuns = 0);

// Brings the project database's users table in step with the server's.
void UpdateUsersTable(const QString& strSubdir);

// The timed update: the system configuration, then the active or every open
// project as the update option says.
void DoTimedUpdateOfMdbFiles();

} // namespace ManageCache
