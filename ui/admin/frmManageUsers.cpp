/*
 * Puts a ManageUsersModel on screen and passes the user's actions to it. Grid events and the five
 * side buttons go through handler, which runs the model's method under ErrorLog::EndOfChain and
 * then calls ShowModel, so the grid and buttons follow the model after an action. OK and Cancel
 * take another path: there the model answers whether the dialog may close. The grid works on rows
 * that live inside Model, so Model must outlive the grid.
 */
#include "ui/admin/frmManageUsers.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/rules/SetupUserModel.h"
#include "ui/admin/frmSetupUser.h"
#include "ui/admin/frmUserSecurity.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmManageUsers::frmManageUsers(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmManageUsers"));
    VSFlexGridUsers = new AdminGrid(Model.VSFlexGridUsers, this);
    VSFlexGridUsers->setObjectName(QStringLiteral("VSFlexGridUsers"));
    // The sum, 4400, covers the 2040 and 960 that Form_Load gives columns 0 and 1 and leaves 1400
    // for the rest of the grid. Change these together with the widths in Form_Load.
    VSFlexGridUsers->setMinimumSize(Twips::X(this, 2040 + 960 + 1400), Twips::Y(this, 4320));
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // QDialog makes its push buttons auto-default, so a focused one would take over Enter.
        // Turning that off keeps Enter on cmdOk, which is made the default below.
        b->setAutoDefault(false);
        return b;
    };
    cmdAdd = button("cmdAdd");
    cmdRemove = button("cmdRemove");
    cmdChange = button("cmdChange");
    cmdSetDefaultUserPrivileges = button("cmdSetDefaultUserPrivileges");
    cmdSetUserSecurity = button("cmdSetUserSecurity");
    cmdOk = button("cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = button("cmdCancel");

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdRemove, cmdChange, cmdSetDefaultUserPrivileges, cmdSetUserSecurity})
        side->addWidget(b);
    side->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdOk);
    bottom->addWidget(cmdCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(VSFlexGridUsers, 0, 0);
    layout->addLayout(side, 0, 1);
    layout->addLayout(bottom, 1, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The model asks for the user editor through this callback and so needs no window of its own.
    // The dialog edits the same properties object the model passed in, and the result of exec is
    // dropped, so the model must read the outcome from that object.
    Model.ShowSetupUser = [this](SetupUserModel& properties) {
        frmSetupUser dialog(properties, this);
        dialog.adjustSize();
        UTIL::CenterFormOnForm(&dialog, this);
        dialog.exec();
    };
    Model.ShowUserSecurity = [this](bool check) { return frmUserSecurity::Ask(check, this); };

    connect(cmdAdd, &QPushButton::clicked, this, [this] { handler("frmManageUsers:cmdAdd_Click ", [&] { Model.cmdAdd_Click(); }); });
    connect(cmdRemove, &QPushButton::clicked, this,
            [this] { handler("frmManageUsers:cmdRemove_Click ", [&] { Model.cmdRemove_Click(); }); });
    connect(cmdChange, &QPushButton::clicked, this,
            [this] { handler("frmManageUsers:cmdChange_Click ", [&] { Model.cmdChange_Click(); }); });
    connect(cmdSetDefaultUserPrivileges, &QPushButton::clicked, this, [this] {
        handler("frmManageUsers:cmdSetDefaultUserPrivileges_Click ", [&] { Model.cmdSetDefaultUserPrivileges_Click(); });
    });
    connect(cmdSetUserSecurity, &QPushButton::clicked, this, [this] {
        handler("frmManageUsers:cmdSetUserSecurity_Click ", [&] { Model.cmdSetUserSecurity_Click(); });
    });
    connect(cmdOk, &QPushButton::clicked, this, &frmManageUsers::cmdOK_Click);
    // QDialog also calls the virtual reject for Esc, so the key and the button both ask the model
    // first.
    connect(cmdCancel, &QPushButton::clicked, this, &frmManageUsers::reject);
    connect(VSFlexGridUsers, &AdminGrid::Click, this,
            [this] { handler("frmManageUsers:VSFlexGridUsers_Click ", [&] { Model.VSFlexGridUsers_Click(); }); });
    connect(VSFlexGridUsers, &AdminGrid::DblClick, this,
            [this] { handler("frmManageUsers:VSFlexGridUsers_DblClick ", [&] { Model.VSFlexGridUsers_DblClick(); }); });
    connect(VSFlexGridUsers, &AdminGrid::KeyDown, this, [this](int key) {
        // The model takes 38 for Up and 40 for Down, the Windows virtual key codes, and gets 0 for
        // other keys.
        handler("frmManageUsers:VSFlexGridUsers_KeyDown ",
                [&] { Model.VSFlexGridUsers_KeyDown(key == Qt::Key_Up ? 38 : key == Qt::Key_Down ? 40 : 0); });
    });
    Form_Load();
}

frmManageUsers::~frmManageUsers()
{
    // Qt deletes child widgets in the base class destructor, which runs after the members of this
    // class are destroyed. Without this line the grid would for a while outlive the rows in Model.
    delete VSFlexGridUsers;
}

void frmManageUsers::Form_Load()
{
    // ShowModel stands outside the chain, so the buttons and grid are set from the model even when
    // a step in here ends early.
    ErrorLog::EndOfChain("frmManageUsers:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(3300));
        cmdAdd->setText(Local::ResolveLocString(3301));
        cmdRemove->setText(Local::ResolveLocString(3302));
        cmdChange->setText(Local::ResolveLocString(3303));
        cmdSetDefaultUserPrivileges->setText(Local::ResolveLocString(3304));
        cmdSetUserSecurity->setText(Local::ResolveLocString(3305));
        cmdOk->setText(Local::ResolveLocString(714));
        cmdCancel->setText(Local::ResolveLocString(705));
        Model.Form_Load();
    });
    ShowModel();
    VSFlexGridUsers->SetColWidth(0, 2040);
    VSFlexGridUsers->SetColWidth(1, 960);
}

void frmManageUsers::ShowModel()
{
    cmdRemove->setEnabled(Model.Enabled.cmdRemove);
    cmdChange->setEnabled(Model.Enabled.cmdChange);
    VSFlexGridUsers->Refresh();
    UTIL::SetGridFont(VSFlexGridUsers, false);
}

// ShowModel runs after the chain whatever the model did, so a command that stopped halfway still
// has its state shown.
template <class F>
void frmManageUsers::handler(const char* tag, F&& f)
{
    ErrorLog::EndOfChain(tag, std::forward<F>(f));
    ShowModel();
}

void frmManageUsers::cmdOK_Click()
{
    // The answer starts as false and changes only when the model returns true, so a save that is
    // refused or breaks off leaves the dialog open with its edits.
    bool close = false;
    ErrorLog::EndOfChain("frmManageUsers:cmdOK_Click ", [&] { close = Model.cmdOK_Click(); });
    if (close)
        accept();
}

// QDialog::reject, which hides the dialog, is reached only when the model agrees to cancel.
// Otherwise the dialog stays up.
void frmManageUsers::reject()
{
    bool close = false;
    ErrorLog::EndOfChain("frmManageUsers:cmdCancel_Click ", [&] { close = Model.cmdCancel_Click(); });
    if (close)
        QDialog::reject();
}

void frmManageUsers::ShowManageUsers(QWidget* over)
{
    frmManageUsers dialog(over);
    // The size is settled before centring, because the position depends on it.
    dialog.adjustSize();
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}
