#include "startup/OwedUploads.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/OwedWork.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// "Problem report 12 (DEMO): notes.txt" for "DEMO\Attachments\12\notes.txt".
QString described(const QString& name)
{
    const QStringList parts = name.split(u'\\');
    if (parts.size() != 4 || parts[1].compare(QLatin1String("Attachments"), Qt::CaseInsensitive) != 0)
        return name;
    return Local::ResolveLocString(10323, {QStringLiteral("$QxNumber"), parts[2], QStringLiteral("$Project"), parts[0],
                                           QStringLiteral("$FileName"), parts[3]});
}

// The kept copy, when it is still the file recorded.
bool copyKept(const OwedWork::Entry& owed)
{
    try {
        const QFileInfo copy(Paths::Resolve(Settings().gstrDatabaseHome, owed.Name));
        return copy.isFile() && !copy.isSymLink() && copy.size() == owed.Size;
    } catch (const VanError&) {
        return false;
    }
}

// The number of the report an attachment's name is under; 0 for no such name.
qint32 reportNumber(const QString& name)
{
    const QStringList parts = name.split(u'\\');
    if (parts.size() != 4 || parts[1].compare(QLatin1String("Attachments"), Qt::CaseInsensitive) != 0)
        return 0;
    bool number = false;
    const qint32 n = parts[2].toInt(&number);
    return number && n > 0 ? n : 0;
}

// Each upload awaiting its save becomes owed when the server's report lists
// it and goes when it does not; while the server does not answer, it waits.
void settleAwaiting(std::shared_ptr<clsWebInterface>& server)
{
    for (const OwedWork::Entry& e : OwedWork::Read()) {
        if (e.What != OwedWork::Entry::Kind::Awaiting)
            continue;
        const qint32 number = reportNumber(e.Name);
        if (number == 0) {
            OwedUploads::NotSaved(e.Name);
            continue;
        }
        const QString subdir = e.Name.section(u'\\', 0, 0);
        const QString file = e.Name.section(u'\\', 3);
        bool listed = false;
        try {
            if (!server)
                server = Interface::MakeVantrelObjectInterface();
            Collection<qint32> numbers;
            numbers.Add(number);
            for (const auto& report : ManageCache::GetProblemReports(*server, subdir, numbers))
                if (report && report->Number == number)
                    for (const auto& attachment : report->Attachments)
                        listed = listed || (attachment && attachment->Filename().compare(file, Qt::CaseInsensitive) == 0);
        } catch (const VanError& error) {
            if (error.Number == ProgramErrorNumbers::ProgramEnding)
                throw;
            ErrorLog::LogError(error.Number, QStringLiteral("OwedUploads:SendOwed ") + error.Source, error.Description);
            return;
        }
        if (listed)
            OwedWork::Add(OwedWork::Upload(e.Name, e.Size));
        else
            OwedUploads::NotSaved(e.Name);
    }
}

} // namespace

void OwedUploads::AwaitSave(const QString& name, qint64 size)
{
    OwedWork::Add(OwedWork::Awaiting(name, size));
}

void OwedUploads::NotSaved(const QString& name)
{
    const QList<OwedWork::Entry> owed = OwedWork::Read();
    for (const OwedWork::Entry& e : owed)
        if (e.What == OwedWork::Entry::Kind::Awaiting && e.Name.compare(name, Qt::CaseInsensitive) == 0) {
            // Off the record first: a copy left behind is only a stray file.
            if (!OwedWork::Remove(e))
                return;
            try {
                QFile::remove(Paths::Resolve(Settings().gstrDatabaseHome, e.Name));
            } catch (const VanError&) {
            }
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

void OwedUploads::Owe(const QString& name, qint64 size)
{
    OwedWork::Add(OwedWork::Upload(name, size));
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

void OwedUploads::SendOwed()
{
    if (RunState().gstrConnectionState != ConnectionStates::Connected)
        return;
    const QList<OwedWork::Entry> recorded = OwedWork::Read();
    if (std::none_of(recorded.begin(), recorded.end(),
                     [](const OwedWork::Entry& e) { return e.What != OwedWork::Entry::Kind::Unlock; }))
        return;
    InetComm::Reservation transport;
    if (!transport.held())
        return;
    std::shared_ptr<clsWebInterface> server;
    settleAwaiting(server);
    QList<OwedWork::Entry> owed;
    for (const OwedWork::Entry& e : OwedWork::Read())
        if (e.What == OwedWork::Entry::Kind::Upload)
            owed << e;
    QStringList sent;
    QStringList gone;
    for (const OwedWork::Entry& e : owed) {
        if (!copyKept(e)) {
            gone << described(e.Name);
            Dropped(e.Name);
            continue;
        }
        try {
            if (Interface::UploadDbFile(e.Name, server)) {
                Sent(e.Name);
                sent << described(e.Name);
            }
        } catch (const VanError& error) {
            if (error.Number == ProgramErrorNumbers::ProgramEnding)
                throw;
            // Still owed: the next synchronisation sends it again.
            ErrorLog::LogError(error.Number, QStringLiteral("OwedUploads:SendOwed ") + error.Source, error.Description);
            break;
        }
    }
    transport.release();
    QString told;
    if (!sent.isEmpty())
        told += Local::ResolveLocString(10321) + CrLf + sent.join(CrLf);
    if (!gone.isEmpty())
        told += (told.isEmpty() ? QString() : CrLf + CrLf) + Local::ResolveLocString(10322) + CrLf + gone.join(CrLf);
    if (!told.isEmpty())
        UserPrompt::current().msgBox(told, Vb::vbOKOnly | (gone.isEmpty() ? Vb::vbInformation : Vb::vbExclamation),
                                     Local::ResolveLocString(10320));
}
