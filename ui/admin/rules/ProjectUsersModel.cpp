/*
 * Edits who may use one project, and with which privileges, then writes the list to the project's
 * privilege file or deletes that file when all users are allowed. Initialize reads the current
 * list and chooses the matching option. The grid mirrors ProjectUserPrivileges, with the user name
 * in column 0 as the link between them. The user picker adds entries straight into this model, and
 * the privilege editor changes an entry it shares with the list. Nothing reaches the file until
 * cmdOk_Click.
 */
#include "ui/admin/rules/ProjectUsersModel.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/SharedFileEdits.h"

#include <QFile>

namespace {
constexpr int KeyCodeUp = 38;
constexpr int KeyCodeDown = 40;
const QString kPrivilegeFile = QStringLiteral("UserPrivileges.key");
} // namespace

ProjectUsersModel::ProjectUsersModel()
{
    VSFlexGridUsers.Reset({Local::ResolveLocString(3709), Local::ResolveLocString(5702)});
}

QString ProjectUsersModel::PrivilegeFilePath() const
{
    return Paths::Join(ProjectPath, kPrivilegeFile);
}

// The name the server calls use, with a backslash and no local folder: subdirectory "DEMO" gives
// "DEMO\UserPrivileges.key". PrivilegeFilePath names the local copy.
QString ProjectUsersModel::PrivilegeFileName() const
{
    return ProjectSubdir + u'\\' + kPrivilegeFile;
}

void ProjectUsersModel::Initialize()
{
    withErrorTag("frmManageProjectUsers:Initialize ", [&] {
        // OK puts the list in place of the server's file: it starts from the
        // server's whole file and the users the server knows now (the picker
        // offers them too), so no user added meanwhile is dropped as unknown.
        SharedFileEdits::RefreshSystemUsers();
        ManageCache::ConfirmUserPrivileges(ProjectSubdir);
        // OK changes or deletes the server's list only while it is the one
        // read here; without one, only while the server has none.
        if (!QFile::exists(PrivilegeFilePath()))
            SharedFileEdits::StartWithoutServerCopy(PrivilegeFileName());
        // Read only after the refresh above, so that the list matches the confirmed file. An empty
        // list means that no restriction is in force.
        ProjectUserPrivileges = Privileges::CachedProjectUserPrivileges(ProjectSubdir);
        if (ProjectUserPrivileges.isEmpty()) {
            optAllowAllUsersAccess_Click();
        } else {
            // Cleared first, because the click handler returns at once when the option is already
            // set and the grid would stay empty.
            optRestrictAccess = false;
            optRestrictAccess_Click();
        }
    });
}

// Empties the grid but keeps ProjectUserPrivileges, so going back to the restricted option shows
// the same users again.
void ProjectUsersModel::optAllowAllUsersAccess_Click()
{
    optRestrictAccess = false;
    VSFlexGridUsers.Reset({Local::ResolveLocString(3709), Local::ResolveLocString(5702)});
    Enabled = Buttons{};
}

void ProjectUsersModel::fillGrid()
{
    VSFlexGridUsers.Reset({Local::ResolveLocString(3709), Local::ResolveLocString(5702)});
    for (const auto& entry : ProjectUserPrivileges)
        VSFlexGridUsers.AddItem(entry->Name + u'\t' + entry->Privileges());
}

void ProjectUsersModel::optRestrictAccess_Click()
{
    if (optRestrictAccess)
        return; // only when it becomes the chosen option
    optRestrictAccess = true;
    if (!ProjectUserPrivileges.isEmpty()) {
        fillGrid();
    } else {
        // Restricting an empty list starts it with the user doing it.
        auto entry = std::make_shared<clsUserPrivileges>();
        entry->Name = Settings().gstrUserName;
        entry->setPrivileges(QString::fromLatin1(FirstUserPrivileges));
        ProjectUserPrivileges.Add(entry, entry->Name);
        fillGrid();
    }
    // Both branches leave at least one entry, so row 1 is a user and the buttons can be turned on.
    VSFlexGridUsers.Sort(0);
    VSFlexGridUsers.setRow(1);
    Enabled = Buttons{true, true, true};
}

void ProjectUsersModel::VSFlexGridUsers_Click()
{
    const bool onUser = VSFlexGridUsers.Row() >= 1;
    if (!onUser)
        VSFlexGridUsers.setRow(-1);
    Enabled.cmdRemove = Enabled.cmdChange = onUser;
}

void ProjectUsersModel::VSFlexGridUsers_KeyDown(int keyCode)
{
    if (keyCode != KeyCodeUp && keyCode != KeyCodeDown)
        return;
    const qint32 rows = VSFlexGridUsers.Rows();
    if (rows < 2)
        return;
    // The grid moves its highlight itself as a list does.
    const qint32 row = VSFlexGridUsers.Row();
    // With a single user (two rows with the heading) either key selects that user; with more, the
    // row stops at the first and last user.
    if (row < 1 || rows == 2)
        VSFlexGridUsers.setRow(1);
    else if (keyCode == KeyCodeDown && row < rows - 1)
        VSFlexGridUsers.setRow(row + 1);
    else if (keyCode == KeyCodeUp && row > 1)
        VSFlexGridUsers.setRow(row - 1);
    Enabled.cmdRemove = Enabled.cmdChange = true;
}

// The picker holds a reference to this model and fills its list and grid directly, so there is no
// result to collect afterwards.
void ProjectUsersModel::cmdAdd_Click()
{
    AddUsersModel picker(*this);
    if (ShowAddUsers)
        ShowAddUsers(picker);
}

void ProjectUsersModel::cmdRemove_Click()
{
    const qint32 r = VSFlexGridUsers.Row();
    if (r < 1)
        return;
    const QString name = VSFlexGridUsers.TextMatrix(r, 0);
    if (ProjectUserPrivileges.Exists(name))
        ProjectUserPrivileges.Remove(name);
    VSFlexGridUsers.RemoveItem(r);
    const qint32 n = VSFlexGridUsers.Rows();
    if (n == 1) {
        Enabled.cmdRemove = Enabled.cmdChange = false;
        return;
    }
    // Here n counts the rows left, heading included. With three users before the removal n is 3:
    // removing row 1 selects row 1, the user who moved up; removing row 2 selects row 1, and
    // removing row 3 selects row 2. With one user left, r - 1 could be 0, the heading, so row 1 is
    // set outright.
    VSFlexGridUsers.setRow(r < n - 1 ? r : (n == 2 ? 1 : r - 1));
}

// The editor gets the list's own entry and writes to it only on its OK. The row is therefore
// refilled without asking how the editor ended; after Cancel it shows the same values.
void ProjectUsersModel::ChangeUserPrivileges()
{
    withErrorTag("frmManageProjectUsers:ChangeUserPrivileges ", [&] {
        const qint32 r = VSFlexGridUsers.Row();
        if (r <= 0)
            return;
        const auto entry = ProjectUserPrivileges.Item(VSFlexGridUsers.TextMatrix(r, 0));
        ProjectPrivilegesModel editor;
        editor.UserPrivileges = entry;
        editor.txtUserName = entry->Name;
        editor.Boxes.CheckPrivilegeBoxes(entry->Privileges());
        editor.Caption = Local::ResolveLocString(5700, {QStringLiteral("$ProjectName"), KEY::GetProjectName(ProjectSubdir)});
        if (ShowProjectPrivileges)
            ShowProjectPrivileges(editor);
        VSFlexGridUsers.setTextMatrix(r, 0, entry->Name);
        VSFlexGridUsers.setTextMatrix(r, 1, entry->Privileges());
        VSFlexGridUsers.setRow(r);
    });
}

// Returns true when the dialog may close. A restricted project needs at least one user, and at
// least one with the Setup privilege; otherwise a message is shown and nothing is written.
bool ProjectUsersModel::cmdOk_Click()
{
    UserPrompt& prompt = UserPrompt::current();
    const QString path = PrivilegeFilePath();
    if (optRestrictAccess) {
        if (ProjectUserPrivileges.isEmpty()) {
            prompt.msgBox(Local::ResolveLocString(4704), Vb::vbExclamation, Local::ResolveLocString(3115));
            return false;
        }
        bool setup = false;
        for (const auto& entry : ProjectUserPrivileges)
            setup = setup || entry->SetupPrivilege;
        if (!setup) {
            prompt.msgBox(Local::ResolveLocString(4705), Vb::vbExclamation, Local::ResolveLocString(3115));
            return false;
        }
        if (!SharedFileEdits::WarnUnlessConnected(Local::ResolveLocString(3129)))
            return false;
        return SharedFileEdits::WriteAndReplace(PrivilegeFileName(), [&] {
            // The project folder may not exist locally yet, and the file is written into it.
            UTIL::MakeDirectoryPath(ProjectPath);
            KEY::WritePrivilegeFile(path, ProjectUserPrivileges);
        });
    }

    // Allowing all users is expressed by having no privilege file, so from here on the local and
    // the server's copy are deleted.
    if (!SharedFileEdits::WarnUnlessConnected(Local::ResolveLocString(3129)))
        return false;
    {
        // The same user's other computer holds the same lock: a list it
        // saved since this dialog read its own is not deleted unseen.
        WebInterfacePtr server;
        // A list deleted meanwhile is what this OK asks for: nothing is undone.
        if (SharedFileEdits::ServerCopyChanged(PrivilegeFileName(), server)
            && Interface::DatabaseFileExists(PrivilegeFileName())) {
            SharedFileEdits::TellChangedMeanwhile(PrivilegeFileName());
            return false;
        }
    }
    // Noted before the removal, because the handler below must know whether a local copy was
    // there. With one, a failure ends in a message and an open dialog; without one, the error goes
    // on to the caller.
    const bool existed = QFile::exists(path);
    try {
        if (existed && !QFile::remove(path))
            Raise(VbErr::PermissionDenied, QStringLiteral("Can't delete ") + path);
        // The server's copy goes too; a file it no longer has is gone already.
        const QString reply = Interface::MakeVantrelObjectInterface()->DeleteFile(PrivilegeFileName());
        // An empty reply counts as a failure of its own; apart from "success", only a reply saying
        // that the file is missing is accepted.
        if (reply.isEmpty())
            Raise(ProgramErrorNumbers::NoReply, Local::ResolveLocString(7208));
        if (reply != u"success" && !ServerReplyForms::IsFileMissing(reply))
            Raise(ProgramErrorNumbers::ServerError, QStringLiteral("Error returned from server.\r\n\r\n") + reply);
    } catch (const VanError&) {
        if (!existed)
            throw;
        // Fetched again from the server at its next refresh.
        prompt.msgBox(Local::ResolveLocString(4706, {QStringLiteral("$PrivilegeFile"), path}), Vb::vbExclamation,
                      Local::ResolveLocString(3129));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the user picker

AddUsersModel::AddUsersModel(ProjectUsersModel& opener) : m_opener(opener)
{
    // Offers only the users the project does not list yet. lstUsers and Selected run in parallel,
    // so each addition or removal must be made in both.
    if (const auto& users = KEY::State().gcolUsers)
        for (const UserPtr& user : *users)
            if (!opener.ProjectUserPrivileges.Exists(user->Name)) {
                lstUsers.append(user->Name);
                Selected.append(false);
            }
}

void AddUsersModel::cmdAddUser_Click()
{
    if (ListIndex >= 0)
        addSelectedUsers();
}

void AddUsersModel::addSelectedUsers()
{
    withErrorTag("frmAddUsersToProject:AddSelectedUsers ", [&] {
        AdminGridRows& grid = m_opener.VSFlexGridUsers;
        QString highest;
        // Runs from the end, so that removing an item does not shift those still to be visited.
        // The last name noted is thus the topmost one chosen: with items 0 and 2 selected, the
        // name from item 0 remains.
        for (qint32 i = qint32(lstUsers.size()) - 1; i >= 0; --i) {
            if (!Selected.value(i))
                continue;
            const UserPtr user = KEY::State().gcolUsers->Item(lstUsers[i]);
            auto entry = std::make_shared<clsUserPrivileges>();
            entry->Name = user->Name;
            // The system privileges are only the starting point: the project gets its own entry,
            // and later edits of it leave the system user alone.
            entry->setPrivileges(user->Privileges());
            m_opener.ProjectUserPrivileges.Add(entry, entry->Name);
            grid.AddItem(user->Name + u'\t' + user->Privileges());
            highest = user->Name;
            lstUsers.removeAt(i);
            Selected.removeAt(i);
            // Keeps the index on the same item: with ListIndex 4, removing item 2 gives 3, and
            // removing item 4 itself gives -1.
            if (ListIndex >= i)
                ListIndex = ListIndex == i ? -1 : ListIndex - 1;
        }
        grid.Sort(0);
        // Sorting moves the new rows, so the row is looked up by name afterwards.
        if (!highest.isEmpty())
            grid.setRow(grid.FindRow(highest, 1, 0, true));
        if (grid.Row() >= 1)
            m_opener.Enabled.cmdRemove = m_opener.Enabled.cmdChange = true;
    });
}

// ---------------------------------------------------------------- the privilege editor

bool ProjectPrivilegesModel::cmdOk_Click()
{
    // The questions come before the copy, so a No leaves the shared entry untouched and the editor
    // open.
    if (!Boxes.ConfirmOk(Caption))
        return false;
    if (UserPrivileges)
        Boxes.CopyTo(*UserPrivileges);
    return true;
}
