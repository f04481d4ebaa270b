#pragma once

#include "core/Collection.h"
#include "model/report/clsProblemReport.h"
#include "startup/clsWebInterface.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

class clsProjectConfiguration;

using WebInterfacePtr = std::shared_ptr<clsWebInterface>;
using ProblemReportList = Collection<std::shared_ptr<clsProblemReport>>;

// The server's replies turned into results and numbered errors, the chunked
// upload with its size check, the replace through a ".new" copy, and the wait
// for the server's database design update. File names are relative to the
// cache folder with "\" between folder and file, as the server knows them.
// A server argument taken by reference is made when it is empty and left to
// the caller for its further requests.
namespace Interface {

constexpr qint64 UploadChunkSize = 10240;
// Uploads up to this size are read back and compared before they are used;
// of larger ones (attachments) the first and the last chunk.
constexpr qint64 ConfirmedUploadBytes = 1024 * 1024;
// Failed reads one confirmation may repeat, counted over the whole file.
constexpr int ConfirmRepeats = 5;
constexpr double DesignUpdatePollSeconds = 5;
constexpr double DesignUpdateLimitSeconds = 300;

WebInterfacePtr MakeVantrelObjectInterface();

// The server's date of a file. 9018 no reply, 9023, 9024 (the file named in
// the description), 9010 any other failure. A server that has moved tells the
// user, writes the settings, asks the program to end and raises 9041; so
// does a moved-server reply that names no address.
double GetFileDateTime(const QString& strDbFilename, WebInterfacePtr& server);

// False when the server says the file or its folder does not exist; 9038 for
// any other error reply. An empty answer is asked again, then 9018.
bool DatabaseFileExists(const QString& strDbFilename);

// The project's highest report number; 9038 when the reply is no number.
qint32 GetLastQxNumber(const QString& strSubdir, WebInterfacePtr& server);

// Where an upload's chunks go on the server.
enum class UploadTarget {
    // A temporary name beside the file, swapped in (ReplaceFile) once the
    // server holds the whole file there: a cut upload, whether refused,
    // lost with the server or with a client that ended, never stands under
    // the file's name, where others would fetch it.
    Whole,
    // As Whole, for a file whose change is saved already (an attachment of
    // a committed report): a swap the server refuses is not shown as an
    // unsaved change, the caller tells what becomes of the file.
    WholeOfASavedChange,
    // A temporary name beside the file as well, left there whole for the
    // caller to swap in (ReplaceDbFile, which looks at the server's file
    // first and swaps it into another name).
    Unswapped,
};

// The look a swap makes right before it puts a file under a name others
// read: true when the server no longer holds under that name what this work
// read or recorded there (a name it lacks now but held then is a change too),
// and nothing is swapped then. Every upload that swaps states its look: what
// it holds the name to, or, for a file only its own request reads right after
// it under that request's lock, OwnRequestFile.
class ChangedMeanwhile {
public:
    template <class Look>
        requires(std::is_invocable_r_v<bool, Look&> && !std::is_same_v<std::remove_cvref_t<Look>, ChangedMeanwhile>
                 && !std::is_same_v<std::remove_cvref_t<Look>, std::function<bool()>>)
    ChangedMeanwhile(Look look) : m_look(std::move(look))
    {
    }
    // A file under a name of one request's (a report sent to be saved, the
    // list of reports to copy): the request reads it under its lock, and
    // what stood there before is nobody's.
    static ChangedMeanwhile OwnRequestFile()
    {
        return ChangedMeanwhile([] { return false; });
    }
    bool operator()() const { return m_look(); }

private:
    std::function<bool()> m_look;
};

// Sends the cached file in chunks (the first replaces the server's file, the
// others are appended), then compares the server's size (9001), and for a
// file up to ConfirmedUploadBytes its content, read back (9001 naming the
// file); of a larger file its first and last chunks. A chunk the server answers with an "Error" text stops the upload
// with that error (its number, the answer as description; 9038 when it has
// no number), and the answer goes to refusal when given; a chunk whose
// transfer failed or that a web server's page answered stops it with 9001
// naming the file. An empty file is not sent: the user is warned and the
// caller goes on; the result is then false.
// Whole: a swap the server refuses is such an error too, and a swap whose
// answer was lost counts when the file's name holds the file sent. A
// temporary file the server answered for is deleted when the upload fails.
// changedMeanwhile is asked right before the swap of Whole and
// WholeOfASavedChange, as ReplaceDbFile asks it: true swaps nothing, deletes
// the temporary file and gives false (Unswapped does not ask it). sentAs,
// when given, is set to the name the file stands under on the server.
bool UploadDbFile(const QString& dbFilename, WebInterfacePtr& server, UploadTarget target,
                  const ChangedMeanwhile& changedMeanwhile, QString* refusal = nullptr, QString* sentAs = nullptr);

// Uploads the cached file under a name of its own beside NAME.new, under the
// lock of NAME.new, and asks the server to swap that in: the lock is granted
// to the same user's other computer too, and what it writes is never what
// this swap takes. Nothing while offline. A refusal is shown to the user once
// (by the server object), the server is asked to delete the upload it kept,
// and it is no error: the result is false when the server did not take the
// new content (an empty file, which is not sent and not swapped, or a refused
// swap), so a dialog can keep the user's change; callers that go on
// regardless ignore it.
// changedMeanwhile is asked after the upload, right before the swap: the
// server lock cannot keep out the same user's other computer, whose change
// may have landed during the upload. True swaps nothing: the upload the
// server holds is deleted as after a refusal and the result is false (the
// caller tells the user).
bool ReplaceDbFile(const QString& dbFilename, WebInterfacePtr& server, const ChangedMeanwhile& changedMeanwhile);

// Waits, pumping events, until the design update has answered. An "Error"
// reply is 9038; an empty reply or a web server's page, which say nothing of
// whether the server updated, are 9018 as a request that ended without a
// reply is, or the transport's error; 9036 when the time limit ends the wait
// first, and the request is stopped then.
void WaitForDatabaseDesignUpdateToComplete(double limitSeconds = DesignUpdateLimitSeconds,
                                           double pollSeconds = DesignUpdatePollSeconds);

// The current version of one report from the server; 9 when it sent none,
// 9037 when it sent only other reports or that one twice.
std::shared_ptr<clsProblemReport> GetProblemReportFromServer(qint32 qxNumber, const clsProjectConfiguration& project);
// The same, but nothing when the server sent none: it holds no report of
// that number.
std::shared_ptr<clsProblemReport> FindProblemReportOnServer(qint32 qxNumber, const clsProjectConfiguration& project);

// Copies a project on the server into a new one; true when the server made
// it. No reply, or a reply lost on its way (the transfer failed or timed
// out): the disconnection notice and false, so the caller ends
// without a further message. 9027 for an error reply, and for a web page in
// its place (the web server's own error page, not the server page's answer).
bool ICreateProjectDb(const QString& sourceSubdir, const QString& newSubdir, WebInterfacePtr& server);

// The subdirectories of the projects the current user may open, each followed
// by ";": the server's list when connected, else the cached access rules.
QString GetProjectAccessList();

// Asks the server to bring a project's database format up to date. No reply:
// the disconnection notice, and no error for the caller.
void UpdateDatabaseFormat(const QString& subdir);

} // namespace Interface
