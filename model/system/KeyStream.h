#pragma once

#include <QtGlobal>

// The values that make up the key stream of the key-file line scrambler. Every
// program that reads or writes "vantrel.key" and "UserPrivileges.key" (this
// client and the server it talks to) must use the same three values; a
// deployment against a server that scrambles with other values sets them here.
namespace KeyStream {
// The running sum at the first line of every key file.
inline constexpr qint32 InitialSum = 4721;
// Added to the sum's absolute value before the square root is taken.
inline constexpr qint32 Addend = 113;
// Decimal places of the square root whose digits give the key-stream value.
inline constexpr int DecimalPlaces = 8;
} // namespace KeyStream
