#include "core/gui/frmDisplayError.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/QtUserPrompt.h"
#include "startup/gui/frmSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

frmDisplayError::frmDisplayError(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDisplayError"));
    Twips::SetClientSize(this, 5865, 3285);

    txtErrorDescription = new QPlainTextEdit(this);
    txtErrorDescription->setObjectName(QStringLiteral("txtErrorDescription"));
    txtErrorDescription->setReadOnly(true);
    txtErrorDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtErrorDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtErrorDescription->setTabChangesFocus(true);
    Twips::SetGeometry(txtErrorDescription, 360, 360, 5175, 1935);

    cmdCopyToClipboard = new QPushButton(this);
    cmdCopyToClipboard->setObjectName(QStringLiteral("cmdCopyToClipboard"));
    cmdCopyToClipboard->setAutoDefault(false);
    Twips::SetGeometry(cmdCopyToClipboard, 600, 2640, 1935, 375);

    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    Twips::SetGeometry(cmdHelp, 2760, 2640, 1095, 375);

    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    Twips::SetGeometry(cmdClose, 4080, 2640, 1095, 375);

    connect(cmdCopyToClipboard, &QPushButton::clicked, this, &frmDisplayError::cmdCopyToClipboard_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmDisplayError::cmdHelp_Click);
    // Esc rejects the dialog, which closes it like the Close button.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    Form_Load();
    cmdClose->setFocus();
}

void frmDisplayError::Form_Load()
{
    // Each step on its own: the error must show even when one of them fails.
    auto tryStep = [](const auto& step) {
        try {
            step();
        } catch (...) {
        }
    };
    tryStep([] { QtUserPrompt::ResetScreenPointer(); });
    tryStep([this] { FONTS::SetFonts(this); });
    tryStep([this] { setWindowTitle(Local::ResolveLocString(3900)); });
    tryStep([this] { cmdCopyToClipboard->setText(Local::ResolveLocString(3901)); });
    tryStep([this] { cmdHelp->setText(Local::ResolveLocString(3902)); });
    tryStep([this] { cmdClose->setText(Local::ResolveLocString(10602)); });
    tryStep([this] { UTIL::CenterForm(this); });
}

void frmDisplayError::setErrorText(const QString& text)
{
    m_errorText = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtErrorDescription->setPlainText(shown);
}

void frmDisplayError::cmdCopyToClipboard_Click()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(txtErrorDescription->toPlainText());
}

void frmDisplayError::cmdHelp_Click()
{
    frmSupport::ShowSupport(this);
}

void frmDisplayError::DisplayError(qint32 number, const QString& source, const QString& description,
                                   const QString& title)
{
    // Made on the heap: a window that goes while the error is up (closed by
    // an event the error's own loop runs) takes its child windows with it,
    // and this one must then not be freed a second time.
    QPointer<frmDisplayError> form = new frmDisplayError(gfrmActiveForm());
    form->setErrorText(ErrorLog::ErrorText(number, source, description));
    form->setWindowTitle(ErrorLog::ErrorCaption(title));
    form->exec();
    delete form.data();
}
