#include "output/REPORTS.h"

#include "core/Local.h"
#include "core/MSG.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "output/PrintControl.h"
#include "output/PrintQx.h"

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
        for (qint32 row = first; row <= last; ++row) {
            QCoreApplication::processEvents();
            // Ended between two reports, as Stop ends it; but what was
            // printed is no whole list, and is not kept as one.
            if (list.Cut && list.Cut()) {
                cut = true;
                break;
            }
            // A list run again meanwhile may have fewer rows.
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
            PrintQx::PrintProblemReport(VSPrinter1, number, udtProject);
        }
        MSG::ShowProgressMessage(QString(), QString());
        prompt.waitPointer(false);
        waiting = false;
        if (cut)
            run.Cut();
        else
            run.Finish();
    } catch (VanError& e) {
        if (waiting)
            prompt.waitPointer(false);
        MSG::ShowProgressMessage(QString(), QString());
        e.prependSource(QStringLiteral("Reports:PrintProblemsInList "));
        throw;
    }
}
