#include "model/report/LineXmlReader.h"

#include <algorithm>
#include <iterator>

namespace {

const QString kEmptyText = QStringLiteral("");

// The first "</", tag, ">" at position 1 or later; -1 when there is none.
qsizetype closingTag(QStringView line, QStringView tag)
{
    for (qsizetype from = 1;;) {
        const qsizetype k = line.indexOf(u'<', from);
        if (k < 0)
            return -1;
        const qsizetype end = k + 2 + tag.size();
        if (end < line.size() && line[k + 1] == u'/' && line.sliced(k + 2, tag.size()) == tag && line[end] == u'>')
            return k;
        from = k + 1;
    }
}

// The escape at the start of a text ("&" first): its length and character,
// or 0 when the text begins with none of the seven.
qsizetype escapeAt(QStringView t, char16_t& character)
{
    const auto is = [&](const char16_t* rest, qsizetype n) {
        if (t.size() < n + 1)
            return false;
        for (qsizetype k = 0; k < n; ++k)
            if (t[k + 1] != rest[k])
                return false;
        return true;
    };
    if (t.size() < 4)
        return 0;
    switch (t[1].unicode()) {
    case u'l':
        character = u'<';
        return is(u"lt;", 3) ? 4 : 0;
    case u'g':
        character = u'>';
        return is(u"gt;", 3) ? 4 : 0;
    case u'q':
        character = u'"';
        return is(u"quot;", 5) ? 6 : 0;
    case u'a':
        if (is(u"amp;", 4)) {
            character = u'&';
            return 5;
        }
        character = u'\'';
        return is(u"apos;", 5) ? 6 : 0;
    case u'#':
        if (is(u"#13;", 4)) {
            character = u'\r';
            return 5;
        }
        character = u'\n';
        return is(u"#10;", 4) ? 5 : 0;
    default:
        return 0;
    }
}

} // namespace

LineXmlReader::Outcome LineXmlReader::Split(QStringView line, Parts& parts)
{
    if (line.isEmpty() || line == u"<ProblemReport>" || line == u"</ProblemReport>" || line.startsWith(u"<!"))
        return Outcome::Nothing;
    const qsizetype p = line.indexOf(u'>');
    if (p < 1)
        return Outcome::Declined;
    const QStringView startTag = line.sliced(1, p - 1);
    // The last "type=" of the start tag (tags are short: a plain walk back).
    qsizetype t = startTag.size() - 5;
    while (t >= 0 && !(startTag[t] == u't' && startTag.sliced(t, 5) == u"type="))
        --t;
    if (t >= 0) {
        // The name from position 19 up to the quote before " type=", the
        // type after "type=\"" without its closing quote; both non-empty here.
        const qsizetype nameLength = t - 20;
        if (nameLength < 1 || t + 7 >= startTag.size())
            return Outcome::Declined;
        parts.customField = true;
        parts.tag = u"CustomField";
        parts.name = startTag.sliced(18, nameLength);
        parts.type = startTag.sliced(t + 6, startTag.size() - t - 7);
    } else {
        parts.customField = false;
        parts.tag = startTag;
        parts.name = {};
        parts.type = {};
    }
    const qsizetype closing = closingTag(line, parts.tag);
    if (closing <= p)
        return Outcome::Declined;
    if (closing == p + 1) {
        parts.valueNull = true;
        parts.value = {};
        return Outcome::Read;
    }
    // No escape stands for a blank, so the blanks can be cut before the
    // escapes are read.
    qsizetype b = p + 1, e = closing;
    while (b < e && line[b] == u' ')
        ++b;
    while (e > b && line[e - 1] == u' ')
        --e;
    parts.valueNull = false;
    parts.value = line.sliced(b, e - b);
    return Outcome::Read;
}

QString LineXmlReader::Unescape(QStringView text)
{
    const qsizetype firstEscape = text.indexOf(u'&');
    if (firstEscape < 0)
        return text.isEmpty() ? kEmptyText : text.toString();
    // The escapes never overlap (each runs from its "&" to the first ";"), so
    // one pass gives what replacing them one kind after the other gives.
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (qsizetype i = firstEscape; i < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        char16_t character = 0;
        const qsizetype length = escapeAt(text.sliced(i), character);
        if (length == 0)
            continue;
        out.append(text.sliced(done, i - done));
        out.append(QChar(character));
        done = i + length;
        i = done - 1;
    }
    out.append(text.sliced(done));
    return out.isEmpty() ? kEmptyText : out;
}
