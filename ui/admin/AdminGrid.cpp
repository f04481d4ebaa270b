/*
 * Shows rows of text as a read-only table and keeps two highlights in step: the one stored in the
 * shared AdminGridRows and the view's own selection. Stored row 0 is the header, so view row r
 * stands for stored row r + 1, and -1 means that nothing is highlighted. Refresh carries the
 * stored highlight into the view, while followCurrent carries the view's selection back after a
 * click or a key. Click goes out when the stored row is already up to date; KeyDown goes out
 * before the grid has moved anything.
 */
#include "ui/admin/AdminGrid.h"

#include "core/gui/FormUtil.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

class AdminGrid::Model : public QAbstractTableModel, public GridCellFormat {
public:
    explicit Model(AdminGridRows& rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows) {}

    // The header row is not an entry: four stored rows give three view rows. A valid parent gets 0
    // because the cells of a table have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows.Rows() - 1; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows.Cols(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_rows.TextMatrix(index.row() + 1, index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_alignment);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_rows.Cols())
            return m_rows.TextMatrix(0, section);
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_alignment);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // The range is ignored; one alignment serves all cells and headers.
    void setCellAlignment(int, int, int, int, Qt::Alignment alignment) override { m_alignment = alignment; }
    // A full reset makes the view read the counts and texts again. It also drops the selection and
    // the current index, which is why Refresh sets them afterwards.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    AdminGridRows& m_rows;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

AdminGrid::AdminGrid(AdminGridRows& rows, QWidget* parent) : QTableView(parent), m_rows(rows)
{
    m_model = new Model(rows, this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lowered so that the style's minimum cannot hold the rows taller than fitRowHeight asks for.
    verticalHeader()->setMinimumSectionSize(1);
    fitRowHeight();
    // A click on the header row highlights no entry.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int) {
        m_rows.setRow(-1);
        // The view drops its highlight before the receivers of Click look at the row.
        Refresh();
        emit Click();
    });
}

void AdminGrid::Refresh()
{
    m_model->reset();
    const qint32 row = m_rows.Row();
    if (row >= 1) {
        // Stored row 3 is view row 2.
        const QModelIndex index = m_model->index(row - 1, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
        // clearSelection leaves the current index alone, so it is dropped separately; a stale one
        // would be the starting point of the next key.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

// A font 16 pixels high gives rows of 22 pixels.
void AdminGrid::fitRowHeight()
{
    // One line of the grid's font per row, as a list shows it.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void AdminGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

void AdminGrid::SetColWidth(int col, double twips)
{
    setColumnWidth(col, Twips::X(this, twips));
}

// Being current is not enough: a Ctrl+click can deselect a row that stays current, and then -1 is
// stored. With view row 2 selected, 3 is stored.
void AdminGrid::followCurrent()
{
    const QModelIndex current = currentIndex();
    const bool selected = current.isValid() && selectionModel()->isRowSelected(current.row(), {});
    m_rows.setRow(selected ? current.row() + 1 : -1);
}

void AdminGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The view must not see these two keys, or the highlight would move twice.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        emit KeyDown(key);
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
        // The dialog's default and cancel buttons and focus moves.
        event->ignore();
        return;
    }
    // Receivers still find the old row here; the row the view moves to is stored by followCurrent.
    emit KeyDown(key);
    QTableView::keyPressEvent(event);
    followCurrent();
}

void AdminGrid::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A press below the last entry clears the highlight.
    if (!indexAt(event->position().toPoint()).isValid()) {
        m_rows.setRow(-1);
        Refresh();
    } else {
        followCurrent();
    }
    emit Click();
}

void AdminGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // The first press of the pair has been through mousePressEvent, so the stored row is already
    // set.
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}
