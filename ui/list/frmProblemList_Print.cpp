// The list window's print commands: Printer Setup, Print Problem, Print
// Problems In List and Print List.
#include "ui/list/frmProblemList.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/Globals.h"
#include "core/gui/FONTS.h"
#include "model/config/clsProjectConfiguration.h"
#include "output/PrintControl.h"
#include "output/REPORTS.h"
#include "output/WindowPrinter.h"

#include <QAction>

namespace {

// Connects the print menu items to handlers that hand the work to one WindowPrinter owned by the
// window. connectPrintCommands creates that object, so it must run before the handlers and
// accessors here, which dereference it unchecked. The two commands that print the whole list first
// check that it has rows, then that no printing is under way, then that a printer is ready, and
// stop quietly at the first refusal. Errors end in each handler's ErrorLog::EndOfChain;
// PrintProblemList only adds its tag and lets them travel on. Grid row 0 is the header throughout,
// so problems start at row 1.
void information(qint32 text, qint32 title)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(text), Vb::vbOKOnly | Vb::vbInformation,
                                 Local::ResolveLocString(title));
}

} // namespace

void frmProblemList::connectPrintCommands()
{
    m_printing = std::make_unique<WindowPrinter>(this);
    const auto wire = [this](const char* name, void (frmProblemList::*command)()) {
        // The name must be a key of m_items: a missing one yields a null action, which is
        // dereferenced at once.
        QAction* item = m_items.value(QString::fromLatin1(name));
        item->setEnabled(true);
        // The handler pointer is captured by value because wire's parameter is gone by the time
        // the item is triggered.
        connect(item, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    wire("mnuPrinterSetup", &frmProblemList::mnuPrinterSetup_Click);
    wire("mnuPrintProblem", &frmProblemList::mnuPrintProblem_Click);
    wire("mnuPrintProblemsInList", &frmProblemList::mnuPrintProblemsInList_Click);
    wire("mnuPrintList", &frmProblemList::mnuPrintList_Click);
}

WindowPrinter& frmProblemList::Printing()
{
    return *m_printing;
}

PrintControl& frmProblemList::VSPrinter1()
{
    return m_printing->Control();
}

qint32 frmProblemList::ListedRows() const
{
    // Counts the header row too, so an empty list gives 1.
    return m_lstProblems->Rows();
}

QString frmProblemList::ListedNumberText(qint32 row) const
{
    return m_lstProblems->TextMatrix(row, 0);
}

void frmProblemList::mnuPrinterSetup_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuPrinterSetup_Click ", [&] {
        try {
            m_printing->PrinterSetup();
        } catch (const VanError& e) {
            // Only the printer error turns into the warning; any other goes on to the end of the
            // chain.
            if (e.Number != PrintControl::ErrPrinter)
                throw;
            WindowPrinter::NoPrinterWarning();
        }
    });
}

void frmProblemList::mnuPrintProblem_Click()
{
    // Declared outside the chain, so it lasts until any error has been handled there.
    OutputRun run(*this);
    ErrorLog::EndOfChain("frmProblemList:mnuPrintProblem ", [&] {
        const qint32 row = m_lstProblems->FirstSelectedRow();
        // Covers both no selection (-1) and the header (0). A missing printer is reported ahead of
        // the missing selection.
        if (row < 1) {
            if (!WindowPrinter::PrinterInstalled())
                WindowPrinter::NoPrinterWarning();
            else
                information(5406, 5411);
            return;
        }
        const double value = UTIL::Val(m_lstProblems->TextMatrix(row, 0));
        // Converting a double outside the qint32 range is undefined, so it is checked first:
        // 2147483647 passes, 2147483648 raises Overflow. The negated form also catches NaN.
        if (!(value >= -2147483648.0 && value <= 2147483647.0))
            Raise(VbErr::Overflow);
        m_printing->PrintProblem(qint32(value), *m_projectConfiguration);
    });
}

void frmProblemList::mnuPrintProblemsInList_Click()
{
    OutputRun run(*this);
    ErrorLog::EndOfChain("frmProblemList:mnuPrintProblemsInList_Click ", [&] {
        if (m_lstProblems->Rows() <= 1) {
            information(7903, 7902);
            return;
        }
        if (m_printing->RefusedWhileBusy())
            return;
        if (!m_printing->PrinterReady(QStringLiteral("ProblemReports.pdf")))
            return;
        REPORTS::PrintProblemsInList(*this, VSPrinter1());
    });
}

void frmProblemList::mnuPrintList_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuPrintList_Click ", [&] { PrintProblemList(); });
}

void frmProblemList::PrintProblemList()
{
    OutputRun outputRun(*this);
    withErrorTag("frmProblemList:PrintProblemList ", [&] {
        ProblemListGrid& grid = *m_lstProblems;
        if (grid.Rows() <= 1) {
            information(7903, 7902);
            return;
        }
        // Asked for while the reports of the list print (its toolbar button
        // stays live): the running documents are left whole.
        if (m_printing->RefusedWhileBusy())
            return;
        if (!m_printing->PrinterReady(QStringLiteral("ProblemList.pdf")))
            return;
        // Kept because the selection is cleared next; it is put back after the document ends.
        const qint32 remembered = grid.RowSel();
        // No row is printed highlighted.
        grid.SetRow(-1);
        // Paints at once instead of waiting for the event loop, so the highlight is gone before
        // printing starts.
        grid.repaint();

        QList<PrintControl::TableColumn> columns;
        // Maps a printed column to its grid column, since hidden ones are skipped. With field
        // columns 4, 5 and 6 and 5 hidden it holds 4 and 6, so printed column 1 reads grid column
        // 6.
        QList<int> gridColumns;
        const auto& fields = grid.Model().Fields();
        for (int c = ProblemListRows::FirstFieldColumn; c < grid.Model().columnCount(); ++c) {
            if (grid.isColumnHidden(c) || grid.columnWidth(c) <= 0)
                continue;
            PrintControl::TableColumn column;
            column.Header = grid.TextMatrix(0, c);
            column.Width = grid.ColWidth(c);
            columns << column;
            gridColumns << c;
        }
        // Rows count from 0 without the header, hence row + 1: with 4 grid rows, printed rows 0 to
        // 2 read grid rows 1 to 3.
        const auto cell = [&](qint32 row, int column) {
            const int c = gridColumns[column];
            const int field = c - ProblemListRows::FirstFieldColumn;
            // The bounds check comes first, so a column beyond the known fields is printed as
            // plain text.
            if (field < fields.size() && fields[field].Kind == CellKind::Checkbox)
                return grid.CellChecked(row + 1, c) ? QStringLiteral("[x]") : QString();
            return grid.TextMatrix(row + 1, c);
        };

        PrintControl& printer = VSPrinter1();
        // Declared before the document guard, so if printing throws, the guard is destroyed first
        // and the run after it.
        PrintControl::Run run(printer);
        printer.StartDoc();
        PrintControl::DocumentGuard document(printer);
        printer.SetMarginLeft(QStringLiteral(".5 in"));
        printer.SetMarginRight(QStringLiteral(".5 in"));
        // A report printed before leaves its header naming that report; it
        // does not belong over the list. Its footer's page numbers do.
        printer.Header.clear();
        printer.CurrentX = printer.MarginLeft;
        // Printed before the font size is changed, so the title does not take the list's size.
        printer.Print(windowTitle() + QStringLiteral("\r\n"));
        // The grid's own proportions: its cells in the list font's size.
        printer.Font.Size = FONTS::PointSize(Settings().gvntProblemListFontSize);
        printer.PrintTable(columns, grid.Rows() - 1, cell);
        printer.EndDoc();
        run.Finish();

        grid.SetRow(remembered);
        grid.repaint();
    });
}
