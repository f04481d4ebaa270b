#include "ui/report/DetailsBox.h"

#include "core/Twips.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "ui/report/DetailsModel.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Applies a change to the character format of every fragment in a range of
// the document, so that a property can also be taken away.
template <class F>
void changeFormat(QTextDocument* doc, int from, int to, F&& change)
{
    if (from >= to)
        return;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int a = std::max(from, fragment.position());
            const int b = std::min(to, fragment.position() + fragment.length());
            if (a >= b)
                continue;
            QTextCharFormat format = fragment.charFormat();
            change(format);
            QTextCursor c(doc);
            c.setPosition(a);
            c.setPosition(b, QTextCursor::KeepAnchor);
            c.setCharFormat(format);
        }
    }
}

} // namespace

DetailsBox::DetailsBox(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("txtInfo"));
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    // The document is never edited by Qt itself: every change goes through the model.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::NoContextMenu);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // A scroll bar that comes and goes would change the width and lay a long
    // text out again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QTextEdit::cursorPositionChanged, this, &DetailsBox::onCursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &DetailsBox::onCursorMoved);
}

void DetailsBox::setModel(DetailsModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!m_model)
        return;
    connect(m_model, &DetailsModel::textReset, this, &DetailsBox::onReset);
    connect(m_model, &DetailsModel::textReplaced, this, &DetailsBox::onReplaced);
    onReset();
}

QColor DetailsBox::FromBgr(qint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// ---------------------------------------------------------------- text and selection

QString DetailsBox::Text() const
{
    return m_model ? m_model->Text() : QString();
}

void DetailsBox::setText(const QString& text)
{
    if (!m_model)
        Raise(VbErr::ObjectNotSet);
    m_model->SetText(text);
}

qint32 DetailsBox::SelStart() const
{
    if (!m_model)
        return 0;
    return m_model->FromView(textCursor().selectionStart());
}

qint32 DetailsBox::SelLength() const
{
    if (!m_model)
        return 0;
    const QTextCursor c = textCursor();
    return m_model->FromView(c.selectionEnd()) - m_model->FromView(c.selectionStart());
}

void DetailsBox::setSelStart(qint32 position)
{
    if (!m_model)
        return;
    if (position < 0)
        Raise(VbErr::InvalidPropertyValue);
    QTextCursor c = textCursor();
    c.setPosition(m_model->ToView(position));
    setTextCursor(c);
}

void DetailsBox::setSelLength(qint32 length)
{
    if (!m_model)
        return;
    if (length < 0)
        Raise(VbErr::InvalidPropertyValue);
    const qint32 start = SelStart();
    const qint64 end = std::min<qint64>(qint64(start) + length, m_model->Length());
    QTextCursor c = textCursor();
    c.setPosition(m_model->ToView(start));
    c.setPosition(m_model->ToView(qint32(end)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString DetailsBox::SelText() const
{
    if (!m_model)
        return {};
    return m_model->Mid(SelStart(), SelLength());
}

void DetailsBox::setSelText(const QString& text)
{
    if (!m_model)
        Raise(VbErr::ObjectNotSet);
    const qint32 start = SelStart();
    const qint32 inserted = m_model->Replace(start, SelLength(), text);
    setSelStart(start + inserted);
}

// ---------------------------------------------------------------- drawing

void DetailsBox::Format(qint32 start, qint32 length, bool underline, const QColor& color)
{
    if (!m_model)
        return;
    if (start < 0 || length < 0)
        Raise(VbErr::InvalidPropertyValue);
    const int from = m_model->ToView(start);
    const int to = m_model->ToView(qint32(std::min<qint64>(qint64(start) + length, m_model->Length())));
    m_formatted = true;
    changeFormat(document(), from, to, [&](QTextCharFormat& f) {
        f.setFontUnderline(underline);
        if (color.isValid())
            f.setForeground(color);
        else
            f.clearForeground();
    });
}

void DetailsBox::FormatPlain()
{
    // A text just set is plain already: a long history is not walked for nothing.
    if (!m_formatted)
        return;
    m_formatted = false;
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.setCharFormat(QTextCharFormat());
}

void DetailsBox::setSelColor(const QColor& color)
{
    m_formatted = true;
    const QTextCursor c = textCursor();
    changeFormat(document(), c.selectionStart(), c.selectionEnd(), [&](QTextCharFormat& f) {
        if (color.isValid())
            f.setForeground(color);
        else
            f.clearForeground();
    });
}

void DetailsBox::setSelUnderline(bool underline)
{
    m_formatted = true;
    const QTextCursor c = textCursor();
    changeFormat(document(), c.selectionStart(), c.selectionEnd(),
                 [&](QTextCharFormat& f) { f.setFontUnderline(underline); });
}

void DetailsBox::setLocked(bool locked)
{
    m_locked = locked;
    setAttribute(Qt::WA_InputMethodEnabled, !locked);
}

// ---------------------------------------------------------------- the model's changes

void DetailsBox::onReset()
{
    // The view starts plain; the window draws the items.
    QTextEdit::setPlainText(m_model->ViewText());
    m_formatted = false;
    m_lastSelStart = -1;
    onCursorMoved();
}

void DetailsBox::onReplaced(qint32 viewStart, qint32 viewRemoved, const QString& viewText)
{
    QTextCursor c(document());
    c.setPosition(viewStart);
    c.setPosition(viewStart + viewRemoved, QTextCursor::KeepAnchor);
    // Inserted text is plain: typed text never takes an item's look.
    c.insertText(viewText, QTextCharFormat());
}

void DetailsBox::onCursorMoved()
{
    const qint32 start = SelStart();
    const qint32 length = SelLength();
    if (start == m_lastSelStart && length == m_lastSelLength)
        return;
    m_lastSelStart = start;
    m_lastSelLength = length;
    emit SelChange();
}

// ---------------------------------------------------------------- keys

int DetailsBox::VirtualKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 48 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int DetailsBox::ShiftState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

bool DetailsBox::handlesKey(const QKeyEvent* e) const
{
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)
        || e->matches(QKeySequence::SelectAll))
        return true;
    const int shift = ShiftState(e->modifiers());
    switch (e->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        break;
    }
    // Plain typing; Ctrl and Alt combinations are the menus'.
    return (shift & 6) == 0 && !e->text().isEmpty() && e->text().at(0).isPrint();
}

bool DetailsBox::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (handlesKey(key)) {
            key->accept();
            return true;
        }
        key->ignore();
        return false;
    }
    return QTextEdit::event(e);
}

void DetailsBox::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    int keyCode = VirtualKey(e->key());
    const int shift = ShiftState(e->modifiers());
    if (KeyDown && keyCode != 0) {
        KeyDown(keyCode, shift);
        if (keyCode == 0)
            return;
    }
    const bool ctrl = shift & 2;
    if (e->matches(QKeySequence::Copy) || (ctrl && e->key() == Qt::Key_Insert)) {
        copyToClipboard();
        if (e->key() == Qt::Key_C) {
            int ascii = 3;
            if (KeyPress)
                KeyPress(ascii);
        }
        return;
    }
    if (e->matches(QKeySequence::Cut) || (shift == 1 && e->key() == Qt::Key_Delete)) {
        if (!m_locked) {
            copyToClipboard();
            setSelText(QString());
        }
        return;
    }
    if (e->matches(QKeySequence::Paste) || (shift == 1 && e->key() == Qt::Key_Insert)) {
        if (!m_locked)
            pasteFromClipboard();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Delete:
        if (!m_locked && !(shift & 4))
            deleteForward(ctrl);
        return;
    case Qt::Key_Backspace: {
        int ascii = 8;
        if (KeyPress)
            KeyPress(ascii);
        if (ascii == 8 && !m_locked)
            deleteBackward(ctrl);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        typeCharacter(QChar(u'\r'));
        return;
    case Qt::Key_Insert:
        return;
    default:
        break;
    }
    const QString text = e->text();
    if ((shift & 6) == 0 && !text.isEmpty() && text.at(0).isPrint()) {
        for (const QChar c : text)
            typeCharacter(c);
        return;
    }
    // Moving the caret and selecting are the document view's own.
    QTextEdit::keyPressEvent(e);
}

void DetailsBox::keyReleaseEvent(QKeyEvent* e)
{
    QTextEdit::keyReleaseEvent(e);
    const int keyCode = VirtualKey(e->key());
    if (keyCode != 0 && !e->isAutoRepeat())
        emit KeyUp(keyCode, ShiftState(e->modifiers()));
}

void DetailsBox::inputMethodEvent(QInputMethodEvent* e)
{
    for (const QChar c : e->commitString())
        typeCharacter(c);
    e->accept();
}

void DetailsBox::typeCharacter(QChar c)
{
    int ascii = c.unicode();
    if (KeyPress)
        KeyPress(ascii);
    if (ascii == 0 || m_locked)
        return;
    // Enter is a line break, CR LF.
    setSelText(ascii == 13 ? QStringLiteral("\r\n") : QString(QChar(char16_t(ascii))));
}

void DetailsBox::deleteForward(bool word)
{
    if (SelLength() == 0) {
        QTextCursor c = textCursor();
        c.movePosition(word ? QTextCursor::NextWord : QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
    setSelText(QString());
}

void DetailsBox::deleteBackward(bool word)
{
    if (SelLength() == 0) {
        QTextCursor c = textCursor();
        c.movePosition(word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
    setSelText(QString());
}

// The clipboard holds line breaks as the platform writes them (LF); the box
// makes them CR LF again when they come back.
void DetailsBox::copyToClipboard() const
{
    if (SelLength() == 0)
        return;
    QString text = SelText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QApplication::clipboard()->setText(text);
}

void DetailsBox::pasteFromClipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        setSelText(text);
}

QMimeData* DetailsBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    QString text = SelText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    data->setText(text);
    return data;
}

void DetailsBox::insertFromMimeData(const QMimeData* source)
{
    if (!m_locked && source && source->hasText())
        setSelText(source->text());
}

// ---------------------------------------------------------------- mouse and focus

void DetailsBox::mouseReleaseEvent(QMouseEvent* e)
{
    QTextEdit::mouseReleaseEvent(e);
    int button = 0;
    if (e->button() == Qt::LeftButton)
        button = 1;
    else if (e->button() == Qt::RightButton)
        button = 2;
    else if (e->button() == Qt::MiddleButton)
        button = 4;
    const QPointF at = e->position();
    emit MouseUp(button, ShiftState(e->modifiers()), Twips::FromX(this, at.x()), Twips::FromY(this, at.y()));
}

void DetailsBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTextEdit::mouseDoubleClickEvent(e);
    emit DblClick();
}

// Switching to another program or opening a menu keeps the box's focus, as
// far as the window's code is concerned.
void DetailsBox::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit GotFocus();
}

void DetailsBox::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit LostFocus();
}
