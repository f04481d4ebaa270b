#include "ui/report/DetailsBox.h"

#include "core/Codec.h"
#include "core/Twips.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "ui/report/rules/DetailsModel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace {

// A look as a character format: nothing but underline and colour.
QTextCharFormat formatOf(const DetailsLooks::Look& look)
{
    QTextCharFormat format;
    if (look.Underline)
        format.setFontUnderline(true);
    if (look.Color.isValid())
        format.setForeground(look.Color);
    return format;
}

// Characters that a dropped or pasted text may not bring in as they are:
// a line break stays (the model makes it CR LF), other control characters go.
QString typedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c.unicode() >= 0x20)
            out += c;
    return out;
}

// Whether a key's text types something: its first character (an emoji's
// pair of surrogates counting as one) is printable.
bool typesText(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::isPrint(QChar::surrogateToUcs4(text.at(0), text.at(1)));
    return text.at(0).isPrint();
}

} // namespace

DetailsBox::DetailsBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("txtInfo"));
    // The document's own undo would revert what the program put in as well:
    // the box keeps an undo of the user's own edits instead.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    // The document is never edited by Qt itself: every change goes through the model.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The window shows its Edit menu: on a right-button release, or here
    // when the keyboard asks for it.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAcceptDrops(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A scroll bar that comes and goes would change the width and lay a long
    // text out again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The code page holds no right-to-left letter: the direction is not read
    // from each line's text whenever it is laid out.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &DetailsBox::onCursorMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &DetailsBox::onCursorMoved);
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
    // A change the user did not type ends what can be undone: its steps
    // would no longer stand where they were made.
    const auto changed = [this] {
        if (!m_userEditing) {
            m_undo.clear();
            m_runOpen = false;
        }
    };
    connect(m_model, &DetailsModel::textReset, this, changed);
    connect(m_model, &DetailsModel::textReplaced, this, changed);
    m_undo.clear();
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

void DetailsBox::applyLooks(const std::vector<DetailsLooks::Piece>& pieces)
{
    if (pieces.empty())
        return;
    BeginChange();
    for (const DetailsLooks::Piece& piece : pieces) {
        QTextCursor c(document());
        c.setPosition(piece.From);
        c.setPosition(piece.To, QTextCursor::KeepAnchor);
        c.setCharFormat(formatOf(piece.look));
    }
    EndChange();
}

void DetailsBox::BeginChange()
{
    if (m_changeDepth++ > 0)
        return;
    m_changedText = false;
    m_change = QTextCursor(document());
    m_change.beginEditBlock();
}

void DetailsBox::EndChange()
{
    if (m_changeDepth == 0 || --m_changeDepth > 0)
        return;
    m_change.endEditBlock();
    m_change = QTextCursor();
    // The caret was placed while the layout waited: it is shown now.
    if (m_changedText)
        ensureCursorVisible();
}

void DetailsBox::Format(qint32 start, qint32 length, bool underline, const QColor& color)
{
    if (!m_model)
        return;
    if (start < 0 || length < 0)
        Raise(VbErr::InvalidPropertyValue);
    const int from = m_model->ToView(start);
    const int to = m_model->ToView(qint32(std::min<qint64>(qint64(start) + length, m_model->Length())));
    applyLooks(m_looks.Paint(from, to, [&](DetailsLooks::Look& look) {
        look.Underline = underline;
        look.Color = color;
    }));
}

void DetailsBox::FormatPlain()
{
    applyLooks(m_looks.Draw({}));
}

void DetailsBox::DrawItems(const std::vector<DetailsLooks::Piece>& pieces)
{
    if (!m_model)
        return;
    std::vector<DetailsLooks::Piece> view;
    view.reserve(pieces.size());
    for (const DetailsLooks::Piece& p : pieces) {
        // An item that cannot be drawn is left out; the others still are.
        if (p.From < 0 || p.To <= p.From || p.From >= m_model->Length())
            continue;
        view.push_back(DetailsLooks::Piece{m_model->ToView(p.From), m_model->ToView(std::min(p.To, m_model->Length())),
                                           p.look});
    }
    applyLooks(m_looks.Draw(view));
}

void DetailsBox::setSelColor(const QColor& color)
{
    const QTextCursor c = textCursor();
    applyLooks(m_looks.Paint(c.selectionStart(), c.selectionEnd(), [&](DetailsLooks::Look& look) { look.Color = color; }));
}

void DetailsBox::setSelUnderline(bool underline)
{
    const QTextCursor c = textCursor();
    applyLooks(m_looks.Paint(c.selectionStart(), c.selectionEnd(),
                             [&](DetailsLooks::Look& look) { look.Underline = underline; }));
}

qint32 DetailsBox::NextWordEnd() const
{
    if (!m_model)
        return 0;
    QTextCursor c = textCursor();
    c.setPosition(c.selectionEnd());
    c.movePosition(QTextCursor::NextWord);
    return m_model->FromView(c.position());
}

void DetailsBox::setLocked(bool locked)
{
    m_locked = locked;
    setAttribute(Qt::WA_InputMethodEnabled, !locked);
}

// ---------------------------------------------------------------- the model's changes

void DetailsBox::onReset()
{
    // The view starts plain; the window draws the items. A change still open
    // is closed around the new text, not across it.
    if (m_changeDepth > 0)
        m_change.endEditBlock();
    forgetCaretFormat();
    QPlainTextEdit::setPlainText(m_model->ViewText());
    if (m_changeDepth > 0) {
        m_change = QTextCursor(document());
        m_change.beginEditBlock();
    }
    m_looks.Reset(m_model->ViewLength());
    m_unbrokenLines = 0;
    countUnbroken(document()->firstBlock(), document()->lastBlock(), 1);
    followUnbroken();
    m_lastSelStart = -1;
    onCursorMoved();
}

void DetailsBox::forgetCaretFormat()
{
    // The new text takes the caret's format whole: a caret left on an item
    // (a click or a double-click on it) would draw all of it in the item's
    // look, which the tracked looks would not know. The caret goes to the
    // start with a plain format; the change of text moves it anyway.
    const QSignalBlocker quiet(this);
    QTextCursor plain(document());
    plain.setCharFormat(QTextCharFormat());
    setTextCursor(plain);
}

void DetailsBox::onReplaced(qint32 viewStart, qint32 viewRemoved, const QString& viewText)
{
    QTextDocument* doc = document();
    countUnbroken(doc->findBlock(viewStart), doc->findBlock(viewStart + viewRemoved), -1);
    QTextCursor c(doc);
    c.setPosition(viewStart);
    c.setPosition(viewStart + viewRemoved, QTextCursor::KeepAnchor);
    // Inserted text is plain: typed text never takes an item's look.
    c.insertText(viewText, QTextCharFormat());
    m_looks.Replace(viewStart, viewRemoved, qint32(viewText.size()));
    countUnbroken(doc->findBlock(viewStart), doc->findBlock(viewStart + qint32(viewText.size())), 1);
    followUnbroken();
    m_changedText = true;
}

namespace {

constexpr int Unbroken = 1; // the mark of a line holding a long run without a place to wrap

// Whether the text holds more than limit characters with no place to wrap
// between them: no line break opportunity and no white space, as the layout
// finds them.
bool holdsUnbrokenRun(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype to = breaks.toNextBoundary(); to >= 0; to = breaks.toNextBoundary()) {
        if (to - from > limit) {
            qsizetype run = 0;
            for (qsizetype i = from; i < to; ++i) {
                run = text.at(i).isSpace() ? 0 : run + 1;
                if (run > limit)
                    return true;
            }
        }
        from = to;
    }
    return false;
}

} // namespace

void DetailsBox::countUnbroken(const QTextBlock& first, const QTextBlock& last, int sign)
{
    if (!first.isValid())
        return;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (sign < 0) {
            if (block.userState() == Unbroken)
                --m_unbrokenLines;
        } else {
            const bool unbroken = block.length() > LongestWord && holdsUnbrokenRun(block.text(), LongestWord);
            block.setUserState(unbroken ? Unbroken : -1);
            // A long line keeps its shaped text between layouts: finding the
            // caret in it would shape all of it again each time.
            if (block.length() > LongestWord)
                block.layout()->setCacheEnabled(true);
            if (unbroken)
                ++m_unbrokenLines;
        }
        if (block == last)
            break;
    }
}

void DetailsBox::followUnbroken()
{
    // Wrapped at words, such a run would keep the window from input for
    // minutes; while one is there every line wraps where the box is full.
    const QTextOption::WrapMode mode = m_unbrokenLines > 0 ? QTextOption::WrapAnywhere
                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

void DetailsBox::onCursorMoved()
{
    const qint32 start = SelStart();
    const qint32 length = SelLength();
    if (start == m_lastSelStart && length == m_lastSelLength)
        return;
    m_lastSelStart = start;
    m_lastSelLength = length;
    // A caret the user or the program moved ends the run of typing.
    if (!m_userEditing)
        m_runOpen = false;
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
        || e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Undo))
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
    return (shift & 6) == 0 && typesText(e->text());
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
    return QPlainTextEdit::event(e);
}

void DetailsBox::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    m_keyTime = e->timestamp();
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
        if (!m_locked && SelLength() > 0) {
            const QString text = SelText();
            if (userEdit(QString())) {
                QString copied = text;
                copied.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                QApplication::clipboard()->setText(copied);
            }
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
    if (e->matches(QKeySequence::Undo)) {
        undoLastEdit();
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
    if ((shift & 6) == 0 && typesText(text)) {
        // A key's text as the details store it, an accent with its letter,
        // then character by character through the typing rules.
        for (const QChar c : Codec::Storable(text))
            typeCharacter(c);
        return;
    }
    // Moving the caret and selecting are the document view's own.
    QPlainTextEdit::keyPressEvent(e);
}

void DetailsBox::keyReleaseEvent(QKeyEvent* e)
{
    QPlainTextEdit::keyReleaseEvent(e);
    const int keyCode = VirtualKey(e->key());
    if (keyCode != 0 && !e->isAutoRepeat())
        emit KeyUp(keyCode, ShiftState(e->modifiers()));
}

void DetailsBox::inputMethodEvent(QInputMethodEvent* e)
{
    // A committed line break is Enter; other control characters are not typed.
    // The commit has no time of its own: it goes on from the last key.
    m_keyTime = m_lastEditTime;
    for (const QChar c : Codec::Storable(e->commitString())) {
        if (c == u'\n' || c == u'\r')
            typeCharacter(QChar(u'\r'));
        else if (c.unicode() >= 0x20)
            typeCharacter(c);
    }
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
    userEdit(ascii == 13 ? QStringLiteral("\r\n") : QString(QChar(char16_t(ascii))), EditKind::Typing);
}

bool DetailsBox::userEdit(const QString& text, EditKind kind)
{
    if (!m_model)
        return false;
    // Asked first, so that a refusal says why.
    if (AllowEdit && !AllowEdit(SelStart()))
        return false;
    if (m_locked)
        return false;
    const qint32 start = SelStart();
    const QString removed = SelText();
    m_userEditing = true;
    try {
        setSelText(text);
    } catch (...) {
        m_userEditing = false;
        m_undo.clear();
        throw;
    }
    m_userEditing = false;
    const UndoStep step{start, removed, m_model->Mid(start, SelStart() - start), kind};
    if (!joinRun(step))
        m_undo.push_back(step);
    m_runOpen = kind != EditKind::Other;
    m_lastEditTime = m_keyTime;
    return true;
}

bool DetailsBox::joinRun(const UndoStep& step)
{
    if (!m_runOpen || m_undo.empty() || step.kind == EditKind::Other)
        return false;
    // Key times are the system's milliseconds, which wrap at 32 bits.
    if (quint32(m_keyTime - m_lastEditTime) > TypingPause)
        return false;
    UndoStep& last = m_undo.back();
    if (last.kind != step.kind)
        return false;
    switch (step.kind) {
    case EditKind::Typing:
        if (!step.removed.isEmpty() || step.start != last.start + last.inserted.size())
            return false;
        last.inserted += step.inserted;
        return true;
    case EditKind::DeletingBack:
        if (!step.inserted.isEmpty() || step.start + step.removed.size() != last.start)
            return false;
        last.start = step.start;
        last.removed = step.removed + last.removed;
        return true;
    case EditKind::DeletingForward:
        if (!step.inserted.isEmpty() || step.start != last.start)
            return false;
        last.removed += step.removed;
        return true;
    case EditKind::Other:
        break;
    }
    return false;
}

void DetailsBox::ForgetEdits()
{
    m_undo.clear();
    m_runOpen = false;
}

void DetailsBox::undoLastEdit()
{
    if (m_locked || !m_model || m_undo.empty())
        return;
    const UndoStep step = m_undo.back();
    m_undo.pop_back();
    m_runOpen = false;
    // Only the user's own text, still where it was put, is taken back.
    if (m_model->Mid(step.start, qint32(step.inserted.size())) != step.inserted
        || (AllowEdit && !AllowEdit(step.start))) {
        m_undo.clear();
        return;
    }
    setSelStart(step.start);
    setSelLength(qint32(step.inserted.size()));
    m_userEditing = true;
    try {
        setSelText(step.removed);
    } catch (...) {
        m_userEditing = false;
        m_undo.clear();
        throw;
    }
    m_userEditing = false;
}

void DetailsBox::deleteForward(bool word)
{
    const QTextCursor before = textCursor();
    if (SelLength() == 0) {
        QTextCursor c = textCursor();
        c.movePosition(word ? QTextCursor::NextWord : QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        // The key's own selection is no move of the caret: the run goes on.
        const QScopedValueRollback<bool> editing(m_userEditing, true);
        setTextCursor(c);
    }
    // A refused deletion leaves the caret where it was.
    if (!userEdit(QString(), EditKind::DeletingForward))
        setTextCursor(before);
}

void DetailsBox::deleteBackward(bool word)
{
    const QTextCursor before = textCursor();
    if (SelLength() == 0) {
        QTextCursor c = textCursor();
        c.movePosition(word ? QTextCursor::PreviousWord : QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        // The key's own selection is no move of the caret: the run goes on.
        const QScopedValueRollback<bool> editing(m_userEditing, true);
        setTextCursor(c);
    }
    // A refused deletion leaves the caret where it was.
    if (!userEdit(QString(), EditKind::DeletingBack))
        setTextCursor(before);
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
    const QString text = typedText(QApplication::clipboard()->text());
    if (!text.isEmpty())
        userEdit(text);
}

void DetailsBox::insertOutsideText(const QString& text)
{
    if (InsertText)
        InsertText(typedText(text));
    else if (!m_locked)
        userEdit(typedText(text));
}

QMimeData* DetailsBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    QString text = SelText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    data->setText(text);
    return data;
}

// Rich text comes in as its plain text; files go to DropFiles.
void DetailsBox::insertFromMimeData(const QMimeData* source)
{
    if (!source)
        return;
    QStringList files;
    for (const QUrl& url : source->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (!files.isEmpty()) {
        if (DropFiles)
            DropFiles(files);
        return;
    }
    if (source->hasText())
        insertOutsideText(source->text());
}

bool DetailsBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasText() || source->hasUrls());
}

void DetailsBox::dragEnterEvent(QDragEnterEvent* e)
{
    if (canInsertFromMimeData(e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void DetailsBox::dragMoveEvent(QDragMoveEvent* e)
{
    if (canInsertFromMimeData(e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

// What is dropped goes in where it is dropped, copied, never moved: text
// dragged out of the box stays where it was.
void DetailsBox::dropEvent(QDropEvent* e)
{
    if (!canInsertFromMimeData(e->mimeData())) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    setTextCursor(cursorForPosition(e->position().toPoint()));
    insertFromMimeData(e->mimeData());
}

void DetailsBox::contextMenuEvent(QContextMenuEvent* e)
{
    // The mouse's menu comes with the right button's release.
    if (e->reason() != QContextMenuEvent::Keyboard) {
        e->accept();
        return;
    }
    e->accept();
    emit ContextMenuKey(viewport()->mapToGlobal(cursorRect().bottomLeft()));
}

// ---------------------------------------------------------------- mouse and focus

void DetailsBox::mouseReleaseEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseReleaseEvent(e);
    // The middle button puts in the text selected elsewhere, where it is clicked.
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        const QString text = QApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            setTextCursor(cursorForPosition(e->position().toPoint()));
            insertOutsideText(text);
        }
    }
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
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit DblClick();
}

namespace {

// Switching to another program or opening a menu, with the mouse or from the
// keyboard through the menu bar, keeps the box's focus, as far as the
// window's code is concerned.
bool keepsFocus(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
        || reason == Qt::MenuBarFocusReason;
}

} // namespace

void DetailsBox::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    if (!keepsFocus(e->reason()))
        emit GotFocus();
}

void DetailsBox::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (!keepsFocus(e->reason())) {
        m_runOpen = false;
        emit LostFocus();
    }
}
