#pragma once

#include "output/PrintControl.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;
class clsProjectConfiguration;

// The printing of one main window: its print control and the printer chosen
// with its Printer Setup command, where its documents go. Without a printer
// installed a print command shows the no-printer warning and prints nothing.
class WindowPrinter {
public:
    explicit WindowPrinter(QWidget* window);
    ~WindowPrinter();
    WindowPrinter(const WindowPrinter&) = delete;
    WindowPrinter& operator=(const WindowPrinter&) = delete;

    PrintControl& Control() { return m_control; }

    // A printer counts as present when the system has one installed. Tests
    // may put their own answer here; an empty one restores the system's.
    static bool PrinterInstalled();
    static void setPrinterCheck(std::function<bool()> check);

    // Tests and the demo print into PDF files instead of onto paper: while
    // set, the hook stands for an installed printer and gives, from the file
    // name a command suggests, the path of the one PDF file the command's
    // documents go to. An empty hook removes it.
    using PdfPrinter = std::function<QString(const QString& suggestedName)>;
    static void setPdfPrinter(PdfPrinter pathFor);

    // Printer Setup: the printer dialog when a printer is installed; without
    // one, or when the dialog fails, the no-printer warning.
    void PrinterSetup();

    // Before a print command: true when a printer is present; without one the
    // no-printer warning is shown and the command stops. The name is the
    // command's output for the PDF stand-in.
    bool PrinterReady(const QString& suggestedName);

    // A window's Print Problem command for one report (0: a report not saved
    // yet, refused with its message once a printer is present).
    void PrintProblem(qint32 lngQxNumber, const clsProjectConfiguration& udtProject);

    // The no-printer warning.
    static void NoPrinterWarning();

    // True, after telling the user (6920), while the control still prints
    // another command's documents: a second print would mix into them.
    bool RefusedWhileBusy();

    QPrinter& Printer();

private:
    std::shared_ptr<PrintTarget> makeTarget();

    QPointer<QWidget> m_window;
    PrintControl m_control;
    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfForNextRun; // the PDF stand-in's file for the coming run
};
