/*
 * Sends a window's print commands either to one printer object kept for that window or to a PDF
 * file. A command first passes PrinterReady, which may set a PDF path aside; the print control
 * then gets its destination from makeTarget, which prefers that path. Two hooks shared by the
 * whole process can answer whether a printer is installed and stand in for it.
 */
#include "output/WindowPrinter.h"

#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "output/ClientSubs_Print.h"
#include "output/PainterPrintTarget.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

std::function<bool()>& printerCheck()
{
    static std::function<bool()> check;
    return check;
}

WindowPrinter::PdfPrinter& pdfPrinter()
{
    static WindowPrinter::PdfPrinter hook;
    return hook;
}

} // namespace

WindowPrinter::WindowPrinter(QWidget* window) : m_window(window)
{
    // The lambda keeps a bare this, which holds because the control is a member and the class
    // cannot be copied.
    m_control.SetTargetFactory([this] { return makeTarget(); });
}

// Defined here, where QPrinter is complete: the unique_ptr needs the full type to delete it, and
// the header only declares it.
WindowPrinter::~WindowPrinter() = default;

bool WindowPrinter::PrinterInstalled()
{
    // A set check decides alone, even against the PDF hook; the system is asked last.
    if (printerCheck())
        return printerCheck()();
    if (pdfPrinter())
        return true;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void WindowPrinter::setPdfPrinter(PdfPrinter pathFor)
{
    pdfPrinter() = std::move(pathFor);
}

void WindowPrinter::setPrinterCheck(std::function<bool()> check)
{
    printerCheck() = std::move(check);
}

QPrinter& WindowPrinter::Printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setFullPage(true);
    }
    return *m_printer;
}

void WindowPrinter::NoPrinterWarning()
{
    UserPrompt::current().msgBox(Local::ResolveLocString(5375), Vb::vbOKOnly | Vb::vbExclamation,
                                 Local::ResolveLocString(5376));
}

bool WindowPrinter::RefusedWhileBusy()
{
    if (!m_control.IsBusy())
        return false;
    UserPrompt::current().msgBox(Local::ResolveLocString(6920), Vb::vbOKOnly | Vb::vbExclamation,
                                 Local::ResolveLocString(5376));
    return true;
}

void WindowPrinter::PrinterSetup()
{
    if (!PrinterInstalled()) {
        NoPrinterWarning();
        return;
    }
    QPrinter& printer = Printer();
    // PrinterInstalled can be true through a hook alone, so the printer object itself is tested
    // too.
    if (!printer.isValid()) {
        NoPrinterWarning();
        return;
    }
    QPrintDialog dialog(&printer, m_window);
    dialog.setWindowTitle(Local::ResolveLocString(7923));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // The choice stays with the printer for the window's following prints.
    dialog.exec();
}

bool WindowPrinter::PrinterReady(const QString& suggestedName)
{
    if (!PrinterInstalled()) {
        NoPrinterWarning();
        return false;
    }
    // A command refused while another prints leaves that one's output alone.
    if (m_control.IsBusy())
        return true;
    // A path left by a command that never made a target must not catch this one's output.
    m_pdfForNextRun.clear();
    if (pdfPrinter())
        m_pdfForNextRun = pdfPrinter()(suggestedName);
    return true;
}

void WindowPrinter::PrintProblem(qint32 lngQxNumber, const clsProjectConfiguration& udtProject)
{
    if (!PrinterReady(QStringLiteral("QX%1.pdf").arg(lngQxNumber)))
        return;
    ClientSubs::PrintProblemCommand(m_control, lngQxNumber, udtProject);
}

std::shared_ptr<PrintTarget> WindowPrinter::makeTarget()
{
    // The exchange empties the path, so it serves one target; the next goes to the printer unless
    // PrinterReady sets another path.
    if (!m_pdfForNextRun.isEmpty())
        return std::make_shared<PdfFilePrintTarget>(std::exchange(m_pdfForNextRun, QString()));
    QPrinter& printer = Printer();
    // "Print to file" chosen in the printer dialog: one PDF for the whole command.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return std::make_shared<PdfFilePrintTarget>(printer.outputFileName(), printer.pageLayout().pageSize());
    return std::make_shared<PrinterPrintTarget>(printer);
}

namespace {
// The constant exists for its initializer, which registers the reset of both hooks during static
// initialization.
const bool registered = ProgramState::AddReset([] {
    printerCheck() = {};
    pdfPrinter() = {};
});
} // namespace
