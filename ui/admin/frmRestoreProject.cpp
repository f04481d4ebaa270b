/*
 * Lists deleted projects in a grid and hands the highlighted one back to the ManageProjectsModel
 * it was given. Form_Load has that model fill Rows, the key handler moves the highlight within
 * Rows, and cmdOk_Click passes the two cells of the highlighted row to RestoreProject. Rows
 * belongs to the dialog, while the model belongs to the caller and must outlive it.
 */
#include "ui/admin/frmRestoreProject.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/rules/ManageProjectsModel.h"

#include <QPushButton>

frmRestoreProject::frmRestoreProject(ManageProjectsModel& manageProjects, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_manageProjects(manageProjects)
{
    setObjectName(QStringLiteral("frmRestoreProject"));
    Twips::SetOuterSize(this, 7320, 5145);
    VSFlexGridProjects = new AdminGrid(Rows, this);
    VSFlexGridProjects->setObjectName(QStringLiteral("VSFlexGridProjects"));
    // The grid ends at 240 + 5295 = 5535 across and the buttons start at 5880. No layout is used
    // here, so a wider grid means moving the buttons by hand.
    Twips::SetGeometry(VSFlexGridProjects, 240, 240, 5295, 4440);
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    Twips::SetGeometry(cmdOk, 5880, 3840, 1215, 375);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    Twips::SetGeometry(cmdCancel, 5880, 4320, 1215, 375);
    connect(cmdOk, &QPushButton::clicked, this, &frmRestoreProject::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(VSFlexGridProjects, &AdminGrid::KeyDown, this, [this](int key) {
        // Up and Down move the highlight as in a list.
        const qint32 rows = Rows.Rows();
        // Projects start at row 1, so fewer than two rows means there is none to highlight.
        if (rows < 2)
            return;
        // With no project highlighted, whichever key arrives picks row 1. Otherwise the move stops
        // at the ends: with 4 rows, Down on row 3 stays there because 3 < 3 is false, and Up on
        // row 1 stays too.
        const qint32 row = Rows.Row();
        if (row < 1)
            Rows.setRow(1);
        else if (key == Qt::Key_Down && row < rows - 1)
            Rows.setRow(row + 1);
        else if (key == Qt::Key_Up && row > 1)
            Rows.setRow(row - 1);
        VSFlexGridProjects->Refresh();
    });
    Form_Load();
}

frmRestoreProject::~frmRestoreProject()
{
    // The base class would delete the grid only after Rows is destroyed, so it is deleted here
    // while Rows still exists.
    delete VSFlexGridProjects;
}

void frmRestoreProject::Form_Load()
{
    ErrorLog::EndOfChain(
        "frmRestoreProject:Form_Load ",
        [&] {
            FONTS::SetFonts(this);
            setWindowTitle(Local::ResolveLocString(5800));
            cmdOk->setText(Local::ResolveLocString(714));
            cmdCancel->setText(Local::ResolveLocString(705));
            m_manageProjects.LoadRestoreList(Rows);
        },
        QStringLiteral("Restore Project"));
    VSFlexGridProjects->Refresh();
    VSFlexGridProjects->SetColWidth(0, 2550);
    UTIL::SetGridFont(VSFlexGridProjects, false);
}

void frmRestoreProject::cmdOk_Click()
{
    ErrorLog::EndOfChain("frmRestoreProject:cmdOk_Click ", [&] {
        const qint32 row = Rows.Row();
        // With no project highlighted nothing is restored. The accept below stands outside the
        // chain, so the dialog closes in that case too.
        if (row >= 1)
            m_manageProjects.RestoreProject(Rows.TextMatrix(row, 0), Rows.TextMatrix(row, 1));
    });
    accept();
}
