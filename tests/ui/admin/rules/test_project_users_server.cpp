#include "AdminServerFixture.h"
#include "tests/support/ReplaceFaults.h"

#include "model/ProgramErrorNumbers.h"
#include "model/system/Privileges.h"
#include "ui/admin/rules/ProjectUsersModel.h"
#include "ui/admin/rules/SelectProjectModel.h"

#include <QFileInfo>

namespace {

using fixtures::AdminServer;
using fixtures::Client;

// The project users dialog as its command opens it: the project's privilege
// file locked, then the dialog initialised (which refreshes and reads it).
class ProjectUsers : public AdminServer {
protected:
    void open(const QString& subdir)
    {
        dialog.reset();
        if (lock.Held())
            lock.Release();
        lock = SharedFileEdits::LockUserPrivileges(subdir);
        ASSERT_TRUE(lock.Held());
        dialog = std::make_unique<ProjectUsersModel>();
        dialog->ProjectPath = Paths::Resolve(Settings().gstrDatabaseHome, subdir);
        dialog->ProjectSubdir = subdir;
        dialog->ShowProjectPrivileges = [this](ProjectPrivilegesModel& editor) {
            editorCaption = editor.Caption;
            if (editorScript)
                editorScript(editor);
        };
        dialog->Initialize();
    }
    void close()
    {
        dialog.reset();
        lock.Release();
    }
    QStringList rows() const
    {
        QStringList r;
        for (qint32 i = 1; i < dialog->VSFlexGridUsers.Rows(); ++i)
            r << dialog->VSFlexGridUsers.TextMatrix(i, 0) + u'=' + dialog->VSFlexGridUsers.TextMatrix(i, 1);
        return r;
    }
    QStringList entries() const
    {
        QStringList r;
        for (const auto& e : dialog->ProjectUserPrivileges)
            r << e->Text();
        return r;
    }
    bool serverHasFile(const QString& subdir) const
    {
        return QFileInfo::exists(server->dataPath(subdir + "\\UserPrivileges.key"));
    }
    QStringList pickerRowsOf(Client& client)
    {
        become(client);
        SelectProjectModel picker;
        picker.Form_Load();
        QStringList r;
        for (qint32 i = 1; i < picker.VSFlexGridProjects.Rows(); ++i)
            r << picker.VSFlexGridProjects.TextMatrix(i, 1);
        become(admin);
        return r;
    }

    // Another administrator's change of the system's users: on the server
    // and in the cached copy, while this program keeps the list it loaded.
    void anotherAdministrator(const std::function<void(UserList&)>& edit)
    {
        const KeyState loaded = KEY::State();
        ServerFileLock systemLock = SharedFileEdits::LockAndReadSystemConfiguration();
        ASSERT_TRUE(systemLock.Held());
        edit(*KEY::State().gcolUsers);
        ASSERT_TRUE(SharedFileEdits::SaveSystemConfiguration());
        systemLock.Release();
        KEY::State() = loaded;
    }
    static void addUser(UserList& users, const QString& name)
    {
        auto user = std::make_shared<clsUser>();
        user->Name = name;
        user->setPrivileges(QStringLiteral("OAPIRVFC  AM.S"));
        users.Add(user, name);
    }
    QStringList serverList(const QString& subdir) const
    {
        QStringList names;
        for (const auto& e : KEY::ReadPrivilegeFile(server->dataPath(subdir + "\\UserPrivileges.key")))
            names << e->Name;
        return names;
    }

    ServerFileLock lock;
    std::unique_ptr<ProjectUsersModel> dialog;
    std::function<void(ProjectPrivilegesModel&)> editorScript;
    QString editorCaption;
};

// A project open to all is restricted to its administrator, which a second
// client sees, and then opened up again.
TEST_F(ProjectUsers, RestrictedAndOpenedUpAgainSeenByASecondClient)
{
    Client bob{QStringLiteral("bob")};
    EXPECT_EQ(pickerRowsOf(bob), QStringList({"DEMO"}));

    open("DEMO");
    EXPECT_FALSE(dialog->optRestrictAccess);
    EXPECT_EQ(dialog->VSFlexGridUsers.Rows(), 1);
    EXPECT_FALSE(dialog->Enabled.cmdAdd || dialog->Enabled.cmdRemove || dialog->Enabled.cmdChange);

    dialog->optRestrictAccess_Click();
    EXPECT_EQ(rows(), QStringList({"admin=OAPIRVFC  AM.S"}));
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), 1);
    EXPECT_TRUE(dialog->Enabled.cmdAdd && dialog->Enabled.cmdRemove && dialog->Enabled.cmdChange);
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    EXPECT_TRUE(serverHasFile("DEMO"));
    EXPECT_EQ(pickerRowsOf(bob), QStringList()) << "bob is not listed";

    open("DEMO");
    EXPECT_TRUE(dialog->optRestrictAccess);
    dialog->optAllowAllUsersAccess_Click();
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    EXPECT_FALSE(serverHasFile("DEMO"));
    EXPECT_FALSE(QFile::exists(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\UserPrivileges.key")));
    EXPECT_EQ(pickerRowsOf(bob), QStringList({"DEMO"}));

    // All users again when the file is already gone: still fine.
    open("DEMO");
    EXPECT_TRUE(dialog->cmdOk_Click());
}

TEST_F(ProjectUsers, RefusalsAndSwitchingBack)
{
    open("PROJ2");
    EXPECT_TRUE(dialog->optRestrictAccess);
    const QStringList listed = rows();
    ASSERT_EQ(listed.size(), 2);

    dialog->optAllowAllUsersAccess_Click();
    EXPECT_EQ(dialog->VSFlexGridUsers.Rows(), 1);
    dialog->optRestrictAccess_Click();
    EXPECT_EQ(rows(), listed) << "the list survives the switch";

    // Nobody with Setup.
    editorScript = [](ProjectPrivilegesModel& editor) {
        editor.Boxes.chkSetup = false;
        editor.cmdOk_Click();
    };
    for (const char* name : {"admin", "alice"}) {
        dialog->VSFlexGridUsers.setRow(dialog->VSFlexGridUsers.FindRow(name, 1, 0, true));
        dialog->ChangeUserPrivileges();
    }
    EXPECT_EQ(editorCaption, Local::ResolveLocString(5700, {"$ProjectName", "Project 2"}));
    prompt->asked.clear();
    EXPECT_FALSE(dialog->cmdOk_Click());
    EXPECT_TRUE(asked(4705));

    // Nobody at all.
    while (dialog->VSFlexGridUsers.Rows() > 1) {
        dialog->VSFlexGridUsers.setRow(1);
        dialog->cmdRemove_Click();
    }
    EXPECT_FALSE(dialog->Enabled.cmdRemove || dialog->Enabled.cmdChange);
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), -1);
    prompt->asked.clear();
    EXPECT_FALSE(dialog->cmdOk_Click());
    EXPECT_TRUE(asked(4704));
    const QByteArray serverFile = [&] {
        QFile f(server->dataPath("PROJ2\\UserPrivileges.key"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(serverFile.isEmpty()) << "the server's file stays";
}

TEST_F(ProjectUsers, PickerAndRemoveSelection)
{
    grantSetup(QStringLiteral("carol"));
    open("PROJ2");
    AddUsersModel picker(*dialog);
    EXPECT_EQ(picker.lstUsers, QStringList({"bob", "carol"}));
    picker.cmdAddUser_Click();
    EXPECT_EQ(rows().size(), 2) << "no current item: nothing added";

    picker.Selected = {true, true};
    picker.ListIndex = 0;
    picker.cmdAddUser_Click();
    EXPECT_TRUE(picker.lstUsers.isEmpty());
    const auto system = [](const char* name) { return KEY::State().gcolUsers->Item(name)->Privileges(); };
    ASSERT_EQ(rows().size(), 4);
    EXPECT_EQ(rows().mid(2), QStringList({"bob=" + system("bob"), "carol=" + system("carol")}))
        << "the system-wide privileges, sorted";
    EXPECT_EQ(dialog->VSFlexGridUsers.TextMatrix(dialog->VSFlexGridUsers.Row(), 0), "bob") << "the first in the picker's order";
    EXPECT_EQ(entries().mid(2), QStringList({"carol;" + system("carol") + ";", "bob;" + system("bob") + ";"}))
        << "added from the bottom up";

    // Removing: the next row, the new last row, then the header alone.
    dialog->VSFlexGridUsers.setRow(2);
    dialog->cmdRemove_Click();
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), 2);
    dialog->VSFlexGridUsers.setRow(3);
    dialog->cmdRemove_Click();
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), 2);
    dialog->cmdRemove_Click();
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), 1);
    dialog->cmdRemove_Click();
    EXPECT_EQ(dialog->VSFlexGridUsers.Row(), -1);
    EXPECT_FALSE(dialog->Enabled.cmdRemove);
    EXPECT_TRUE(dialog->ProjectUserPrivileges.isEmpty());
}

TEST_F(ProjectUsers, PrivilegeEditor)
{
    open("PROJ2");
    auto entry = dialog->ProjectUserPrivileges.Item("alice");
    const QString before = entry->Privileges();
    ProjectPrivilegesModel editor;
    editor.UserPrivileges = entry;
    editor.Caption = "Privileges";
    editor.Boxes.CheckPrivilegeBoxes(before);
    editor.Boxes.chkVerify = false;
    editor.Boxes.chkDelete = true;
    prompt->msgBoxAnswers = {Vb::vbNo};
    EXPECT_FALSE(editor.cmdOk_Click());
    EXPECT_EQ(entry->Privileges(), before);
    prompt->msgBoxAnswers = {Vb::vbYes, Vb::vbNo};
    EXPECT_FALSE(editor.cmdOk_Click());
    EXPECT_EQ(entry->Privileges(), before);
    prompt->msgBoxAnswers = {Vb::vbYes, Vb::vbYes};
    EXPECT_TRUE(editor.cmdOk_Click());
    EXPECT_EQ(entry->Privileges(), "OAPIR.FC  AMD.");
    prompt->asked.clear();
    ProjectPrivilegesModel plain;
    plain.UserPrivileges = entry;
    plain.Boxes.CheckPrivilegeBoxes("OAPIRVFC  AM..");
    EXPECT_TRUE(plain.cmdOk_Click());
    EXPECT_TRUE(prompt->asked.isEmpty()) << "nothing to ask";
}

// A server that does not delete its copy: told, and the dialog stays open.
TEST_F(ProjectUsers, UnansweredServerDelete)
{
    open("PROJ2");
    dialog->optAllowAllUsersAccess_Click();
    server->injectFault("function=DeleteFile&kind=empty");
    prompt->asked.clear();
    EXPECT_FALSE(dialog->cmdOk_Click());
    EXPECT_TRUE(asked(4706, {"$PrivilegeFile", dialog->PrivilegeFilePath()}));
    // Without a local copy the failure is an error of the command.
    EXPECT_EQ(errorOf([&] { dialog->cmdOk_Click(); }), ProgramErrorNumbers::NoReply);
    server->clearFaults();
    server->injectFault("function=DeleteFile&kind=error&arg=70%20Permission%20denied");
    EXPECT_EQ(errorOf([&] { dialog->cmdOk_Click(); }), ProgramErrorNumbers::ServerError);
    server->clearFaults();
    EXPECT_TRUE(serverHasFile("PROJ2"));
    EXPECT_TRUE(dialog->cmdOk_Click());
    EXPECT_FALSE(serverHasFile("PROJ2"));
}

// Whenever the server's copy was not replaced, the cached privilege file is
// the server's again (a project that had none has none again), and what this
// client and another read afterwards is what the server holds.
TEST_F(ProjectUsers, ASaveTheServerDidNotTakeLeavesTheServersCopyInTheCache)
{
    Client bob{QStringLiteral("bob")};
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QStringList changed = {"O.......  ....", ".A......  ....", "..P.....  ....", "...I....  ...."};
    int n = 0;
    for (const ReplaceFault& f : kReplaceFaults) {
        SCOPED_TRACE(f.name);
        // A project open to all, restricted to its administrator.
        if (serverHasFile("DEMO")) {
            open("DEMO");
            dialog->optAllowAllUsersAccess_Click();
            ASSERT_TRUE(dialog->cmdOk_Click());
            close();
        }
        open("DEMO");
        dialog->optRestrictAccess_Click();
        server->injectFault(QString::fromLatin1(f.rule));
        bool saved = false;
        errorOf([&] { saved = dialog->cmdOk_Click(); });
        server->clearFaults();
        EXPECT_FALSE(saved);
        EXPECT_FALSE(QFile::exists(dialog->PrivilegeFilePath()));
        close();
        EXPECT_EQ(Privileges::GetProjectUserPrivileges(QStringLiteral("DEMO")).isEmpty(), !f.serverReplaced);
        EXPECT_EQ(pickerRowsOf(bob).contains("DEMO"), !f.serverReplaced);

        // A restricted project whose entry changes.
        open("PROJ2");
        const QString path = dialog->PrivilegeFilePath();
        const QByteArray before = bytes(path);
        const QString old = dialog->ProjectUserPrivileges.Item("alice")->Privileges();
        const QString wanted = changed[n++];
        dialog->ProjectUserPrivileges.Item("alice")->setPrivileges(wanted);
        server->injectFault(QString::fromLatin1(f.rule));
        saved = false;
        errorOf([&] { saved = dialog->cmdOk_Click(); });
        server->clearFaults();
        EXPECT_FALSE(saved);
        EXPECT_EQ(bytes(path), before);
        close();
        EXPECT_EQ(Privileges::GetProjectUserPrivileges(QStringLiteral("PROJ2")).Item("alice")->Privileges(),
                  f.serverReplaced ? wanted : old);
    }
}

// A removed system user's entry is not shown and leaves the file at the next
// OK, also when this program loaded the user list before the removal.
TEST_F(ProjectUsers, EntriesOfUsersNoLongerInTheSystemAreDropped)
{
    anotherAdministrator([](UserList& users) { users.Remove("alice"); });
    ASSERT_TRUE(KEY::State().gcolUsers->Exists("alice"));
    open("PROJ2");
    EXPECT_EQ(rows(), QStringList({"admin=OAPIRVFC  AMDS"}));
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    readSystemConfiguration();
    open("PROJ2");
    EXPECT_EQ(entries(), QStringList({"admin;OAPIRVFC  AMDS;"}));
}

// Users another administrator added after this program loaded its user
// list: an entry of one is kept by OK, the picker offers the others, and a
// list of such users alone still restricts the project.
TEST_F(ProjectUsers, UsersAddedByAnotherAdministratorMeanwhileAreUsers)
{
    grantSetup(QStringLiteral("carol"));
    Client carol{QStringLiteral("carol")};
    become(carol); // loads the user list now
    become(admin);
    anotherAdministrator([](UserList& users) {
        addUser(users, "dave");
        addUser(users, "erin");
    });
    readSystemConfiguration();
    open("PROJ2");
    AddUsersModel add(*dialog);
    add.Selected[add.lstUsers.indexOf("dave")] = true;
    add.ListIndex = 0;
    add.cmdAddUser_Click();
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    ASSERT_EQ(serverList("PROJ2"), QStringList({"admin", "alice", "dave"}));

    become(carol);
    ASSERT_FALSE(KEY::State().gcolUsers->Exists("dave"));
    open("PROJ2");
    EXPECT_EQ(entries().size(), 3);
    EXPECT_GE(dialog->VSFlexGridUsers.FindRow("dave", 1, 0, true), 1);
    EXPECT_TRUE(AddUsersModel(*dialog).lstUsers.contains("erin"));
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    EXPECT_EQ(serverList("PROJ2"), QStringList({"admin", "alice", "dave"}));

    // A list of new users alone: carol, with system Setup, is kept out while
    // one of them holds Setup, and the cached list stays.
    become(admin);
    anotherAdministrator([](UserList& users) { addUser(users, "fred"); });
    readSystemConfiguration();
    open("DEMO");
    dialog->optRestrictAccess_Click();
    AddUsersModel more(*dialog);
    more.Selected[more.lstUsers.indexOf("fred")] = true;
    more.ListIndex = 0;
    more.cmdAddUser_Click();
    dialog->VSFlexGridUsers.setRow(dialog->VSFlexGridUsers.FindRow("admin", 1, 0, true));
    dialog->cmdRemove_Click();
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    ASSERT_EQ(serverList("DEMO"), QStringList({"fred"}));
    become(carol);
    ASSERT_FALSE(KEY::State().gcolUsers->Exists("fred"));
    EXPECT_FALSE(Privileges::UserHasProjectAccess("carol", "DEMO"));
    EXPECT_TRUE(QFile::exists(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\UserPrivileges.key")));
}

// A cached privilege file cut short under the server's date is fetched again
// before the dialog reads it: the dialog lists every user, and OK without a
// change leaves the server's list whole.
TEST_F(ProjectUsers, ACutCachedPrivilegeFileIsFetchedAgainBeforeTheDialog)
{
    open("PROJ2");
    ASSERT_EQ(entries().size(), 2);
    close();
    const QString cached = Paths::Resolve(Settings().gstrDatabaseHome, "PROJ2\\UserPrivileges.key");
    QFile f(cached);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(whole.left(whole.indexOf("\r\n") + 2));
    f.close();

    open("PROJ2");
    EXPECT_EQ(entries().size(), 2);
    ASSERT_TRUE(dialog->cmdOk_Click());
    close();
    EXPECT_EQ(serverList("PROJ2"), QStringList({"admin", "alice"}));
}

} // namespace
