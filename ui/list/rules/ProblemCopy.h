#pragma once

#include "core/VanError.h"

#include "model/system/KEY.h"
#include "startup/Interface.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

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

// One request: the copy list written and uploaded, then CopyProblems with
// the source and target subdirectories, the text to put before each copy as
// typed, and the user. The server's reply; exactly "success" means copied.
// The upload reads the list back first: a list the server did not take
// (the list of an earlier copy still there) is an error naming the file,
// and nothing is asked of CopyProblems.
// afterUpload runs between the upload and the request (the upload's
// progress has taken the status bar).
QString CopyBatch(WebInterfacePtr& server, const QString& source, const QString& destination,
                  const QString& copyMessage, const QString& user, const QList<qint32>& numbers,
                  const std::function<void()>& afterUpload = {});

// Whether a batch's outcome is unknown: its CopyProblems request went out
// (requested: the upload was done) and no answer came back (error: the
// request failed after it was sent), or the answer was empty or a web
// server's page, which cannot say the copy was not made.
bool AnswerLost(bool requested, const VanError* error, const QString& reply);

// The projects offered as targets: every project but the ones whose display
// name is the current project's, in ascending, case-sensitive order of the
// display names.
QList<clsProjectItem> OfferedProjects(const ProjectList& projects, const QString& currentName);

// Numbers in list order as runs of consecutive numbers: "3-5, 9, 11-12".
QString NumberRuns(const QList<qint32>& numbers);

} // namespace ProblemCopy
