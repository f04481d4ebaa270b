#pragma once

// The old query blocks of the settings file: "query=<name>", lines, "endquery".
// The settings reader hands each block to ReadIniQuery; these procedures
// belong to the settings-file module, hence the namespace.

#include <QString>

class TextFileReader;
class clsQuery;

namespace INIT {

// Reads a block's lines up to and including "endquery" into the query. Rules
// that would need a letter past "H" are left out and the user is told.
void ReadIniQuery(TextFileReader& file, clsQuery& query, const QString& name);
// A key line gives the key, "=" and the rest; a line starting with "[" its
// first three bracket groups.
void ParseQueryLine(const QString& line, QString& field, QString& relation, QString& value);
// "A and B and (C or D)": the letters first to last joined by " and ", the
// title letter with the details letter in parentheses.
QString MakeCondition(const QString& firstLetter, const QString& lastLetter, const QString& titleLetter,
                      const QString& detailsLetter);

} // namespace INIT
