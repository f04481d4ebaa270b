#pragma once

struct sqlite3;

// The SQL aggregate vt_group_checksums(Number, Checksum, first, size, groups):
// the stored checksums of the rows summed per group of consecutive numbers,
// modulo 32768, as four upper-case hexadecimal digits per group ("0000" for
// a group without rows). One pass over the rows in any order, with no sort:
// the whole comparison of a project costs one query.
namespace GroupChecksums {

inline constexpr char FunctionName[] = "vt_group_checksums";
inline constexpr int Modulus = 32768;

// Registers the aggregate on a connection; false when SQLite refuses it.
bool Register(sqlite3* db);

} // namespace GroupChecksums
