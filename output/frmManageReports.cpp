/*
 * Edits the ordered list of custom reports in a list box and mirrors each add, delete and move at
 * once into the shared collection of CustomReport. Adding goes through frmAddReport, which calls
 * back into UpdatelstReportFiles; the report file is uploaded there before its name is listed. The
 * list file itself is written only on closing, and mblnChanged decides whether the server's copy
 * is replaced as well. Every way of closing leads to cmdClose_Click, and the dialog goes away only
 * when that runs without an error.
 */
#include "output/frmManageReports.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "output/CustomReport.h"
#include "output/frmAddReport.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/OwedUploads.h"
#include "startup/SharedFileEdits.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(const char* name)
{
    auto* b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog an auto-default button takes over the Enter key while it has the focus.
    // Switching that off leaves Enter to cmdClose, the one button set as default, so Enter on a
    // focused Delete button does not delete.
    b->setAutoDefault(false);
    return b;
}

constexpr qint32 MenuLimitText = 10811;
constexpr qint32 FileKeptOnServerText = 10840;
constexpr qint32 AddedPastMenuText = 10812;

// The wait pointer for a scope.
struct Waiting {
    Waiting() { UserPrompt::current().waitPointer(true); }
    // Runs when an exception leaves the scope too, so a failed command does not leave the wait
    // pointer standing.
    ~Waiting() { UserPrompt::current().waitPointer(false); }
};

} // namespace

frmManageReports::frmManageReports(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmManageReports"));
    Label1 = new QLabel;
    lstReportFiles = new ListBox;
    lstReportFiles->setObjectName(QStringLiteral("lstReportFiles"));
    lstReportFiles->setMinimumSize(Twips::X(this, 3600), Twips::Y(this, 2700));
    Label1->setBuddy(lstReportFiles);
    lblMenuLimit = new QLabel;
    lblMenuLimit->setObjectName(QStringLiteral("lblMenuLimit"));
    lblMenuLimit->setWordWrap(true);
    lblMenuLimit->setVisible(false);
    cmdAddRpt = button("cmdAddRpt");
    cmdDeleteRpt = button("cmdDeleteRpt");
    cmdUp = button("cmdUp");
    cmdDown = button("cmdDown");
    cmdClose = button("cmdClose");
    cmdClose->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAddRpt);
    buttons->addWidget(cmdDeleteRpt);
    buttons->addSpacing(12);
    buttons->addWidget(cmdUp);
    buttons->addWidget(cmdDown);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(lstReportFiles, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(lblMenuLimit, 2, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(lstReportFiles, &ListBox::Click, this, &frmManageReports::lstReportFiles_Click);
    connect(cmdAddRpt, &QPushButton::clicked, this, &frmManageReports::cmdAddRpt_Click);
    connect(cmdDeleteRpt, &QPushButton::clicked, this, &frmManageReports::cmdDeleteRpt_Click);
    connect(cmdUp, &QPushButton::clicked, this, &frmManageReports::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmManageReports::cmdDown_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmManageReports::cmdClose_Click);
    Form_Load();
}

// Errors end here rather than leaving the constructor, so the dialog still comes up, perhaps
// partly filled.
void frmManageReports::Form_Load()
{
    ErrorLog::EndOfChain("frmManageReports:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(4900));
        Label1->setText(Local::ResolveLocString(4901));
        cmdAddRpt->setText(Local::ResolveLocString(4902));
        cmdDeleteRpt->setText(Local::ResolveLocString(4903));
        cmdUp->setText(Local::ResolveLocString(4904));
        cmdDown->setText(Local::ResolveLocString(4905));
        cmdClose->setText(Local::ResolveLocString(10602));
        lblMenuLimit->setText(Local::ResolveLocString(
            MenuLimitText, {QStringLiteral("$Count"), QString::number(CustomReport::MaxReports)}));
        for (const QString& name : CustomReport::gcolReports())
            lstReportFiles->AddItem(name);
        // Matches the selection of row 0 made below: nothing lies above it, and something lies
        // below it only from two entries on.
        cmdUp->setEnabled(false);
        cmdDown->setEnabled(lstReportFiles->ListCount() >= 2);
        cmdAddRpt->setEnabled(true);
        if (lstReportFiles->ListCount() == 0) {
            cmdDeleteRpt->setEnabled(false);
        } else {
            lstReportFiles->setListIndex(0);
            cmdDeleteRpt->setEnabled(true);
        }
        // Filling the box from the shared list is not an edit; closing right away must not replace
        // the server's list.
        mblnChanged = false;
        showMenuLimit();
        adjustSize();
        UTIL::CenterForm(this);
    });
}

void frmManageReports::showMenuLimit()
{
    // Exactly MaxReports entries still fit; the note appears with the next one.
    const bool past = lstReportFiles->ListCount() > CustomReport::MaxReports;
    // Nothing to do while the note already matches, which spares a resize at each edit.
    if (past == lblMenuLimit->isVisible())
        return;
    lblMenuLimit->setVisible(past);
    adjustSize();
}

void frmManageReports::lstReportFiles_Click()
{
    ErrorLog::EndOfChain("frmManageReports:lstReportFiles_Click ", [&] {
        const qint32 i = lstReportFiles->ListIndex();
        const qint32 count = lstReportFiles->ListCount();
        // With three entries, row 0 allows only Down, row 1 both and row 2 only Up. Without a
        // selection the index is negative and both are off.
        cmdUp->setEnabled(i > 0);
        cmdDown->setEnabled(count > 0 && i >= 0 && i != count - 1);
    });
}

void frmManageReports::UpdateReportListCollection()
{
    withErrorTag("frmManageReports:UpdateReportListCollection ", [&] {
        Waiting waiting;
        // The names are gathered in a local collection and moved over at the end, so an error on
        // the way leaves the shared list as it was. The error itself goes on to the calling
        // command.
        Collection<QString> names;
        for (qint32 i = 0; i < lstReportFiles->ListCount(); ++i)
            names.Add(lstReportFiles->List(i));
        CustomReport::gcolReports() = std::move(names);
    });
}

// The order is upload, list entry, shared collection, file date. Leaving early at the upload keeps
// the name out of the list, and an error in recording the date comes too late to take it out
// again. Nothing is thrown to the add dialog, which closes afterwards in either case.
void frmManageReports::UpdatelstReportFiles(const QString& reportName)
{
    ErrorLog::EndOfChain("frmManageReports:UpdatelstReportFiles ", [&] {
        // Listed only once the server holds the whole file: a name in the
        // list is run by every user from the server's copy. An empty file
        // is not sent (the user was warned), a failed upload is shown.
        const QString file = reportName + QLatin1String(CustomReport::ReportExtension);
        std::shared_ptr<clsWebInterface> server;
        // The list's lock is granted to this user's other computer too: a
        // file it puts under the name while this one travels stays.
        const QString held = OwedUploads::HeldOnServer(file, server);
        bool changed = false;
        if (!Interface::UploadDbFile(file, server, Interface::UploadTarget::Whole, [&] {
                // The outcome is kept in changed as well as returned, because a false result of
                // the upload has several causes. Only a file that changed on the server in the
                // meantime leads to tellKeptOnServer; for the others the method just returns.
                changed = OwedUploads::HeldOnServer(file, server) != held;
                return changed;
            })) {
            if (changed)
                tellKeptOnServer(reportName, file);
            return;
        }
        // The list box comes first: UpdateReportListCollection copies from it and would otherwise
        // miss the new name.
        lstReportFiles->AddItem(reportName);
        cmdDeleteRpt->setEnabled(true);
        mblnChanged = true;
        UpdateReportListCollection();
        showMenuLimit();
        // The cached file is now the server's copy: running the report keeps
        // it rather than fetching it over the user's own file.
        try {
            // Records the date the server gives for the file, not the local one, since that is the
            // copy just sent.
            ClientSubs::SetDbFileDate(file, Interface::GetFileDateTime(file, server));
            INIT::WriteSettings();
        } catch (const VanError& e) {
            // The next run fetches the server's copy, which is the file sent.
            ErrorLog::LogError(e.Number, QStringLiteral("frmManageReports:UpdatelstReportFiles ") + e.Source,
                               e.Description);
        }
        // Listed and kept, but past the menu's room: said now, not found missing later.
        if (const qint32 position = lstReportFiles->ListCount(); position > CustomReport::MaxReports)
            UserPrompt::current().msgBox(
                Local::ResolveLocString(AddedPastMenuText,
                                        {QStringLiteral("$Name"), reportName, QStringLiteral("$Position"),
                                         QString::number(position), QStringLiteral("$Count"),
                                         QString::number(CustomReport::MaxReports)}),
                Vb::vbOKOnly | Vb::vbInformation, Local::ResolveLocString(4900));
    });
}

void frmManageReports::tellKeptOnServer(const QString& reportName, const QString& file)
{
    // The cached file is fetched over with the server's at its next run: the
    // user's own is kept apart, as a late attachment's is.
    const QString home = Settings().gstrDatabaseHome;
    // Starts as the path in the cache and changes only after a successful copy, so the message
    // names the separate copy only when there is one.
    QString kept = Paths::Resolve(home, file);
    try {
        const QString folder = Paths::Resolve(home, QString::fromLatin1(OwedUploads::NotSentFolder));
        UTIL::MakeDirectoryPath(folder);
        // QFile::copy does not overwrite an existing file, so the copy needs a name not yet taken
        // in the folder.
        const QString target = OwedUploads::FreePathIn(folder, file);
        if (QFile::copy(kept, target))
            kept = target;
    } catch (const VanError& e) {
        // A folder that cannot be made is only logged; the user must still hear that the server
        // kept the other file.
        ErrorLog::LogError(e.Number, QStringLiteral("frmManageReports:UpdatelstReportFiles ") + e.Source, e.Description);
    }
    UserPrompt::current().msgBox(Local::ResolveLocString(FileKeptOnServerText,
                                                         {QStringLiteral("$FileName"), file, QStringLiteral("$Name"),
                                                          reportName, QStringLiteral("$Path"),
                                                          QDir::toNativeSeparators(kept)}),
                                 Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(4900));
}

void frmManageReports::cmdAddRpt_Click()
{
    ErrorLog::EndOfChain("frmManageReports:cmdAddRpt_Click ", [&] {
        {
            frmAddReport add(this, this);
            add.exec();
        }
        const qint32 count = lstReportFiles->ListCount();
        // Selects the last row, where a new report lands; this happens after a cancelled add as
        // well.
        if (count > 0)
            lstReportFiles->setListIndex(count - 1);
        lstReportFiles->setFocus();
    });
}

// Takes the entry out of the list only; the report file is not deleted here. The index from before
// the removal then picks the next selection. Deleting row 1 of 4 selects row 1 again, now the
// former row 2. Deleting row 2 of 3 leaves two rows, so the index is past the end and row 1 is
// selected.
void frmManageReports::cmdDeleteRpt_Click()
{
    ErrorLog::EndOfChain("frmManageReports:cmdDeleteRpt_Click ", [&] {
        const qint32 i = lstReportFiles->ListIndex();
        if (i < 0)
            return;
        lstReportFiles->RemoveItem(i);
        // Must follow the removal, since it copies what the box holds now.
        UpdateReportListCollection();
        showMenuLimit();
        const qint32 count = lstReportFiles->ListCount();
        if (count == 0) {
            cmdUp->setEnabled(false);
            cmdDown->setEnabled(false);
            cmdDeleteRpt->setEnabled(false);
        } else if (count == 1) {
            lstReportFiles->setListIndex(0);
            cmdUp->setEnabled(false);
            cmdDown->setEnabled(false);
        } else if (i >= count) {
            lstReportFiles->setListIndex(count - 1);
            cmdDown->setEnabled(false);
        } else {
            lstReportFiles->setListIndex(i);
        }
        lstReportFiles->setFocus();
        mblnChanged = true;
    });
}

// Shifts the selected entry by one row, up for -1 and down for 1, and does nothing without a
// selection or at the list's ends. The name hides QWidget::move within this class, so moving the
// window from here needs the qualified name.
void frmManageReports::move(int by)
{
    const qint32 i = lstReportFiles->ListIndex();
    const qint32 to = i + by;
    if (i < 0 || to < 0 || to >= lstReportFiles->ListCount())
        return;
    const QString name = lstReportFiles->List(i);
    lstReportFiles->RemoveItem(i);
    // The target needs no correction for the removal. Moving A down in A, B, C gives to = 1;
    // without A the list is B, C, and inserting at 1 makes it B, A, C. A target equal to the
    // shortened count appends.
    lstReportFiles->AddItem(name, to);
    lstReportFiles->setListIndex(to);
    lstReportFiles->setFocus();
    mblnChanged = true;
    UpdateReportListCollection();
}

void frmManageReports::cmdUp_Click()
{
    ErrorLog::EndOfChain("frmManageReports:cmdUp_Click ", [&] { move(-1); });
}

void frmManageReports::cmdDown_Click()
{
    ErrorLog::EndOfChain("frmManageReports:cmdDown_Click ", [&] { move(1); });
}

// An unchanged list is only written to the local file, a changed one also replaces the server's. A
// refused replacement is not an error: the edits are dropped and the dialog still closes. An
// exception, by contrast, makes closed false.
void frmManageReports::cmdClose_Click()
{
    const bool closed = ErrorLog::EndOfChain("frmManageReports:cmdClose_Click ", [&] {
        Waiting waiting;
        const QString name = QString::fromLatin1(CustomReport::ReportListFile);
        const QString path = Paths::Join(Settings().gstrDatabaseHome, name);
        const auto write = [&] { CustomReport::SaveReportCfg(path); };
        // A lost answer is told with this dialog's button, Close.
        if (!mblnChanged) {
            write();
        } else if (!SharedFileEdits::WriteAndReplace(name, write, 9961)) {
            // Refused: the menus show the list the server and the cache still hold.
            CustomReport::gcolReports().Clear();
            CustomReport::ReadReportCfg(path);
        }
        // Comes last so that the menus are built from the list finally in force, whether saved or
        // read back.
        CustomReport::SetReportMenu();
    });
    // After a failed Close the dialog stays, and Close may be tried again.
    if (closed) {
        // Set before accept, so that a close event arriving from it is let through instead of
        // saving a second time.
        m_closing = true;
        accept();
    }
}

void frmManageReports::reject()
{
    // Esc is the Close button: the list is always saved on the way out.
    cmdClose_Click();
}

void frmManageReports::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The event is refused first, because saving may fail. When it succeeds, cmdClose_Click closes
    // the dialog itself through accept; otherwise the window stays open.
    event->ignore();
    cmdClose_Click();
}
