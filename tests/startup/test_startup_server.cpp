#include "FakeForms.h"
#include "LoopbackHttpServer.h"
#include "ServerFixture.h"
#include "tests/support/AccessLists.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RamFs.h"
#include "tests/support/StoredReports.h"
#include "tests/support/TestHelpers.h"

#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "core/Local.h"
#include "core/Registry.h"
#include "model/LinkServices.h"
#include "model/query/Query.h"
#include "model/query/clsQuery.h"
#include "model/query/clsView.h"
#include "startup/INIT.h"
#include "model/query/View.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/ConnectWindow.h"
#include "startup/KELD.h"
#include "startup/UserVerification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>

namespace {

// nogroup: the primary group of nobody and of other system accounts.
constexpr gid_t GroupWithOthers = 65534;

// The connection window with a user who presses Connect, or Work Offline.
class UserAtTheDialog : public ConnectWindow {
public:
    ConnectForm form;
    bool offline = false;
    int hidden = 0;
    QString login; // typed over the settings' login name when not empty
    ConnectForm& Form() override { return form; }
    void ShowForm() override {}
    void WaitForTag() override
    {
        if (form.txtPassword.isEmpty())
            form.txtPassword = QStringLiteral("pw");
        if (!login.isEmpty())
            form.txtLoginName = login;
        if (offline) {
            ASSERT_FALSE(form.WorkOffline().has_value());
        } else {
            ASSERT_FALSE(form.Connect().has_value());
        }
    }
    void Unload() override {}
    void Hide() override { ++hidden; }
};

// Start-up against the stand-in server: the program folder is the current
// folder, the user and project come from the command line.
class StartUp : public ServerFixture {
protected:
    // Every test changes the server's files: a fresh server each time.
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}

    void SetUp() override
    {
        server = new ServerProcess;
        server->start();
        ServerFixture::SetUp();
        previousFolder = QDir::currentPath();
        QDir::setCurrent(programDir.path());
        Registry::SetSettingsFolder(programDir.filePath("settings"));
        ConnectWindow::install(&dialog);
        // A settings file that points at the server.
        QFile ini(programDir.filePath("VANTERM.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("vantrel_asp=%1\r\nhttp=http://\r\nlogin_required=no\r\nupdate_option=OpenRefresh\r\n"
                                 "update_interval=10\r\n\r\n")
                      .arg(server->serverAddress())
                      .toLatin1());
        ini.close();
        // Start-up begins from a fresh program's settings: it reads the file.
        ResetSettings();
        ResetRunState();
        KELD::InstallLinkServices();
        Link().EndProgram = [this] { ++endRequests; };
        Link().ShowSupportWindow = [this] { ++supportShown; };
        FORMS().NewProblemList = [this](std::shared_ptr<clsProjectConfiguration> project) {
            auto* w = new fixtures::FakeListWindow;
            w->project = project;
            windows.emplace_back(w);
            FORMS().gcolForms.Add(w, QStringLiteral("Tag%1").arg(windows.size()));
            return w;
        };
        KELD::Windows().SelectProject = [this]() -> std::optional<KELD::ProjectChoice> {
            ++pickerShown;
            if (picks.empty())
                return std::nullopt;
            auto choice = picks.front();
            picks.pop_front();
            return choice;
        };
        commandLine("/u admin /p DEMO");
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder);
        ServerFixture::TearDown();
        delete server;
        server = nullptr;
    }
    // The windows of an earlier start are gone.
    void forgetWindows()
    {
        FORMS().gcolForms.Clear();
        windows.clear();
    }
    void commandLine(const QString& text) { KELD::Windows().CommandLine = text; }

    // Runs start-up; true when it ended the program.
    bool ends()
    {
        try {
            KELD::Main();
        } catch (const ProgramEnd::EndNow&) {
            return true;
        }
        return false;
    }
    QString cache(const QString& name) const { return programDir.filePath("VANTRELDB/" + name); }
    // Start-up names a folder another user owns and ends, having opened no window.
    void endsRefusing(const QString& folder)
    {
        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, VbErr::PermissionDenied);
        EXPECT_EQ(prompt->errors[0].description,
                  Local::ResolveLocString(10041, {"$Folder", QDir::toNativeSeparators(folder)}));
        EXPECT_TRUE(windows.empty());
    }
    bool asked(qint32 text, const QStringList& pairs = {}) const
    {
        for (const auto& a : prompt->asked)
            if (a.text == Local::ResolveLocString(text, pairs))
                return true;
        return false;
    }
    void settingsLine(const QByteArray& line)
    {
        QFile ini(programDir.filePath("VANTERM.INI"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(line + "\r\n");
    }
    // The server's system configuration, changed by the test.
    void changeServerKeyFile(const std::function<void(KeyState&)>& change)
    {
        KeyState state;
        KEY::ReadSystemConfiguration(server->dataPath("vantrel.key"), state);
        change(state);
        KEY::WriteSystemConfiguration(server->dataPath("vantrel.key"), state);
    }

    QString previousFolder;
    UserAtTheDialog dialog;
    std::vector<std::unique_ptr<fixtures::FakeListWindow>> windows;
    std::deque<KELD::ProjectChoice> picks;
    int pickerShown = 0;
    int supportShown = 0;
};

TEST_F(StartUp, ConnectedOpensTheProjectAndKeepsTheLastGoodKeyFile)
{
    EXPECT_FALSE(ends());
    EXPECT_EQ(RunState().gstrConnectionState, "Connected");
    EXPECT_EQ(Settings().gstrProgramDirectory, QDir::currentPath());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->project->Subdir(), "DEMO");
    EXPECT_EQ(windows[0]->queried.size(), 2) << "filled from the cache, then after the synchronisation";
    EXPECT_TRUE(QFile::exists(cache("DEMO/DEMO.mdb")));
    EXPECT_TRUE(KELD::VerifyCacheDb(cache("DEMO/DEMO.mdb")));
    EXPECT_TRUE(QFile::exists(cache("LASTGOOD.KEY")));
    EXPECT_EQ(dialog.hidden, 2);
    EXPECT_EQ(RunState().gintInetInUse, 0);
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_TRUE(ProgramEnd::Running());
    EXPECT_EQ(Registry::GetSetting("Vantrel Setup", "General", "Program Directory"), QDir::currentPath());
}

// The first use while connected binds the user to the login, on the server's
// copy too, under the server lock that is given back afterwards.
TEST_F(StartUp, FirstUseBindsTheLogin)
{
    changeServerKeyFile([](KeyState& s) { s.gcolUsers->Item("admin")->LoginName.clear(); });
    settingsLine("login_required=yes");
    settingsLine("login_name=desk-login");
    EXPECT_FALSE(ends());
    KeyState onServer;
    KEY::ReadSystemConfiguration(server->dataPath("vantrel.key"), onServer);
    EXPECT_EQ(onServer.gcolUsers->Item("admin")->LoginName, "desk-login");
    EXPECT_EQ(server->get("LockDbFile", {{"filename", "vantrel.key"}, {"user", "kim"}}).text(), "success");
    server->get("UnlockDbFile", {{"filename", "vantrel.key"}});
}

// The cached "vantrel.key" with one letter of bob's e-mail changed, its
// length, scrambling and recorded date kept (a bad sector, a stray write).
void damageCachedKey(const QString& path)
{
    const double date = ClientSubs::GetDbFileDate("vantrel.key");
    ASSERT_NE(date, 0.0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray was = file.readAll();
    file.close();
    KeyState state;
    KEY::ReadSystemConfiguration(path, state);
    ASSERT_EQ(state.gcolUsers->Item("bob")->EmailAddress, "bob@example.com");
    state.gcolUsers->Item("bob")->EmailAddress = QStringLiteral("bob@exbmple.com");
    KEY::WriteSystemConfiguration(path, state);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), was.size());
    ASSERT_NE(file.readAll(), was);
    ASSERT_EQ(ClientSubs::GetDbFileDate("vantrel.key"), date);
}

QString emailIn(const QString& keyPath, const QString& user)
{
    KeyState state;
    KEY::ReadSystemConfiguration(keyPath, state);
    return state.gcolUsers->Item(user)->EmailAddress;
}

// A user whose login is not bound yet starts over a cached key damaged in
// place: the binding is made on the server's copy, not the damaged one, at
// start-up as in the binding's own steps; and the last good copy is made
// from the server's copy, never from the damaged one, online or offline.
TEST_F(StartUp, ACachedKeyDamagedInPlaceIsNeitherPutBackNorTheLastGoodCopy)
{
    EXPECT_FALSE(ends());
    const QString keyPath = Settings().gstrKeyFilePath;
    ASSERT_EQ(emailIn(cache("LASTGOOD.KEY"), "bob"), "bob@example.com");

    struct Case {
        const char* name;
        const char* user;
        bool offline;
        // Runs start-up, or only the binding over the loaded damaged copy.
        bool wholeStart;
    } cases[] = {
        {"the binding's own steps", "alice", false, false},
        {"start-up with a binding", "carol", false, true},
        {"start-up offline", "admin", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        damageCachedKey(keyPath);
        prompt->errors.clear();
        prompt->asked.clear();
        if (c.wholeStart) {
            forgetWindows();
            commandLine(QStringLiteral("/u %1 /p DEMO").arg(QLatin1String(c.user)));
            dialog.offline = c.offline;
            EXPECT_FALSE(ends());
        } else {
            KEY::Get_System_Configuration_32(keyPath);
            ASSERT_EQ(KEY::State().gcolUsers->Item("bob")->EmailAddress, "bob@exbmple.com");
            Settings().gstrUserName = QString::fromLatin1(c.user);
            ClientSubs::VerifyLoginName();
        }
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        EXPECT_EQ(emailIn(server->dataPath("vantrel.key"), "bob"), "bob@example.com");
        EXPECT_EQ(emailIn(cache("LASTGOOD.KEY"), "bob"), "bob@example.com");
        if (c.offline)
            continue;
        KeyState onServer;
        KEY::ReadSystemConfiguration(server->dataPath("vantrel.key"), onServer);
        EXPECT_EQ(onServer.gcolUsers->Item(QString::fromLatin1(c.user))->LoginName, ClientSubs::CurrentLoginName());
        EXPECT_EQ(emailIn(keyPath, "bob"), "bob@example.com") << "the cached copy is fetched again";
        EXPECT_EQ(KEY::State().gcolUsers->Item("bob")->EmailAddress, "bob@example.com");
    }
}

// A binding the server refuses to swap in is shown, and start-up goes on.
TEST_F(StartUp, RefusedBindingIsShownAndStartUpGoesOn)
{
    changeServerKeyFile([](KeyState& s) {
        s.gblnCheckLoginName = true;
        s.gcolUsers->Item("admin")->LoginName.clear();
    });
    settingsLine("login_name=desk-login");
    server->injectFault("function=ReplaceFile&kind=error&arg=70%20Permission%20denied&count=1");
    EXPECT_FALSE(ends());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(prompt->errors.isEmpty());
    bool warned = false;
    for (const auto& a : prompt->asked)
        warned = warned || (a.title == Local::ResolveLocString(7217) && a.text.contains("Permission denied"));
    EXPECT_TRUE(warned);
    KeyState onServer;
    KEY::ReadSystemConfiguration(server->dataPath("vantrel.key"), onServer);
    EXPECT_EQ(onServer.gcolUsers->Item("admin")->LoginName, "");
    EXPECT_EQ(server->get("LockDbFile", {{"filename", "vantrel.key"}, {"user", "kim"}}).text(), "success");
    server->get("UnlockDbFile", {{"filename", "vantrel.key"}});
    // The cached copy is the server's again; the next start fetches the
    // server's copy again and binds the login.
    KeyState cached;
    KEY::ReadSystemConfiguration(Settings().gstrKeyFilePath, cached);
    EXPECT_EQ(cached.gcolUsers->Item("admin")->LoginName, "");
    EXPECT_EQ(ClientSubs::GetDbFileDate("vantrel.key"), 0.0);
    forgetWindows();
    EXPECT_FALSE(ends());
    KEY::ReadSystemConfiguration(server->dataPath("vantrel.key"), onServer);
    EXPECT_EQ(onServer.gcolUsers->Item("admin")->LoginName, ClientSubs::CurrentLoginName());
    EXPECT_NE(ClientSubs::CurrentLoginName(), "");
}

// A login the key file cannot hold would be stored as another login: it is
// not bound, and the user is told why. The login comes in unguarded here, as
// the desktop's login name does.
TEST_F(StartUp, ALoginTheKeyFileCannotHoldIsNotBound)
{
    settingsLine("login_required=yes");
    for (const QString& login : {QStringLiteral("\u0141ukasz"), QStringLiteral("dom;user")}) {
        SCOPED_TRACE(login.toStdString());
        changeServerKeyFile([](KeyState& s) {
            s.gblnCheckLoginName = true;
            s.gcolUsers->Item("admin")->LoginName.clear();
        });
        forgetWindows();
        prompt->asked.clear();
        supportShown = 0;
        dialog.login = login;
        EXPECT_TRUE(ends());
        EXPECT_TRUE(asked(10055, {"$LoginName", login, "$UserName", "admin"}));
        // Nothing bound: the check that follows refuses the empty login.
        EXPECT_TRUE(asked(8003, {"$UserName", "admin", "$UserLoginName", "", "$LoginName", login}));
        EXPECT_EQ(supportShown, 1);
        KeyState onServer;
        KEY::ReadSystemConfiguration(server->dataPath("vantrel.key"), onServer);
        EXPECT_EQ(onServer.gcolUsers->Item("admin")->LoginName, "");
        EXPECT_EQ(server->get("LockDbFile", {{"filename", "vantrel.key"}, {"user", "kim"}}).text(), "success");
        server->get("UnlockDbFile", {{"filename", "vantrel.key"}});
    }
}

TEST_F(StartUp, WrongLoginNameEnds)
{
    changeServerKeyFile([](KeyState& s) {
        s.gblnCheckLoginName = true;
        s.gcolUsers->Item("admin")->LoginName = QStringLiteral("someone-else");
    });
    settingsLine("login_required=yes");
    settingsLine("login_name=SOMEONE-ELSE");
    EXPECT_FALSE(ends()) << "the same login in another letter case is accepted";

    forgetWindows();
    settingsLine("login_name=intruder");
    EXPECT_TRUE(ends());
    EXPECT_TRUE(asked(8003, {"$UserName", "admin", "$UserLoginName", "someone-else", "$LoginName", "intruder"}));
    EXPECT_TRUE(prompt->asked.last().text.contains("intruder"));
    EXPECT_EQ(supportShown, 1);
    EXPECT_TRUE(windows.empty());
}

TEST_F(StartUp, UnknownUserEnds)
{
    commandLine("/u nobody /p DEMO");
    EXPECT_TRUE(ends());
    EXPECT_TRUE(asked(6911, {"$Username", "nobody"}));
    EXPECT_EQ(supportShown, 1);
    EXPECT_TRUE(windows.empty());

    // A user name that differs only in letter case is the user's.
    prompt->asked.clear();
    commandLine("/u ADMIN /p DEMO");
    EXPECT_FALSE(ends());
    EXPECT_EQ(windows.size(), 1u);
}

TEST_F(StartUp, NoUserNameEndsWithoutTheSupportWindow)
{
    Settings().gstrUserName.clear();
    EXPECT_THROW(ClientSubs::VerifyUserName(), ProgramEnd::EndNow);
    EXPECT_TRUE(asked(6910));
    EXPECT_EQ(supportShown, 0);
}

TEST_F(StartUp, MissingProjectOffersThePicker)
{
    commandLine("/u admin /p NOPE");
    EXPECT_TRUE(ends()) << "cancelled picker";
    EXPECT_TRUE(asked(8002, {"$ProjectSubdir", "NOPE"}));
    EXPECT_EQ(pickerShown, 1);
    EXPECT_TRUE(windows.empty());

    prompt->asked.clear();
    picks.push_back({"Demo project", "DEMO"});
    EXPECT_FALSE(ends());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->project->Subdir(), "DEMO");
}

// A corrupt cached key file is fetched again once; working offline it cannot
// be, and the error window ends the program.
TEST_F(StartUp, CorruptKeyFileIsFetchedAgainOnce)
{
    EXPECT_FALSE(ends());
    forgetWindows();
    auto corrupt = [this] {
        QFile key(cache("vantrel.key"));
        EXPECT_TRUE(key.open(QIODevice::WriteOnly));
        key.write("not a key file at all\r\nzz\r\n");
    };
    corrupt();
    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_EQ(windows.size(), 1u);

    forgetWindows();
    // Offline the corrupt copy is deleted and cannot be fetched again.
    corrupt();
    dialog.offline = true;
    EXPECT_TRUE(ends());
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_EQ(prompt->errors[0].number, 9007);
    EXPECT_FALSE(QFile::exists(cache("vantrel.key")));
    EXPECT_TRUE(prompt->errors[0].source.startsWith("Vantrelwc:Main "));
    EXPECT_EQ(prompt->errors[0].title, Local::ResolveLocString(8000));
}

// The cache holds the users and the projects' reports: a folder the
// settings name that does not exist yet is made the user's alone; one that
// exists, such as a team's shared folder, keeps its permissions (sticky bit
// included). What start-up makes or fetches into either is the user's alone.
TEST_F(StartUp, TheCacheIsTheUsersAloneAFolderOthersCouldWriteIncluded)
{
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const QString shared = programDir.filePath("team");
    const QString named = programDir.filePath("elsewhere/cache");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    for (const QString& folder : {shared, named}) {
        SCOPED_TRACE(folder.toStdString());
        forgetWindows();
        settingsLine("database_home=" + folder.toLocal8Bit());
        EXPECT_FALSE(ends());
        EXPECT_EQ(Settings().gstrDatabaseHome, folder);
        if (folder == shared) {
            EXPECT_EQ(mode(folder), 0700u);
        } else {
            EXPECT_EQ(QFile::permissions(folder) & others, 0);
            EXPECT_EQ(QFile::permissions(programDir.filePath("elsewhere")) & others, 0);
        }
        EXPECT_EQ(QFile::permissions(QDir(folder).filePath("DEMO")) & others, 0);
        for (const char* name : {"vantrel.key", "reports.cfg", "DEMO/DEMO.cfg"}) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            EXPECT_TRUE(QFile::exists(path)) << name;
            EXPECT_EQ(QFile::permissions(path) & others, 0) << name;
        }
    }
}

// In a cache folder others could write, a project folder that others may write is
// made the user's alone before anything is kept in it, and the project's
// database and its journals are the user's alone too. One that another user
// owns (made here by root, as CI runs the tests) is not used: start-up names
// it and ends, having written nothing into it.
TEST_F(StartUp, AProjectFolderOthersCouldUseIsMadeTheUsersOrRefused)
{
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const QString shared = programDir.filePath("team");
    const QString demo = shared + "/DEMO";
    ASSERT_TRUE(QDir().mkpath(demo));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(demo).constData(), 0777), 0);
    settingsLine("database_home=" + shared.toLocal8Bit());
    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_EQ(mode(shared), 0700u);
    EXPECT_EQ(mode(demo), 0700u);
    for (const char* name : {"DEMO.cfg", "DEMO.mdb"})
        EXPECT_EQ(mode(demo + "/" + name), 0600u) << name;
    {
        clsProjectDB db;
        db.OpenDb(demo + "/DEMO.mdb", dbReadWriteShared);
        db.UpdateUsersTable(QStringLiteral("pat;kim;"));
        for (const char* journal : {"-wal", "-shm"})
            EXPECT_EQ(mode(demo + "/DEMO.mdb" + journal), 0600u) << journal;
        db.CloseDb();
    }

    if (::geteuid() != 0)
        return;
    forgetWindows();
    prompt->errors.clear();
    ASSERT_TRUE(QDir(demo).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(demo));
    ASSERT_EQ(::chmod(QFile::encodeName(demo).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(demo).constData(), 65534, 65534), 0);
    endsRefusing(demo);
    EXPECT_TRUE(QDir(demo).isEmpty());
    EXPECT_EQ(mode(demo), 0777u);
}

// A cache folder another user made, or a link to one, holds what that user
// chose: a key file that grants every privilege, a link where the log
// belongs. Start-up names the folder and ends before anything in it is read
// or written, and the server's key file stays as it was. Another user's
// folder can be made only by root, as CI runs the tests.
TEST_F(StartUp, ACacheFolderAnotherUserOwnsIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's folder";
    }
    const QString theirs = programDir.filePath("shared/VANTRELDB");
    const QString victim = programDir.filePath("victim.txt");
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QByteArray serverKey = bytes(server->dataPath("vantrel.key"));
    for (const QString& home : {theirs, programDir.filePath("mine")}) {
        SCOPED_TRACE(home.toStdString());
        forgetWindows();
        prompt->errors.clear();
        ASSERT_TRUE(QDir(theirs).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(theirs));
        {
            QFile key(theirs + "/vantrel.key");
            ASSERT_TRUE(key.open(QIODevice::WriteOnly));
            key.write("admin;OAPIRVFC  AMDS;\r\n");
            QFile mine(victim);
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        ASSERT_TRUE(QFile::link(victim, theirs + "/VantrelErrors.Log"));
        const QStringList planted = QDir(theirs).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        if (home != theirs) {
            QFile::remove(home);
            ASSERT_TRUE(QFile::link(theirs, home));
        }
        settingsLine("database_home=" + home.toLocal8Bit());

        endsRefusing(home);
        EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), planted);
        EXPECT_EQ(bytes(victim), "mine");
        EXPECT_EQ(bytes(server->dataPath("vantrel.key")), serverKey);
    }
}

// The folder Vanterm is started from is its program folder: the settings
// file, the queries and views, the help pages and the report programs are
// taken from there. One another user could change (the temporary folder is
// one) is refused before anything in it is read, run or written: start-up
// names it and ends before the per-user setting and the settings file. A
// folder a group with other members may write is refused too (nogroup, the
// primary group of nobody and of other system accounts), and so is one
// shared with another account through its access list, whose mode shows
// only the list's mask beside the user's own group. Another user's folder
// or group can be given only by root, as CI runs the tests.
TEST_F(StartUp, AStartFolderAnotherUserCouldChangeIsRefused)
{
    const QString shared = programDir.filePath("shared");
    const QByteArray planted = "user=intruder\r\nproject=DEMO\r\nvantrel_asp=intruder.example/vantrel.asp\r\n\r\n";
    const QString ran = programDir.filePath("ran");
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner; // 0: the user's
        gid_t group = gid_t(-1); // -1: the user's own
        const char* list = nullptr; // the access list set on the folder, as setfacl -m sets it
        const char* defaultList = nullptr; // and with setfacl -d
    } cases[] = {
        {"all users may write, as in the temporary folder", 01777, 0},
        {"all users may write", 0777, 0},
        {"a group with other members may write", 0770, 0, GroupWithOthers},
        {"a group with other members may write, all users read", 0775, 0, GroupWithOthers},
        {"another user's", 0755, 65534},
        {"another account may write through the access list", 0755, 0, gid_t(-1),
         "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"},
        {"a group with other members may write through the access list", 0755, 0, gid_t(-1),
         "u::rwx,g::r-x,g:65534:rwx,m::rwx,o::r-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != gid_t(-1)) && ::geteuid() != 0)
            continue;
        forgetWindows();
        prompt->errors.clear();
        ASSERT_TRUE(QDir(shared).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(shared));
        {
            QFile ini(shared + "/VANTERM.INI");
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(planted);
        }
        // The report runner another user put there: it would leave a mark when run.
        QFile::remove(ran);
        {
            QFile runner(shared + "/sheetcast");
            ASSERT_TRUE(runner.open(QIODevice::WriteOnly));
            runner.write("#!/bin/sh\ntouch '" + QFile::encodeName(ran) + "'\n");
            ASSERT_TRUE(runner.setPermissions(runner.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeOther));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
        if (c.list) {
            ASSERT_TRUE(AccessLists::Set(shared, QString::fromLatin1(c.list)));
        }
        if (c.defaultList) {
            ASSERT_TRUE(AccessLists::Set(shared, QString::fromLatin1(c.defaultList), ACL_TYPE_DEFAULT));
        }
        ASSERT_TRUE(QDir::setCurrent(shared));

        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, VbErr::PermissionDenied);
        EXPECT_EQ(prompt->errors[0].description, Local::ResolveLocString(10200, {"$Folder", QDir::toNativeSeparators(shared)}));
        EXPECT_TRUE(windows.empty());
        EXPECT_NE(Settings().gstrUserName, "intruder");
        EXPECT_EQ(Registry::GetSetting("Vantrel Setup", "General", "Program Directory"), QString());
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"VANTERM.INI", "sheetcast"}));
        EXPECT_FALSE(QFile::exists(ran));
        QFile ini(shared + "/VANTERM.INI");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), planted);
    }
    ASSERT_TRUE(QDir::setCurrent(programDir.path()));
}

// A settings file named with "/i" is read and written where it is, and its
// folder is held to the same rule: a link there that another user could
// have put in place of the file is never written through; start-up names
// the folder and ends, and the link's target stays as it was. A link the
// user made in a folder of the user's own keeps working: the settings are
// read from its target and written back to it.
TEST_F(StartUp, TheSettingsFilesFolderIsHeldToTheSameRule)
{
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const QString victim = programDir.filePath("private.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    const struct {
        mode_t mode;
        gid_t group; // -1: the user's own
        const char* list = nullptr; // its access list, as setfacl -m sets it
    } folders[] = {{0777, gid_t(-1)},
                   {01777, gid_t(-1)},
                   {0770, GroupWithOthers},
                   {0755, gid_t(-1), "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"}};
    for (const auto& [mode, group, list] : folders) {
        SCOPED_TRACE(mode);
        SCOPED_TRACE(list ? list : "");
        if (group != gid_t(-1) && ::geteuid() != 0)
            continue;
        forgetWindows();
        prompt->errors.clear();
        const QString shared = programDir.filePath("shared");
        ASSERT_TRUE(QDir(shared).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), uid_t(-1), group), 0);
        if (list) {
            ASSERT_TRUE(AccessLists::Set(shared, QString::fromLatin1(list)));
        }
        ASSERT_TRUE(QFile::link(victim, shared + "/VANTERM.INI"));
        commandLine("/i " + shared + "/VANTERM.INI /u admin /p DEMO");
        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].description, Local::ResolveLocString(10200, {"$Folder", QDir::toNativeSeparators(shared)}));
        EXPECT_TRUE(windows.empty());
        EXPECT_EQ(bytes(victim), "mine");
    }

    // A settings file's folder not there yet, in a folder others may write:
    // another user could make it, and a link in it, once start-up has looked.
    {
        forgetWindows();
        prompt->errors.clear();
        const QString shared = programDir.filePath("shared");
        ASSERT_TRUE(QDir(shared).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        commandLine("/i " + shared + "/later/VANTERM.INI /u admin /p DEMO");
        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].description, Local::ResolveLocString(10200, {"$Folder", QDir::toNativeSeparators(shared)}));
        EXPECT_FALSE(QFileInfo::exists(shared + "/later"));
    }

    forgetWindows();
    prompt->errors.clear();
    const QString mine = programDir.filePath("mine");
    const QString kept = programDir.filePath("kept.ini");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(QFile::copy(programDir.filePath("VANTERM.INI"), kept));
    ASSERT_TRUE(QFile::link(kept, mine + "/VANTERM.INI"));
    commandLine("/i " + mine + "/VANTERM.INI /u admin /p DEMO");
    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(QFileInfo(mine + "/VANTERM.INI").isSymLink());
    EXPECT_TRUE(bytes(kept).contains("user=admin\r\nproject=DEMO\r\n"));
}

// The settings file is read as the user's own: one another account may
// write (all users, a group with other members, an access list naming
// another account), in the start folder or named with "/i" in a folder of
// the user's own, may hold what that account put there, the address of its
// own server among it. Start-up names the file and ends: the file keeps its
// mode and what it holds, and nothing is sent to the address it names. A
// "/i" file in a folder a group with other members may write is refused
// naming that folder. Another account's group can be given only by root, as
// CI runs the tests; an access list only where the filesystem keeps them.
TEST_F(StartUp, ASettingsFileAnotherAccountMayWriteIsRefusedAsItIs)
{
    LoopbackHttpServer theirs;
    theirs.handler = [](const HttpRequest&) { return HttpResponse::text("<html><body>1.0</body></html>"); };
    const QByteArray planted = "vantrel_asp=" + theirs.pageAddress().toLatin1() +
                               "\r\nhttp=http://\r\nlogin_required=no\r\nlogin_name=admin\r\n\r\n";
    const QString mine = programDir.filePath("mine");
    const QString team = programDir.filePath("team");
    struct Case {
        const char* name;
        bool named; // with "/i", in "mine" (or in "team")
        mode_t mode;
        gid_t group = gid_t(-1); // -1: the user's own
        const char* list = nullptr; // the file's access list, as setfacl -m sets it
        bool inTeam = false; // in a folder a group with other members may write
    } cases[] = {
        // A "/i" once given stays for the starts after it: the start folder's first.
        {"in the start folder, all users may write", false, 0666},
        {"in the start folder, a group with other members may write", false, 0664, GroupWithOthers},
        {"in the start folder, another account may write through its access list", false, 0644, gid_t(-1),
         "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--"},
        {"named with /i, all users may write", true, 0666},
        {"named with /i, a group with other members may write", true, 0660, GroupWithOthers},
        {"named with /i, the user's own in a folder a group with other members may write", true, 0600,
         gid_t(-1), nullptr, true},
        {"named with /i, another account may write through its access list", true, 0644, gid_t(-1),
         "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.group != gid_t(-1) || c.inTeam) && ::geteuid() != 0)
            continue;
        forgetWindows();
        prompt->errors.clear();
        theirs.requests.clear();
        for (const QString& folder : {mine, team}) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(team).constData(), uid_t(-1), GroupWithOthers), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 02770), 0);
        const QString file = c.named ? (c.inTeam ? team : mine) + "/VANTERM.INI" : programDir.filePath("VANTERM.INI");
        {
            QFile ini(file);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(planted);
        }
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        if (c.list && !AccessLists::Set(file, QString::fromLatin1(c.list)))
            GTEST_SKIP() << "the filesystem of " << qPrintable(file) << " keeps no access lists";
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        commandLine(c.named ? "/i " + file + " /u admin /p DEMO" : QString("/u admin /p DEMO"));

        EXPECT_TRUE(ends());
        EXPECT_TRUE(theirs.requests.isEmpty()) << theirs.requests.size() << " requests reached the planted address";
        EXPECT_FALSE(Settings().gstrServerAddress.contains(theirs.pageAddress()));
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), planted);
        EXPECT_TRUE(windows.empty());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, VbErr::PermissionDenied);
        EXPECT_EQ(prompt->errors[0].description,
                  c.inTeam ? Local::ResolveLocString(10200, {"$Folder", QDir::toNativeSeparators(team)})
                           : Local::ResolveLocString(10920, {"$File", QDir::toNativeSeparators(file)}));
    }
}

// A start folder below a folder whose access list lets another account
// write is refused naming that folder, where the fault lies, not the start
// folder; so is a settings file named with "/i" below it. Nothing is read.
TEST_F(StartUp, TheStartUpRefusalNamesTheFolderAtFault)
{
    const QString parent = programDir.filePath("acl_parent");
    const QString start = parent + "/child/run3";
    const QString settings = parent + "/child/VANTERM.INI";
    ASSERT_TRUE(QDir().mkpath(start));
    ASSERT_TRUE(QFile::copy(programDir.filePath("VANTERM.INI"), start + "/VANTERM.INI"));
    ASSERT_TRUE(QFile::copy(programDir.filePath("VANTERM.INI"), settings));
    if (!AccessLists::Set(parent, QStringLiteral("u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x")))
        GTEST_SKIP() << "the filesystem of " << qPrintable(parent) << " keeps no access lists";
    const struct {
        const char* name;
        QString folder;
        QString line;
    } starts[] = {
        {"the start folder", start, QStringLiteral("/u admin /p DEMO")},
        {"the settings file's folder", programDir.path(), "/i " + settings + " /u admin /p DEMO"},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        forgetWindows();
        prompt->errors.clear();
        ASSERT_TRUE(QDir::setCurrent(s.folder));
        commandLine(s.line);
        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, VbErr::PermissionDenied);
        EXPECT_EQ(prompt->errors[0].description,
                  Local::ResolveLocString(10200, {"$Folder", QDir::toNativeSeparators(parent)}));
        EXPECT_TRUE(windows.empty());
    }
    ASSERT_TRUE(QDir::setCurrent(programDir.path()));
}

// A settings path whose folder part names a file is told as that, not as a
// folder others could change: every folder on the way is the user's own.
// The file stays as it was.
TEST_F(StartUp, ASettingsPathThroughAFileIsToldAsSuch)
{
    const QString run = programDir.filePath("run2");
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0700), 0);
    const QString file = run + "/VANTERM.INI";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user=bob\r\n");
    }
    for (const char* rest : {"/zz", "/zz/yy/VANTERM.INI"}) {
        SCOPED_TRACE(rest);
        forgetWindows();
        prompt->errors.clear();
        commandLine("/I \"" + file + rest + "\" /u bob /p demo");
        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, VbErr::PathNotFound);
        EXPECT_EQ(prompt->errors[0].description, Local::ResolveLocString(10813, {"$Folder", QDir::toNativeSeparators(file)}));
        EXPECT_TRUE(windows.empty());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "user=bob\r\n");
    }
}

// The user's own links are the user's: "Queries" a link to a folder of the
// user's, and a query file in it a link to a file of the user's beside it,
// are read as what they lead to, left as they are, and their settings lines
// are written back. A settings file that is a link of the user's to a file
// of the user's is read and written through; one leading into a folder
// others may write is refused, naming the link, and nothing is read from it.
TEST_F(StartUp, TheUsersOwnLinksAreReadAsWhatTheyLeadTo)
{
    const QString mine = programDir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(mine + "/Queries"));
    clsQuery query;
    query.View = Local::ResolveLocString(4808);
    for (const char* name : {"Mine", "QNew"}) {
        query.Name = QString::fromLatin1(name);
        query.SaveToFile(QString("%1/%2.qxq").arg(name == QByteArray("Mine") ? mine + "/Queries" : mine, name));
    }
    ASSERT_TRUE(QFile::link("mine/Queries", programDir.filePath("Queries")));
    ASSERT_TRUE(QFile::link("../QNew.qxq", mine + "/Queries/QNew.qxq"));
    const QByteArray lines = "queryfile=" + QFile::encodeName(programDir.filePath("Queries/Mine.qxq")) + "\r\n" +
                             "queryfile=" + QFile::encodeName(programDir.filePath("Queries/QNew.qxq"));
    settingsLine(lines);

    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_TRUE(prompt->asked.isEmpty());
    ASSERT_EQ(QRY().gcolSavedQueries.Count(), 2);
    EXPECT_EQ(QRY().gcolSavedQueries.Item(2)->Name, "QNew");
    INIT::WriteSettings();
    QFile ini(programDir.filePath("VANTERM.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains(lines + "\r\n"));
    EXPECT_TRUE(QFileInfo(programDir.filePath("Queries")).isSymLink());
    EXPECT_TRUE(QFileInfo(mine + "/Queries/QNew.qxq").isSymLink());

    // The settings file a link: to a file of the user's, then into a folder all may write.
    const QString kept = programDir.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(QFile::rename(programDir.filePath("VANTERM.INI"), kept + "/VANTERM.INI"));
    ASSERT_TRUE(QFile::link("kept/VANTERM.INI", programDir.filePath("VANTERM.INI")));
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "into a folder all may write" : "to a file of the user's");
        forgetWindows();
        prompt->errors.clear();
        ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), shared ? 0777 : 0700), 0);
        EXPECT_EQ(ends(), shared);
        if (shared) {
            ASSERT_EQ(prompt->errors.size(), 1);
            const QString link = QDir::toNativeSeparators(programDir.filePath("VANTERM.INI"));
            EXPECT_EQ(prompt->errors[0].description, Local::ResolveLocString(10922, {"$File", link, "$Link", link}));
            EXPECT_TRUE(windows.empty());
        } else {
            EXPECT_TRUE(prompt->errors.isEmpty());
            EXPECT_EQ(QRY().gcolSavedQueries.Count(), 2);
        }
        EXPECT_TRUE(QFileInfo(programDir.filePath("VANTERM.INI")).isSymLink());
    }
}

// A start folder on a filesystem in memory mounted read-only as a whole:
// nobody but root can change it, so its Queries folder, though its group's
// bits would let a team write, needs no narrowing and its query is read, its
// mode kept. What cannot be written there is named with the reason: Connect
// names the settings file; with the settings file elsewhere ("/i"), saving a
// query names its file, and saving a view the Views folder that cannot be
// made. Only root may mount, as CI runs the tests.
TEST_F(StartUp, AStartFolderOnAReadOnlyFilesystem)
{
    const QString ro = programDir.filePath("ro");
    RamFs mounted(ro);
    if (!mounted.Mounted())
        GTEST_SKIP() << mounted.Why();
    const QString queries = ro + "/Queries";
    ASSERT_TRUE(QDir().mkpath(queries));
    clsQuery mine;
    mine.Name = "Mine";
    mine.View = Local::ResolveLocString(4808);
    mine.SaveToFile(queries + "/Mine.qxq");
    for (const auto& [path, mode] : {std::pair{queries, mode_t(02775)}, std::pair{queries + "/Mine.qxq", mode_t(0664)}}) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), GroupWithOthers), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    QFile settings(programDir.filePath("VANTERM.INI"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray lines = settings.readAll() + "queryfile=" + QFile::encodeName(queries + "/Mine.qxq") + "\r\n";
    settings.close();
    for (const QString& path : {ro + "/VANTERM.INI", programDir.filePath("elsewhere/VANTERM.INI")}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines + "database_home=" + QFile::encodeName(programDir.filePath("VANTRELDB")) + "\r\n");
    }
    if (!mounted.RemountReadOnly())
        GTEST_SKIP() << mounted.Why();
    ASSERT_TRUE(QDir::setCurrent(ro));

    EXPECT_TRUE(ends());
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_EQ(prompt->errors[0].number, VbErr::PermissionDenied);
    EXPECT_EQ(prompt->errors[0].description,
              Local::ResolveLocString(10203, {"$File", QDir::toNativeSeparators(ro + "/VANTERM.INI")}));
    EXPECT_TRUE(prompt->errors[0].source.contains("frmConnect:SaveConnectionSettings Init:WriteVanterm "))
        << prompt->errors[0].source.toStdString();

    forgetWindows();
    prompt->errors.clear();
    commandLine("/i " + programDir.filePath("elsewhere/VANTERM.INI") + " /u admin /p DEMO");
    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_TRUE(prompt->asked.isEmpty());
    ASSERT_EQ(QRY().gcolSavedQueries.Count(), 1);
    EXPECT_EQ(QRY().gcolSavedQueries.Item(1)->Name, "Mine");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(queries).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02775u);
    ASSERT_EQ(::stat(QFile::encodeName(queries + "/Mine.qxq").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u);

    auto query = std::make_shared<clsQuery>();
    query->Name = "New";
    query->View = Local::ResolveLocString(4808);
    Query::AddToQueryList(query);
    auto view = std::make_shared<clsView>();
    view->Name = "Narrow";
    View::AddToViewList(view);
    ASSERT_EQ(prompt->asked.size(), 2);
    EXPECT_TRUE(prompt->asked[0].text.contains(
        Local::ResolveLocString(10203, {"$File", QDir::toNativeSeparators(queries + "/New.qxq")})))
        << prompt->asked[0].text.toStdString();
    EXPECT_TRUE(prompt->asked[1].text.contains(
        Local::ResolveLocString(10204, {"$Folder", QDir::toNativeSeparators(ro + "/Views")})))
        << prompt->asked[1].text.toStdString();
    ASSERT_TRUE(QDir::setCurrent(programDir.path()));
}

// The saved queries and views are read from their folders in the program
// folder, held like it: a folder an earlier version made under a shared
// group (or that all users may write), a folder that is another user's, or
// a link to a folder others may write, is refused and left as it is, since
// what another user put there would be read as the user's own: start-up
// names it and ends. Another user's folder and group can be given only by
// root.
TEST_F(StartUp, TheFoldersOfTheSavedQueriesAndViewsAreTheUsersAlone)
{
    const QString queries = programDir.filePath("Queries");
    const QString views = programDir.filePath("Views");
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    for (const QString& folder : {queries, views})
        ASSERT_TRUE(QDir().mkpath(folder));
    clsQuery mine;
    mine.Name = "Mine";
    mine.View = Local::ResolveLocString(4808);
    mine.SaveToFile(queries + "/Mine.qxq");
    QFile ini(programDir.filePath("VANTERM.INI"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QString("queryfile=" + queries + "/Mine.qxq\r\n").toUtf8());
    ini.close();

    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    ASSERT_EQ(QRY().gcolSavedQueries.Count(), 1);
    EXPECT_EQ(QRY().gcolSavedQueries.Item(1)->Name, "Mine");

    const QString elsewhere = programDir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case {
        const char* name;
        QString folder;
        bool link;
        mode_t mode = 0700;
        uid_t owner = 0; // 0: the user's
        gid_t group = gid_t(-1);
    } cases[] = {
        {"Queries a shared group may write, setgid", queries, false, 02775, 0, GroupWithOthers},
        {"Views all may write", views, false, 0777},
        {"Views a link to a folder all may write", views, true},
        {"Queries another user's", queries, false, 0700, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != gid_t(-1)) && ::geteuid() != 0)
            continue;
        forgetWindows();
        prompt->errors.clear();
        if (c.link) {
            ASSERT_TRUE(QDir(c.folder).removeRecursively());
            ASSERT_TRUE(QFile::link(elsewhere, c.folder));
            ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
        } else {
            ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), c.mode), 0);
        }
        const mode_t before = modeOf(c.link ? elsewhere : c.folder);
        EXPECT_TRUE(ends());
        ASSERT_EQ(prompt->errors.size(), 1);
        EXPECT_EQ(prompt->errors[0].number, VbErr::PermissionDenied);
        const QString named = QDir::toNativeSeparators(c.folder);
        EXPECT_EQ(prompt->errors[0].description,
                  c.link ? Local::ResolveLocString(10925, {"$Folder", named, "$Link", named})
                         : Local::ResolveLocString(10923, {"$Folder", named}));
        EXPECT_EQ(modeOf(c.link ? elsewhere : c.folder), before);
        EXPECT_TRUE(windows.empty());
        if (c.link) {
            ASSERT_TRUE(QFile::remove(c.folder));
            ASSERT_TRUE(QDir().mkpath(c.folder));
            ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
        } else {
            ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), ::geteuid(), ::getegid()), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), 0700), 0);
        }
    }
}

// With a group of the user's own and a umask of 002, every folder the user
// makes may be written by that group: a start folder, a settings file's
// folder and the folders above them so made are the user's own when no one
// else is in the group (root's group, root alone in it, as CI runs the tests).
// So are folders whose access lists name no one but the user and that group,
// with write, for themselves and for what is made in them.
TEST_F(StartUp, FoldersTheUsersOwnGroupMayWriteStart)
{
    const QString above = programDir.filePath("mine");
    const QString start = above + "/start";
    const QString settings = above + "/settings";
    for (const QString& folder : {above, start, settings}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
        ASSERT_EQ(QFileInfo(folder).groupId(), ::getegid());
    }
    const QString ownList = QStringLiteral("u::rwx,u:$ME:rwx,g::rwx,g:$MYGROUP:rwx,m::rwx,o::r-x");
    for (const QString& folder : {start, settings}) {
        ASSERT_TRUE(AccessLists::Set(folder, ownList));
        ASSERT_TRUE(AccessLists::Set(folder, ownList, ACL_TYPE_DEFAULT));
    }
    ASSERT_TRUE(QFile::copy(programDir.filePath("VANTERM.INI"), start + "/VANTERM.INI"));
    ASSERT_TRUE(QFile::copy(programDir.filePath("VANTERM.INI"), settings + "/VANTERM.INI"));
    for (const QString& line : {QString("/u admin /p DEMO"), "/i " + settings + "/VANTERM.INI /u admin /p DEMO"}) {
        SCOPED_TRACE(line.toStdString());
        forgetWindows();
        prompt->errors.clear();
        ASSERT_TRUE(QDir::setCurrent(start));
        commandLine(line);
        EXPECT_FALSE(ends());
        EXPECT_TRUE(prompt->errors.isEmpty());
        EXPECT_EQ(windows.size(), 1u);
        EXPECT_EQ(Settings().gstrProgramDirectory, start);
    }
    ASSERT_TRUE(QDir::setCurrent(programDir.path()));
}

// The per-user settings store is written through a link in its place, and
// its folder made when missing. Where another user could change that folder
// (or make it), a link there may be his, pointing at a file of the user's:
// the store is left unwritten, the error log says why, and start-up goes on
// (nothing reads the store back), also where its access list lets another
// user write. Another user's folder, link or group can
// be given only by root, as CI runs the tests.
TEST_F(StartUp, ASettingsStoreAnotherUserCouldChangeIsLeftUnwritten)
{
    const QString victim = programDir.filePath("private.txt");
    const QString shared = programDir.filePath("shared");
    struct Case {
        const char* name;
        mode_t mode; // of the store's folder "shared/Vantrel"; 0: not there
        uid_t owner; // 0: the user's
        gid_t group; // -1: the user's own
        bool throughConfigHome; // XDG_CONFIG_HOME names "shared", not the tests' own store folder
        const char* list = nullptr; // the access list of the store's folder, as setfacl -m sets it
    } cases[] = {
        {"another user may write it through its access list", 0755, 0, gid_t(-1), false,
         "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"},
        {"all users may write the store's folder", 0777, 0, gid_t(-1), false},
        {"a group with other members may write it", 0770, 0, GroupWithOthers, false},
        {"another user's folder", 0755, 65534, gid_t(-1), false},
        {"another user's folder in the configuration folder", 0755, 65534, gid_t(-1), true},
        {"not there yet, in a folder all users may write", 0, 0, gid_t(-1), false},
    };
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner || c.group != gid_t(-1)) && ::geteuid() != 0)
            continue;
        forgetWindows();
        prompt->errors.clear();
        QFile::remove(cache("VantrelErrors.Log"));
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("mine");
        }
        ASSERT_TRUE(QDir(shared).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString store = shared + "/Vantrel";
        if (c.mode) {
            ASSERT_TRUE(QDir().mkpath(store));
            ASSERT_TRUE(QFile::link(victim, store + "/Vantrel Setup.ini"));
            ASSERT_EQ(::lchown(QFile::encodeName(store + "/Vantrel Setup.ini").constData(),
                               c.owner ? c.owner : ::geteuid(), gid_t(-1)), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), c.mode), 0);
            ASSERT_EQ(::chown(QFile::encodeName(store).constData(), c.owner ? c.owner : ::geteuid(), c.group), 0);
            if (c.list) {
                ASSERT_TRUE(AccessLists::Set(store, QString::fromLatin1(c.list)));
            }
        }
        if (c.throughConfigHome) {
            Registry::SetSettingsFolder({});
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(shared));
        } else {
            Registry::SetSettingsFolder(store);
        }
        ASSERT_EQ(QFileInfo(Registry::SettingsFile("Vantrel Setup")).absolutePath(), store);

        EXPECT_FALSE(ends());
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        Registry::SetSettingsFolder(programDir.filePath("settings"));
        EXPECT_TRUE(prompt->errors.isEmpty());
        EXPECT_EQ(windows.size(), 1u);
        QFile target(victim);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), "mine");
        EXPECT_EQ(QFileInfo::exists(store), c.mode != 0);
        const QString folder = c.mode ? store : shared;
        QFile log(cache("VantrelErrors.Log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromLatin1(log.readAll());
        EXPECT_TRUE(logged.contains(
            "Error 70: " + Local::ResolveLocString(10380, {"$Key", "Program Directory", "$File",
                                                           QDir::toNativeSeparators(store + "/Vantrel Setup.ini"),
                                                           "$Folder", QDir::toNativeSeparators(folder)})))
            << logged.toStdString();
        EXPECT_TRUE(logged.contains("Vantrelwc:Main Registry:SaveSetting ")) << logged.toStdString();
    }
}

TEST_F(StartUp, OfflineOpensFromTheCache)
{
    EXPECT_FALSE(ends());
    forgetWindows();
    server->stop();
    dialog.offline = true;
    EXPECT_FALSE(ends());
    EXPECT_EQ(RunState().gstrConnectionState, "Offline");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(prompt->errors.isEmpty());
    server->start();
}

TEST_F(StartUp, OfflineWithoutACacheEnds)
{
    dialog.offline = true;
    EXPECT_TRUE(ends());
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_EQ(prompt->errors[0].number, 9007);
}

// Server failures during the first refresh and what start-up makes of them.
TEST_F(StartUp, ServerFailuresOfTheFirstRefresh)
{
    struct Case {
        const char* fault;
        bool ends;
        QString shown; // the start of the box's text, or "error" for the error window
    } cases[] = {
        {"function=GetFileDate&kind=error&arg=9023%20Updating&count=1", true, Local::ResolveLocString(10000)},
        {"function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20Vantrel%20Database%20File%20vantrel.key&count=1", true,
         Local::ResolveLocString(10012)},
        {"function=GetFileDate&kind=empty&count=6", true,
         "Vantrel is having trouble communicating with the server. This error may be caused by your system's proxy and "
         "certificate settings or a bad internet connection. See Help for more information."},
        {"function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20reports.cfg&after=1&count=1", false, "error"},
    };
    for (const auto& c : cases) {
        server->clearFaults();
        server->injectFault(QString::fromLatin1(c.fault));
        QFile::remove(cache("vantrel.key"));
        forgetWindows();
        prompt->asked.clear();
        prompt->errors.clear();
        EXPECT_EQ(ends(), c.ends) << c.fault;
        if (c.shown == "error") {
            ASSERT_EQ(prompt->errors.size(), 1) << c.fault;
            EXPECT_EQ(prompt->errors[0].number, 9024);
            EXPECT_EQ(windows.size(), 1u) << "start-up goes on";
        } else {
            ASSERT_FALSE(prompt->asked.isEmpty()) << c.fault;
            EXPECT_TRUE(prompt->asked[0].text.startsWith(c.shown)) << c.fault << ": " << prompt->asked[0].text.toStdString();
        }
    }
}

TEST_F(StartUp, UserWithoutAccessPicksAnotherProjectOrEnds)
{
    changeServerKeyFile([](KeyState& s) {
        auto user = std::make_shared<clsUser>();
        user->Name = QStringLiteral("visitor");
        s.gcolUsers->Add(user, user->Name);
    });
    // Only alice may open DEMO.
    UserPrivilegesList list;
    auto alice = std::make_shared<clsUserPrivileges>();
    alice->Name = QStringLiteral("alice");
    list.Add(alice, alice->Name);
    KEY::WritePrivilegeFile(server->dataPath("DEMO\\UserPrivileges.key"), list);
    commandLine("/u visitor /p DEMO");
    EXPECT_TRUE(ends());
    EXPECT_TRUE(asked(5360, {"$ProjectName", KEY::GetProjectName("DEMO")}));
    EXPECT_EQ(pickerShown, 1);
    QFile ini(programDir.filePath("VANTERM.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("project=\r\n")) << "the remembered project is cleared";
}

// A cached database that fails its check is moved aside, replacing an older
// copy moved aside before, and made again.
TEST_F(StartUp, DamagedCachedDatabaseIsMadeAgain)
{
    ASSERT_FALSE(ends());
    const QString mdb = cache("DEMO/DEMO.mdb");
    for (const QString& path : {mdb, mdb + ".old"}) {
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(path.endsWith(".old") ? "an older copy" : "this is no database");
    }
    KELD::OpenProject("Demo", "DEMO");
    EXPECT_TRUE(KELD::VerifyCacheDb(mdb));
    QFile old(mdb + ".old");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "this is no database");
    EXPECT_EQ(windows.size(), 2u);
    EXPECT_TRUE(prompt->errors.isEmpty());
}

// The disk of the cache has no room left at a start offline: the cached
// database, which may be sound, is neither moved aside nor made again, and
// the user is told why, naming it; with room again, the next start shows the
// reports it holds.
TEST_F(StartUp, AFullDiskLeavesTheCacheForTheNextStart)
{
    ASSERT_FALSE(ends());
    const QString mdb = cache("DEMO/DEMO.mdb");
    const auto reportsCached = [&] {
        ProjectDbConnection c(mdb, dbReadShared);
        QSqlQuery q(c.db());
        return q.exec("SELECT COUNT(*) FROM [Problem Reports]") && q.next() ? q.value(0).toInt() : -1;
    };
    const int reports = reportsCached();
    ASSERT_GT(reports, 0);
    forgetWindows();
    server->stop();
    dialog.offline = true;
    {
        // Room for the settings, none for what the engine needs to read.
        const FileSizeLimit full(16 * 1024);
        ends();
    }
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_TRUE(prompt->errors[0].description.startsWith(DbErr::CannotRead(mdb, {}).section(u':', 0, 0)))
        << prompt->errors[0].description;
    EXPECT_FALSE(QFileInfo::exists(mdb + ".old"));
    EXPECT_EQ(reportsCached(), reports);

    forgetWindows();
    prompt->errors.clear();
    EXPECT_FALSE(ends());
    EXPECT_TRUE(prompt->errors.isEmpty());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(reportsCached(), reports);
    server->start();
}

// A report of the start-up project that the client cannot read (a date no
// client writes, left by a peer or a hand edit on the server) costs neither
// the project nor the program: the other reports are brought, and the user
// is told of the one left out.
TEST_F(StartUp, AReportTheClientCannotReadCostsNeitherTheProjectNorTheProgram)
{
    StoredReports::Edit(*server, {{"DEMO", 7, "<CustomField name=\"DueDate\"",
                                   "<CustomField name=\"DueDate\" type=\"Date\">#2024-13-45 00:00:00#</CustomField>"}});
    settingsLine("vantrel_asp=" + server->serverAddress().toLatin1());
    EXPECT_FALSE(ends());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->queried.size(), 2);
    EXPECT_TRUE(prompt->errors.isEmpty());
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_TRUE(asked(7240, {"$ProjectName", "Demo", "$QxNumbers", "7"}));
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(7241));
    EXPECT_TRUE(ProgramEnd::Running());
    EXPECT_EQ(endRequests, 0);
    EXPECT_EQ(ClientSubs::GetProblemReport(8, *windows[0]->project)->Number, 8);
    EXPECT_NE(errorOf([&] { ClientSubs::GetProblemReport(7, *windows[0]->project); }), 0);
}

// The server cannot access the project's files: told here, no error for the
// caller, and the remembered project is cleared.
TEST_F(StartUp, ProjectTheServerCannotAccess)
{
    ASSERT_FALSE(ends());
    server->injectFault("function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20Vantrel%20Database%20File%20DEMO%5CDEMO.cfg");
    prompt->asked.clear();
    EXPECT_NO_THROW(KELD::OpenProject("Demo", "DEMO"));
    EXPECT_TRUE(asked(10008, {"$ProjectName", "Demo"}));
    EXPECT_EQ(Settings().gstrProjectSubdir, "");
    QFile ini(programDir.filePath("VANTERM.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("project=\r\n"));
}

TEST_F(StartUp, CachedDatabaseCheck)
{
    ASSERT_FALSE(ends());
    EXPECT_TRUE(KELD::VerifyCacheDb(cache("DEMO/DEMO.mdb")));
    EXPECT_FALSE(KELD::VerifyCacheDb(cache("DEMO/none.mdb")));
    QFile text(cache("DEMO/text.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    EXPECT_FALSE(KELD::VerifyCacheDb(text.fileName()));
    {
        ProjectDbConnection other(cache("DEMO/other.mdb"), dbReadWriteShared, true);
        QSqlQuery(other.db()).exec("CREATE TABLE [Other] ([x] INTEGER)");
    }
    EXPECT_FALSE(KELD::VerifyCacheDb(cache("DEMO/other.mdb"))) << "no users table";
}

} // namespace
