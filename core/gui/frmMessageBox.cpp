/*
 * Builds a modal question box, fits it to its message and returns the caption of the button
 * pressed. MessageBox makes the box, has Prepare fill and lay it out, and then runs it. A button
 * press goes through cmdButton_Click, which leaves the answer in Tag and, except for Help, ends
 * the box. Esc takes the same path by clicking the button that Prepare chose as m_escape. Layout
 * figures are in twips and are turned into pixels only where a widget needs them.
 */
#include "core/gui/frmMessageBox.h"

#include "core/ClientSubs_Messages.h"
#include "core/ErrorLog.h"
#include "core/MessageBoxLayout.h"
#include "core/Twips.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/clsStringList.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/FormUtil.h"
#include "startup/ProgramEnd.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace {

// The picture is requested at the pixel size of the twips square that the label occupies, so it
// fills its place at the screen's resolution.
QLabel* makeIcon(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap, int left, int top)
{
    auto* pic = new QLabel(parent);
    pic->setObjectName(QString::fromLatin1(name));
    const int size = Twips::X(parent, MessageBoxLayout::IconSize);
    pic->setPixmap(parent->style()->standardIcon(pixmap).pixmap(size, size));
    Twips::SetGeometry(pic, left, top, MessageBoxLayout::IconSize, MessageBoxLayout::IconSize);
    return pic;
}

// Takes out every ampersand, doubled ones too: "&Yes" becomes "Yes" and "R&&D" becomes "RD".
// Callers therefore compare answers with captions that have none.
QString withoutAmpersands(QString caption)
{
    caption.remove(u'&');
    return caption;
}

} // namespace

frmMessageBox::frmMessageBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmMessageBox"));

    m_messageArea = new QScrollArea(this);
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area must not size the label itself: Prepare sets the label's size and may make it
    // taller than the area, which is what brings up the scroll bar.
    m_messageArea->setWidgetResizable(false);
    m_messageArea->viewport()->setAutoFillBackground(false);

    lblMessage = new QLabel;
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMessage->setAutoFillBackground(false);
    m_messageArea->setWidget(lblMessage);
    Twips::SetGeometry(m_messageArea, MessageBoxLayout::LabelLeft, MessageBoxLayout::LabelTop,
                       MessageBoxLayout::LabelDesignWidth, 195);

    // These places hold only until Prepare, which moves all four icons to one spot and shows at
    // most one.
    picCritical = makeIcon(this, "picCritical", QStyle::SP_MessageBoxCritical, 240, 240);
    picQuestion = makeIcon(this, "picQuestion", QStyle::SP_MessageBoxQuestion, 1200, 1080);
    picExclamation = makeIcon(this, "picExclamation", QStyle::SP_MessageBoxWarning, 1920, 1080);
    picInformation = makeIcon(this, "picInformation", QStyle::SP_MessageBoxInformation, 2760, 1080);

    const int lefts[3] = {840, 2160, 3480};
    const char* designCaptions[3] = {"OK", "Cancel", "Help"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(designCaptions[i]), this);
        button->setObjectName(QStringLiteral("cmdButton_%1").arg(i));
        Twips::SetGeometry(button, lefts[i], 1920, MessageBoxLayout::ButtonWidth, MessageBoxLayout::ButtonHeight);
        // The index is captured by value, so each button reports its own number after the loop has
        // ended.
        connect(button, &QPushButton::clicked, this, [this, i] { cmdButton_Click(i); });
        cmdButton[i] = button;
    }
    cmdButton[0]->setDefault(true);

    QApplication::beep();
}

void frmMessageBox::Prepare(const QString& message, const QString& buttons, int icon, const QString& title,
                            const QString& helpTopic)
{
    // 1. The message, the caption and the help topic.
    lblMessage->setText(message);
    setWindowTitle(title);
    strHelpSource = helpTopic;

    // 2-4. Widen the label until the text fits, then size the window round it.
    auto heightFor = [this](int widthTwips) {
        // Compute works in twips and the label in pixels, hence the conversion both ways. A
        // negative height means the label offers no height for that width, and its size hint
        // stands in.
        const int px = lblMessage->heightForWidth(Twips::X(this, widthTwips));
        const int height = px >= 0 ? px : lblMessage->sizeHint().height();
        return int(std::lround(Twips::FromY(this, height)));
    };

    // 5. The captions; the button captioned "Cancel", or a lone button, answers Esc.
    QStringList captions;
    try {
        clsStringList list;
        try {
            list.setDelimitedList(buttons);
        } catch (const VanError&) {
            // a repeated caption ends the list there
        }
        captions = list.values();
        for (int i = 0; i < 3 && i < captions.size(); ++i)
            cmdButton[i]->setText(captions[i]);
        // Cleared first, so that a button chosen by an earlier Prepare does not go on answering
        // Esc.
        m_escape = nullptr;
        for (int i = 0; i < 3 && i < captions.size(); ++i)
            if (captions[i] == QLatin1String("Cancel"))
                m_escape = cmdButton[i];
        // With a single caption the first button answers Esc whatever it says, so a box with only
        // "OK" can be closed from the keyboard.
        if (captions.size() == 1)
            m_escape = cmdButton[0];
    } catch (...) {
    }

    MessageBoxLayout layout = MessageBoxLayout::Compute(heightFor, int(captions.size()));
    m_buttonCount = layout.buttonCount;

    // A message taller than the screen scrolls, so the buttons stay in reach.
    int areaWidth = layout.labelWidth;
    int areaHeight = layout.labelHeight;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The height left for the text once the rest of the window and a margin of 240 twips are
        // taken off the screen. With a screen of 15000 twips and a window of 18000, of which the
        // label takes 16000, room is 15000 - 2000 - 240 = 12760. The buttons then move up by 3240
        // and the window shrinks to 14760.
        const int room = int(Twips::FromY(this, screen->availableGeometry().height())) -
                         (layout.windowHeight - layout.labelHeight) - 240;
        if (layout.labelHeight > room && room > 0) {
            areaHeight = room;
            // The area grows by the scroll bar's width so that the label keeps the width its
            // height was worked out for; otherwise the bar would cover the ends of the lines. The
            // window widens by the same amount below.
            areaWidth += int(std::lround(Twips::FromX(this, m_messageArea->verticalScrollBar()->sizeHint().width())));
            layout.buttonTop -= layout.labelHeight - room;
            layout.windowHeight -= layout.labelHeight - room;
            layout.windowWidth += areaWidth - layout.labelWidth;
        }
    }
    // The label keeps its full height even when the area is cut down, so the whole text can be
    // scrolled to.
    lblMessage->resize(Twips::X(this, layout.labelWidth), Twips::Y(this, layout.labelHeight));
    Twips::SetGeometry(m_messageArea, MessageBoxLayout::LabelLeft, MessageBoxLayout::LabelTop, areaWidth, areaHeight);
    Twips::SetOuterSize(this, layout.windowWidth, layout.windowHeight);

    // 6-7. Show as many buttons as captions, centred as a group.
    for (int i = 0; i < 3; ++i) {
        cmdButton[i]->setVisible(i < m_buttonCount);
        Twips::SetGeometry(cmdButton[i], layout.buttonLeft[i], layout.buttonTop, MessageBoxLayout::ButtonWidth,
                           MessageBoxLayout::ButtonHeight);
    }

    // 8. Over the active main window, or on the screen while there is none.
    UTIL::CenterFormOnForm(this, gfrmActiveForm());

    // 9. One icon, always at the critical icon's place.
    QLabel* icons[4] = {picCritical, picQuestion, picExclamation, picInformation};
    // All are hidden before one is shown, so a repeated Prepare cannot leave two icons on top of
    // each other.
    for (QLabel* pic : icons) {
        pic->hide();
        Twips::SetGeometry(pic, MessageBoxLayout::IconLeft, MessageBoxLayout::IconTop, MessageBoxLayout::IconSize,
                           MessageBoxLayout::IconSize);
    }
    // Any other value, 0 included, leaves the box without an icon.
    switch (icon) {
    case 16: picCritical->show(); break;
    case 32: picQuestion->show(); break;
    case 48: picExclamation->show(); break;
    case 64: picInformation->show(); break;
    default: break;
    }
}

void frmMessageBox::cmdButton_Click(int index)
{
    // Help is an answer that does not end the box: its caption stays in Tag while the box remains
    // open, until another button overwrites it.
    Tag = withoutAmpersands(cmdButton[index]->text());
    if (Tag == QLatin1String("Help")) {
        ErrorLog::EndOfChain("frmMessageBox:cmdButton_Click ", [&] { ClientSubs::ShowHelp(strHelpSource); });
        return;
    }
    accept();
}

// Clicking m_escape gives the same Tag as a real press. With no such button the call normally does
// nothing and the box stays up.
void frmMessageBox::reject()
{
    // Esc (and closing the window) answers only through a button that takes
    // it. At the system's end nobody is asked: a box without one closes
    // unanswered, as when its parent goes.
    if (m_escape)
        m_escape->click();
    else if (ProgramEnd::EndingBySystem()) {
        // An earlier press of Help may have left its caption here, which must not be returned as
        // the answer.
        Tag.clear();
        QDialog::reject();
    }
}

QString frmMessageBox::MessageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                                  const QString& helpTopic)
{
    // On the heap, as the error window: its parent may go while it is up,
    // and the question then ends unanswered.
    QPointer<frmMessageBox> box = new frmMessageBox(gfrmActiveForm());
    box->Prepare(message, buttons, icon, title, helpTopic);
    box->exec();
    // If the parent took the box with it, the QPointer is null: the answer is then an empty string
    // and the delete below does nothing.
    const QString answer = box ? box->Tag : QString();
    delete box.data();
    return answer;
}
