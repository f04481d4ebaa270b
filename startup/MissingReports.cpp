#include "startup/MissingReports.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/clsWebInterface.h"

namespace {

QString text(qint32 number, const QStringList& pairs = {})
{
    return Local::ResolveLocString(number, pairs);
}

// No answer at all: asking again in the same run only waits as long again.
bool serverLost(qint32 number)
{
    return number == ProgramErrorNumbers::NoReply || number == InetTransfer::ErrTransferFailed
        || number == InetTransfer::ErrRequestTimedOut || number == ProgramErrorNumbers::ProgramEnding;
}

} // namespace

MissingReports::MissingReports(const clsProjectConfiguration& project) : m_project(project)
{
}

MissingReports::Reading MissingReports::Fetch(qint32 number)
{
    Reading reading;
    if (!m_lost.isEmpty()) {
        reading.Why = m_lost;
        return reading;
    }
    if (RunState().gstrConnectionState == ConnectionStates::Offline) {
        reading.Why = text(10775);
        return reading;
    }
    InetComm::Reservation transport;
    if (!transport.held()) {
        reading.Why = text(3143);
        return reading;
    }
    try {
        reading.Report = Interface::FindProblemReportOnServer(number, m_project);
        if (reading.Report) {
            reading.What = Found::Fetched;
            return reading;
        }
        // A reply without the report (an empty one, a page) is no word that
        // it is gone: only the server's checksums saying it has none are.
        // An error answer to that look-up is told: this command is no
        // synchronisation, whose rule ends the program on one.
        const QString sums =
            Interface::MakeVantrelObjectInterface()->GetChecksums(m_project.Subdir(), number, 1, 1, true);
        if (sums == u"0000")
            reading.What = Found::Deleted;
        else if (ServerReplyForms::IsError(sums))
            reading.Why = text(10884, {QStringLiteral("$Answer"), sums.trimmed()});
        else
            reading.Why = text(10798);
    } catch (const VanError& e) {
        reading.Why = e.Description;
        if (serverLost(e.Number))
            m_lost = e.Description;
    }
    return reading;
}

std::shared_ptr<clsProblemReport> MissingReports::ReadListed(qint32 number, const clsProjectConfiguration& project,
                                                             const QString& title)
{
    bool missing = false;
    auto report = ReadCached(number, project, title, missing);
    return missing ? FetchListed(number, project, title) : report;
}

std::shared_ptr<clsProblemReport> MissingReports::ReadCached(qint32 number, const clsProjectConfiguration& project,
                                                             const QString& title, bool& missing)
{
    missing = false;
    const QString dbPath = project.MdbPathname();
    // Held by another process, the read would wait out the engine's
    // time-out: the user is asked, and Cancel reads nothing.
    if (!HeldDatabase::AskWhileHeld(dbPath, project.Name))
        return nullptr;
    if (!Mutex::MutexLockOrWarn(dbPath, title))
        return nullptr;
    Mutex::MutexGuard lock(dbPath);
    try {
        return ClientSubs::GetProblemReport(number, project);
    } catch (const VanError& e) {
        if (e.Number != DbErr::NoCurrentRecord)
            throw;
    }
    missing = true;
    return nullptr;
}

std::shared_ptr<clsProblemReport> MissingReports::FetchListed(qint32 number, const clsProjectConfiguration& project,
                                                              const QString& title)
{
    // Asked of the server without the database's lock: a synchronisation may
    // write meanwhile.
    MissingReports missing(project);
    const Reading reading = missing.Fetch(number);
    if (reading.What == Found::Fetched)
        return reading.Report;
    Tell(reading, number, title);
    return nullptr;
}

void MissingReports::Tell(const Reading& reading, qint32 number, const QString& title)
{
    const QStringList pairs{QStringLiteral("$QxNumber"), QString::number(number)};
    const QString told = reading.What == Found::Deleted ? text(10770, pairs) : WithWhy(text(5387, pairs), reading.Why);
    UserPrompt::current().msgBox(told, Vb::vbOKOnly | Vb::vbExclamation, title);
}

QString MissingReports::WithWhy(const QString& told, const QString& why)
{
    return why.isEmpty() ? told : told + QStringLiteral("\r\n\r\n") + why;
}
