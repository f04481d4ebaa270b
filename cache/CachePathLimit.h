#pragma once

#include <QString>

// The database engine opens a file only by a path it has made full (the
// current folder put in front, links followed) of at most its limit in bytes,
// and a database only when the path of its journal ("-journal" added) stays
// within that limit too. A cache folder too long for a project's database is
// refused before anything is fetched into it, rather than after.
namespace CachePathLimit {

// The engine's limit on a path, in bytes.
qsizetype Limit();

// The bytes of the engine's full form of a path; -1 when it can make none.
qsizetype EngineLength(const QString& path);

// The longest path the engine is given for a project's database in the cache
// folder home: of the database, the copy it is built under and the copy a
// compaction makes, each with its journal's ending.
QString LongestPath(const QString& home, const QString& subdir);

// Raises 75, naming the cache folder, the limit and the settings file whose
// database_home can name a shorter folder, when the longest path is past it;
// 75 saying why also when the subdirectory cannot name one folder below the
// cache, or the engine can make no path of it for another reason.
void Check(const QString& home, const QString& subdir, const QString& settingsFile);

} // namespace CachePathLimit
