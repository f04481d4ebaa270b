// Deleting the selected report: on the server, then in the project's cache.
#include "ui/list/frmProblemList.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "core/ErrorLog.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/Privileges.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "ui/list/rules/ReportDeletion.h"

#include <QAction>

void frmProblemList::connectGotoAndDelete()
{
    QAction* gotoItem = itemNamed(QStringLiteral("mnuViewGoto"));
    gotoItem->setEnabled(true);
    connect(gotoItem, &QAction::triggered, this, [this] { mnuViewGoto_Click(); });
    for (const char* name : {"mnuDelete", "mnuEditPopUpDelete"})
        connect(itemNamed(QString::fromLatin1(name)), &QAction::triggered, this, [this] { mnuDelete_Click(); });
}

void frmProblemList::mnuDelete_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuDelete_Click ", [&] {
        if (!Privileges::DeletePrivilege(&ProjectUserPrivileges)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5340), Vb::vbOKOnly | Vb::vbCritical,
                                         Local::ResolveLocString(5341));
            return;
        }
        if (mlngQxNumber > 0)
            DeleteProblemReport(mlngQxNumber);
    });
}

void frmProblemList::DeleteProblemReport(qint32 number)
{
    // A close asked for while the server deletes (the last window's ends the
    // program) waits until the cache has followed the server.
    const CommandRun run(*this);
    bool deleted = false;
    withErrorTag("frmProblemList:DeleteProblemReport ", [&] {
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const clsProjectConfiguration& project = *m_projectConfiguration;
        const QString title = Local::ResolveLocString(5400);
        const int answer = UserPrompt::current().msgBox(
            Local::ResolveLocString(5399, {QStringLiteral("$QxNumber"), QString::number(number)}),
            Vb::vbYesNo | Vb::vbQuestion, title);
        if (answer == Vb::vbYes) {
            QString reply;
            {
                // The request waits for the server while events run: no other
                // command may send one meanwhile.
                InetComm::Reservation inet(InetComm::Reservation::Ask::WithTryAgainMessage, title);
                if (!inet.held())
                    return;
                reply = Interface::MakeVantrelObjectInterface()->DeleteProblemReport(project.Subdir(), number);
            }
            if (reply != u"success") {
                UserPrompt::current().msgBox(InetComm::HtmlToText(reply), Vb::vbOKOnly | Vb::vbExclamation,
                                             Local::ResolveLocString(9911));
                return;
            }
            // Gone from the server: what stays here the next synchronisation
            // removes. A cache in use now is left to it, and the user is told
            // that the report is deleted all the same.
            const QString dbPath = project.MdbPathname();
            const auto inUse = [&] {
                UserPrompt::current().msgBox(
                    Local::ResolveLocString(10141, {QStringLiteral("$QxNumber"), QString::number(number)}),
                    Vb::vbOKOnly | Vb::vbInformation, title);
            };
            if (!Mutex::MutexTryLock(dbPath)) {
                inUse();
                return;
            }
            QStringList files;
            {
                Mutex::MutexGuard lock(dbPath);
                // Held by another process, the write would wait out the
                // engine's time-out and fail: told the same way at once.
                if (HeldDatabase::IsHeldForWriting(dbPath)) {
                    lock.release();
                    inUse();
                    return;
                }
                try {
                    files = ReportDeletion::DeleteFromProjectDb(project, number);
                } catch (const VanError& e) {
                    // Listed, and never written here (a save whose local
                    // write failed): there is nothing here to delete.
                    if (e.Number != DbErr::NoCurrentRecord)
                        throw;
                }
            }
            deleted = true;
            try {
                ReportDeletion::RemoveAttachmentFiles(ReportDeletion::AttachmentFolder(project, number), files);
            } catch (const VanError&) {
                // the files stay; nothing to tell
            }
        }
        // A list closed, or about to close, is not run again.
        if (!deleted && !m_unloaded && !CloseAsked())
            DoQueryView(m_currentQuery, m_currentView);
    });
    if (deleted && !m_unloaded && !CloseAsked()) {
        try {
            DoQueryView(m_currentQuery, m_currentView);
        } catch (const VanError&) {
            // the list stays as the failed run left it
        }
    }
}
