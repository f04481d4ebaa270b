#pragma once

// The query targets' project and database: a project with one custom field
// of each kind, an in-memory copy of a project database made with its
// design, and a run of a statement that may only read the report tables.

#include <QSet>
#include <QString>

class clsProjectConfiguration;

namespace fuzz {

// Makes a project database with the project's design at the path: reports
// 1 to reportCount and the users ann, bob and fuzzer.
void MakeProjectDatabase(const QString& path, int reportCount);

// The standard-field table, the language texts, the default view and the
// query and view lists made afresh; the project of the query targets.
void ResetQueryModel();
const clsProjectConfiguration& QueryProject();

struct SqlRun {
    bool ok = false;
    QString error; // SQLite's text when it refused the statement
};

// Prepares and steps the statement on the database. It must be one
// statement that reads nothing but the columns named (and the join column),
// else the run fails as a finding: outside input changed what the SQL does.
SqlRun RunSelect(const QString& sql, const QSet<QString>& columns);

// The condition passes the query builder's syntax checks: balanced
// parentheses, valid tokens in a valid order, no empty "()".
bool ConditionIsWellFormed(const QString& condition);

} // namespace fuzz
