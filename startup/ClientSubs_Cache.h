#pragma once

#include "model/report/clsProblemReport.h"

#include <QString>

#include <memory>

class clsProjectConfiguration;

// The client's helpers around its cache folder.
namespace ClientSubs {

// The server's date of a cached file at its last download (relative name,
// any letter case); the zero date when there is no record.
double GetDbFileDate(const QString& strDbFilename);
// Replaces the record of the file, or adds one; a name the settings file
// cannot hold gets none (INIT::HoldsFileName). The settings file is written
// by the caller.
void SetDbFileDate(const QString& strDbFilename, double datFileDate);

// The report of that number read from the project's cached database, on a
// shared read connection of its own.
std::shared_ptr<clsProblemReport> GetProblemReport(qint32 lngQxNumber, const clsProjectConfiguration& project);

// Whether the client works through its cache; this client always does.
bool IsClientServer();

} // namespace ClientSubs
