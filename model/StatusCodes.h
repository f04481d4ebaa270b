#pragma once

#include <QtGlobal>

// A report's status number (StatusId). 9 and 10 are names only: no report
// takes them and the StatusLookup table holds 1 to 8.
namespace StatusCodes {
constexpr qint16 New = 1;
constexpr qint16 Assigned = 2;
constexpr qint16 Investigated = 3;
constexpr qint16 Resolved = 4;
constexpr qint16 Failed = 5;
constexpr qint16 Verified = 6;
constexpr qint16 Postponed = 7;
constexpr qint16 Closed = 8;
constexpr qint16 Modified = 9;
constexpr qint16 Added = 10;

// The abbreviations of statuses 1 to 8, in status order: what the status rule
// of a query matches and what StatusLookup stores.
constexpr char Abbreviations[] = "NAIRFVPC";
} // namespace StatusCodes

// The workflow transaction codes: history entries, the save request, the
// template key, the place in a custom field's transactions mask.
namespace TransactionCodes {
constexpr qint16 Originate = 1;
constexpr qint16 Assign = 2;
constexpr qint16 Investigate = 3;
constexpr qint16 Resolve = 4;
constexpr qint16 Fail = 5;
constexpr qint16 Verify = 6;
constexpr qint16 Postpone = 7;
constexpr qint16 Close = 8;
constexpr qint16 Modify = 9;
constexpr qint16 Append = 10;

// Language text of each code's display name, indexed by code (0 unused).
constexpr qint32 TextNumbers[] = {0, 3528, 3529, 3531, 3532, 3534, 3533, 3530, 3536, 3535, 3614};
} // namespace TransactionCodes
