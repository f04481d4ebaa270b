/*
 * Builds a window of fixed size for managing projects and passes its clicks, keys and typed names
 * to a ManageProjectsModel. After a command, ShowModel brings the button states, the grid and a
 * wanted focus back from the model. The model reaches other dialogs through functions that the
 * constructor sets before Form_Load runs. ShowManageProjects runs the window in an event loop that
 * ends with the finished signal, so the window can be hidden for a while without ending.
 */
#include "ui/admin/frmManageProjects.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/query/ProblemListWindow.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmRestoreProject.h"
#include "ui/config/ConfigurationCommands.h"

#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// In twips, like the other measures here: 170 pixels at 96 dpi, where a pixel is 15 twips.
constexpr double NameColumnWidth = 2550;
// Holds for the name and the directory field alike. QLineEdit also cuts text set by code, so a
// directory proposed by the model is held to 64 characters too.
constexpr int MaxNameLength = 64;

// Positions and width are in twips, relative to the parent given. With autoDefault off and no
// default button in the window, Enter in a name field presses nothing.
QPushButton* button(QWidget* parent, const char* name, double left, double top, double width = 1335)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    Twips::SetGeometry(b, left, top, width, 375);
    return b;
}
} // namespace

frmManageProjects::frmManageProjects(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmManageProjects"));
    // The note needs three lines of a present-day font.
    Twips::SetClientSize(this, 7185 - Twips::FrameWidth, 6060);

    fraNewProject = new QGroupBox(this);
    fraNewProject->setObjectName(QStringLiteral("fraNewProject"));
    Twips::SetGeometry(fraNewProject, 240, 120, 6735, 1455);
    lblProjectName = new QLabel(fraNewProject);
    lblProjectName->setObjectName(QStringLiteral("lblProjectName"));
    lblProjectName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Twips::SetGeometry(lblProjectName, 120, 360, 1695, 285);
    txtProjectName = new QLineEdit(fraNewProject);
    txtProjectName->setObjectName(QStringLiteral("txtProjectName"));
    txtProjectName->setMaxLength(MaxNameLength);
    Twips::SetGeometry(txtProjectName, 1920, 360, 2775, 285);
    lblProjectName->setBuddy(txtProjectName);
    lblProjectSubDir = new QLabel(fraNewProject);
    lblProjectSubDir->setObjectName(QStringLiteral("lblProjectSubDir"));
    lblProjectSubDir->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblProjectSubDir->setWordWrap(true);
    Twips::SetGeometry(lblProjectSubDir, 120, 840, 1695, 495);
    txtProjectDir = new QLineEdit(fraNewProject);
    txtProjectDir->setObjectName(QStringLiteral("txtProjectDir"));
    txtProjectDir->setMaxLength(MaxNameLength);
    Twips::SetGeometry(txtProjectDir, 1920, 840, 2775, 285);
    lblProjectSubDir->setBuddy(txtProjectDir);
    cmdAdd = button(fraNewProject, "cmdAdd", 4920, 360, 1695);

    // The grid refers to the rows inside Model, so a change by the model shows at the next
    // Refresh.
    VSFlexGridProjects = new AdminGrid(Model.VSFlexGridProjects, this);
    VSFlexGridProjects->setObjectName(QStringLiteral("VSFlexGridProjects"));
    Twips::SetGeometry(VSFlexGridProjects, 240, 1920, 5175, 3120);
    cmdOpen = button(this, "cmdOpen", 5640, 2040);
    cmdSetup = button(this, "cmdSetup", 5640, 2520);
    cmdManageUsers = button(this, "cmdManageUsers", 5640, 3000);
    cmdDelete = button(this, "cmdDelete", 5640, 3480);
    cmdRestore = button(this, "cmdRestore", 5640, 3960);
    cmdRename = button(this, "cmdRename", 5640, 4440);
    cmdClose = button(this, "cmdClose", 5640, 5280);
    lblNotes = new QLabel(this);
    lblNotes->setObjectName(QStringLiteral("lblNotes"));
    lblNotes->setWordWrap(true);
    lblNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::SetGeometry(lblNotes, 360, 5160, 5055, 840);

    // Each call puts its second widget after its first, so the chain is built from the top down. A
    // new control has to be linked to both of its neighbours.
    setTabOrder(txtProjectName, txtProjectDir);
    setTabOrder(txtProjectDir, cmdAdd);
    setTabOrder(cmdAdd, VSFlexGridProjects);
    setTabOrder(VSFlexGridProjects, cmdOpen);
    setTabOrder(cmdOpen, cmdSetup);
    setTabOrder(cmdSetup, cmdManageUsers);
    setTabOrder(cmdManageUsers, cmdDelete);
    setTabOrder(cmdDelete, cmdRestore);
    setTabOrder(cmdRestore, cmdRename);
    setTabOrder(cmdRename, cmdClose);

    // eventFilter then sees the keys and focus changes of both fields before the fields do.
    txtProjectName->installEventFilter(this);
    txtProjectDir->installEventFilter(this);

    // hide() does not emit finished, so the loop in ShowManageProjects goes on while the window is
    // out of sight.
    Model.HideDialog = [this] { hide(); };
    Model.ConfigureProject = [this](const QString& subdir, const QString& displayName) {
        ConfigurationCommands::ConfigureProject(subdir, displayName, this);
    };
    Model.ManageProjectUsers = [this](const QString& caption, const QString& path, const QString& subdir) {
        frmManageProjectUsers::ShowProjectUsers(this, caption, path, subdir);
    };
    Model.ShowRestoreDialog = [this] { showRestoreDialog(); };

    // True from the model means that the window is done and closes; otherwise it stays open and is
    // redrawn.
    connect(cmdOpen, &QPushButton::clicked, this, [this] {
        if (Model.cmdOpen_Click())
            accept();
        else
            ShowModel();
    });
    connect(cmdRename, &QPushButton::clicked, this, [this] { run([&] { Model.cmdRename_Click(); }); });
    // The reject emits finished, which ends the loop in ShowManageProjects. A window left hidden
    // would keep that loop waiting with nothing for the user to click.
    connect(cmdSetup, &QPushButton::clicked, this, [this] {
        run([&] { Model.cmdSetup_Click(); });
        // An error while it was out of sight for the configuration dialog
        // ends it; the next opening builds it afresh from the lists.
        if (isHidden())
            reject();
    });
    connect(cmdManageUsers, &QPushButton::clicked, this, [this] { run([&] { Model.cmdManageUsers_Click(); }); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { run([&] { Model.cmdDelete_Click(); }); });
    connect(cmdRestore, &QPushButton::clicked, this, [this] { run([&] { Model.cmdRestore_Click(); }); });
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        // The model does not see the fields while the user types; the texts are copied here and
        // when the directory field gets the focus. ShowModel leaves both fields alone, so a
        // refused name stays there to be corrected.
        Model.txtProjectName = txtProjectName->text();
        Model.txtProjectDir = txtProjectDir->text();
        run([&] { Model.cmdAdd_Click(); });
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(VSFlexGridProjects, &AdminGrid::Click, this, [this] {
        ErrorLog::EndOfChain("frmManageProjects:VSFlexGridProjects_Click ", [&] { Model.VSFlexGridProjects_Click(); });
        ShowModel();
    });
    connect(VSFlexGridProjects, &AdminGrid::KeyDown, this, [this](int key) {
        ErrorLog::EndOfChain("frmManageProjects:VSFlexGridProjects_KeyDown ", [&] {
            // Up goes in as 38, Down as 40 and any other key as 0. The grid does not move the
            // highlight for Up and Down, so ShowModel has to show the row the model has chosen.
            Model.VSFlexGridProjects_KeyDown(key == Qt::Key_Up ? 38 : key == Qt::Key_Down ? 40 : 0);
        });
        ShowModel();
    });
    // Comes last because it uses the widgets and runs the model, whose functions have to be in
    // place by then.
    Form_Load();
}

void frmManageProjects::SetParentForm(IProblemListWindow* parentForm)
{
    // The constructor has already run Form_Load, so the model's loading cannot depend on
    // ParentProject. Without a list window it is null.
    Model.ParentProject = parentForm ? parentForm->ProjectConfiguration() : nullptr;
}

frmManageProjects::~frmManageProjects()
{
    // Must go before Model, whose rows it refers to; the QWidget base would delete it after the
    // members are gone.
    delete VSFlexGridProjects;
}

void frmManageProjects::Form_Load()
{
    ErrorLog::EndOfChain("frmManageProjects:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(3100));
        fraNewProject->setTitle(Local::ResolveLocString(3101));
        lblProjectName->setText(Local::ResolveLocString(3102));
        lblProjectSubDir->setText(Local::ResolveLocString(3103));
        cmdAdd->setText(Local::ResolveLocString(3105));
        cmdOpen->setText(Local::ResolveLocString(3107));
        cmdSetup->setText(Local::ResolveLocString(3108));
        cmdManageUsers->setText(Local::ResolveLocString(3109));
        cmdDelete->setText(Local::ResolveLocString(3110));
        cmdRestore->setText(Local::ResolveLocString(3111));
        cmdRename->setText(Local::ResolveLocString(3112));
        cmdClose->setText(Local::ResolveLocString(10603));
        lblNotes->setText(Local::ResolveLocString(3106));
        // Runs after the captions, so an error in loading cannot leave the window without its
        // texts.
        Model.Form_Load();
    });
    txtProjectName->clear();
    txtProjectDir->clear();
    ShowModel();
    // Set on loading and not in ShowModel, so a redraw keeps a width the user has dragged.
    VSFlexGridProjects->SetColWidth(0, NameColumnWidth);
}

void frmManageProjects::ShowModel()
{
    const auto& e = Model.Enabled;
    cmdOpen->setEnabled(e.cmdOpen);
    cmdSetup->setEnabled(e.cmdSetup);
    cmdManageUsers->setEnabled(e.cmdManageUsers);
    cmdDelete->setEnabled(e.cmdDelete);
    cmdRestore->setEnabled(e.cmdRestore);
    cmdRename->setEnabled(e.cmdRename);
    VSFlexGridProjects->Refresh();
    UTIL::SetGridFont(VSFlexGridProjects, false);
    // The request is taken and set back to None in one step, so the focus moves once. If it stayed
    // set, every later redraw would pull the focus away from where the user is.
    switch (std::exchange(Model.FocusWanted, ManageProjectsModel::Focus::None)) {
    case ManageProjectsModel::Focus::ProjectName:
        txtProjectName->setFocus();
        break;
    case ManageProjectsModel::Focus::ProjectDir:
        // This also sets off the FocusIn branch of eventFilter, which may fill in the directory.
        txtProjectDir->setFocus();
        break;
    case ManageProjectsModel::Focus::List:
        VSFlexGridProjects->setFocus();
        break;
    case ManageProjectsModel::Focus::None:
        break;
    }
}

// The command runs to its end, dialogs it opens included, before the redraw. An exception from it
// passes through and skips ShowModel.
template <class F>
void frmManageProjects::run(F&& command)
{
    command();
    ShowModel();
}

void frmManageProjects::showRestoreDialog()
{
    // The restore dialog gets this window's own model, not a copy, so what it changes there shows
    // in the redraw after it closes.
    frmRestoreProject restore(Model, this);
    UTIL::CenterFormOnForm(&restore, this);
    restore.exec();
    ShowModel();
}

// Returning true keeps the event from the field; anything not refused goes on to the base class
// and then to the field.
bool frmManageProjects::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrow keys have no text and pass untested. Backspace carries one control character, so
        // KeyAccepted decides on it as well.
        if (text.size() == 1 && !ManageProjectsModel::KeyAccepted(text.front())) {
            QApplication::beep();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtProjectDir) {
        // Both texts go in first, so the model works from what is typed now when it settles the
        // directory. The field is written only if the text differs, because setText moves the
        // cursor to the end and clears the undo history.
        Model.txtProjectName = txtProjectName->text();
        Model.txtProjectDir = txtProjectDir->text();
        Model.txtProjectDir_GotFocus();
        if (txtProjectDir->text() != Model.txtProjectDir)
            txtProjectDir->setText(Model.txtProjectDir);
    }
    return QDialog::eventFilter(watched, event);
}

void frmManageProjects::ShowManageProjects(QWidget* over, IProblemListWindow* parentForm)
{
    frmManageProjects dialog(over);
    dialog.SetParentForm(parentForm);
    UTIL::CenterFormOnForm(&dialog, over);
    // A loop of its own rather than exec(): Setup hides the dialog while the
    // project configuration dialog is up, and hiding ends an exec().
    QEventLoop loop;
    // Connected before the window is shown, so closing it cannot go unnoticed by the loop.
    connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // show() does not make a window modal as exec() would, so it is set by hand, and before
    // showing, since a change on a visible window has no effect.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    loop.exec(QEventLoop::DialogExec);
}
