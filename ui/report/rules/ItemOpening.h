#pragma once

#include <QString>

// What a double-click in the details may open at once and what it asks
// about first. Files are handed to the desktop to open, never run by the
// client; a file the desktop might run, and an address other than a web page
// or an e-mail address, are opened only after the user agreed.
namespace ItemOpening {

// The file's type as a user knows it: the text after the last "." of its
// name, in lower case; empty when the name has none.
QString Extension(const QString& path);

// A program or a launcher: a file marked executable, or one whose type the
// desktop may start as a program (".desktop", ".exe", ".sh" ...).
bool IsProgram(const QString& path);

// An address opened without a question: http, https or mailto, well formed,
// a mailto naming no header but those of a message to write.
bool OpensWithoutAsking(const QString& url);

// A mailto address that names a header beyond subject, body, cc, bcc and
// to: some mail programs then attach a local file ("attach=") or do more
// than open a message to write.
bool MailAsksForMore(const QString& url);

// The address handed to the desktop: the link's own address, encoded; one
// without a scheme (as "www.example.com") read as the user would mean it.
QString AddressToOpen(const QString& url);

// The address of a local file, as the desktop is handed it.
QString FileAddress(const QString& path);

} // namespace ItemOpening
