#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Windows-1252, the 8-bit code of every file and reply the system exchanges.
// Characters the code page lacks become "?" (as Storable gives them); the
// five undefined bytes map to the C1 controls of the same number so nothing
// read is lost.
namespace Codec {
QString fromCp1252(QByteArrayView bytes);
// The bytes of Storable(text), one a character.
QByteArray toCp1252(QStringView text);
// The Windows-1252 code of one character, or '?' (63) when it has none.
quint8 cp1252Code(QChar c);
// True when the code page holds every character of the text.
bool Holds(QStringView text);
// The text as the code page stores it: composed first (Unicode normalization
// form C), so that a letter and its accent given apart become the one letter
// the code page holds, then a digit of another script is its ASCII digit and
// every other code point it still cannot hold is one "?" (an emoji one, a
// flag of two regional indicators two). The text itself when
// the code page holds all of it; otherwise it may be shorter than the text.
QString Storable(const QString& text);

// The lines of a stored text: a line ends at CR or at CR LF; a lone LF stays
// inside its line, since texts written elsewhere may hold one. A final line without an
// end counts; nothing follows the last line end.
QStringList splitLines(const QString& text);
} // namespace Codec
