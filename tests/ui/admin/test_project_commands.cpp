#include "ListWindowFixture.h"

#include "core/InetReservation.h"
#include "core/gui/frmDisplayError.h"
#include "model/ClientSubs_Forms.h"
#include "tests/model/ConfigFixtures.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmSelProj.h"
#include "ui/admin/rules/ManageProjectsModel.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/list/frmCopyProblems.h"
#include "ui/list/frmProblemList.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

using fixtures::AdminServer;

// A list window whose project's database is taken away (by another program,
// say) after the opening has prepared it, just before the first fill.
class VanishingDatabaseList : public frmProblemList {
public:
    void DoQuery(std::shared_ptr<clsQuery> query) override
    {
        if (!m_taken) {
            m_taken = true;
            QFile::remove(ProjectConfiguration()->MdbPathname());
        }
        frmProblemList::DoQuery(std::move(query));
    }

private:
    bool m_taken = false;
};

// Shows the real error window, parented as the program parents it, and
// presses its Close once the window watched has gone (and its children with
// it) or, when it stays, after a while.
class ErrorWindowPrompt : public ScriptedPrompt {
public:
    void displayError(qint32 number, const QString& source, const QString& description, const QString& title) override
    {
        ScriptedPrompt::displayError(number, source, description, title);
        auto* closer = new QTimer;
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QObject::connect(closer, &QTimer::timeout, [closer, clock, watched = watched] {
            if (watched && clock->elapsed() < 2000)
                return;
            closer->stop();
            closer->deleteLater();
            if (auto* shown = qobject_cast<frmDisplayError*>(QApplication::activeModalWidget()))
                shown->cmdClose->click();
        });
        closer->start(20);
        frmDisplayError::DisplayError(number, source, description, title);
    }
    QPointer<QWidget> watched;
};

using ProjectCommands = fixtures::ListWindowOnServer;

// Who may start the project commands, and what each refusal says.
TEST_F(ProjectCommands, Refusals)
{
    struct Case {
        const char* name;
        const char* user;
        QString state;
        bool transportBusy;
        void (frmProblemList::*command)();
        qint32 text;
        int icon;
        QString title;
    } cases[] = {
        {"New Project without Setup", "bob", ConnectionStates::Connected, false, &frmProblemList::mnuNewProject_Click, 5374,
         Vb::vbCritical, Local::ResolveLocString(5361)},
        {"Manage Projects without Setup", "bob", ConnectionStates::Connected, false,
         &frmProblemList::mnuSetupProjects_Click, 5334, Vb::vbExclamation, Local::ResolveLocString(3100)},
        {"no system user", "zed", ConnectionStates::Connected, false, &frmProblemList::mnuSetupProjects_Click, 5334,
         Vb::vbExclamation, Local::ResolveLocString(3100)},
        {"New Project while the transport is busy", "admin", ConnectionStates::Connected, true,
         &frmProblemList::mnuNewProject_Click, 3143, Vb::vbExclamation, ConnectionStates::Connected},
        {"New Project offline", "admin", ConnectionStates::Offline, false, &frmProblemList::mnuNewProject_Click, 9901,
         Vb::vbExclamation, Local::ResolveLocString(3100)},
        {"Manage Projects while disconnected", "admin", ConnectionStates::Disconnected, false,
         &frmProblemList::mnuSetupProjects_Click, 3160, Vb::vbExclamation, Local::ResolveLocString(3100)},
    };
    for (const auto& c : cases) {
        Settings().gstrUserName = QString::fromLatin1(c.user);
        RunState().gstrConnectionState = c.state;
        RunState().gintInetInUse = c.transportBusy ? 1 : 0;
        RunState().gblnStopUpdate = false;
        prompt->asked.clear();
        // Called through a local: for a data member of the fixture, gcc 12's
        // -fsanitize=vptr takes the fixture from a slot it fills only when the
        // function called is virtual, and reads through garbage otherwise.
        frmProblemList* const list = window;
        (list->*c.command)();
        ASSERT_EQ(prompt->asked.size(), 1) << c.name;
        EXPECT_EQ(lastAsked()->text, Local::ResolveLocString(c.text)) << c.name;
        EXPECT_EQ(lastAsked()->title, c.title) << c.name;
        EXPECT_EQ(lastAsked()->buttons.toInt() & 0x70, c.icon) << c.name;
        EXPECT_EQ(RunState().gblnStopUpdate, c.transportBusy) << c.name;
        EXPECT_TRUE(window->menuNamed("mnuFile")->menuAction()->isEnabled()) << c.name;
        EXPECT_EQ(lockAs("lee", "vantrel.key"), "success") << c.name;
        unlock("vantrel.key");
    }
    RunState().gintInetInUse = 0;
}

// Manage Projects: the lock is taken first, the list read and cleaned, the
// dialog shown while the lock is held, and the lock given back afterwards.
TEST_F(ProjectCommands, ManageProjectsHoldsTheLockWhileTheDialogIsOpen)
{
    {
        // Deleted entries: one active again, one whose database is gone, one kept.
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        ASSERT_TRUE(lock.Held());
        auto& key = KEY::State();
        auto proj2 = key.gcolProjects->Item("PROJ2");
        key.gcolProjects->Remove("PROJ2");
        key.gcolDeletedProjects->Add(proj2, proj2->Subdir);
        for (const auto& [name, subdir] : {std::pair{"Again", "DEMO"}, std::pair{"Gone", "GONE"}}) {
            auto item = std::make_shared<clsProjectItem>();
            item->Name = QString::fromLatin1(name);
            item->Subdir = QString::fromLatin1(subdir);
            key.gcolDeletedProjects->Add(item, item->Subdir);
        }
        SharedFileEdits::SaveSystemConfiguration();
    }
    KEY::State().gcolDeletedProjects->Clear(); // the dialog must start from the server's copy

    QString holderWhileOpen;
    QStringList deletedWhileOpen;
    bool restoreEnabled = false;
    bool menusOnWhileOpen = false;
    fixtures::whenShown<frmManageProjects>([&](frmManageProjects* dialog) {
        holderWhileOpen = lockAs("lee", "vantrel.key");
        for (const auto& p : *KEY::State().gcolDeletedProjects)
            deletedWhileOpen << p->Subdir;
        restoreEnabled = dialog->cmdRestore->isEnabled();
        menusOnWhileOpen = window->menuNamed("mnuFile")->menuAction()->isEnabled();
        dialog->cmdClose->click();
    });
    window->itemNamed("mnuSetupProjects")->trigger();
    EXPECT_TRUE(holderWhileOpen.contains("admin")) << holderWhileOpen.toStdString();
    EXPECT_EQ(deletedWhileOpen, QStringList({"PROJ2"}));
    EXPECT_TRUE(restoreEnabled);
    EXPECT_TRUE(menusOnWhileOpen);
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
    EXPECT_TRUE(window->menuNamed("mnuFile")->menuAction()->isEnabled());
    EXPECT_EQ(RunState().gintInetInUse, 0);
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
}

// Setup of a project from Manage Projects: the dialog is out of sight while
// the configuration dialog is up under the configuration's lock, and comes
// back modal with its selection once that lock is given back. An error
// while it is out of sight ends it instead of leaving it hidden and modal.
TEST_F(ProjectCommands, SetupHidesManageProjectsWhileTheConfigurationIsOpen)
{
    const auto selectDemo = [](frmManageProjects* dialog) {
        for (qint32 r = 1; r < dialog->Model.VSFlexGridProjects.Rows(); ++r)
            if (dialog->Model.VSFlexGridProjects.TextMatrix(r, 1) == u"DEMO")
                dialog->Model.ReselectItemInProjectList(dialog->Model.VSFlexGridProjects.TextMatrix(r, 0));
        dialog->ShowModel();
    };
    bool configured = false;
    bool hiddenMeanwhile = false;
    QString holder;
    bool backModal = false;
    QString selected;
    fixtures::whenShown<frmManageProjects>([&](frmManageProjects* dialog) {
        selectDemo(dialog);
        fixtures::whenShown<frmConfigureProject>([&](frmConfigureProject* configuration) {
            configured = true;
            hiddenMeanwhile = !dialog->isVisible();
            holder = lockAs("lee", "DEMO\\DEMO.cfg");
            configuration->cmdCancel->click();
        });
        dialog->cmdSetup->click();
        backModal = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        selected = dialog->Model.mstrSelectedProjectSubdir;
        dialog->cmdClose->click();
    });
    window->itemNamed("mnuSetupProjects")->trigger();
    EXPECT_TRUE(configured);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(holder.contains("admin")) << holder.toStdString();
    EXPECT_TRUE(backModal);
    EXPECT_EQ(selected, "DEMO");
    EXPECT_EQ(lockAs("lee", "DEMO\\DEMO.cfg"), "success");
    unlock("DEMO\\DEMO.cfg");
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();

    // An error after the dialog went out of sight: shown, and the dialog ends.
    QPointer<frmManageProjects> shown;
    fixtures::whenShown<frmManageProjects>([&](frmManageProjects* dialog) {
        shown = dialog;
        selectDemo(dialog);
        dialog->Model.ConfigureProject = [dialog](const QString&, const QString&) {
            dialog->hide();
            Raise(VbErr::InternalError, QStringLiteral("gone"));
        };
        dialog->cmdSetup->click();
    });
    window->itemNamed("mnuSetupProjects")->trigger();
    EXPECT_FALSE(shown) << "discarded once closed";
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_TRUE(prompt->errors.front().source.startsWith("frmManageProjects:cmdSetup_Click "))
        << prompt->errors.front().source.toStdString();
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
}

// Another administrator holds the lock and the user gives up: no dialog, and
// the menus are on again.
TEST_F(ProjectCommands, ManageProjectsWithTheLockRefused)
{
    ASSERT_EQ(lockAs("carol", "vantrel.key"), "success");
    prompt->msgBoxAnswers = {Vb::vbAbort};
    bool shown = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmManageProjects*>(w) && w->isVisible()) {
                shown = true;
                w->close();
            }
    });
    guard.start(10);
    window->mnuNewProject_Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(lockAs("lee", "vantrel.key").contains("carol"));
    EXPECT_TRUE(window->menuNamed("mnuFile")->menuAction()->isEnabled());
    unlock("vantrel.key");
}

// Opened from Manage Projects, a project whose cached database cannot be
// opened ends in that error alone: the opening stops, and the new window
// closes without taking the error window it parents with it.
TEST_F(ProjectCommands, AProjectWhoseDatabaseCannotBeOpenedEndsInItsErrorAlone)
{
    prompt.reset();
    auto* errors = new ErrorWindowPrompt;
    prompt.reset(errors);
    FORMS().NewProblemList = [errors](std::shared_ptr<clsProjectConfiguration> project) -> IProblemListWindow* {
        auto* opened = new VanishingDatabaseList;
        opened->setAttribute(Qt::WA_DeleteOnClose);
        opened->SetProjectConfiguration(std::move(project));
        opened->Form_Load();
        errors->watched = opened;
        return opened;
    };
    ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
    ASSERT_TRUE(lock.Held());
    ManageProjectsModel dialog;
    dialog.ParentProject = window->ProjectConfiguration();
    dialog.Form_Load();
    dialog.ReselectItemInProjectList(QStringLiteral("Project 2"));
    ASSERT_EQ(dialog.mstrSelectedProjectSubdir, "PROJ2");
    EXPECT_TRUE(dialog.cmdOpen_Click()) << "the dialog has gone";
    lock.Release();

    ASSERT_EQ(errors->errors.size(), 1);
    EXPECT_TRUE(errors->errors.front().source.startsWith(QLatin1String("QXBASE:OpenProjectDb ")))
        << errors->errors.front().source.toStdString();
    QElapsedTimer clock;
    clock.start();
    while (errors->watched && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(errors->watched) << "the window closed itself";
    ASSERT_EQ(FORMS().gcolForms.Count(), 1);
    EXPECT_EQ(FORMS().gcolForms.Item(1), window);
    EXPECT_EQ(errors->errors.size(), 1) << "nothing more was told";
    EXPECT_TRUE(Settings().gstrProjectSubdir.isEmpty()) << "the next start does not open it again";
    EXPECT_TRUE(window->menuNamed("mnuFile")->menuAction()->isEnabled());
    EXPECT_EQ(RunState().gintInetInUse, 0);
}

// Open Project: the picker over the window, then the project in a second
// window, also when it is the project already shown.
TEST_F(ProjectCommands, OpenProjectOpensASecondWindow)
{
    fixtures::whenShown<frmSelProj>([](frmSelProj* picker) {
        EXPECT_TRUE(picker->optListAllProjects->isEnabled());
        EXPECT_EQ(picker->Model.ProjectSubdir, "DEMO");
        picker->cmdOk->click();
    });
    window->itemNamed("mnuOpenProject")->trigger();
    ASSERT_EQ(FORMS().gcolForms.Count(), 2);
    auto* second = dynamic_cast<frmProblemList*>(FORMS().gcolForms.Item(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ProjectConfiguration()->Subdir(), "DEMO");

    fixtures::whenShown<frmSelProj>([](frmSelProj* picker) { picker->cmdCancel->click(); });
    window->mnuOpenProject_Click();
    EXPECT_EQ(FORMS().gcolForms.Count(), 2) << "Cancel opens nothing";
    EXPECT_TRUE(prompt->errors.isEmpty());
}

// A project whose configuration file cannot be had is told by name, and the
// command ends normally.
TEST_F(ProjectCommands, OpenProjectWithoutItsConfiguration)
{
    fixtures::whenShown<frmSelProj>([](frmSelProj* picker) {
        picker->Model.ChooseRow(picker->Model.VSFlexGridProjects.FindRow("Project 2", 1, 0, true));
        picker->cmdOk->click();
    });
    server->injectFault("function=GetFileDate&kind=empty");
    window->mnuOpenProject_Click();
    server->clearFaults();
    EXPECT_TRUE(asked(9907, {"$ProjectName", "Project 2"})) << messages().join(" | ").toStdString();
    EXPECT_EQ(prompt->asked.back().title, "Can't open project");
    EXPECT_EQ(FORMS().gcolForms.Count(), 1);
    EXPECT_TRUE(prompt->errors.isEmpty());
}

// A project renamed in Manage Projects while its window is open is still the
// window's own project: the copy's picker does not offer it.
TEST_F(ProjectCommands, TheCopyPickerLeavesOutTheOwnProjectAfterARename)
{
    prompt->inputAnswers = {QStringLiteral("Demo Renamed")};
    fixtures::whenShown<frmManageProjects>([](frmManageProjects* dialog) {
        for (qint32 r = 1; r < dialog->Model.VSFlexGridProjects.Rows(); ++r)
            if (dialog->Model.VSFlexGridProjects.TextMatrix(r, 1) == u"DEMO")
                dialog->Model.ReselectItemInProjectList(dialog->Model.VSFlexGridProjects.TextMatrix(r, 0));
        dialog->ShowModel();
        dialog->cmdRename->click();
        dialog->cmdClose->click();
    });
    window->itemNamed("mnuSetupProjects")->trigger();
    ASSERT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    ASSERT_EQ(KEY::GetProjectName(QStringLiteral("DEMO")), "Demo Renamed");
    EXPECT_EQ(window->ProjectConfiguration()->Name, "Demo");

    window->lstProblems()->SetRow(1);
    QStringList offered;
    bool shown = false;
    fixtures::whenShown<frmCopyProblems>([&](frmCopyProblems* picker) {
        shown = true;
        for (const auto& p : picker->Projects().rows())
            offered << p.Name + u'/' + p.Subdir;
        picker->cmdCancel->click();
    });
    window->itemNamed("mnuFileCopyProblem")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(offered, QStringList({"Project 2/PROJ2"}));
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
}

} // namespace
