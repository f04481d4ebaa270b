#pragma once

#include <QString>

// What is typed into a one-line box is stored as one line of a file (a shared
// file on the server, the settings file), where a line break pasted or
// dropped into the box would start a line of its own, read back as another
// setting. Texts kept one line per text line (templates, the e-mail body) are
// no such texts.
namespace OneLineText {

// The message that refuses a line break, with the placeholder $BoxName.
inline constexpr qint32 LineBreakText = 10100;

// True when the text holds a CR or an LF.
bool HasLineBreak(const QString& text);

// A box named by its label's caption: without its "&" and closing ":".
QString BoxName(const QString& caption);

// Message LineBreakText naming the box of that caption.
QString LineBreakRefused(const QString& caption);

} // namespace OneLineText
