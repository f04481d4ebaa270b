/*
 * Checks the program's own message box in two ways. Layout tests call Prepare() on a local box and
 * measure it without running it, while answer tests call the static MessageBox(), which blocks
 * until the box closes. For the latter a handler is registered beforehand with whenModalShown,
 * works the buttons or Esc while the box is up, and must see to it that the box closes. Expected
 * sizes are written in twips and converted for the box being measured, so the checks do not depend
 * on the screen's resolution.
 */
#include "core/Globals.h"
#include "core/MessageBoxLayout.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/FormUtil.h"
#include "core/gui/frmMessageBox.h"
#include "startup/ProgramEnd.h"

#include "ScriptedPrompt.h"
#include "ModalDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// A scroll area puts its content in a viewport, so two parents up from the label is the area
// itself. The label's own geometry would be relative to the viewport and say nothing about the
// place in the box.
QRect areaOf(const frmMessageBox& box)
{
    return box.lblMessage->parentWidget()->parentWidget()->geometry();
}

} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and each data row, so program-wide state left
    // by one does not decide the next.
    void init()
    {
        ProgramState::Reset();
    }

    void oneLineMessageKeepsTheDesignWidth()
    {
        frmMessageBox box;
        box.Prepare(QStringLiteral("Saved."), QStringLiteral("OK"), 64, QStringLiteral("Title"), QString());
        // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel: 4095 twips are 273 pixels,
        // 960 are 64 and 240 are 16.
        QCOMPARE(areaOf(box).width(), Twips::X(&box, 4095));
        QCOMPARE(areaOf(box).topLeft(), QPoint(Twips::X(&box, 960), Twips::Y(&box, 240)));
        // Left edge 960, label 4095 and right margin 240 make 5295 twips; the window frame is
        // taken off because width() leaves it out.
        QCOMPARE(box.width(), Twips::X(&box, 960 + 4095 + 240 - Twips::FrameWidth));
        QCOMPARE(box.windowTitle(), QStringLiteral("Title"));
        QCOMPARE(box.lblMessage->text(), QStringLiteral("Saved."));
        // The buttons stand 240 twips below the label.
        const int labelBottom = areaOf(box).bottom() + 1;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 above. One pixel of
        // difference is allowed for rounding from twips.
        QVERIFY(qAbs(box.cmdButton[0]->y() - labelBottom - Twips::Y(&box, 240)) <= 1);
        QVERIFY(box.cmdButton[0]->isDefault());
    }

    void longMessageIsWidenedToFit()
    {
        frmMessageBox box;
        const QString text = QStringLiteral("A fairly long message that has to wrap over several lines. ").repeated(12);
        box.Prepare(text, QStringLiteral("OK"), 0, QString(), QString());
        const int width = int(std::lround(Twips::FromX(&box, areaOf(box).width())));
        // The pixel width is turned back into twips to compare with the limits: wider than the
        // design's 4095, at most 4095 + 3000 = 7095.
        QVERIFY2(width > 4095 && width <= 4095 + 25 * 120, qPrintable(QString::number(width)));
        // Wider and so lower than at the design width; the label shows all of its text.
        QVERIFY(box.lblMessage->height() < box.lblMessage->heightForWidth(Twips::X(&box, 4095)));
        // Height equal to heightForWidth() at the actual width means that no wrapped line is cut
        // off.
        QCOMPARE(box.lblMessage->height(), box.lblMessage->heightForWidth(box.lblMessage->width()));
    }

    // Esc answers only when a label is exactly "Cancel" or there is a single button; "&Cancel"
    // does not count. Answers come without the "&", and the semicolon after "&Ignore" adds no
    // fourth button.
    void buttonsAndEscape_data()
    {
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<int>("visible");
        QTest::addColumn<QString>("escapeAnswer"); // "" when Esc does nothing
        QTest::addColumn<QString>("firstAnswer");
        QTest::newRow("yes no") << "&Yes;&No" << 2 << "" << "Yes";
        QTest::newRow("ok cancel") << "OK;Cancel" << 2 << "Cancel" << "OK";
        QTest::newRow("one button") << "OK" << 1 << "OK" << "OK";
        QTest::newRow("three") << "&Abort;&Retry;&Ignore;" << 3 << "" << "Abort";
        QTest::newRow("cancel first") << "Cancel;&Try again" << 2 << "Cancel" << "Cancel";
        QTest::newRow("&Cancel is not Cancel") << "OK;&Cancel" << 2 << "" << "OK";
    }

    // The handler must be registered before MessageBox(), which does not return while the box is
    // up. Esc is tried first. If the box is still visible, the first button is clicked, since
    // otherwise the call would never return, and so firstAnswer is expected in those rows alone.
    void buttonsAndEscape()
    {
        QFETCH(QString, buttons);
        QFETCH(int, visible);
        QFETCH(QString, escapeAnswer);
        QFETCH(QString, firstAnswer);

        bool stayedOpen = false;
        whenModalShown<frmMessageBox>([&](frmMessageBox* box) {
            int shown = 0;
            for (QPushButton* b : box->cmdButton)
                shown += b->isVisible() ? 1 : 0;
            QCOMPARE(shown, visible);
            QTest::keyClick(box, Qt::Key_Escape);
            if (box->isVisible()) {
                stayedOpen = true;
                box->cmdButton[0]->click();
            }
        });
        const QString answer = frmMessageBox::MessageBox(QStringLiteral("Go on?"), buttons, 32, QStringLiteral("T"), {});
        if (escapeAnswer.isEmpty()) {
            QVERIFY(stayedOpen);
            QCOMPARE(answer, firstAnswer);
        } else {
            QVERIFY(!stayedOpen);
            QCOMPARE(answer, escapeAnswer);
        }
    }

    // The system's end asks nobody: each box goes as its Esc closes it, and
    // one that Esc does not close goes unanswered, as when its parent goes.
    void theSystemsEndClosesEveryBox_data() { buttonsAndEscape_data(); }

    void theSystemsEndClosesEveryBox()
    {
        QFETCH(QString, buttons);
        QFETCH(QString, escapeAnswer);

        bool stayedOpen = false;
        whenModalShown<frmMessageBox>([&](frmMessageBox* box) {
            // Must come before reject(): under a system end even a "Yes;No" box closes, which it
            // refuses to do in buttonsAndEscape().
            ProgramEnd::EndBySystem();
            box->reject();
            if (box->isVisible()) {
                stayedOpen = true;
                // Keeps a failing run from hanging in the box's loop; a box that needs this click
                // then fails the stayedOpen check.
                box->cmdButton[0]->click();
            }
        });
        const QString answer = frmMessageBox::MessageBox(QStringLiteral("Go on?"), buttons, 32, QStringLiteral("T"), {});
        QVERIFY(!stayedOpen);
        // For "&Yes;&No" this is the empty string, meaning unanswered and not "Yes".
        QCOMPARE(answer, escapeAnswer);
        ProgramState::Reset();
    }

    // The button keeps the "&", from which Qt makes the access key; only the answer drops it.
    void accessKeysShowOnTheButtons()
    {
        frmMessageBox box;
        box.Prepare(QStringLiteral("x"), QStringLiteral("&Yes;&No"), 32, QString(), QString());
        QCOMPARE(box.cmdButton[0]->text(), QStringLiteral("&Yes"));
        QCOMPARE(box.cmdButton[1]->text(), QStringLiteral("&No"));
    }

    void helpOpensTheTopicAndLeavesTheBoxOpen()
    {
        ScriptedPrompt prompt;
        bool openAfterHelp = false;
        whenModalShown<frmMessageBox>([&](frmMessageBox* box) {
            // click() runs the handler before it returns, so the next line already sees whether
            // Help closed the box. The first button then ends the call.
            box->cmdButton[1]->click();
            openAfterHelp = box->isVisible();
            box->cmdButton[0]->click();
        });
        const QString answer = frmMessageBox::MessageBox(QStringLiteral("Unable to lock"), QStringLiteral("OK;Help"), 48,
                                                         QStringLiteral("Can't Lock Database File"),
                                                         QStringLiteral("ErrorLockingDbFile.html"));
        QVERIFY(openAfterHelp);
        QCOMPARE(answer, QStringLiteral("OK"));
        QCOMPARE(prompt.helpTopics, QStringList{QStringLiteral("ErrorLockingDbFile.html")});
    }

    void aFailingHelpPageIsShownAsAnErrorAndTheBoxStays()
    {
        struct Failing : ScriptedPrompt {
            // The error is raised inside the button's click handler and has to be caught there, as
            // an exception must not pass through Qt's event loop. It is then expected once in the
            // prompt's error list, and the box stays up for the next click.
            void showHelp(const QString&) override { Raise(VbErr::FileNotFound); }
        } prompt;
        whenModalShown<frmMessageBox>([](frmMessageBox* box) {
            box->cmdButton[1]->click();
            QVERIFY(box->isVisible());
            box->cmdButton[0]->click();
        });
        frmMessageBox::MessageBox(QStringLiteral("x"), QStringLiteral("OK;&Help"), 48, QString(), QStringLiteral("TBD.html"));
        QCOMPARE(prompt.errors.size(), 1);
        // The source names the click handler first and then the routine that it called, each
        // followed by a space.
        QCOMPARE(prompt.errors[0].source, QStringLiteral("frmMessageBox:cmdButton_Click SharedSub:ShowHelp "));
    }

    void iconsShareOnePlace_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("shown");
        QTest::newRow("critical") << 16 << "picCritical";
        QTest::newRow("question") << 32 << "picQuestion";
        QTest::newRow("exclamation") << 48 << "picExclamation";
        QTest::newRow("information") << 64 << "picInformation";
        QTest::newRow("none") << 0 << "";
        // 17 is 16 + 1 and still shows no icon, so the style is compared as a whole value and not
        // bit by bit.
        QTest::newRow("other") << 17 << "";
    }

    void iconsShareOnePlace()
    {
        QFETCH(int, style);
        QFETCH(QString, shown);
        frmMessageBox box;
        box.Prepare(QStringLiteral("x"), QStringLiteral("OK"), style, QString(), QString());
        // A child's isVisible() is false until its window is shown, so without this call the four
        // icons would all look hidden.
        box.show();
        for (QLabel* pic : {box.picCritical, box.picQuestion, box.picExclamation, box.picInformation}) {
            // In the rows that expect no icon, shown is empty and matches none of the object
            // names.
            QCOMPARE(pic->isVisible(), pic->objectName() == shown);
            QCOMPARE(pic->pos(), QPoint(Twips::X(&box, 240), Twips::Y(&box, 240)));
        }
    }

    // A label left to detect its format would render this text as markup; the tags must appear as
    // characters.
    void theMessageIsPlainText()
    {
        frmMessageBox box;
        const QString html = QStringLiteral("<b>not bold</b> <a href='x'>link</a>");
        box.Prepare(html, QStringLiteral("OK"), 0, QString(), QString());
        QCOMPARE(box.lblMessage->textFormat(), Qt::PlainText);
        QCOMPARE(box.lblMessage->text(), html);
    }

    void centredOverTheActiveMainWindow()
    {
        QWidget main;
        main.setGeometry(60, 40, 500, 400);
        main.show();
        // Set before Prepare(), because that call already places the box. The frame geometry is
        // compared, title bar included, with two pixels allowed for halving odd sizes.
        gfrmActiveForm() = &main;
        frmMessageBox box;
        box.Prepare(QStringLiteral("x"), QStringLiteral("OK"), 0, QString(), QString());
        const QPoint want = main.frameGeometry().center();
        QVERIFY(qAbs(box.frameGeometry().center().x() - want.x()) <= 2);
        QVERIFY(qAbs(box.frameGeometry().center().y() - want.y()) <= 2);
    }

    void centredOnTheScreenWithoutAMainWindow()
    {
        frmMessageBox box;
        box.Prepare(QStringLiteral("x"), QStringLiteral("OK"), 0, QString(), QString());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(qAbs(box.frameGeometry().center().x() - screen.center().x()) <= 2);
        // The box stands above the true middle, centred in the upper 85% of the screen. On a
        // screen 800 high a box of 200 has its top at 680 / 2 - 100 = 240, not at 300.
        const int wantTop = int(screen.height() * 0.85) / 2 - box.frameGeometry().height() / 2;
        QVERIFY(qAbs(box.frameGeometry().top() - wantTop) <= 2);
    }

    void aMessageTallerThanTheScreenScrolls()
    {
        frmMessageBox box;
        box.Prepare(QStringLiteral("line\n").repeated(400), QStringLiteral("OK"), 0, QString(), QString());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(box.height() <= available.height());
        // The message gives way, not the buttons: however long the text, they must stay inside the
        // box.
        QVERIFY(box.cmdButton[0]->geometry().bottom() < box.height());
    }
};

QTEST_MAIN(TestMessageBox)
#include "qtest_message_box.moc"
