/*
 * Drives the connect window as a user would, by clicks, typed keys and box contents, and checks
 * what it leaves behind in the settings, the form's Tag, the idle timer and the files of a
 * temporary program directory. The window, the settings and the timer are shared by the whole
 * process, so init() and cleanup() reset them around each test. A test first prepares the settings
 * and, where needed, vantrel.key, then calls fresh() for a newly filled window. The button pressed
 * shows up as the Tag's text; a refused entry leaves the Tag empty and its message in the scripted
 * prompt.
 */
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "startup/ClientSubs_Status.h"
#include "startup/IdleTimer.h"
#include "startup/gui/frmConnect.h"

#include "ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestConnectWindow : public QObject {
    Q_OBJECT
private:
    // Holds VANTERM.INI and the VANTRELDB folder for one test. The directory is deleted when
    // init() puts the next one here, or with the test object, so it is still there while cleanup()
    // unloads the form.
    std::unique_ptr<QTemporaryDir> dir;
    // Takes the program's message boxes and keeps them in asked in the order they came, so no test
    // waits for a user.
    std::unique_ptr<ScriptedPrompt> prompt;

    // Unloads a form left from an earlier call, then fills and shows the form again from the
    // present settings. Settings changed after the call do not reach the boxes. A test that calls
    // this twice should go on with the newly returned reference only.
    frmConnect& fresh()
    {
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
        // Events the unload left in the queue are delivered now, not to the form being set up
        // below.
        QCoreApplication::processEvents();
        frmConnect& form = frmConnect::Instance();
        form.Form().FillFromSettings();
        // An answer from an earlier showing must not pass for one given in this showing.
        form.Form().Tag.clear();
        form.ShowForm();
        return form;
    }

private slots:
    // Qt Test runs this before each test function, and before each row of a test that has a _data
    // function, so rows do not see each other's settings or files.
    void init()
    {
        // The reset has to come before the assignments below, which build on a clean state.
        ProgramState::Reset();
        dir = std::make_unique<QTemporaryDir>();
        Settings().gstrProgramDirectory = dir->path();
        Settings().gstrDatabaseHome = dir->filePath("VANTRELDB");
        QDir().mkpath(Settings().gstrDatabaseHome);
        // With these values Connect goes through without further typing: login is off, so no login
        // name is needed. Tests of a refusal or of an empty box change just the value they are
        // about.
        Settings().gstrHttp = QStringLiteral("http://");
        Settings().gstrServerAddress = QStringLiteral("host/vantrel.asp");
        Settings().gstrUserName = QStringLiteral("pat");
        Settings().gstrLoginRequired = QStringLiteral("no");
        Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
        prompt = std::make_unique<ScriptedPrompt>();
        frmConnect::installForProgram();
    }
    // Runs after a failed test too. The form goes first, while the settings, the prompt and the
    // directory it may use still exist; the program state is reset last.
    void cleanup()
    {
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
        QCoreApplication::processEvents();
        IdleTimer::Timer1().Stop();
        prompt.reset();
        ProgramState::Reset();
    }

    void captionsAndWorkOfflineWithoutCache()
    {
        frmConnect& form = fresh();
        QCOMPARE(form.windowTitle(), Local::ResolveLocString(9830));
        QCOMPARE(form.tabConnect->tabText(1), Local::ResolveLocString(9806));
        QCOMPARE(form.cmdCancel->text(), Local::ResolveLocString(705));
        QVERIFY(!form.cmdWorkOffline->isEnabled());
        QVERIFY(form.cmdConnect->isDefault());

        // The file stays empty: that it exists is enough to enable Work Offline. It must be there
        // before fresh() is called again.
        QFile key(Settings().gstrDatabaseHome + "/vantrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.close();
        QVERIFY(fresh().cmdWorkOffline->isEnabled());
    }

    void boxesFollowTheirSwitches()
    {
        // With this option the interval box is disabled, while the "no" set in init() ticks
        // chkDontLogin and so disables the login boxes.
        Settings().gstrUpdateOption = QStringLiteral("OpenRefresh");
        frmConnect& form = fresh();
        QVERIFY(form.chkDontLogin->isChecked());
        QVERIFY(!form.txtLoginName->isEnabled());
        QVERIFY(!form.txtPassword->isEnabled());
        QVERIFY(!form.chkRememberPassword->isEnabled());
        QVERIFY(!form.txtUpdateInterval->isEnabled());
        // Clicks near the left edge, on the check mark itself. The middle of the widget can lie
        // beyond the end of its caption, where a click does nothing.
        QTest::mouseClick(form.chkDontLogin, Qt::LeftButton, {}, QPoint(4, form.chkDontLogin->height() / 2));
        QVERIFY(form.txtLoginName->isEnabled());
        QVERIFY(form.chkRememberPassword->isEnabled());
        form.optUpdateOpen->setChecked(true);
        QVERIFY(form.txtUpdateInterval->isEnabled());
        QCOMPARE(form.txtPassword->echoMode(), QLineEdit::Password);
    }

    void refusedEntryKeepsTheDialogOpen()
    {
        frmConnect& form = fresh();
        form.chkDontLogin->setChecked(false);
        // Spaces alone count as no login name.
        form.txtLoginName->setText(QStringLiteral("  "));
        form.cmdConnect->click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(9807));
        QCOMPARE(prompt->asked[0].title, Local::ResolveLocString(4520));
        QCOMPARE(prompt->asked[0].icon, int(Vb::vbInformation));
        // Asks the form, not the application, for its focus widget, so the check holds even when
        // the window is not the active one.
        QCOMPARE(form.focusWidget(), form.txtLoginName);
        QCOMPARE(form.Form().Tag, QString());

        // Switching login off again takes the blank name out of the way, so that the interval is
        // what gets refused.
        form.chkDontLogin->setChecked(true);
        form.txtUpdateInterval->setText(QStringLiteral("0"));
        form.cmdConnect->click();
        // The message about the name is still in the list, hence last(). The refused box is on the
        // other tab, which has to be brought to the front for the box to take the focus.
        QCOMPARE(prompt->asked.last().text, Local::ResolveLocString(9809));
        QCOMPARE(form.tabConnect->currentIndex(), 1);
        QCOMPARE(form.focusWidget(), form.txtUpdateInterval);
    }

    void connectStartsTheIdleTimer()
    {
        frmConnect& form = fresh();
        form.txtUserName->setText(QStringLiteral(" kim "));
        // Any value but 0 will do; it shows that connecting sets the count back.
        IDLE().glngIdleSeconds = 500;
        // WaitForTag() returns only once a Tag is set, so the click is queued beforehand and
        // happens in the event loop that runs inside the wait.
        QTimer::singleShot(0, form.cmdConnect, &QPushButton::click);
        form.WaitForTag();
        QCOMPARE(form.Form().Tag, QStringLiteral("Connect"));
        // The spaces around the name typed above are dropped on the way to the settings.
        QCOMPARE(Settings().gstrUserName, QStringLiteral("kim"));
        QVERIFY(IdleTimer::Timer1().Enabled());
        QCOMPARE(IdleTimer::Timer1().Interval(), 10000);
        QCOMPARE(IDLE().glngIdleSeconds, 0);
        QVERIFY(!form.cmdConnect->isEnabled());
        QVERIFY(!form.cmdWorkOffline->isEnabled());
        QVERIFY(QFile::exists(dir->filePath("VANTERM.INI")));

        form.Unload();
        QVERIFY(!IdleTimer::Timer1().Enabled());
    }

    void workOfflineAndCancel()
    {
        QFile key(Settings().gstrDatabaseHome + "/vantrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.close();
        // Started by hand, so that finding it stopped after the click shows that Work Offline
        // stopped it.
        IdleTimer::Timer1().Start();
        frmConnect& form = fresh();
        form.cmdWorkOffline->click();
        QCOMPARE(form.Form().Tag, QStringLiteral("Work Offline"));
        QCOMPARE(RunState().gstrConnectionState, QStringLiteral("Offline"));
        QVERIFY(!IdleTimer::Timer1().Enabled());

        frmConnect& again = fresh();
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(again.Form().Tag, QStringLiteral("Cancel"));
        QVERIFY2(again.isVisible(), "the handshake decides what Cancel does");
    }

    // Return and the buttons' access keys press the buttons from either tab,
    // as a user goes there: Ctrl+Tab, then the key in the box that has the focus.
    void keysPressTheButtonsFromEitherTab_data()
    {
        // The number of Ctrl+Tab presses, not a tab index: 0 stays on Server, 1 ends on Updates, 2
        // goes there and back.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("tag");
        // Number of the message expected, or 0 when nothing may be asked.
        QTest::addColumn<int>("told");
        const int none = Qt::NoModifier;
        QTest::newRow("Return on Updates") << 1 << int(Qt::Key_Return) << none << "10" << "Connect" << 0;
        QTest::newRow("keypad Enter on Updates") << 1 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "10"
                                                 << "Connect" << 0;
        QTest::newRow("Alt+C on Updates") << 1 << int(Qt::Key_C) << int(Qt::AltModifier) << "10" << "Connect" << 0;
        QTest::newRow("Alt+O on Updates") << 1 << int(Qt::Key_O) << int(Qt::AltModifier) << "10" << "Work Offline" << 0;
        QTest::newRow("Esc on Updates") << 1 << int(Qt::Key_Escape) << none << "10" << "Cancel" << 0;
        // The refused entry: the Tag stays empty and message 9809 appears once.
        QTest::newRow("Return on Updates, interval 0") << 1 << int(Qt::Key_Return) << none << "0" << "" << 9809;
        QTest::newRow("Return on Server") << 0 << int(Qt::Key_Return) << none << "10" << "Connect" << 0;
        QTest::newRow("Alt+C on Server") << 0 << int(Qt::Key_C) << int(Qt::AltModifier) << "10" << "Connect" << 0;
        QTest::newRow("Alt+O on Server") << 0 << int(Qt::Key_O) << int(Qt::AltModifier) << "10" << "Work Offline" << 0;
        QTest::newRow("Alt+C back on Server") << 2 << int(Qt::Key_C) << int(Qt::AltModifier) << "10" << "Connect" << 0;
    }
    void keysPressTheButtonsFromEitherTab()
    {
        QFETCH(int, tab);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, interval);
        QFETCH(QString, tag);
        QFETCH(int, told);
        // Without this file Work Offline is disabled and the Alt+O rows could not press it.
        QFile keyFile(Settings().gstrDatabaseHome + "/vantrel.key");
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.close();
        frmConnect& form = fresh();
        // Application-wide focus and access keys work only in an active window, so the test waits
        // for that before sending keys.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.txtUpdateInterval->setText(interval);
        form.txtUserName->setFocus();
        // Tab 2: Ctrl+Tab there and back again.
        for (int i = 0; i < tab; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        // The two tabs wrap around: 1 press gives index 1, 2 presses give 2 % 2 = 0.
        QCOMPARE(form.tabConnect->currentIndex(), tab % 2);
        if (tab % 2 == 1)
            form.txtUpdateInterval->setFocus();
        QVERIFY(QApplication::focusWidget());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A shown button's own access key clicks it a moment later.
        QTRY_COMPARE(form.Form().Tag, tag);
        if (told) {
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(told));
        } else {
            QVERIFY(prompt->asked.isEmpty());
        }
    }

    // The dialog opens with the keys in its first empty box, so that what
    // the user types at once is kept there.
    void typingStartsInTheFirstEmptyBox_data()
    {
        QTest::addColumn<QString>("http");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        // Object name of the box expected to have the focus; the test finds the box by it.
        QTest::addColumn<QString>("typedInto");
        QTest::newRow("no settings") << "" << "" << "" << "txtVantrelAsp";
        QTest::newRow("no address") << "" << "" << "pat" << "txtVantrelAsp";
        // A scheme alone still counts as an empty address, although the box shows text.
        QTest::newRow("a scheme and no address") << "http://" << "" << "pat" << "txtVantrelAsp";
        QTest::newRow("no user name") << "http://" << "host/vantrel.asp" << "" << "txtUserName";
    }
    void typingStartsInTheFirstEmptyBox()
    {
        QFETCH(QString, http);
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, typedInto);
        Settings().gstrHttp = http;
        Settings().gstrServerAddress = address;
        Settings().gstrUserName = user;
        frmConnect& form = fresh();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString typed = QStringLiteral("typed/vantrel.asp");
        // Keys sent to no widget go where the keyboard's focus is.
        QTest::keyClicks(nullptr, typed);
        auto* box = form.findChild<QLineEdit*>(typedInto);
        QVERIFY(box);
        // After the scheme the address box shows, when it shows one.
        QCOMPARE(box->text(), box == form.txtVantrelAsp ? http + typed : typed);
        QCOMPARE(form.tabConnect->currentIndex(), 0);
        // The other box keeps what it had.
        if (box == form.txtVantrelAsp)
            QCOMPARE(form.txtUserName->text(), user);
        else
            QCOMPARE(form.txtVantrelAsp->text(), "http://" + address);
    }

    void saveConnectionSettingsStoresTheBoxes()
    {
        frmConnect& form = fresh();
        form.chkDontLogin->setChecked(true);
        form.txtLoginName->setText(QStringLiteral("someone"));
        form.txtVantrelAsp->setText(QStringLiteral("HTTPS://h/Vantrel.asp"));
        form.SaveConnectionSettings();
        QCOMPARE(Settings().gstrHttp, QStringLiteral("https://"));
        QCOMPARE(Settings().gstrServerAddress, QStringLiteral("h/Vantrel.asp"));
        QCOMPARE(Settings().gstrLoginRequired, QStringLiteral("no"));
        // Saving with login switched off also empties the login name box.
        QCOMPARE(form.txtLoginName->text(), QString());
        QVERIFY(QFile::exists(dir->filePath("VANTERM.INI")));
    }

    // The status line shows under the tabs while it has a text; without one
    // the window ends with the tabs' frame.
    void statusLineShowsTheProgramsTexts()
    {
        frmConnect& form = fresh();
        // Height left between the tabs and the form's bottom margin. QRect::bottom() is the last
        // row inside, hence the 1: tabs at 9 with height 300 end at 308, and a form of height 318
        // with margin 9 gives 318 - 308 - 1 - 9 = 0. Events are processed first so that a pending
        // layout or resize is counted.
        const auto bandBelowTheTabs = [&form] {
            QCoreApplication::processEvents();
            return form.height() - form.tabConnect->geometry().bottom() - 1 - form.layout()->contentsMargins().bottom();
        };
        QCOMPARE(bandBelowTheTabs(), 0);
        ClientSubs::StatusBarMessage(QStringLiteral("Locking vantrel.key ..."));
        QCOMPARE(form.StatusBar->currentMessage(), QStringLiteral("Locking vantrel.key ..."));
        QVERIFY(form.StatusBar->isVisible());
        QVERIFY(form.StatusBar->geometry().top() > form.tabConnect->geometry().bottom());
        ClientSubs::StatusBarMessage(QString());
        QCOMPARE(form.StatusBar->currentMessage(), QString());
        QVERIFY(!form.StatusBar->isVisible());
        // Hiding the line is not enough: the window must also have shrunk back to the tabs.
        QCOMPARE(bandBelowTheTabs(), 0);
    }
};

// Supplies main() with the application object the widgets need. The .moc include has to follow,
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestConnectWindow)
#include "qtest_connect_window.moc"
