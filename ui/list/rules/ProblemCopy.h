#pragma once

#include "core/VanError.h"

#include "model/system/KEY.h"
#include "startup/Interface.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class clsProblemReport;
class clsProjectConfiguration;

// Copying problem reports into another project: the server makes the copies
// from a list of report numbers uploaded as "CopyList.txt" in the source
// project's folder, at most 25 to a request. The client checks the target
// and the numbering room and sends the batches; nothing local changes.
namespace ProblemCopy {

// Reports per request.
constexpr qint32 BatchSize = 25;
// No report number passes this.
constexpr qint32 MaxQxNumber = 99999;

inline constexpr const char* CopyListFileName = "CopyList.txt";

// True when every active custom field of the source has the same data type
// in the target (deactivated target fields count). The names of the fields
// that do not are appended to unmatchedFields, joined by ", ".
bool VerifyProjectsAreSimilar(const clsProjectConfiguration& source, const clsProjectConfiguration& target,
                              QString& unmatchedFields);

// A batch: list positions first to last, counted from 1.
struct Batch {
    qint32 First = 0;
    qint32 Last = 0;
};
QList<Batch> Batches(qint32 count);

// True when count more reports after the target's last number would pass 99999.
bool PassesMaxNumber(qint32 lastNumber, qint64 count);

// The copy list: each number in decimal digits followed by CR LF.
QByteArray CopyListContent(const QList<qint32>& numbers);
// Its name below the cache folder and on the server: "SUBDIR\CopyList.txt".
QString CopyListFile(const QString& subdir);
// Writes the copy list anew in the source project's cache folder.
void WriteCopyListFile(const QString& subdir, const QList<qint32>& numbers);

// What became of one request, also when an error ended it.
struct BatchRun {
    bool Locked = false;    // the copy list's lock was held; false: nothing was sent
    bool Requested = false; // the list went up whole and CopyProblems was started
    bool Sent = false;      // CopyProblems reached the server
    QString Reply;
    // The reply was "success", yet the target holds no copy made then of
    // these: the server copied another list that went up under the same name.
    QList<qint32> NotCopied;
    // The target's reports made while the request ran that are no copies of
    // the ones asked.
    QList<qint32> Others;
    // After "success", the copies could not be confirmed: they were not
    // found, and the reports could not be read whole (an error, an empty
    // answer, a page, a cut list, a block that does not read) or the
    // target's last number left no room for them: whether they were made is
    // not known.
    bool Unchecked = false;
    // After "success", the server held another copy list than this one
    // while its lock was held: a copy of this user's, started elsewhere at
    // the same moment, replaced it.
    bool ListReplaced = false;
};

// One request. The copy list's name is shared by every copy from the source
// project: its lock is taken (the lock dialogue when another user holds
// it), the list written and uploaded, then CopyProblems sent with the source
// and target subdirectories, the text to put before each copy as typed and
// the user, and the lock given back. The upload reads the list back first:
// a list the server did not take (the list of an earlier copy still there)
// is an error naming the file, and nothing is asked of CopyProblems. After
// "success" the copy list the server holds is read back while the lock is
// held, and the target's new reports are read: one user's copies from two
// computers share the lock, so a copy counts only when it is there. They are
// read after the number before the copy up to where the target's numbers
// end, past its last number until a lookup comes back empty, since that
// number may be stale. A copy is told as not made only when the last number
// agrees with the answer, every report up to it came and read, and the copy
// is among none; otherwise a copy not found is unconfirmed.
// afterUpload runs between the upload and the request (the upload's
// progress has taken the status bar).
void CopyBatch(WebInterfacePtr& server, const QString& source, const QString& destination, const QString& copyMessage,
               const QString& user, const QList<qint32>& numbers, BatchRun& run,
               const std::function<void()>& afterUpload = {});

// Whether a batch's answer is lost: its CopyProblems request went out and
// no answer came back (error: the request failed after it was sent), or the
// answer was empty or a web server's page, which cannot say the copy was not
// made.
bool AnswerLost(const BatchRun& run, const VanError* error);

// What the request puts in front of each copy's details: the text as typed,
// the server filling in the date, time, number, project and user.
struct CopyNote {
    QString Template;
    QString User;
};

// Whether the copy's details begin with the note as the server fills it in
// for the source's number; any date, time and project name. An empty note
// puts nothing in front, and any copy passes.
bool CarriesNote(const clsProblemReport& copy, qint32 sourceNumber, const CopyNote& note);
// Whether the note names the source's number ($N): then the copy itself
// says which report it was made from.
bool NoteNamesTheSource(const CopyNote& note);

// Whether the target's report is a copy of the source's, judged by what the
// copy carries and the source cannot change since (another client may save
// it meanwhile): the note in front of its details, the origination date and
// the source's history as it was when copied. Neither the originator nor the
// title: a save can change them.
bool IsCopyOf(const clsProblemReport& copy, const clsProblemReport& source, const CopyNote& note = {});

// Of the numbers asked, those of which no copy is among the reports made
// (each copy counts once); the made ones that are copies of none go to others.
// A source missing from sources (deleted since) is matched by the note alone,
// when the note names the number.
QList<qint32> NotCopied(const QList<qint32>& asked, const ProblemReportList& sources, const ProblemReportList& made,
                        QList<qint32>& others, const CopyNote& note = {});

// The projects offered as targets: every project but the current one (its
// subdirectory, in any letter case), in ascending, case-sensitive order of
// the display names.
QList<clsProjectItem> OfferedProjects(const ProjectList& projects, const QString& currentSubdir);

// Numbers in list order as runs of consecutive numbers: "3-5, 9, 11-12".
QString NumberRuns(const QList<qint32>& numbers);

} // namespace ProblemCopy
