#pragma once

class QLineEdit;
class QString;
class QWidget;

// Text boxes take only what the code page stores. A character it cannot hold
// becomes "?" where it enters a box (typed, pasted or dropped), so what the
// user sees is what is stored, and checks for duplicates compare the stored
// names. Boxes that only show text, and the file dialog's boxes (local file
// names are the system's, not the code page's), are left alone.
namespace CodePageGuard {

// Guards every text box of the application from its first showing on.
void Install();
// Guards one box now: a line edit, a plain or rich text edit; any other
// widget, or a box guarded already, is left as it is. A line edit whose text
// is made storable loses its undo history then.
void Guard(QWidget* box);
// Limits a line edit to this many characters of what is stored: what enters
// it is made storable first and then cut (the tail of what was inserted goes),
// so an accent given apart from its letter, or a character stored as "?",
// counts as the one character it is stored as. Guards the box. A longer text
// given by SetStoredText is kept whole: typing can shorten it, never lengthen it.
void SetMaxLength(QLineEdit* box, int length);
// Gives a box a text read from a file or the server, whole, whatever the
// box's limit: the limit binds only what the user types.
void SetStoredText(QLineEdit* box, const QString& text);
// Leaves a box alone: one that holds a local path, which is the system's
// and never stored in the code page's files or sent.
void Exempt(QWidget* box);

} // namespace CodePageGuard
