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
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// The box's and the window's height as laid out (twips), and the buttons' top.
constexpr double BoxHeight = 1935;
constexpr double ClientHeight = 3285;
constexpr double ButtonsTop = 2640;
} // namespace

frmDisplayError::frmDisplayError(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDisplayError"));
    Twips::SetClientSize(this, 5865, ClientHeight);

    txtErrorDescription = new QPlainTextEdit(this);
    txtErrorDescription->setObjectName(QStringLiteral("txtErrorDescription"));
    txtErrorDescription->setReadOnly(true);
    txtErrorDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every line is wrapped to the box: a horizontal bar would only hide the last one.
    txtErrorDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtErrorDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtErrorDescription->setTabChangesFocus(true);
    Twips::SetGeometry(txtErrorDescription, 360, 360, 5175, BoxHeight);

    cmdCopyToClipboard = new QPushButton(this);
    cmdCopyToClipboard->setObjectName(QStringLiteral("cmdCopyToClipboard"));
    cmdCopyToClipboard->setAutoDefault(false);
    Twips::SetGeometry(cmdCopyToClipboard, 600, ButtonsTop, 1935, 375);

    cmdHelp = new QPushButton(this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    Twips::SetGeometry(cmdHelp, 2760, ButtonsTop, 1095, 375);

    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    Twips::SetGeometry(cmdClose, 4080, ButtonsTop, 1095, 375);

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
    fitToText();
}

void frmDisplayError::fitToText()
{
    ensurePolished();
    txtErrorDescription->ensurePolished();
    // The text laid out line by line as the box lays it out: in its width
    // less the frame, the scroll bar (always there) and the margins, broken
    // as the box breaks it, each line as high as the box makes it.
    const int frame = 2 * txtErrorDescription->frameWidth();
    const qreal margin = txtErrorDescription->document()->documentMargin();
    const qreal lineWidth = txtErrorDescription->width() - frame
                            - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, txtErrorDescription)
                            - 2 * margin;
    QTextOption wrap;
    wrap.setWrapMode(txtErrorDescription->wordWrapMode());
    // The box counts its last line shown with a pixel to spare below it.
    qreal height = 2 * margin + 1;
    for (const QString& paragraph : txtErrorDescription->toPlainText().split(u'\n')) {
        QTextLayout layout(paragraph, txtErrorDescription->font());
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setLeadingIncluded(true);
            height += line.height();
        }
        layout.endLayout();
    }
    const int wanted = int(std::ceil(height)) + frame;

    const int box = Twips::Y(this, BoxHeight);
    const int client = Twips::Y(this, ClientHeight);
    int room = wanted;
    if (const QScreen* shownOn = screen())
        room = shownOn->availableGeometry().height() - Twips::Y(this, Twips::FrameHeight) - (client - box);
    const int grown = std::max(0, std::min(wanted, room) - box);
    txtErrorDescription->resize(txtErrorDescription->width(), box + grown);
    for (QPushButton* button : {cmdCopyToClipboard, cmdHelp, cmdClose})
        button->move(button->x(), Twips::Y(this, ButtonsTop) + grown);
    setFixedSize(width(), client + grown);
    UTIL::CenterForm(this);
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
