/*
 * Asks the user to choose between two radio buttons in a modal dialog and gives the choice back as
 * an optional bool. Ask is the way in: it builds the dialog on the stack, checks the button that
 * matches the current option, sizes and centres the window, runs it and reads the buttons. The
 * constructor creates, lays out and labels the widgets, so their texts are in place before Ask
 * sizes the window.
 */
#include "ui/admin/frmUserSecurity.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

frmUserSecurity::frmUserSecurity(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmUserSecurity"));
    optCheckLoginName = new QRadioButton(this);
    optCheckLoginName->setObjectName(QStringLiteral("optCheckLoginName"));
    // A radio button does not wrap its own text, so the first option's text sits in this label; as
    // its buddy, the button answers a mnemonic in the label.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(260);
    Label1->setBuddy(optCheckLoginName);
    optDontCheckLoginName = new QRadioButton(this);
    optDontCheckLoginName->setObjectName(QStringLiteral("optDontCheckLoginName"));
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(optCheckLoginName, 0, 0, Qt::AlignTop);
    layout->addWidget(Label1, 0, 1);
    layout->addWidget(optDontCheckLoginName, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    ErrorLog::EndOfChain("frmUserSecurity:Form_Load ", [&] {
        FONTS::SetFonts(this);
        // The mnemonic mark and the dots are stripped for the title bar: "&Name..." would show as
        // "Name".
        setWindowTitle(Local::ResolveLocString(3305).remove(u'&').remove(QStringLiteral("...")));
        Label1->setText(Local::ResolveLocString(6700));
        optDontCheckLoginName->setText(Local::ResolveLocString(6701));
        cmdOk->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
    });
}

std::optional<bool> frmUserSecurity::Ask(bool checkLoginName, QWidget* over)
{
    frmUserSecurity dialog(over);
    (checkLoginName ? dialog.optCheckLoginName : dialog.optDontCheckLoginName)->setChecked(true);
    dialog.adjustSize();
    UTIL::CenterFormOnForm(&dialog, over);
    // No value means cancelled, which a caller must keep apart from false, the second option.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The buttons share a parent and exclude one another, so reading one is enough.
    return dialog.optCheckLoginName->isChecked();
}
