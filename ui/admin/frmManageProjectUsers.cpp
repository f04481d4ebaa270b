/*
 * Shows which users may work in a project and hands the user's clicks and keys to a
 * ProjectUsersModel. A model method run through handler is followed by ShowModel, which writes the
 * model's state back to the widgets; OK goes its own way and closes the dialog when the model
 * agrees. The model opens the user picker and the privileges editor through two functions set in
 * the constructor. ShowProjectUsers fills in the project's path and subdirectory before Initialize
 * reads the list, then runs the dialog modally.
 */
#include "ui/admin/frmManageProjectUsers.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmAddUsersToProject.h"
#include "ui/admin/frmProjectPrivileges.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmManageProjectUsers::frmManageProjectUsers(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmManageProjectUsers"));
    optAllowAllUsersAccess = new QRadioButton(this);
    optAllowAllUsersAccess->setObjectName(QStringLiteral("optAllowAllUsersAccess"));
    optRestrictAccess = new QRadioButton(this);
    optRestrictAccess->setObjectName(QStringLiteral("optRestrictAccess"));
    // The grid refers to the rows inside Model, so the model and the grid work on one list and one
    // highlight.
    VSFlexGridUsers = new AdminGrid(Model.VSFlexGridUsers, this);
    VSFlexGridUsers->setObjectName(QStringLiteral("VSFlexGridUsers"));
    // 2040 and 960 are the column widths set at the end of the constructor; 1000 more make the
    // grid at least 4000 twips wide.
    VSFlexGridUsers->setMinimumSize(Twips::X(this, 2040 + 960 + 1000), Twips::Y(this, 3600));
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdAdd = button("cmdAdd");
    cmdRemove = button("cmdRemove");
    cmdChange = button("cmdChange");
    cmdOk = button("cmdOk");
    // The other buttons have autoDefault off, so Enter means OK even while one of them has the
    // focus. The grid ignores Enter for its part, which lets the key reach the dialog.
    cmdOk->setDefault(true);
    cmdCancel = button("cmdCancel");

    auto* side = new QVBoxLayout;
    side->addWidget(cmdAdd);
    side->addWidget(cmdRemove);
    side->addWidget(cmdChange);
    side->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOk);
    bottom->addWidget(cmdCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(optAllowAllUsersAccess, 0, 0, 1, 2);
    layout->addWidget(optRestrictAccess, 1, 0, 1, 2);
    layout->addWidget(VSFlexGridUsers, 2, 0);
    layout->addLayout(side, 2, 1);
    layout->addLayout(bottom, 3, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs inside a call from the model and returns when the picker is closed. The connection
    // redraws this window while the picker is still open, after each round of adding.
    Model.ShowAddUsers = [this](AddUsersModel& picker) {
        frmAddUsersToProject dialog(picker, this);
        connect(&dialog, &frmAddUsersToProject::UsersAdded, this, &frmManageProjectUsers::ShowModel);
        dialog.adjustSize();
        UTIL::CenterFormOnForm(&dialog, this);
        dialog.exec();
    };
    Model.ShowProjectPrivileges = [this](ProjectPrivilegesModel& editor) {
        frmProjectPrivileges dialog(editor, this);
        dialog.adjustSize();
        UTIL::CenterFormOnForm(&dialog, this);
        dialog.exec();
    };

    // The signal is clicked, not toggled: setChecked in ShowModel emits toggled, and that would
    // come back here as if the user had chosen.
    connect(optAllowAllUsersAccess, &QRadioButton::clicked, this, [this] {
        handler("frmManageProjectUsers:optAllowAllUsersAccess_Click ", [&] { Model.optAllowAllUsersAccess_Click(); });
    });
    connect(optRestrictAccess, &QRadioButton::clicked, this, [this] {
        handler("frmManageProjectUsers:optRestrictAccess_Click ", [&] { Model.optRestrictAccess_Click(); });
    });
    connect(cmdAdd, &QPushButton::clicked, this,
            [this] { handler("frmManageProjectUsers:cmdAdd_Click ", [&] { Model.cmdAdd_Click(); }); });
    connect(cmdRemove, &QPushButton::clicked, this,
            [this] { handler("frmManageProjectUsers:cmdRemove_Click ", [&] { Model.cmdRemove_Click(); }); });
    connect(cmdChange, &QPushButton::clicked, this,
            [this] { handler("frmManageProjectUsers:cmdChange_Click ", [&] { Model.ChangeUserPrivileges(); }); });
    connect(VSFlexGridUsers, &AdminGrid::Click, this,
            [this] { handler("frmManageProjectUsers:VSFlexGridUsers_Click ", [&] { Model.VSFlexGridUsers_Click(); }); });
    connect(VSFlexGridUsers, &AdminGrid::DblClick, this, [this] {
        handler("frmManageProjectUsers:VSFlexGridUsers_DblClick ", [&] { Model.ChangeUserPrivileges(); });
    });
    connect(VSFlexGridUsers, &AdminGrid::KeyDown, this, [this](int key) {
        // The model receives 38 for Up, 40 for Down and 0 for any other key, so it cannot tell the
        // others apart.
        handler("frmManageProjectUsers:VSFlexGridUsers_KeyDown ",
                [&] { Model.VSFlexGridUsers_KeyDown(key == Qt::Key_Up ? 38 : key == Qt::Key_Down ? 40 : 0); });
    });
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        // Stays false unless the model's method returns true, so the dialog remains open in any
        // other case.
        bool close = false;
        ErrorLog::EndOfChain("frmManageProjectUsers:cmdOk_Click ", [&] { close = Model.cmdOk_Click(); });
        if (close)
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    ErrorLog::EndOfChain("frmManageProjectUsers:Form_Load ", [&] {
        FONTS::SetFonts(this);
        optAllowAllUsersAccess->setText(Local::ResolveLocString(4700));
        optRestrictAccess->setText(Local::ResolveLocString(4701));
        cmdAdd->setText(Local::ResolveLocString(4702));
        cmdRemove->setText(Local::ResolveLocString(3302));
        cmdChange->setText(Local::ResolveLocString(4703));
        cmdOk->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
    });
    ShowModel();
    // The widths are set here and not in ShowModel, so a redraw does not undo what the user has
    // dragged.
    VSFlexGridUsers->SetColWidth(0, 2040);
    VSFlexGridUsers->SetColWidth(1, 960);
}

frmManageProjectUsers::~frmManageProjectUsers()
{
    // Left to the QWidget base, the grid would be deleted after Model and its rows were gone.
    // Deleting it here also takes it off the list of children, so it is not deleted twice.
    delete VSFlexGridUsers;
}

void frmManageProjectUsers::Initialize()
{
    Model.Initialize();
    ShowModel();
}

// Writes from the model to the widgets and reads nothing back. Radio buttons with the same parent
// exclude each other, so checking the one the model names unchecks the other.
void frmManageProjectUsers::ShowModel()
{
    (Model.optRestrictAccess ? optRestrictAccess : optAllowAllUsersAccess)->setChecked(true);
    cmdAdd->setEnabled(Model.Enabled.cmdAdd);
    cmdRemove->setEnabled(Model.Enabled.cmdRemove);
    cmdChange->setEnabled(Model.Enabled.cmdChange);
    VSFlexGridUsers->Refresh();
    UTIL::SetGridFont(VSFlexGridUsers, false);
}

// Runs a model method under its error tag and then redraws, so a change to the list, the highlight
// or the enabled buttons shows at once. The template is defined in this file, so other files
// cannot instantiate it.
template <class F>
void frmManageProjectUsers::handler(const char* tag, F&& f)
{
    ErrorLog::EndOfChain(tag, std::forward<F>(f));
    ShowModel();
}

void frmManageProjectUsers::ShowProjectUsers(QWidget* over, const QString& caption, const QString& projectPath,
                                             const QString& projectSubdir)
{
    frmManageProjectUsers dialog(over);
    dialog.setWindowTitle(caption);
    dialog.Model.ProjectPath = projectPath;
    dialog.Model.ProjectSubdir = projectSubdir;
    dialog.Initialize();
    dialog.adjustSize();
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}
