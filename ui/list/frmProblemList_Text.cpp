// The list window's text export: Save Problem As Text (one report to a file
// the user names) and Save Problems As Text (every listed report to a folder).
#include "ui/list/frmProblemList.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "output/SaveProblemsAsText.h"
#include "output/frmSaveProblemsAsText.h"
#include "startup/MissingReports.h"

#include <QAction>
#include <QFileInfo>

void frmProblemList::connectTextCommands()
{
    for (const auto& [name, command] :
         {std::pair{"mnuSaveProblemAsText", &frmProblemList::mnuSaveProblemAsText_Click},
          std::pair{"mnuSaveProblemsAsText", &frmProblemList::mnuSaveProblemsAsText_Click}}) {
        QAction* item = m_items.value(QString::fromLatin1(name));
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, [this, command = command] { (this->*command)(); });
    }
}

void frmProblemList::mnuSaveProblemAsText_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuSaveProblemAsText ", [&] {
        const qint32 row = m_lstProblems->FirstSelectedRow();
        if (row < 1)
            return;
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        const std::shared_ptr<clsProjectConfiguration> configuration = m_projectConfiguration;
        const clsProjectConfiguration& project = *configuration;
        const double value = UTIL::Val(m_lstProblems->TextMatrix(row, 0));
        if (!(value >= -2147483648.0 && value <= 2147483647.0))
            Raise(VbErr::Overflow);
        const qint32 number = qint32(value);

        // The database lock is held for the read only, never while the dialog
        // is open. A report the local database lacks is asked of the server,
        // whose wait lets events run: a close asked for meanwhile waits.
        std::shared_ptr<clsProblemReport> report;
        {
            const CommandRun run(*this);
            report = MissingReports::ReadListed(number, project, Local::ResolveLocString(9914));
            if (!report || m_unloaded || CloseAsked())
                return;
        }

        const QString fileName = QStringLiteral("QX%1.TXT").arg(number);
        // The folder used last; else the one Save Problems As Text offers first.
        const QString used = Settings().gstrTextDirectory;
        const QString folder = !used.isEmpty() && UTIL::DirectoryExists(used) ? used : SaveProblemsAsText::DefaultFolder();
        const QString start = Paths::Join(folder, fileName);
        // The dialog asks before replacing a file and takes only existing folders.
        const QString path = UserPrompt::current().saveFileName(
            Local::ResolveLocString(6606), start, QStringLiteral("Text (*.txt)|*.txt|All Files (*.*)|*.*"));
        if (path.isEmpty())
            return;
        const QString chosen = QFileInfo(path).absolutePath();
        // One the settings file cannot keep is not remembered; the file is written.
        if (SaveProblemsAsText::FolderCanBeKept(chosen))
            Settings().gstrTextDirectory = chosen;
        try {
            SaveProblemsAsText::WriteReportFile(path, *report, project);
        } catch (const VanError& e) {
            UserPrompt::current().msgBox(path + QStringLiteral("\r\n\r\n") + e.Description,
                                         Vb::vbOKOnly | Vb::vbCritical, Local::ResolveLocString(5380));
        }
    });
}

void frmProblemList::mnuSaveProblemsAsText_Click()
{
    OutputRun run(*this);
    ErrorLog::EndOfChain("frmProblemList:mnuSaveProblemsAsText ", [&] {
        frmSaveProblemsAsText dialog(this);
        dialog.ParentForm = this;
        UTIL::CenterFormOnForm(&dialog, this);
        dialog.exec();
    });
}
