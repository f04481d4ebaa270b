#pragma once

#include "core/gui/GridCellFormat.h"
#include "ui/list/rules/ProblemListRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <unordered_map>
#include <vector>

class QSqlQuery;

// The rows of a problem list. A query's result is read once, forward, into
// compact column stores (one text pool per text column, numbers and flags in
// plain arrays); a cell's text is made only when the grid asks for it, by
// the rule its column chose once. Rows rewritten from a report hold their
// cell texts as given. Rows here count from 0; grid row r is model row r - 1.
class ProblemListModel : public QAbstractTableModel, public GridCellFormat {
    Q_OBJECT
public:
    explicit ProblemListModel(QObject* parent = nullptr);

    // Empties the list and lays out the columns: number, status id, then the
    // view's fields.
    void SetColumns(const QList<ListColumn>& fields);
    const QList<ListColumn>& Fields() const { return m_fields; }

    // Appends up to maxRows records of the list statement's result; the
    // number appended (0 at its end).
    qint32 FetchRows(QSqlQuery& result, qint32 maxRows);

    // Appends a row made of TAB-separated cell texts; its model row.
    qint32 AddItem(const QString& tabText);
    qint32 RowCount() const { return m_rowCount; }

    QString TextMatrix(qint32 row, int column) const;
    void SetTextMatrix(qint32 row, int column, const QString& text);
    // A check mark is shown only where a cell is checked.
    bool CellChecked(qint32 row, int column) const;
    void SetCellChecked(qint32 row, int column, bool checked);

    // Reorders the rows by one column's cells: whole numbers, dates and other
    // numbers by value, other texts ignoring letter case, numbers before
    // texts and empty cells first. With dates set, the cells are read as
    // dates. Rows whose cells are equal keep their order.
    void SortRows(int column, bool descending, bool dates);

    // The numeric value of column 0.
    qint32 Number(qint32 row) const;
    // The first row holding the report number, or -1.
    qint32 FindNumber(qint32 number) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // GridCellFormat: every cell shares one alignment.
    void setCellAlignment(int firstRow, int firstColumn, int lastRow, int lastColumn, Qt::Alignment alignment) override;

private:
    struct Store {
        std::vector<double> numbers;   // Date, Integer, Single: NaN for no value
        std::vector<qint8> flags;      // Checkbox: 1 true; Status: the status number
        std::vector<quint32> textEnds; // Text: cell i is pool[textEnds[i-1] .. textEnds[i])
        QString pool;
    };
    struct RowTexts {
        QStringList texts;
        std::vector<bool> checked;
    };

    struct SortKey;
    SortKey sortKeyOf(qint32 stored, int column, bool dates) const;
    // The place in the stores of the row shown at a position.
    qint32 stored(qint32 row) const { return m_order.empty() ? row : m_order[size_t(row)]; }
    void appendValue(int field, const QVariant& value);
    void appendEmpty(int field);
    QString storedText(qint32 row, int field) const;
    bool storedChecked(qint32 row, int field) const;
    RowTexts& ownTexts(qint32 row);
    void indexNumber(qint32 row);
    void rebuildNumberIndex() const;

    QList<ListColumn> m_fields;
    std::vector<Store> m_stores;
    std::vector<qint32> m_numbers;
    std::vector<qint32> m_statusIds;
    // The stored row shown at each position; empty while the rows stand as read.
    std::vector<qint32> m_order;
    std::unordered_map<qint32, RowTexts> m_rowTexts; // rows rewritten from text, by stored row
    mutable QHash<qint32, qint32> m_rowOfNumber;
    mutable bool m_numberIndexStale = false;
    QString m_statusNames[11]; // the user's words for the status numbers, fetched once
    qint32 m_rowCount = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
};
