/*
 * Lets the user pick a project and returns the choice without opening it. The two radio buttons
 * have the model fill its list, grid events tell the model which row is chosen, and OK or a double
 * click closes the dialog only if the model agrees. The outcome is kept in the model's Tag,
 * ProjectName and ProjectSubdir, which PickProject reads after the dialog has closed. Model must
 * outlive the grid, which works on rows inside it.
 */
#include "ui/admin/frmSelProj.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "ui/admin/AdminGrid.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Both widths are used twice, for the grid's minimum size and for its columns, so the two stay in
// step: 2550 + 960 + 360 gives a minimum width of 3870.
constexpr double NameColumnWidth = 2550;
constexpr double SubdirColumnWidth = 960;
} // namespace

frmSelProj::frmSelProj(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSelProj"));
    optListAllProjects = new QRadioButton(this);
    optListAllProjects->setObjectName(QStringLiteral("optListAllProjects"));
    optListAccessibleProject = new QRadioButton(this);
    optListAccessibleProject->setObjectName(QStringLiteral("optListAccessibleProject"));
    VSFlexGridProjects = new AdminGrid(Model.VSFlexGridProjects, this);
    VSFlexGridProjects->setObjectName(QStringLiteral("VSFlexGridProjects"));
    VSFlexGridProjects->setMinimumSize(Twips::X(this, NameColumnWidth + SubdirColumnWidth + 360), Twips::Y(this, 2880));
    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(optListAllProjects, 0, 0);
    layout->addWidget(optListAccessibleProject, 1, 0);
    // The grid spans rows 2 to 4 beside the buttons in rows 2 and 3. Row 4 takes the spare height,
    // which keeps OK and Cancel together at the top.
    layout->addWidget(VSFlexGridProjects, 2, 0, 3, 1);
    layout->addWidget(cmdOk, 2, 1, Qt::AlignTop);
    layout->addWidget(cmdCancel, 3, 1, Qt::AlignTop);
    layout->setRowStretch(4, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(optListAllProjects, &QRadioButton::clicked, this, [this] { optListAllProjects_Click(); });
    connect(optListAccessibleProject, &QRadioButton::clicked, this, [this] { optListAccessibleProject_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, &frmSelProj::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelProj::cmdCancel_Click);
    connect(VSFlexGridProjects, &AdminGrid::Click, this, [this] {
        ErrorLog::EndOfChain("frmSelProj:VSFlexGridProjects_Click ", [&] {
            Model.ChooseRow(Model.VSFlexGridProjects.Row());
        });
    });
    // However the highlight moved (a click, a key, typing a name's first
    // letters), the highlighted project is the chosen one.
    connect(VSFlexGridProjects->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                ErrorLog::EndOfChain("frmSelProj:VSFlexGridProjects_RowColChange ", [&] {
                    // The view counts rows from 0 and the model from 1, so the first project,
                    // current.row() 0, becomes ChooseRow(1). An invalid index means there is no
                    // current row, and the earlier choice is left alone.
                    if (current.isValid())
                        Model.ChooseRow(current.row() + 1);
                });
            });
    connect(VSFlexGridProjects, &AdminGrid::KeyDown, this, [this](int key) {
        ErrorLog::EndOfChain("frmSelProj:VSFlexGridProjects_KeyDown ", [&] {
            // Up and Down reach the model as 38 and 40 and other keys as 0. The refresh then shows
            // the row the model has moved to.
            Model.KeyDown(key == Qt::Key_Up ? 38 : key == Qt::Key_Down ? 40 : 0);
            VSFlexGridProjects->Refresh();
        });
    });
    connect(VSFlexGridProjects, &AdminGrid::DblClick, this, [this] {
        ErrorLog::EndOfChain("frmSelProj:VSFlexGridProjects_DblClick ", [&] {
            // A double click closes the dialog only when the model returns true; otherwise the
            // list stays open.
            if (Model.DblClick())
                accept();
        });
    });
    // Called once the widgets and connections exist, so a change of the current row during loading
    // reaches ChooseRow.
    Form_Load();
    // The keyboard starts on the projects: arrows choose one, Enter opens it.
    VSFlexGridProjects->setFocus();
}

frmSelProj::~frmSelProj()
{
    // The grid must go before Model, whose rows it uses; left to the base class it would be
    // deleted after them.
    delete VSFlexGridProjects;
}

void frmSelProj::Form_Load()
{
    ErrorLog::EndOfChain(
        "frmSelProj:Form_Load ",
        [&] {
            FONTS::SetFonts(this);
            setWindowTitle(Local::ResolveLocString(6200));
            optListAllProjects->setText(Local::ResolveLocString(6201));
            optListAccessibleProject->setText(Local::ResolveLocString(6202));
            cmdOk->setText(Local::ResolveLocString(714));
            cmdCancel->setText(Local::ResolveLocString(705));
            // setChecked does not emit clicked, so this marks the button without running
            // optListAccessibleProject_Click. The first list comes from Model.Form_Load below.
            optListAccessibleProject->setChecked(true);
            Model.VSFlexGridProjects.Reset({Local::ResolveLocString(3707), Local::ResolveLocString(3708)});
            // Puts up the empty grid with its headings before the projects are loaded. The call
            // after the chain shows what the load left, even if it broke off.
            showModel();
            Model.Form_Load();
        },
        QStringLiteral("Open Project"));
    showModel();
}

void frmSelProj::showModel()
{
    // Called after each listing, so the column widths and font are set again along with the rows
    // and the state of OK.
    optListAllProjects->setEnabled(Model.optListAllProjectsEnabled);
    VSFlexGridProjects->Refresh();
    VSFlexGridProjects->SetColWidth(0, NameColumnWidth);
    VSFlexGridProjects->SetColWidth(1, SubdirColumnWidth);
    UTIL::SetGridFont(VSFlexGridProjects, false);
    cmdOk->setEnabled(Model.cmdOkEnabled);
}

void frmSelProj::optListAllProjects_Click()
{
    ErrorLog::EndOfChain("frmSelProj:optListAllProjects_Click ", [&] { Model.ListAllProjects(); },
                         QStringLiteral("Open Project"));
    showModel();
}

void frmSelProj::optListAccessibleProject_Click()
{
    ErrorLog::EndOfChain("frmSelProj:optListAccessibleProject_Click ", [&] { Model.ListProjects(); },
                         QStringLiteral("Open Project"));
    showModel();
}

void frmSelProj::cmdOk_Click()
{
    ErrorLog::EndOfChain("frmSelProj:cmdOk_Click ", [&] {
        if (Model.cmdOk_Click())
            accept();
    });
}

void frmSelProj::cmdCancel_Click()
{
    Model.cmdCancel_Click();
    // The base version is named on purpose: the override of reject calls this method, so a plain
    // reject() here would recurse without end.
    QDialog::reject();
}

void frmSelProj::reject()
{
    // QDialog calls reject for Esc, and this sends it down the same path as the Cancel button, so
    // the model hears of both.
    cmdCancel_Click();
}

std::optional<KELD::ProjectChoice> frmSelProj::PickProject(QWidget* over)
{
    frmSelProj picker(over);
    picker.adjustSize();
    if (over)
        UTIL::CenterFormOnForm(&picker, over);
    else
        UTIL::CenterForm(&picker);
    picker.exec();
    // Tag decides, not the result of exec, so anything other than "OK" counts as no choice.
    if (picker.Tag() != u"OK")
        return std::nullopt;
    // The accessors return references into the picker's model, so the strings are taken while the
    // picker still exists.
    return KELD::ProjectChoice{picker.ProjectName(), picker.ProjectSubdir()};
}
