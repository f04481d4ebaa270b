// Opening a second project while a list window is open: the status texts of
// the opening reach the new window, and the first keeps none of them.
#include "ScriptedPrompt.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/gui/ActiveForm.h"
#include "model/ClientSubs_Forms.h"
#include "model/system/KEY.h"
#include "startup/KELD.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "ui/list/frmProblemList.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Status texts go to the active main window, as the program's prompt sends them.
class StatusPrompt : public ScriptedPrompt {
public:
    void statusText(const QString& text) override
    {
        ScriptedPrompt::statusText(text);
        ActiveForm::ShowStatusText(text);
    }
};

} // namespace

class SecondProjectTest : public QObject, private DemoListSession<StatusPrompt> {
    Q_OBJECT
private:

    static frmProblemList* listWindow(int position)
    {
        return FORMS().gcolForms.Count() >= position ? dynamic_cast<frmProblemList*>(FORMS().gcolForms.Item(position))
                                                     : nullptr;
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.projects = 2;
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    // The client only: each test opens its projects itself.
    void init()
    {
        ProgramState::Reset();
        startClient();
    }

    void cleanup() { stop(); }

    // The new project's database is made and given the project's design
    // (text 7220) while the first window is still the one the window
    // system calls active.
    void statusTextsReachTheNewWindow()
    {
        serverlist::openDemo();
        frmProblemList* first = listWindow(1);
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowActive(first));
        QCOMPARE(gfrmActiveForm().data(), first);
        QCOMPARE(first->statusBar()->currentMessage(), QString());
        prompt->statusTexts.clear();

        KELD::OpenProject(KEY::GetProjectName("PROJ2"), "PROJ2");
        QVERIFY(prompt->errors.isEmpty());
        frmProblemList* second = listWindow(2);
        QVERIFY(second);
        QVERIFY(prompt->statusTexts.contains(Local::ResolveLocString(7220)));
        QCOMPARE(gfrmActiveForm().data(), second);
        QCOMPARE(first->statusBar()->currentMessage(), QString());
        QCOMPARE(second->statusBar()->currentMessage(), QString());

        // When the window system's activation arrives, nothing changes.
        QVERIFY(QTest::qWaitForWindowActive(second));
        QCOMPARE(gfrmActiveForm().data(), second);
        QCOMPARE(first->statusBar()->currentMessage(), QString());
    }
};

QTEST_MAIN(SecondProjectTest)
#include "qtest_second_project.moc"
