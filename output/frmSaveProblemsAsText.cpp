/*
 * Asks for a folder and hands it, with the rows of a problem list, to SaveProblemsAsText::Save.
 * The constructor builds the widgets and then runs Form_Load, so the captions and the starting
 * folder are in place before a caller can set ParentForm. That pointer is first needed when OK is
 * clicked, and the outcome of Save then decides whether the dialog closes.
 */
#include "output/frmSaveProblemsAsText.h"

#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/gui/CodePageGuard.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/ClientSubs_Forms.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "output/SaveProblemsAsText.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSaveProblemsAsText::frmSaveProblemsAsText(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSaveProblemsAsText"));
    Label1 = new QLabel;
    txtDir = new QLineEdit;
    CodePageGuard::Exempt(txtDir);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    txtDir->setMinimumWidth(Twips::X(this, 4800));
    Label1->setBuddy(txtDir);
    cmdBrowse = new QPushButton;
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    // A push button in a dialog is auto-default unless told otherwise and would take over the
    // Enter key while it has the focus. With this off here and on cmdCancel, Enter stays with
    // cmdOK.
    cmdBrowse->setAutoDefault(false);
    cmdOK = new QPushButton;
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton;
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(txtDir, 1, 0);
    grid->addWidget(cmdBrowse, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // Ties the dialog to the layout's size hint: it follows the fonts and captions Form_Load sets
    // later, and the user can't resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmSaveProblemsAsText::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSaveProblemsAsText::cmdCancel_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmSaveProblemsAsText::cmdBrowse_Click);
    Form_Load();
}

void frmSaveProblemsAsText::Form_Load()
{
    ErrorLog::EndOfChain("frmSaveProblemsAsText:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(6603));
        Label1->setText(Local::ResolveLocString(6600));
        cmdOK->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
        cmdBrowse->setText(Local::ResolveLocString(6601));
        QString folder = Settings().gstrTextDirectory;
        if (folder.isEmpty())
            folder = SaveProblemsAsText::DefaultFolder();
        txtDir->setText(folder);
        adjustSize();
        // Comes after adjustSize because the fonts and captions set above change the size to be
        // centred. The cast gives null when the problem list is unset or no widget.
        UTIL::CenterFormOnForm(this, dynamic_cast<QWidget*>(FORMS().gfrmProblemList));
    });
}

void frmSaveProblemsAsText::cmdBrowse_Click()
{
    ErrorLog::EndOfChain("frmSaveProblemsAsText:cmdBrowse_Click ", [&] {
        // The chooser changes the folder only when the user confirms one.
        const QString chosen = UserPrompt::current().folderName(Local::ResolveLocString(6601), txtDir->text());
        if (!chosen.isEmpty())
            txtDir->setText(chosen);
    });
}

void frmSaveProblemsAsText::cmdCancel_Click()
{
    reject();
}

void frmSaveProblemsAsText::cmdOK_Click()
{
    ErrorLog::EndOfChain("frmSaveProblemsAsText:cmdOK_Click ", [&] {
        // ParentForm starts as null and the constructor doesn't take it, so a caller that forgot
        // it ends here before the pointer is followed.
        if (!ParentForm || !ParentForm->ProjectConfiguration())
            Raise(VbErr::ObjectNotSet);
        const REPORTS::ListRows rows = REPORTS::ListedRowsOf(*ParentForm);
        // Holding the shared pointer keeps the configuration alive until Save returns.
        const std::shared_ptr<clsProjectConfiguration> project = ParentForm->ProjectConfiguration();
        // Save gets a callback that hides the dialog. Only Done ends the dialog as accepted; the
        // other two outcomes don't close it here.
        switch (SaveProblemsAsText::Save(txtDir->text(), rows, *project, [this] { hide(); })) {
        case SaveProblemsAsText::Outcome::Beep:
            QApplication::beep();
            break;
        case SaveProblemsAsText::Outcome::StayOpen:
            break;
        case SaveProblemsAsText::Outcome::Done:
            accept();
            break;
        }
    });
}
