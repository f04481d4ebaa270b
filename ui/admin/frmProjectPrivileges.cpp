/*
 * Shows one user's privileges as check boxes and writes them back to the caller's model on OK. The
 * constructor builds the widgets, sets the captions and copies the model's values in; cmdOk_Click
 * reads the boxes back and lets the model decide whether to close. Cancel goes straight to
 * QDialog::reject, so the model's Boxes keep the values they had.
 */
#include "ui/admin/frmProjectPrivileges.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/CodePageGuard.h"
#include "core/gui/FONTS.h"
#include "ui/admin/PrivilegeCheckBoxes.h"
#include "ui/admin/rules/ProjectUsersModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmProjectPrivileges::frmProjectPrivileges(ProjectPrivilegesModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_model(model)
{
    setObjectName(QStringLiteral("frmProjectPrivileges"));
    lblUserName = new QLabel(this);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    CodePageGuard::SetMaxLength(txtUserName, 25);
    txtUserName->setReadOnly(true); // the entry's name, not read back
    lblUserName->setBuddy(txtUserName);
    fraPrivileges = new PrivilegeCheckBoxes(this);
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // A focused Cancel does not become the default button, so cmdOk stays the default.
    cmdCancel->setAutoDefault(false);

    auto* name = new QHBoxLayout;
    name->addWidget(lblUserName);
    name->addWidget(txtUserName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addWidget(fraPrivileges);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOk, &QPushButton::clicked, this, &frmProjectPrivileges::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    ErrorLog::EndOfChain("frmProjectPrivileges:Form_Load ", [&] {
        FONTS::SetFonts(this);
        lblUserName->setText(Local::ResolveLocString(5701));
        fraPrivileges->SetCaptions();
        cmdOk->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
    });
    // These values are set after the chain, so the title, name and boxes are filled even if
    // setting a caption breaks off.
    setWindowTitle(m_model.Caption);
    CodePageGuard::SetStoredText(txtUserName, m_model.txtUserName);
    fraPrivileges->Show(m_model.Boxes);
}

void frmProjectPrivileges::cmdOk_Click()
{
    // The dialog closes unless the model returns false. That includes the case where the chain
    // ends before the model has answered, unlike frmManageUsers, where the flag starts as false.
    bool close = true;
    ErrorLog::EndOfChain("frmProjectPrivileges:cmdOk_Click ", [&] {
        // The boxes must be read first, since the model's cmdOk_Click takes no arguments and finds
        // the new values in Boxes.
        fraPrivileges->Read(m_model.Boxes);
        close = m_model.cmdOk_Click();
    });
    if (close)
        accept();
}
