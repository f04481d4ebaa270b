/*
 * Edits the administrator contact text in a small modal dialog. The constructor fills the editor
 * from SetupAdmin::ContactText, and OK passes the whole text to SetupAdmin::SaveContactText and
 * closes only if that returns true. Cancel and Esc go to QDialog::reject and drop the edits. The
 * dialog keeps no copy of the text apart from the editor itself.
 */
#include "ui/admin/frmSetupAdmin.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "ui/admin/rules/SetupAdminModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSetupAdmin::frmSetupAdmin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSetupAdmin"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    txtAdminInfo = new QPlainTextEdit(this);
    txtAdminInfo->setObjectName(QStringLiteral("txtAdminInfo"));
    txtAdminInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without this, Tab would type a tab character and the keyboard could not move on from the
    // text to the buttons.
    txtAdminInfo->setTabChangesFocus(true);
    txtAdminInfo->setMinimumSize(Twips::X(this, 4700), Twips::Y(this, 2000));
    Label1->setBuddy(txtAdminInfo);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter starts a new line in the text.
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Neither button is automatic or set as the default, so Enter does not save by way of a
    // default button.
    cmdCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(txtAdminInfo);
    layout->addLayout(buttons);
    // Holds the dialog at the size its layout asks for, so the editor's minimum size above in
    // effect sets how large the window is.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetupAdmin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    ErrorLog::EndOfChain("frmSetupAdmin:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(6300));
        Label1->setText(Local::ResolveLocString(6301));
        cmdOK->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
        // Set as plain text, so characters such as < and & appear as typed and come back unchanged
        // from toPlainText.
        txtAdminInfo->setPlainText(SetupAdmin::ContactText());
    });
}

void frmSetupAdmin::cmdOK_Click()
{
    // A save the server did not take leaves the editor open with the text.
    ErrorLog::EndOfChain("frmSetupAdmin:cmdOK_Click ", [&] {
        if (SetupAdmin::SaveContactText(txtAdminInfo->toPlainText()))
            accept();
    });
}

void frmSetupAdmin::ShowSetupAdmin(QWidget* over)
{
    // The editor lives on the stack and exec blocks until it closes. Its result is not needed,
    // because a successful save has happened before accept.
    frmSetupAdmin editor(over);
    editor.adjustSize();
    UTIL::CenterFormOnForm(&editor, over);
    editor.exec();
}
