#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/QtUserPrompt.h"

#include "ModalDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestUserPrompt : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramState::Reset();
    }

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
        QCOMPARE(text, QStringLiteral("one\ntwo\nthree\n\nfour"));
    }

    void msgBoxEscapeCancels()
    {
        QtUserPrompt prompt;
        whenModalShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(prompt.msgBox(QStringLiteral("x"), Vb::vbOKCancel, QString()), Vb::vbCancel);
    }

    // A main window that goes while a message or an error it parents is up
    // (it closes itself from an event the message's loop runs) takes the
    // window with it; the question ends as if closed without a button.
    void aWindowGoingUnderItsMessageEndsTheMessage()
    {
        QtUserPrompt prompt;
        auto* owner = new QMainWindow;
        owner->show();
        gfrmActiveForm() = owner;
        bool parented = false;
        whenModalShown<QMessageBox>([&](QMessageBox* box) {
            parented = box->parent() == owner;
            delete owner;
        });
        QCOMPARE(prompt.msgBox(QStringLiteral("x"), Vb::vbYesNoCancel, QString()), Vb::vbCancel);
        QVERIFY(parented);
        QVERIFY(!QApplication::activeModalWidget());

        owner = new QMainWindow;
        owner->show();
        gfrmActiveForm() = owner;
        parented = false;
        whenModalShown<QDialog>([&](QDialog* form) {
            parented = form->parent() == owner && form->objectName() == QLatin1String("frmDisplayError");
            owner->deleteLater();
        });
        prompt.displayError(53, QStringLiteral("src "), QStringLiteral("File not found"), QString());
        QVERIFY(parented);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void inputBoxGivesTheTextOrNothing()
    {
        QtUserPrompt prompt;
        whenModalShown<QInputDialog>([](QInputDialog* d) {
            for (QLabel* l : d->findChildren<QLabel*>())
                QCOMPARE(l->textFormat(), Qt::PlainText);
            d->setTextValue(QStringLiteral("typed"));
            d->accept();
        });
        QCOMPARE(prompt.inputBox(QStringLiteral("<i>Name</i>"), QStringLiteral("T"), QStringLiteral("def")),
                 std::optional<QString>(QStringLiteral("typed")));
        whenModalShown<QInputDialog>([](QInputDialog* d) { d->reject(); });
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
        ActiveForm::setStatusTextHandler([&](const QString& t) { handled = t; });
        prompt.statusText(QStringLiteral("to the list"));
        QCOMPARE(handled, QStringLiteral("to the list"));
        QCOMPARE(main.statusBar()->currentMessage(), QStringLiteral("Loading..."));
    }

    void theWaitPointerIsNoStack()
    {
        QtUserPrompt prompt;
        prompt.waitPointer(true);
        prompt.waitPointer(true);
        QVERIFY(QApplication::overrideCursor());
        prompt.waitPointer(false);
        QVERIFY(!QApplication::overrideCursor());
    }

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
