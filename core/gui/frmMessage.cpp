/*
 * Runs the one progress window that long loops share and tells them when the user wants to stop. A
 * loop calls ShowProgressMessage over and over: the first call with a text makes the window, later
 * ones update it, and an empty message deletes it. A press of Stop only marks the window through
 * cmdCancelTag; the next call with a text finds the mark, deletes the window and returns "Cancel".
 */
#include "core/gui/frmMessage.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

frmMessage::frmMessage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmMessage"));
    Twips::SetClientSize(this, 4740, 2010);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblMessage->setWordWrap(true);
    Twips::SetGeometry(lblMessage, 240, 360, 4215, 615);

    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    Twips::SetGeometry(cmdCancel, 1680, 1320, 1215, 375);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMessage::cmdCancel_Click);

    // Load: fonts, place and the Stop caption.
    FONTS::SetFonts(this);
    UTIL::CenterForm(this);
    cmdCancel->setText(Local::ResolveLocString(5100));
}

// The QPointer turns null when the window is deleted, also when its parent takes it along, so the
// next call makes a new one.
QPointer<frmMessage>& frmMessage::instance()
{
    static QPointer<frmMessage> form;
    return form;
}

frmMessage* frmMessage::Instance()
{
    return instance();
}

void frmMessage::cmdCancel_Click()
{
    cmdCancelTag = QStringLiteral("Cancel");
    cmdCancel->hide();
    lblMessage->setText(Local::ResolveLocString(5101));
    // Painted at once, as a queued paint would wait until the loop next lets events through.
    repaint();
}

void frmMessage::closeEvent(QCloseEvent* event)
{
    // Ignored so that Qt leaves the window open; ShowProgressMessage still has to read the mark
    // from it.
    event->ignore();
    reject();
}

void frmMessage::reject()
{
    // Esc or closing the window from outside asks the loop to stop, like Stop;
    // the loop closes the window at its next call.
    if (cmdCancel->isVisible())
        cmdCancel->click();
}

QString frmMessage::ShowProgressMessage(const QString& message, const QString& title)
{
    QPointer<frmMessage>& form = instance();
    auto unload = [&form] {
        if (form) {
            form->hide();
            delete form.data();
        }
    };
    // Tested before the Stop mark, so a closing call returns an empty string even after Stop was
    // pressed.
    if (message.isEmpty()) {
        unload();
        return {};
    }
    if (form && form->cmdCancelTag == QLatin1String("Cancel")) {
        unload();
        return QStringLiteral("Cancel");
    }
    if (!form)
        form = new frmMessage(gfrmActiveForm());
    form->lblMessage->setText(message);
    form->setWindowTitle(title);
    form->show();
    form->repaint();
    return {};
}
