// The File menu's opening, File > Connect, the Help menu and the Tools
// menu's HTML report generator.
#include "ui/list/frmProblemList.h"

#include "core/ClientSubs_Messages.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "output/CustomReport.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ConnectWindow.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/UserVerification.h"
#include "startup/gui/frmAbout.h"
#include "startup/gui/frmSupport.h"
#include "ui/list/rules/HtmlReportGenerator.h"

#include <QAction>
#include <QMenu>

namespace {

// The contents page of the help, in the folder "help" beside the program.
constexpr const char* HelpContentsPage = "index.html";

// The File menu's items offered only while reports are listed.
constexpr const char* RowFileItems[] = {
    "mnuSaveProblemAsText", "mnuSaveProblemsAsText", "mnuPrintProblem", "mnuPrintProblemsInList",
    "mnuPrintList",         "mnuFileCopyProblem",    "mnuFileCopyProblems",
};

void warn(const QString& text, const QString& title)
{
    UserPrompt::current().msgBox(text, Vb::vbOKOnly | Vb::vbExclamation, title);
}

} // namespace

void frmProblemList::connectHelpCommands()
{
    connect(menuNamed(QStringLiteral("mnuFile")), &QMenu::aboutToShow, this, [this] { mnuFile_Click(); });
    const std::pair<const char*, void (frmProblemList::*)()> commands[] = {
        {"mnuFileConnect", &frmProblemList::mnuFileConnect_Click},
        {"mnuHelpContents", &frmProblemList::mnuHelpContents_Click},
        {"mnuSupport", &frmProblemList::mnuSupport_Click},
        {"mnuAbout", &frmProblemList::mnuAbout_Click},
        {"mnuHtmlReportGenerator", &frmProblemList::mnuHtmlReportGenerator_Click},
    };
    for (const auto& [name, handler] : commands) {
        QAction* item = itemNamed(QString::fromLatin1(name));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    }
    // Offered while working offline only; the menu's opening decides.
    itemNamed(QStringLiteral("mnuFileConnect"))->setEnabled(RunState().gstrConnectionState == ConnectionStates::Offline);
}

void frmProblemList::mnuFile_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuFile_Click ", [&] {
        if (m_projectConfiguration)
            m_projectConfiguration->Refresh();
        const bool rows = m_lstProblems->Model().RowCount() > 0;
        for (const char* name : RowFileItems)
            itemNamed(QString::fromLatin1(name))->setEnabled(rows);
        itemNamed(QStringLiteral("mnuFileConnect"))->setEnabled(RunState().gstrConnectionState == ConnectionStates::Offline);
    });
}

void frmProblemList::mnuFileConnect_Click()
{
    const QString tag = QStringLiteral("frmProbList:mnuFileConnect ");
    const QString title = QStringLiteral("Connect");
    try {
        // Only a reservation taken here is given back: a background update that
        // holds the transport keeps it. The command goes on either way.
        InetComm::Reservation inet;
        try {
            if (ConnectWindow::installed())
                ConnectWindow::current().Unload();
            InetComm::ConnectToInternet();
        } catch (const VanError& e) {
            // The end the connection asked for was called off: a report
            // window the user keeps open goes on working offline.
            if (e.Number == ProgramErrorNumbers::ProgramEnding && !ProgramEnd::Ending()) {
                RunState().gstrConnectionState = ConnectionStates::Offline;
                ClientSubs::StatusBarMessage(QString());
                if (ConnectWindow::installed())
                    ConnectWindow::current().Hide();
                return;
            }
            if (e.Number == ProgramErrorNumbers::ProgramEnding || ProgramEnd::Ending() || !ConnectWindow::installed())
                throw;
            // The command started offline: a connection that failed after
            // its probe answered is not one. The command ends there, its
            // reservation given back; File > Connect can be chosen again.
            RunState().gstrConnectionState = ConnectionStates::Offline;
            KELD::SetOfflineMenu();
            // The transfer's last state ("Connecting ...") is not true any more.
            ClientSubs::StatusBarMessage(QString());
            ConnectWindow::current().Hide();
            inet.release();
            ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description, title);
            return;
        }
        if (ConnectWindow::installed())
            ConnectWindow::current().Hide();
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        try {
            ManageCache::UpdateDbFile(QString::fromLatin1(CustomReport::ReportListFile));
        } catch (const VanError& e) {
            ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description, title);
        }
        inet.release();
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
        ClientSubs::VerifyUserName();
    } catch (const VanError& e) {
        ErrorLog::DisplayError(e.Number, tag + e.Source, e.Description, title);
    } catch (const std::exception& e) {
        ErrorLog::DisplayError(VbErr::InternalError, tag, QString::fromLocal8Bit(e.what()), title);
    }
}

void frmProblemList::mnuHelpContents_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuHelpContents_Click ", [&] {
        const QString topic = QString::fromLatin1(HelpContentsPage);
        QString page;
        try {
            page = ClientSubs::HelpPagePath(topic);
        } catch (const VanError& e) {
            if (e.Number != VbErr::FileNotFound)
                throw;
            const QString path = Paths::Join(Paths::Join(Settings().gstrProgramDirectory, QStringLiteral("help")), topic);
            warn(Local::ResolveLocString(5369) + QStringLiteral("\r\n") + path, Local::ResolveLocString(5370));
            return;
        }
        try {
            ClientSubs::ShowHelp(topic);
        } catch (const VanError& e) {
            if (e.Number != VbErr::FileNotFound)
                throw;
            // The user is asked to open the file: where it is.
            warn(Local::ResolveLocString(5371) + QStringLiteral("\r\n") + page, Local::ResolveLocString(5370));
        }
    });
}

void frmProblemList::mnuSupport_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuSupport_Click ", [&] { frmSupport::ShowSupport(this); });
}

void frmProblemList::mnuAbout_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuAbout_Click ", [&] { frmAbout::ShowAbout(this); });
}

void frmProblemList::mnuHtmlReportGenerator_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuHtmlReportGenerator_Click ", [&] {
        if (!HtmlReportGenerator::Installed() || !HtmlReportGenerator::Start())
            warn(Local::ResolveLocString(5523, {QStringLiteral("$Filename"), HtmlReportGenerator::QuotedProgram()}),
                 Local::ResolveLocString(5372));
    });
}
