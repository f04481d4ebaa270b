#pragma once

#include <QString>

class VanError;

// The cached copies of the server's shared files, as their readers see them.
namespace CachedCopies {

// A cached copy that could not be read: its download date is forgotten (and
// the settings file written), so the next refresh fetches the server's copy
// even though its date has not changed, and the error log says so. A file of
// the cache folder that was never downloaded has no date and is left alone.
// procedure is the tag of the reader that found the copy unreadable: the
// entry's source reads as the call path its caller's error will show.
// Never fails.
void ForgetUnreadable(const QString& localPath, const VanError& error, const char* procedure);

} // namespace CachedCopies
