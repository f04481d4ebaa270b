#include "core/gui/CodePageGuard.h"

#include "core/Codec.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include <algorithm>

namespace {

constexpr const char* GuardedProperty = "vtCodePageGuarded";
constexpr const char* StoredLengthProperty = "vtStoredMaxLength";
// The length of the box's text before the change being judged.
constexpr const char* LengthBeforeProperty = "vtLengthBefore";

// What stands beyond the limit is taken from the end of what was just
// inserted, which ends at the caret, as the box's own limit would. A longer
// text the program gave the box (read from a file) is the user's to shorten:
// typing never cuts it, nor makes it longer.
void cutToLimit(QString& input, int& pos, int limit, qsizetype lengthBefore)
{
    if (limit > 0)
        limit = int(std::max<qsizetype>(limit, lengthBefore));
    const qsizetype excess = input.size() - limit;
    if (limit <= 0 || excess <= 0)
        return;
    const qsizetype from = std::max<qsizetype>(0, std::min<qsizetype>(pos, input.size()) - excess);
    input.remove(from, excess);
    if (input.size() > limit)
        input.truncate(limit);
    pos = int(std::min<qsizetype>(from, input.size()));
}

// Put in front of the box's own validator: the text is made storable first,
// then the box's own rule judges it. A read-only box shows what it is given.
class StorableText : public QValidator {
public:
    StorableText(QLineEdit* box, const QValidator* own) : QValidator(box), m_box(box), m_own(own) {}

    State validate(QString& input, int& pos) const override
    {
        if (!m_box->isReadOnly()) {
            const QString stored = Codec::Storable(input);
            // The caret stays behind what stood before it, which may now be shorter.
            if (stored.size() != input.size())
                pos = int(std::min(Codec::Storable(input.left(pos)).size(), stored.size()));
            input = stored;
            cutToLimit(input, pos, m_box->property(StoredLengthProperty).toInt(),
                       m_box->property(LengthBeforeProperty).toLongLong());
        }
        return m_own ? m_own->validate(input, pos) : Acceptable;
    }
    void fixup(QString& input) const override
    {
        if (m_own)
            m_own->fixup(input);
    }

private:
    QLineEdit* m_box;
    QPointer<const QValidator> m_own;
};

// The document's own characters that stand for its structure, not for text.
bool structural(QChar c)
{
    const char16_t u = c.unicode();
    return u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == QChar::ObjectReplacementCharacter
           || u == 0xFDD0 || u == 0xFDD1;
}

bool storable(QChar c)
{
    return structural(c) || Codec::Holds(QStringView(&c, 1));
}

// Each run of characters the code page cannot hold in the part just changed
// becomes what the code page stores, an accent with the letter before it
// (that letter may have come before the change): one undo step takes back
// the edit and this together.
void makeStorable(QTextDocument* document, int position, int charsAdded)
{
    QTextCursor cursor(document);
    // A change reported over the whole document counts its closing separator.
    const int last = document->characterCount() - 1;
    const int start = std::max(0, std::min(position, last) - 1);
    cursor.setPosition(start);
    cursor.setPosition(std::min(position + charsAdded, last), QTextCursor::KeepAnchor);
    const QString added = cursor.selectedText();
    qsizetype i = 0;
    while (i < added.size() && storable(added[i]))
        ++i;
    if (i == added.size())
        return;
    cursor.joinPreviousEditBlock();
    int shift = 0;
    while (i < added.size()) {
        qsizetype from = i;
        qsizetype end = i;
        while (end < added.size() && !storable(added[end]))
            ++end;
        if (from > 0 && added[from].isMark() && !structural(added[from - 1]))
            --from;
        const QString stored = Codec::Storable(added.mid(from, end - from));
        cursor.setPosition(start + shift + int(from));
        cursor.setPosition(start + shift + int(end), QTextCursor::KeepAnchor);
        cursor.insertText(stored);
        shift += int(stored.size() - (end - from));
        i = end;
        while (i < added.size() && storable(added[i]))
            ++i;
    }
    cursor.endEditBlock();
}

template <class Edit>
void guardDocument(Edit* box)
{
    QObject::connect(box->document(), &QTextDocument::contentsChange, box, [box](int position, int, int charsAdded) {
        // Only what the user can edit; a box that shows text keeps it whole.
        if (charsAdded <= 0 || !(box->textInteractionFlags() & Qt::TextEditable))
            return;
        static bool busy = false;
        if (busy)
            return;
        busy = true;
        makeStorable(box->document(), position, charsAdded);
        busy = false;
    });
}

class Watcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            CodePageGuard::Guard(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void CodePageGuard::Install()
{
    static QPointer<Watcher> watcher;
    if (watcher || !qApp)
        return;
    watcher = new Watcher(qApp);
    qApp->installEventFilter(watcher);
}

void CodePageGuard::Exempt(QWidget* box)
{
    if (box)
        box->setProperty(GuardedProperty, true);
}

void CodePageGuard::SetMaxLength(QLineEdit* box, int length)
{
    if (!box)
        return;
    Guard(box);
    if (!dynamic_cast<const StorableText*>(box->validator())) {
        // A box left alone counts what it is given.
        box->setMaxLength(length);
        return;
    }
    // The box's own limit (back to Qt's default) would cut what is given
    // before it is made storable.
    box->setMaxLength(32767);
    if (!box->property(StoredLengthProperty).isValid())
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [box](const QString& text) { box->setProperty(LengthBeforeProperty, text.size()); });
    box->setProperty(StoredLengthProperty, length);
    if (box->text().size() > length)
        box->setText(box->text().left(length));
    box->setProperty(LengthBeforeProperty, box->text().size());
}

void CodePageGuard::SetStoredText(QLineEdit* box, const QString& text)
{
    if (!box)
        return;
    // The box takes it as the text it had: nothing of it is cut.
    if (box->property(StoredLengthProperty).isValid())
        box->setProperty(LengthBeforeProperty, text.size());
    else if (box->maxLength() < text.size())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}

void CodePageGuard::Guard(QWidget* box)
{
    if (!box || box->property(GuardedProperty).toBool())
        return;
    const bool isText = qobject_cast<QLineEdit*>(box) || qobject_cast<QTextEdit*>(box) || qobject_cast<QPlainTextEdit*>(box);
    if (!isText)
        return;
    box->setProperty(GuardedProperty, true);
    // A spin box's edit takes only numbers by its own rule; a file name is the system's.
    if (qobject_cast<QAbstractSpinBox*>(box->parentWidget()) || qobject_cast<QFileDialog*>(box->window()))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setValidator(new StorableText(line, line->validator()));
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        guardDocument(rich);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        guardDocument(plain);
}
