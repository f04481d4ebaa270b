#include "AdminServerFixture.h"
#include "tests/support/ReplaceFaults.h"
#include "tests/support/Texts.h"

#include "model/ProgramErrorNumbers.h"
#include "model/system/Privileges.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/ProgramEnd.h"
#include "startup/UserVerification.h"
#include "ui/admin/rules/ManageUsersModel.h"
#include "ui/admin/rules/SetupAdminModel.h"
#include "model/report/QXFILE.h"
#include "ui/admin/rules/SetupUserModel.h"

#include <functional>

namespace {

using fixtures::AdminServer;
using fixtures::Client;

// The Manage Users dialog opened as its command opens it: the system
// configuration locked, then read. The user properties dialog is played by a
// script that fills it and presses OK (or Cancel).
class ManageUsers : public AdminServer {
protected:
    void SetUp() override
    {
        AdminServer::SetUp();
        openDialog();
    }
    void openDialog()
    {
        dialog.reset();
        if (lock.Held())
            lock.Release();
        lock = SharedFileEdits::LockAndReadSystemConfiguration();
        ASSERT_TRUE(lock.Held());
        dialog = std::make_unique<ManageUsersModel>();
        dialog->ShowSetupUser = [this](SetupUserModel& properties) {
            shownModes.append(properties.Mode);
            shownSetupEnabled = properties.chkSetupEnabled;
            shownBoxes = properties.Boxes;
            if (!fill) {
                properties.cmdCancel_Click();
                return;
            }
            fill(properties);
            properties.cmdOK_Click();
        };
        dialog->Form_Load();
    }
    void closeDialog()
    {
        dialog.reset();
        lock.Release();
    }
    void addUser(const QString& name, const QString& email = {}, const QString& login = {})
    {
        fill = [=](SetupUserModel& p) {
            p.txtUserName = name;
            p.txtEmailAddress = email;
            p.txtLoginName = login;
        };
        dialog->cmdAdd_Click();
        fill = nullptr;
    }
    void select(const QString& name)
    {
        dialog->ReselectItemInUserList(name);
        ASSERT_GE(dialog->VSFlexGridUsers.Row(), 1) << name.toStdString();
    }
    QStringList gridNames() const
    {
        QStringList names;
        for (qint32 r = 1; r < dialog->VSFlexGridUsers.Rows(); ++r)
            names << dialog->VSFlexGridUsers.TextMatrix(r, 0);
        return names;
    }
    QStringList serverUsers() const
    {
        QStringList lines;
        const KeyState onServer = serverConfiguration();
        for (const auto& u : *onServer.gcolUsers)
            lines << u->Text();
        return lines;
    }
    QStringList contactLines() const
    {
        QStringList lines;
        const KeyState onServer = serverConfiguration();
        for (const QString& line : *onServer.gcolAdminInfo)
            lines << line;
        return lines;
    }

    ServerFileLock lock;
    std::unique_ptr<ManageUsersModel> dialog;
    std::function<void(SetupUserModel&)> fill;
    QList<SetupUserModel::Modes> shownModes;
    bool shownSetupEnabled = true;
    PrivilegeBoxes shownBoxes;
};

TEST_F(ManageUsers, AddChangeRemoveAndSaveInNameOrder)
{
    EXPECT_EQ(gridNames(), QStringList({"admin", "alice", "bob", "carol"}));
    EXPECT_FALSE(dialog->Enabled.cmdRemove || dialog->Enabled.cmdChange);

    // New users start from the default privileges of the dialog, changed first.
    fill = [](SetupUserModel& p) {
        p.Boxes = PrivilegeBoxes{};
        p.Boxes.CheckPrivilegeBoxes("OA.I..F.  A...");
    };
    prompt->msgBoxAnswers = {Vb::vbYes}; // Fail without Verify
    dialog->cmdSetDefaultUserPrivileges_Click();
    EXPECT_EQ(shownModes.back(), SetupUserModel::Modes::Default);
    EXPECT_EQ(dialog->mstrDefaultUserPrivileges, "OA.I..F.  A...");
    addUser("Zoe", "zoe@example.com", "zoe");
    EXPECT_EQ(shownBoxes.chkFail, true);
    EXPECT_EQ(shownBoxes.chkVerify, false);
    EXPECT_EQ(gridNames(), QStringList({"Zoe", "admin", "alice", "bob", "carol"})) << "capitals sort first";
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), 1);
    EXPECT_TRUE(dialog->Enabled.cmdRemove && dialog->Enabled.cmdChange);
    EXPECT_TRUE(dialog->mblnUserListChanged);

    // The same name in other letters: the existing row is selected, nothing added.
    prompt->asked.clear();
    addUser("ZOE");
    EXPECT_TRUE(asked(3307, {"$UserName", "ZOE"}));
    EXPECT_EQ(gridNames().size(), 5);
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), 1);

    // Change keeps the rows where they are and the flag as it was.
    select("bob");
    fill = [](SetupUserModel& p) {
        EXPECT_FALSE(p.txtUserNameEnabled);
        EXPECT_EQ(p.txtUserName, "bob");
        p.txtEmailAddress = "bob@example.com";
        p.Boxes.chkClose = true;
    };
    dialog->cmdChange_Click();
    fill = nullptr;
    EXPECT_EQ(dialog->VSFlexGridUsers.TextMatrix(4, 0), "bob");
    EXPECT_EQ(dialog->VSFlexGridUsers.TextMatrix(4, 1).at(7), u'C');

    select("carol");
    prompt->msgBoxAnswers = {Vb::vbNo};
    dialog->cmdRemove_Click();
    EXPECT_EQ(gridNames().size(), 5);
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdRemove_Click();
    EXPECT_EQ(gridNames(), QStringList({"Zoe", "admin", "alice", "bob"}));
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), -1);
    EXPECT_FALSE(dialog->Enabled.cmdRemove);

    ASSERT_TRUE(dialog->cmdOK_Click());
    const QStringList onServer = serverUsers();
    ASSERT_EQ(onServer.size(), 4);
    EXPECT_EQ(onServer[0], "Zoe;OA.I..F.  A...;zoe@example.com;zoe;");
    EXPECT_TRUE(onServer[3].startsWith("bob;") && onServer[3].contains("bob@example.com"));
    EXPECT_EQ(serverConfiguration().gstrDefaultUserPrivileges, "OA.I..F.  A...");
    EXPECT_EQ(KEY::State().gcolUsers->Count(), 4);
}

TEST_F(ManageUsers, CancelAsksOnlyAfterAddOrRemove)
{
    fill = [](SetupUserModel& p) { p.txtEmailAddress = "x@y"; };
    select("alice");
    dialog->cmdChange_Click();
    EXPECT_TRUE(dialog->cmdCancel_Click()) << "a change alone closes at once";
    addUser("dave");
    prompt->msgBoxAnswers = {Vb::vbNo};
    EXPECT_FALSE(dialog->cmdCancel_Click());
    EXPECT_TRUE(asked(3308));
    prompt->msgBoxAnswers = {Vb::vbYes};
    EXPECT_TRUE(dialog->cmdCancel_Click());
    EXPECT_FALSE(KEY::UserExists("dave")) << "nothing reaches the configuration";
}

// The system's end asks nobody: the dialog closes, what was added is dropped.
TEST_F(ManageUsers, TheSystemsEndClosesWithoutAsking)
{
    addUser("dave");
    ProgramEnd::EndBySystem();
    EXPECT_TRUE(dialog->cmdCancel_Click());
    EXPECT_FALSE(asked(3308));
    EXPECT_FALSE(KEY::UserExists("dave"));
}

// An administrator cannot take away his own Setup privilege nor remove
// himself, whatever the letter case of his name.
TEST_F(ManageUsers, NobodyLosesSetupByTheirOwnChange)
{
    Settings().gstrUserName = QStringLiteral("ADMIN");
    select("admin");
    fill = [](SetupUserModel& p) { p.Boxes.chkSetup = false; };
    dialog->cmdChange_Click();
    EXPECT_FALSE(shownSetupEnabled);
    EXPECT_TRUE(shownBoxes.chkSetup) << "shown ticked";
    prompt->asked.clear();
    dialog->cmdRemove_Click();
    EXPECT_TRUE(asked(3310));
    ASSERT_TRUE(dialog->cmdOK_Click());
    EXPECT_TRUE(serverUsers().front().startsWith("admin;OAPIRVFC  AMDS;"));
    EXPECT_TRUE(Privileges::SystemSetupPrivilege());

    // Another user's Setup box can be changed.
    openDialog();
    select("alice");
    dialog->cmdChange_Click();
    EXPECT_TRUE(shownSetupEnabled);
}

// ";" and line breaks would split the stored user line into other fields.
TEST_F(ManageUsers, NamesAddressesAndLoginsThatWouldSplitTheUserLine)
{
    struct Case {
        QString name, email, login;
        SetupUserModel::Focus focus;
    } cases[] = {
        {"eve;OAPIRVFC  AMDS", "", "", SetupUserModel::Focus::UserName},
        {"eve", "eve@x;OAPIRVFC  AMDS", "", SetupUserModel::Focus::EmailAddress},
        {"eve", "", "eve\r\nuser_properties=x", SetupUserModel::Focus::LoginName},
        {"eve\nx", "", "", SetupUserModel::Focus::UserName},
        {"eve", "a\rb", "", SetupUserModel::Focus::EmailAddress},
    };
    for (const auto& c : cases) {
        SetupUserModel properties;
        properties.txtUserName = c.name;
        properties.txtEmailAddress = c.email;
        properties.txtLoginName = c.login;
        prompt->asked.clear();
        EXPECT_FALSE(properties.cmdOK_Click()) << c.name.toStdString();
        EXPECT_TRUE(asked(3164)) << c.name.toStdString();
        EXPECT_EQ(properties.FocusWanted, c.focus) << c.name.toStdString();
        EXPECT_FALSE(properties.UserProperties);
    }
}

// A new report's upload file is named after its originator: a name that
// cannot be one file name is refused at entry, the dialog open.
TEST_F(ManageUsers, NamesThatCannotNameAFileAreRefused)
{
    for (const char* name : {"../../evil", "a/b", "a\\b", "c:d", "a\tb"}) {
        SetupUserModel properties;
        properties.txtUserName = QString::fromLatin1(name);
        prompt->asked.clear();
        EXPECT_FALSE(properties.cmdOK_Click()) << name;
        EXPECT_TRUE(asked(10034, {"$UserName", QString::fromLatin1(name)})) << name;
        EXPECT_EQ(properties.FocusWanted, SetupUserModel::Focus::UserName) << name;
        EXPECT_FALSE(properties.UserProperties) << name;
    }
    for (const char* name : {"eve", "o'brien", "j.doe", "Mary Ann"}) {
        SetupUserModel properties;
        properties.txtUserName = QString::fromLatin1(name);
        EXPECT_TRUE(properties.cmdOK_Click()) << name;
        EXPECT_TRUE(QXFILE::UserNameIsFileName(properties.UserProperties->Name)) << name;
    }
}

TEST_F(ManageUsers, UserPropertiesChecks)
{
    // The two questions come in their order; No to either keeps the dialog open.
    SetupUserModel properties;
    properties.txtUserName = "  ";
    properties.Boxes.chkVerify = true;
    properties.Boxes.chkDelete = true;
    prompt->msgBoxAnswers = {Vb::vbYes, Vb::vbNo};
    EXPECT_FALSE(properties.cmdOK_Click());
    ASSERT_EQ(prompt->asked.size(), 2);
    EXPECT_EQ(prompt->asked[0].text, Local::ResolveLocString(5703));
    EXPECT_EQ(prompt->asked[0].title, properties.Caption);
    EXPECT_EQ(prompt->asked[1].text, Local::ResolveLocString(5704));
    prompt->asked.clear();
    prompt->msgBoxAnswers = {Vb::vbYes, Vb::vbYes};
    EXPECT_FALSE(properties.cmdOK_Click());
    EXPECT_TRUE(asked(6403)) << "a name of blanks, after the questions";
    properties.txtUserName = " spaced ";
    prompt->msgBoxAnswers = {Vb::vbYes, Vb::vbYes};
    ASSERT_TRUE(properties.cmdOK_Click());
    EXPECT_EQ(properties.UserProperties->Name, " spaced ") << "kept as typed";

    // Changing oneself: the login start-up compares, in any letter case, or none.
    const QString login = ClientSubs::CurrentLoginName();
    struct Case {
        QString user, login;
        bool accepted;
    } cases[] = {
        {"admin", "", true},
        {"admin", login.toUpper(), true},
        {"admin", login + "x", false},
        {"alice", "anything", true},
    };
    for (const auto& c : cases) {
        SetupUserModel change;
        change.Mode = SetupUserModel::Modes::Change;
        change.txtUserName = c.user;
        change.txtLoginName = c.login;
        prompt->asked.clear();
        EXPECT_EQ(change.cmdOK_Click(), c.accepted) << c.user.toStdString() << "/" << c.login.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(prompt->asked.back().title, "Invalid Login Name");
            EXPECT_EQ(change.FocusWanted, SetupUserModel::Focus::LoginName);
        }
    }

    // The default privileges take no name.
    SetupUserModel defaults;
    defaults.SetDefaultMode();
    EXPECT_EQ(defaults.Caption, Local::ResolveLocString(3313));
    EXPECT_TRUE(defaults.cmdOK_Click());
}

// Two administrators: the second waits for the first's lock and then starts
// from the first one's saved users.
TEST_F(ManageUsers, TwoAdministratorsEditingUsersAtOnce)
{
    closeDialog();
    grantSetup(QStringLiteral("carol"));
    Client carol{QStringLiteral("carol")};
    become(carol);
    become(admin);
    openDialog();
    addUser("dave");
    fill = nullptr;

    become(carol);
    prompt->msgBoxAnswers = {Vb::vbAbort};
    EXPECT_FALSE(SharedFileEdits::LockAndReadSystemConfiguration().Held());

    become(admin);
    ASSERT_TRUE(dialog->cmdOK_Click());
    closeDialog();

    become(carol);
    openDialog();
    EXPECT_TRUE(gridNames().contains("dave")) << "read after the lock";
    select("bob");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdRemove_Click();
    ASSERT_TRUE(dialog->cmdOK_Click());
    closeDialog();
    QStringList names;
    for (const QString& line : serverUsers())
        names << line.section(u';', 0, 0);
    EXPECT_EQ(names, QStringList({"admin", "alice", "carol", "dave"}));
}

// A removed user's project entries stay in the project's privilege file and
// are in force again when the name is added again.
TEST_F(ManageUsers, RemovedAndAddedAgainUserGetsTheOldProjectEntriesBack)
{
    const auto before = Privileges::GetProjectUserPrivileges(QStringLiteral("PROJ2"));
    ASSERT_TRUE(before.Exists("alice"));
    const QString alicesPrivileges = before.Item("alice")->Privileges();
    const QByteArray fileBefore = [&] {
        QFile f(server->dataPath("PROJ2\\UserPrivileges.key"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    select("alice");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdRemove_Click();
    ASSERT_TRUE(dialog->cmdOK_Click());
    EXPECT_FALSE(Privileges::GetProjectUserPrivileges(QStringLiteral("PROJ2")).Exists("alice"));

    openDialog();
    addUser("alice");
    ASSERT_TRUE(dialog->cmdOK_Click());
    const auto after = Privileges::GetProjectUserPrivileges(QStringLiteral("PROJ2"));
    ASSERT_TRUE(after.Exists("alice"));
    EXPECT_EQ(after.Item("alice")->Privileges(), alicesPrivileges);
    QFile f(server->dataPath("PROJ2\\UserPrivileges.key"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fileBefore) << "the project's file was never touched";
}

// A save the server does not take leaves the dialog open with its copies and
// the loaded configuration as it was.
TEST_F(ManageUsers, RefusedReplaceKeepsTheDialogOpen)
{
    addUser("frank");
    server->injectFault("function=ReplaceFile&kind=error&arg=70%20Permission%20denied&count=1");
    EXPECT_FALSE(dialog->cmdOK_Click());
    EXPECT_TRUE(messages().join("|").contains(Local::ResolveLocString(7223, {"$FileName", "vantrel.key"})));
    EXPECT_FALSE(KEY::UserExists("frank"));
    EXPECT_TRUE(gridNames().contains("frank"));
    EXPECT_EQ(ClientSubs::GetDbFileDate("vantrel.key"), 0);
    ASSERT_TRUE(dialog->cmdOK_Click()) << "pressed again";
    EXPECT_TRUE(KEY::UserExists("frank"));

    // Without the connection nothing is written.
    openDialog();
    RunState().gstrConnectionState = ConnectionStates::Disconnected;
    prompt->asked.clear();
    EXPECT_EQ(errorOf([&] { dialog->cmdOK_Click(); }), ProgramErrorNumbers::NotConnected);
}

// Whenever the server's copy was not replaced, the cached "vantrel.key" is the
// server's again: put back at once, and what this client and another read
// afterwards is what the server holds.
TEST_F(ManageUsers, ASaveTheServerDidNotTakeLeavesTheServersCopyInTheCache)
{
    Client bob{QStringLiteral("bob")};
    const QString cached = Paths::Resolve(Settings().gstrDatabaseHome, KEY::SystemConfigurationFileName());
    const auto bytes = [&] {
        QFile f(cached);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    int n = 0;
    for (const ReplaceFault& f : kReplaceFaults) {
        SCOPED_TRACE(f.name);
        const QString name = QStringLiteral("frank%1").arg(++n);
        openDialog();
        const QByteArray before = bytes();
        addUser(name);
        server->injectFault(QString::fromLatin1(f.rule));
        bool saved = false;
        errorOf([&] { saved = dialog->cmdOK_Click(); });
        server->clearFaults();
        EXPECT_FALSE(saved);
        EXPECT_EQ(bytes(), before);
        EXPECT_FALSE(KEY::UserExists(name));
        closeDialog();

        readSystemConfiguration();
        EXPECT_EQ(KEY::UserExists(name), f.serverReplaced);
        become(bob);
        readSystemConfiguration();
        EXPECT_EQ(KEY::UserExists(name), f.serverReplaced);
        become(admin);
    }
}

TEST_F(ManageUsers, LoginNameSecurityIsSavedWithOk)
{
    dialog->ShowUserSecurity = [](bool check) -> std::optional<bool> {
        EXPECT_FALSE(check);
        return true;
    };
    dialog->cmdSetUserSecurity_Click();
    EXPECT_TRUE(dialog->mblnCheckLoginName);
    EXPECT_FALSE(KEY::State().gblnCheckLoginName) << "only OK stores it";
    ASSERT_TRUE(dialog->cmdOK_Click());
    EXPECT_TRUE(serverConfiguration().gblnCheckLoginName);
}

// The same administrator at two desks: the server grants the lock to the
// user holding it, so both dialogs open on one copy of "vantrel.key". The
// first save goes through; the second would undo it, so it replaces nothing
// and says why, until its dialog starts again from the server's new copy.
TEST_F(ManageUsers, ASaveOverAChangeMadeMeanwhileReplacesNothing)
{
    const QStringList contactBefore = contactLines();
    Client otherDesk{QStringLiteral("admin")};
    become(otherDesk);
    ServerFileLock otherLock = SharedFileEdits::LockAndReadSystemConfiguration();
    ASSERT_TRUE(otherLock.Held()) << "granted to its holder again";

    become(admin);
    addUser("dave");
    ASSERT_TRUE(dialog->cmdOK_Click());
    addUser("erin");
    ASSERT_TRUE(dialog->cmdOK_Click()) << "a second save of the same dialog starts from its own first";
    closeDialog();
    ASSERT_TRUE(serverUsers().join('|').contains("dave"));

    become(otherDesk);
    for (int press = 1; press <= 2; ++press) {
        prompt->asked.clear();
        EXPECT_FALSE(SetupAdmin::SaveContactText("Call Pat")) << press;
        EXPECT_EQ(messages(), QStringList{text(9990, {"$FileName", "vantrel.key"})}) << press;
        EXPECT_EQ(prompt->asked.value(0).title, text(9991));
        EXPECT_TRUE(serverUsers().join('|').contains("dave")) << press;
        EXPECT_TRUE(serverUsers().join('|').contains("erin")) << press;
        EXPECT_EQ(contactLines(), contactBefore) << press;
    }
    otherLock.Release();

    // Opened again, the dialog reads the new copy and saves on it.
    otherLock = SharedFileEdits::LockAndReadSystemConfiguration();
    ASSERT_TRUE(otherLock.Held());
    prompt->asked.clear();
    EXPECT_TRUE(SetupAdmin::SaveContactText("Call Pat"));
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_EQ(contactLines(), QStringList{"Call Pat"});
    EXPECT_TRUE(serverUsers().join('|').contains("dave"));
    otherLock.Release();
}

// The server took the file but its new date could not be read: the save is
// reported as made, and the next save is not taken for another desk's change.
TEST_F(ManageUsers, ASaveWhoseNewDateCannotBeReadStillCounts)
{
    // The date is asked before the upload and again before the swap; the
    // one after the swap fails.
    server->injectFault(QStringLiteral("function=GetFileDate&kind=error&after=2"));
    addUser("dave");
    EXPECT_TRUE(dialog->cmdOK_Click());
    server->clearFaults();
    addUser("erin");
    EXPECT_TRUE(dialog->cmdOK_Click());
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_TRUE(serverUsers().join('|').contains("dave"));
    EXPECT_TRUE(serverUsers().join('|').contains("erin"));
}

TEST_F(ManageUsers, AdministratorContactLines)
{
    EXPECT_TRUE(SetupAdmin::SaveContactText("Call Pat\n\n  ext. 42\r\n\r\nmail pat@example.com\n\n"));
    EXPECT_EQ(contactLines(), QStringList({"Call Pat", "  ext. 42", "mail pat@example.com"}));
    EXPECT_EQ(SetupAdmin::ContactText(), "Call Pat\r\n  ext. 42\r\nmail pat@example.com\r\n");
    EXPECT_TRUE(SetupAdmin::SaveContactText(""));
    EXPECT_TRUE(contactLines().isEmpty());
}

} // namespace
