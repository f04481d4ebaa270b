#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rows of an administration dialog's grid, addressed as the dialogs
// address their grid: row 0 the fixed header, rows 1 .. Rows()-1 the entries,
// Row() the highlighted row or -1 for none. Entries are added as TAB-separated
// text and sorted by one column, ascending, letter case significant.
class AdminGridRows {
public:
    // Header only, with these header texts; nothing highlighted.
    void Reset(const QStringList& headers);

    qint32 Rows() const { return qint32(m_rows.size()) + 1; }
    qint32 Cols() const { return qint32(m_headers.size()); }
    // Row 0 gives the header texts; raises 381 outside the grid.
    QString TextMatrix(qint32 row, qint32 col) const;
    void setTextMatrix(qint32 row, qint32 col, const QString& text);

    // Appends a row from "cell<TAB>cell"; missing cells are empty.
    void AddItem(const QString& tabText);
    // Removes an entry row (not the header); the highlight is kept on the
    // same entry when it remains, else cleared.
    void RemoveItem(qint32 row);

    // Stable sort of the entry rows by the column's text, ordinal and
    // case-sensitive; the highlight follows its entry.
    void Sort(qint32 col = 0);

    // The first entry row from `fromRow` whose text in the column equals the
    // text; -1 when none.
    qint32 FindRow(const QString& text, qint32 fromRow, qint32 col, bool caseSensitive) const;

    qint32 Row() const { return m_row; }
    // -1, or an entry row; anything else raises 381.
    void setRow(qint32 row);

private:
    void checkRow(qint32 row) const;

    QStringList m_headers;
    QList<QStringList> m_rows;
    qint32 m_row = -1;
};
