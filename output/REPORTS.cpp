#include "output/REPORTS.h"

#include "core/Local.h"
#include "core/MSG.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "output/PrintControl.h"
#include "output/PrintQx.h"
#include "startup/ManageCache.h"
#include "startup/MissingReports.h"
#include "startup/ProgramEnd.h"

#include <QCoreApplication>

#include <cmath>

void REPORTS::PrintProblemsInList(PrintControl& VSPrinter1, const clsProjectConfiguration& udtProject,
                                  const ListRows& list)
{
    UserPrompt& prompt = UserPrompt::current();
    bool waiting = false;
    try {
        if (VSPrinter1.IsBusy())
            Raise(PrintControl::ErrBusy, QStringLiteral("The print control is already printing."));
        PrintControl::Run run(VSPrinter1);
        prompt.waitPointer(true);
        waiting = true;
        const qint32 first = list.FixedRows == 1 ? 1 : 0;
        // Lists hold far more rows than a 16-bit counter reaches.
        const qint32 last = list.Rows() - 1;
        bool cut = false;
        // Reports listed that the local database lacks are read from the server.
        MissingReports missing(udtProject);
        QList<qint32> deleted, notRead;
        QString why;
        for (qint32 row = first; row <= last; ++row) {
            QCoreApplication::processEvents();
            // Ended between two reports, as Stop ends it; but what was
            // printed is no whole list, and is not kept as one.
            if (list.Cut && list.Cut()) {
                cut = true;
                break;
            }
            // The window gone meanwhile.
            if (row >= list.Rows())
                break;
            const double value = std::nearbyint(UTIL::Val(list.NumberText(row)));
            if (!(value >= -2147483648.0 && value <= 2147483647.0))
                Raise(VbErr::Overflow);
            const qint32 number = qint32(value);
            const QString answer = MSG::ShowProgressMessage(
                Local::ResolveLocString(5519) + u' ' + QString::number(number), Local::ResolveLocString(8300));
            if (answer == u"Cancel") {
                // The progress window closed by the program's end is no Stop.
                cut = list.Cut && list.Cut();
                break;
            }
            // Deleted since the run began (by this user, another window's
            // synchronisation), or not to be read: the others are printed.
            bool cancelled = false;
            const auto reading = PrintQx::PrintProblemReport(VSPrinter1, number, udtProject, &missing, &cancelled);
            // Cancelled while the database is held: what was printed is cut, as by Stop.
            if (cancelled) {
                cut = true;
                break;
            }
            if (reading) {
                if (reading->What == MissingReports::Found::Deleted)
                    deleted << number;
                else {
                    notRead << number;
                    if (why.isEmpty())
                        why = reading->Why;
                }
            }
        }
        MSG::ShowProgressMessage(QString(), QString());
        prompt.waitPointer(false);
        waiting = false;
        if (cut)
            run.Cut();
        else
            run.Finish();
        QStringList told;
        for (const auto& [numbers, text] : {std::pair{&deleted, 10723}, std::pair{&notRead, 10774}})
            if (!numbers->isEmpty())
                told << Local::ResolveLocString(text, {QStringLiteral("$QxNumbers"), ManageCache::NumberRuns(*numbers)});
        if (!told.isEmpty() && !ProgramEnd::Ending())
            prompt.msgBox(MissingReports::WithWhy(told.join(QStringLiteral("\r\n\r\n")), why),
                          Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(7902));
    } catch (VanError& e) {
        if (waiting)
            prompt.waitPointer(false);
        MSG::ShowProgressMessage(QString(), QString());
        e.prependSource(QStringLiteral("Reports:PrintProblemsInList "));
        throw;
    }
}
