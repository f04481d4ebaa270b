#pragma once

#include <QString>

// The client's helpers around its cache folder.
namespace ClientSubs {

// The server's date of a cached file at its last download (relative name,
// any letter case); the zero date when there is no record.
double GetDbFileDate(const QString& strDbFilename);
// Replaces the record of the file, or adds one. The settings file is written
// by the caller.
void SetDbFileDate(const QString& strDbFilename, double datFileDate);

} // namespace ClientSubs
