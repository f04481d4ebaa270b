#pragma once

#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QVariant>

#include <vector>

// The values of one row before it is stored: each assignment is checked
// against the table's columns (an unknown column, a NULL key or yes/no value,
// a text longer than its column), so a bad value fails where it is assigned.
class clsProjectDB::PendingRow {
public:
    explicit PendingRow(TableColumns& columns) : m_columns(columns), m_slots(size_t(columns.list.size()), -1)
    {
        values.reserve(columns.list.size());
        m_order.reserve(size_t(columns.list.size()));
    }

    void Assign(const QString& column, const QVariant& value)
    {
        const qsizetype index = find(column);
        if (index < 0)
            Raise(DbErr::ItemNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal. (%1)")
                      .arg(column));
        const JetCatalog::ColumnInfo& info = m_columns.list.at(index);
        if (value.isNull() && (info.PrimaryKey || info.Type == AdoType::adBoolean))
            DbErr::RaiseRefused(column);
        if (info.Size > 0 && textSize(value) > info.Size)
            DbErr::RaiseRefused(column);
        qsizetype& at = m_slots[size_t(index)];
        if (at >= 0) {
            values[at] = value;
        } else {
            at = values.size();
            m_order.push_back(index);
            values << value;
        }
    }

    // The values in the order their columns were first assigned.
    QVariantList values;

    // The assigned columns' names, in that order.
    QStringList Names() const
    {
        QStringList names;
        for (qsizetype index : m_order)
            names << m_columns.list.at(index).Name;
        return names;
    }
    // True when the table has a column of that name, letter case ignored.
    bool Knows(const QString& column) { return find(column) >= 0; }
    // True when a column of exactly this name was assigned.
    bool Has(const QString& name) const
    {
        for (qsizetype index : m_order)
            if (m_columns.list.at(index).Name == name)
                return true;
        return false;
    }
    // The assigned columns as a key: one statement serves every row that
    // assigns the same columns in the same order.
    QByteArray Key() const
    {
        return QByteArray(reinterpret_cast<const char*>(m_order.data()), qsizetype(m_order.size() * sizeof(qsizetype)));
    }
    TableColumns& Table() const { return m_columns; }

private:
    // The column a name stands for: the last whose name equals it, letter
    // case ignored; -1 for none. Looked for once per name and connection.
    qsizetype find(const QString& column)
    {
        const auto known = m_columns.found.constFind(column);
        if (known != m_columns.found.cend())
            return *known;
        qsizetype index = -1;
        for (qsizetype i = 0; i < m_columns.list.size(); ++i)
            if (m_columns.list.at(i).Name.compare(column, Qt::CaseInsensitive) == 0)
                index = i;
        m_columns.found.insert(column, index);
        return index;
    }

    // The length of the value's text, without making it when it is one.
    static qsizetype textSize(const QVariant& value)
    {
        if (value.typeId() == QMetaType::QString)
            return static_cast<const QString*>(value.constData())->size();
        return value.toString().size();
    }

    TableColumns& m_columns;
    std::vector<qsizetype> m_slots;
    std::vector<qsizetype> m_order;
};
