#include "ui/report/rules/ReportSave.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "cache/clsProjectDB.h"
#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Status.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/OwedUploads.h"
#include "startup/ServerLocks.h"
#include "ui/report/rules/AttachmentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace {

constexpr qint16 Originate = 1;
constexpr qint16 Assign = 2;
// Numbers asked of the server in one request while a lost new report is looked for.
constexpr qint32 LookupBatch = 100;
constexpr qint64 CopyChunk = 1 << 20;
// The number a new report gets and the time of the commit add to the
// checksum's sum on the server and are not known before: room for them.
constexpr qint32 ChecksumRoom = 1000000;
// Characters of an unreadable answer shown to the user.
constexpr qsizetype AnswerShown = 500;
const QString CrLf = QStringLiteral("\r\n");

QString text(qint32 number, const QStringList& pairs = {})
{
    return Local::ResolveLocString(number, pairs);
}

bool sameName(const QString& a, const QString& b)
{
    return UTIL::TrimBlanks(a).compare(UTIL::TrimBlanks(b), Qt::CaseInsensitive) == 0;
}

// The report as the server's reader reads its upload: in the code page,
// every value trimmed as reading trims it.
clsProblemReport asUploaded(const clsProblemReport& report)
{
    const auto written = report.Copy();
    clsProblemReport read;
    for (const QString& line : QXFILE::XmlLines(*written))
        QXFILE::ImportXml(read, Codec::fromCp1252(Codec::toCp1252(line)));
    return read;
}

// One transaction of a report: its time, code and user.
bool sameTransaction(const clsTransaction& a, const clsTransaction& b)
{
    return DateTime::UniversalDateString(a.DateTime) == DateTime::UniversalDateString(b.DateTime)
        && a.Transaction.number() == b.Transaction.number() && sameName(a.Modifier, b.Modifier);
}

// Texts as stored: what the reader and the details box trim at the ends does
// not tell two saves apart.
bool sameText(const QString& a, const QString& b)
{
    return a.trimmed() == b.trimmed();
}

// What a save added to the details as loaded; all of them when it did not
// add at their end.
QString addedToDetails(const clsProblemReport& upload, const QString& loadedDetails)
{
    const QString loaded = loadedDetails.trimmed();
    QString added = upload.Details.trimmed();
    if (!loaded.isEmpty() && added.startsWith(loaded))
        added = added.mid(loaded.size()).trimmed();
    return added;
}

// Where a write failed for want of room on its disk.
bool noRoom(int systemError)
{
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

// The attachment's file copied whole into the cache, or not at all: read
// from the one opening that found it to be the file attached. writing tells
// where an error came from: the copy (a full disk), not the file attached;
// a disk with no room raises DiskFull.
void copyWhole(const clsAttachment& attachment, const QString& to, bool* writing = nullptr)
{
    bool unused = false;
    bool& inCopy = writing ? *writing : unused;
    inCopy = false;
    const std::unique_ptr<QFile> source = AttachmentFiles::OpenAttachedFile(attachment);
    inCopy = true;
    const auto target = SaveFile::Open(to);
    while (!source->atEnd()) {
        inCopy = false;
        const QByteArray bytes = source->read(CopyChunk);
        if (bytes.isEmpty() && source->error() != QFileDevice::NoError)
            Raise(VbErr::DeviceIOError, QStringLiteral("Can't read ") + attachment.FilePathname());
        inCopy = true;
        errno = 0;
        if (target->write(bytes) != bytes.size()) {
            const int error = errno;
            Raise(noRoom(error) ? VbErr::DiskFull : VbErr::DeviceIOError, SaveFile::FailureReason(*target));
        }
    }
    QString why;
    errno = 0;
    if (!SaveFile::TryCommit(*target, &why)) {
        const int error = errno;
        Raise(noRoom(error) ? VbErr::DiskFull : VbErr::DeviceIOError, why);
    }
}

// The kept copy's digest as it stands on disk, recorded with the work owed.
QByteArray digestOf(const QString& copy)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        Raise(VbErr::PermissionDenied, QStringLiteral("Can't read ") + copy);
    return OwedUploads::DigestOf(file);
}

// What the server holds under an attachment's name before this save's file
// goes there, recorded with the work owed: a late send leaves a file another
// save stored there since. Nothing when the server does not say; after a
// server that did not answer, it is not asked again.
QString heldOnServer(const QString& name, std::shared_ptr<clsWebInterface>& server, bool& serverLost)
{
    if (serverLost)
        return {};
    try {
        return OwedUploads::HeldOnServer(name, server);
    } catch (const VanError& e) {
        serverLost = ReportSave::ServerDidNotAnswer(e.Number) || e.Number == ProgramErrorNumbers::ProgramEnding;
        return {};
    }
}

// The new attachments of a save, copied apart and recorded with the save
// they wait for before the save request goes out: the server may store the
// report listing them while its answer is lost with a killed client, and
// the report may list a file of the same name already (an attachment
// deleted and attached again, or a file an earlier save still owes), whose
// copy stays that save's until this one is known. Each is the work of this
// save request alone: nothing another save of the name recorded is changed
// or taken back here. A new report's are kept under the number the server
// gives it next, as far as it can be known (another user's new report may
// take it meanwhile). A save known not to be stored takes them back, with
// those of this window's earlier tries whose answers were lost; one still
// unanswered leaves them to be settled by the server's copy, and the
// window's next try.
class AwaitingSave {
public:
    AwaitingSave(const clsProblemReport& report, const clsProjectConfiguration& project,
                 ReportSave::Unanswered& unanswered, std::shared_ptr<clsWebInterface>& server)
        : m_report(report), m_project(project), m_unanswered(unanswered), m_server(server),
          m_earlier(unanswered.Awaiting), m_earlierRecorded(unanswered.Recorded)
    {
    }
    const QString& Work() const { return m_work; }
    // The file whose copy could not be kept apart, and why, when one could
    // not (a full disk, a read error, a store that cannot be written): the
    // request is not to go out, for the report would list a file stored
    // nowhere once its answer is lost with a killed client. While another
    // run holds the store the user may wait for it (Retry) or leave the
    // save unsent (Cancelled).
    std::optional<ReportSave::NotKept> Record(qint32 number, const OwedWork::SaveId& save)
    {
        // Without what tells its save apart, a listed name would pass for it:
        // such a file is copied after the commit alone.
        if (number <= 0 || !save.Known())
            return std::nullopt;
        const QString folder = QStringLiteral("Attachments\\") + QString::number(number);
        bool serverLost = false;
        for (const auto& attachment : m_report.Attachments) {
            if (!attachment || attachment->FilePathname().isEmpty()
                || AttachmentFiles::AttachmentNameFault(attachment->Filename()) != AttachmentFiles::NameFault::None)
                continue;
            const QString name = m_project.Subdir() + u'\\' + folder + u'\\' + attachment->Filename();
            // An empty file is not sent (the user is warned after the commit).
            const qint64 size = QFileInfo(attachment->FilePathname()).size();
            if (size <= 0)
                continue;
            // Until the file attached is opened, what fails is the cache's.
            bool writing = true;
            // What fails is the store's.
            bool inStore = false;
            bool cancelled = false;
            // Recorded in the store, or raises; another run holding it is
            // waited for as long as the user says.
            const auto recorded = [&](qint64 bytes, const QByteArray& digest, const QString& held,
                                      const QString& copy) -> OwedWork::Entry {
                inStore = true;
                for (;;) {
                    try {
                        const auto entry = OwedUploads::AwaitSave(m_work, name, bytes, digest, held, save, copy);
                        if (!entry || OwedUploads::CopyPath(*entry).isEmpty())
                            Raise(VbErr::PathFileAccessError,
                                  QStringLiteral("The attachment %1 could not be recorded there.").arg(name));
                        inStore = false;
                        return *entry;
                    } catch (const VanError& e) {
                        if (OwedWork::RetryWhenHeld(e, text(10821), text(9925)))
                            continue;
                        cancelled = e.Number == ProgramErrorNumbers::OwedWorkHeld;
                        throw;
                    }
                }
            };
            try {
                const OwedWork::Entry entry = recorded(size, {}, {}, {});
                const QString copy = OwedUploads::CopyPath(entry);
                const QString held = heldOnServer(name, m_server, serverLost);
                UTIL::MakeDirectoryPath(QFileInfo(copy).absolutePath());
                copyWhole(*attachment, copy, &writing);
                writing = true;
                recorded(QFileInfo(copy).size(), digestOf(copy), held, entry.Copy);
                if (const QString file = attachment->Filename().toCaseFolded(); !m_recorded.contains(file))
                    m_recorded << file;
            } catch (const VanError& e) {
                // Taken back whole: nothing of this try is kept.
                OwedUploads::NotSaved(m_work);
                ReportSave::NotKept notKept;
                notKept.Attachment = attachment;
                notKept.Why = e.Description;
                notKept.KeptIn = writing ? QDir::toNativeSeparators(m_project.DirPath()) : QString();
                notKept.Store = inStore ? QDir::toNativeSeparators(OwedWork::StorePathname()) : QString();
                notKept.NoRoom = e.Number == VbErr::DiskFull;
                notKept.Cancelled = cancelled;
                return notKept;
            }
        }
        return std::nullopt;
    }
    ~AwaitingSave()
    {
        QStringList works = m_earlier;
        if (!works.contains(m_work))
            works << m_work;
        // Still unanswered: the next try or the server's copy settles them.
        // Otherwise what the commit did not make owed was not stored: kept
        // under a number the report did not get, or of a save not stored.
        if (m_unanswered.Pending) {
            m_unanswered.Awaiting = works;
            QStringList recorded = m_earlierRecorded;
            for (const QString& file : m_recorded)
                if (!recorded.contains(file))
                    recorded << file;
            m_unanswered.Recorded = recorded;
        } else
            for (const QString& work : works)
                OwedUploads::NotSaved(work);
    }
    AwaitingSave(const AwaitingSave&) = delete;
    AwaitingSave& operator=(const AwaitingSave&) = delete;

private:
    const clsProblemReport& m_report;
    const clsProjectConfiguration& m_project;
    ReportSave::Unanswered& m_unanswered;
    std::shared_ptr<clsWebInterface>& m_server;
    const QStringList m_earlier;
    const QStringList m_earlierRecorded;
    // The files (case folded) whose copies this request kept.
    QStringList m_recorded;
    const QString m_work = OwedWork::NewWork();
};

} // namespace

ReportSave::Outcome ReportSave::outcomeOf(Result kind)
{
    Outcome outcome;
    outcome.Kind = kind;
    return outcome;
}

ReportSave::Outcome ReportSave::notKeptOutcome(NotKept notKept)
{
    // The user chose not to wait for the store, and was told what that leaves.
    if (notKept.Cancelled)
        return outcomeOf(Result::Busy);
    Outcome outcome = outcomeOf(Result::CopyNotKept);
    outcome.Reply = notKept.Why;
    outcome.Attachment = std::move(notKept.Attachment);
    outcome.KeptIn = std::move(notKept.KeptIn);
    outcome.Store = std::move(notKept.Store);
    outcome.NoRoom = notKept.NoRoom;
    return outcome;
}

ReportSave::ReportSave(const clsProjectConfiguration& project, Edit edit, Unanswered& unanswered)
    : m_project(project), m_edit(edit), m_unanswered(unanswered)
{
}

VanError ReportSave::UnreadableAnswer(const QString& reply)
{
    QString shown = reply.trimmed().startsWith(u'<') ? InetComm::HtmlToText(reply) : reply;
    shown = shown.trimmed().left(AnswerShown);
    // Whether the save was committed is not known: the next Save looks.
    return VanError(VbErr::TypeMismatch, text(9954, {QStringLiteral("$Answer"), shown}));
}

bool ReportSave::FitsTheChecksum(const clsProblemReport& report, const clsProjectConfiguration& project, qint32 number)
{
    // Summed as the server sums the report it stores.
    const auto stored = report.Copy();
    stored->Number = number + ChecksumRoom;
    stored->ModDate = DateTime::Now();
    stored->AssignedTo = stored->ComputeAssignedTo(project);
    try {
        stored->ComputeQxChecksum(project);
    } catch (const VanError& e) {
        if (e.Number == VbErr::Overflow)
            return false;
        throw;
    }
    return true;
}

bool ReportSave::ServerDidNotAnswer(qint32 number)
{
    return number == ProgramErrorNumbers::UploadSize || number == ProgramErrorNumbers::NoReply
        || number == InetTransfer::ErrRequestTimedOut || number == InetTransfer::ErrTransferFailed;
}

std::shared_ptr<clsTransaction> ReportSave::ReadTransaction(const QString& reply)
{
    if (ServerReplyForms::IsError(reply) || reply.isEmpty())
        return nullptr;
    auto transaction = std::make_shared<clsTransaction>();
    try {
        transaction->setText(reply + u';');
    } catch (const VanError&) {
        return nullptr;
    }
    // A report number is what the report is known by from now on.
    const std::optional<qint32> number = transaction->QxNumber.number();
    if (!number || *number <= 0 || transaction->DateTime == 0)
        return nullptr;
    return transaction;
}

bool ReportSave::AnswersTheSave(const QString& reply, const clsTransaction& transaction, const Edit& edit,
                                const QString& user)
{
    const QStringList fields = reply.split(u';');
    if (fields.size() != 5)
        return false;
    for (const QString& field : fields)
        if (UTIL::TrimBlanks(field).isEmpty())
            return false;
    if (transaction.Transaction.number() != std::optional<qint32>(edit.Mode) || !sameName(transaction.Modifier, user))
        return false;
    return edit.CurrentQxNumber == 0 || transaction.QxNumber.number() == std::optional<qint32>(edit.CurrentQxNumber);
}

bool ReportSave::HoldsThisSave(const clsProblemReport& copy, qint32 at, const clsProblemReport& sent,
                               const QString& loadedDetails)
{
    if (at < 1 || at > copy.Transactions.Count())
        return false;
    const clsProblemReport upload = asUploaded(sent);
    // Identical new reports of one user differ in their origination only,
    // which the server keeps as sent (it dates a report sent without one).
    if (upload.OrigDate != 0
        && DateTime::UniversalDateString(copy.OrigDate) != DateTime::UniversalDateString(upload.OrigDate))
        return false;
    if (at == copy.Transactions.Count())
        return sameText(copy.Title, upload.Title) && sameText(copy.Details, upload.Details)
            && copy.Status == upload.Status && copy.Priority == upload.Priority
            && sameName(copy.Originator, upload.Originator) && sameName(copy.Investigator, upload.Investigator)
            && sameName(copy.Resolver, upload.Resolver) && sameName(copy.Verifier, upload.Verifier);
    // Saved over since: what this save added to the details is still there.
    return copy.Details.contains(addedToDetails(upload, loadedDetails));
}

ReportSave::Outcome ReportSave::Save(const std::shared_ptr<clsProblemReport>& report)
{
    return withErrorTag("frmProbRpt:Save_QX ", [&] {
        if (!report)
            Raise(VbErr::ObjectNotSet);
        const QString user = Settings().gstrUserName;
        const QString fileName = QXFILE::QxxFilename(m_edit.CurrentQxNumber, user);
        const QString localPath = Paths::Resolve(m_project.DirPath(), fileName);
        const QString serverName = m_project.Subdir() + u'\\' + fileName;

        // Unchanged since a save that got no answer: the same upload again,
        // which the server answers as it did the first time.
        bool sameUpload = false;
        if (m_unanswered.Pending) {
            report->ModDate = m_unanswered.ModDate;
            sameUpload = QXFILE::XmlLines(*report) == m_unanswered.Upload;
            if (!sameUpload)
                report->ModDate = DateTime::Now();
        }
        QXFILE::WriteQxFileXML(localPath, *report);

        // The transport is held across the upload, the request, the local
        // write and the attachments; waits pump events, and this keeps the
        // background update and other server commands out meanwhile.
        InetComm::Reservation transport(InetComm::Reservation::Ask::WithTryAgainMessage, text(5551));
        if (!transport.held())
            return outcomeOf(Result::Busy);
        std::shared_ptr<clsWebInterface> server = Interface::MakeVantrelObjectInterface();
        qint32 lastNumberBefore = m_unanswered.Pending ? m_unanswered.LastNumberBefore : 0;
        bool uploadStarted = false;
        AwaitingSave awaiting(*report, m_project, m_unanswered, server);
        m_work = awaiting.Work();
        const OwedWork::SaveId saveId = identityOf(*report, user);
        if (auto notKept = awaiting.Record(m_edit.CurrentQxNumber, saveId))
            return notKeptOutcome(std::move(*notKept));
        bool requestStarted = false;
        QString reply;
        QString uploadRefusal;
        std::optional<VanError> unanswered;
        Found storedMeanwhile;
        {
            // Other saves go up under the same name (of a new report, this
            // user's in other windows and on other computers): it stays
            // locked from the upload until the request has read it.
            ServerFileLock uploadLock = ServerFileLock::File(serverName, server);
            if (!uploadLock.Held())
                return outcomeOf(Result::Busy);
            ClientSubs::StatusBarMessage(text(9926));
            try {
                // A new report is found among the numbers given out after this
                // one, which is asked before its upload can be stored; it is
                // given the next, unless another user's new report takes it.
                if (m_edit.CurrentQxNumber == 0) {
                    const qint32 last = Interface::GetLastQxNumber(m_project.Subdir(), server);
                    if (!m_unanswered.Pending)
                        lastNumberBefore = last;
                    if (auto notKept = awaiting.Record(last + 1, saveId)) {
                        ClientSubs::StatusBarMessage(QString());
                        return notKeptOutcome(std::move(*notKept));
                    }
                }
                uploadStarted = true;
                Interface::UploadDbFile(serverName, server, Interface::UploadTarget::Whole,
                                        Interface::ChangedMeanwhile::OwnRequestFile(), &uploadRefusal);
                requestStarted = true;
                reply = server->SaveProblemReport(serverName, user, m_edit.Mode);
            } catch (const VanError& e) {
                // Nothing was committed unless the request itself went out.
                if (!requestStarted || !InetComm::Inet().LastRequestSent()) {
                    // The lock on the upload's name keeps out other users
                    // only: a save from this user's other computer may have
                    // committed this upload before its read-back or request.
                    if (uploadStarted)
                        storedMeanwhile = lookOnServer(*report, lastNumberBefore, server);
                    if (!storedMeanwhile.Transaction) {
                        ClientSubs::StatusBarMessage(QString());
                        // The server is there and said no to the file: nothing was
                        // saved, and nothing of the edit or its lock has changed.
                        if (!uploadRefusal.isEmpty()) {
                            Outcome refused = outcomeOf(Result::UploadRefused);
                            refused.RefusalNumber = e.Number;
                            refused.Reply = uploadRefusal;
                            return refused;
                        }
                        throw;
                    }
                } else {
                    unanswered = e;
                }
            }
        }
        if (storedMeanwhile.Transaction) {
            QFile::remove(localPath);
            return committed(report, storedMeanwhile, server);
        }

        std::shared_ptr<clsTransaction> transaction;
        if (!unanswered) {
            QFile::remove(localPath);
            if (ServerReplyForms::IsError(reply)) {
                const qint32 number = ServerReplyForms::ErrorNumber(reply);
                // An error does not say the save was not stored: the upload
                // is gone when another save under its name was stored from
                // it, which may have stored this one, and a failure can come
                // after the commit. The server's copy says.
                Found found;
                try {
                    found = findOnServer(*report, lastNumberBefore, server);
                } catch (const VanError&) {
                    keepUnanswered(report, lastNumberBefore);
                    ClientSubs::StatusBarMessage(QString());
                    QString shown = reply;
                    UTIL::TrimCRLFs(shown);
                    throw VanError(ProgramErrorNumbers::ServerError,
                                   text(10240, {QStringLiteral("$Answer"), shown.left(AnswerShown)}));
                }
                if (found.Transaction)
                    return committed(report, found, server);
                ClientSubs::StatusBarMessage(QString());
                m_unanswered = {};
                Outcome refused = outcomeOf(Result::Refused);
                refused.RefusalNumber = number;
                refused.Reply = reply;
                return refused;
            }
            transaction = ReadTransaction(reply);
            if (transaction && !AnswersTheSave(reply, *transaction, m_edit, user))
                transaction = nullptr;
            // An empty answer is no answer. Any other answer that is no
            // transaction of this save came from the server, which is there:
            // it is shown as it came, and the connection stays as it is.
            // Either way whether the save was committed is in the server's copy.
            if (!transaction)
                unanswered = reply.trimmed().isEmpty() ? VanError(ProgramErrorNumbers::NoReply, text(7208))
                                                       : UnreadableAnswer(reply);
        }
        if (transaction) {
            // The answer names a commit under this save's upload name; the
            // report stored then tells whose upload it was.
            try {
                const auto copy = copyOnServer(transaction->QxNumber.toInt(), server);
                // Deleted by another client since its commit: there is no
                // report left to hold this save, nor to save it in again.
                if (!copy && holdsNone(transaction->QxNumber.toInt())) {
                    ClientSubs::StatusBarMessage(QString());
                    m_unanswered = {};
                    report->Number = transaction->QxNumber.toInt();
                    Outcome deleted = outcomeOf(Result::DeletedMeanwhile);
                    deleted.Report = report;
                    return deleted;
                }
                // Saves of one user and action within one second answer
                // alike: the latest that holds this save is it. A commit the
                // edit had loaded before it began is no commit of this
                // request, whatever it holds.
                const qint32 count = copy ? copy->Transactions.Count() : 0;
                const qint32 loaded = m_edit.CurrentQxNumber != 0 ? m_edit.LoadedTransactions : 0;
                qint32 at = 0;
                qint32 earliest = 0;
                qint32 latest = 0;
                for (qint32 i = count; i > 0 && at == 0; --i)
                    if (sameTransaction(*copy->Transactions.Item(i), *transaction)) {
                        earliest = i;
                        latest = std::max(latest, i);
                        if (i > loaded && HoldsThisSave(*copy, i, *report, m_edit.LoadedDetails))
                            at = i;
                    }
                if (earliest == 0) {
                    unanswered = UnreadableAnswer(reply);
                } else if (at != 0) {
                    // Saved over since, the cache takes the server's copy.
                    return committed(report, {transaction, at < count ? copy : nullptr, at}, server);
                } else {
                    // Another computer's save of this user's may have
                    // committed this upload under a number of its own.
                    if (const Found found = lookOnServer(*report, lastNumberBefore, server); found.Transaction)
                        return committed(report, found, server);
                    // An answer given before this edit began, given again
                    // (by a cache on the way, say) in place of this
                    // request's: the request may never have reached the
                    // server, and the report's lock is still this edit's.
                    if (latest <= loaded) {
                        ClientSubs::StatusBarMessage(QString());
                        m_unanswered = {};
                        Outcome before = outcomeOf(Result::AnsweredBefore);
                        before.Report = copy;
                        return before;
                    }
                    // Saved over since, the copy no longer shows what that
                    // commit stored. The server answers the very upload it
                    // stored with that commit's answer, and no other: the
                    // same upload as the try whose answer was lost is this
                    // save, stored then.
                    const bool savedOver = earliest < count;
                    if (savedOver && sameUpload && m_edit.CurrentQxNumber != 0) {
                        auto found = copy->Transactions.Item(earliest)->Copy();
                        found->QxNumber = copy->Number;
                        return committed(report, {found, copy, earliest}, server);
                    }
                    ClientSubs::StatusBarMessage(QString());
                    m_unanswered = {};
                    Outcome another = outcomeOf(Result::StoredAnother);
                    another.Report = copy;
                    another.Unconfirmed = savedOver;
                    return another;
                }
            } catch (const VanError& e) {
                unanswered = e;
            }
        }
        if (unanswered) {
            // Whether it was committed is in the server's copy.
            keepUnanswered(report, lastNumberBefore);
            const Found found = lookOnServer(*report, lastNumberBefore, server);
            if (!found.Transaction) {
                ClientSubs::StatusBarMessage(QString());
                throw *unanswered;
            }
            return committed(report, found, server);
        }
        return committed(report, {transaction, nullptr}, server);
    });
}

OwedWork::SaveId ReportSave::identityOf(const clsProblemReport& report, const QString& user) const
{
    OwedWork::SaveId save;
    save.Mode = m_edit.Mode;
    save.User = user;
    save.Report = OwedUploads::ReportDigest(asUploaded(report));
    // The history the save goes after: the window's report as loaded.
    const qint32 loaded = m_edit.CurrentQxNumber == 0 ? 0 : m_edit.LoadedTransactions;
    if (loaded == 0) {
        save.Count = 0;
        save.Last = DateTime::UniversalDateString(report.OrigDate);
    } else if (loaded <= report.Transactions.Count() && report.Transactions.Item(loaded)) {
        save.Count = loaded;
        save.Last = DateTime::UniversalDateString(report.Transactions.Item(loaded)->DateTime);
    }
    return save;
}

void ReportSave::keepUnanswered(const std::shared_ptr<clsProblemReport>& report, qint32 lastNumberBefore)
{
    m_unanswered.Pending = true;
    m_unanswered.LastNumberBefore = lastNumberBefore;
    m_unanswered.ModDate = report->ModDate;
    m_unanswered.Upload = QXFILE::XmlLines(*report);
    m_unanswered.Report = report;
}

ReportSave::Outcome ReportSave::LookForUnansweredSave()
{
    return withErrorTag("frmProbRpt:Save_QX ", [&] {
        if (!m_unanswered.Pending || !m_unanswered.Report)
            return outcomeOf(Result::NotFound);
        InetComm::Reservation transport(InetComm::Reservation::Ask::WithTryAgainMessage, text(5551));
        if (!transport.held())
            return outcomeOf(Result::Busy);
        ClientSubs::StatusBarMessage(text(9926));
        std::shared_ptr<clsWebInterface> server = Interface::MakeVantrelObjectInterface();
        const std::shared_ptr<clsProblemReport> earlier = m_unanswered.Report;
        Found found;
        try {
            found = findOnServer(*earlier, m_unanswered.LastNumberBefore, server);
        } catch (...) {
            ClientSubs::StatusBarMessage(QString());
            throw;
        }
        if (!found.Transaction) {
            ClientSubs::StatusBarMessage(QString());
            return outcomeOf(Result::NotFound);
        }
        return committed(earlier, found, server);
    });
}

ReportSave::Found ReportSave::lookOnServer(const clsProblemReport& report, qint32 lastNumberBefore,
                                           std::shared_ptr<clsWebInterface>& server)
{
    try {
        return findOnServer(report, lastNumberBefore, server);
    } catch (const VanError&) {
        return {};
    }
}

std::shared_ptr<clsProblemReport> ReportSave::copyOnServer(qint32 number, std::shared_ptr<clsWebInterface>& server) const
{
    Collection<qint32> numbers;
    numbers.Add(number);
    const ProblemReportList copies = ManageCache::GetAskedReports(*server, m_project.Subdir(), numbers);
    if (copies.Count() == 0 || !copies.Item(1))
        return nullptr;
    return copies.Item(1);
}

bool ReportSave::holdsNone(qint32 number) const
{
    // Asked as a request of its own: an error answer here is no word either
    // way, not the end of a synchronisation.
    try {
        return Interface::MakeVantrelObjectInterface()->GetChecksums(m_project.Subdir(), number, 1, 1, true) == u"0000";
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:Save_QX ") + e.Source, e.Description);
        return false;
    }
}

ReportSave::Found ReportSave::findOnServer(const clsProblemReport& report, qint32 lastNumberBefore,
                                           std::shared_ptr<clsWebInterface>& server)
{
    const QString user = Settings().gstrUserName;
    // The copy's transaction at i, when it is this user's of the edit's kind
    // (of any kind: anyAction) and stored what this save sent: the same user
    // may have saved the report from another window since.
    const auto at = [&](const std::shared_ptr<clsProblemReport>& copy, qint32 i, bool anyAction = false) -> Found {
        const auto& t = copy->Transactions.Item(i);
        if (!t || (!anyAction && t->Transaction.number() != std::optional<qint32>(m_edit.Mode))
            || !sameName(t->Modifier, user) || !HoldsThisSave(*copy, i, report, m_edit.LoadedDetails))
            return {};
        auto found = t->Copy();
        found->QxNumber = copy->Number;
        return {found, copy, i};
    };

    if (m_edit.CurrentQxNumber != 0) {
        const auto copy = copyOnServer(m_edit.CurrentQxNumber, server);
        if (!copy || copy->ModDate < m_edit.LoadedModDate)
            return {};
        // Any transaction after the loaded history: other users may have
        // saved the report after this one.
        for (qint32 i = m_edit.LoadedTransactions + 1; i <= copy->Transactions.Count(); ++i)
            if (Found found = at(copy, i); found.Transaction)
                return found;
        // The request of another action of this user's, saved at the same
        // moment on another computer or in another window, stored this
        // save's upload under its own action (their upload name is one).
        // Saved over since, only a text of this save's own tells it apart.
        const bool addedText = !addedToDetails(asUploaded(report), m_edit.LoadedDetails).isEmpty();
        for (qint32 i = m_edit.LoadedTransactions + 1; i <= copy->Transactions.Count(); ++i)
            if (i == copy->Transactions.Count() || addedText)
                if (Found found = at(copy, i, true); found.Transaction)
                    return found;
        return {};
    }

    // A new report: its originator, title and origination date, with this
    // user's origination first in its history (others may have saved it
    // since), among the numbers given out since. A last number that gives
    // out none since may be stale: the numbers next after the one before
    // are looked at all the same.
    const qint64 lastNow = std::max(qint64(Interface::GetLastQxNumber(m_project.Subdir(), server)),
                                    qint64(lastNumberBefore) + LookupBatch);
    const QString origDate = DateTime::UniversalDateString(report.OrigDate);
    for (qint64 from = qint64(lastNumberBefore) + 1; from <= lastNow; from += LookupBatch) {
        Collection<qint32> numbers;
        for (qint64 n = from; n <= lastNow && n < from + LookupBatch; ++n)
            numbers.Add(qint32(n));
        // Among the numbers asked only: the number found becomes the report's.
        for (const auto& copy : ManageCache::GetAskedReports(*server, m_project.Subdir(), numbers)) {
            if (!copy || copy->Transactions.Count() < 1 || DateTime::UniversalDateString(copy->OrigDate) != origDate
                || UTIL::TrimBlanks(copy->Originator) != UTIL::TrimBlanks(report.Originator)
                || UTIL::TrimBlanks(copy->Title) != UTIL::TrimBlanks(report.Title))
                continue;
            if (Found found = at(copy, 1); found.Transaction)
                return found;
        }
    }
    return {};
}

ReportSave::Outcome ReportSave::committed(const std::shared_ptr<clsProblemReport>& report, const Found& commit,
                                          std::shared_ptr<clsWebInterface>& server)
{
    const std::shared_ptr<clsTransaction>& transaction = commit.Transaction;
    const std::shared_ptr<clsProblemReport>& found = commit.Copy;
    // Another save came after it: a file of this save's may have been
    // stored over by that save's, which is not to be sent over.
    const bool savedOver = found && commit.At > 0 && commit.At < found->Transactions.Count();
    // Kept by an earlier try under a number the report may not have got.
    const QStringList awaited = m_unanswered.Awaiting;
    // A file an earlier try kept a copy of, and no entry of those tries
    // holds any more, was settled since (sent, or given up for a later
    // save's file, which the server keeps): this try's copy of it goes. A
    // store that cannot be read settles none: each goes up again.
    QList<OwedWork::Entry> owed;
    bool read = true;
    try {
        owed = OwedWork::ReadAll();
    } catch (const VanError&) {
        read = false; // logged
    }
    QSet<QString> held;
    for (const OwedWork::Entry& entry : owed)
        if (entry.What != OwedWork::Entry::Kind::Unlock && awaited.contains(entry.Work)
            && entry.Name.section(u'\\', 0, 0).compare(m_project.Subdir(), Qt::CaseInsensitive) == 0)
            held.insert(entry.Name.section(u'\\', -1).toCaseFolded());
    QStringList settled;
    for (const QString& file : m_unanswered.Recorded)
        if (read && !held.contains(file))
            settled << file;
    for (const OwedWork::Entry& entry : owed)
        if (entry.What == OwedWork::Entry::Kind::Awaiting && entry.Work == m_work
            && settled.contains(entry.Name.section(u'\\', -1).toCaseFolded()))
            OwedUploads::NotSaved(entry);
    // The files this save's request kept, then those of earlier tries: one
    // of them stored what the server holds.
    QStringList works = awaited;
    if (!m_work.isEmpty())
        works.prepend(m_work);
    m_unanswered = {};
    report->Number = transaction->QxNumber.toInt();
    report->Transactions.Add(transaction);
    report->ModDate = transaction->DateTime;
    // Known from the server's copy, the report may hold other users' saves
    // made since: the cache and the list take that copy.
    const std::shared_ptr<clsProblemReport> stored = found ? found : report;
    // From here the report is saved: what fails now is told, and the save
    // still ends as a save.
    try {
        writeLocalDatabase(*stored);
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:Save_QX ") + e.Source, e.Description);
        UserPrompt::current().msgBox(text(9933, {QStringLiteral("$QxNumber"), QString::number(report->Number),
                                                 QStringLiteral("$Error"), e.Description}),
                                     Vb::vbOKOnly | Vb::vbExclamation, text(5551));
    }
    try {
        // Saved over, its files are owed, and the next synchronisation
        // sends each only where the server still holds what it held before.
        SaveAndUploadAttachments(*report, m_project, server, works, settled, !savedOver);
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:Save_QX ") + e.Source, e.Description);
    }
    // What the commit made owed stays; the rest was not stored.
    for (const QString& work : awaited)
        OwedUploads::NotSaved(work);
    ClientSubs::StatusBarMessage(QString());
    Outcome saved = outcomeOf(Result::Saved);
    saved.Report = stored;
    saved.FoundOnServer = bool(found);
    saved.SavedOver = savedOver;
    if (const std::optional<qint32> action = transaction->Transaction.number(); action && *action != m_edit.Mode)
        saved.StoredAs = qint16(*action);
    return saved;
}

void ReportSave::writeLocalDatabase(clsProblemReport& report)
{
    // Only tried: a synchronisation that holds the database brings the report later.
    const QString database = m_project.MdbPathname();
    if (!Mutex::MutexTryLock(database))
        return;
    Mutex::MutexGuard lock(database);
    // Held by another process, the write would wait out the engine's
    // time-out with the window greyed, then fail all the same: told now.
    if (HeldDatabase::IsHeldForWriting(database))
        HeldDatabase::RaiseHeld(database, m_project.Name, 10797);
    try {
        clsProjectDB db;
        db.OpenDb(database, dbReadWriteExclusive);
        db.UpdateProblemReport(report, m_project);
        db.AddToUsersTable(Settings().gstrUserName);
        if (m_edit.Mode == Originate || m_edit.Mode == Assign)
            for (const QString& name : {report.Originator, report.Investigator, report.Resolver, report.Verifier})
                if (KEY::UserExists(name))
                    db.AddToUsersTable(name);
        db.CloseDb();
    } catch (VanError& e) {
        // No update writes a damaged one: the user is told how it is made again.
        DbErr::TellDamage(e, database, m_project.Name);
        throw;
    }
}

void ReportSave::SaveAndUploadAttachments(const clsProblemReport& udtQX, const clsProjectConfiguration& project,
                                          std::shared_ptr<clsWebInterface>& server, const QStringList& works,
                                          const QStringList& settled, bool sendNow)
{
    withErrorTag("frmProbRpt:SaveAndUploadAttachments ", [&] {
        if (udtQX.Attachments.Count() == 0)
            return;
        const QString folder = QStringLiteral("Attachments\\") + QString::number(udtQX.Number);
        const auto owedName = [&](const QString& name) { return project.Subdir() + u'\\' + folder + u'\\' + name; };
        // The work a file is owed under: the save request's that kept its
        // copy, else this save's own.
        const QString ownWork = works.value(0).isEmpty() ? OwedWork::NewWork() : works.value(0);
        QHash<QString, QString> workOf; // by the name, case folded
        const auto work = [&](const clsAttachment& attachment) {
            return workOf.value(owedName(attachment.Filename()).toCaseFolded(), ownWork);
        };
        const auto owedEntry = [&](const clsAttachment& attachment) {
            OwedWork::Entry owed = OwedWork::Upload(owedName(attachment.Filename()), 0);
            owed.Work = work(attachment);
            return owed;
        };
        // Only a file the store is read to owe is told as sent later.
        const auto isOwed = [&](const clsAttachment& attachment) {
            try {
                return OwedUploads::IsOwed(work(attachment), owedName(attachment.Filename()));
            } catch (const VanError&) {
                return false;
            }
        };
        const auto warnWhy = [&](const clsAttachment& attachment, bool copied, const QString& why) {
            QString message = text(copied ? 9921 : 10122) + CrLf + attachment.FilePathname();
            if (copied && isOwed(attachment))
                message += CrLf + text(10324);
            if (!why.isEmpty())
                message += CrLf + CrLf + why;
            UserPrompt::current().msgBox(message, Vb::vbOKOnly | Vb::vbExclamation, text(9922));
        };
        const auto warn = [&](const clsAttachment& attachment, bool copied, const VanError& e) {
            warnWhy(attachment, copied, e.Number != ProgramErrorNumbers::UploadSize ? e.Description : QString());
        };
        // What the server held under each name when this save recorded it.
        QHash<QString, QString> heldOf; // by the name, case folded
        QList<std::shared_ptr<clsAttachment>> added;
        for (const auto& attachment : udtQX.Attachments)
            if (attachment && !attachment->FilePathname().isEmpty()) {
                if (!settled.contains(attachment->Filename().toCaseFolded()))
                    added << attachment;
            }
        // The report lists them from its commit on: each is owed, on disk,
        // before anything is copied or goes out, until it is confirmed whole
        // on the server.
        for (const auto& attachment : added) {
            if (AttachmentFiles::AttachmentNameFault(attachment->Filename()) != AttachmentFiles::NameFault::None)
                continue;
            const QString name = owedName(attachment->Filename());
            // Owed once copied: its copy was kept before the request. Where
            // the store cannot be read, the copy is made anew.
            QString awaited;
            try {
                awaited = OwedUploads::AwaitingWork(works, name);
            } catch (const VanError&) {
            }
            if (!awaited.isEmpty()) {
                workOf.insert(name.toCaseFolded(), awaited);
                continue;
            }
            OwedUploads::Owe(ownWork, name, QFileInfo(attachment->FilePathname()).size());
        }
        // Every copy is kept before the first upload goes out, so a run
        // killed or cut off during any of them sends each file later from
        // its copy.
        QList<std::shared_ptr<clsAttachment>> kept;
        bool serverLost = false;
        for (const auto& attachment : added) {
            try {
                // A folder that cannot be made or used (another user's, a
                // full disk, a file in its place) is told for each file.
                const QString localFolder = Paths::Resolve(project.DirPath(), folder);
                UTIL::MakeDirectoryPath(localFolder);
                // The name becomes a file in the report's folder here and on the server.
                const QString name = attachment->Filename();
                if (AttachmentFiles::AttachmentNameFault(name) != AttachmentFiles::NameFault::None)
                    Raise(VbErr::BadFileNameOrNumber,
                          QStringLiteral("The attachment's file name \"%1\" is not a plain file name.").arg(name));
                const QString copy = Paths::Resolve(localFolder, name);
                // Copied before the save request, it is put in its place and
                // recorded as it was made.
                if (!OwedUploads::OweAwaited({work(*attachment)}, owedName(name))) {
                    const QString held = heldOnServer(owedName(name), server, serverLost);
                    heldOf.insert(owedName(name).toCaseFolded(), held);
                    copyWhole(*attachment, copy);
                    OwedUploads::Owe(work(*attachment), owedName(name), QFileInfo(copy).size(), digestOf(copy), held);
                }
                kept << attachment;
            } catch (const VanError& e) {
                // Only a copy that was made is said to be kept, and sent
                // later; one taken before the save request is not kept either
                // (where the store cannot be read, a synchronisation settles it).
                try {
                    for (const OwedWork::Entry& entry : OwedWork::Read())
                        if (entry.Work == work(*attachment) && entry.What == OwedWork::Entry::Kind::Awaiting
                            && sameName(QFileInfo(entry.Name.section(u'\\', -1)).fileName(), attachment->Filename()))
                            OwedUploads::NotSaved(entry);
                } catch (const VanError&) {
                }
                OwedWork::Remove(owedEntry(*attachment));
                warn(*attachment, false, e);
            }
        }
        // Each is swapped in only while the server holds under its name what
        // it held when this save recorded it: a file another save stored
        // there meanwhile (this user's other computer, another user) stays.
        QStringList replaced;
        for (const auto& attachment : sendNow ? kept : QList<std::shared_ptr<clsAttachment>>()) {
            const QString name = owedName(attachment->Filename());
            try {
                const qint64 size = QFileInfo(Paths::Resolve(project.DirPath(), folder + u'\\' + attachment->Filename())).size();
                const OwedUploads::SentNow sent =
                    OwedUploads::SendSaved(work(*attachment), name, size, heldOf.value(name.toCaseFolded()), server);
                switch (sent.What) {
                case OwedUploads::SentNow::Kind::Sent:
                    OwedWork::Remove(owedEntry(*attachment));
                    break;
                case OwedUploads::SentNow::Kind::Replaced:
                    replaced << Local::ResolveLocString(
                        10501, {QStringLiteral("$Attachment"),
                                text(10323, {QStringLiteral("$QxNumber"), QString::number(udtQX.Number),
                                             QStringLiteral("$Project"), project.Subdir(), QStringLiteral("$FileName"),
                                             attachment->Filename()}),
                                QStringLiteral("$Path"), QDir::toNativeSeparators(sent.Copy)});
                    break;
                case OwedUploads::SentNow::Kind::Gone:
                    warnWhy(*attachment, false, QString());
                    break;
                case OwedUploads::SentNow::Kind::Owed:
                    warnWhy(*attachment, true, QString());
                    break;
                }
            } catch (const VanError& e) {
                warn(*attachment, true, e);
            }
        }
        if (!replaced.isEmpty())
            UserPrompt::current().msgBox(text(10500) + CrLf + replaced.join(CrLf), Vb::vbOKOnly | Vb::vbExclamation,
                                         text(9922));
    });
}
