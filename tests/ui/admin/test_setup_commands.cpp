#include "ListWindowFixture.h"

#include "startup/IdleTimer.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmManageUsers.h"
#include "ui/admin/frmSetupAdmin.h"
#include "ui/config/frmConfigureProject.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

using SetupCommands = fixtures::ListWindowOnServer;

// Who may start the Setup commands, and what each refusal says.
TEST_F(SetupCommands, Refusals)
{
    struct Case {
        const char* name;
        const char* user;
        QString state;
        void (frmProblemList::*command)();
        qint32 text;
        int icon;
        QString title;
    } cases[] = {
        {"Manage Users", "bob", ConnectionStates::Connected, &frmProblemList::mnuSetupUsers_Click, 5334, Vb::vbExclamation,
         Local::ResolveLocString(5328)},
        {"Administrator Contact", "zed", ConnectionStates::Connected, &frmProblemList::mnuAdministrator_Click, 5334,
         Vb::vbExclamation, Local::ResolveLocString(5335)},
        {"Client Setup Options", "bob", ConnectionStates::Connected, &frmProblemList::mnuClientSetupOptions_Click, 5334,
         Vb::vbExclamation, "Setup Options"},
        {"Manage Project Users", "bob", ConnectionStates::Connected, &frmProblemList::mnuManageProjectUsers_Click, 3131,
         Vb::vbExclamation, Local::ResolveLocString(3129)},
        {"Manage Users while disconnected", "admin", ConnectionStates::Disconnected, &frmProblemList::mnuSetupUsers_Click,
         3160, Vb::vbExclamation, Local::ResolveLocString(5328)},
        {"Manage Project Users offline", "admin", ConnectionStates::Offline, &frmProblemList::mnuManageProjectUsers_Click,
         3160, Vb::vbExclamation, Local::ResolveLocString(3129)},
        {"Configure Current Project offline", "admin", ConnectionStates::Offline,
         &frmProblemList::mnuConfigureCurrentProject_Click, 3160, Vb::vbExclamation, Local::ResolveLocString(3142)},
        {"Configure Current Project while disconnected", "admin", ConnectionStates::Disconnected,
         &frmProblemList::mnuConfigureCurrentProject_Click, 3160, Vb::vbExclamation, Local::ResolveLocString(3142)},
        {"Client Setup Options offline", "admin", ConnectionStates::Offline, &frmProblemList::mnuClientSetupOptions_Click,
         3160, Vb::vbExclamation, "Setup Options"},
        {"Client Setup Options while disconnected", "admin", ConnectionStates::Disconnected,
         &frmProblemList::mnuClientSetupOptions_Click, 3160, Vb::vbExclamation, "Setup Options"},
    };
    // A refused command opens no dialog; one that opens is closed and named.
    QStringList opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->objectName();
            modal->close();
        }
    });
    closer.start(20);
    // A lock request would meet another holder and ask the user.
    ASSERT_EQ(lockAs("lee", "DEMO\\DEMO.cfg"), "success");
    for (const auto& c : cases) {
        Settings().gstrUserName = QString::fromLatin1(c.user);
        RunState().gstrConnectionState = c.state;
        prompt->asked.clear();
        // Called through a local: for a data member of the fixture, gcc 12's
        // -fsanitize=vptr takes the fixture from a slot it fills only when the
        // function called is virtual, and reads through garbage otherwise.
        frmProblemList* const list = window;
        (list->*c.command)();
        ASSERT_EQ(prompt->asked.size(), 1) << c.name;
        EXPECT_EQ(prompt->asked.back().text, Local::ResolveLocString(c.text)) << c.name;
        EXPECT_EQ(prompt->asked.back().title, c.title) << c.name;
        EXPECT_EQ(prompt->asked.back().buttons.toInt() & 0x70, c.icon) << c.name;
        EXPECT_TRUE(prompt->errors.isEmpty()) << c.name;
        EXPECT_TRUE(opened.isEmpty()) << c.name << ": " << opened.join(", ").toStdString();
        opened.clear();
    }
    unlock("DEMO\\DEMO.cfg");
}

// Opening the Setup menu restarts the idle count and tells of a busy
// transport or of working offline; the items stay as they are.
TEST_F(SetupCommands, OpeningTheSetupMenu)
{
    struct Case {
        QString state;
        bool busy;
        qint32 text; // 0: nothing said
    } cases[] = {
        {ConnectionStates::Connected, false, 0},
        {ConnectionStates::Offline, false, 9900},
        {ConnectionStates::Connected, true, 3143},
        {ConnectionStates::Offline, true, 3143},
    };
    for (const auto& c : cases) {
        RunState().gstrConnectionState = c.state;
        RunState().gintInetInUse = c.busy ? 1 : 0;
        RunState().gblnStopUpdate = false;
        IDLE().glngIdleSeconds = 120;
        prompt->asked.clear();
        window->mnuSetup_Click();
        EXPECT_EQ(IDLE().glngIdleSeconds, 0);
        EXPECT_EQ(RunState().gblnStopUpdate, c.busy);
        if (c.text) {
            ASSERT_EQ(prompt->asked.size(), 1);
            EXPECT_EQ(prompt->asked.front().text, Local::ResolveLocString(c.text));
        } else {
            EXPECT_TRUE(prompt->asked.isEmpty());
        }
        EXPECT_TRUE(window->itemNamed("mnuSetupUsers")->isEnabled());
    }
    RunState().gintInetInUse = 0;
}

// Manage Users: the dialog is open while "vantrel.key" is locked, and the
// lock is given back when it closes.
TEST_F(SetupCommands, ManageUsersUnderTheLock)
{
    QString holder;
    QStringList listed;
    fixtures::whenShown<frmManageUsers>([&](frmManageUsers* dialog) {
        holder = lockAs("lee", "vantrel.key");
        for (qint32 r = 1; r < dialog->Model.VSFlexGridUsers.Rows(); ++r)
            listed << dialog->Model.VSFlexGridUsers.TextMatrix(r, 0);
        EXPECT_FALSE(dialog->cmdRemove->isEnabled());
        dialog->cmdCancel->click();
    });
    window->itemNamed("mnuSetupUsers")->trigger();
    EXPECT_TRUE(holder.contains("admin")) << holder.toStdString();
    EXPECT_EQ(listed, QStringList({"admin", "alice", "bob", "carol"}));
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
    EXPECT_TRUE(prompt->errors.isEmpty());
}

TEST_F(SetupCommands, AdministratorContactSavedUnderTheLock)
{
    fixtures::whenShown<frmSetupAdmin>([&](frmSetupAdmin* editor) {
        EXPECT_FALSE(editor->cmdOK->isDefault()) << "Enter makes a new line";
        editor->txtAdminInfo->setPlainText(QStringLiteral("Ask Pat\n\nRoom 12\n"));
        editor->cmdOK->click();
    });
    window->mnuAdministrator_Click();
    KeyState onServer = serverConfiguration();
    QStringList lines;
    for (const QString& line : *onServer.gcolAdminInfo)
        lines << line;
    EXPECT_EQ(lines, QStringList({"Ask Pat", "Room 12"}));
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
}

// The answer to the lock request is lost after the server granted it: the
// request is sent again, the server grants the lock to its holder again, and
// the command gives it back when the dialog closes.
TEST_F(SetupCommands, AdministratorContactAfterALostLockAnswer)
{
    server->injectFault("function=LockDbFile&kind=drop&when=after&count=1");
    QString holder;
    fixtures::whenShown<frmSetupAdmin>([&](frmSetupAdmin* editor) {
        holder = lockAs("lee", "vantrel.key");
        editor->txtAdminInfo->setPlainText(QStringLiteral("Ask Kim\n"));
        editor->cmdOK->click();
    });
    window->mnuAdministrator_Click();
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_TRUE(holder.contains("admin")) << holder.toStdString();
    KeyState onServer = serverConfiguration();
    ASSERT_TRUE(onServer.gcolAdminInfo);
    ASSERT_EQ(onServer.gcolAdminInfo->Count(), 1);
    EXPECT_EQ(onServer.gcolAdminInfo->Item(1), "Ask Kim");
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
}

// Manage Project Users: the caption names the project, and the project's
// privilege file is locked while the dialog is open.
TEST_F(SetupCommands, ManageProjectUsersUnderTheLock)
{
    QString caption;
    QString holder;
    bool allUsers = false;
    fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* dialog) {
        caption = dialog->windowTitle();
        holder = lockAs("lee", "DEMO\\UserPrivileges.key");
        allUsers = dialog->optAllowAllUsersAccess->isChecked() && !dialog->cmdAdd->isEnabled();
        dialog->cmdCancel->click();
    });
    window->itemNamed("mnuManageProjectUsers")->trigger();
    EXPECT_EQ(caption, Local::ResolveLocString(3129) + ": Demo");
    EXPECT_TRUE(holder.contains("admin")) << holder.toStdString();
    EXPECT_TRUE(allUsers);
    EXPECT_EQ(lockAs("lee", "DEMO\\UserPrivileges.key"), "success");
    unlock("DEMO\\UserPrivileges.key");
    EXPECT_TRUE(prompt->errors.isEmpty());
}

// A cached privilege file cut short under the server's date is fetched again
// before a command's own privilege check: the server's whole list decides
// it, not the entries the cut copy kept.
TEST_F(SetupCommands, ACutCachedPrivilegeFileIsFetchedAgainBeforeThePrivilegeCheck)
{
    putProjectUsers("DEMO", {"admin", "bob", "carol"});
    const QString name = QStringLiteral("DEMO\\UserPrivileges.key");
    const QString cached = Paths::Resolve(Settings().gstrDatabaseHome, name);
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        const char* menuItem;
        std::function<void(bool& shown)> cancelWhenShown;
    } cases[] = {
        {"mnuManageProjectUsers",
         [](bool& shown) {
             fixtures::whenShown<frmManageProjectUsers>([&shown](frmManageProjectUsers* d) {
                 shown = true;
                 d->cmdCancel->click();
             });
         }},
        {"mnuConfigureCurrentProject",
         [](bool& shown) {
             fixtures::whenShown<frmConfigureProject>([&shown](frmConfigureProject* d) {
                 shown = true;
                 d->cmdCancel->click();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuItem);
        Settings().gstrUserName = QStringLiteral("admin");
        ManageCache::UpdateUserPrivileges(QStringLiteral("DEMO"));
        const QByteArray whole = bytes(cached);
        ASSERT_EQ(whole, bytes(server->dataPath(name)));
        {
            QFile f(cached);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(whole.left(whole.indexOf("\r\n") + 2));
        }
        Settings().gstrUserName = QStringLiteral("carol");
        prompt->asked.clear();
        bool shown = false;
        c.cancelWhenShown(shown);
        window->itemNamed(QString::fromLatin1(c.menuItem))->trigger();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.value(0).text.toStdString();
        EXPECT_TRUE(prompt->errors.isEmpty());
        EXPECT_EQ(bytes(cached), whole);
    }
}

} // namespace
