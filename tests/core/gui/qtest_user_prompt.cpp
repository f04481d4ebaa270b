/*
 * Exercises the Qt implementation of the prompt interface with real dialogs. Each prompt call
 * blocks in the dialog's own loop, so a handler registered just before it with whenModalShown
 * inspects the dialog and closes it, and the returned value is checked afterwards. The other tests
 * cover calls that do not block: status text, the wait pointer and file filters. The active form
 * decides which window parents a dialog and receives the status text.
 */
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/QtUserPrompt.h"

#include "ModalDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

class TestUserPrompt : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramState::Reset();
    }

    // A style is the button set combined by | with an icon and a default button. Without a
    // vbDefaultButton value the first button is the default, so Yes/No gives vbYes, and with
    // vbDefaultButton2 it gives vbNo.
    void msgBoxEnterGivesTheDefaultButton_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << Vb::vbOKOnly << Vb::vbOK;
        QTest::newRow("yes no") << (Vb::vbYesNo | Vb::vbQuestion) << Vb::vbYes;
        QTest::newRow("yes no, second") << (Vb::vbYesNo | Vb::vbDefaultButton2) << Vb::vbNo;
        QTest::newRow("yes no cancel, third") << (Vb::vbYesNoCancel | Vb::vbDefaultButton3) << Vb::vbCancel;
        QTest::newRow("abort retry ignore, second") << (Vb::vbAbortRetryIgnore | Vb::vbDefaultButton2) << Vb::vbRetry;
        QTest::newRow("retry cancel") << (Vb::vbRetryCancel | Vb::vbExclamation) << Vb::vbRetry;
    }

    void msgBoxEnterGivesTheDefaultButton()
    {
        QFETCH(int, style);
        QFETCH(int, answer);
        QtUserPrompt prompt;
        QString text;
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            // Copied while the box is up, as it can be gone once msgBox() returns.
            text = box->text();
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(prompt.msgBox(QStringLiteral("<b>Delete?</b>"), style, QStringLiteral("T")), answer);
        QCOMPARE(text, QStringLiteral("<b>Delete?</b>"));
    }

    void msgBoxBreaksLinesAtEveryLineEnd()
    {
        QtUserPrompt prompt;
        QString text;
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->accept();
        });
        prompt.msgBox(QStringLiteral("one\rtwo\r\nthree\n\rfour"), Vb::vbOKOnly, QString());
        // CR, LF and CR LF each make one break, so "\n\r" is two: a lone LF followed by a lone CR,
        // which leaves an empty line before "four".
        QCOMPARE(text, QStringLiteral("one\ntwo\nthree\n\nfour"));
    }

    // Abort, Retry and Ignore stand from left to right in this order under
    // every platform's button layout, each giving its own answer; Esc aborts.
    void abortRetryIgnoreStandInThisOrder_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("Windows") << int(QDialogButtonBox::WinLayout);
        QTest::newRow("macOS") << int(QDialogButtonBox::MacLayout);
        QTest::newRow("KDE") << int(QDialogButtonBox::KdeLayout);
        QTest::newRow("GNOME") << int(QDialogButtonBox::GnomeLayout);
        QTest::newRow("this platform's") << -1;
    }

    // Each layout is asked four times: rounds 0 to 2 click the first, second and third button from
    // the left, and round 3 presses Esc, which must answer as Abort does.
    void abortRetryIgnoreStandInThisOrder()
    {
        QFETCH(int, layout);
        // The platform's layout comes from the style.
        class LayoutStyle : public QProxyStyle {
        public:
            explicit LayoutStyle(int layout) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_layout(layout) {}
            int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returned) const override
            {
                // The button order of a QDialogButtonBox is read from this style hint. With -1 the
                // hint passes through unchanged.
                if (hint == SH_DialogButtonLayout && m_layout >= 0)
                    return m_layout;
                return QProxyStyle::styleHint(hint, option, widget, returned);
            }

        private:
            int m_layout;
        };
        // The name is kept and not the pointer, because setStyle() deletes the style it replaces;
        // a new one is created from the name at the end.
        const QString before = QApplication::style()->name();
        if (layout >= 0)
            QApplication::setStyle(new LayoutStyle(layout));
        const int expected[] = {Vb::vbAbort, Vb::vbRetry, Vb::vbIgnore};
        QtUserPrompt prompt;
        for (int i = 0; i <= 3; ++i) {
            QList<int> xs;
            whenModalShown<QMessageBox>([&](QMessageBox* box) {
                QList<QAbstractButton*> shown = box->buttons();
                // buttons() does not promise the order on screen, so the buttons are sorted by
                // their x position. mapTo() brings them into the box's coordinates, since pos()
                // would be relative to their own parent.
                std::sort(shown.begin(), shown.end(), [box](QAbstractButton* a, QAbstractButton* b) {
                    return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
                });
                for (QAbstractButton* b : shown)
                    xs << b->mapTo(box, QPoint()).x();
                if (i < 3)
                    shown.value(i)->click();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            const int answer = prompt.msgBox(QStringLiteral("Locked by lee"), Vb::vbAbortRetryIgnore | Vb::vbQuestion,
                                             QStringLiteral("T"));
            QCOMPARE(xs.size(), 3);
            // Strictly rising positions also rule out buttons lying on top of each other, which
            // the sort alone would not show.
            QVERIFY(xs[0] < xs[1] && xs[1] < xs[2]);
            // Round 3 uses index 0, so Esc expects vbAbort.
            QCOMPARE(answer, expected[i < 3 ? i : 0]);
        }
        if (layout >= 0)
            QApplication::setStyle(QStyleFactory::create(before));
    }

    // Here a Cancel button exists, so Esc gives its answer.
    void msgBoxEscapeCancels()
    {
        QtUserPrompt prompt;
        whenModalShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(prompt.msgBox(QStringLiteral("x"), Vb::vbOKCancel, QString()), Vb::vbCancel);
    }

    // A main window that goes while a question, message or error it parents
    // is up (it closes itself from an event the question's own loop runs)
    // takes that window with it; the question ends as if closed without an
    // answer, and nothing is freed twice.
    void aWindowGoingUnderItsQuestionEndsTheQuestion()
    {
        QtUserPrompt prompt;
        // Each call's result is turned into a string so that one loop can compare them all.
        // displayError() returns no answer, so its lambda gives an empty string.
        const std::pair<const char*, std::function<QString()>> asks[] = {
            {"msgBox", [&] { return QString::number(prompt.msgBox("x", Vb::vbYesNoCancel, QString())); }},
            {"messageBox", [&] { return prompt.messageBox("x", "&Yes;&No;", 0, QString()); }},
            {"inputBox", [&] { return prompt.inputBox("x", QString(), "typed").value_or("<none>"); }},
            {"folderName", [&] { return prompt.folderName(QString(), QDir::tempPath()); }},
            {"displayError", [&] {
                 prompt.displayError(53, QStringLiteral("src "), QStringLiteral("File not found"), QString());
                 return QString();
             }},
        };
        const QString answers[] = {QString::number(Vb::vbCancel), QString(), "<none>", QString(), QString()};
        int n = 0;
        for (const auto& [name, ask] : asks) {
            // On the heap because it is deleted through deleteLater() while the prompt is still
            // running; a window on the stack would be destroyed a second time at the end of its
            // scope.
            auto* owner = new QMainWindow;
            owner->show();
            gfrmActiveForm() = owner;
            bool parented = false;
            whenModalShown<QDialog>([&](QDialog* dialog) {
                // Compared before the deletion is requested, while both objects exist. Without
                // that parentage the window's end would not reach the dialog, and the test would
                // prove nothing.
                parented = dialog->parent() == owner;
                // Deletion waits until control is back in the dialog's loop, so the owner, and the
                // dialog with it, go while the prompt call is still on the stack.
                owner->deleteLater();
            });
            QCOMPARE(ask(), answers[n++]);
            QVERIFY2(parented, name);
            // A modal dialog left behind would block input to the rest of the program.
            QVERIFY2(!QApplication::activeModalWidget(), name);
        }
    }

    void inputBoxGivesTheTextOrNothing()
    {
        QtUserPrompt prompt;
        whenModalShown<QInputDialog>([](QInputDialog* d) {
            // The prompt text sits in a label of the dialog, so checking every label covers it
            // without knowing which one it is.
            for (QLabel* l : d->findChildren<QLabel*>())
                QCOMPARE(l->textFormat(), Qt::PlainText);
            d->setTextValue(QStringLiteral("typed"));
            d->accept();
        });
        QCOMPARE(prompt.inputBox(QStringLiteral("<i>Name</i>"), QStringLiteral("T"), QStringLiteral("def")),
                 std::optional<QString>(QStringLiteral("typed")));
        whenModalShown<QInputDialog>([](QInputDialog* d) { d->reject(); });
        // A cancelled box gives nullopt, which callers can tell from an empty text that was
        // accepted; the default "def" is not returned either.
        QCOMPARE(prompt.inputBox(QStringLiteral("Name"), QStringLiteral("T"), QStringLiteral("def")), std::nullopt);
    }

    void statusTextGoesToTheActiveMainWindow()
    {
        QtUserPrompt prompt;
        prompt.statusText(QStringLiteral("nobody listens")); // no window: nothing happens
        QMainWindow main;
        gfrmActiveForm() = &main;
        prompt.statusText(QStringLiteral("Loading..."));
        QCOMPARE(main.statusBar()->currentMessage(), QStringLiteral("Loading..."));

        QString handled;
        // Once a handler is set it takes the text in place of the status bar, which therefore
        // still shows "Loading..." below.
        ActiveForm::setStatusTextHandler([&](const QString& t) { handled = t; });
        prompt.statusText(QStringLiteral("to the list"));
        QCOMPARE(handled, QStringLiteral("to the list"));
        QCOMPARE(main.statusBar()->currentMessage(), QStringLiteral("Loading..."));
    }

    // Qt keeps override cursors on a stack, so two pushes would need two restores. Here a second
    // true must add nothing, so that a single false brings the normal pointer back.
    void theWaitPointerIsNoStack()
    {
        QtUserPrompt prompt;
        prompt.waitPointer(true);
        prompt.waitPointer(true);
        QVERIFY(QApplication::overrideCursor());
        prompt.waitPointer(false);
        QVERIFY(!QApplication::overrideCursor());
    }

    // Text already in Qt's form passes unchanged. Pairs of name and pattern are joined by ";;",
    // and a name that already shows its patterns is kept as it is. Otherwise the patterns are
    // added with spaces for semicolons: "Reports|*.rpt;*.txt" becomes "Reports (*.rpt *.txt)".
    void fileFiltersInEitherForm_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("qt");
        QTest::newRow("qt form") << "Text (*.txt);;All (*)" << "Text (*.txt);;All (*)";
        QTest::newRow("pairs") << "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" << "Text Files (*.txt);;All Files (*.*)";
        QTest::newRow("names without patterns") << "Reports|*.rpt;*.txt" << "Reports (*.rpt *.txt)";
        QTest::newRow("empty") << "" << "";
    }

    void fileFiltersInEitherForm()
    {
        QFETCH(QString, given);
        QFETCH(QString, qt);
        QCOMPARE(QtUserPrompt::QtFilter(given), qt);
    }
};

QTEST_MAIN(TestUserPrompt)
#include "qtest_user_prompt.moc"
