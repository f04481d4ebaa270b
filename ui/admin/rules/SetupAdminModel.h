#pragma once

#include <QString>

// What the administrator contact editor does, without its window: the
// contact lines of the system configuration as one text, and storing a text
// back as lines, saved and replaced on the server while the command that
// opened the editor holds the server lock on "vantrel.key".
namespace SetupAdmin {

// Every contact line followed by CR LF.
QString ContactText();

// Line ends at the end are dropped and every non-empty line becomes a
// contact line, in order (any line break counts, so no stored line can hold
// one). False when the server did not take the file (the user has been
// told); the contact lines are then as they were.
bool SaveContactText(const QString& text);

} // namespace SetupAdmin
