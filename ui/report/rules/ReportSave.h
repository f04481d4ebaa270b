#pragma once

#include "core/VanError.h"
#include "model/report/clsProblemReport.h"
#include "startup/OwedWork.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class clsProjectConfiguration;
class clsWebInterface;

// The server side of saving a report, without widgets: the upload file, the
// chunked upload, the save request and its answer, the local database and
// the attachments. The server alone commits a report; what the user is told
// follows what the server holds:
// - until the save request has gone out nothing is saved, and an error
//   leaves the edit as it is;
// - when the request went out and no readable answer came back, the server's
//   copy says whether it was committed (an existing report by its history
//   and modification date, a new one among the numbers given out since);
//   so does it before a save is told as not made once its upload began, since
//   this user's other computers upload under the same name and their saves
//   commit whatever that upload holds;
// - once committed, the save is done: a failed local write or attachment is
//   told by name, and the next synchronisation repairs the local copy.
class ReportSave {
public:
    // The edit being saved.
    struct Edit {
        qint16 Mode = 0;               // the transaction code sent
        qint32 CurrentQxNumber = 0;    // 0 for a new report
        qint32 LoadedTransactions = 0; // the history of the report as loaded for the action
        double LoadedModDate = 0;
        QString LoadedDetails;
    };

    // A save whose request went out but whose outcome is not known (its
    // answer was lost and the server's copy could not be looked at, or did
    // not show it yet). The window keeps it: the next save looks at the
    // server's copy first, and a report the user has not changed since goes
    // up as the very same upload, which the server knows and answers as
    // before.
    struct Unanswered {
        bool Pending = false;
        qint32 LastNumberBefore = 0; // a new report: the project's highest number before that save
        double ModDate = 0;          // the collected report's then
        QStringList Upload;          // its line-XML then
        std::shared_ptr<clsProblemReport> Report;
        // The work of the save requests whose attachments await their outcome
        // (OwedWork::Entry::Work): settled by it, or by the next try's.
        QStringList Awaiting;
        // The files (case folded) whose copies those saves kept: one no
        // entry of theirs holds any more was settled meanwhile.
        QStringList Recorded;
    };

    enum class Result {
        Busy,     // the transport or the upload's lock was taken: the user was told, nothing was sent
        NotFound, // LookForUnansweredSave: the server does not hold it; save as usual
        Refused,  // the server refused the save (an "Error" answer)
        UploadRefused, // the server refused the upload: nothing was saved, the save can be tried again
        Saved,    // committed on the server
        // The server answered with a commit of another upload of this user's
        // under the same name (a save at the same moment in another window or
        // on another computer): nothing of this save was stored.
        StoredAnother,
        // The server answered with a commit of the report that this edit had
        // loaded before it began (an earlier save's answer given again, in
        // place of this request's): not this request's commit, so nothing of
        // this save is known stored, and the report's lock did not go with
        // it. The window gives the lock back, as for a refusal.
        AnsweredBefore,
        // The copy of a file attached in this edit could not be kept before
        // the request (a full disk, a read error): nothing was sent, since the
        // report would list a file stored nowhere.
        CopyNotKept,
        // The server answered with this save's commit, and holds no report
        // of its number any more: another client deleted it before the
        // answer was read. Nothing is left to save again; the report's lock
        // went with the deletion.
        DeletedMeanwhile,
    };
    struct Outcome {
        Result Kind = Result::NotFound;
        std::shared_ptr<clsProblemReport> Report; // Saved: with its number and new transaction;
                                                  // DeletedMeanwhile: the report sent, with the number answered;
                                                  // StoredAnother: the server's copy of what it stored;
                                                  // AnsweredBefore: the server's copy
        bool FoundOnServer = false;               // Saved: known from the server's copy
        // Saved: the action the server's history holds this save under when
        // it is not the edit's own (0 when it is): a save of another action
        // by this user at the same moment, under the same upload name,
        // committed this save's upload.
        qint16 StoredAs = 0;
        // Saved: found stored, with another save made after it (its answer
        // had been lost), so nothing of it was sent again.
        bool SavedOver = false;
        // StoredAnother: the commit the server answered with has been saved
        // over since, so whether it holds this save could not be confirmed.
        bool Unconfirmed = false;
        qint32 RefusalNumber = 0;                 // Refused, UploadRefused
        QString Reply;                            // Refused, UploadRefused: the server's answer; CopyNotKept: why
        std::shared_ptr<clsAttachment> Attachment; // CopyNotKept: whose copy
        QString KeptIn; // CopyNotKept: the cache folder the copy could not be written in; empty when the file attached could not be read
        // CopyNotKept: the store of owed work the file could not be recorded
        // in (Reply then says why), when that was what failed.
        QString Store;
        // CopyNotKept: the disk had no room for the copy or the record.
        bool NoRoom = false;
    };
    // A file whose copy could not be kept before the request, and why.
    struct NotKept {
        std::shared_ptr<clsAttachment> Attachment;
        QString Why;
        QString KeptIn; // as Outcome::KeptIn
        QString Store;  // as Outcome::Store
        bool NoRoom = false;
        // The store was held by another run, and the user chose not to
        // wait for it (told so): nothing was sent, as for Busy.
        bool Cancelled = false;
    };

    ReportSave(const clsProjectConfiguration& project, Edit edit, Unanswered& unanswered);

    // Saves the collected report. Busy, CopyNotKept, Refused, UploadRefused or Saved; an error when
    // nothing was saved (or whether it was cannot be known yet: then
    // Unanswered is kept).
    Outcome Save(const std::shared_ptr<clsProblemReport>& report);

    // Before a new try of an unanswered save: Saved when the server has it
    // (the earlier report, numbered), NotFound when it does not, Busy when
    // the transport is taken; an error when the server cannot be asked.
    Outcome LookForUnansweredSave();

    // Copies the attachments added in this edit into the report's attachment
    // folder in the cache and uploads each. One that fails is named to the
    // user and stays in the cache folder; the others still go up. works: the
    // save requests whose kept copies may be this save's (OwedWork), the one
    // the server stored first.
    // settled: the files (case folded) settled since an earlier try kept
    // their copies (sent, or given up for a later save's file), not sent
    // again. sendNow false: each is only made owed, for the next
    // synchronisation to send where the server still holds what it held.
    static void SaveAndUploadAttachments(const clsProblemReport& udtQX, const clsProjectConfiguration& project,
                                         std::shared_ptr<clsWebInterface>& server, const QStringList& works = {},
                                         const QStringList& settled = {}, bool sendNow = true);

    // Whether the server can store the report: its checksum is a sum of its
    // texts in 32 bits, and a report whose sum passes that (a details text
    // of a megabyte or more) is refused there with error 6. number is the
    // report's, 0 for a new one.
    static bool FitsTheChecksum(const clsProblemReport& report, const clsProjectConfiguration& project, qint32 number);

    // Errors after which the edit goes on: the transfer failed, timed out or
    // got no answer, or the upload arrived incomplete. The user gets the
    // server-not-responding notice.
    static bool ServerDidNotAnswer(qint32 number);

    // The error of an answer that is neither a refusal nor a transaction:
    // the server answered, so it is no "no answer" error; the answer is shown.
    static VanError UnreadableAnswer(const QString& reply);

    // The server's answer read as the new transaction; none when it is not one.
    static std::shared_ptr<clsTransaction> ReadTransaction(const QString& reply);

    // Whether the answer is this save's transaction: all five fields, the
    // code sent, the current user, and an existing report's own number. A
    // cut or garbled answer could name another report. A new report's
    // number (an answer replayed from an earlier save names that save's) is
    // taken only once the copy under it holds this save (HoldsThisSave).
    static bool AnswersTheSave(const QString& reply, const clsTransaction& transaction, const Edit& edit,
                               const QString& user);

    // Whether the server's copy holds the report sent as its transaction at
    // (counted from 1): an upload name is shared by every save of a report,
    // and of a new report by every window and computer of its user, so the
    // transaction alone does not tell whose upload it stored. The copy has
    // the origination date sent (when one was); while that transaction is
    // the copy's last, the texts and people sent are the copy's; after later
    // saves, the copy's details still hold the text the save added to the
    // details as loaded.
    static bool HoldsThisSave(const clsProblemReport& copy, qint32 at, const clsProblemReport& sent,
                              const QString& loadedDetails);

private:
    // A committed save as the server's copy shows it.
    struct Found {
        std::shared_ptr<clsTransaction> Transaction;
        std::shared_ptr<clsProblemReport> Copy; // with every save since, other users' too
        qint32 At = 0; // the save's place in Copy's history, when known
    };

    static Outcome outcomeOf(Result kind);
    static Outcome notKeptOutcome(NotKept notKept);
    // found: the save known from the server's copy, which the cache then takes.
    // Found with another save after it, its files are left owed to the
    // next synchronisation, which keeps a later save's file of the name.
    Outcome committed(const std::shared_ptr<clsProblemReport>& report, const Found& commit,
                      std::shared_ptr<clsWebInterface>& server);
    // The save in the server's copy, when it was committed: among all the
    // transactions after the loaded ones, not only the last, and under any
    // action of this user's when none of the edit's own holds it.
    Found findOnServer(const clsProblemReport& report, qint32 lastNumberBefore, std::shared_ptr<clsWebInterface>& server);
    // findOnServer, none when the server cannot be asked.
    Found lookOnServer(const clsProblemReport& report, qint32 lastNumberBefore, std::shared_ptr<clsWebInterface>& server);
    // The server's copy of one report of the project; none when it has none.
    std::shared_ptr<clsProblemReport> copyOnServer(qint32 number, std::shared_ptr<clsWebInterface>& server) const;
    // Whether the server holds no report of the number, by its checksums: a
    // list without the report (an empty answer, a page) says nothing.
    bool holdsNone(qint32 number) const;
    // What tells this save apart in the server's copy, recorded with the
    // attachments that wait for it.
    OwedWork::SaveId identityOf(const clsProblemReport& report, const QString& user) const;
    // Kept for the next Save, which looks for it on the server first.
    void keepUnanswered(const std::shared_ptr<clsProblemReport>& report, qint32 lastNumberBefore);
    void writeLocalDatabase(clsProblemReport& report);

    const clsProjectConfiguration& m_project;
    Edit m_edit;
    Unanswered& m_unanswered;
    // The work of this save's request (OwedWork::Entry::Work); empty until
    // it goes out.
    QString m_work;
};
