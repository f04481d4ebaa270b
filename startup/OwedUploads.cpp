#include "startup/OwedUploads.h"

#include "core/ConnectionStates.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "model/report/clsProblemReport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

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

// The copy of an entry awaiting its save, when it has one of its own: with
// the save recorded it stands apart; before, it was made in the report's folder.
QString awaitingCopyOf(const OwedWork::Entry& e)
{
    return e.Save.Known() ? OwedUploads::AwaitingCopy(e.Name) : keptPath(e.Name);
}

// The kept copy, when it is still the file recorded: its size and, where
// the record has it, its content (a double click on the attachment opens
// that copy, and may change it at the same size).
bool copyKept(const OwedWork::Entry& owed)
{
    const QString path = keptPath(owed.Name);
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
QString setAside(const QString& name)
{
    const QString path = keptPath(name);
    const QFileInfo copy(path);
    if (path.isEmpty() || !copy.isFile() || copy.isSymLink())
        return {};
    const Parts p = partsOf(name);
    try {
        const QString folder = Paths::Resolve(Settings().gstrDatabaseHome, p.Subdir + u'\\'
                                                  + QString::fromLatin1(OwedUploads::NotSentFolder) + u'\\'
                                                  + QString::number(p.Number));
        UTIL::MakeDirectoryPath(folder);
        // An earlier copy of the same name set aside stays too.
        QString target = Paths::Resolve(folder, p.File);
        const QFileInfo file(p.File);
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
            QString numbered = file.completeBaseName() + QStringLiteral(" (%1)").arg(n);
            if (!file.suffix().isEmpty())
                numbered += u'.' + file.suffix();
            target = Paths::Resolve(folder, numbered);
        }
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
// project and number (reportKey): none for a report the server does not
// send, which it has deleted. Raises when the server does not answer.
struct ServerCopy {
    std::shared_ptr<clsProblemReport> Report;
    bool Unread = false; // sent but not readable: it tells nothing
};
using Reports = QHash<QString, ServerCopy>;

QString reportKey(const Parts& p)
{
    return p.Subdir.toCaseFolded() + u'\\' + QString::number(p.Number);
}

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
            for (const qint32 n : it.value().mid(from, ReportBatch)) {
                numbers.Add(n);
                reports.insert(reportKey({subdir, n, {}}), {});
            }
            // Only blocks of this request's numbers, each under its own: one
            // under another number would settle another owed upload. A block
            // that cannot be read keeps every report it may be waiting.
            std::vector<QXFILE::UnreadReport> unread;
            for (const auto& report : ManageCache::GetAskedReports(*server, subdir, numbers, &unread))
                if (report)
                    reports[reportKey({subdir, report->Number, {}})].Report = report;
            for (const auto& u : unread)
                reports[reportKey({subdir, u.Number, {}})].Unread = true;
        }
    }
    return reports;
}

// What the user is told once at the end.
struct Told {
    QStringList Sent;
    QStringList Gone;     // the kept copy gone or changed
    QStringList Replaced; // another file stored under the name meanwhile
    QStringList Unlisted; // the report deleted, or no longer listing the file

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

// Each upload awaiting its save becomes owed when the server's report holds
// that save and lists it, and goes when it does not (an entry without its
// save, of an earlier version, by the listing alone); each owed one whose
// report no longer lists it goes, and is told. Only the entries of the
// names given when there are any.
void settle(const Reports& reports, Told& told, const QSet<QString>& only = {})
{
    for (const OwedWork::Entry& e : OwedWork::Read()) {
        if (e.What == OwedWork::Entry::Kind::Unlock || (!only.isEmpty() && !only.contains(e.Name.toCaseFolded())))
            continue;
        const Parts p = partsOf(e.Name);
        // Recorded since the reports were asked for, or not readable: it waits.
        const auto found = reports.constFind(reportKey(p));
        if (found == reports.constEnd() || found->Unread)
            continue;
        const bool listed = found->Report && lists(*found->Report, p.File);
        if (e.What == OwedWork::Entry::Kind::Awaiting) {
            // The name may be listed from before the save, which may not
            // have been made: its file is then no file of the report's.
            if (listed && (!e.Save.Known() || OwedUploads::HoldsTheSave(e.Save, *found->Report)))
                OwedUploads::OweAwaited(e.Name);
            else
                OwedUploads::NotSaved(e.Name);
        } else if (!listed) {
            // Sent now, the file would stand in a folder no report names, or
            // in a report given the number since.
            OwedUploads::Dropped(e.Name);
            told.Unlisted << describedWithCopy(e.Name, setAside(e.Name));
        }
    }
}

// Sends one owed file while the server holds under its name what it held
// when the work became owed; another save's file stored there since stays.
void send(const OwedWork::Entry& e, std::shared_ptr<clsWebInterface>& server, Told& told)
{
    if (!copyKept(e)) {
        OwedUploads::Dropped(e.Name);
        told.Gone << describedWithCopy(e.Name, setAside(e.Name));
        return;
    }
    bool replaced = OwedUploads::HeldOnServer(e.Name, server) != e.Held;
    if (replaced) {
        // This workstation's own send whose end was never recorded (a run
        // killed right after its swap) is no other save's.
        QFile copy(keptPath(e.Name));
        if (copy.open(QIODevice::ReadOnly) && ManageCache::ServerHolds(e.Name, copy, server)) {
            OwedUploads::Sent(e.Name);
            told.Sent << described(e.Name);
            return;
        }
    } else {
        // Asked again right before the swap: the upload takes a while.
        const bool swapped =
            Interface::UploadDbFile(e.Name, server, nullptr, Interface::UploadTarget::Whole, [&] {
                replaced = OwedUploads::HeldOnServer(e.Name, server) != e.Held;
                return replaced;
            });
        if (swapped) {
            OwedUploads::Sent(e.Name);
            told.Sent << described(e.Name);
            return;
        }
    }
    if (replaced) {
        OwedUploads::Dropped(e.Name);
        told.Replaced << describedWithCopy(e.Name, setAside(e.Name));
    }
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
        // Nothing else tells what the name holds. It goes into a line of the
        // record: no field separator, no line break.
        if (!UTIL::IsNumber(size) || date.size() < 3 || !date.startsWith(u'#') || !date.endsWith(u'#')
            || date.contains(u';') || date.contains(u'\r') || date.contains(u'\n'))
            Raise(ProgramErrorNumbers::ServerError, QStringLiteral("Error returned from server.") + CrLf + CrLf
                                                        + InetComm::HtmlToText(ServerReplyForms::IsError(size) ? size : date));
        return size + date;
    });
}

void OwedUploads::AwaitSave(const QString& name, qint64 size, const QByteArray& digest, const QString& held,
                            const OwedWork::SaveId& save)
{
    OwedWork::Add(OwedWork::Awaiting(name, size, digest, held, save));
}

QString OwedUploads::AwaitingCopy(const QString& name)
{
    const Parts p = partsOf(name);
    if (p.Number <= 0)
        return {};
    try {
        return Paths::Resolve(Settings().gstrDatabaseHome, p.Subdir + u'\\' + QString::fromLatin1(AwaitingFolder) + u'\\'
                                                               + QString::number(p.Number) + u'\\' + p.File);
    } catch (const VanError&) {
        return {};
    }
}

void OwedUploads::NotSaved(const QString& name)
{
    const QList<OwedWork::Entry> owed = OwedWork::Read();
    for (const OwedWork::Entry& e : owed)
        if (e.What == OwedWork::Entry::Kind::Awaiting && e.Name.compare(name, Qt::CaseInsensitive) == 0) {
            // Off the record first: a copy left behind is only a stray file.
            if (!OwedWork::Remove(e))
                return;
            if (const QString copy = awaitingCopyOf(e); !copy.isEmpty())
                QFile::remove(copy);
            return;
        }
}

bool OwedUploads::IsAwaiting(const QString& name)
{
    const QList<OwedWork::Entry> owed = OwedWork::Read();
    return std::any_of(owed.begin(), owed.end(), [&](const OwedWork::Entry& e) {
        return e.What == OwedWork::Entry::Kind::Awaiting && e.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QSet<QString> OwedUploads::OwedNames()
{
    QSet<QString> names;
    // Another running run's kept copies stay too.
    for (const OwedWork::Entry& e : OwedWork::ReadAll())
        if (e.What != OwedWork::Entry::Kind::Unlock)
            names.insert(e.Name.toCaseFolded());
    return names;
}

bool OwedUploads::OweAwaited(const QString& name)
{
    for (const OwedWork::Entry& e : OwedWork::Read())
        if (e.What == OwedWork::Entry::Kind::Awaiting && e.Name.compare(name, Qt::CaseInsensitive) == 0) {
            // The save is stored: its file takes the place of what the report
            // listed under the name before, first on disk, then in the record
            // (a run killed between finds the copy in its place by its digest).
            const QString place = keptPath(e.Name);
            const QString apart = e.Save.Known() ? AwaitingCopy(e.Name) : QString();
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
            OwedWork::Add(OwedWork::Upload(e.Name, e.Size, e.Digest, e.Held));
            return !e.Digest.isEmpty() && copyKept(OwedWork::Upload(e.Name, e.Size, e.Digest, e.Held));
        }
    return false;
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

void OwedUploads::Owe(const QString& name, qint64 size, const QByteArray& digest, const QString& held)
{
    OwedWork::Add(OwedWork::Upload(name, size, digest, held));
}

void OwedUploads::Sent(const QString& name)
{
    OwedWork::Remove(OwedWork::Upload(name, 0));
}

void OwedUploads::Dropped(const QString& name)
{
    OwedWork::Remove(OwedWork::Upload(name, 0));
}

bool OwedUploads::IsOwed(const QString& name)
{
    const QList<OwedWork::Entry> owed = OwedWork::Read();
    return std::any_of(owed.begin(), owed.end(), [&](const OwedWork::Entry& e) {
        return e.What == OwedWork::Entry::Kind::Upload && e.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

namespace {

// Settles and sends the attachments of the entries recorded (of the names
// given alone, when there are any); told says what became of them.
void settleAndSend(const QList<OwedWork::Entry>& recorded, std::shared_ptr<clsWebInterface>& server, Told& told,
                   const QSet<QString>& only = {})
{
    try {
        settle(reportsOf(recorded, server), told, only);
        // The waits run events: the record is read again.
        for (const OwedWork::Entry& e : OwedWork::Read()) {
            if (e.What != OwedWork::Entry::Kind::Upload || (!only.isEmpty() && !only.contains(e.Name.toCaseFolded())))
                continue;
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

} // namespace

void OwedUploads::SendOwed()
{
    // Not only while "Connected": after a lost connection the state stays
    // "Disconnected" until a timed update ends, and a synchronisation the
    // server answers sends what is owed.
    if (RunState().gstrConnectionState == ConnectionStates::Offline)
        return;
    const QList<OwedWork::Entry> recorded = OwedWork::Read();
    if (std::none_of(recorded.begin(), recorded.end(),
                     [](const OwedWork::Entry& e) { return e.What != OwedWork::Entry::Kind::Unlock; }))
        return;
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
        if (e.What == OwedWork::Entry::Kind::Unlock)
            return false;
        const Parts p = partsOf(e.Name);
        return p.Subdir.compare(subdir, Qt::CaseInsensitive) == 0 && wanted.contains(p.Number);
    };
    QList<OwedWork::Entry> recorded = OwedWork::Read();
    recorded.removeIf([&](const OwedWork::Entry& e) { return !ofThem(e); });
    if (recorded.isEmpty())
        return {};
    QSet<QString> only;
    for (const OwedWork::Entry& e : recorded)
        only.insert(e.Name.toCaseFolded());
    Told told;
    if (RunState().gstrConnectionState != ConnectionStates::Offline)
        settleAndSend(recorded, server, told, only);
    if (beforeTelling)
        beforeTelling();
    told.tell();
    QStringList left;
    for (const OwedWork::Entry& e : OwedWork::Read())
        if (ofThem(e))
            left << described(e.Name);
    return left;
}
