#pragma once

#include "cache/JetSql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The tables, columns and indexes of a project database as the program names
// them, over an open SQLite connection. Index names belong to their table (two
// tables may each have an index of one name); SQLite's are global, so an
// index is stored as "<table>.<name>" and listed by its own name. A table's primary key is listed
// as the index "Idx" followed by its column's name.
class JetCatalog {
public:
    struct ColumnDef {
        QString Name;
        JetSql::Column Kind;
        int Size = 0; // characters of a text column
    };

    struct ColumnInfo {
        QString Name;
        qint16 Type = 0; // catalog type code (AdoType)
        int Size = 0;    // characters of a text column; 0 for no limit
        bool PrimaryKey = false;
    };

    explicit JetCatalog(const QSqlDatabase& db) : m_db(db) {}

    // A table with the columns in order and its primary key on one column,
    // or none when primaryKeyColumn is empty. Column names are checked and
    // bracketed; a name with control characters or brackets is refused.
    void CreateTable(const QString& table, const QList<ColumnDef>& columns, const QString& primaryKeyColumn = {});
    void AppendColumn(const QString& table, const ColumnDef& column);
    void DropColumn(const QString& table, const QString& column);
    // A plain index (not unique, nulls allowed) on one column, or on more.
    void CreateIndex(const QString& table, const QString& index, const QString& column);
    void CreateIndex(const QString& table, const QString& index, const QStringList& columns);
    void DropIndex(const QString& table, const QString& index);

    bool HasTable(const QString& table) const;
    // In table order; empty for a table that does not exist.
    QList<ColumnInfo> Columns(const QString& table) const;
    // The primary index first, then the others in the engine's order.
    QStringList Indexes(const QString& table) const;
    // The indexes (by their listed names) that cover the column.
    QStringList IndexesOnColumn(const QString& table, const QString& column) const;

    // Runs one statement; a failure raises the engine's error.
    void Exec(const QString& sql) const;
    // A statement's result, read forward once; a failure raises the engine's error.
    static QSqlQuery Query(const QSqlDatabase& db, const QString& sql);
    // The same with values bound to the statement's "?" in order.
    static QSqlQuery Query(const QSqlDatabase& db, const QString& sql, const QVariantList& binds);

    // "[name]" for a name the program uses as an identifier.
    static QString Quote(const QString& name);
    // The column declaration of a definition.
    static QString Declare(const ColumnDef& column);
    // The size of a declared text type ("VARCHAR(25)" is 25); 0 for others.
    static int DeclaredSize(const QString& declaredType);

private:
    QString physicalIndexName(const QString& table, const QString& index) const;

    QSqlDatabase m_db;
};
