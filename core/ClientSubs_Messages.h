#pragma once

#include <QString>

// The client's own message box and its help pages. Both go through the
// installed UserPrompt, so code that uses them runs under scripted answers in
// tests. (The module's server routines live with start-up.)
namespace ClientSubs {

// Shows the client's message box: buttons is a ";"-list of one to three
// captions ("&Yes;&No", "OK;Help"); icon 16, 32, 48 or 64 (else none); a
// button captioned "Help" opens helpTopic and leaves the box open. Returns the
// caption pressed with every "&" removed.
QString MessageBox(const QString& message, const QString& buttons, int icon, const QString& title,
                   const QString& helpTopic = {});

// Opens a help topic page ("ErrorLockingDbFile.html") and returns at once.
void ShowHelp(const QString& topic);

// The local file of a help topic: "help" in the program folder, else "help"
// beside the program's executable, every link followed. Raises 53 when no
// such page exists, 52 for a topic that is no plain file name and 70 for a
// page another user could have put there or changed (Paths::TrustedFile).
QString HelpPagePath(const QString& topic);

} // namespace ClientSubs
