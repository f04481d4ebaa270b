/*
 * Lists projects for a picker, keeps the chosen one and decides whether OK may take it. Both
 * listings rebuild the grid and end in finishList, which preselects the first project through
 * ChooseRow. Form_Load has to run first, since ListProjects fetches the access list that
 * AccessTest later compares against. The full listing leaves that list alone, so a project can be
 * shown and chosen there and still be refused by OK.
 */
#include "ui/admin/rules/SelectProjectModel.h"

#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "model/system/KEY.h"
#include "model/system/Privileges.h"
#include "startup/Interface.h"
#include "ui/admin/rules/ProjectLists.h"

namespace {
constexpr int KeyCodeUp = 38;
constexpr int KeyCodeDown = 40;
} // namespace

void SelectProjectModel::Form_Load()
{
    optListAllProjectsEnabled = Privileges::SystemSetupPrivilege();
    ListProjects();
}

void SelectProjectModel::resetGrid()
{
    VSFlexGridProjects.Reset({Local::ResolveLocString(3707), Local::ResolveLocString(3708)});
}

void SelectProjectModel::finishList()
{
    // Row 0 holds the headings, so fewer than 2 rows means no project. Sorting comes before
    // ChooseRow(1), so the preselected project is the one at the top of the sorted list.
    VSFlexGridProjects.Sort(0);
    if (VSFlexGridProjects.Rows() < 2) {
        // The chosen project stays as it was.
        VSFlexGridProjects.setRow(-1);
        cmdOkEnabled = false;
        return;
    }
    ChooseRow(1);
    cmdOkEnabled = true;
}

void SelectProjectModel::ListProjects()
{
    withErrorTag("frmSelProj:ListProjects ", [&] {
        resetGrid();
        // A list that could not be built leaves OK usable: the access test
        // still decides what it takes.
        cmdOkEnabled = true;
        mstrAccessibleProjects = Interface::GetProjectAccessList();
        // Only the first listing passes true; the flag is set before Usable runs, so switching
        // between the lists does not repeat the messages.
        const bool tell = !m_refusalsShown;
        m_refusalsShown = true;
        for (const ProjectItemPtr& project : ProjectLists::Usable(KEY::State().gcolProjects, Local::ResolveLocString(6200), tell))
            if (UTIL::IsInSemicolonList(mstrAccessibleProjects, project->Subdir))
                VSFlexGridProjects.AddItem(project->Name + u'\t' + project->Subdir);
        finishList();
    });
}

void SelectProjectModel::ListAllProjects()
{
    withErrorTag("frmSelProj:ListAllProjects ", [&] {
        resetGrid();
        cmdOkEnabled = true;
        const bool tell = !m_refusalsShown;
        m_refusalsShown = true;
        for (const ProjectItemPtr& project : ProjectLists::Usable(KEY::State().gcolProjects, Local::ResolveLocString(6200), tell))
            VSFlexGridProjects.AddItem(project->Name + u'\t' + project->Subdir);
        finishList();
    });
}

void SelectProjectModel::ChooseRow(qint32 row)
{
    // The heading row and rows out of range are ignored, which lets KeyDown ask for row 1 of an
    // empty grid.
    if (row < 1 || row >= VSFlexGridProjects.Rows())
        return;
    VSFlexGridProjects.setRow(row);
    ProjectName = VSFlexGridProjects.TextMatrix(row, 0);
    ProjectSubdir = VSFlexGridProjects.TextMatrix(row, 1);
}

void SelectProjectModel::KeyDown(int keyCode)
{
    const qint32 row = VSFlexGridProjects.Row();
    // With Rows() at 4 the projects are rows 1 to 3, so Down on row 3 and Up on row 1 do nothing.
    if (keyCode == KeyCodeDown && row >= 1 && row < VSFlexGridProjects.Rows() - 1)
        ChooseRow(row + 1);
    else if (keyCode == KeyCodeUp && row >= 2)
        ChooseRow(row - 1);
    else if ((keyCode == KeyCodeDown || keyCode == KeyCodeUp) && row < 1)
        ChooseRow(1);
}

bool SelectProjectModel::AccessTest() const
{
    return !ProjectSubdir.isEmpty() && UTIL::IsInSemicolonList(mstrAccessibleProjects, ProjectSubdir);
}

bool SelectProjectModel::cmdOk_Click()
{
    if (AccessTest()) {
        Tag = QStringLiteral("OK");
        return true;
    }
    UserPrompt::current().msgBox(Local::ResolveLocString(5360, {QStringLiteral("$ProjectName"), ProjectName}),
                                 Vb::vbExclamation, Local::ResolveLocString(3135));
    return false;
}

bool SelectProjectModel::DblClick()
{
    if (VSFlexGridProjects.Row() < 1)
        return false;
    return cmdOk_Click();
}
