/*
 * Puts a one-based row numbering, with the header as row 0, over a zero-based model, and turns
 * Qt's mouse and key events into the grid's own notifications. Releases on the header and on the
 * rows meet in notifyRelease, unless the header finds that the release ended a resize. Both sides
 * share m_releaseEndsDoubleClick: a double-click sets it, and the next press or release clears it.
 * Column widths are remembered as given and as shown, so that a later comparison tells whether a
 * column was resized in between.
 */
#include "ui/list/ProblemListGrid.h"

#include "core/VanError.h"
#include "core/gui/FormUtil.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

// The header row: a press that drags a column's edge is a resize, not a click.
class ProblemListHeader : public QHeaderView {
public:
    explicit ProblemListHeader(ProblemListGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("lstProblemsHeader"));
        // Widths set by the program raise this signal too; the button flag keeps those made with
        // no button down from counting as the user's.
        connect(this, &QHeaderView::sectionResized, this, [this] {
            if (m_buttonDown)
                m_resized = true;
        });
    }

    // The width that shows the section's label whole in the header's font,
    // with room for the sort mark that a sort puts beside it.
    int labelWidth(int logicalIndex) const
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        // Measured in the header's present font, which is why changeEvent can refit columns by
        // setting their widths again.
        option.fontMetrics = fontMetrics();
        option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        option.sortIndicator = QStyleOptionHeader::SortDown;
        QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
        // The header's own hint with the mark shown adds this much beside the label.
        size.rwidth() += size.height() + style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
        return size.width();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // A new press forgets the resize and double-click marks of the gesture before it.
        m_buttonDown = true;
        m_resized = false;
        m_grid->m_releaseEndsDoubleClick = false;
        QHeaderView::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt sends this event in place of the second press, so the flags are set here as well.
        // They are set before the base call so that a width change made inside it counts as the
        // user's.
        m_buttonDown = true;
        m_resized = false;
        QHeaderView::mouseDoubleClickEvent(event);
        m_grid->m_releaseEndsDoubleClick = true;
        emit m_grid->DblClick();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The sort mark says how the rows are sorted, and only the sort sets
        // it: Qt's header would move it to every section clicked, also by a
        // click that does not sort.
        const int markedSection = sortIndicatorSection();
        const Qt::SortOrder markedOrder = sortIndicatorOrder();
        QHeaderView::mouseReleaseEvent(event);
        if (sortIndicatorSection() != markedSection || sortIndicatorOrder() != markedOrder) {
            // Listeners to the header's signals are not told of the mark being put back.
            const QSignalBlocker quiet(this);
            setSortIndicator(markedSection, markedOrder);
        }
        // Read after the base handler, so a width change it makes still counts. The flags are
        // cleared before the signal goes out, so widths set by a slot of AfterUserResize are not
        // taken for a drag.
        const bool resized = m_resized;
        m_buttonDown = false;
        m_resized = false;
        if (resized) {
            // This path skips notifyRelease, which would otherwise clear the mark.
            m_grid->m_releaseEndsDoubleClick = false;
            emit m_grid->AfterUserResize();
            return;
        }
        m_grid->notifyRelease(viewport(), event);
    }

private:
    ProblemListGrid* m_grid;
    bool m_buttonDown = false;
    bool m_resized = false;
};

ProblemListGrid::ProblemListGrid(QWidget* parent) : QTableView(parent), m_model(this)
{
    setObjectName(QStringLiteral("lstProblems"));
    setHorizontalHeader(new ProblemListHeader(this));
    // The header must be in place before the first SetColWidth, which casts it to
    // ProblemListHeader. The model must be set before the connection below, since setModel creates
    // the selection model; setting another model later would lose that connection.
    setModel(&m_model);
    // The right button's release opens the pop-up (MouseUp); the keyboard's menu key asks here.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit AfterSelChange(); });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab moves on to the next control instead of to the next cell.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(false);
    fitRowHeight();
}

void ProblemListGrid::fitRowHeight()
{
    // A minimum of 1 keeps the style's own minimum from setting a floor. A font 16 pixels high
    // gives rows of 20.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void ProblemListGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitRowHeight();
        // The header has the new font already; columns nobody resized fit
        // their labels in it.
        QList<std::pair<int, double>> unchanged;
        // Columns are collected first because SetColWidth writes to m_givenWidths, which must not
        // change while it is walked. Entries beyond the present column count are left over from a
        // wider model and are skipped.
        for (auto it = m_givenWidths.cbegin(); it != m_givenWidths.cend(); ++it)
            if (it.key() < m_model.columnCount() && columnWidth(it.key()) == it->Shown)
                unchanged.append({it.key(), it->Twips});
        for (const auto& [column, twips] : unchanged)
            SetColWidth(column, twips);
    }
}

qint32 ProblemListGrid::Row() const
{
    // This is the current index, not the selection: with several rows selected it is the one that
    // has the focus.
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() + 1 : -1;
}

void ProblemListGrid::SetRow(qint32 row)
{
    // Rows() counts the header, so with three reports it is 4 and rows 1 to 3 pass. Row 0 clears
    // the selection just as -1 does.
    if (row < 1 || row >= Rows()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // Columns 0 and 1 are hidden, so the current cell goes to column 2, or to 0 while the model
    // has fewer than three columns.
    selectionModel()->setCurrentIndex(m_model.index(row - 1, 2 < m_model.columnCount() ? 2 : 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

qint32 ProblemListGrid::FirstSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    // selectedRows is not sorted, so the smallest is searched for: with rows 7 and 3 picked in
    // that order this gives 3, and RowSel gives 7.
    return std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.row() < b.row(); })->row() + 1;
}

qint32 ProblemListGrid::RowSel() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    return std::max_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.row() < b.row(); })->row() + 1;
}

QString ProblemListGrid::TextMatrix(qint32 row, int column) const
{
    if (row == 0) {
        const QVariant label = m_model.headerData(column, Qt::Horizontal);
        return label.toString();
    }
    return m_model.TextMatrix(row - 1, column);
}

void ProblemListGrid::SetTextMatrix(qint32 row, int column, const QString& text)
{
    // The header's labels can be read through TextMatrix but not written here; row 0 raises.
    if (row < 1)
        Raise(VbErr::SubscriptOutOfRange);
    m_model.SetTextMatrix(row - 1, column, text);
}

bool ProblemListGrid::CellChecked(qint32 row, int column) const
{
    // Unlike the setter, reading row 0 does not raise: the header counts as unchecked.
    return row >= 1 && m_model.CellChecked(row - 1, column);
}

void ProblemListGrid::SetCellChecked(qint32 row, int column, bool checked)
{
    if (row < 1)
        Raise(VbErr::SubscriptOutOfRange);
    m_model.SetCellChecked(row - 1, column, checked);
}

qint32 ProblemListGrid::AddItem(const QString& tabText)
{
    return m_model.AddItem(tabText) + 1;
}

void ProblemListGrid::ShowCell(qint32 row, int column)
{
    if (row >= 1 && row < Rows())
        scrollTo(m_model.index(row - 1, column), QAbstractItemView::EnsureVisible);
}

double ProblemListGrid::ColWidth(int column) const
{
    return Twips::FromX(this, columnWidth(column));
}

// Keeps both the width asked for and the pixels shown. At 15 twips a pixel, 600 twips are 40
// pixels; a label needing 55 makes Shown 55 while Twips stays 600. A negative width becomes 0, and
// a width of 0 is not widened for the label.
void ProblemListGrid::SetColWidth(int column, double twips)
{
    int shown = std::max(0, Twips::X(this, twips));
    // A label cut short says nothing; a column closed by the user stays closed.
    if (shown > 0)
        shown = std::max(shown, static_cast<const ProblemListHeader*>(horizontalHeader())->labelWidth(column));
    setColumnWidth(column, shown);
    m_givenWidths.insert(column, {twips, shown});
}

double ProblemListGrid::GivenColWidth(int column) const
{
    const auto given = m_givenWidths.constFind(column);
    // Equal pixels mean untouched, so a column dragged back to exactly its former width also gives
    // the width as first set.
    if (given != m_givenWidths.cend() && columnWidth(column) == given->Shown)
        return given->Twips;
    return ColWidth(column);
}

void ProblemListGrid::SetHeaderRowVisible(bool visible)
{
    horizontalHeader()->setVisible(visible);
}

bool ProblemListGrid::HeaderRowVisible() const
{
    // isHidden tells the header's own setting; isVisible would also be false while the window is
    // not shown.
    return !horizontalHeader()->isHidden();
}

qint32 ProblemListGrid::VisibleRowCapacity() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // The extra 1 counts a row cut off at the bottom: 205 pixels with rows of 20 give 11. The
    // result is at least 1 even when the grid has no height.
    return std::max(1, viewport()->height() / rowHeight + 1);
}

bool ProblemListGrid::InHeaderRow(double y) const
{
    const QHeaderView* header = horizontalHeader();
    return !header->isHidden() && Twips::Y(this, y) <= header->geometry().bottom();
}

int ProblemListGrid::ColumnAtX(double x) const
{
    const QHeaderView* header = horizontalHeader();
    // The header looks sections up in its own viewport's coordinates, so the position is mapped
    // there first.
    const QPoint at = header->viewport()->mapFrom(this, QPoint(Twips::X(this, x), 0));
    return header->logicalIndexAt(at.x());
}

qint32 ProblemListGrid::RowAtY(double y) const
{
    const QPoint at = viewport()->mapFrom(this, QPoint(0, Twips::Y(this, y)));
    if (at.y() < 0)
        return -1;
    const int row = rowAt(at.y());
    // The -1 of rowAt is kept apart because adding 1 to it would name the header row.
    return row < 0 ? -1 : row + 1;
}

void ProblemListGrid::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard)
        emit PopUpKey();
    // Accepted for the mouse as well, so the event does not travel on to the parent and open a
    // menu there.
    event->accept();
}

void ProblemListGrid::keyPressEvent(QKeyEvent* event)
{
    int keyAscii = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        keyAscii = 13;
    else if (!event->text().isEmpty())
        keyAscii = event->text().at(0).unicode();
    // Keys without text, such as the arrows, send nothing. The signal goes out before the base
    // call, so its slots run before the grid acts on the key.
    if (keyAscii != 0)
        emit KeyPress(keyAscii);
    QTableView::keyPressEvent(event);
}

void ProblemListGrid::mousePressEvent(QMouseEvent* event)
{
    m_releaseEndsDoubleClick = false;
    QTableView::mousePressEvent(event);
}

void ProblemListGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Set after the base call because Qt's handler may call mousePressEvent, which clears the
    // mark.
    m_releaseEndsDoubleClick = true;
    emit DblClick();
}

void ProblemListGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first, so the grid has dealt with the release before MouseUp is heard.
    QTableView::mouseReleaseEvent(event);
    notifyRelease(viewport(), event);
}

void ProblemListGrid::notifyRelease(QWidget* from, const QMouseEvent* event)
{
    // Stays 0 for other buttons; MouseUp is still sent for them.
    int button = 0;
    if (event->button() == Qt::LeftButton)
        button = LeftButton;
    else if (event->button() == Qt::RightButton)
        button = RightButton;
    else if (event->button() == Qt::MiddleButton)
        button = MiddleButton;
    // The keys add up as bits: Shift with Ctrl gives 3.
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= ShiftMask;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= CtrlMask;
    if (event->modifiers() & Qt::AltModifier)
        shift |= AltMask;
    // Mapping to the grid gives releases on the header and on the rows one common origin.
    const QPoint at = from->mapTo(this, event->position().toPoint());
    // The second release of a double-click is no click of its own.
    const bool click = button == LeftButton && !m_releaseEndsDoubleClick;
    // The click is decided and the mark cleared before MouseUp goes out, so nothing a slot of it
    // sets off can change whether this release is a Click.
    m_releaseEndsDoubleClick = false;
    emit MouseUp(button, shift, Twips::FromX(this, at.x()), Twips::FromY(this, at.y()));
    if (click)
        emit Click();
}
