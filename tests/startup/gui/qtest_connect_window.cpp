#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "startup/ClientSubs_Status.h"
#include "startup/IdleTimer.h"
#include "startup/gui/frmConnect.h"

#include "ScriptedPrompt.h"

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
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPrompt> prompt;

    frmConnect& fresh()
    {
        if (frmConnect::IsLoaded())
            frmConnect::Instance().Unload();
        QCoreApplication::processEvents();
        frmConnect& form = frmConnect::Instance();
        form.Form().FillFromSettings();
        form.Form().Tag.clear();
        form.ShowForm();
        return form;
    }

private slots:
    void init()
    {
        ProgramState::Reset();
        dir = std::make_unique<QTemporaryDir>();
        Settings().gstrProgramDirectory = dir->path();
        Settings().gstrDatabaseHome = dir->filePath("VANTRELDB");
        QDir().mkpath(Settings().gstrDatabaseHome);
        Settings().gstrHttp = QStringLiteral("http://");
        Settings().gstrServerAddress = QStringLiteral("host/vantrel.asp");
        Settings().gstrUserName = QStringLiteral("pat");
        Settings().gstrLoginRequired = QStringLiteral("no");
        Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
        prompt = std::make_unique<ScriptedPrompt>();
        frmConnect::installForProgram();
    }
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

        QFile key(Settings().gstrDatabaseHome + "/vantrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.close();
        QVERIFY(fresh().cmdWorkOffline->isEnabled());
    }

    void boxesFollowTheirSwitches()
    {
        Settings().gstrUpdateOption = QStringLiteral("OpenRefresh");
        frmConnect& form = fresh();
        QVERIFY(form.chkDontLogin->isChecked());
        QVERIFY(!form.txtLoginName->isEnabled());
        QVERIFY(!form.txtPassword->isEnabled());
        QVERIFY(!form.chkRememberPassword->isEnabled());
        QVERIFY(!form.txtUpdateInterval->isEnabled());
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
        form.txtLoginName->setText(QStringLiteral("  "));
        form.cmdConnect->click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(9807));
        QCOMPARE(prompt->asked[0].title, Local::ResolveLocString(4520));
        QCOMPARE(prompt->asked[0].icon, int(Vb::vbInformation));
        QCOMPARE(form.focusWidget(), form.txtLoginName);
        QCOMPARE(form.Form().Tag, QString());

        form.chkDontLogin->setChecked(true);
        form.txtUpdateInterval->setText(QStringLiteral("0"));
        form.cmdConnect->click();
        QCOMPARE(prompt->asked.last().text, Local::ResolveLocString(9809));
        QCOMPARE(form.tabConnect->currentIndex(), 1);
        QCOMPARE(form.focusWidget(), form.txtUpdateInterval);
    }

    void connectStartsTheIdleTimer()
    {
        frmConnect& form = fresh();
        form.txtUserName->setText(QStringLiteral(" kim "));
        IDLE().glngIdleSeconds = 500;
        QTimer::singleShot(0, form.cmdConnect, &QPushButton::click);
        form.WaitForTag();
        QCOMPARE(form.Form().Tag, QStringLiteral("Connect"));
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
        QCOMPARE(form.txtLoginName->text(), QString());
        QVERIFY(QFile::exists(dir->filePath("VANTERM.INI")));
    }

    // The status line shows under the tabs while it has a text; without one
    // the window ends with the tabs' frame.
    void statusLineShowsTheProgramsTexts()
    {
        frmConnect& form = fresh();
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
        QCOMPARE(bandBelowTheTabs(), 0);
    }
};

QTEST_MAIN(TestConnectWindow)
#include "qtest_connect_window.moc"
