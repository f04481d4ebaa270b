// Loading a report for an action under the server's record lock, named by the
// project subdirectory and the report number, and giving the lock back.
#include "ui/report/frmProblemReport.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/ClientSubs_Status.h"
#include "startup/Interface.h"
#include "startup/OwedUnlocks.h"
#include "startup/clsWebInterface.h"

namespace {

QString text(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Every save adds to a report's history and dates it.
bool savedSince(const clsProblemReport& shown, const clsProblemReport& now)
{
    return now.Transactions.Count() != shown.Transactions.Count() || now.ModDate != shown.ModDate;
}

} // namespace

QString frmProblemReport::RecordLockName(qint32 lngQxNumber) const
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet);
    return m_projectConfiguration->Subdir() + u'\\' + QString::number(lngQxNumber);
}

std::shared_ptr<clsProblemReport> frmProblemReport::GetLockAndLoadQx(
    qint32 vntQxNumber, const std::shared_ptr<clsProjectConfiguration>& project, bool& blnLockSucceeded)
{
    return withErrorTag("frmProbRpt:GetLockAndLoadQx ", [&] {
        if (!project)
            Raise(VbErr::ObjectNotSet);
        std::shared_ptr<clsProblemReport> result;
        {
            // The transport, then the database; both are given back in the
            // reverse order on every way out, and only by this scope. While the
            // lock dialog waits for the user, both are still held.
            InetComm::Reservation transport(InetComm::Reservation::Ask::WithTryAgainMessage,
                                             text(9923) + u' ' + QString::number(vntQxNumber));
            if (transport.held()) {
                // A lock this window kept, its unlock not sent before, goes first.
                if (m_lockedQxNumber != 0 && m_lockedQxNumber != vntQxNumber)
                    UnlockQxFile(m_lockedQxNumber, nullptr);
                const QString database = project->MdbPathname();
                if (Mutex::MutexLockOrWarn(database, text(9923))) {
                    Mutex::MutexGuard databaseLock(database);
                    const auto show = [&](const std::shared_ptr<clsProblemReport>& report) {
                        CopyQxToForm(report);
                        UpdateQxListItem(*report);
                        result = report;
                    };
                    if (const auto report = Interface::GetProblemReportFromServer(vntQxNumber, *project)) {
                        // Fetched and shown first: it stays shown whatever the lock gives.
                        show(report);
                        std::shared_ptr<clsWebInterface> server;
                        int tries = 0;
                        blnLockSucceeded = LockQxFile(vntQxNumber, server, &tries);
                        // Another holder may have saved while the lock was
                        // waited for, by the user or for a slow answer: the
                        // copy shown would undo that save.
                        if (blnLockSucceeded) {
                            const auto now = Interface::GetProblemReportFromServer(vntQxNumber, *project);
                            if (now && (tries > 1 || savedSince(*report, *now)))
                                show(now);
                        }
                    }
                }
            }
        }
        ClientSubs::StatusBarMessage(QString());
        return result;
    });
}

bool frmProblemReport::LockQxFile(qint32 vntQxNumber, std::shared_ptr<clsWebInterface>& svr, int* tries)
{
    return withErrorTag("frmProbRpt:LockQxFile ", [&] {
        const QString name = RecordLockName(vntQxNumber);
        // On the record from the request on: a lock the program's end or a
        // kill leaves goes back at the next start.
        const bool locked = OwedUnlocks::Request(name, [&] { return lockLoop(vntQxNumber, svr, tries); });
        if (locked) {
            // The window's from now on; the request's hold has ended.
            setLockedQxNumber(vntQxNumber);
            OwedUnlocks::Released(name);
        }
        return locked;
    });
}

bool frmProblemReport::lockLoop(qint32 vntQxNumber, std::shared_ptr<clsWebInterface>& svr, int* tries)
{
    UserPrompt& prompt = UserPrompt::current();
    for (;;) {
        if (tries)
            ++*tries;
        const QString name = RecordLockName(vntQxNumber);
        ClientSubs::StatusBarMessage(text(9920));
        if (!svr)
            svr = Interface::MakeVantrelObjectInterface();
        const QString reply = svr->LockDbFile(name, Settings().gstrUserName);
        ClientSubs::StatusBarMessage(QString());
        if (reply == u"success")
            return true;
        const QString number = QString::number(vntQxNumber);
        if (ServerReplyForms::IsError(reply)) {
            // The server could not take the lock: the user learns why.
            prompt.msgBox(Local::ResolveLocString(5556, {QStringLiteral("$QxNumber"), number}) + QStringLiteral("\r\n\r\n")
                              + reply,
                          Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(5538, {QStringLiteral("$QxNumber"), number}));
            return false;
        }
        // Someone else holds it; the reply says who.
        const int answer = prompt.msgBox(reply, Vb::vbAbortRetryIgnore,
                                         Local::ResolveLocString(5538, {QStringLiteral("$QxNumber"), number}));
        if (answer == Vb::vbRetry)
            continue;
        if (answer != Vb::vbIgnore)
            return false;
        if (prompt.msgBox(text(5536), Vb::vbYesNo | Vb::vbQuestion, text(5537)) != Vb::vbYes)
            return false;
        svr->UnlockDbFile(name);
    }
}

bool frmProblemReport::UnlockQxFile(qint32 vntQxNumber, std::shared_ptr<clsWebInterface> svr)
{
    return withErrorTag("frmProbRpt:UnlockQxFile ", [&] {
        // A new report was never locked.
        if (vntQxNumber == 0)
            return true;
        const QString name = RecordLockName(vntQxNumber);
        ClientSubs::StatusBarMessage(text(9924));
        if (!svr)
            svr = Interface::MakeVantrelObjectInterface();
        const bool unlocked = svr->UnlockDbFile(name);
        ClientSubs::StatusBarMessage(QString());
        if (unlocked && vntQxNumber == m_lockedQxNumber)
            setLockedQxNumber(0);
        return unlocked;
    });
}

void frmProblemReport::setLockedQxNumber(qint32 number, bool owed)
{
    if (number == m_lockedQxNumber)
        return;
    if (number != 0)
        OwedUnlocks::Holding(RecordLockName(number));
    if (m_lockedQxNumber != 0) {
        const QString name = RecordLockName(m_lockedQxNumber);
        // One not given back before another is taken is owed too.
        if (owed || number != 0)
            OwedUnlocks::Owe(name);
        OwedUnlocks::Released(name);
    }
    m_lockedQxNumber = number;
}

void frmProblemReport::OweRecordLock() noexcept
{
    try {
        setLockedQxNumber(0, true);
    } catch (const VanError& e) {
        ErrorLog::LogError(e.Number, QStringLiteral("frmProbRpt:OweRecordLock ") + e.Source, e.Description);
    } catch (...) {
    }
}

void frmProblemReport::GiveBackRecordLock() noexcept
{
    if (m_lockedQxNumber == 0)
        return;
    try {
        InetComm::Reservation transport;
        if (!transport.held())
            return;
        UnlockQxFile(m_lockedQxNumber, nullptr);
    } catch (const VanError& e) {
        // Another user can still break it through the lock dialog.
        ErrorLog::LogError(e.Number, e.Source, e.Description);
    } catch (...) {
    }
}
