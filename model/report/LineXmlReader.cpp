#include "model/report/LineXmlReader.h"

namespace {

const QString kEmptyText = QStringLiteral("");

// The first "</", tag, ">" at position 1 or later; -1 when there is none.
qsizetype closingTag(QStringView line, QStringView tag)
{
    for (qsizetype from = 1;;) {
        const qsizetype k = line.indexOf(u"</", from);
        if (k < 0)
            return -1;
        const qsizetype end = k + 2 + tag.size();
        if (end < line.size() && line.sliced(k + 2, tag.size()) == tag && line[end] == u'>')
            return k;
        from = k + 1;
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
    const qsizetype t = startTag.lastIndexOf(u"type=");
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
    static constexpr struct {
        char16_t text[7];
        qsizetype size;
        char16_t character;
    } escapes[] = {{u"&lt;", 4, u'<'},    {u"&gt;", 4, u'>'},    {u"&apos;", 6, u'\''}, {u"&quot;", 6, u'"'},
                   {u"&#13;", 5, u'\r'}, {u"&#10;", 5, u'\n'}, {u"&amp;", 5, u'&'}};
    QString out;
    out.reserve(text.size());
    out.append(text.first(firstEscape));
    for (qsizetype i = firstEscape; i < text.size();) {
        if (text[i] == u'&') {
            bool replaced = false;
            for (const auto& esc : escapes) {
                if (text.size() - i >= esc.size && text.sliced(i, esc.size) == QStringView(esc.text, esc.size)) {
                    out.append(QChar(esc.character));
                    i += esc.size;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        out.append(text[i]);
        ++i;
    }
    return out.isEmpty() ? kEmptyText : out;
}
