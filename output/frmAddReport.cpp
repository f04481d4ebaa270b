/*
 * Lists the report files found in the database home folder and hands the chosen one, without its
 * extension, to the manager dialog. Add, a double click and a Yes to the closing question all run
 * AddSelectedReport, which checks the name step by step before the handover. Two flags steer
 * closing: mblnHandled records that the user has already acted on the selection, m_closing that
 * the dialog is on its way out, and either one lets mayClose pass without a question.
 */
#include "output/frmAddReport.h"

#include "core/ClientSubs_Messages.h"
#include "core/Codec.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/ListBox.h"
#include "output/CustomReport.h"
#include "output/frmManageReports.h"
#include "startup/ProgramEnd.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each letter of the name the code page lacks, once, in the order found.
QString lettersNotHeld(const QString& name)
{
    QStringList letters;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A surrogate pair is taken as one letter of two units. With a pair at index 3, length is
        // 2, i becomes 4 below and the loop goes on at 5. A high surrogate at the very end counts
        // as a single unit.
        const qsizetype length = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString letter = name.mid(i, length);
        i += length - 1;
        if (!Codec::Holds(letter) && !letters.contains(letter))
            letters << letter;
    }
    return letters.join(u' ');
}

} // namespace

frmAddReport::frmAddReport(frmManageReports* manager, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_manager(manager)
{
    setObjectName(QStringLiteral("frmAddReport"));
    // The widgets are made without a parent; adding them to the layouts of this dialog gives them
    // one, and with it an owner.
    lblReportFiles = new QLabel;
    lstReportFiles = new ListBox;
    lstReportFiles->setObjectName(QStringLiteral("lstReportFiles"));
    lstReportFiles->setMinimumSize(Twips::X(this, 3600), Twips::Y(this, 2400));
    lblReportFiles->setBuddy(lstReportFiles);
    cmdAdd = new QPushButton;
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setDefault(true);
    cmdCancel = new QPushButton;
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdHelp = new QPushButton;
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdHelp);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(lblReportFiles, 0, 0);
    grid->addWidget(lstReportFiles, 1, 0);
    grid->addLayout(buttons, 1, 1);
    // The dialog follows the size its layout asks for and cannot be resized by hand.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdAdd, &QPushButton::clicked, this, &frmAddReport::cmdAdd_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddReport::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmAddReport::cmdHelp_Click);
    connect(lstReportFiles, &QListWidget::itemDoubleClicked, this, &frmAddReport::lstReportFiles_DblClick);
    // Comes last because it fills the widgets made above. An error in it leaves the constructor,
    // so no dialog exists then.
    Form_Load();
}

void frmAddReport::Form_Load()
{
    // Errors here reach the Add command that opened the dialog.
    withErrorTag("frmAddReport:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(3203));
        lblReportFiles->setText(Local::ResolveLocString(3200));
        cmdAdd->setText(Local::ResolveLocString(3201));
        cmdCancel->setText(Local::ResolveLocString(705));
        cmdHelp->setText(Local::ResolveLocString(3202));
        UserPrompt::current().waitPointer(true);
        QDir cache(Settings().gstrDatabaseHome);
        // Name filters ignore case unless told otherwise, so "SALES.RPT" is offered as well; the
        // sorting ignores case too.
        const QStringList files =
            cache.entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& file : files)
            lstReportFiles->AddItem(file);
        UserPrompt::current().waitPointer(false);
        mblnHandled = false;
        adjustSize();
        UTIL::CenterForm(this);
    });
}

// Each check that refuses with a message restores the pointer if it was changed, sets mblnHandled
// and returns with the dialog still open, so another file can be chosen. Only a name that passes
// every check reaches the manager.
void frmAddReport::AddSelectedReport()
{
    UserPrompt& prompt = UserPrompt::current();
    const QString title = Local::ResolveLocString(3204);
    if (lstReportFiles->ListIndex() < 0) {
        prompt.msgBox(Local::ResolveLocString(3205), Vb::vbOKOnly | Vb::vbExclamation, title);
        mblnHandled = true;
        lstReportFiles->setFocus();
        return;
    }
    prompt.waitPointer(true);
    const QString file = lstReportFiles->Text();
    // Cuts the four characters of the extension, which the folder filter guarantees: "Sales.rpt"
    // has 9, so the first 5 remain, "Sales".
    const QString name = file.left(file.size() - 4);
    if (CustomReport::IsReportInMenu(name)) {
        prompt.waitPointer(false);
        prompt.msgBox(Local::ResolveLocString(3206), Vb::vbOKOnly | Vb::vbExclamation, title);
        mblnHandled = true;
        lstReportFiles->setFocus();
        return;
    }
    // The settings file's record of the file's date cannot hold a ";"; a
    // name already in the list stays offered, its file fetched at each use.
    if (name.contains(u';')) {
        prompt.waitPointer(false);
        prompt.msgBox(Local::ResolveLocString(10260, {QStringLiteral("$Filename"), file}), Vb::vbOKOnly | Vb::vbExclamation,
                      title);
        mblnHandled = true;
        lstReportFiles->setFocus();
        return;
    }
    // The name goes up and into the list in the code page: a letter it lacks
    // becomes "?", and two such names would be one file on the server.
    if (!Codec::Holds(name)) {
        prompt.waitPointer(false);
        prompt.msgBox(Local::ResolveLocString(10400, {QStringLiteral("$Filename"), file, QStringLiteral("$Letters"),
                                                      lettersNotHeld(name)}),
                      Vb::vbOKOnly | Vb::vbExclamation, title);
        mblnHandled = true;
        lstReportFiles->setFocus();
        return;
    }
    if (!CustomReport::IsSafeReportName(name)) {
        // The pointer is restored before raising, because nothing after the raise runs; the error
        // ends in the EndOfChain of whichever handler called.
        prompt.waitPointer(false);
        Raise(VbErr::BadFileNameOrNumber, Local::ResolveLocString(4906, {QStringLiteral("$Name"), name}));
    }
    // Neither button can start a second add or dismiss the dialog while the manager uploads the
    // file.
    cmdAdd->setEnabled(false);
    cmdCancel->setEnabled(false);
    // The manager shows its own errors and returns no result, so the dialog closes after the call
    // whether or not the report was listed. The QPointer is null if the manager has been
    // destroyed.
    if (m_manager)
        m_manager->UpdatelstReportFiles(name);
    mblnHandled = true;
    prompt.waitPointer(false);
    m_closing = true;
    accept();
}

void frmAddReport::cmdAdd_Click()
{
    ErrorLog::EndOfChain("frmAddReport:cmdAdd_Click ", [&] { AddSelectedReport(); });
}

void frmAddReport::lstReportFiles_DblClick()
{
    ErrorLog::EndOfChain("frmAddReport:lstReportFiles_DblClick ", [&] { AddSelectedReport(); });
}

void frmAddReport::cmdCancel_Click()
{
    mblnHandled = true;
    m_closing = true;
    // Calls the base class directly: Cancel is an answer in itself, and the override would go
    // through mayClose.
    QDialog::reject();
}

void frmAddReport::cmdHelp_Click()
{
    ErrorLog::EndOfChain("frmAddReport:cmdHelp_Click ", [&] { ClientSubs::ShowHelp(QStringLiteral("addreport.htm")); });
}

// Cancel keeps the dialog open, No closes it without adding, and Yes tries the add first. The
// flags are tested before anything is shown, so a close that follows Add or Cancel asks nothing.
bool frmAddReport::mayClose()
{
    // At the system's end nobody is asked: the selection is not added.
    if (m_closing || mblnHandled || ProgramEnd::EndingBySystem())
        return true;
    const int answer = UserPrompt::current().msgBox(Local::ResolveLocString(3207), Vb::vbYesNoCancel | Vb::vbQuestion,
                                                    Local::ResolveLocString(3208));
    if (answer == Vb::vbCancel)
        return false;
    if (answer == Vb::vbYes)
        ErrorLog::EndOfChain("frmAddReport:Form_QueryUnload ", [&] { AddSelectedReport(); });
    return true;
}

// Esc arrives here. Setting m_closing before the base call keeps a close event that may follow
// from asking a second time.
void frmAddReport::reject()
{
    if (!mayClose())
        return;
    m_closing = true;
    QDialog::reject();
}

void frmAddReport::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        // Ignoring the event is what keeps the window open after Cancel.
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event);
}
