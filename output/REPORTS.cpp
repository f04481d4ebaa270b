#include "output/REPORTS.h"

#include "cache/DbErr.h"
#include "core/Local.h"
#include "core/MSG.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "output/PrintControl.h"
#include "output/PrintQx.h"
#include "startup/ManageCache.h"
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
        QList<qint32> deleted;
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
            try {
                PrintQx::PrintProblemReport(VSPrinter1, number, udtProject);
            } catch (const VanError& e) {
                // Deleted since the run began (by this user, another
                // window's synchronisation): the others are printed.
                if (e.Number != DbErr::NoCurrentRecord)
                    throw;
                deleted << number;
            }
        }
        MSG::ShowProgressMessage(QString(), QString());
        prompt.waitPointer(false);
        waiting = false;
        if (cut)
            run.Cut();
        else
            run.Finish();
        if (!deleted.isEmpty() && !ProgramEnd::Ending())
            prompt.msgBox(Local::ResolveLocString(10723, {QStringLiteral("$QxNumbers"), ManageCache::NumberRuns(deleted)}),
                          Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(7902));
    } catch (VanError& e) {
        if (waiting)
            prompt.waitPointer(false);
        MSG::ShowProgressMessage(QString(), QString());
        e.prependSource(QStringLiteral("Reports:PrintProblemsInList "));
        throw;
    }
}
