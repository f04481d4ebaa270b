#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Windows-1252, the 8-bit code of every file and reply the system exchanges.
// Characters the code page lacks become "?"; the five undefined bytes map to
// the C1 controls of the same number so nothing read is lost.
namespace Codec {
QString fromCp1252(QByteArrayView bytes);
QByteArray toCp1252(QStringView text);
// The Windows-1252 code of one character, or '?' (63) when it has none.
quint8 cp1252Code(QChar c);
// True when the code page holds every character of the text.
bool Holds(QStringView text);
// The text as the code page stores it: every character it cannot hold is "?"
// (a character beyond the 16-bit range is two). The text itself when it holds
// nothing else.
QString Storable(const QString& text);

// The lines of a stored text: a line ends at CR or at CR LF; a lone LF stays
// inside its line, since texts written elsewhere may hold one. A final line without an
// end counts; nothing follows the last line end.
QStringList splitLines(const QString& text);
} // namespace Codec
