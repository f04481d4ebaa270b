#pragma once

#include "startup/clsWebInterface.h"

#include <QString>

#include <memory>

// Keeps the cache folder in step with the server: shared files by their
// server date, downloaded in chunks.
namespace ManageCache {

// Chunks of a download.
constexpr qint32 ChunkSize = 10240;
// Failed steps one download may repeat, counted over the whole file.
constexpr int MaxRepeats = 5;

// Own error number: a size reply that is not a number.
constexpr qint32 ErrBadFileSize = 9030;

// Refreshes the cached file of a name relative to the cache folder when it is
// missing or the server's date differs from the date of its last download.
// An empty server variable gets a new object. The caller holds the transport
// reservation. Does nothing while working offline.
void UpdateDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server);
void UpdateDbFile(const QString& strDbFilename);

// Copies the server's file to the same name below the cache folder, in chunks.
// It goes to a temporary file that replaces the cached copy only when
// complete, so a failed download leaves the cached copy as it was. The server
// variable gets a new object.
void DownloadDbFile(const QString& strDbFilename, std::shared_ptr<clsWebInterface>& server);

// Refreshes the project's "UserPrivileges.key", or deletes the cached copy
// when the server has none. The caller holds the transport reservation.
void UpdateUserPrivileges(const QString& strSubdir);

} // namespace ManageCache
