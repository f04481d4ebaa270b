#include "startup/KELD.h"

#include "cache/CachePathLimit.h"
#include "cache/DbErr.h"
#include "cache/HeldDatabase.h"
#include "cache/clsProjectDB.h"
#include "core/ClientSubs_Messages.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/Registry.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ClientSubs_Fields.h"
#include "model/ClientSubs_Forms.h"
#include "model/GLOBAL.h"
#include "model/LinkServices.h"
#include "model/ProblemReportWindow.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/CMDLINE.h"
#include "startup/ClientSetupOptions.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ConnectWindow.h"
#include "startup/INIT.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "startup/SharedFileEdits.h"
#include "startup/UserVerification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <optional>
#include <utility>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

KELD::StartupWindows& windows()
{
    static KELD::StartupWindows w;
    return w;
}

std::optional<KELD::ProjectChoice> pickProject()
{
    if (!windows().SelectProject)
        return std::nullopt;
    return windows().SelectProject();
}

// The end after a failed step: nothing more is asked or saved.
[[noreturn]] void endAfterFailure()
{
    ProgramEnd::EndAtOnce(1);
}

// The last row of both error policies.
[[noreturn]] void showAndEnd(const VanError& e)
{
    ErrorLog::DisplayError(e.Number, QStringLiteral("Vantrelwc:Main ") + e.Source, e.Description, Local::ResolveLocString(8000));
    endAfterFailure();
}

// The program folder, and the folder of a settings file named on the command
// line, decide what runs as the user: the settings, the queries and views,
// the help pages and the sibling programs are taken from there. A folder
// another user could change is refused before anything in it is used.
void keepOwnFolder(const QString& folder)
{
    qint32 number = VbErr::PermissionDenied;
    if (const QString refusal = Paths::Untrusted(folder, true, &number); !refusal.isEmpty())
        Raise(number, refusal);
}

// Policy A: the step to go on with, or the end of the program.
int policyA(const VanError& e, int failedStep, int& retries)
{
    UserPrompt& prompt = UserPrompt::current();
    switch (e.Number) {
    case VbErr::InputPastEndOfFile:
    case ProgramErrorNumbers::KeyFileCorrupt:
        if (++retries == 1) {
            // The key file is fetched again when connected (the reader has
            // already deleted it after 62).
            if (e.Number == ProgramErrorNumbers::KeyFileCorrupt)
                QFile::remove(Paths::ToNative(Settings().gstrKeyFilePath));
            return 12;
        }
        showAndEnd(e);
    case ProgramErrorNumbers::NoReply:
    case InetTransfer::ErrTransferFailed:
    case InetTransfer::ErrRequestTimedOut:
        prompt.waitPointer(false);
        ClientSubs::MessageBox(QStringLiteral("Vantrel is having trouble communicating with the server. This error may be caused by your ") +
                                   QStringLiteral("system's proxy and certificate settings or a bad internet connection. See Help for more information."),
                               QStringLiteral("OK;Help"), Vb::vbExclamation, QStringLiteral("Connection Error"),
                               QStringLiteral("IESecuritySettings.html"));
        endAfterFailure();
    case ProgramErrorNumbers::DatabaseBeingUpdated:
        prompt.msgBox(Local::ResolveLocString(10000), Vb::vbCritical, Local::ResolveLocString(10001));
        endAfterFailure();
    case ProgramErrorNumbers::CantAccessFile: {
        const QString& d = e.Description;
        if (d.toLower().contains(QLatin1String("reports.cfg"))) {
            ErrorLog::DisplayError(e.Number, QStringLiteral("Vantrelwc:Main ") + e.Source, e.Description,
                                   Local::ResolveLocString(8000));
            return failedStep + 1;
        }
        const bool cantAccess = d.contains(QLatin1String("Can't access Vantrel Database File"));
        if (cantAccess && d.contains(QLatin1String("UserPrivileges.key"))) {
            prompt.msgBox(Local::ResolveLocString(5360, {QStringLiteral("$ProjectName"), KEY::GetProjectName(Settings().gstrProjectSubdir)}),
                          Vb::vbExclamation, Local::ResolveLocString(3135));
            const auto choice = pickProject();
            if (!choice)
                ProgramEnd::EndAtOnce(0);
            Settings().gstrProjectSubdir = choice->ProjectSubdir;
            return failedStep + 1;
        }
        if (cantAccess && d.contains(QLatin1String("vantrel.key"))) {
            prompt.msgBox(Local::ResolveLocString(10012), Vb::vbExclamation, Local::ResolveLocString(3130));
            endAfterFailure();
        }
        showAndEnd(e);
    }
    default:
        showAndEnd(e);
    }
}

// Policy B: opening the start-up project.
[[noreturn]] void policyB(const VanError& e)
{
    UserPrompt& prompt = UserPrompt::current();
    if (e.Number == VbErr::FileNotFound && RunState().gstrConnectionState == u"Offline") {
        prompt.msgBox(Local::ResolveLocString(10002), Vb::vbCritical, QString());
        endAfterFailure();
    }
    // The project's cache database held by another process (the user's
    // Cancel, or a wait that ran out): nothing of the project can be shown.
    // The start-up project stays as it is, for the next start.
    if (HeldDatabase::IsHeldError(e)) {
        prompt.waitPointer(false);
        prompt.msgBox(e.Description + kCrLf + kCrLf + Local::ResolveLocString(10794), Vb::vbExclamation,
                      Local::ResolveLocString(10795));
        endAfterFailure();
    }
    if (e.Number == ProgramErrorNumbers::DatabaseTooOld) {
        prompt.msgBox(QStringLiteral("#The project database format does not match this version of Vantrel.") + kCrLf +
                          QStringLiteral("The project database must be converted on the server before it can be used."),
                      Vb::vbCritical, QStringLiteral("#Project: ") + KEY::GetProjectName(Settings().gstrProjectSubdir));
        endAfterFailure();
    }
    showAndEnd(e);
}

// What start-up carries from one step to a later one.
struct StepState {
    WebInterfacePtr server;
    // The per-user setting left unwritten, told in the error log once the
    // cache folder, where the log lies, is there and held to be the user's.
    std::optional<VanError> unwrittenSetting;
    // The cached key file was found to be the server's, byte for byte.
    bool keyIsServers = false;
};

void runStep(int step, StepState& state)
{
    WebInterfacePtr& server = state.server;
    ProgramSettings& g = Settings();
    UserPrompt& prompt = UserPrompt::current();
    switch (step) {
    case 1:
        prompt.waitPointer(true);
        if (windows().ShowSplash)
            windows().ShowSplash();
        UTIL::Pause(1);
        break;
    case 2:
        if (windows().CommandLine)
            CMDLINE::Parse_Command_Line(*windows().CommandLine);
        else
            CMDLINE::Parse_Command_Line();
        break;
    case 3:
        g.gstrProgramDirectory = QDir::currentPath();
        keepOwnFolder(g.gstrProgramDirectory);
        // The saved queries and views are read from folders of their own in
        // it, held alike: one another user could change (through a link too)
        // is refused and left as it is.
        for (const char* folder : {"Queries", "Views"})
            Paths::KeepUsersFolder(Paths::Resolve(g.gstrProgramDirectory, QLatin1String(folder)));
        // A settings file's folder that is not there yet could be made by
        // whoever may write the folder it would be made in: that one is held
        // to the rule instead.
        if (!g.gstrCmdIniFile.isEmpty()) {
            QString folder = QFileInfo(g.gstrCmdIniFile).absolutePath();
            while (!QFileInfo::exists(folder) && QFileInfo(folder).absolutePath() != folder)
                folder = QFileInfo(folder).absolutePath();
            keepOwnFolder(folder);
        }
        g.gstrDatabaseHome = Paths::Join(g.gstrProgramDirectory, QStringLiteral("VANTRELDB"));
        g.gstrKeyFilePath = Paths::Join(g.gstrDatabaseHome, KEY::SystemConfigurationFileName());
        break;
    case 4:
        // Nothing reads the setting back: one that could be written only
        // through another user's folder, that has no folder or that cannot
        // be written is left unwritten, and start-up goes on.
        try {
            Registry::SaveProgramDirectory(g.gstrProgramDirectory);
        } catch (const VanError& e) {
            if (e.Number != VbErr::PermissionDenied && e.Number != VbErr::PathNotFound
                && e.Number != VbErr::PathFileAccessError)
                throw;
            state.unwrittenSetting = e;
        }
        break;
    case 5:
        GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
        break;
    case 6:
        INIT::ReadVantermIni();
        // A cache folder whose database could not be opened is refused
        // before anything is fetched into it.
        KELD::CheckCachePathLength(g.gstrProjectSubdir.isEmpty() ? QStringLiteral("DEMO") : g.gstrProjectSubdir);
        // The cache holds the users and the projects' reports: it is the
        // user's alone, made so or refused before anything in it is used,
        // since what it holds decides the user's rights.
        Paths::MakePrivateFolder(g.gstrDatabaseHome);
        Paths::KeepOwnFolder(g.gstrDatabaseHome, g.gstrDatabaseHome);
        if (const auto e = std::exchange(state.unwrittenSetting, std::nullopt))
            ErrorLog::LogError(e->Number, QStringLiteral("Vantrelwc:Main ") + e->Source, e->Description);
        break;
    case 7:
        Query::InitQuerySettings();
        View::InitViewSetting();
        break;
    case 8:
        // Held by hand across the steps, over the connection and the first
        // refreshes, up to step 13; a retry from step 12 gives it back again,
        // which leaves a free transport free. Nothing else holds it yet.
        InetComm::ReserveInet();
        break;
    case 9:
        if (windows().HideSplash)
            windows().HideSplash();
        prompt.waitPointer(false);
        break;
    case 10:
        InetComm::ConnectToInternet();
        break;
    case 11:
        server = Interface::MakeVantrelObjectInterface();
        break;
    case 12:
        // The key file becomes the last good copy below: it is kept only
        // while the server holds its every byte, not by its date and length.
        state.keyIsServers = ManageCache::ConfirmDbFile(KEY::SystemConfigurationFileName(), server);
        ManageCache::UpdateDbFile(QStringLiteral("reports.cfg"), server);
        break;
    case 13:
        InetComm::ReleaseInet();
        break;
    case 14:
        KEY::Get_System_Configuration_32(g.gstrKeyFilePath);
        break;
    case 15:
        ClientSubs::VerifyUserName();
        break;
    case 16:
        KELD::VerifyProject();
        break;
    case 17:
        ClientSubs::VerifyLoginName();
        break;
    case 18:
        KELD::VerifyProjectAccess();
        break;
    case 19:
        break; // the display name is looked up with the open
    case 20:
        KELD::OpenProject(KEY::GetProjectName(g.gstrProjectSubdir), g.gstrProjectSubdir);
        break;
    case 21:
        if (ConnectWindow::installed())
            ConnectWindow::current().Hide();
        break;
    case 22:
        // Only a copy known to be the server's is the one to restore from;
        // offline the last good copy of an earlier start stays. A change the
        // server did not take since (the login binding's) leaves the cached
        // copy without a date, and what was loaded is not the server's.
        if (state.keyIsServers && ClientSubs::GetDbFileDate(KEY::SystemConfigurationFileName()) != 0)
            KEY::Save_System_Configuration32(KEY::LastGoodKeyPath(g.gstrKeyFilePath));
        break;
    default:
        break;
    }
}

} // namespace

KELD::StartupWindows& KELD::Windows()
{
    return windows();
}

void KELD::ResetWindows()
{
    windows() = StartupWindows{};
}

void KELD::InstallLinkServices()
{
    LinkServices& link = Link();
    link.UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
    link.UpdateUserPrivileges = [](const QString& subdir) { ManageCache::UpdateUserPrivileges(subdir); };
    link.RefreshSystemUsers = [] { SharedFileEdits::RefreshSystemUsers(); };
    // Its caller has given its own reservation back already; another task's
    // stays with that task.
    link.NotifyServerNotResponding = [] { ClientSubs::TellServerNotResponding(); };
    link.WriteSettings = [] { INIT::WriteSettings(); };
    link.ReadClientSetupOptions = [] { ClientSetupOptions::ReadClientSetupOptions(); };
}

QString KELD::DbFilenameMdb(const QString& strProjectSubdir)
{
    return Paths::ProjectFileName(strProjectSubdir, QStringLiteral(".mdb"));
}

void KELD::Main()
{
    ProgramEnd::SetRunning(false);
    ProgramEnd::CallOffEnd();
    StepState state;
    int retries = 0;
    int step = 1;
    while (step <= 23) {
        try {
            runStep(step, state);
            ++step;
        } catch (const VanError& e) {
            // A step that asked for the end has told the user why; the
            // system's end cut the step short, as Cancel would have.
            if (ProgramEnd::Ending())
                ProgramEnd::EndAtOnce(
                    e.Number == ProgramErrorNumbers::ProgramEnding || ProgramEnd::EndingBySystem() ? 0 : 1);
            if (step == 20)
                policyB(e);
            step = policyA(e, step, retries);
        }
        // The system's end (a signal) comes between two steps as Cancel would:
        // nothing more is asked, written or fetched.
        if (ProgramEnd::EndingBySystem())
            ProgramEnd::EndAtOnce(0);
    }
    ProgramEnd::SetRunning(true);
}

void KELD::VerifyProject()
{
    try {
        ProgramSettings& g = Settings();
        if (g.gstrProjectSubdir.isEmpty())
            g.gstrProjectSubdir = QStringLiteral("DEMO");
        if (KEY::ProjectExists(g.gstrProjectSubdir))
            return;
        if (g.gstrProjectSubdir != u"DEMO")
            UserPrompt::current().msgBox(Local::ResolveLocString(8002, {QStringLiteral("$ProjectSubdir"), g.gstrProjectSubdir}),
                                         Vb::vbOKOnly, Local::ResolveLocString(8001));
        const auto choice = pickProject();
        if (!choice)
            ProgramEnd::Quit();
        g.gstrProjectSubdir = choice->ProjectSubdir;
    } catch (const VanError& e) {
        throw VanError(e.Number, e.Description, QStringLiteral("Vantrelwc:VerifyProject "));
    }
}

void KELD::VerifyProjectAccess()
{
    withErrorTag("Keld:VerifyProjectAccess ", [] {
        ProgramSettings& g = Settings();
        bool access = false;
        try {
            if (RunState().gstrConnectionState == u"Connected")
                ManageCache::UpdateUserPrivileges(g.gstrProjectSubdir);
            access = Privileges::UserHasProjectAccess(g.gstrUserName, g.gstrProjectSubdir);
        } catch (const VanError& e) {
            // The server could not say whether the privilege file exists: as no access.
            if (!(e.Number == ProgramErrorNumbers::ServerError && e.Source.contains(QLatin1String("DatabaseFileExists"))))
                throw;
        }
        if (access)
            return;
        UserPrompt::current().msgBox(
            Local::ResolveLocString(5360, {QStringLiteral("$ProjectName"), KEY::GetProjectName(g.gstrProjectSubdir)}),
            Vb::vbExclamation, Local::ResolveLocString(3135));
        if (const auto choice = pickProject()) {
            g.gstrProjectSubdir = choice->ProjectSubdir;
            return;
        }
        g.gstrProjectSubdir.clear();
        INIT::WriteSettings();
        ProgramEnd::Quit();
    });
}

void KELD::CheckCachePathLength(const QString& strProjectSubdir)
{
    CachePathLimit::Check(Settings().gstrDatabaseHome, strProjectSubdir, INIT::VantermIniFilename());
}

bool KELD::VerifyCacheDb(const QString& strDbPathname)
{
    if (!QFileInfo(strDbPathname).isFile())
        return false;
    // A journal left by a write that was cut off is played back by the first
    // connection that may write; a read-only one can't, and would take a
    // sound database for a damaged one.
    if (QFileInfo::exists(strDbPathname + QStringLiteral("-journal")) || QFileInfo::exists(strDbPathname + QStringLiteral("-wal"))) {
        try {
            ProjectDbConnection recover(strDbPathname, dbReadWriteShared);
        } catch (const VanError& e) {
            // Held by another process, it has been waited for once already.
            if (HeldDatabase::IsHeldError(e))
                throw;
            // Damaged, or no room to write: the check below says which.
        }
    }
    clsProjectDB db;
    bool opened = false;
    bool sound = false;
    try {
        db.OpenDb(strDbPathname, dbReadShared);
        opened = true;
        // The users table must be readable; its content does not matter here.
        db.DoQuery(QStringLiteral("SELECT COUNT(*) FROM [Users]")).next();
        // A file cut short or damaged elsewhere reads its users table alike;
        // one pass over every page finds it before any of it is used.
        {
            QSqlQuery check = db.DoQuery(QStringLiteral("PRAGMA quick_check"));
            sound = check.next() && check.value(0).toString() == QLatin1String("ok") && !check.next();
        }
        db.CloseDb();
    } catch (DbErr::EngineError& e) {
        db.CloseDb();
        // A full disk, a read-only file system, an I/O error: the file may
        // be sound, and moved aside it would be hidden and fetched again
        // whole. The opening names the cause and the file.
        if (!e.IsDamage()) {
            if (opened)
                e.Description = DbErr::CannotRead(strDbPathname, e.Description);
            throw;
        }
    }
    // The engine tells an I/O error met during its check as damage: a file
    // the disk fails to read is named and stays where it is.
    if (!sound)
        ProjectDbConnection::ReadThrough(strDbPathname);
    return sound;
}

void KELD::PrepareCacheDb(const QString& strDbPathname, const clsProjectConfiguration& project)
{
    // The database, its journals and the reports fetched for it are written
    // beside it: in a folder that cannot be written even a sound database
    // fails its check and could not be moved aside, so the folder is named.
    const QFileInfo folder(QFileInfo(strDbPathname).absolutePath());
    Paths::KeepOwnFolder(Settings().gstrDatabaseHome, folder.filePath());
    if (folder.isDir() && !folder.isWritable())
        Raise(VbErr::PermissionDenied,
              Local::ResolveLocString(10031, {QStringLiteral("$Folder"), QDir::toNativeSeparators(folder.filePath())}));
    // A link in the place of the database or a journal would have the engine
    // write at its target.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (const QString path = strDbPathname + QLatin1String(suffix); !Paths::RemoveLink(path))
            Raise(VbErr::PermissionDenied, QStringLiteral("Can't remove the link ") + path);
    bool create = !QFileInfo::exists(strDbPathname);
    if (!create && !VerifyCacheDb(strDbPathname)) {
        // An older copy moved aside before is replaced, so the database can always be made again.
        const QString old = strDbPathname + QStringLiteral(".old");
        if (QFileInfo::exists(old) && !QFile::remove(old))
            Raise(VbErr::PermissionDenied, QStringLiteral("Can't replace ") + old);
        if (!QFile::rename(strDbPathname, old))
            Raise(VbErr::PathFileAccessError, QStringLiteral("Can't rename ") + strDbPathname + QStringLiteral(" to ") + old);
        // Its journals go with it: left under the database's name they would
        // be played into the new one.
        ProjectDbConnection::RemoveJournals(old);
        for (const char* journal : {"-wal", "-shm", "-journal"})
            QFile::rename(strDbPathname + QLatin1String(journal), old + QLatin1String(journal));
        create = true;
    }
    if (create) {
        clsProjectDB db;
        db.CreateDb(strDbPathname, project);
    }
}

void KELD::OpenProject(const QString& strProjectName, const QString& strProjectSubdir)
{
    UserPrompt& prompt = UserPrompt::current();
    int step = 1;
    std::shared_ptr<clsProjectConfiguration> project;
    IProblemListWindow* window = nullptr;
    std::shared_ptr<clsQuery> query;
    QString dbPath;
    auto enableMenus = [] {
        try {
            ClientSubs::EnableProblemListMenus();
        } catch (const VanError&) {
        }
    };
    while (step <= 19) {
        try {
            switch (step) {
            case 1:
                prompt.waitPointer(false);
                break;
            case 2:
                CheckCachePathLength(strProjectSubdir);
                project = CONFIG::GetProjectConfiguration(strProjectSubdir);
                break;
            case 3:
                if (project->DatabaseVersion == DatabaseVersions::V510 || project->DatabaseVersion == DatabaseVersions::Access2000Vantrel50) {
                    Interface::UpdateDatabaseFormat(project->Subdir());
                    ManageCache::UpdateDbFile(project->DbFilenameCfg());
                    project = CONFIG::GetProjectConfiguration(strProjectSubdir);
                }
                // A cache database another process holds would keep every
                // step below waiting without a word: told before the
                // project's window is made, and left to the user. The
                // opening brings it up to date: a hold on writing counts.
                if (!HeldDatabase::AskWhileHeld(project->MdbPathname(), strProjectName, true))
                    HeldDatabase::RaiseHeld(project->MdbPathname(), strProjectName);
                break;
            case 4:
                // Steps 4 and 6: the window is made, given the configuration and loaded.
                if (!FORMS().NewProblemList)
                    Raise(VbErr::ObjectNotSet, QStringLiteral("The problem list window is not available."));
                window = FORMS().NewProblemList(project);
                break;
            case 5:
                if (ConnectWindow::installed())
                    ConnectWindow::current().Hide();
                break;
            case 6:
                window->SetProjectConfiguration(project);
                break;
            case 7:
                project->Name = strProjectName;
                break;
            case 8:
                window->Init_ProbListView_Settings();
                break;
            case 9:
                Query::SetQueryMenu();
                View::SetViewMenus();
                ClientSubs::disableProblemListMenus();
                break;
            case 10: {
                QString message;
                const auto& q = QRY();
                query = q.gobjStartupQuery && Query::QueryIsValid(*q.gobjStartupQuery, *project, message)
                            ? q.gobjStartupQuery
                            : q.gobjListAllProblemsQuery;
                break;
            }
            case 11:
                window->ShowForm();
                window->SetCaption(project->Name);
                break;
            case 12:
                // The path every later step opens: named by the configuration
                // read, in whatever letter case the cache has the project in.
                dbPath = project->MdbPathname();
                PrepareCacheDb(dbPath, *project);
                break;
            case 13:
            case 16:
                window->DoQuery(query);
                break;
            case 14: {
                clsProjectDB db;
                if (!db.HyperlinksTableExists(*project))
                    db.AddHyperlinksTable(*project);
                break;
            }
            case 15:
                ManageCache::UpdateMdbFile(DbFilenameMdb(strProjectSubdir), *project);
                break;
            case 17:
                ManageCache::UpdateUsersTable(strProjectSubdir);
                break;
            case 18:
                ClientSubs::EnableProblemListMenus();
                break;
            case 19:
                prompt.waitPointer(false);
                break;
            }
            ++step;
            if (window && window->DatabaseFailed()) {
                // The window has shown why and closes itself: nothing the
                // later steps would do on the database has a window to serve.
                enableMenus();
                prompt.waitPointer(false);
                return;
            }
        } catch (VanError& e) {
            if (e.Number == ProgramErrorNumbers::NoReply && !ProgramEnd::Ending()) {
                // The opening holds no reservation of its own: the steps that
                // send take and give back their own.
                ClientSubs::TellServerNotResponding();
                ++step;
                continue;
            }
            // A database held by another process is no fault of the
            // project's: it stays the one to open at the next start.
            if (!HeldDatabase::IsHeldError(e))
                Settings().gstrProjectSubdir.clear();
            if (e.Number == ProgramErrorNumbers::CantAccessFile && !ProgramEnd::Ending()) {
                prompt.msgBox(Local::ResolveLocString(10008, {QStringLiteral("$ProjectName"), strProjectName}), Vb::vbExclamation,
                              Local::ResolveLocString(3130));
                INIT::WriteVanterm();
                prompt.waitPointer(false);
                enableMenus();
                return;
            }
            try {
                INIT::WriteVanterm();
            } catch (const VanError&) {
                // The open's own error is the one to report.
            }
            enableMenus();
            prompt.waitPointer(false);
            e.prependSource(QStringLiteral("Keld:OpenProject "));
            throw;
        }
    }
}

namespace {
// The items that follow the connection: on while connected, off offline.
void setMenusConnected(bool on)
{
    for (IMainWindow* form : FORMS().gcolForms) {
        if (auto* list = dynamic_cast<IProblemListWindow*>(form)) {
            list->mnuEditQx().setEnabled(on);
            list->mnuQueryRefresh().setEnabled(on);
            list->EnableDisableButtons();
        } else if (auto* report = dynamic_cast<IProblemReportWindow*>(form)) {
            report->cmdSave().setEnabled(on);
            report->EnableToolbarButtons();
        }
    }
}
} // namespace

void KELD::SetConnectedMenu()
{
    withErrorTag("Vantrelwc:SetConnectedMenu ", [] { setMenusConnected(true); });
}

void KELD::SetOfflineMenu()
{
    withErrorTag("Vantrelwc:SetOfflineMenu ", [] { setMenusConnected(false); });
}

namespace {
const bool registered =
    ProgramState::AddReset(&KELD::ResetWindows) &&
    ProgramState::AddHook("KELD::Windows().ShowSplash", [] { return bool(windows().ShowSplash); }) &&
    ProgramState::AddHook("KELD::Windows().HideSplash", [] { return bool(windows().HideSplash); }) &&
    ProgramState::AddHook("KELD::Windows().SelectProject", [] { return bool(windows().SelectProject); });
} // namespace
