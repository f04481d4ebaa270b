/*
 * Lets the user pick a target project and edit a text for the copies. The constructor builds the
 * widgets and connections, then Form_Load fills in the localized texts and the project rows and
 * fixes the window size. OK and a double click both end in SelectProject, which stores the choice
 * before closing; Cancel, Escape and the close box set Tag to "Cancel". Row and SetRow count
 * projects from 1, while CopyProjectsModel counts from 0, so the conversion by one happens where
 * the two meet.
 */
#include "ui/list/frmCopyProblems.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/system/KEY.h"
#include "ui/list/rules/ProblemCopy.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so it can be created, named and assigned in one
// expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Designed sizes, in twips.
constexpr double FormWidth = 7740;
constexpr double FormHeight = 5775;
constexpr double NameColumnWidth = 2550;
constexpr double SubdirColumnWidth = 960;
constexpr double GridWidth = 5175;
constexpr double GridHeight = 3360;

} // namespace

// ---------------------------------------------------------------- model

void CopyProjectsModel::setRows(QList<clsProjectItem> rows)
{
    // The reset makes attached views drop their selection, so a row has to be selected again
    // afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CopyProjectsModel::setHeaders(const QString& name, const QString& subdir)
{
    m_headers[0] = name;
    m_headers[1] = subdir;
    // Sections 0 and 1 are the only columns; without the signal a view already showing would keep
    // the old captions.
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

int CopyProjectsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CopyProjectsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

// Column 0 shows the project's name and column 1 its subdirectory. Roles other than text and
// alignment get an invalid value, which leaves them to the view's defaults.
QVariant CopyProjectsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? m_rows[index.row()].Name : m_rows[index.row()].Subdir;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant CopyProjectsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_headers[section];
    // Other roles and the vertical header keep Qt's standard answers.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- window

frmCopyProblems::frmCopyProblems(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmCopyProblems"));
    setWindowTitle(QStringLiteral("Copy Problems To Another Project"));
    // The widgets are created without a parent; the dialog takes them over when the layouts
    // holding them are joined to its main layout.
    lblTextPrepended = named(new QLabel, "lblTextPrepended");
    txtCopyTemplate = named(new QLineEdit, "txtCopyTemplate");
    lblTextPrepended->setBuddy(txtCopyTemplate);
    lblSelectCopy = named(new QLabel, "lblSelectCopy");
    VSFlexGridProjects = named(new QTableView, "VSFlexGridProjects");
    lblSelectCopy->setBuddy(VSFlexGridProjects);
    lblNotes = named(new QLabel, "lblNotes");
    lblNotes->setWordWrap(true);
    lblDate = named(new QLabel, "lblDate");
    lblNumber = named(new QLabel, "lblNumber");
    lblProject = named(new QLabel, "lblProject");
    lblTime = named(new QLabel, "lblTime");
    lblUser = named(new QLabel, "lblUser");
    cmdOk = named(new QPushButton, "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = named(new QPushButton, "cmdCancel");
    // A focused auto-default button would take the Enter key; with this off, Enter still means OK
    // while Cancel has the focus.
    cmdCancel->setAutoDefault(false);

    QTableView* grid = VSFlexGridProjects;
    // The selection model that Row() reads comes into being here, so this must precede Form_Load.
    grid->setModel(&m_projects);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of stepping through the cells.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->setMinimumSize(Twips::X(this, GridWidth), Twips::Y(this, GridHeight));

    auto* left = new QVBoxLayout;
    left->addWidget(lblTextPrepended);
    left->addWidget(txtCopyTemplate);
    left->addSpacing(Twips::Y(this, 300));
    left->addWidget(lblSelectCopy);
    left->addWidget(grid, 1);
    left->addWidget(lblNotes);

    auto* right = new QVBoxLayout;
    right->addSpacing(lblTextPrepended->sizeHint().height());
    for (QLabel* placeholder : {lblDate, lblNumber, lblProject, lblTime, lblUser})
        right->addWidget(placeholder);
    right->addStretch(1);
    right->addWidget(cmdOk);
    right->addWidget(cmdCancel);
    right->addSpacing(Twips::Y(this, 600));

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(Twips::X(this, 240));
    layout->addLayout(right);

    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(grid, &QTableView::clicked, this, [this] { VSFlexGridProjects_Click(); });
    connect(grid, &QTableView::doubleClicked, this, [this] { VSFlexGridProjects_DblClick(); });
    // The header row is no choice: a click on it makes the first project current.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { SetRow(1); });
    // Comes last because it writes to the widgets and selects a row in the grid built above.
    Form_Load();
}

void frmCopyProblems::Form_Load()
{
    ErrorLog::EndOfChain("frmCopyProblems:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(T(3700));
        lblTextPrepended->setText(T(3701));
        txtCopyTemplate->setText(T(3706));
        lblSelectCopy->setText(T(3702));
        lblNotes->setText(T(3703));
        lblDate->setText(T(3539));
        lblNumber->setText(T(3704));
        lblProject->setText(T(3705));
        lblTime->setText(T(3538));
        lblUser->setText(T(3537));
        cmdOk->setText(T(714));
        cmdCancel->setText(T(705));

        m_projects.setHeaders(T(3707), T(3708));
        const auto& projects = KEY::State().gcolProjects;
        // The list window the picker was opened over, else the active one.
        IProblemListWindow* list = dynamic_cast<IProblemListWindow*>(parentWidget());
        if (!list)
            list = FORMS().gfrmProblemList;
        // Stays empty when there is no list or it has no project; OfferedProjects then gets an
        // empty subdirectory.
        QString current;
        if (list)
            if (const auto project = list->ProjectConfiguration())
                current = project->Subdir();
        // Without a project collection the grid is simply empty. The rows must be set before
        // SetRow(1), which checks against their count and whose selection a reset would clear.
        m_projects.setRows(projects ? ProblemCopy::OfferedProjects(*projects, current) : QList<clsProjectItem>{});
        UTIL::SetGridFont(VSFlexGridProjects, false);
        VSFlexGridProjects->setColumnWidth(0, Twips::X(this, NameColumnWidth));
        VSFlexGridProjects->setColumnWidth(1, Twips::X(this, SubdirColumnWidth));
        SetRow(1);

        // Measured only after fonts and texts are set, since both change the size the layout asks
        // for.
        adjustSize();
        // The designed size includes the window frame, but resize() does not count it, so the
        // frame is taken off first.
        const QSize designed(Twips::X(this, FormWidth - Twips::FrameWidth), Twips::Y(this, FormHeight - Twips::FrameHeight));
        // Takes the larger value in each direction: a hint of 500 by 300 and a design of 480 by
        // 350 give 500 by 350. Longer translations therefore widen the window instead of being cut
        // off.
        resize(sizeHint().expandedTo(designed));
        setFixedSize(size());
    });
}

// Needs a selected row as well as a current cell, because clearSelection() leaves the current cell
// in place. The first project, model row 0, is reported as 1.
int frmCopyProblems::Row() const
{
    const QModelIndex current = VSFlexGridProjects->currentIndex();
    const QModelIndexList selected = VSFlexGridProjects->selectionModel()->selectedRows();
    if (!current.isValid() || selected.isEmpty())
        return 0;
    return selected.last().row() + 1;
}

// A row outside 1 to the number of projects, the header row 0 included, clears the selection,
// after which Row() returns 0. SetRow(1) on an empty grid therefore chooses nothing.
void frmCopyProblems::SetRow(int row)
{
    if (row < 1 || row > m_projects.rowCount()) {
        VSFlexGridProjects->clearSelection();
        return;
    }
    VSFlexGridProjects->selectRow(row - 1);
    VSFlexGridProjects->setCurrentIndex(m_projects.index(row - 1, 0));
}

void frmCopyProblems::VSFlexGridProjects_Click()
{
    ErrorLog::EndOfChain("frmCopyProblems:VSFlexGridProjects_Click ", [&] {
        const int row = Row();
        // A click that leaves no row selected falls back to the first project; otherwise the
        // selected row is made current again at its first column.
        SetRow(row <= 0 ? 1 : row);
    });
}

void frmCopyProblems::VSFlexGridProjects_DblClick()
{
    SelectProject();
}

void frmCopyProblems::cmdOK_Click()
{
    SelectProject();
}

// Accepts even when no row is selected; the names are then empty, and the caller has to test for
// that.
void frmCopyProblems::SelectProject()
{
    ErrorLog::EndOfChain("frmCopyProblems:SelectProject ", [&] {
        Tag = QStringLiteral("OK");
        const int row = Row();
        if (row <= 0) {
            ProjectName.clear();
            ProjectSubdir.clear();
        } else {
            // Row() counts from 1 and the list from 0, so grid row 3 is read from entry 2.
            ProjectName = m_projects.rows().at(row - 1).Name;
            ProjectSubdir = m_projects.rows().at(row - 1).Subdir;
        }
        // Closing comes last so that whoever is told of the result finds Tag and both names
        // already set.
        done(QDialog::Accepted);
    });
}

void frmCopyProblems::cmdCancel_Click()
{
    Tag = QStringLiteral("Cancel");
    // Calls done() directly, because reject() is overridden to come back to this method and would
    // recurse without end.
    done(QDialog::Rejected);
}

// Qt calls this for the Escape key; passing it on makes Tag say "Cancel" there as well.
void frmCopyProblems::reject()
{
    cmdCancel_Click();
}

void frmCopyProblems::closeEvent(QCloseEvent* event)
{
    // The close box cancels and hides; the caller deletes the picker.
    Tag = QStringLiteral("Cancel");
    QDialog::closeEvent(event);
}
