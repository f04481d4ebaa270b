#pragma once

#include <QString>

class QFile;

// What the program takes as the user's own beside the cache: the folders and
// files of the saved queries and views, and the programs it runs as the
// user. Held to the rule of Paths::IsOwnFolder (on a filesystem that keeps
// no access lists the mode bits are the whole answer, the group's write bit
// included); a refusal raises 70 with the text that names a folder others
// can change.
namespace Paths {

// A folder of the user's own settings below the program folder (the saved
// queries and views): a link in its place, another user's folder, or root's
// that others may change, is refused; the user's that others may change is
// made the user's alone, so one an earlier version made under a shared group
// keeps being used. A missing folder is let be.
void KeepUsersFolder(const QString& dir);

// Opens a file of the user's own settings to read (a saved query or view)
// as OpenRegularFile does, never through a link: a link in its place, or
// another user's file, is refused as KeepUsersFolder refuses a folder (it
// raises); the user's that others may change is made the user's alone.
bool OpenUsersFile(QFile& file, const QString& path, qint32& errorNumber);

// A program about to be run as the user (the report runner, the web-page
// generator): it must be the user's or root's, a file no one else may
// change (all users, a group not the user's alone, anyone its access list
// names), in a folder IsOwnFolder holds, as named and as the path resolves
// through links. Otherwise it is refused, the text naming the folder, or
// the program itself when its folders pass. A missing program is let be,
// for the caller to tell.
void KeepOwnProgram(const QString& program);

} // namespace Paths
