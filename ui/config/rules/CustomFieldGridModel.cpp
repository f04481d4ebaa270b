/*
 * Serves the custom-field rows to a Qt view as a flat, read-only table of text. setRows and
 * setHeaders replace the contents and notify the views; data passes display requests to text,
 * which picks the row's member by column.
 */
#include "ui/config/rules/CustomFieldGridModel.h"

// The reset makes earlier model indexes invalid, so a row has to be found again afterwards, for
// instance with rowOfName.
void CustomFieldGridModel::setRows(QList<CustomFieldsTab::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CustomFieldGridModel::setHeaders(const QStringList& headers)
{
    m_headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, CustomFieldsTab::ColumnCount - 1);
}

// Compares exactly; the first match counts, and -1 means none.
int CustomFieldGridModel::rowOfName(const QString& name) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].Name == name)
            return r;
    return -1;
}

QString CustomFieldGridModel::text(int row, int column) const
{
    // The range check lets callers pass a row of -1 and get an empty text.
    if (row < 0 || row >= m_rows.size())
        return {};
    const CustomFieldsTab::Row& r = m_rows[row];
    switch (column) {
    case CustomFieldsTab::ColName:
        return r.Name;
    case CustomFieldsTab::ColLabel:
        return r.Label;
    case CustomFieldsTab::ColState:
        return r.State;
    case CustomFieldsTab::ColPosition:
        return r.Position;
    case CustomFieldsTab::ColSort:
        return r.Sort;
    default:
        return {};
    }
}

int CustomFieldGridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CustomFieldGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CustomFieldsTab::ColumnCount;
}

QVariant CustomFieldGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    return {};
}

QVariant CustomFieldGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // value() gives an empty text for a section without a header, also before setHeaders has run.
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}
