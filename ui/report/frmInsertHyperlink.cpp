/*
 * Asks for a web address and a link text in a small dialog. The constructor builds the controls
 * and ends with Form_Load, which sizes, centres and empties the form. When the link text box gets
 * the focus, the event filter has it filled from the address. Both buttons just hide the dialog,
 * so the entered texts stay readable afterwards, and Tag is "OK" once OK was clicked.
 */
#include "ui/report/frmInsertHyperlink.h"

#include "core/gui/ActiveForm.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmInsertHyperlink::frmInsertHyperlink(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmInsertHyperlink"));
    setWindowTitle(QStringLiteral("Insert Hyperlink"));
    Label1 = new QLabel(QStringLiteral("&Web Address"));
    txtURL = new QLineEdit;
    txtURL->setObjectName(QStringLiteral("txtURL"));
    Label1->setBuddy(txtURL);
    Label2 = new QLabel(QStringLiteral("&Link Text"));
    txtLinkText = new QLineEdit;
    txtLinkText->setObjectName(QStringLiteral("txtLinkText"));
    Label2->setBuddy(txtLinkText);
    txtLinkText->installEventFilter(this);
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Otherwise Cancel would become the default button while it has the focus, and Enter there
    // would press it instead of OK.
    cmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(txtURL, 1, 0);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(txtLinkText, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0);
    txtURL->setMinimumWidth(360);
    // The dialog keeps to the layout's size hint and cannot be resized, so the minimum width of
    // txtURL above in effect sets its width.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmInsertHyperlink::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInsertHyperlink::cmdCancel_Click);
    Form_Load();
}

void frmInsertHyperlink::Form_Load()
{
    // The fonts come first because they change the size hint, and centring comes after adjustSize
    // because it needs the final size.
    FONTS::SetFonts(this);
    adjustSize();
    UTIL::CenterFormOnForm(this, gfrmActiveForm());
    txtURL->clear();
    txtLinkText->clear();
}

// The address becomes the proposed link text, selected for typing over.
void frmInsertHyperlink::txtLinkText_GotFocus()
{
    // A text already there is kept, so coming back to the box does not overwrite it, even if the
    // address has changed since.
    if (!txtLinkText->text().isEmpty())
        return;
    txtLinkText->setText(txtURL->text());
    txtLinkText->selectAll();
}

void frmInsertHyperlink::cmdOK_Click()
{
    // Hiding ends a modal run without setting the Accepted result, so Tag, not the dialog's result
    // code, tells OK from Cancel.
    Tag = QStringLiteral("OK");
    hide();
}

void frmInsertHyperlink::cmdCancel_Click()
{
    hide();
}

// Escape arrives here and is treated as a click on Cancel.
void frmInsertHyperlink::reject()
{
    cmdCancel_Click();
    QDialog::reject();
}

bool frmInsertHyperlink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtLinkText && event->type() == QEvent::FocusIn) {
        // Selected after the box's own focus handling, which may clear a selection.
        const bool result = QDialog::eventFilter(watched, event);
        txtLinkText_GotFocus();
        UTIL::KeepSelectionPastClick(txtLinkText, *static_cast<QFocusEvent*>(event));
        return result;
    }
    return QDialog::eventFilter(watched, event);
}
