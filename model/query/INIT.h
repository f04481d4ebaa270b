#pragma once

// The old query blocks of the settings file: "query=<name>", lines, "endquery".
// The settings reader hands each block to ReadIniQuery.

#include <QString>
#include <QStringList>

class clsQuery;

// The lines of an open settings file, read one after another.
class SettingsLineReader {
public:
    explicit SettingsLineReader(QStringList lines) : m_lines(std::move(lines)) {}
    bool AtEnd() const { return m_next >= m_lines.size(); }
    // The next line; error 62 past the last one.
    QString ReadLine();

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

namespace INIT {

// Reads a block's lines up to and including "endquery" into the query. Rules
// that would need a letter past "H" are left out and the user is told.
void ReadIniQuery(SettingsLineReader& file, clsQuery& query, const QString& name);
// A key line gives the key, "=" and the rest; a line starting with "[" its
// first three bracket groups.
void ParseQueryLine(const QString& line, QString& field, QString& relation, QString& value);
// "A and B and (C or D)": the letters first to last joined by " and ", the
// title letter with the details letter in parentheses.
QString MakeCondition(const QString& firstLetter, const QString& lastLetter, const QString& titleLetter,
                      const QString& detailsLetter);

} // namespace INIT
