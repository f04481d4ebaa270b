#pragma once

#include <QString>

class QFile;

// What the program takes as the user's own beside the cache: the folders and
// files of the saved queries and views, the files the settings name, the help
// pages, and the programs it runs as the user. Each is held to the chain
// rule (PathChain): every folder on its way, every link met and the folder
// each link stands in, and what it leads to, are the user's or root's and no
// one else may write to them (Paths::IsOwnFolder's rule; on a filesystem
// that keeps no access lists the mode bits are the whole answer, the group's
// write bit included; on one read-only as a whole and beyond every other
// account, FolderRule::WrittenByNobody, nobody writes). A link
// held so is followed; a refusal raises 70 with the text that names what
// others could change: the link met on the path as named, the last one
// before the fault, when the fault lies at it or beyond it; else the folder
// on the way at fault, or the file or folder itself.
namespace Paths {

// The text of that refusal for a path that does not hold, naming it as a
// folder or a file; empty when it holds. A path that leads nowhere, or to a
// file where a folder is asked (or the other way round), is told as such,
// with the error number 76 in place of 70 when errorNumber is given.
QString Untrusted(const QString& path, bool folder, qint32* errorNumber = nullptr);

// A folder the user's own settings are read from (the saved queries and
// views): one that does not hold is refused (it raises), naming what others
// could change on its way and telling the user to look at it before making
// it the user's alone. Nothing is changed: a change of mode would not undo
// what another user put there. A missing folder is let be.
void KeepUsersFolder(const QString& dir);

// Opens a file of the user's own settings to read (the settings file, a
// saved query or view) as OpenRegularFile does, through links that hold: one
// that does not hold is refused as KeepUsersFolder refuses a folder, and
// left as it is.
bool OpenUsersFile(QFile& file, const QString& path, qint32& errorNumber);

// A program about to be run as the user (the report runner, the web-page
// generator): the path to start it by, every link followed, so that what
// runs is what was looked at; empty when it leads to no file, for the caller
// to tell. One that does not hold is refused.
QString KeepOwnProgram(const QString& program);

// A file the program hands to another program to show (a help page): the
// path it leads to, as KeepOwnProgram gives it.
QString TrustedFile(const QString& path);

// A link in the place of a file about to be written: the file it leads to
// when the path holds and that file is the user's, to be written there with
// its mode kept (a user's own link, in a folder of the user's own, to a file
// kept elsewhere); empty for anything else, which is written in the link's place.
QString WriteThroughTarget(const QString& path);

} // namespace Paths
