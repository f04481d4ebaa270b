/*
 * Edits a SetupUserModel: either one user's name, e-mail address, login name and privileges, or
 * the default privileges that belong to no user. Form_Load copies the model into the widgets and
 * hides the identity fields in Default mode. On OK the widgets are copied back and the model
 * judges them, either letting the dialog close or naming the field that should get the focus. The
 * caller owns the model, reads the outcome from it and must keep it alive while the dialog exists.
 */
#include "ui/admin/frmSetupUser.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/CodePageGuard.h"
#include "core/gui/FONTS.h"
#include "ui/admin/PrivilegeCheckBoxes.h"
#include "ui/admin/rules/SetupUserModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmSetupUser::frmSetupUser(SetupUserModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_model(model)
{
    setObjectName(QStringLiteral("frmSetupUser"));
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(260);
        return e;
    };
    auto label = [this](const char* name, QLineEdit* buddy) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The buddy link lets a mnemonic in the label's caption move the focus to the field.
        l->setBuddy(buddy);
        return l;
    };
    txtUserName = line("txtUserName");
    // A stored name longer than new names may be is kept whole on Modify.
    CodePageGuard::SetMaxLength(txtUserName, SetupUserModel::UserNameMaxLength);
    // Sends the field's events through eventFilter first, where a key can be stopped before it
    // changes the text.
    txtUserName->installEventFilter(this);
    lblUserName = label("lblUserName", txtUserName);
    txtEmailAddress = line("txtEmailAddress");
    lblEmailAddress = label("lblEmailAddress", txtEmailAddress);
    txtLoginName = line("txtLoginName");
    lblLoginName = label("lblLoginName", txtLoginName);
    lblDefault = new QLabel(QStringLiteral(" When a user installs Vantrel, they will have the default privileges listed below "
                                           "until the privileges are modified by someone with Setup privilege."),
                            this);
    lblDefault->setObjectName(QStringLiteral("lblDefault"));
    lblDefault->setWordWrap(true);
    fraPrivileges = new PrivilegeCheckBoxes(this);
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(lblUserName, 0, 0);
    fields->addWidget(txtUserName, 0, 1);
    fields->addWidget(lblEmailAddress, 1, 0);
    fields->addWidget(txtEmailAddress, 1, 1);
    fields->addWidget(lblLoginName, 2, 0);
    fields->addWidget(txtLoginName, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDefault);
    layout->addLayout(fields);
    layout->addWidget(fraPrivileges);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &frmSetupUser::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetupUser::reject);
    // Runs last because it fills and hides widgets that must already exist.
    Form_Load();
}

void frmSetupUser::Form_Load()
{
    ErrorLog::EndOfChain("frmSetupUser:Form_Load ", [&] {
        FONTS::SetFonts(this);
        lblUserName->setText(Local::ResolveLocString(5701));
        lblEmailAddress->setText(Local::ResolveLocString(6401));
        lblLoginName->setText(Local::ResolveLocString(6402));
        fraPrivileges->SetCaptions();
        cmdOk->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
    });
    // From here on the work is outside the chain, so the user's values appear even if setting the
    // fonts or captions broke off.
    setWindowTitle(m_model.Caption);
    CodePageGuard::SetStoredText(txtUserName, m_model.txtUserName);
    txtEmailAddress->setText(m_model.txtEmailAddress);
    txtLoginName->setText(m_model.txtLoginName);
    txtUserName->setEnabled(m_model.txtUserNameEnabled);
    fraPrivileges->Show(m_model.Boxes);
    // The model decides whether the Setup privilege may be changed here; the box still shows its
    // value when disabled.
    fraPrivileges->Box("chkSetup")->setEnabled(m_model.chkSetupEnabled);
    // The default privileges have no user: only the boxes and the note show.
    const bool identity = m_model.Mode != SetupUserModel::Modes::Default;
    // The casts give the list one element type. Labels and line edits mixed would leave the
    // compiler unable to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(lblUserName), static_cast<QWidget*>(txtUserName),
                       static_cast<QWidget*>(lblEmailAddress), static_cast<QWidget*>(txtEmailAddress),
                       static_cast<QWidget*>(lblLoginName), static_cast<QWidget*>(txtLoginName)})
        w->setVisible(identity);
    lblDefault->setVisible(!identity);
    // A disabled field cannot take the focus, so when the name is locked the cursor starts in the
    // e-mail address.
    if (identity)
        (m_model.txtUserNameEnabled ? txtUserName : txtEmailAddress)->setFocus();
}

void frmSetupUser::cmdOK_Click()
{
    ErrorLog::EndOfChain("frmSetupUser.cmdOK_Click ", [&] {
        // The model's cmdOK_Click takes no arguments, so the fields and boxes must be copied in
        // before it is called. If it refuses, the dialog stays open and the model keeps what was
        // typed.
        m_model.txtUserName = txtUserName->text();
        m_model.txtEmailAddress = txtEmailAddress->text();
        m_model.txtLoginName = txtLoginName->text();
        fraPrivileges->Read(m_model.Boxes);
        if (m_model.cmdOK_Click()) {
            accept();
            return;
        }
        // Reading the request also resets it to None, so a field named by this attempt is not
        // given the focus again after a later one.
        switch (std::exchange(m_model.FocusWanted, SetupUserModel::Focus::None)) {
        case SetupUserModel::Focus::UserName:
            txtUserName->setFocus();
            break;
        case SetupUserModel::Focus::EmailAddress:
            txtEmailAddress->setFocus();
            break;
        case SetupUserModel::Focus::LoginName:
            txtLoginName->setFocus();
            break;
        case SetupUserModel::Focus::None:
            break;
        }
    });
}

void frmSetupUser::reject()
{
    // Tells the model that the edit was cancelled before the dialog closes. Both the Cancel button
    // and Esc arrive here.
    m_model.cmdCancel_Click();
    QDialog::reject();
}

bool frmSetupUser::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the user name field are checked; other events go on to the base class.
    if (watched == txtUserName && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys such as the arrows carry no text and pass through. Backspace carries one control
        // character, so UserNameKeyAccepted is asked about it as well as about letters.
        if (text.size() == 1 && !SetupUserModel::UserNameKeyAccepted(text.front())) {
            QApplication::beep();
            // Returning true ends the event here, so the refused character never reaches the
            // field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
