#pragma once

#include "ui/config/rules/CustomFieldsTab.h"

#include <QAbstractTableModel>

// The rows of the custom fields grid; the header row is the view's header.
class CustomFieldGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<CustomFieldsTab::Row> rows);
    const QList<CustomFieldsTab::Row>& rows() const { return m_rows; }
    // Header texts; columns without one show none.
    void setHeaders(const QStringList& headers);
    // The model row of a field name (exact); -1 for none.
    int rowOfName(const QString& name) const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<CustomFieldsTab::Row> m_rows;
    QStringList m_headers;
};
