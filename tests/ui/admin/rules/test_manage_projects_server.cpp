#include "AdminServerFixture.h"

#include "cache/clsProjectDB.h"
#include "core/InetReservation.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/ServerLocks.h"
#include "ui/admin/rules/ManageProjectsModel.h"
#include "ui/admin/rules/ProjectLists.h"
#include "ui/admin/rules/SelectProjectModel.h"
#include "tests/support/LongFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>

namespace {

using fixtures::AdminServer;
using fixtures::Client;

// The Manage Projects dialog of an administrator working in DEMO, opened as
// the list window opens it: the system configuration locked, then read.
class ManageProjects : public AdminServer {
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
        dialog = std::make_unique<ManageProjectsModel>();
        dialog->ParentProject = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
        dialog->OpenProject = [this](const QString& name, const QString& subdir) { opened << name + u';' + subdir; };
        dialog->Form_Load();
    }
    void closeDialog()
    {
        dialog.reset();
        lock.Release();
    }
    void select(const QString& name)
    {
        dialog->ReselectItemInProjectList(name);
        ASSERT_EQ(dialog->mstrSelectedProjectName, name);
    }
    void add(const QString& name, const QString& subdir)
    {
        dialog->txtProjectName = name;
        dialog->txtProjectDir = subdir;
        dialog->cmdAdd_Click();
    }
    QStringList gridNames() const
    {
        QStringList names;
        for (qint32 r = 1; r < dialog->VSFlexGridProjects.Rows(); ++r)
            names << dialog->VSFlexGridProjects.TextMatrix(r, 0);
        return names;
    }
    bool cacheHas(const QString& name) const { return QFileInfo::exists(Paths::Resolve(Settings().gstrDatabaseHome, name)); }
    bool serverHas(const QString& name) const { return QFileInfo::exists(server->dataPath(name)); }

    ServerFileLock lock;
    std::unique_ptr<ManageProjectsModel> dialog;
    QStringList opened;
};

TEST_F(ManageProjects, LoadListsTheProjectsSortedWithNothingSelected)
{
    EXPECT_EQ(gridNames(), QStringList({"Demo", "Project 2"}));
    EXPECT_EQ(dialog->VSFlexGridProjects.Row(), -1);
    EXPECT_FALSE(dialog->Enabled.cmdOpen || dialog->Enabled.cmdSetup || dialog->Enabled.cmdManageUsers ||
                 dialog->Enabled.cmdDelete || dialog->Enabled.cmdRename);
    EXPECT_FALSE(dialog->Enabled.cmdRestore) << "nothing is deleted yet";

    // Down with nothing highlighted selects the first project; Up on it stays.
    dialog->VSFlexGridProjects_KeyDown(40);
    EXPECT_EQ(dialog->mstrSelectedProjectName, "Demo");
    dialog->VSFlexGridProjects_KeyDown(38);
    EXPECT_EQ(dialog->mstrSelectedProjectName, "Demo");
    dialog->VSFlexGridProjects_KeyDown(40);
    dialog->VSFlexGridProjects_KeyDown(40);
    EXPECT_EQ(dialog->mstrSelectedProjectSubdir, "PROJ2");
    EXPECT_TRUE(dialog->Enabled.cmdRename);

    // A click that leaves no project row (the header) clears the selection.
    dialog->VSFlexGridProjects.setRow(-1);
    dialog->VSFlexGridProjects_Click();
    EXPECT_TRUE(dialog->mstrSelectedProjectSubdir.isEmpty());
    EXPECT_FALSE(dialog->Enabled.cmdOpen);
}

// A new project is made on the server from the open one, prepared in the
// cache, listed, saved and uploaded; a second client then finds it in its
// picker and opens it.
TEST_F(ManageProjects, AddedProjectOpensFromASecondClient)
{
    add("  Widgets  ", " WIDG ");
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    EXPECT_TRUE(asked(3145));
    EXPECT_TRUE(serverHas("WIDG\\WIDG.cfg"));
    EXPECT_TRUE(cacheHas("WIDG\\WIDG.cfg"));
    EXPECT_TRUE(cacheHas("WIDG\\WIDG.mdb"));
    EXPECT_TRUE(cacheHas("WIDG\\Attachments"));
    EXPECT_EQ(gridNames(), QStringList({"Demo", "Project 2", "Widgets"}));
    EXPECT_EQ(dialog->mstrSelectedProjectSubdir, "WIDG");
    EXPECT_TRUE(dialog->Enabled.cmdOpen && dialog->Enabled.cmdRename && dialog->Enabled.cmdDelete);
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo;DEMO", "Project 2;PROJ2", "Widgets;WIDG"}));
    // The boxes keep their texts; the same again is refused as a duplicate.
    prompt->asked.clear();
    add("Widgets", "WIDG2");
    EXPECT_TRUE(asked(3116));
    closeDialog();
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success") << "the lock is free once the dialog is closed";
    unlock("vantrel.key");

    Client bob{QStringLiteral("bob")};
    become(bob);
    SelectProjectModel picker;
    picker.Form_Load();
    EXPECT_FALSE(picker.optListAllProjectsEnabled);
    ASSERT_NE(picker.VSFlexGridProjects.FindRow("Widgets", 1, 0, true), -1);
    picker.ChooseRow(picker.VSFlexGridProjects.FindRow("Widgets", 1, 0, true));
    ASSERT_TRUE(picker.cmdOk_Click());
    KELD::OpenProject(picker.ProjectName, picker.ProjectSubdir);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows.front()->project->Subdir(), "WIDG");
    EXPECT_EQ(windows.front()->project->Name, "Widgets");
    EXPECT_TRUE(cacheHas("WIDG\\WIDG.mdb"));
}

// The server holds the files of a deleted project: Add lists it under the new
// name after asking, and takes it off the deleted list.
TEST_F(ManageProjects, AddListsAProjectPresentOnTheServer)
{
    select("Project 2");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    ASSERT_TRUE(KEY::State().gcolDeletedProjects->Exists("PROJ2"));
    EXPECT_TRUE(dialog->Enabled.cmdRestore);

    prompt->asked.clear();
    prompt->msgBoxAnswers = {Vb::vbNo};
    add("Second", "proj2");
    EXPECT_TRUE(asked(3120, {"$ProjectSubDir", "proj2"}));
    EXPECT_EQ(gridNames(), QStringList({"Demo"})) << "No changes nothing";

    prompt->msgBoxAnswers = {Vb::vbYes};
    add("Second", "PROJ2");
    EXPECT_EQ(gridNames(), QStringList({"Demo", "Second"}));
    EXPECT_EQ(dialog->mstrSelectedProjectName, "Second");
    EXPECT_TRUE(KEY::State().gcolDeletedProjects->isEmpty());
    EXPECT_FALSE(dialog->Enabled.cmdRestore);
    const KeyState onServer = serverConfiguration();
    EXPECT_EQ(projectLines(onServer.gcolProjects), QStringList({"Demo;DEMO", "Second;PROJ2"}));
    EXPECT_TRUE(onServer.gcolDeletedProjects->isEmpty());
    EXPECT_FALSE(cacheHas("PROJ2\\PROJ2.mdb")) << "nothing is made in the cache for a listed project";
}

// Listed again under its subdirectory in other letters ("proj2" for PROJ2,
// whose folder the cache already has), the project is the same project in
// the cache too: it opens on one configuration file and one database.
TEST_F(ManageProjects, AProjectListedAgainInOtherLettersOpens)
{
    select("Project 2");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    ASSERT_TRUE(cacheHas("PROJ2")) << "the deletion's privilege check made the folder";
    prompt->msgBoxAnswers = {Vb::vbYes};
    add("Old P2", "proj2");
    ASSERT_TRUE(asked(3120, {"$ProjectSubDir", "proj2"}));
    dialog->OpenProject = [](const QString& name, const QString& subdir) { KELD::OpenProject(name, subdir); };
    select("Old P2");
    EXPECT_TRUE(dialog->cmdOpen_Click());
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    ASSERT_EQ(windows.size(), 1u);
    const auto& project = windows.front()->project;
    EXPECT_EQ(project->Name, "Old P2");
    EXPECT_TRUE(QFileInfo::exists(project->MdbPathname()));
    const QDir folder(Paths::Resolve(Settings().gstrDatabaseHome, QStringLiteral("PROJ2")));
    EXPECT_EQ(folder.entryList({"*.cfg"}, QDir::Files).size(), 1) << folder.entryList().join(' ').toStdString();
    EXPECT_EQ(folder.entryList({"*.mdb"}, QDir::Files).size(), 1) << folder.entryList().join(' ').toStdString();
    clsProjectDB db;
    db.OpenDb(project->MdbPathname(), dbReadShared);
    EXPECT_EQ(db.LastQxNumber(), 5) << "the synchronisation filled the database the list reads";
    db.CloseDb();
}

TEST_F(ManageProjects, AddChecksItsInputsInOrder)
{
    struct Case {
        const char* name;
        const char* subdir;
        qint32 text;
        ManageProjectsModel::Focus focus;
    } cases[] = {
        {"", "", 3114, ManageProjectsModel::Focus::ProjectName},
        {"  ", "X", 3114, ManageProjectsModel::Focus::ProjectName},
        {"demo", "X", 3116, ManageProjectsModel::Focus::ProjectName},
        {"New", "proj2", 3118, ManageProjectsModel::Focus::ProjectDir},
        {"New", " ", 3119, ManageProjectsModel::Focus::ProjectDir},
        {"A&B", "AB", 3146, ManageProjectsModel::Focus::ProjectName},
        {"AB", "A=B", 3146, ManageProjectsModel::Focus::ProjectDir},
    };
    for (const auto& c : cases) {
        prompt->asked.clear();
        add(c.name, c.subdir);
        ASSERT_EQ(prompt->asked.size(), 1) << c.name << "/" << c.subdir;
        EXPECT_TRUE(prompt->asked.front().text.startsWith(Local::ResolveLocString(c.text).left(20))) << c.name;
        EXPECT_EQ(dialog->FocusWanted, c.focus) << c.name;
        EXPECT_EQ(gridNames().size(), 2) << c.name;
    }
}

// A subdirectory whose database the engine could not open in the cache
// folder (its path too long) is refused before the server makes the project,
// which would otherwise stand there with no list naming it.
TEST_F(ManageProjects, ASubdirectoryTooLongForTheCacheFolderIsRefusedFirst)
{
    const QString subdir = QStringLiteral("Widgets of the second assembly line in the north building 2025-6");
    ASSERT_EQ(subdir.size(), 64); // the most the dialog takes
    // The engine's full form of the longest path: the database being built, with its journal.
    const QString home = LongFolder(current->dir.path(), 400);
    Settings().gstrDatabaseHome = home;
    const qsizetype below = QByteArray("/" + subdir.toLatin1() + "/" + subdir.toLatin1() + ".mdb.creating-journal").size();
    add(QStringLiteral("Widgets"), subdir);
    EXPECT_TRUE(asked(10632, {"$Folder", home, "$Project", subdir, "$Length", QString::number(400 + below), "$Limit",
                              "512", "$Most", QString::number(512 - below), "$File", INIT::VantermIniFilename()}))
        << (prompt->asked.isEmpty() ? std::string() : prompt->asked.back().text.toStdString());
    EXPECT_EQ(dialog->FocusWanted, ManageProjectsModel::Focus::ProjectDir);
    EXPECT_EQ(gridNames().size(), 2);
    EXPECT_FALSE(serverHas(subdir)) << "nothing made on the server";
    // Nothing but the mark this run holds while it runs, and its store of owed work.
    const QStringList left = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.filter(QRegularExpression(QStringLiteral("^OwedWork\\.([0-9a-f]{16}\\.running|db(-wal|-shm)?)$"))) == left)
        << "nor in the cache: " << left.join(u' ').toStdString();
}

// Subdirectories that would reach outside their folder, or name another
// project's files, never reach the server or the cache.
TEST_F(ManageProjects, HostileSubdirectoriesAreRefused)
{
    const QString hostile[] = {"a\\b", "a/b", ".", "..", "..\\..\\etc", "x\ty", "x\r\ny", "C:", "a|b", "a*"};
    const auto folders = [](const QString& dir) { return QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    const QStringList serverFolders = folders(server->dataDir());
    const QStringList cacheFolders = folders(Settings().gstrDatabaseHome);
    for (const QString& subdir : hostile) {
        prompt->asked.clear();
        add(QStringLiteral("Hostile"), subdir);
        ASSERT_EQ(prompt->asked.size(), 1) << subdir.toStdString();
        EXPECT_EQ(prompt->asked.front().title, Local::ResolveLocString(4520)) << subdir.toStdString();
        EXPECT_EQ(dialog->FocusWanted, ManageProjectsModel::Focus::ProjectDir);
    }
    EXPECT_EQ(gridNames().size(), 2);
    EXPECT_EQ(folders(server->dataDir()), serverFolders) << "no folder made on the server";
    EXPECT_EQ(folders(Settings().gstrDatabaseHome), cacheFolders) << "nor in the cache";

    // A name with a line break would split its line of the system configuration.
    prompt->asked.clear();
    add(QStringLiteral("Two\nLines"), QStringLiteral("TWO"));
    EXPECT_TRUE(asked(3163));
}

// Entries of the server's system configuration whose subdirectory cannot
// name a folder are left out, with a message, before they become paths or
// server names.
TEST_F(ManageProjects, HostileEntriesOfTheSystemConfigurationAreLeftOut)
{
    for (const auto& [name, subdir, deleted] : {std::tuple{"Evil", "..\\..\\outside", false}, std::tuple{"Worse", "PROJ2\\x", true}}) {
        auto item = std::make_shared<clsProjectItem>();
        item->Name = QString::fromLatin1(name);
        item->Subdir = QString::fromLatin1(subdir);
        (deleted ? KEY::State().gcolDeletedProjects : KEY::State().gcolProjects)->Add(item, item->Subdir);
    }
    SharedFileEdits::SaveSystemConfiguration();
    closeDialog();

    Client bob{QStringLiteral("bob")};
    become(bob);
    ASSERT_EQ(KEY::State().gcolProjects->Count(), 3);
    prompt->asked.clear();
    SelectProjectModel picker;
    picker.Form_Load();
    EXPECT_EQ(picker.VSFlexGridProjects.FindRow("Evil", 1, 0, true), -1);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_TRUE(prompt->asked.front().text.contains("..\\..\\outside"));
    picker.ListAllProjects();
    EXPECT_EQ(prompt->asked.size(), 1) << "named once per showing";

    become(admin);
    server->clearFaults();
    prompt->asked.clear();
    openDialog();
    EXPECT_EQ(gridNames(), QStringList({"Demo", "Project 2"}));
    // The clean-up asks the server nothing about the hostile deleted entry and keeps it.
    server->injectFault("function=GetFileSize&kind=error&arg=70%20Asked%20about%20a%20hostile%20name");
    prompt->asked.clear();
    ProjectLists::CleanupDeletedProjectsList();
    EXPECT_TRUE(KEY::State().gcolDeletedProjects->Exists("PROJ2\\x"));
    EXPECT_EQ(prompt->asked.size(), 1);
    server->clearFaults();
    // The first change rewrites the project list without the hostile entry.
    select("Project 2");
    prompt->inputAnswers = {QStringLiteral("Project Two")};
    dialog->cmdRename_Click();
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo;DEMO", "Project Two;PROJ2"}));
}

TEST_F(ManageProjects, Rename)
{
    select("Project 2");
    struct Case {
        std::optional<QString> answer;
        qint32 refusal; // 0: accepted
        const char* nameAfter;
    } cases[] = {
        {QStringLiteral("  Second Project  "), 0, "Second Project"},
        {QStringLiteral("SECOND project"), 0, "SECOND project"},
        {QStringLiteral("demo"), 3116, "SECOND project"},
        {QStringLiteral("R&D"), 3146, "SECOND project"},
        {QStringLiteral("a=b"), 3146, "SECOND project"},
        {QStringLiteral("   "), -1, "SECOND project"},
        {std::nullopt, -1, "SECOND project"},
    };
    for (const auto& c : cases) {
        prompt->asked.clear();
        prompt->inputAnswers = {c.answer};
        dialog->cmdRename_Click();
        if (c.refusal > 0) {
            EXPECT_TRUE(prompt->asked.back().text.startsWith(Local::ResolveLocString(c.refusal).left(20)))
                << c.answer.value_or("<cancel>").toStdString();
        } else if (c.refusal < 0) {
            EXPECT_EQ(prompt->asked.size(), 1) << "only the input box";
        }
        EXPECT_EQ(dialog->mstrSelectedProjectName, c.nameAfter);
        EXPECT_EQ(dialog->VSFlexGridProjects.TextMatrix(2, 0), c.nameAfter) << "the row keeps its place";
        EXPECT_EQ(KEY::GetProjectName("PROJ2"), c.nameAfter);
    }
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo;DEMO", "SECOND project;PROJ2"}));
    EXPECT_TRUE(prompt->errors.isEmpty());
}

// A swap the server refuses is an error the dialog shows; the change stays
// in the dialog and is saved with the next change.
TEST_F(ManageProjects, RefusedReplaceIsShownAndTheChangeKept)
{
    select("Project 2");
    server->injectFault("function=ReplaceFile&kind=error&arg=70%20Permission%20denied&count=1");
    prompt->inputAnswers = {QStringLiteral("Renamed")};
    dialog->cmdRename_Click();
    EXPECT_TRUE(messages().contains(Local::ResolveLocString(7223, {"$FileName", "vantrel.key"}) + "\r\n\r\nError 70   Permission denied"))
        << messages().join(" | ").toStdString();
    EXPECT_EQ(dialog->VSFlexGridProjects.TextMatrix(2, 0), "Renamed");
    EXPECT_EQ(ClientSubs::GetDbFileDate("vantrel.key"), 0) << "the cached copy is fetched again at its next refresh";
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo;DEMO", "Project 2;PROJ2"}));

    select("Demo");
    prompt->inputAnswers = {QStringLiteral("Demo Project")};
    dialog->cmdRename_Click();
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo Project;DEMO", "Renamed;PROJ2"}));
}

// A lost answer to the swap: the change may be on the server. The window
// has no OK, so the user is asked to choose the command again, which saves
// it whether or not the first swap was carried out.
TEST_F(ManageProjects, ALostReplaceAnswerAsksForTheCommandAgain)
{
    select("Project 2");
    server->injectFault("function=ReplaceFile&kind=drop&when=after&count=1");
    prompt->inputAnswers = {QStringLiteral("Renamed")};
    dialog->cmdRename_Click();
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_TRUE(prompt->errors[0].description.startsWith(Local::ResolveLocString(9980, {"$FileName", "vantrel.key"})))
        << prompt->errors[0].description.toStdString();
    EXPECT_FALSE(prompt->errors[0].description.contains(QStringLiteral("press OK")));
    EXPECT_EQ(dialog->VSFlexGridProjects.TextMatrix(2, 0), "Renamed");

    prompt->inputAnswers = {QStringLiteral("Renamed")};
    dialog->cmdRename_Click();
    EXPECT_EQ(prompt->errors.size(), 1);
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo;DEMO", "Renamed;PROJ2"}));
}

TEST_F(ManageProjects, DeleteAndRestore)
{
    // The project open in the window that opened the dialog stays.
    select("Demo");
    dialog->cmdDelete_Click();
    EXPECT_TRUE(asked(3127));
    EXPECT_EQ(dialog->FocusWanted, ManageProjectsModel::Focus::List);

    select("Project 2");
    prompt->asked.clear();
    prompt->msgBoxAnswers = {Vb::vbNo};
    dialog->cmdDelete_Click();
    ASSERT_FALSE(prompt->asked.isEmpty());
    EXPECT_TRUE(prompt->asked.back().text.endsWith("\r\"Project 2\"")) << "the name in quotes on its own line";
    EXPECT_EQ(gridNames().size(), 2);

    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    EXPECT_EQ(gridNames(), QStringList({"Demo"}));
    EXPECT_TRUE(dialog->mstrSelectedProjectSubdir.isEmpty());
    EXPECT_FALSE(dialog->Enabled.cmdDelete);
    EXPECT_TRUE(dialog->Enabled.cmdRestore);
    KeyState onServer = serverConfiguration();
    EXPECT_EQ(projectLines(onServer.gcolDeletedProjects), QStringList({"Project 2;PROJ2"}));
    EXPECT_TRUE(serverHas("PROJ2\\PROJ2.mdb")) << "no file is deleted";

    // Restoring under a name given meanwhile to an active project is refused.
    prompt->inputAnswers = {QStringLiteral("Project 2")};
    select("Demo");
    dialog->cmdRename_Click();
    prompt->asked.clear();
    dialog->RestoreProject("Project 2", "PROJ2");
    EXPECT_TRUE(asked(3116));
    EXPECT_TRUE(KEY::State().gcolDeletedProjects->Exists("PROJ2"));
    EXPECT_TRUE(dialog->Enabled.cmdRestore);

    prompt->inputAnswers = {QStringLiteral("Demo")};
    select("Project 2");
    dialog->cmdRename_Click();
    AdminGridRows restoreList;
    dialog->LoadRestoreList(restoreList);
    ASSERT_EQ(restoreList.Rows(), 2);
    EXPECT_EQ(restoreList.Row(), -1);
    dialog->RestoreProject(restoreList.TextMatrix(1, 0), restoreList.TextMatrix(1, 1));
    EXPECT_EQ(gridNames(), QStringList({"Demo", "Project 2"}));
    EXPECT_EQ(dialog->mstrSelectedProjectName, "Project 2");
    EXPECT_FALSE(dialog->Enabled.cmdRestore);
    onServer = serverConfiguration();
    EXPECT_EQ(projectLines(onServer.gcolProjects), QStringList({"Demo;DEMO", "Project 2;PROJ2"}));
    EXPECT_TRUE(onServer.gcolDeletedProjects->isEmpty());
}

// Two projects may show one name (names typed before the code page was kept
// both came back "??"): the commands act on the row the user chose.
TEST_F(ManageProjects, TheChosenRowIsTheSelectedProject)
{
    for (qint32 r = 1; r < dialog->VSFlexGridProjects.Rows(); ++r)
        dialog->VSFlexGridProjects.setTextMatrix(r, 0, QStringLiteral("??"));
    dialog->UpdateProjectListCollection();
    const qint32 second = dialog->VSFlexGridProjects.FindRow(QStringLiteral("PROJ2"), 1, 1, true);
    ASSERT_GE(second, 1);

    for (const bool byKey : {false, true}) {
        if (byKey) {
            dialog->VSFlexGridProjects.setRow(second == 1 ? 2 : 1);
            dialog->VSFlexGridProjects_KeyDown(second == 1 ? 38 : 40);
        } else {
            dialog->VSFlexGridProjects.setRow(second);
            dialog->VSFlexGridProjects_Click();
        }
        EXPECT_EQ(dialog->VSFlexGridProjects.Row(), second) << byKey;
        EXPECT_EQ(dialog->mstrSelectedProjectSubdir, QStringLiteral("PROJ2")) << byKey;
    }

    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    EXPECT_FALSE(asked(3127)) << "not the project of the window";
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"??;DEMO"}));
    EXPECT_EQ(projectLines(serverConfiguration().gcolDeletedProjects), QStringList({"??;PROJ2"}));
}

// A subdirectory already on the deleted list keeps its older entry and name.
TEST_F(ManageProjects, DeletingAProjectAlreadyOnTheDeletedListKeepsTheOlderEntry)
{
    auto older = std::make_shared<clsProjectItem>();
    older->Name = QStringLiteral("Project Two of old");
    older->Subdir = QStringLiteral("proj2");
    KEY::State().gcolDeletedProjects->Add(older, older->Subdir);
    select("Project 2");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    EXPECT_EQ(gridNames(), QStringList({"Demo"}));
    EXPECT_EQ(projectLines(KEY::State().gcolDeletedProjects), QStringList({"Project Two of old;proj2"}));
    EXPECT_EQ(projectLines(serverConfiguration().gcolDeletedProjects), QStringList({"Project Two of old;proj2"}));
}

TEST_F(ManageProjects, RestoringAProjectWhoseDatabaseIsGoneDropsIt)
{
    select("Project 2");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    ASSERT_TRUE(QFile::remove(server->dataPath("PROJ2\\PROJ2.mdb")));
    prompt->asked.clear();
    dialog->RestoreProject("Project 2", "PROJ2");
    EXPECT_TRUE(asked(5802, {"$MdbPathname", "PROJ2\\PROJ2.mdb"}));
    EXPECT_EQ(gridNames(), QStringList({"Demo"}));
    EXPECT_TRUE(KEY::State().gcolDeletedProjects->isEmpty());
    EXPECT_FALSE(dialog->Enabled.cmdRestore);
    EXPECT_TRUE(serverConfiguration().gcolDeletedProjects->isEmpty());
}

// Two administrators: the second waits for the first's lock, and then starts
// from the first one's saved list rather than overwriting it.
TEST_F(ManageProjects, TwoAdministratorsNeverOverwriteEachOther)
{
    closeDialog();
    grantSetup(QStringLiteral("carol"));
    Client carol{QStringLiteral("carol")};
    become(carol); // reads the list as it is now: Demo and Project 2
    become(admin);
    openDialog();
    add("Alpha", "ALPHA");
    ASSERT_TRUE(asked(3145));

    become(carol);
    prompt->asked.clear();
    prompt->msgBoxAnswers = {Vb::vbAbort};
    {
        ServerFileLock refused = SharedFileEdits::LockAndReadSystemConfiguration();
        EXPECT_FALSE(refused.Held());
    }
    ASSERT_FALSE(prompt->asked.isEmpty());
    EXPECT_TRUE(prompt->asked.front().text.contains("admin")) << "the prompt names the holder";
    EXPECT_EQ(KEY::State().gcolProjects->Count(), 2) << "nothing read without the lock";

    become(admin);
    closeDialog();

    become(carol);
    ServerFileLock carolsLock = SharedFileEdits::LockAndReadSystemConfiguration();
    ASSERT_TRUE(carolsLock.Held());
    EXPECT_TRUE(KEY::ProjectExists("ALPHA")) << "read after the lock: the other administrator's project is there";
    ManageProjectsModel carolsDialog;
    carolsDialog.ParentProject = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
    carolsDialog.Form_Load();
    carolsDialog.ReselectItemInProjectList("Demo");
    prompt->inputAnswers = {QStringLiteral("Carol's")};
    carolsDialog.cmdRename_Click();
    carolsLock.Release();
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects),
              QStringList({"Alpha;ALPHA", "Carol's;DEMO", "Project 2;PROJ2"}));
}

// The lock is given back on every way out: here the refresh after it fails.
TEST_F(ManageProjects, LockIsGivenBackWhenTheRefreshFails)
{
    closeDialog();
    server->injectFault("function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20Vantrel%20Database%20File%20vantrel.key");
    EXPECT_EQ(errorOf([] { SharedFileEdits::LockAndReadSystemConfiguration(); }), ProgramErrorNumbers::CantAccessFile);
    server->clearFaults();
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    unlock("vantrel.key");
    EXPECT_EQ(RunState().gintInetInUse, 0) << "the transport reservation is given back too";

    // A busy transport: the user is asked to try again and nothing is locked.
    RunState().gintInetInUse = 1;
    prompt->asked.clear();
    EXPECT_FALSE(SharedFileEdits::LockAndReadSystemConfiguration().Held());
    EXPECT_TRUE(asked(3143));
    EXPECT_EQ(RunState().gintInetInUse, 1) << "another's reservation stays";
    EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
    RunState().gintInetInUse = 0;
}

// A transfer still under way when Open or Setup asks the server: the user is
// told to try again under the connection state, and whatever holds the
// transfer is not asked to stop.
TEST_F(ManageProjects, ATransferUnderWayIsAnsweredWithTryAgain)
{
    select("Demo");
    QStringList configured;
    dialog->ConfigureProject = [&](const QString& subdir, const QString&) { configured << subdir; };
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Setup");
        server->injectFault("function=GetVersion&kind=delay&arg=5000&count=1");
        InetTransfer& inet = InetComm::Inet();
        inet.Execute(clsWebInterface::RequestUrl(QStringLiteral("GetVersion")), "GET");
        ASSERT_TRUE(inet.StillExecuting());
        prompt->asked.clear();
        if (open) {
            EXPECT_FALSE(dialog->cmdOpen_Click());
        } else
            dialog->cmdSetup_Click();
        inet.Abort();
        server->clearFaults();
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        ASSERT_EQ(prompt->asked.size(), 1);
        EXPECT_EQ(prompt->asked[0].text, Local::ResolveLocString(3143));
        EXPECT_EQ(prompt->asked[0].title, RunState().gstrConnectionState);
        EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation);
        EXPECT_FALSE(RunState().gblnStopUpdate);
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(configured.isEmpty());
}

TEST_F(ManageProjects, NewProjectRepliesThatAreNoSuccess)
{
    struct Case {
        const char* rule;
        bool disconnected;
        qint32 error;
    } cases[] = {
        {"function=NewProject&kind=html&arg=500&count=1", false, ProgramErrorNumbers::NewProjectRefused},
        {"function=NewProject&kind=error&arg=58%20exists&count=1", false, ProgramErrorNumbers::NewProjectRefused},
        {"function=NewProject&kind=empty&count=6", true, 0},
        // Made on the server, its answer lost: listed by a later Add.
        {"function=NewProject&kind=drop&when=after&count=1", true, 0},
    };
    for (const auto& c : cases) {
        RunState().gstrConnectionState = ConnectionStates::Connected;
        prompt->errors.clear();
        prompt->asked.clear();
        server->injectFault(c.rule);
        add("Gamma", "GAMMA");
        server->clearFaults();
        EXPECT_EQ(gridNames().size(), 2) << c.rule;
        EXPECT_FALSE(cacheHas("GAMMA")) << c.rule;
        EXPECT_FALSE(asked(3145)) << c.rule;
        EXPECT_EQ(RunState().gstrConnectionState == ConnectionStates::Disconnected, c.disconnected) << c.rule;
        EXPECT_EQ(asked(10004), c.disconnected) << c.rule;
        if (c.error) {
            ASSERT_EQ(prompt->errors.size(), 1) << c.rule;
            EXPECT_EQ(prompt->errors.front().number, c.error);
            EXPECT_TRUE(prompt->errors.front().source.startsWith("frmManageProjects:cmdAdd_Click ")) << c.rule;
        } else {
            EXPECT_TRUE(prompt->errors.isEmpty()) << c.rule;
        }
    }
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects), QStringList({"Demo;DEMO", "Project 2;PROJ2"}));
}

// Empty answers to the existence questions are no answers: asked again, the
// server's own answers say the project is not there, and it is made.
TEST_F(ManageProjects, EmptyExistenceAnswersAreAskedAgain)
{
    server->injectFault("function=GetFileSize&kind=empty&count=3");
    add("Gamma", "GAMMA");
    EXPECT_TRUE(prompt->errors.isEmpty());
    EXPECT_FALSE(asked(3120, {"$ProjectSubDir", "GAMMA"}));
    EXPECT_TRUE(asked(3145));
    EXPECT_TRUE(serverHas("GAMMA\\GAMMA.cfg"));
    EXPECT_EQ(projectLines(serverConfiguration().gcolProjects),
              QStringList({"Demo;DEMO", "Gamma;GAMMA", "Project 2;PROJ2"}));
}

// Without the connection the changes are refused before anything changes.
TEST_F(ManageProjects, ChangesOnlyWhileConnected)
{
    RunState().gstrConnectionState = ConnectionStates::Disconnected;
    select("Project 2");
    prompt->inputAnswers = {QStringLiteral("Offline name")};
    dialog->cmdRename_Click();
    add("Delta", "DELTA");
    prompt->msgBoxAnswers = {Vb::vbYes};
    dialog->cmdDelete_Click();
    EXPECT_EQ(gridNames(), QStringList({"Demo", "Project 2"}));
    int refusals = 0;
    for (const auto& a : prompt->asked)
        refusals += a.text == Local::ResolveLocString(3160);
    EXPECT_EQ(refusals, 3);
    EXPECT_TRUE(prompt->inputAnswers.size() == 1) << "the new name was never asked for";
}

// Setup and Users check the project's privileges first; Users shows the
// project users dialog while the project's privilege file is locked.
TEST_F(ManageProjects, SetupAndUsers)
{
    QStringList configured;
    dialog->ConfigureProject = [&](const QString& subdir, const QString& name) { configured << subdir + u';' + name; };
    QString holder;
    QStringList shown;
    dialog->ManageProjectUsers = [&](const QString& caption, const QString& path, const QString& subdir) {
        holder = lockAs("lee", "PROJ2\\UserPrivileges.key");
        shown << caption << QDir(path).dirName() << subdir;
    };
    select("Project 2");
    dialog->cmdSetup_Click();
    EXPECT_EQ(configured, QStringList({"PROJ2;Project 2"}));
    dialog->cmdManageUsers_Click();
    EXPECT_EQ(shown, QStringList({Local::ResolveLocString(3129) + ": Project 2", "PROJ2", "PROJ2"}));
    EXPECT_TRUE(holder.contains("admin")) << holder.toStdString();
    EXPECT_EQ(lockAs("lee", "PROJ2\\UserPrivileges.key"), "success") << "given back after the dialog";
    unlock("PROJ2\\UserPrivileges.key");
    closeDialog();

    // bob, with the system-wide Setup privilege, is not in PROJ2's list.
    grantSetup(QStringLiteral("bob"));
    Client bob{QStringLiteral("bob")};
    become(bob);
    openDialog();
    dialog->ConfigureProject = [&](const QString& subdir, const QString& name) { configured << subdir + u';' + name; };
    select("Project 2");
    prompt->asked.clear();
    dialog->cmdSetup_Click();
    EXPECT_TRUE(asked(5382));
    EXPECT_EQ(prompt->asked.back().buttons.toInt(), Vb::vbCritical);
    prompt->asked.clear();
    dialog->cmdManageUsers_Click();
    EXPECT_TRUE(asked(3131));
    EXPECT_EQ(configured.size(), 1);
}

TEST_F(ManageProjects, OpenChecksAccessThenOpens)
{
    select("Project 2");
    EXPECT_TRUE(dialog->cmdOpen_Click());
    EXPECT_EQ(opened, QStringList({"Project 2;PROJ2"}));
    closeDialog();

    grantSetup(QStringLiteral("bob"));
    Client bob{QStringLiteral("bob")};
    become(bob);
    openDialog();
    select("Project 2");
    prompt->asked.clear();
    EXPECT_FALSE(dialog->cmdOpen_Click()) << "PROJ2's list names a Setup user, so bob stays out";
    EXPECT_TRUE(asked(5360, {"$ProjectName", "Project 2"}));
    EXPECT_TRUE(opened.size() == 1);
    // Rename needs the project's Setup privilege, which bob lacks in PROJ2.
    prompt->asked.clear();
    dialog->cmdRename_Click();
    EXPECT_TRUE(asked(3125) || messages().value(0).startsWith(Local::ResolveLocString(3125)));
}

} // namespace
