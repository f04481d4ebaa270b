#include "startup/OwedUploads.h"

#include "core/ConnectionStates.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/clsWebInterface.h"
#include "model/report/clsProblemReport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Report numbers asked of the server in one request.
constexpr qsizetype ReportBatch = 100;

// The parts of an attachment's name, "SUBDIR\Attachments\N\FILE" (the only
// name the record reads for an upload).
struct Parts {
    QString Subdir;
    qint32 Number = 0;
    QString File;
};

Parts partsOf(const QString& name)
{
    const QStringList parts = name.split(u'\\');
    if (parts.size() != 4)
        return {};
    return {parts[0], parts[2].toInt(), parts[3]};
}

// "Problem report 12 (DEMO): notes.txt" for "DEMO\Attachments\12\notes.txt".
QString described(const QString& name)
{
    const Parts p = partsOf(name);
    return Local::ResolveLocString(10323, {QStringLiteral("$QxNumber"), QString::number(p.Number),
                                           QStringLiteral("$Project"), p.Subdir, QStringLiteral("$FileName"), p.File});
}

// With where its kept copy now is, when there is one.
QString describedWithCopy(const QString& name, const QString& copy)
{
    if (copy.isEmpty())
        return described(name);
    return Local::ResolveLocString(10501, {QStringLiteral("$Attachment"), described(name), QStringLiteral("$Path"),
                                           QDir::toNativeSeparators(copy)});
}

// The kept copy's local path; empty when the name cannot be one.
QString keptPath(const QString& name)
{
    try {
        return Paths::Resolve(Settings().gstrDatabaseHome, name);
    } catch (const VanError&) {
        return {};
    }
}

// The kept copy, when it is still the file recorded: its size and, where
// the record has it, its content (a double click on the attachment opens
// that copy, and may change it at the same size).
bool copyKept(const OwedWork::Entry& owed)
{
    const QString path = OwedUploads::CopyPath(owed);
    const QFileInfo copy(path);
    if (path.isEmpty() || !copy.isFile() || copy.isSymLink() || copy.size() != owed.Size)
        return false;
    if (owed.Digest.isEmpty())
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && OwedUploads::DigestOf(file) == owed.Digest;
}

// A kept copy no longer sent goes out of its report's folder, where a
// synchronisation removes the files of a report it writes again and where
// the report's attachment would open it in place of the server's file. Its
// path now; where it stays when it cannot be moved; empty when there is none.
QString setAside(const OwedWork::Entry& owed)
{
    const QString& name = owed.Name;
    const QString path = OwedUploads::CopyPath(owed);
    const QFileInfo copy(path);
    if (path.isEmpty() || !copy.isFile() || copy.isSymLink())
        return {};
    const Parts p = partsOf(name);
    try {
        const QString folder = Paths::Resolve(Settings().gstrDatabaseHome, p.Subdir + u'\\'
                                                  + QString::fromLatin1(OwedUploads::NotSentFolder) + u'\\'
                                                  + QString::number(p.Number));
        UTIL::MakeDirectoryPath(folder);
        const QString target = OwedUploads::FreePathIn(folder, p.File);
        if (QFile::rename(path, target))
            return target;
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("OwedUploads:SendOwed ") + e.Source, e.Description);
    }
    return path;
}

// No answer came: the requests after it would only wait in turn.
bool serverLost(qint32 number)
{
    return number == ProgramErrorNumbers::NoReply || number == InetTransfer::ErrTransferFailed
        || number == InetTransfer::ErrRequestTimedOut;
}

bool lists(const clsProblemReport& report, const QString& file)
{
    for (const auto& attachment : report.Attachments)
        if (attachment && attachment->Filename().compare(file, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The server's copy of each report the entries' names are under, by
// project and number (reportKey). A report the reply does not hold is not
// taken for a deleted one: only the server's checksums say so.
struct ServerCopy {
    std::shared_ptr<clsProblemReport> Report;
    bool Deleted = false; // "0000" in the server's checksums
};
using Reports = QHash<QString, ServerCopy>;

QString reportKey(const Parts& p)
{
    return p.Subdir.toCaseFolded() + u'\\' + QString::number(p.Number);
}

// The reports asked of the server, only those it was read to hold or not to
// have: a number missing from the reply (an empty reply, a cut one, a block
// under another number) or in a block that cannot be read is not known.
// Raises when the server does not answer.
Reports reportsOf(const QList<OwedWork::Entry>& entries, std::shared_ptr<clsWebInterface>& server)
{
    QHash<QString, QString> spelt;
    QHash<QString, QList<qint32>> wanted;
    for (const OwedWork::Entry& e : entries) {
        if (e.What == OwedWork::Entry::Kind::Unlock)
            continue;
        const Parts p = partsOf(e.Name);
        const QString project = p.Subdir.toCaseFolded();
        spelt.insert(project, p.Subdir);
        if (!wanted[project].contains(p.Number))
            wanted[project] << p.Number;
    }
    if (!server)
        server = Interface::MakeVantrelObjectInterface();
    Reports reports;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString subdir = spelt.value(it.key());
        for (qsizetype from = 0; from < it.value().size(); from += ReportBatch) {
            Collection<qint32> numbers;
            for (const qint32 n : it.value().mid(from, ReportBatch))
                numbers.Add(n);
            // Only blocks of this request's numbers, each under its own: one
            // under another number would settle another owed upload.
            std::vector<QXFILE::UnreadReport> unread;
            QSet<qint32> answered;
            for (const auto& report : ManageCache::GetAskedReports(*server, subdir, numbers, &unread))
                if (report) {
                    reports[reportKey({subdir, report->Number, {}})].Report = report;
                    answered.insert(report->Number);
                }
            for (const auto& u : unread)
                answered.insert(u.Number);
            // Left out of the reply: the report may be there all the same.
            for (const qint32 n : numbers)
                if (!answered.contains(n) && server->GetChecksums(subdir, n, 1, 1) == u"0000")
                    reports[reportKey({subdir, n, {}})].Deleted = true;
        }
    }
    return reports;
}

// Files this run sent whole while the store could not take their entries
// off, by work and name: found on the server by a later synchronisation,
// they go from the store without being told of again.
QSet<QString>& sentUnrecorded()
{
    static QSet<QString> sent;
    return sent;
}
const bool registered = ProgramState::AddReset([] { sentUnrecorded().clear(); });

// What the user is told once at the end.
struct Told {
    QStringList Sent;
    QStringList Gone;     // the kept copy gone or changed
    QStringList Replaced; // another file stored under the name meanwhile
    // Where the kept copies of those replaced went, by the name case folded.
    QHash<QString, QString> ReplacedCopies;
    QStringList Unlisted; // the report deleted, or no longer listing the file
    // The entries sent whole now, whether or not the store could take them off.
    QSet<qint64> SentIds;

    // The owed file is whole on the server: off the store, and told once.
    void sent(const OwedWork::Entry& e)
    {
        const QString key = e.Work + u'\n' + e.Name.toCaseFolded();
        const bool toldBefore = sentUnrecorded().contains(key);
        if (OwedWork::RemoveRecorded({e}))
            sentUnrecorded().remove(key);
        else
            sentUnrecorded().insert(key);
        SentIds.insert(e.Id);
        if (!toldBefore)
            Sent << described(e.Name);
    }

    void tell() const
    {
        QString text;
        const auto part = [&](qint32 heading, const QStringList& lines) {
            if (lines.isEmpty())
                return;
            if (!text.isEmpty())
                text += CrLf + CrLf;
            text += Local::ResolveLocString(heading) + CrLf + lines.join(CrLf);
        };
        part(10321, Sent);
        part(10322, Gone);
        part(10500, Replaced);
        part(10502, Unlisted);
        if (text.isEmpty())
            return;
        const bool allSent = Gone.isEmpty() && Replaced.isEmpty() && Unlisted.isEmpty();
        UserPrompt::current().msgBox(text, Vb::vbOKOnly | (allSent ? Vb::vbInformation : Vb::vbExclamation),
                                     Local::ResolveLocString(10320));
    }
};

bool isUpload(const OwedWork::Entry& e)
{
    return e.What != OwedWork::Entry::Kind::Unlock;
}

// Of the entries named, when names are given.
bool among(const OwedWork::Entry& e, const QSet<QString>& only)
{
    return only.isEmpty() || only.contains(e.Name.toCaseFolded());
}

// Each upload awaiting its save becomes owed when the server's report holds
// that save and lists it, and goes when it does not (an entry without its
// save, of an earlier version, by the listing alone) or when the report does
// not exist; each owed one whose report no longer lists it, or does not
// exist, goes, and is told. A report the server was not read to hold or not
// to have settles nothing.
void settle(const Reports& reports, Told& told, const QSet<QString>& only)
{
    for (const OwedWork::Entry& e : OwedWork::Read()) {
        if (!isUpload(e) || !among(e, only))
            continue;
        const Parts p = partsOf(e.Name);
        // Recorded since the reports were asked for, or not known: it waits.
        const auto found = reports.constFind(reportKey(p));
        if (found == reports.constEnd() || (!found->Report && !found->Deleted))
            continue;
        const bool listed = found->Report && lists(*found->Report, p.File);
        if (e.What == OwedWork::Entry::Kind::Awaiting) {
            // The name may be listed from before the save, which may not
            // have been made: its file is then no file of the report's.
            if (listed && (!e.Save.Known() || OwedUploads::HoldsTheSave(e.Save, *found->Report)))
                OwedUploads::OweAwaited({e.Work}, e.Name);
            else
                OwedUploads::NotSaved(e);
        } else if (!listed) {
            // Sent now, the file would stand in a folder no report names, or
            // in a report given the number since.
            OwedUploads::Dropped(e);
            told.Unlisted << describedWithCopy(e.Name, setAside(e));
        }
    }
}

// What the server serves under an owed file's name, read: nothing, this
// workstation's own file (a send whose end was never recorded, a run killed
// right after its swap), or another file of the size given.
struct Served {
    enum class Kind { Nothing, Ours, Other, Odd } What = Kind::Odd;
    qint64 Size = -1;
};

Served served(const OwedWork::Entry& e, std::shared_ptr<clsWebInterface>& server)
{
    const QString reply = server->GetFileSize(e.Name);
    if (ServerReplyForms::IsFileMissing(reply))
        return {Served::Kind::Nothing};
    if (!UTIL::IsNumber(reply))
        return {};
    const qint64 size = qint64(UTIL::Val(reply));
    QFile copy(OwedUploads::CopyPath(e));
    if (size == e.Size && copy.open(QIODevice::ReadOnly) && ManageCache::ServerHolds(e.Name, copy, server))
        return {Served::Kind::Ours, size};
    return {Served::Kind::Other, size};
}

// What stands under an owed file's name now, compared with what the server
// held there when the work became owed. Another save's file only when the
// server's size and date under the name differ from those, read twice the
// same, and a file of that size is served there that is not this one: one
// odd answer, or a size and date that disagree with what the server serves,
// tells nothing. No file at all, read twice, is a name this one may take.
enum class Under { AsHeld, Empty, Ours, Another, Unsure };

Under under(const OwedWork::Entry& e, std::shared_ptr<clsWebInterface>& server)
{
    const QString first = OwedUploads::HeldOnServer(e.Name, server);
    if (first == e.Held)
        return Under::AsHeld;
    const Served now = served(e, server);
    if (now.What == Served::Kind::Ours)
        return Under::Ours;
    if (now.What == Served::Kind::Nothing)
        return first.isEmpty() ? Under::Empty : Under::Unsure;
    if (now.What != Served::Kind::Other || first.section(u'#', 0, 0) != QString::number(now.Size))
        return Under::Unsure;
    return OwedUploads::HeldOnServer(e.Name, server) == first ? Under::Another : Under::Unsure;
}

// Sends one owed file while the server holds under its name what it held
// when the work became owed, or nothing; another save's file stored there
// since stays. What the server does not clearly say leaves the file owed.
void send(const OwedWork::Entry& e, std::shared_ptr<clsWebInterface>& server, Told& told)
{
    if (!copyKept(e)) {
        OwedUploads::Dropped(e);
        told.Gone << describedWithCopy(e.Name, setAside(e));
        return;
    }
    Under now = under(e, server);
    if (now == Under::AsHeld || now == Under::Empty) {
        const QString expected = now == Under::AsHeld ? e.Held : QString();
        // Asked again right before the swap: the upload takes a while.
        bool changed = false;
        const bool swapped =
            Interface::UploadDbFile(e.Name, server, Interface::UploadTarget::WholeOfASavedChange, [&] {
                changed = OwedUploads::HeldOnServer(e.Name, server) != expected;
                return changed;
            });
        if (swapped) {
            told.sent(e);
            return;
        }
        if (!changed)
            return;
        now = under(e, server);
    }
    if (now == Under::Ours) {
        told.sent(e);
    } else if (now == Under::Another) {
        OwedUploads::Dropped(e);
        const QString copy = setAside(e);
        told.ReplacedCopies.insert(e.Name.toCaseFolded(), copy);
        told.Replaced << describedWithCopy(e.Name, copy);
    }
}

// A later save's entry of the same file in the same report, of any run:
// the file the server is to end with.
const OwedWork::Entry* laterOfTheFile(const OwedWork::Entry& e, const QList<OwedWork::Entry>& every)
{
    const OwedWork::Entry* later = nullptr;
    for (const OwedWork::Entry& other : every)
        if (isUpload(other) && other.Id > e.Id && other.Name.compare(e.Name, Qt::CaseInsensitive) == 0
            && (!later || other.What == OwedWork::Entry::Kind::Upload))
            later = &other;
    return later;
}

// Settles and sends the attachments of the entries recorded (of the names
// given alone, when there are any); told says what became of them. Sends
// every run's owed files when everyRun is given, else this run's and those
// of runs that ended.
void settleAndSend(const QList<OwedWork::Entry>& recorded, std::shared_ptr<clsWebInterface>& server, Told& told,
                   const QSet<QString>& only = {}, bool everyRun = false)
{
    try {
        const Reports reports = reportsOf(recorded, server);
        settle(reports, told, only);
        // The waits run events: the store is read again.
        const QList<OwedWork::Entry> every = OwedWork::ReadAll();
        const QList<OwedWork::Entry> owed = everyRun ? every : OwedWork::Read();
        for (const OwedWork::Entry& e : owed) {
            if (e.What != OwedWork::Entry::Kind::Upload || !among(e, only))
                continue;
            // Only into a report read now that lists it: one the server was
            // not read to hold waits for the next synchronisation.
            const Parts p = partsOf(e.Name);
            const auto found = reports.constFind(reportKey(p));
            if (found == reports.constEnd() || !found->Report || !lists(*found->Report, p.File))
                continue;
            // The later save's file goes instead, once its save is known;
            // this one, stored over by it, is no file of the report's.
            if (const OwedWork::Entry* later = laterOfTheFile(e, every)) {
                if (later->What == OwedWork::Entry::Kind::Upload)
                    OwedWork::RemoveRecorded({e});
                continue;
            }
            try {
                send(e, server, told);
            } catch (const VanError& error) {
                if (error.Number == ProgramErrorNumbers::ProgramEnding || serverLost(error.Number))
                    throw;
                // Still owed: the next synchronisation sends it again.
                ErrorLog::LogError(error.Number, QStringLiteral("OwedUploads:SendOwed ") + error.Source,
                                   error.Description);
            }
        }
    } catch (const VanError& error) {
        if (error.Number == ProgramErrorNumbers::ProgramEnding)
            throw;
        // What is left stays owed: the next synchronisation goes on from here.
        ErrorLog::LogError(error.Number, QStringLiteral("OwedUploads:SendOwed ") + error.Source, error.Description);
    }
}

// The entries of the works in that order, then in the order recorded.
QList<OwedWork::Entry> ofWorks(const QStringList& works, OwedWork::Entry::Kind kind)
{
    QList<OwedWork::Entry> found;
    const QList<OwedWork::Entry> entries = OwedWork::Read();
    for (const QString& work : works)
        for (const OwedWork::Entry& e : entries)
            if (e.What == kind && !work.isEmpty() && e.Work == work)
                found << e;
    return found;
}

// The owed uploads of the name a new owed one of it takes the place of.
QList<OwedWork::Entry> earlierOwed(const QString& name)
{
    QList<OwedWork::Entry> earlier;
    for (const OwedWork::Entry& e : OwedWork::ReadAll())
        if (e.What == OwedWork::Entry::Kind::Upload && e.Name.compare(name, Qt::CaseInsensitive) == 0)
            earlier << e;
    return earlier;
}

} // namespace

QByteArray OwedUploads::DigestOf(QIODevice& copy)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!copy.seek(0) || !hash.addData(&copy))
        return {};
    return hash.result().toHex();
}

QString OwedUploads::HeldOnServer(const QString& name, std::shared_ptr<clsWebInterface>& server)
{
    return withErrorTag("OwedUploads:HeldOnServer ", [&] {
        if (!server)
            server = Interface::MakeVantrelObjectInterface();
        const QString size = server->GetFileSize(name);
        if (ServerReplyForms::IsFileMissing(size))
            return QString();
        const QString date = UTIL::TrimBlanks(server->GetFileDate(name));
        // Nothing else tells what the name holds. It goes into the store
        // and a record's line: no field separator, no line break.
        if (!UTIL::IsNumber(size) || date.size() < 3 || !date.startsWith(u'#') || !date.endsWith(u'#')
            || date.contains(u';') || date.contains(u'\r') || date.contains(u'\n'))
            Raise(ProgramErrorNumbers::ServerError, QStringLiteral("Error returned from server.") + CrLf + CrLf
                                                        + InetComm::HtmlToText(ServerReplyForms::IsError(size) ? size : date));
        return size + date;
    });
}

std::optional<OwedWork::Entry> OwedUploads::AwaitSave(const QString& work, const QString& name, qint64 size,
                                                      const QByteArray& digest, const QString& held,
                                                      const OwedWork::SaveId& save, const QString& copy)
{
    OwedWork::Entry awaiting = OwedWork::Awaiting(name, size, digest, held, save);
    awaiting.Work = work;
    awaiting.Copy = copy;
    return OwedWork::Put(awaiting);
}

QString OwedUploads::CopyPath(const OwedWork::Entry& entry)
{
    return entry.Copy.isEmpty() ? QString() : keptPath(entry.Copy);
}

void OwedUploads::NotSaved(const OwedWork::Entry& awaiting)
{
    // Off the store first: a copy left behind is only a stray file.
    if (!OwedWork::RemoveRecorded({awaiting}))
        return;
    if (const QString copy = CopyPath(awaiting); !copy.isEmpty())
        QFile::remove(copy);
}

void OwedUploads::NotSaved(const QString& work)
{
    try {
        for (const OwedWork::Entry& e : ofWorks({work}, OwedWork::Entry::Kind::Awaiting))
            NotSaved(e);
    } catch (const VanError&) {
        // The store could not be read (logged): its entries stay, copies
        // and all, and a synchronisation settles them by the server's copy.
    }
}

bool OwedUploads::IsAwaiting(const QString& work, const QString& name)
{
    const QList<OwedWork::Entry> awaiting = ofWorks({work}, OwedWork::Entry::Kind::Awaiting);
    return std::any_of(awaiting.begin(), awaiting.end(),
                       [&](const OwedWork::Entry& e) { return e.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

QSet<QString> OwedUploads::OwedNames()
{
    QSet<QString> names;
    // Another running run's kept copies stay too.
    for (const OwedWork::Entry& e : OwedWork::ReadAll())
        if (isUpload(e)) {
            names.insert(e.Name.toCaseFolded());
            names.insert(e.Copy.toCaseFolded());
        }
    return names;
}

namespace {

// The awaiting uploads of the works, in that order, of the name's project
// and file name under any number.
QList<OwedWork::Entry> awaitingOfTheFile(const QStringList& works, const QString& name)
{
    const Parts wanted = partsOf(name);
    QList<OwedWork::Entry> found = ofWorks(works, OwedWork::Entry::Kind::Awaiting);
    found.removeIf([&](const OwedWork::Entry& e) {
        const Parts p = partsOf(e.Name);
        return p.Subdir.compare(wanted.Subdir, Qt::CaseInsensitive) != 0 || p.File.compare(wanted.File, Qt::CaseInsensitive) != 0;
    });
    return found;
}

} // namespace

QString OwedUploads::AwaitingWork(const QStringList& works, const QString& name)
{
    return awaitingOfTheFile(works, name).value(0).Work;
}

bool OwedUploads::OweAwaited(const QStringList& works, const QString& name)
{
    QList<OwedWork::Entry> awaiting;
    QList<OwedWork::Entry> every;
    try {
        awaiting = awaitingOfTheFile(works, name);
        if (!awaiting.isEmpty())
            every = OwedWork::ReadAll();
    } catch (const VanError&) {
        // The store could not be read (logged): the copy is made anew, and
        // what the store holds is settled by a later synchronisation.
        return false;
    }
    for (const OwedWork::Entry& e : awaiting) {
        // A later save's file of the name is owed already: this one, stored
        // before it, is no file of the report's any more.
        if (const OwedWork::Entry* later = laterOfTheFile(e, every);
            later && later->What == OwedWork::Entry::Kind::Upload && later->Name.compare(name, Qt::CaseInsensitive) == 0) {
            NotSaved(e);
            return false;
        }
        // The save is stored: its file takes the place of what the report
        // listed under the name before, first on disk, then in the store (a
        // run killed between finds the copy in its place by its digest).
        const QString place = keptPath(name);
        const QString apart = e.Copy.compare(e.Name, Qt::CaseInsensitive) == 0 ? QString() : CopyPath(e);
        if (!place.isEmpty() && !apart.isEmpty() && QFileInfo(apart).isFile() && !QFileInfo(apart).isSymLink()) {
            try {
                UTIL::MakeDirectoryPath(QFileInfo(place).absolutePath());
                if (std::rename(QFile::encodeName(apart).constData(), QFile::encodeName(place).constData()) != 0)
                    ErrorLog::LogError(VbErr::PermissionDenied, QStringLiteral("OwedUploads:OweAwaited "),
                                       QStringLiteral("Can't move %1 to %2").arg(apart, place));
            } catch (const VanError& error) {
                ErrorLog::LogError(error.Number, QStringLiteral("OwedUploads:OweAwaited ") + error.Source,
                                   error.Description);
            }
        }
        OwedWork::Entry owed = OwedWork::Upload(name, e.Size, e.Digest, e.Held);
        owed.Work = e.Work;
        // Recorded under another number, its entry goes; earlier saves' files
        // of the name are this one's now.
        QList<OwedWork::Entry> off;
        for (const OwedWork::Entry& earlier : every)
            if (earlier.What == OwedWork::Entry::Kind::Upload && earlier.Name.compare(name, Qt::CaseInsensitive) == 0
                && earlier.Id < e.Id)
                off << earlier;
        if (e.Name.compare(name, Qt::CaseInsensitive) != 0)
            off << e;
        const std::optional<OwedWork::Entry> put = OwedWork::Replace(owed, off);
        return put && !e.Digest.isEmpty() && copyKept(*put);
    }
    return false;
}

QString OwedUploads::FreePathIn(const QString& folder, const QString& fileName)
{
    // An earlier copy of the same name set aside stays too.
    QString target = Paths::Resolve(folder, fileName);
    const QFileInfo file(fileName);
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        QString numbered = file.completeBaseName() + QStringLiteral(" (%1)").arg(n);
        if (!file.suffix().isEmpty())
            numbered += u'.' + file.suffix();
        target = Paths::Resolve(folder, numbered);
    }
    return target;
}

OwedUploads::SentNow OwedUploads::SendSaved(const QString& work, const QString& name, qint64 size, const QString& held,
                                            std::shared_ptr<clsWebInterface>& server)
{
    if (!server)
        server = Interface::MakeVantrelObjectInterface();
    // As the store recorded it, with what the server held then.
    std::optional<OwedWork::Entry> recorded;
    try {
        for (const OwedWork::Entry& e : ofWorks({work}, OwedWork::Entry::Kind::Upload))
            if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
                recorded = e;
    } catch (const VanError&) {
        // The store cannot be read (logged): the file is held to what the
        // save read, as it would have been recorded.
    }
    OwedWork::Entry e = recorded ? *recorded : OwedWork::Upload(name, size, {}, held);
    if (!recorded) {
        e.Work = work;
        e.Copy = name;
    }
    Told told;
    send(e, server, told);
    if (told.SentIds.contains(e.Id))
        return {SentNow::Kind::Sent, {}};
    if (const auto copy = told.ReplacedCopies.constFind(e.Name.toCaseFolded()); copy != told.ReplacedCopies.constEnd())
        return {SentNow::Kind::Replaced, *copy};
    if (!told.Gone.isEmpty())
        return {SentNow::Kind::Gone, {}};
    return {};
}

QByteArray OwedUploads::ReportDigest(const clsProblemReport& report)
{
    // Compared as a save's check compares them: texts trimmed, people by name.
    const auto person = [](const QString& name) { return UTIL::TrimBlanks(name).toCaseFolded(); };
    const QStringList parts{report.Title.trimmed(),     report.Details.trimmed(),      QString::number(report.Status),
                            QString::number(report.Priority), person(report.Originator), person(report.Investigator),
                            person(report.Resolver),    person(report.Verifier)};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& part : parts) {
        hash.addData(QString::number(part.size()).toUtf8() + ':');
        hash.addData(part.toUtf8());
    }
    return hash.result().toHex();
}

bool OwedUploads::HoldsTheSave(const OwedWork::SaveId& save, const clsProblemReport& copy)
{
    if (!save.Known())
        return false;
    const auto byUser = [&](const std::shared_ptr<clsTransaction>& t) {
        return t && UTIL::TrimBlanks(t->Modifier).compare(UTIL::TrimBlanks(save.User), Qt::CaseInsensitive) == 0;
    };
    const auto ofAction = [&](const std::shared_ptr<clsTransaction>& t) {
        return t->Transaction.number() == std::optional<qint32>(save.Mode);
    };
    const qint32 count = copy.Transactions.Count();
    if (save.Count == 0) {
        // A new report: this user's first transaction, of its origination
        // date; while it is the only one, with the report as sent.
        if (count < 1 || DateTime::UniversalDateString(copy.OrigDate) != save.Last)
            return false;
        const auto& first = copy.Transactions.Item(1);
        return byUser(first) && ofAction(first) && (count > 1 || ReportDigest(copy) == save.Report);
    }
    // The history as it was before the save: the report was not deleted and
    // its number given to another since.
    if (count <= save.Count)
        return false;
    const auto& before = copy.Transactions.Item(save.Count);
    if (!before || DateTime::UniversalDateString(before->DateTime) != save.Last)
        return false;
    for (qint32 i = save.Count + 1; i <= count; ++i) {
        const auto& t = copy.Transactions.Item(i);
        if (!byUser(t))
            continue;
        // The last one shows what it stored; an earlier one only its action.
        if (i == count)
            return ReportDigest(copy) == save.Report;
        if (ofAction(t))
            return true;
    }
    return false;
}

void OwedUploads::Owe(const QString& work, const QString& name, qint64 size, const QByteArray& digest, const QString& held)
{
    OwedWork::Entry owed = OwedWork::Upload(name, size, digest, held);
    owed.Work = work;
    QList<OwedWork::Entry> off;
    try {
        for (const OwedWork::Entry& e : earlierOwed(name))
            if (e.Work != work)
                off << e;
    } catch (const VanError&) {
        // The store could not be read (logged), nor then be written.
        return;
    }
    OwedWork::Replace(owed, off);
}

void OwedUploads::Sent(const OwedWork::Entry& owed)
{
    OwedWork::RemoveRecorded({owed});
}

void OwedUploads::Dropped(const OwedWork::Entry& owed)
{
    OwedWork::RemoveRecorded({owed});
}

bool OwedUploads::IsOwed(const QString& work, const QString& name)
{
    const QList<OwedWork::Entry> owed = ofWorks({work}, OwedWork::Entry::Kind::Upload);
    return std::any_of(owed.begin(), owed.end(),
                       [&](const OwedWork::Entry& e) { return e.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

void OwedUploads::SendOwed()
{
    // Not only while "Connected": after a lost connection the state stays
    // "Disconnected" until a timed update ends, and a synchronisation the
    // server answers sends what is owed.
    if (RunState().gstrConnectionState == ConnectionStates::Offline)
        return;
    QList<OwedWork::Entry> recorded;
    try {
        recorded = OwedWork::Read();
    } catch (const VanError&) {
        // Not read (logged): the next synchronisation tries again.
        return;
    }
    if (std::none_of(recorded.begin(), recorded.end(), isUpload))
        return;
    try {
        // Sent while the store cannot take the entries off, a file would be
        // sent and told again at the next synchronisation.
        OwedWork::CheckChangeable();
    } catch (const VanError&) {
        // Logged: the next synchronisation sends it.
        return;
    }
    InetComm::Reservation transport;
    if (!transport.held())
        return;
    std::shared_ptr<clsWebInterface> server;
    Told told;
    settleAndSend(recorded, server, told);
    transport.release();
    told.tell();
}

QStringList OwedUploads::SendOwedOf(const QString& subdir, const QList<qint32>& numbers,
                                    std::shared_ptr<clsWebInterface>& server, const std::function<void()>& beforeTelling)
{
    const QSet<qint32> wanted(numbers.begin(), numbers.end());
    const auto ofThem = [&](const OwedWork::Entry& e) {
        if (!isUpload(e))
            return false;
        const Parts p = partsOf(e.Name);
        return p.Subdir.compare(subdir, Qt::CaseInsensitive) == 0 && wanted.contains(p.Number);
    };
    // Every run's: a copy made now would be made without any of them.
    QList<OwedWork::Entry> recorded = OwedWork::ReadAll();
    recorded.removeIf([&](const OwedWork::Entry& e) { return !ofThem(e); });
    if (recorded.isEmpty())
        return {};
    // A store that cannot take the sent entries off is held: the caller asks
    // to wait, rather than the file going up now and again later.
    OwedWork::CheckChangeable();
    QSet<QString> only;
    for (const OwedWork::Entry& e : recorded)
        only.insert(e.Name.toCaseFolded());
    Told told;
    if (RunState().gstrConnectionState != ConnectionStates::Offline)
        settleAndSend(recorded, server, told, only, true);
    if (beforeTelling)
        beforeTelling();
    told.tell();
    // Sent whole now, a file is on the server even where the store could
    // not take its entry off yet.
    QStringList left;
    for (const OwedWork::Entry& e : OwedWork::ReadAll())
        if (ofThem(e) && !told.SentIds.contains(e.Id))
            left << described(e.Name);
    return left;
}
