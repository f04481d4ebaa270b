/*
 * Prints one problem report on a print control, with a wait pointer and a progress message around
 * the work. Number 0 is answered with a message before anything starts. Both the normal path and
 * the VanError handler clear the progress message and restore the pointer.
 */
#include "output/ClientSubs_Print.h"

#include "core/Local.h"
#include "core/MSG.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "output/PrintControl.h"
#include "output/PrintQx.h"

void ClientSubs::PrintProblemCommand(PrintControl& VSPrinter1, qint32 lngQxNumber,
                                     const clsProjectConfiguration& udtProject)
{
    UserPrompt& prompt = UserPrompt::current();
    // Tells the handler whether the wait pointer is on; a busy control raises before it is set,
    // and then there is nothing to restore.
    bool waiting = false;
    if (lngQxNumber == 0) {
        prompt.msgBox(Local::ResolveLocString(6923), Vb::vbOKOnly, QString());
        return;
    }
    try {
        // A second print on the same control while one runs would mix documents.
        if (VSPrinter1.IsBusy())
            Raise(PrintControl::ErrBusy, QStringLiteral("The print control is already printing."));
        PrintControl::Run run(VSPrinter1);
        prompt.waitPointer(true);
        waiting = true;
        // Its answer is not looked at: the one report is printed to its end.
        MSG::ShowProgressMessage(Local::ResolveLocString(6921, {QStringLiteral("$QxNumber"), QString::number(lngQxNumber)}),
                                 Local::ResolveLocString(3001));
        // A report the local database lacks is read from the server.
        MissingReports missing(udtProject);
        // A report can fail to print without an exception; the result then holds what Tell shows
        // once the run is finished.
        const auto notPrinted = PrintQx::PrintProblemReport(VSPrinter1, lngQxNumber, udtProject, &missing);
        MSG::ShowProgressMessage(QString(), QString());
        prompt.waitPointer(false);
        waiting = false;
        run.Finish();
        if (notPrinted)
            MissingReports::Tell(*notPrinted, lngQxNumber, Local::ResolveLocString(5411));
    } catch (VanError& e) {
        if (waiting)
            prompt.waitPointer(false);
        MSG::ShowProgressMessage(QString(), QString());
        // Printer and busy errors end here with a message. Others go on to the caller, and as the
        // error is caught by reference, the rethrown one carries the added source text.
        if (e.Number == PrintControl::ErrPrinter || e.Number == PrintControl::ErrBusy) {
            prompt.msgBox(Local::ResolveLocString(e.Number == PrintControl::ErrPrinter ? 5375 : 6920),
                          Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(5376));
            return;
        }
        e.prependSource(QStringLiteral("ClientSubs:PrintProblemCommand "));
        throw;
    }
}
