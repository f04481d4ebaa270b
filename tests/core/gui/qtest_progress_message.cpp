/*
 * Follows the one progress window that long loops share, through ShowProgressMessage() alone. A
 * call with text opens or updates the window and returns an empty string; a call with two empty
 * strings closes it. Stop, Esc or closing the window only records the wish, and the loop learns of
 * it from "Cancel" at its next call, which also removes the window.
 */
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/frmMessage.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestProgressMessage : public QObject {
    Q_OBJECT
private slots:
    // The window outlives a single test, so it is closed here and each test starts with no
    // instance.
    void init()
    {
        ProgramState::Reset();
        frmMessage::ShowProgressMessage(QString(), QString());
    }

    void closingWhatIsNotOpenLeavesNothingOpen()
    {
        QCOMPARE(frmMessage::ShowProgressMessage(QString(), QString()), QString());
        QVERIFY(!frmMessage::Instance());
    }

    void showsAndUpdatesOneWindow()
    {
        QCOMPARE(frmMessage::ShowProgressMessage(QStringLiteral("qx12.txt"), QStringLiteral("Save as Text")), QString());
        frmMessage* form = frmMessage::Instance();
        QVERIFY(form && form->isVisible());
        QVERIFY(!form->isModal());
        QCOMPARE(form->lblMessage->text(), QStringLiteral("qx12.txt"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Save as Text"));
        QCOMPARE(form->cmdCancel->text(), QStringLiteral("&Stop"));

        frmMessage::ShowProgressMessage(QStringLiteral("qx13.txt"), QStringLiteral("Save as Text"));
        // The same pointer shows that the window was updated in place and not made anew.
        QCOMPARE(frmMessage::Instance(), form);
        QCOMPARE(form->lblMessage->text(), QStringLiteral("qx13.txt"));

        QCOMPARE(frmMessage::ShowProgressMessage(QString(), QString()), QString());
        QVERIFY(!frmMessage::Instance());
    }

    void stopEndsTheLoopAtTheNextCall()
    {
        frmMessage::ShowProgressMessage(QStringLiteral("one"), QStringLiteral("Print"));
        frmMessage* form = frmMessage::Instance();
        // Stopping takes two steps: the click hides the button and changes the text, while the
        // window stays until the loop calls again.
        QTest::mouseClick(form->cmdCancel, Qt::LeftButton);
        QVERIFY(!form->cmdCancel->isVisible());
        QCOMPARE(form->lblMessage->text(), QStringLiteral("Stopping..."));

        QCOMPARE(frmMessage::ShowProgressMessage(QStringLiteral("two"), QStringLiteral("Print")), QStringLiteral("Cancel"));
        QVERIFY(!frmMessage::Instance());

        // The next loop starts afresh.
        QCOMPARE(frmMessage::ShowProgressMessage(QStringLiteral("again"), QStringLiteral("Print")), QString());
        QVERIFY(frmMessage::Instance());
        QVERIFY(frmMessage::Instance()->cmdCancel->isVisible());
        // A tag left from the stopped loop would end this new one at its first update.
        QCOMPARE(frmMessage::Instance()->cmdCancelTag, QString());
    }

    void escapeOrClosingAsksToStop()
    {
        frmMessage::ShowProgressMessage(QStringLiteral("one"), QStringLiteral("Print"));
        // Esc would normally hide a dialog; here it must leave the window up and count as Stop.
        // The empty title in the next call does not make it a closing call, as its message is not
        // empty.
        QTest::keyClick(frmMessage::Instance(), Qt::Key_Escape);
        QVERIFY(frmMessage::Instance()->isVisible());
        QCOMPARE(frmMessage::ShowProgressMessage(QStringLiteral("two"), QString()), QStringLiteral("Cancel"));

        frmMessage::ShowProgressMessage(QStringLiteral("one"), QStringLiteral("Print"));
        frmMessage::Instance()->close();
        QCOMPARE(frmMessage::ShowProgressMessage(QStringLiteral("two"), QString()), QStringLiteral("Cancel"));
    }

    void theMessageIsPlainText()
    {
        frmMessage::ShowProgressMessage(QStringLiteral("<i>x</i>"), QString());
        QCOMPARE(frmMessage::Instance()->lblMessage->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestProgressMessage)
#include "qtest_progress_message.moc"
