#pragma once

#include <QString>

// Names as Windows reads them, where the clients keep their files: trailing
// dots and blanks of every part of a name are dropped, so "x." and "x " name
// the file "x". File and lock names are read this way.
namespace WindowsNames {

inline QString WithoutTrailingDotsAndBlanks(QString part)
{
    while (part.endsWith(u'.') || part.endsWith(u' '))
        part.chop(1);
    return part;
}

// A character no file or lock name may hold: the control characters, among
// them U+0081, U+008D, U+008F, U+0090 and U+009D, which the five bytes the code
// page leaves undefined are read as.
inline bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

inline bool HoldsControl(QStringView name)
{
    for (QChar c : name)
        if (IsControl(c))
            return true;
    return false;
}

// The name with every part read so; a part of dots and blanks alone ("..",
// "...") is kept as it is, for the path check to refuse.
inline QString FileName(const QString& name)
{
    QString out;
    QString part;
    auto endPart = [&] {
        const QString bare = WithoutTrailingDotsAndBlanks(part);
        out += bare.isEmpty() ? part : bare;
        part.clear();
    };
    for (QChar c : name) {
        if (c == u'\\' || c == u'/') {
            endPart();
            out += c;
        } else {
            part += c;
        }
    }
    endPart();
    return out;
}

} // namespace WindowsNames
