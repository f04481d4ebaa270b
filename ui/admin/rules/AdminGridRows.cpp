/*
 * Holds the texts and the highlighted row of a grid in memory, without a widget. Callers count the
 * header as row 0, but it is stored apart, so an entry's index in m_rows is one less than its row
 * number and the methods convert between the two. Reset comes first, because the header texts set
 * the column count that AddItem pads to and the cell checks use.
 */
#include "ui/admin/rules/AdminGridRows.h"

#include "core/VanError.h"

#include <algorithm>

namespace {
constexpr qint32 ErrSubscript = 381; // the grid's "invalid row or column"
}

void AdminGridRows::Reset(const QStringList& headers)
{
    m_headers = headers;
    m_rows.clear();
    m_row = -1;
}

void AdminGridRows::checkRow(qint32 row) const
{
    if (row < 0 || row >= Rows())
        Raise(ErrSubscript, QStringLiteral("Invalid row value"));
}

QString AdminGridRows::TextMatrix(qint32 row, qint32 col) const
{
    checkRow(row);
    if (col < 0 || col >= Cols())
        Raise(ErrSubscript, QStringLiteral("Invalid column value"));
    // Grid row 3 is m_rows[2].
    const QStringList& cells = row == 0 ? m_headers : m_rows[row - 1];
    return col < cells.size() ? cells[col] : QString();
}

void AdminGridRows::setTextMatrix(qint32 row, qint32 col, const QString& text)
{
    checkRow(row);
    if (col < 0 || col >= Cols())
        Raise(ErrSubscript, QStringLiteral("Invalid column value"));
    QStringList& cells = row == 0 ? m_headers : m_rows[row - 1];
    while (cells.size() <= col)
        cells.append(QString());
    cells[col] = text;
}

void AdminGridRows::AddItem(const QString& tabText)
{
    QStringList cells = tabText.split(u'\t');
    // With two columns, "a" becomes "a" and an empty cell; cells beyond the header's columns are
    // stored but TextMatrix refuses to read them.
    while (cells.size() < Cols())
        cells.append(QString());
    m_rows.append(cells);
}

void AdminGridRows::RemoveItem(qint32 row)
{
    if (row < 1 || row >= Rows())
        Raise(ErrSubscript, QStringLiteral("Invalid row value"));
    m_rows.removeAt(row - 1);
    // With row 4 highlighted, removing row 2 moves that entry to row 3, so the highlight steps
    // down too.
    if (m_row == row)
        m_row = -1;
    else if (m_row > row)
        --m_row;
}

void AdminGridRows::Sort(qint32 col)
{
    const QStringList* highlighted = m_row >= 1 ? &m_rows[m_row - 1] : nullptr;
    QList<qint32> order;
    for (qint32 i = 0; i < m_rows.size(); ++i)
        order.append(i);
    // Indexes are sorted instead of rows, so m_rows stays put and the highlighted row is
    // recognised by address, even among rows with equal texts.
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        const QString& x = col < m_rows[a].size() ? m_rows[a][col] : QString();
        const QString& y = col < m_rows[b].size() ? m_rows[b][col] : QString();
        return QString::compare(x, y, Qt::CaseSensitive) < 0;
    });
    QList<QStringList> sorted;
    qint32 newRow = -1;
    for (qint32 i = 0; i < order.size(); ++i) {
        if (highlighted && &m_rows[order[i]] == highlighted)
            newRow = i + 1;
        sorted.append(m_rows[order[i]]);
    }
    m_rows = std::move(sorted);
    m_row = highlighted ? newRow : -1;
}

qint32 AdminGridRows::FindRow(const QString& text, qint32 fromRow, qint32 col, bool caseSensitive) const
{
    // Starting at 1 or later keeps the header from matching.
    for (qint32 r = std::max(fromRow, 1); r < Rows(); ++r)
        if (QString::compare(TextMatrix(r, col), text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

void AdminGridRows::setRow(qint32 row)
{
    if (row != -1 && (row < 1 || row >= Rows()))
        Raise(ErrSubscript, QStringLiteral("Invalid row value"));
    m_row = row;
}
