#pragma once

#include <QChar>
#include <QString>

// The decimal digits of every script (Arabic-Indic, Persian, Devanagari,
// full-width ...) that a locale writes or a user types, as their values.
namespace ScriptDigits {
// 0 to 9 for a decimal digit of any script, else -1.
int Value(QChar c);
// The text with every such digit as its ASCII digit.
QString ToAscii(const QString& text);
} // namespace ScriptDigits
