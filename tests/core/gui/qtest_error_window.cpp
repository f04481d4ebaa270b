/*
 * Runs the error window modally and inspects it from inside. A test first registers a callback
 * with whenModalShown, then makes a DisplayError call, which holds the test until the window
 * closes; the callback reads the live form, copies what it needs into captured locals and closes
 * the form. Most comparisons come after the call returns, on those copies. The order matters,
 * since nothing after the blocking call could reach the window.
 */
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/FormUtil.h"
#include "core/gui/QtUserPrompt.h"
#include "core/gui/frmDisplayError.h"
#include "startup/gui/frmSupport.h"

#include "ModalDialogs.h"

#include "core/Local.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestErrorWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so state left by one test does not reach the
    // next.
    void init()
    {
        ProgramState::Reset();
    }

    // The text is built as "Error number: description", an empty line, the version line and then
    // the source. The source keeps its trailing space, so the expected text ends with one too.
    void showsTheErrorAndItsSource()
    {
        QString text, caption;
        whenModalShown<frmDisplayError>([&](frmDisplayError* form) {
            text = form->txtErrorDescription->toPlainText();
            caption = form->windowTitle();
            QVERIFY(form->txtErrorDescription->isReadOnly());
            QTest::keyClick(form, Qt::Key_Escape);
        });
        // The empty last argument is the title. With none given the window falls back to the
        // program's own error caption, which is compared below.
        frmDisplayError::DisplayError(53, QStringLiteral("frmProblemList:lstProblems_Click Util:FileExists "),
                                      QStringLiteral("File not found"), QString());
        QCOMPARE(text, QStringLiteral("Error 53: File not found\n\nVantrel Web Client 5.30.0106\n"
                                      "frmProblemList:lstProblems_Click Util:FileExists "));
        QCOMPARE(caption, QStringLiteral("Vantrel Web Client Error"));
    }

    // Return is sent to the form and not to a button, so closing relies on Close being the
    // dialog's default button.
    void theTitleIsTheCaptionWhenGiven()
    {
        QString caption;
        whenModalShown<frmDisplayError>([&](frmDisplayError* form) {
            caption = form->windowTitle();
            QTest::keyClick(form, Qt::Key_Return);
        });
        frmDisplayError::DisplayError(1, QString(), QString(), QStringLiteral("Connect"));
        QCOMPARE(caption, QStringLiteral("Connect"));
    }

    // The form is only constructed here, never shown, so these are the sizes it has before any
    // text makes it grow. With 15 twips to a pixel, for example, 5865 by 3285 twips give a window
    // of 391 by 219 pixels, and the box starts at 24,24 and measures 345 by 129.
    void captionsAndLayout()
    {
        frmDisplayError form;
        QCOMPARE(form.cmdCopyToClipboard->text(), QStringLiteral("Co&py to Clipboard"));
        QCOMPARE(form.cmdHelp->text(), QStringLiteral("&Help"));
        QCOMPARE(form.cmdClose->text(), QStringLiteral("&Close"));
        QVERIFY(form.cmdClose->isDefault());
        QCOMPARE(form.size(), QSize(Twips::X(&form, 5865), Twips::Y(&form, 3285)));
        QCOMPARE(form.txtErrorDescription->geometry(),
                 QRect(Twips::X(&form, 360), Twips::Y(&form, 360), Twips::X(&form, 5175), Twips::Y(&form, 1935)));
        // Without this hint the title bar offers no close button, which leaves the keys and the
        // form's own buttons as ways out.
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // A long text (a refusal that explains itself, with a deep source) shows
    // whole, its version and source lines included: the box and the window
    // grow down, the buttons below the box. A text longer than the screen
    // holds keeps the window on the screen, and it scrolls.
    void aLongTextShowsWholeWithinTheScreen()
    {
        // The replacement list alternates name and value, so "$Link" in the localised string
        // becomes the path after it. Using the real strings with long paths keeps the test tied to
        // the lengths users can meet.
        const QString refusal = Local::ResolveLocString(
            10202, {QStringLiteral("$Link"), QStringLiteral("/home/alice/vt/help/and/a/rather/long/path/to/the/link")});
        const QString folderRefused = Local::ResolveLocString(
            10200, {QStringLiteral("$Folder"), QStringLiteral("/srv/team/tools/vanterm/a/rather/long/path/to/Queries")});
        const QString source = QStringLiteral("frmProblemList:mnuHelpContents_Click QtUserPrompt:showHelp "
                                              "ClientSubs:HelpPagePath Paths:TrustedFile ");
        // The field whole tells whether the text must fit without scrolling. Only the last case,
        // with its 200 line breaks, is expected to scroll.
        const struct {
            const char* name;
            QString description;
            bool whole;
        } cases[] = {
            {"a refusal", refusal, true},
            {"a folder refused", folderRefused, true},
            {"a text longer than the screen", QStringLiteral("line\n").repeated(200), false},
        };
        for (const auto& c : cases) {
            // All three start false, so a callback that never ran fails the checks below. That
            // matters for the last case, where a false shownWhole is the expected result and only
            // the other two flags would show it.
            bool shownWhole = false, onScreen = false, buttonsBelow = false;
            whenModalShown<frmDisplayError>([&](frmDisplayError* form) {
                const QScrollBar* bar = form->txtErrorDescription->verticalScrollBar();
                // A scroll bar whose maximum is 0 has nowhere to go, which means that the whole
                // text is in view.
                shownWhole = bar->maximum() == 0;
                // frameGeometry includes the title bar and borders, so the window's frame has to
                // fit on the screen as well as its contents.
                onScreen = form->screen()->availableGeometry().contains(form->frameGeometry());
                const QRect box = form->txtErrorDescription->geometry();
                buttonsBelow = true;
                // The bottom of a QRect is its last row inside, so a top greater than it means
                // that button and box share no row. Each button must also lie wholly within the
                // form, as a window that stopped growing could cut it off.
                for (const QPushButton* button : {form->cmdCopyToClipboard, form->cmdHelp, form->cmdClose})
                    buttonsBelow = buttonsBelow && button->geometry().top() > box.bottom()
                                   && form->rect().contains(button->geometry());
                // Pictures are saved only when the variable is set. Its value is used as a plain
                // prefix: "shots/" gives "shots/a refusal.png".
                if (const QString shot = qEnvironmentVariable("VT_ERROR_WINDOW_SHOT"); !shot.isEmpty())
                    form->grab().save(shot + QLatin1String(c.name) + QStringLiteral(".png"));
                form->cmdClose->click();
            });
            frmDisplayError::DisplayError(70, source, c.description, QString());
            QVERIFY2(shownWhole == c.whole, c.name);
            QVERIFY2(onScreen, c.name);
            QVERIFY2(buttonsBelow, c.name);
        }
    }

    // The clipboard is first filled with "old", so the text read back can only come from the Copy
    // button. Visibility is read before Close is clicked, because afterwards it would say nothing
    // about what Copy did.
    void copyPutsTheWholeTextOnTheClipboardAndStaysOpen()
    {
        QString copied;
        bool open = false;
        whenModalShown<frmDisplayError>([&](frmDisplayError* form) {
            QApplication::clipboard()->setText(QStringLiteral("old"));
            form->cmdCopyToClipboard->click();
            copied = QApplication::clipboard()->text();
            open = form->isVisible();
            form->cmdClose->click();
        });
        frmDisplayError::DisplayError(9022, QStringLiteral("src "), QStringLiteral("busy"), QString());
        QVERIFY(open);
        QVERIFY2(copied.startsWith(QStringLiteral("Error 9022: busy")), qPrintable(copied));
        // The source comes last in the text, so its trailing space proves that the copy is neither
        // cut short nor trimmed.
        QVERIFY(copied.endsWith(QStringLiteral("src ")));
    }

    // Two modal windows are nested here. The callback for the support window is registered inside
    // the first callback, before Help is clicked, because that click returns only once the support
    // window has closed. The error window must still be visible at that point.
    void helpOpensTheSupportWindowOverTheErrorWindow()
    {
        QWidget* form = nullptr;
        QWidget* over = nullptr;
        bool enabled = false;
        whenModalShown<frmDisplayError>([&](frmDisplayError* f) {
            form = f;
            enabled = f->cmdHelp->isEnabled();
            whenModalShown<frmSupport>([&](frmSupport* support) {
                over = support->parentWidget();
                support->close();
            });
            f->cmdHelp->click();
            QVERIFY(f->isVisible());
            f->cmdClose->click();
        });
        frmDisplayError::DisplayError(1, QString(), QStringLiteral("x"), QString());
        QVERIFY(enabled);
        // Only the two addresses are compared. Neither pointer is followed here, as the windows
        // are no longer open.
        QCOMPARE(over, form);
    }

    // Qt keeps override cursors on a stack. Two are pushed, so a form that restored only one while
    // loading would leave the other, and overrideCursor() would not be null.
    void loadingRestoresTheDefaultPointer()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        frmDisplayError form;
        QVERIFY(!QApplication::overrideCursor());
    }

    void theProgramsPromptShowsTheErrorWindow()
    {
        QtUserPrompt prompt;
        // The prompt is a local object, so it has to be uninstalled before the function ends. That
        // is done ahead of the QVERIFY, which returns from the function when it fails.
        UserPrompt::install(&prompt);
        QString text;
        whenModalShown<frmDisplayError>([&](frmDisplayError* form) {
            text = form->ErrorText();
            form->cmdClose->click();
        });
        ErrorLog::DisplayError(7, QStringLiteral("a "), QStringLiteral("Out of memory"));
        UserPrompt::install(nullptr);
        // ErrorText() separates its lines with "\r\n", while the text read back from the edit box
        // in the first test has plain "\n".
        QVERIFY(text.startsWith(QStringLiteral("Error 7: Out of memory\r\n\r\n")));
    }
};

QTEST_MAIN(TestErrorWindow)
#include "qtest_error_window.moc"
