#include "ui/list/ProblemListGrid.h"

#include "core/VanError.h"
#include "core/gui/FormUtil.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

ProblemListGrid::ProblemListGrid(QWidget* parent) : QTableView(parent), m_model(this)
{
    setObjectName(QStringLiteral("lstProblems"));
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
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
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void ProblemListGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
    QTableView::changeEvent(event);
}

qint32 ProblemListGrid::Row() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() + 1 : -1;
}

void ProblemListGrid::SetRow(qint32 row)
{
    if (row < 1 || row >= Rows()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selectionModel()->setCurrentIndex(m_model.index(row - 1, 2 < m_model.columnCount() ? 2 : 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

qint32 ProblemListGrid::FirstSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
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
    if (row < 1)
        Raise(VbErr::SubscriptOutOfRange);
    m_model.SetTextMatrix(row - 1, column, text);
}

bool ProblemListGrid::CellChecked(qint32 row, int column) const
{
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

void ProblemListGrid::SetColWidth(int column, double twips)
{
    setColumnWidth(column, std::max(0, Twips::X(this, twips)));
}

void ProblemListGrid::SetHeaderRowVisible(bool visible)
{
    horizontalHeader()->setVisible(visible);
}

bool ProblemListGrid::HeaderRowVisible() const
{
    return !horizontalHeader()->isHidden();
}

qint32 ProblemListGrid::VisibleRowCapacity() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight + 1);
}
