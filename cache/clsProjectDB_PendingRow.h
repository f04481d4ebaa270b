#pragma once

#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QVariant>

// The values of one row before it is stored: each assignment is checked
// against the table's columns as the original engine checks it.
class clsProjectDB::PendingRow {
public:
    explicit PendingRow(const QList<JetCatalog::ColumnInfo>& columns) : m_columns(columns) {}

    void Assign(const QString& column, const QVariant& value)
    {
        const JetCatalog::ColumnInfo* info = nullptr;
        for (const auto& c : m_columns)
            if (c.Name.compare(column, Qt::CaseInsensitive) == 0)
                info = &c;
        if (!info)
            Raise(DbErr::ItemNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal. (%1)")
                      .arg(column));
        if (value.isNull() && (info->PrimaryKey || info->Type == AdoType::adBoolean))
            DbErr::RaiseRefused(column);
        if (info->Size > 0 && value.toString().size() > info->Size)
            DbErr::RaiseRefused(column);
        const qsizetype at = names.indexOf(info->Name);
        if (at >= 0) {
            values[at] = value;
        } else {
            names << info->Name;
            values << value;
        }
    }

    QStringList names;
    QVariantList values;

private:
    const QList<JetCatalog::ColumnInfo>& m_columns;
};
