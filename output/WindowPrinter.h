#pragma once

#include "output/PrintControl.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;
class clsProjectConfiguration;

// The printing of one main window: its print control, the printer chosen with
// its Printer Setup command, and where its documents go: to that printer, to a
// print preview, or to a PDF file the user names when no printer is installed.
class WindowPrinter {
public:
    explicit WindowPrinter(QWidget* window);
    ~WindowPrinter();
    WindowPrinter(const WindowPrinter&) = delete;
    WindowPrinter& operator=(const WindowPrinter&) = delete;

    PrintControl& Control() { return m_control; }

    // Documents go to a print preview, from which the user may print them.
    bool Preview = false;

    // A printer counts as present when the system has one installed. Tests
    // may put their own answer here; an empty one restores the system's.
    static bool PrinterInstalled();
    static void setPrinterCheck(std::function<bool()> check);

    // Printer Setup: the printer dialog when a printer is installed; without
    // one, or when the dialog fails, the no-printer warning.
    void PrinterSetup();

    // Before a print command: true when its documents have somewhere to go.
    // Without a printer (and no preview) the no-printer warning is shown and
    // the user may name a PDF file for this one command instead.
    bool ChooseDestination(const QString& pdfFileName);

    // A window's Print Problem command for one report (0: a report not saved
    // yet, refused with its message): the destination, then the print.
    void PrintProblem(qint32 lngQxNumber, const clsProjectConfiguration& udtProject);

    // The no-printer warning.
    static void NoPrinterWarning();

    QPrinter& Printer();

private:
    std::shared_ptr<PrintTarget> makeTarget();

    QPointer<QWidget> m_window;
    PrintControl m_control;
    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfForNextRun;
};
