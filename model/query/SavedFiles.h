#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class VanError;

// The files of saved queries and views: one per name in the folders
// "Queries" and "Views" of the program folder.
namespace SavedFiles {

// A query or view name as a file name: "/", "\", ":" and control characters
// become "_", so the file stays in its folder whatever the name holds.
QString BaseName(const QString& name);

// The file of a name in a folder of the program folder ("Queries", ".qxq").
QString PathOf(const QString& folder, const QString& name, const QString& extension);

// One file named two ways. Files on disk are compared as the disk has them;
// a name still to be written is matched without regard to letter case, as
// Paths::Resolve matches names on the way to the disk.
bool SameFile(const QString& a, const QString& b);

// The file of the name, else the first of the name with "(2)", "(3)" ... that
// is not taken. Names that differ only where a file name cannot hold them
// ("a/b", "a_b") would otherwise share one file.
QString FreePath(const QString& folder, const QString& name, const QString& extension,
                 const std::function<bool(const QString&)>& taken);

// The settings file names each saved query and view file by its path on a
// line of its own: a line break in the path (a program folder so named)
// would cut that line in two and lose the query or view at the next start.
// Such a path raises 52, naming the program folder; any other passes.
void CheckListedPath(const QString& path);

// Every line of a file; error 62 when it is empty. One another user could
// change, or reach through a link or a folder on its way, is refused (70,
// Paths::OpenUsersFile) and left as it is.
QStringList ReadAllLines(const QString& path);

// Tells the user that a query or view file could not be written or read:
// the path, then "Error", the number, the description and the source.
void ShowFileError(const QString& path, const VanError& error, qint32 titleText);

} // namespace SavedFiles
