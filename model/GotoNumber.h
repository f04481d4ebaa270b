#pragma once

#include <QString>

// Reading the report number typed for Goto Problem.
namespace GotoNumber {

enum class Outcome {
    Number,     // a report number to open
    OutOfRange, // not a report number (below 1 or above 99999, or no number at all)
    Overflow,   // beyond a 32-bit whole number
};

struct Reading {
    Outcome outcome = Outcome::OutOfRange;
    qint32 number = 0;
};

inline constexpr qint32 HighestNumber = 99999;

// The number at the start of the answer, read leniently (blanks, tabs and
// line feeds ignored wherever they stand; "&H" and "&O" for hexadecimal and
// octal digits; reading stops at the first character that cannot go on),
// rounded to a whole number with halves to the even one.
Reading Read(const QString& answer);

// The report window's Goto reads its answer more plainly: blanks are skipped
// before and between the digits, and reading stops at any other character
// that cannot go on with a decimal number (a tab, a line feed, "&H" ...).
Reading ReadDecimal(const QString& answer);

// Val itself: the leading number of a text; 0 when there is none. Raises
// error 6 when the number is beyond every double.
double Val(const QString& text);

} // namespace GotoNumber
