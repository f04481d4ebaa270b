/*
 * Runs the project list dialog's logic apart from its widgets: it fills a grid from the global
 * project list, tracks the selected project and carries out the button commands. The commands run
 * inside command(), which turns a VanError into a message, and they make their checks before they
 * change the list. A change goes to the grid, UpdateProjectListCollection rebuilds the global list
 * from the grid, and saveProjectList then saves the system configuration. Deleting moves an entry
 * to a second global list, and RestoreProject takes it from there. Dialogs are reached through
 * callbacks such as ConfigureProject.
 */
#include "ui/admin/rules/ManageProjectsModel.h"

#include "cache/clsProjectDB.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/SharedSubs.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/SharedFileEdits.h"
#include "ui/admin/rules/ProjectLists.h"

namespace {

// The errors a project button answers with a message of its own.
enum Answer : unsigned { None = 0, NoCacheFolder = 1, CantAccess = 2, TransportBusy = 4 };

// The bits in answers say which errors the calling button words itself; others go to the error
// window with the tag put before their source. cmdRename_Click passes CantAccess alone, so
// PathNotFound raised there reaches DisplayError, while cmdOpen_Click shows text 3134 for it.
void answer(const VanError& e, unsigned answers, const char* tag)
{
    UserPrompt& prompt = UserPrompt::current();
    prompt.waitPointer(false);
    if ((answers & NoCacheFolder) && e.Number == VbErr::PathNotFound)
        prompt.msgBox(Local::ResolveLocString(3134), Vb::vbCritical, Local::ResolveLocString(3132));
    else if ((answers & CantAccess) && e.Number == ProgramErrorNumbers::CantAccessFile)
        prompt.msgBox(Local::ResolveLocString(3133), Vb::vbCritical, Local::ResolveLocString(3130));
    else if ((answers & TransportBusy) && e.Number == InetTransfer::ErrStillExecuting)
        InetComm::ShowTryAgainMessage(RunState().gstrConnectionState);
    else
        ErrorLog::DisplayError(e.Number, QString::fromLatin1(tag) + e.Source, e.Description);
}

// A button's command: its errors end here, as messages or in the error window.
template <class F>
bool command(const char* tag, unsigned answers, F&& body)
{
    // Other exception types pass through to the caller. A body that returns early after a refused
    // check still counts as finished and gives true.
    try {
        body();
        return true;
    } catch (const VanError& e) {
        answer(e, answers, tag);
    }
    return false;
}

QString refusedCharacters()
{
    return QString::fromLatin1(SharedSubs::RefusedProjectNameCharacters);
}

// A TAB matters most here, since rows are added as TAB-separated text: the name "A<TAB>B" with
// subdirectory "S" would split into "A", "B" and "S", and "B" would be read as the subdirectory.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Gives the global list itself, so adding or removing through the reference changes the shared
// state. It raises when no list is set, unlike restoreButtonByDeletedList, which takes a missing
// list as empty.
ProjectList& deletedProjects()
{
    auto& list = KEY::State().gcolDeletedProjects;
    if (!list)
        Raise(VbErr::ObjectNotSet);
    return *list;
}

QString title(qint32 number)
{
    return Local::ResolveLocString(number);
}

} // namespace

ManageProjectsModel::ManageProjectsModel()
{
    // This callback has a default, so cmdOpen_Click calls it without the test for an unset one
    // that ConfigureProject, ManageProjectUsers and ShowRestoreDialog get.
    OpenProject = [](const QString& name, const QString& subdir) { KELD::OpenProject(name, subdir); };
}

// ---------------------------------------------------------------- the list

void ManageProjectsModel::Form_Load()
{
    // Reset must precede the rows: it empties the grid and sets the two columns, name and
    // subdirectory, that the other methods address as 0 and 1.
    VSFlexGridProjects.Reset({Local::ResolveLocString(3707), Local::ResolveLocString(3708)});
    for (const ProjectItemPtr& project : ProjectLists::Usable(KEY::State().gcolProjects, title(3100)))
        VSFlexGridProjects.AddItem(project->Name + u'\t' + project->Subdir);
    VSFlexGridProjects.Sort(0);
    ReselectItemInProjectList(QString());
    // Loading also empties the entry boxes, so a caller that reloads in the middle of an add has
    // to put the typed texts back, as listAfterTheListChanged does.
    txtProjectName.clear();
    txtProjectDir.clear();
    restoreButtonByDeletedList();
}

void ManageProjectsModel::UpdateProjectListCollection()
{
    withErrorTag("frmManageProjects:UpdateProjectListCollection ", [&] {
        // A new list is filled and then swapped in, so the global list is not seen half built. The
        // grid is the source: a project without a row drops out of the global list.
        auto list = std::make_shared<ProjectList>();
        for (qint32 r = 1; r < VSFlexGridProjects.Rows(); ++r) {
            auto item = std::make_shared<clsProjectItem>();
            item->Name = VSFlexGridProjects.TextMatrix(r, 0);
            item->Subdir = VSFlexGridProjects.TextMatrix(r, 1);
            // The subdirectory is the key. When two rows carry the same one, the first row enters
            // the list and the later one is passed over.
            if (!list->Exists(item->Subdir))
                list->Add(item, item->Subdir);
        }
        KEY::State().gcolProjects = list;
    });
}

void ManageProjectsModel::ReselectItemInProjectList(const QString& strProjectName)
{
    // An empty name clears the selection. Names may repeat, so a lookup by name gives the first
    // match; selectRow is the choice when the exact row is known.
    selectRow(strProjectName.isEmpty() ? -1 : VSFlexGridProjects.FindRow(strProjectName, 1, 0, true));
}

// Keeps four things in step: the highlighted row, the selected name and subdirectory, the five
// project buttons and the Restore button. Change the selection through here, because the commands
// read the stored name and subdirectory and not the grid cells.
void ManageProjectsModel::selectRow(qint32 row)
{
    // With two projects Rows() is 3, so row 3 lies past the end and clears the selection instead
    // of raising an error in setRow.
    if (row >= VSFlexGridProjects.Rows())
        row = -1;
    if (row >= 1) {
        mstrSelectedProjectSubdir = VSFlexGridProjects.TextMatrix(row, 1);
        mstrSelectedProjectName = VSFlexGridProjects.TextMatrix(row, 0);
    } else {
        mstrSelectedProjectSubdir.clear();
        mstrSelectedProjectName.clear();
    }
    VSFlexGridProjects.setRow(row);
    const bool found = row >= 1;
    Enabled.cmdRename = Enabled.cmdDelete = Enabled.cmdOpen = Enabled.cmdSetup = Enabled.cmdManageUsers = found;
    restoreButtonByDeletedList();
}

void ManageProjectsModel::VSFlexGridProjects_Click()
{
    // The row the user chose: two projects may show one name.
    selectRow(VSFlexGridProjects.Row());
}

void ManageProjectsModel::VSFlexGridProjects_KeyDown(int keyCode)
{
    // These are Windows virtual-key codes, not Qt::Key values, so the caller has to pass the code
    // in that form.
    constexpr int KeyUp = 38;
    constexpr int KeyDown = 40;
    const qint32 rows = VSFlexGridProjects.Rows();
    if ((keyCode != KeyUp && keyCode != KeyDown) || rows < 2)
        return;
    const qint32 current = VSFlexGridProjects.Row();
    // With nothing highlighted either key selects row 1. With three projects Rows() is 4: Down
    // goes from 2 to 3 and then stays at 3, and Up stays at 1.
    qint32 row = current;
    if (current < 1)
        row = 1;
    else if (keyCode == KeyDown && current < rows - 1)
        row = current + 1;
    else if (keyCode == KeyUp && current > 1)
        row = current - 1;
    selectRow(row);
}

// Judges one character at a time; cmdAdd_Click tests the complete texts again, and also for
// control characters in the name.
bool ManageProjectsModel::KeyAccepted(QChar c)
{
    return !refusedCharacters().contains(c);
}

void ManageProjectsModel::txtProjectDir_GotFocus()
{
    // The name is offered as the subdirectory while that box is empty; a text already there is
    // kept.
    if (txtProjectDir.isEmpty())
        txtProjectDir = txtProjectName;
}

void ManageProjectsModel::addRow(const QString& name, const QString& subdir)
{
    // The order matters: sorting moves the new row, so it is looked up afterwards, and the global
    // list is rebuilt from the finished grid. Nothing is saved here; the callers do that once the
    // deleted list is right as well.
    VSFlexGridProjects.AddItem(name + u'\t' + subdir);
    VSFlexGridProjects.Sort(0);
    // By its subdirectory, which no other project has.
    selectRow(VSFlexGridProjects.FindRow(subdir, 1, 1, true));
    UpdateProjectListCollection();
}

void ManageProjectsModel::restoreButtonByDeletedList()
{
    const auto& deleted = KEY::State().gcolDeletedProjects;
    Enabled.cmdRestore = deleted && !deleted->isEmpty();
}

// The paths that add a project show their success message on true; rename, delete and restore do
// not look at the result.
bool ManageProjectsModel::saveProjectList()
{
    // This window has no OK: a lost answer asks for its command again.
    return SharedFileEdits::SaveSystemConfiguration(9980);
}

// ---------------------------------------------------------------- shared checks

void ManageProjectsModel::refreshPrivileges() const
{
    // Called first in the commands on the selected project, ahead of their privilege tests, so
    // that those tests follow the update.
    ManageCache::UpdateUserPrivileges(mstrSelectedProjectSubdir);
}

// Tells the user about a refusal itself, so callers just return on false.
bool ManageProjectsModel::hasAccess() const
{
    if (Privileges::UserHasProjectAccess(Settings().gstrUserName, mstrSelectedProjectSubdir))
        return true;
    UserPrompt::current().msgBox(Local::ResolveLocString(5360, {QStringLiteral("$ProjectName"), mstrSelectedProjectName}),
                                 Vb::vbExclamation, title(3135));
    return false;
}

// ---------------------------------------------------------------- Open, Rename, Setup, Users

bool ManageProjectsModel::cmdOpen_Click()
{
    // A return inside the lambda leaves just the lambda, so the result travels in this variable.
    // It stays false when the refresh raises an error or access is refused, and the dialog remains
    // open.
    bool close = false;
    command("frmManageProjects:cmdOpen_Click ", NoCacheFolder | CantAccess | TransportBusy, [&] {
        refreshPrivileges();
        if (!hasAccess())
            return;
        // From here the dialog is gone, whatever the open gives.
        close = true;
        if (HideDialog)
            HideDialog();
        OpenProject(mstrSelectedProjectName, mstrSelectedProjectSubdir);
    });
    return close;
}

void ManageProjectsModel::cmdRename_Click()
{
    UserPrompt& prompt = UserPrompt::current();
    command("frmManageProjects:cmdRename_Click ", CantAccess, [&] {
        refreshPrivileges();
        if (!Privileges::RenameProjectPrivilege(mstrSelectedProjectSubdir)) {
            prompt.msgBox(Local::ResolveLocString(3125) + u'\r' + Local::ResolveLocString(3137), Vb::vbExclamation, title(3138));
            return;
        }
        if (!hasAccess())
            return;
        if (!SharedFileEdits::WarnUnlessConnected(title(3138)))
            return;
        const auto answer = prompt.inputBox(Local::ResolveLocString(3139), title(3138), mstrSelectedProjectName);
        // Cancel gives no value, which becomes an empty text here, so cancelling and entering
        // blanks both end the command without a message.
        const QString name = UTIL::TrimBlanks(answer.value_or(QString()));
        if (name.isEmpty())
            return;
        if (SharedSubs::HasRefusedProjectNameCharacter(name)) {
            prompt.msgBox(Local::ResolveLocString(3146, {QStringLiteral("$Chars"), refusedCharacters()}), Vb::vbExclamation,
                          title(4520));
            return;
        }
        if (hasControlCharacter(name)) {
            prompt.msgBox(Local::ResolveLocString(3163), Vb::vbExclamation, title(4520));
            return;
        }
        // The project's own name does not count as taken, so changing "Depot" to "DEPOT" is
        // allowed, while the name of another project is refused.
        if (SharedSubs::ProjectNameExists(name) && name.compare(mstrSelectedProjectName, Qt::CaseInsensitive) != 0) {
            prompt.msgBox(Local::ResolveLocString(3116), Vb::vbExclamation, title(3136));
            return;
        }
        WaitPointer wait;
        const qint32 row = VSFlexGridProjects.Row();
        if (row < 1)
            Raise(VbErr::InvalidProcedureCall, QStringLiteral("No project is selected."));
        // Just the name cell changes. The subdirectory, which is the key and locates the project's
        // files, stays as it was, so a rename moves nothing on disk here.
        VSFlexGridProjects.setTextMatrix(row, 0, name);
        mstrSelectedProjectName = name;
        UpdateProjectListCollection();
        saveProjectList();
    });
}

void ManageProjectsModel::cmdSetup_Click()
{
    command("frmManageProjects:cmdSetup_Click ", NoCacheFolder | CantAccess | TransportBusy, [&] {
        refreshPrivileges();
        // Two separate tests must pass: the privilege to configure this project, then access to
        // the project as such, which has its own message in hasAccess.
        if (!Privileges::ProjectConfigurationPrivilegeEx(mstrSelectedProjectSubdir)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(5382), Vb::vbCritical, title(3142));
            return;
        }
        if (!hasAccess())
            return;
        if (ConfigureProject)
            ConfigureProject(mstrSelectedProjectSubdir, mstrSelectedProjectName);
    });
}

void ManageProjectsModel::cmdManageUsers_Click()
{
    command("frmManageProjects:cmdManageUsers_Click ", NoCacheFolder | CantAccess, [&] {
        refreshPrivileges();
        if (!Privileges::ManageProjectUsersPrivilege(mstrSelectedProjectSubdir)) {
            UserPrompt::current().msgBox(Local::ResolveLocString(3131), Vb::vbExclamation, title(3129));
            return;
        }
        if (!hasAccess())
            return;
        // The copy keeps the lock, the path and the callback on one project, even if the selection
        // changes while the users dialog is up.
        const QString subdir = mstrSelectedProjectSubdir;
        // The lock is taken before the users dialog opens and released after it returns, so the
        // privileges are held for the whole edit. Without the lock the command ends before the
        // dialog.
        ServerFileLock lock = SharedFileEdits::LockUserPrivileges(subdir);
        if (!lock.Held())
            return;
        if (ManageProjectUsers)
            ManageProjectUsers(Local::ResolveLocString(3129) + QStringLiteral(": ") + mstrSelectedProjectName,
                               Paths::Resolve(Settings().gstrDatabaseHome, subdir), subdir);
        lock.Release();
    });
}

// ---------------------------------------------------------------- Add

bool ManageProjectsModel::refusesListedNameOrSubdir(const QString& name, const QString& subdir)
{
    // Returns true when the entry is refused, after telling the user and noting the box to focus.
    // The name is tested first, so when both are taken the message is about the name.
    // listAfterTheListChanged runs the same test again on the reloaded list.
    UserPrompt& prompt = UserPrompt::current();
    if (SharedSubs::ProjectNameExists(name)) {
        FocusWanted = Focus::ProjectName;
        prompt.msgBox(Local::ResolveLocString(3116), Vb::vbExclamation, title(3117));
        return true;
    }
    if (SharedSubs::ProjectSubdirExists(subdir)) {
        FocusWanted = Focus::ProjectDir;
        prompt.msgBox(Local::ResolveLocString(3118), Vb::vbExclamation, title(3117));
        return true;
    }
    return false;
}

void ManageProjectsModel::cmdAdd_Click()
{
    UserPrompt& prompt = UserPrompt::current();
    command("frmManageProjects:cmdAdd_Click ", None, [&] {
        // The checks and the new entry use these trimmed copies; the boxes keep the text as typed.
        const QString name = UTIL::TrimBlanks(txtProjectName);
        const QString subdir = UTIL::TrimBlanks(txtProjectDir);
        if (name.isEmpty()) {
            FocusWanted = Focus::ProjectName;
            prompt.msgBox(Local::ResolveLocString(3114), Vb::vbInformation, title(3115));
            return;
        }
        if (refusesListedNameOrSubdir(name, subdir))
            return;
        if (subdir.isEmpty()) {
            FocusWanted = Focus::ProjectDir;
            prompt.msgBox(Local::ResolveLocString(3119), Vb::vbInformation, title(3115));
            return;
        }
        const QString chars = Local::ResolveLocString(3146, {QStringLiteral("$Chars"), refusedCharacters()});
        if (SharedSubs::HasRefusedProjectNameCharacter(name) || hasControlCharacter(name)) {
            FocusWanted = Focus::ProjectName;
            prompt.msgBox(hasControlCharacter(name) ? Local::ResolveLocString(3163) : chars, Vb::vbExclamation, title(4520));
            return;
        }
        if (SharedSubs::HasRefusedProjectNameCharacter(subdir)) {
            FocusWanted = Focus::ProjectDir;
            prompt.msgBox(chars, Vb::vbExclamation, title(4520));
            return;
        }
        if (!SharedSubs::ProjectSubdirIsUsable(subdir)) {
            FocusWanted = Focus::ProjectDir;
            prompt.msgBox(Local::ResolveLocString(3162, {QStringLiteral("$ProjectSubDir"), subdir}), Vb::vbExclamation,
                          title(4520));
            return;
        }
        if (!SharedFileEdits::WarnUnlessConnected(title(3115)))
            return;

        WaitPointer wait;
        const bool mdb = Interface::DatabaseFileExists(Paths::ProjectFileName(subdir, QStringLiteral(".mdb")));
        const bool mdf = Interface::DatabaseFileExists(Paths::ProjectFileName(subdir, QStringLiteral(".mdf")));
        const bool cfg = Interface::DatabaseFileExists(Paths::ProjectFileName(subdir, QStringLiteral(".cfg")));
        // A configuration file counts as an existing project when a database of either kind stands
        // beside it. With a .cfg alone, or a .mdb alone, the code goes on to create the project.
        if (cfg && (mdb || mdf)) {
            // The server holds the project already: it may be listed under the new name.
            if (prompt.msgBox(Local::ResolveLocString(3120, {QStringLiteral("$ProjectSubDir"), subdir}),
                              Vb::vbYesNo + Vb::vbQuestion, title(3104)) != Vb::vbYes)
                return;
            addRow(name, subdir);
            // A project listed again must leave the deleted list, or it would stand in both; the
            // save follows, so it covers the two changes together.
            ProjectList& deleted = deletedProjects();
            if (deleted.Exists(subdir))
                deleted.Remove(subdir);
            restoreButtonByDeletedList();
            saveProjectList();
            return;
        }

        // A database the engine could not open in the cache folder would
        // fail only after the server made the project, leaving it unlisted.
        try {
            KELD::CheckCachePathLength(subdir);
        } catch (const VanError& e) {
            // Just this error is about the typed subdirectory and sends the user back to that box;
            // others go on to the handler in command().
            if (e.Number != VbErr::PathFileAccessError)
                throw;
            FocusWanted = Focus::ProjectDir;
            prompt.msgBox(e.Description, Vb::vbExclamation, title(4520));
            return;
        }
        // The open project is the pattern for the new one: its subdirectory goes to the server
        // call, and its configuration and the object itself are used for the new files below.
        if (!ParentProject)
            Raise(VbErr::ObjectNotSet, QStringLiteral("No project is open in the window."));
        WebInterfacePtr server;
        // The call also receives server, which the later check for a changed list uses, so it has
        // to come before that check.
        if (!Interface::ICreateProjectDb(ParentProject->Subdir(), subdir, server))
            return; // the lost connection has been told
        const QString home = Settings().gstrDatabaseHome;
        try {
            UTIL::MakeDirectoryPath(Paths::Resolve(home, subdir + QStringLiteral("\\Attachments")));
        } catch (const VanError&) {
            // A folder that cannot be made shows in the steps that need it.
        }
        ParentProject->SaveProjectConfiguration(Paths::Resolve(home, Paths::ProjectFileName(subdir, QStringLiteral(".cfg"))));
        clsProjectDB().CreateDb(Paths::Resolve(home, Paths::ProjectFileName(subdir, QStringLiteral(".mdb"))), *ParentProject);
        // The same user's other window or computer may have saved the list
        // since this dialog read it: saving now would be refused, and the
        // project made above would stand on the server with no list naming it.
        if (SharedFileEdits::ServerCopyChanged(KEY::SystemConfigurationFileName(), server)) {
            listAfterTheListChanged(name, subdir);
            return;
        }
        // Listing comes last, after the server call and the local files have gone through, so an
        // error in those steps leaves the list as it was.
        addRow(name, subdir);
        if (saveProjectList())
            prompt.msgBox(Local::ResolveLocString(3145), Vb::vbOKOnly, title(3144));
    });
}

void ManageProjectsModel::listAfterTheListChanged(const QString& name, const QString& subdir)
{
    UserPrompt& prompt = UserPrompt::current();
    // The question comes before the reload, and its answer is used after it: No still refreshes
    // the dialog but adds nothing.
    const bool list = prompt.msgBox(Local::ResolveLocString(10442, {QStringLiteral("$ProjectName"), name,
                                                                    QStringLiteral("$ProjectSubDir"), subdir}),
                                    Vb::vbYesNo + Vb::vbQuestion, title(3100)) == Vb::vbYes;
    // Either way the dialog shows the list as the server holds it now, and
    // goes on from that copy.
    ManageCache::ConfirmDbFile(KEY::SystemConfigurationFileName());
    // Form_Load fills the grid from the global lists, so the configuration has to be read into
    // them first; the other way round the old list would show again.
    KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
    // Form_Load clears both boxes, so the typed texts are kept across it and remain for another
    // try if the add is refused below.
    const QString typedName = txtProjectName;
    const QString typedDir = txtProjectDir;
    Form_Load();
    txtProjectName = typedName;
    txtProjectDir = typedDir;
    if (!list)
        return;
    // The reloaded list may by now hold this name or subdirectory, so the test made before the
    // project was created has to be repeated.
    if (refusesListedNameOrSubdir(name, subdir))
        return;
    addRow(name, subdir);
    ProjectList& deleted = deletedProjects();
    if (deleted.Exists(subdir))
        deleted.Remove(subdir);
    restoreButtonByDeletedList();
    if (saveProjectList())
        prompt.msgBox(Local::ResolveLocString(3145), Vb::vbOKOnly, title(3144));
}

// ---------------------------------------------------------------- Delete and Restore

void ManageProjectsModel::cmdDelete_Click()
{
    UserPrompt& prompt = UserPrompt::current();
    command("frmManageProjects:cmdDelete_Click ", CantAccess, [&] {
        refreshPrivileges();
        if (!Privileges::DeleteProjectPrivilege(mstrSelectedProjectSubdir)) {
            prompt.msgBox(Local::ResolveLocString(3125) + u'\r' + Local::ResolveLocString(3126), Vb::vbExclamation, title(3123));
            return;
        }
        // The project open in the window cannot be deleted. The comparison uses the subdirectory
        // because two projects may share a name.
        if (ParentProject && mstrSelectedProjectSubdir == ParentProject->Subdir()) {
            prompt.msgBox(Local::ResolveLocString(3127), Vb::vbCritical, title(3122));
            FocusWanted = Focus::List;
            return;
        }
        if (!hasAccess())
            return;
        if (!SharedFileEdits::WarnUnlessConnected(title(3123)))
            return;
        if (prompt.msgBox(Local::ResolveLocString(3128) + QStringLiteral("\r\"") + mstrSelectedProjectName + u'"', Vb::vbYesNo,
                          title(3124)) != Vb::vbYes)
            return;
        WaitPointer wait;
        // The entry is recorded as deleted while the selected name and subdirectory are still set;
        // ReselectItemInProjectList below empties both. A subdirectory already in the deleted list
        // keeps its earlier entry. This code moves the entry between lists and removes no files,
        // which is what lets RestoreProject find the database later.
        ProjectList& deleted = deletedProjects();
        if (!deleted.Exists(mstrSelectedProjectSubdir)) {
            auto item = std::make_shared<clsProjectItem>();
            item->Name = mstrSelectedProjectName;
            item->Subdir = mstrSelectedProjectSubdir;
            deleted.Add(item, item->Subdir);
        }
        const qint32 row = VSFlexGridProjects.Row();
        if (row >= 1)
            VSFlexGridProjects.RemoveItem(row);
        // Clearing the selection also switches the project buttons off and, through selectRow,
        // enables Restore now that the deleted list has an entry.
        ReselectItemInProjectList(QString());
        UpdateProjectListCollection();
        saveProjectList();
    });
}

void ManageProjectsModel::cmdRestore_Click()
{
    command("frmManageProjects:cmdRestore_Click ", None, [&] {
        // This privilege is asked for without a project, so the command works with nothing
        // selected.
        if (!Privileges::RestoreProjectPrivilege()) {
            UserPrompt::current().msgBox(Local::ResolveLocString(3140), Vb::vbCritical, title(3141));
            return;
        }
        if (!SharedFileEdits::WarnUnlessConnected(title(5801)))
            return;
        if (ShowRestoreDialog)
            ShowRestoreDialog();
        // The dialog may have emptied the deleted list, so the button is set again once it has
        // closed.
        restoreButtonByDeletedList();
    });
}

// Fills a grid owned by the caller, in the same two columns as the main list, and leaves nothing
// highlighted, so the user has to pick a row first.
void ManageProjectsModel::LoadRestoreList(AdminGridRows& rows) const
{
    rows.Reset({Local::ResolveLocString(3707), Local::ResolveLocString(3708)});
    for (const ProjectItemPtr& project : ProjectLists::Usable(KEY::State().gcolDeletedProjects, title(5800)))
        rows.AddItem(project->Name + u'\t' + project->Subdir);
    rows.Sort(0);
    rows.setRow(-1);
}

void ManageProjectsModel::RestoreProject(const QString& strProjectName, const QString& strProjectSubdir)
{
    // Errors are not answered here as in the button commands; they go on to the caller with this
    // tag.
    withErrorTag("frmRestoreProject:RestoreProject ", [&] {
        SharedFileEdits::RequireConnected();
        if (!SharedSubs::ProjectSubdirIsUsable(strProjectSubdir))
            Raise(VbErr::BadFileNameOrNumber, Local::ResolveLocString(3162, {QStringLiteral("$ProjectSubDir"), strProjectSubdir}));
        UserPrompt& prompt = UserPrompt::current();
        const QString mdb = Paths::ProjectFileName(strProjectSubdir, QStringLiteral(".mdb"));
        // Three outcomes: with the database present and the name free, the project is listed
        // again; with the name taken, the method returns and the deleted entry stays for another
        // try; with the database absent, the user is told and the entry is still dropped from the
        // deleted list.
        if (Interface::DatabaseFileExists(mdb)) {
            if (SharedSubs::ProjectNameExists(strProjectName)) {
                prompt.msgBox(Local::ResolveLocString(3116), Vb::vbExclamation, title(5801));
                return;
            }
            addRow(strProjectName, strProjectSubdir);
        } else {
            prompt.msgBox(Local::ResolveLocString(5802, {QStringLiteral("$MdbPathname"), mdb}), Vb::vbExclamation, title(5801));
        }
        ProjectList& deleted = deletedProjects();
        if (deleted.Exists(strProjectSubdir))
            deleted.Remove(strProjectSubdir);
        // One save covers both lists, so it comes after the row was added and the deleted entry
        // removed.
        saveProjectList();
        restoreButtonByDeletedList();
    });
}
