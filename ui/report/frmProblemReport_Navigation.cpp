// The commands of view mode that change which report the window shows (Next
// and Previous through the parent list, Goto by number) and printing the
// report shown.
#include "ui/report/frmProblemReport.h"

#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "output/PrintControl.h"
#include "output/WindowPrinter.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/MissingReports.h"
#include "model/GotoNumber.h"
#include "ui/report/rules/ReportNavigation.h"

#include <QAction>

namespace {

// The grid addresses its header as row 0 whether it is shown or not.
constexpr qint32 FixedRows = 1;

// The pairs alternate placeholder and value, as in "$QxNumber" followed by the number's text.
QString text(qint32 number, const QStringList& pairs = {})
{
    return Local::ResolveLocString(number, pairs);
}

// The report number of a list row.
qint32 numberOfRow(const IParentListWindow& list, qint32 row)
{
    // The range is tested while the value is still a double, because converting one that doesn't
    // fit a qint32 is undefined. 2147483647 passes and 2147483648 raises Overflow. The test is
    // negated so that a NaN, which fails every comparison, is refused as well. A fraction is cut
    // off by the cast: 12.7 gives 12.
    const double value = UTIL::Val(list.ListedNumberText(row));
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        Raise(VbErr::Overflow);
    return qint32(value);
}

// The answer is quoted as text, since a number that overflowed has no value to show. An icon of 0
// leaves the message box without one.
void refuseGotoNumber(const QString& answer, int icon)
{
    UserPrompt::current().msgBox(text(5385, {QStringLiteral("$QxNumber"), answer}), Vb::vbOKOnly | icon, text(5386));
}

} // namespace

void frmProblemReport::DetachFromParent()
{
    // Cleared first, because EnableNavigation reads ParentForm to decide whether the steps stay.
    ParentForm = nullptr;
    EnableNavigation();
}

// Works one way only: it disables the toolbar buttons and menu items together when no steps are
// available, and otherwise leaves them as they are. Nothing here enables them again.
void frmProblemReport::EnableNavigation()
{
    if (ReportNavigation::StepsAvailable(ParentForm != nullptr))
        return;
    for (const char* key : {"Next", "Previous"})
        tlbViewButton(QString::fromLatin1(key))->setEnabled(false);
    for (const char* item : {"mnuViewNext", "mnuViewPrevious"})
        itemNamed(QString::fromLatin1(item))->setEnabled(false);
}

void frmProblemReport::ButtonNext()
{
    withErrorTag("frmProblemReport:ButtonNext ", [&] { StepThroughList(+1); });
}

void frmProblemReport::ButtonPrevious()
{
    withErrorTag("frmProblemReport:ButtonPrevious ", [&] { StepThroughList(-1); });
}

// Only the sign of direction counts: above 0 steps to the next row, anything else to the previous
// one.
void frmProblemReport::StepThroughList(int direction)
{
    // Without its list the window has no rows to step through.
    if (!ParentForm || !mblnViewMode)
        return;
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet);
    // This copy of the shared pointer keeps the configuration alive for the whole step, even if
    // the member changes while events run.
    const std::shared_ptr<clsProjectConfiguration> configuration = m_projectConfiguration;
    const clsProjectConfiguration& project = *configuration;
    IParentListWindow& rows = *ParentForm;
    const qint32 last = rows.SelectedRow();
    const qint32 target = direction > 0 ? ReportNavigation::NextRow(rows.ListedRows(), last, FixedRows)
                                        : ReportNavigation::PreviousRow(last, FixedRows);
    // A negative target means there is no row to step to. Neither the list nor the current number
    // has been touched yet, so there is nothing to put back.
    if (target < 0) {
        UserPrompt::current().msgBox(text(direction > 0 ? 5583 : 5584), Vb::vbOKOnly | Vb::vbInformation, QString());
        return;
    }

    // The list and the window stay in step: when no report comes, the list's
    // row goes back to the report the window still shows.
    const qint32 keptRow = rows.CurrentRow();
    const qint32 keptNumber = mlngCurrentQxNumber;
    const ParentListPointer list = ParentForm;
    // Shared by the quiet way out and the failing one. The number is restored before the list is
    // called, so it is right again even if selecting the row throws.
    const auto putBack = [&] {
        mlngCurrentQxNumber = keptNumber;
        if (list)
            list->SelectRow(keptRow);
    };
    // Selecting the row and reading its number are inside the try too, so a listed number that
    // overflows also moves the list back.
    try {
        rows.SelectRow(target);
        mlngCurrentQxNumber = numberOfRow(rows, target);
        // A report the local database lacks is asked of the server, whose
        // wait lets events run: a close asked for meanwhile waits.
        const CommandRun run(*this);
        const std::shared_ptr<clsProblemReport> report =
            MissingReports::ReadListed(mlngCurrentQxNumber, project, text(9928));
        // A close asked for during the wait drops even a report that did arrive, and the window
        // keeps the one it had.
        if (!report || CloseAsked()) {
            putBack();
            return;
        }
        CopyQxToForm(report);
        UpdateQxListItem(*report);
    } catch (...) {
        putBack();
        // Rethrown once the row is back, so the error still reaches withErrorTag in ButtonNext or
        // ButtonPrevious.
        throw;
    }
}

void frmProblemReport::ButtonGoto()
{
    const QString tag = QStringLiteral("frmProblemReport:ButtonGoto ");
    // The answer and the wait pointer live outside the try because the handlers quote the one and
    // end the other.
    QString answer;
    std::optional<WaitPointer> wait;
    try {
        if (!mblnViewMode)
            return;
        const std::optional<QString> typed = UserPrompt::current().inputBox(text(5383), text(5384), QString());
        // Cancel and an empty answer both end the command without a message. An answer of blanks
        // alone is not empty here and goes on to be read as a number.
        if (!typed || typed->isEmpty())
            return;
        // Set before the number is read, so the Overflow handler has the text to quote.
        answer = UTIL::TrimBlanks(*typed);
        const GotoNumber::Reading reading = GotoNumber::ReadDecimal(*typed);
        if (reading.outcome == GotoNumber::Outcome::Overflow)
            Raise(VbErr::Overflow);
        if (reading.outcome == GotoNumber::Outcome::OutOfRange) {
            refuseGotoNumber(answer, 0);
            return;
        }
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const clsProjectConfiguration& project = *m_projectConfiguration;
        const qint32 number = reading.number;
        // Started only after the input box has closed, and reset before each message below. The
        // early returns end it through its destructor.
        wait.emplace();

        // The list shows the report's row before the report is read.
        const ParentListPointer list = ParentForm;
        // Remembers whether the list had a row for this number; ShowGotoRow needs it once the
        // report is read. Without a list it is false.
        const bool listed = list && list->SelectGotoRow(number);

        std::shared_ptr<clsProblemReport> report;
        const QString dbPath = project.MdbPathname();
        if (!HeldDatabase::AskWhileHeld(dbPath, project.Name))
            return;
        if (Mutex::MutexLockOrWarn(dbPath, text(5386))) {
            // Releases the database at the end of this block, before the form is filled or a
            // message waits for the user.
            Mutex::MutexGuard lock(dbPath);
            report = ClientSubs::GetProblemReport(number, project);
        }
        if (!report) {
            wait.reset();
            refuseGotoNumber(answer, 0);
            return;
        }
        CopyQxToForm(report);
        if (list)
            list->ShowGotoRow(*report, listed);
        SetCaption(text(5388, {QStringLiteral("$ProjectName"), project.Name, QStringLiteral("$QxNumber"),
                               QString::number(number)}));
    } catch (const VanError& e) {
        wait.reset();
        // Numbers too large for ReadDecimal arrive here, and are refused with an exclamation icon;
        // those merely out of range were refused above without one.
        if (e.Number == VbErr::Overflow)
            refuseGotoNumber(answer, Vb::vbExclamation);
        else if (e.Number == DbErr::NoCurrentRecord)
            UserPrompt::current().msgBox(text(5387, {QStringLiteral("$QxNumber"), answer}),
                                         Vb::vbOKOnly | Vb::vbExclamation, text(5386));
        else
            ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description, text(8000));
    } catch (const std::exception& e) {
        wait.reset();
        ErrorLog::DisplayError(VbErr::InternalError, tag, QString::fromLocal8Bit(e.what()), text(8000));
    }
}

void frmProblemReport::mnuViewNext_Click()
{
    ButtonNext();
}

void frmProblemReport::mnuViewPrevious_Click()
{
    ButtonPrevious();
}

void frmProblemReport::mnuViewGoto_Click()
{
    ButtonGoto();
}

// ---------------------------------------------------------------- printing

WindowPrinter& frmProblemReport::Printing()
{
    // Made on first use and then kept, so printing and printer setup work on the same
    // WindowPrinter.
    if (!m_printing)
        m_printing = std::make_shared<WindowPrinter>(this);
    return *m_printing;
}

PrintControl& frmProblemReport::VSPrinter1()
{
    return Printing().Control();
}

void frmProblemReport::ButtonPrint()
{
    // Declared outside EndOfChain, so the run lasts until any error has been dealt with there.
    const CommandRun run(*this);
    ErrorLog::EndOfChain(
        "frmProblemReport:ButtonPrint ",
        [&] {
            if (!m_projectConfiguration)
                Raise(VbErr::ObjectNotSet);
            // Without a printer the user is told so and nothing is printed.
            Printing().PrintProblem(mvntQxNumber.value_or(0), *m_projectConfiguration);
        },
        text(8000));
}

bool frmProblemReport::PrintRunning() const
{
    // Asks the member directly instead of calling Printing(), which would create a printer just to
    // learn that it is idle. A window that has not printed yet counts as not running.
    return m_printing && m_printing->Control().IsBusy();
}

void frmProblemReport::mnuFilePrintProblem_Click()
{
    ButtonPrint();
}

void frmProblemReport::mnuFilePrinterSetup_Click()
{
    ErrorLog::EndOfChain("frmProblemReport:mnuPrinterSetup_Click ", [&] {
        try {
            Printing().PrinterSetup();
        } catch (const VanError& e) {
            // Only the printer error becomes the plain warning; any other goes on to EndOfChain.
            if (e.Number != PrintControl::ErrPrinter)
                throw;
            WindowPrinter::NoPrinterWarning();
        }
    });
}
