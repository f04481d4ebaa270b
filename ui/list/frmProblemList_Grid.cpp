// The list grid's events: selection, column widths, clicks, the header sort
// and the Edit pop-up.
#include "ui/list/frmProblemList.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/clsView.h"
#include "ui/list/rules/HeaderSort.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>

namespace {

// The values of mstrLastGridEvent, by which lstProblems_MouseUp decides whether a release on the
// header sorts.
const QString ClickEvent = QStringLiteral("Click");
const QString ColWidthChangeEvent = QStringLiteral("ColWidthChange");
const QString MouseUpEvent = QStringLiteral("MouseUp");

} // namespace

void frmProblemList::connectGridEvents()
{
    connect(m_lstProblems, &ProblemListGrid::AfterSelChange, this, [this] { lstProblems_AfterSelChange(); });
    connect(m_lstProblems, &ProblemListGrid::AfterUserResize, this, [this] { lstProblems_AfterUserResize(); });
    connect(m_lstProblems, &ProblemListGrid::Click, this, [this] { lstProblems_Click(); });
    connect(m_lstProblems, &ProblemListGrid::MouseUp, this,
            [this](int button, int shift, double x, double y) { lstProblems_MouseUp(button, shift, x, y); });
    // popUpAtCurrentRow does not catch its own errors, so the chain ends here.
    connect(m_lstProblems, &ProblemListGrid::PopUpKey, this, [this] {
        ErrorLog::EndOfChain("frmProblemList:lstProblems_KeyDown ", [&] { popUpAtCurrentRow(); });
    });
    m_lstProblems->horizontalHeader()->setSortIndicatorShown(false);
    // The pop-up's Delete is the Edit menu's; its workflow items come with the workflow commands.
    connect(menuNamed(QStringLiteral("mnuEditQx")), &QMenu::aboutToShow, this, [this] { mnuEditQx_Click(); });
}

// Keeps mlngQxNumber, the report that commands such as Delete act on, in step with the selection.
// When no row is selected the previous number stays.
void frmProblemList::lstProblems_AfterSelChange()
{
    ErrorLog::EndOfChain("frmProblemList:lstProblems_AfterSelChange ", [&] {
        const qint32 row = m_lstProblems->FirstSelectedRow();
        if (row == -1)
            return;
        mlngQxNumber = m_lstProblems->Model().Number(row - 1);
        EnableDisableButtons();
    });
}

void frmProblemList::lstProblems_AfterUserResize()
{
    // SaveViewSettings returns at once while InitializeProblemList is setting the columns up, so
    // only widths given outside that step are stored.
    ErrorLog::EndOfChain("frmProblemList:lstProblems_AfterUserResize ", [&] {
        SaveViewSettings(m_currentView);
        mstrLastGridEvent = ColWidthChangeEvent;
    });
}

void frmProblemList::lstProblems_Click()
{
    mstrLastGridEvent = ClickEvent;
}

void frmProblemList::lstProblems_MouseUp(int Button, int /*Shift*/, double X, double Y)
{
    ErrorLog::EndOfChain("frmProblemList:lstProblems_MouseUp ", [&] {
        // The sort test needs the event before this release, so mstrLastGridEvent is overwritten
        // only after it.
        const bool onHeader = OnHeaderRow(Y);
        // A release right after a double-click that opened nothing, or after
        // another release with no click between, does not sort.
        if (onHeader
            && (mstrLastGridEvent.isEmpty() || mstrLastGridEvent == ClickEvent || mstrLastGridEvent == ColWidthChangeEvent))
            SortByHeader(X);
        mstrLastGridEvent = MouseUpEvent;
        // Stored before EditPopUp runs, which finds the clicked row from this value.
        msngLastMouseUpY = float(Y);
        if (Button == ProblemListGrid::RightButton && !onHeader)
            EditPopUp();
    });
}

// False whenever the headers are switched off, so a release then neither sorts nor is kept from
// opening the pop-up.
bool frmProblemList::OnHeaderRow(double Y) const
{
    // By the header's real height, which follows its font.
    return Settings().gstrShowColumnHeaders == u"yes" && m_lstProblems->InHeaderRow(Y);
}

void frmProblemList::SortByHeader(double X)
{
    if (!m_currentView || !m_projectConfiguration || m_currentView->ViewFields.Count() == 0)
        return;
    // The header under the pointer as the grid has it scrolled; right of the
    // last column the last field.
    const int column = m_lstProblems->ColumnAtX(X);
    // Turns a grid column into an index among the view's fields: if FirstFieldColumn were 2,
    // column 4 would be field 2. A column before the first field gives -1, and the indicator then
    // goes to the last field; with five fields that is FirstFieldColumn + 4.
    const int fieldIndex = column >= ProblemListRows::FirstFieldColumn ? column - ProblemListRows::FirstFieldColumn : -1;
    const HeaderSort::Plan plan = HeaderSort::PlanFor(*m_currentView, fieldIndex, *m_projectConfiguration);
    const int shownColumn = fieldIndex >= 0 ? column
                                            : ProblemListRows::FirstFieldColumn + int(m_currentView->ViewFields.Count()) - 1;
    {
        WaitPointer wait;
        // Sorting moves reports to other rows, so the selection is dropped first and made anew
        // below.
        m_lstProblems->SetRow(-1);
        m_lstProblems->Model().SortRows(plan.SortColumn, plan.Descending, plan.Dates);
        QHeaderView* header = m_lstProblems->horizontalHeader();
        header->setSortIndicator(shownColumn, plan.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        header->setSortIndicatorShown(true);
        // The plan was made from the view before it; from here a rerun of the list and the next
        // header sort start from the plan's view.
        m_currentView = plan.View;

        const qint32 rows = m_lstProblems->Model().RowCount();
        if (rows > 0) {
            // Grid rows count from 1, so the row count is also the last row: with 12 reports
            // "last" selects row 12, any other setting row 1.
            const qint32 row = Settings().gstrProblemSelectedAfterQuery == u"last" ? rows : 1;
            m_lstProblems->SetRow(row);
            m_lstProblems->ShowCell(row, ProblemListRows::FirstFieldColumn);
            const qint32 selected = m_lstProblems->FirstSelectedRow();
            if (selected != -1) {
                mlngQxNumber = m_lstProblems->Model().Number(selected - 1);
                EnableDisableButtons();
            }
        } else {
            // Zero stands for no report; mnuDelete_Click, for one, acts only on numbers above it.
            mlngQxNumber = 0;
        }
    }
}

void frmProblemList::EditPopUp()
{
    withErrorTag("frmProblemList:EditPopUp ", [&] {
        // The header row is never a hit, nor the space below the last row.
        const qint32 row = m_lstProblems->RowAtY(msngLastMouseUpY);
        if (row == -1)
            return;
        // The row under the pointer becomes the current one before EditQXMenu sets the menu up, so
        // the menu belongs to the report that was clicked.
        m_lstProblems->SetRow(row);
        EditQXMenu();
        m_popup->popup(QCursor::pos());
    });
}

void frmProblemList::popUpAtCurrentRow()
{
    // The keyboard's way to the pop-up: over the current row.
    const qint32 row = m_lstProblems->Row();
    // Row 0 is the header and -1 means no row; neither has a report to open the menu for.
    if (row < 1)
        return;
    m_lstProblems->SetRow(row);
    EditQXMenu();
    // The model index counts from 0, hence row - 1. visualRect answers in viewport coordinates,
    // which popup needs mapped to the screen.
    const QRect cell = m_lstProblems->visualRect(m_lstProblems->Model().index(row - 1, ProblemListRows::FirstFieldColumn));
    m_popup->popup(m_lstProblems->viewport()->mapToGlobal(cell.center()));
}

void frmProblemList::mnuEditQx_Click()
{
    ErrorLog::EndOfChain("frmProblemList:mnuEditQX_Click ", [&] {
        // The configuration is refreshed before the menu is set up, so its items follow the
        // project's present state. Without a project the menu is still set up.
        if (m_projectConfiguration)
            m_projectConfiguration->Refresh();
        EditQXMenu();
    });
}
