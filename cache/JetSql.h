#pragma once

#include <QSqlDatabase>
#include <QString>

// Makes SQLite read the project database's Jet SQL as Jet does. Every
// connection the program opens goes through Open (or Install), which
// registers on it:
//  - like(pattern, text): Jet's LIKE: "%" any run, "_" one character,
//    "[NA]" a class with ranges "[a-z]", "[!NA]" or "[^NA]" its complement,
//    "[]" nothing; letter case ignored; NULL when either side is NULL.
//    "*", "?" and "#" are plain characters (queries convert "*" and "?").
//  - the collation JETTEXT: text compared ignoring letter case, as Jet's
//    "=", "<" and ">" do. Text and memo columns are declared with it.
//
// Stored values, which the generated SQL relies on:
//  - date/time columns hold REAL OLE day serials (days since 1899-12-30,
//    time as the fraction), because query rules compare them with bare
//    day numbers; an empty date is NULL;
//  - yes/no columns hold 0 or 1 and are never NULL ("= True" is "= 1");
//  - text columns hold TEXT in the JETTEXT collation.
namespace JetSql {

inline constexpr char TextCollation[] = "JETTEXT";

// The column kinds of the project database schema.
enum class Column { Long, Single, DateTime, Text, Memo, YesNo };

// The SQLite column declaration of a kind ("VARCHAR(25) COLLATE JETTEXT").
QString Declaration(Column kind, int textSize = 255);

// The catalog type code (AdoType) of a declared column type as PRAGMA
// table_info reports it; 0 when it is none of the kinds above.
qint16 AdoTypeOf(const QString& declaredType);

// Registers like() and the collation on an open QSQLITE connection; error
// 51 when the connection is not SQLite or the functions do not take hold.
void Install(const QSqlDatabase& db);

// Opens a QSQLITE connection under a name with the given connect options
// (":memory:" for a database in memory) and installs the dialect on it.
// Errors carry the driver's text.
QSqlDatabase Open(const QString& connectionName, const QString& path, const QString& connectOptions = {});

// Jet's LIKE on two texts, as the registered function matches them.
bool Like(const QString& pattern, const QString& text);

} // namespace JetSql
