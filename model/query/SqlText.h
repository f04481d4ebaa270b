#pragma once

#include <QString>

#include <optional>

// Pieces of SQL text made from outside input (query files, configuration
// files, typed values). Each either gives text that cannot change the
// statement's shape or raises error 5 with a message for the user.
namespace SqlText {

// "[name]". Refuses an empty name, control characters and square brackets.
QString Identifier(const QString& name);

// "'text'" with every "'" doubled. Refuses the NUL character.
QString TextLiteral(const QString& value);

// A typed number as the SQL number it means: "," and "." both read as the
// decimal sign and, with two or more points, the first is a thousands
// separator ("1.234,5" -> "1234.5"). nullopt when the text is no decimal number.
std::optional<QString> DecimalNumber(const QString& typed);

// A day serial with a point as decimal sign and no blanks ("46369", "46369.5").
QString DaySerial(double serial);

} // namespace SqlText
