// Text boxes keep only what the code page stores: typed, pasted and dropped
// characters it cannot hold become "?" as they come in, in every kind of box
// the windows use; boxes that only show text, and the file dialog's, keep
// what they are given.
#include "core/gui/CodePageGuard.h"
#include "core/gui/ComboBox.h"
#include "tests/support/EnteredTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

const QString Foreign = QString::fromUtf8("\u03B1\u4E2D\U0001F600");
const QString Stored = QStringLiteral("???");
const QString Kept = QString::fromUtf8("\u00E9\u20AC");

// A key that types text, as a keyboard or an input method gives it.
void type(QWidget* box, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

void paste(QWidget* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->paste();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->paste();
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        rich->paste();
}

QString textOf(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(box))
        return rich->toPlainText();
    return {};
}

} // namespace

class TestCodePageGuard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QDialog> window;

    // A box of the kind in a shown window, as the program shows its windows.
    QWidget* shownBox(const QString& kind)
    {
        window = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(window.get());
        QWidget* box = nullptr;
        if (kind == QLatin1String("line"))
            box = new QLineEdit;
        else if (kind == QLatin1String("plain"))
            box = new QPlainTextEdit;
        else if (kind == QLatin1String("rich"))
            box = new QTextEdit;
        else if (kind == QLatin1String("combo")) {
            auto* combo = new ComboBox;
            combo->setEditable(true);
            layout->addWidget(combo);
            window->show();
            return combo->lineEdit();
        }
        layout->addWidget(box);
        window->show();
        box->setFocus();
        return box;
    }

private slots:
    void initTestCase() { CodePageGuard::Install(); }
    void cleanup() { window.reset(); }

    void typedAndPasted_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"line", "plain", "rich", "combo"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void typedAndPasted()
    {
        QFETCH(QString, kind);
        QWidget* box = shownBox(kind);
        QVERIFY(box);
        type(box, QStringLiteral("a"));
        type(box, Foreign);
        QCOMPARE(textOf(box), QStringLiteral("a") + Stored);
        paste(box, QStringLiteral(" ") + Kept + Foreign + QStringLiteral("z"));
        QCOMPARE(textOf(box), QStringLiteral("a") + Stored + QStringLiteral(" ") + Kept + Stored + QStringLiteral("z"));
    }

    // Text comes in composed, then one "?" for each code point the code page
    // lacks, typed or pasted, in every kind of box.
    void composedThenOneMarkEach_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QList<EnteredText> cases = enteredTexts();
        cases.append({"plain", QStringLiteral("plain"), QStringLiteral("plain")});
        for (const char* kind : {"line", "plain", "rich", "combo"})
            for (const auto& c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(c.name))))
                    << QString::fromLatin1(kind) << c.given << c.stored;
    }
    void composedThenOneMarkEach()
    {
        QFETCH(QString, kind);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QWidget* box = shownBox(kind);
        QVERIFY(box);
        type(box, QStringLiteral("x"));
        type(box, given);
        QCOMPARE(textOf(box), QStringLiteral("x") + stored);
        paste(box, given + QStringLiteral("y"));
        QCOMPARE(textOf(box), QStringLiteral("x") + stored + stored + QStringLiteral("y"));
    }

    // An accent typed on its own after its letter joins it.
    void accentTypedAfterItsLetter_data() { typedAndPasted_data(); }
    void accentTypedAfterItsLetter()
    {
        QFETCH(QString, kind);
        QWidget* box = shownBox(kind);
        QVERIFY(box);
        type(box, QStringLiteral("cafe"));
        type(box, QString::fromUtf8("\u0301"));
        type(box, QStringLiteral("s"));
        QCOMPARE(textOf(box), QString::fromUtf8("caf\u00E9s"));
    }

    // The caret of a line edit stays right behind what was typed, which the
    // code page may store shorter.
    void caretBehindWhatWasTyped()
    {
        auto* line = qobject_cast<QLineEdit*>(shownBox(QStringLiteral("line")));
        QVERIFY(line);
        line->setText(QStringLiteral("abcd"));
        line->setCursorPosition(2);
        type(line, QString::fromUtf8("\U0001F600"));
        QCOMPARE(line->text(), QStringLiteral("ab?cd"));
        QCOMPARE(line->cursorPosition(), 3);
        type(line, QString::fromUtf8("e\u0301"));
        QCOMPARE(line->text(), QString::fromUtf8("ab?\u00E9cd"));
        QCOMPARE(line->cursorPosition(), 4);
        paste(line, QString::fromUtf8("\U0001F1EB\U0001F1F7"));
        QCOMPARE(line->text(), QString::fromUtf8("ab?\u00E9??cd"));
        QCOMPARE(line->cursorPosition(), 6);
        type(line, QStringLiteral("z"));
        QCOMPARE(line->text(), QString::fromUtf8("ab?\u00E9??zcd"));
    }

    // A limit counts the characters stored: what enters is made storable,
    // then the tail of what was inserted goes, the caret behind what stayed.
    void limitCountsStoredCharacters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("composed fits") << QString() << 0 << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301")
                                       << QString::fromUtf8("\u00E9\u00E9\u00E9\u00E9\u00E9") << 5;
        QTest::newRow("one mark each") << QStringLiteral("a") << 1 << QString::fromUtf8("\U0001F600\U0001F600\U0001F600bc")
                                       << QStringLiteral("a???b") << 5;
        QTest::newRow("in the middle") << QStringLiteral("abc") << 1 << QStringLiteral("xyz") << QStringLiteral("axybc") << 3;
        QTest::newRow("full") << QStringLiteral("abcde") << 2 << QStringLiteral("x") << QStringLiteral("abcde") << 2;
    }
    void limitCountsStoredCharacters()
    {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(int, caretAfter);
        auto* line = qobject_cast<QLineEdit*>(shownBox(QStringLiteral("line")));
        QVERIFY(line);
        CodePageGuard::SetMaxLength(line, 5);
        line->setText(before);
        line->setCursorPosition(caret);
        paste(line, pasted);
        QCOMPARE(line->text(), after);
        QCOMPARE(line->cursorPosition(), caretAfter);
    }

    // A longer stored text the program gives the box is kept whole: typing
    // shortens it, never lengthens it, and cuts nothing the user did not type.
    void aLongerStoredTextIsKeptWhole()
    {
        auto* line = qobject_cast<QLineEdit*>(shownBox(QStringLiteral("line")));
        QVERIFY(line);
        CodePageGuard::SetMaxLength(line, 5);
        CodePageGuard::SetStoredText(line, QStringLiteral("abcdefg"));
        QCOMPARE(line->text(), QStringLiteral("abcdefg"));
        line->setCursorPosition(3);
        type(line, QStringLiteral("x"));
        QCOMPARE(line->text(), QStringLiteral("abcdefg"));
        paste(line, QStringLiteral("xyz"));
        QCOMPARE(line->text(), QStringLiteral("abcdefg"));
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(line->text(), QStringLiteral("abdefg"));
        type(line, QStringLiteral("c"));
        QCOMPARE(line->text(), QStringLiteral("abdefg"));
        // Once within the limit, the limit is the box's own again.
        line->selectAll();
        type(line, QStringLiteral("a"));
        type(line, QStringLiteral("bcdefgh"));
        QCOMPARE(line->text(), QStringLiteral("abcde"));
    }

    // The box's own rule judges the storable text: a "?" it refuses keeps the
    // character out altogether.
    void aBoxOfItsOwnRule()
    {
        window = std::make_unique<QDialog>();
        auto* line = new QLineEdit(window.get());
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-z]*")), line));
        window->show();
        type(line, QStringLiteral("ab"));
        type(line, Foreign);
        paste(line, QStringLiteral("c") + Foreign);
        QCOMPARE(line->text(), QStringLiteral("ab"));
        type(line, QStringLiteral("c"));
        QCOMPARE(line->text(), QStringLiteral("abc"));
    }

    // Boxes that show text keep it, and so do the file dialog's: a local file
    // name is the system's.
    void shownTextAndFileNamesStay()
    {
        auto* plain = qobject_cast<QPlainTextEdit*>(shownBox(QStringLiteral("plain")));
        QVERIFY(plain);
        plain->setReadOnly(true);
        plain->setPlainText(Foreign);
        QCOMPARE(plain->toPlainText(), Foreign);
        auto* line = new QLineEdit(window.get());
        line->setReadOnly(true);
        line->show();
        line->setText(Foreign);
        QCOMPARE(line->text(), Foreign);

        QFileDialog files(nullptr, QString(), QDir::tempPath());
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        QLineEdit* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus();
        type(name, Foreign);
        QVERIFY(name->text().contains(Foreign));

        // A box that holds a local folder, such as the folder chooser's.
        auto* folder = new QLineEdit;
        CodePageGuard::Exempt(folder);
        window->layout()->addWidget(folder);
        folder->show();
        folder->setFocus();
        type(folder, Foreign);
        QCOMPARE(folder->text(), Foreign);
    }

    // A question box's input (a project's new name, say) is a text box too.
    void inputBoxes()
    {
        QInputDialog dialog;
        dialog.show();
        auto* line = dialog.findChild<QLineEdit*>();
        QVERIFY(line);
        type(line, QStringLiteral("x") + Foreign);
        QCOMPARE(dialog.textValue(), QStringLiteral("x") + Stored);
    }
};

QTEST_MAIN(TestCodePageGuard)
#include "qtest_code_page_guard.moc"
