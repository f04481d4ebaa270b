#pragma once

#include "ui/report/rules/DetailsLooks.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <functional>
#include <vector>

class DetailsModel;

// The details box of the report window (txtInfo): a view of a DetailsModel,
// addressed as the window's code addresses a rich-text box. Text, SelStart
// and SelLength count in the model's units (a line break is CR LF, two
// characters); the text document only shows the model.
//
// Ctrl+Z takes back the user's own edits, one at a time, since the edit
// started (ForgetEdits) or the text last changed otherwise (a template, an item added or
// removed): never text the program put in. A run of typing is one edit, up to
// a pause, a move of the caret or another kind of edit; so is a run of
// Backspace or of Delete.
//
// The box never edits its document itself: a key that edits (a typed
// character, Enter, Backspace, Delete, cut and paste) first raises KeyDown
// and, for a character, KeyPress, either of which may cancel it by setting
// its code to 0; then, unless the box is Locked, the box makes its default
// change through the model's gate (setSelText). Items are not moved by the
// box: the editing rules that handle these events move them. Text that comes
// from elsewhere (a drop, the middle button, insertFromMimeData) goes to
// InsertText, files dropped to DropFiles; the box inserts nothing of its own
// accord but what its keys make.
//
// A plain text edit, whose layout works only on the lines a change touches
// and the lines shown: a rich text edit places every line behind a change
// again, which a long history makes slow on every key. Characters keep the
// underline and colour the window gives them.
class DetailsBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DetailsBox(QWidget* parent = nullptr);

    void setModel(DetailsModel* model); // not owned
    DetailsModel* model() const { return m_model; }

    QString Text() const;
    void setText(const QString& text);
    qint32 SelStart() const;
    // Puts the caret there and empties the selection.
    void setSelStart(qint32 position);
    qint32 SelLength() const;
    // Selects that many characters from SelStart.
    void setSelLength(qint32 length);
    QString SelText() const;
    // Replaces the selection and leaves the caret after the new text.
    void setSelText(const QString& text);

    // Colour and underline of the selection; an invalid colour is the
    // window-text colour.
    void setSelColor(const QColor& color);
    void setSelUnderline(bool underline);
    // The same for a range, leaving the selection alone. A start before the
    // text raises 380; a range past its end is cut there.
    void Format(qint32 start, qint32 length, bool underline, const QColor& color);
    // The whole text without underline, in the window-text colour.
    void FormatPlain();
    // The whole text plain but for these pieces (model positions, a later
    // piece over an earlier one); only what looks different is restyled.
    void DrawItems(const std::vector<DetailsLooks::Piece>& pieces);
    // How the text is drawn, in the view's positions.
    const DetailsLooks& Looks() const { return m_looks; }
    // The end of the word after the selection (model units), as Ctrl+Delete takes it.
    qint32 NextWordEnd() const;

    // Changes of text and looks made between these two are laid out once, at
    // the end: a long text is walked once, not once per change. They nest.
    void BeginChange();
    void EndChange();

    // A locked box refuses the user's edits; code may still change the text.
    bool Locked() const { return m_locked; }
    void setLocked(bool locked);
    // An edit starts: nothing typed before it can be undone.
    void ForgetEdits();

    // The key events of the editing rules. keyCode is a virtual-key code
    // (65 "A", 46 Delete, 8 Backspace, 13 Enter ...), shift the bits 1 Shift,
    // 2 Ctrl, 4 Alt; keyAscii the character typed (13 Enter, 8 Backspace,
    // 3 Ctrl+C after the box copied). Setting either to 0 cancels the key.
    std::function<void(int& keyCode, int shift)> KeyDown;
    std::function<void(int& keyAscii)> KeyPress;
    // Asked before the box changes its text by itself (typing, its own Delete,
    // Backspace, cut and paste): the start of the change in model units.
    std::function<bool(qint32 start)> AllowEdit;
    // Text put in at the caret from a drop, the middle button or
    // insertFromMimeData (line breaks as they come).
    std::function<void(const QString& text)> InsertText;
    // Local files dropped on the box, the caret at the drop point.
    std::function<void(const QStringList& paths)> DropFiles;

    // A window colour value (0x00BBGGRR) as a colour.
    static QColor FromBgr(qint32 bgr);
    static int VirtualKey(int qtKey);
    static int ShiftState(Qt::KeyboardModifiers modifiers);

signals:
    void KeyUp(int keyCode, int shift);
    // button 1 left, 2 right, 4 middle; x and y in twips from the box's corner.
    void MouseUp(int button, int shift, double x, double y);
    void DblClick();
    // The caret or the selection moved.
    void SelChange();
    void GotFocus();
    void LostFocus();
    // The keyboard asked for the context menu; at is global.
    void ContextMenuKey(const QPoint& at);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void onReset();
    void forgetCaretFormat();
    void onReplaced(qint32 viewStart, qint32 viewRemoved, const QString& viewText);
    void onCursorMoved();
    void typeCharacter(QChar c);
    void deleteForward(bool word);
    void deleteBackward(bool word);
    void copyToClipboard() const;
    void pasteFromClipboard();
    // What a user's edit was, for joining a run of them into one undo step.
    enum class EditKind { Typing, DeletingBack, DeletingForward, Other };
    // The box's own change of the selection; false when refused.
    bool userEdit(const QString& text, EditKind kind = EditKind::Other);
    // Ctrl+Z: takes back the user's last edit of this edit session.
    void undoLastEdit();
    void insertOutsideText(const QString& text);
    void applyLooks(const std::vector<DetailsLooks::Piece>& pieces);
    // Counts the lines from first to last that hold a run of characters with
    // no place to wrap between them longer than LongestWord, marking each;
    // sign -1 takes the marked ones out before they change.
    void countUnbroken(const QTextBlock& first, const QTextBlock& last, int sign);
    // Wraps anywhere while a line holds such a run, else at words.
    void followUnbroken();
    // Whether a key is one the box acts on itself (menus' shortcuts leave it).
    bool handlesKey(const QKeyEvent* e) const;

    DetailsModel* m_model = nullptr;
    bool m_locked = true;
    DetailsLooks m_looks;
    qint32 m_lastSelStart = -1;
    qint32 m_lastSelLength = -1;
    QTextCursor m_change;
    int m_changeDepth = 0;
    bool m_changedText = false;
    // Lines whose runs without a place to wrap are longer than this are laid
    // out in a time that grows with the square of the run, when wrapped at words.
    static constexpr qsizetype LongestWord = 2000;
    int m_unbrokenLines = 0;
    // The user's own edits since the text last changed otherwise; only
    // these can be undone.
    struct UndoStep {
        qint32 start;
        QString removed;
        QString inserted;
        EditKind kind;
    };
    // Adds the step to the last one when it goes on from it.
    bool joinRun(const UndoStep& step);
    std::vector<UndoStep> m_undo;
    bool m_userEditing = false;
    // The last step may grow until the caret moves, the box loses the focus
    // or the keys pause this long (milliseconds, by the keys' own times).
    bool m_runOpen = false;
    static constexpr ulong TypingPause = 1000;
    ulong m_keyTime = 0;
    ulong m_lastEditTime = 0;
};
