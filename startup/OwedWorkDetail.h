#pragma once

#include "startup/OwedWork.h"

// Shared by the record's line reader and the store.
namespace OwedWork::detail {

// Whether the store holds the entry as it is given: a name the program
// writes, each field in the form the program records it.
bool Recordable(const Entry& e);

// The name of a kind, as a record's lines and the store write it.
QString KindName(Entry::Kind kind);

// One name of the server's, whatever its letter case.
bool SameName(const QString& a, const QString& b);

} // namespace OwedWork::detail
