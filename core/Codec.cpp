#include "core/Codec.h"

#include "core/ScriptDigits.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// 0x80..0x9F; 0 marks the bytes Windows-1252 leaves undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString Codec::fromCp1252(QByteArrayView bytes)
{
    // Latin-1 is Windows-1252 but for 0x80 to 0x9F: the fast widening first,
    // then those bytes, when there are any.
    if (bytes.isEmpty())
        return QString(qsizetype(0), Qt::Uninitialized);
    QString out = QString::fromLatin1(bytes);
    const auto* b = reinterpret_cast<const quint8*>(bytes.data());
    const qsizetype n = bytes.size();
    QChar* d = nullptr;
    for (qsizetype at = 0; at < n; at += 8) {
        // Eight bytes at a time: most are below 0x80 and need nothing.
        quint64 word = 0;
        std::memcpy(&word, b + at, size_t(std::min<qsizetype>(8, n - at)));
        if ((word & 0x8080808080808080ULL) == 0)
            continue;
        for (qsizetype i = at; i < std::min<qsizetype>(at + 8, n); ++i) {
            if (b[i] >= 0x80 && b[i] <= 0x9F && kHigh[b[i] - 0x80] != 0) {
                if (!d)
                    d = out.data();
                d[i] = QChar(kHigh[b[i] - 0x80]);
            }
        }
    }
    return out;
}

quint8 Codec::cp1252Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return quint8(u);
    if (u >= 0x80 && u <= 0x9F)
        return kHigh[u - 0x80] == 0 ? quint8(u) : quint8('?');
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return quint8(0x80 + i);
    return quint8('?');
}

namespace {
bool held(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 || (u >= 0xA0 && u <= 0xFF) || Codec::cp1252Code(c) != quint8('?');
}
} // namespace

bool Codec::Holds(QStringView text)
{
    for (const QChar c : text)
        if (!held(c))
            return false;
    return true;
}

QString Codec::Storable(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && held(text[first]))
        ++first;
    if (first == text.size())
        return text;
    // What the code page holds is composed already and composes with nothing
    // before it: the composing starts at the letter an accent may belong to.
    const qsizetype from = first > 0 ? first - 1 : 0;
    const QString composed = text.mid(from).normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(from + composed.size());
    out.append(QStringView(text).left(from));
    const qsizetype n = composed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = composed[i];
        if (held(c)) {
            out += c;
            continue;
        }
        // A digit of another script (Arabic, Persian ...) keeps its value.
        if (const int digit = ScriptDigits::Value(c); digit >= 0) {
            out += QChar(u'0' + digit);
            continue;
        }
        // One "?" for each code point, a pair of surrogates being one.
        if (c.isHighSurrogate() && i + 1 < n && composed[i + 1].isLowSurrogate())
            ++i;
        out += u'?';
    }
    return out;
}

QByteArray Codec::toCp1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            d[i] = char(u);
        } else if (held(text[i])) {
            d[i] = char(cp1252Code(text[i]));
        } else {
            // Something to compose or to replace: the text as it is stored.
            const QString stored = Storable(text.toString());
            out.resize(stored.size());
            d = out.data();
            for (qsizetype k = 0; k < stored.size(); ++k)
                d[k] = char(cp1252Code(stored[k]));
            break;
        }
    }
    return out;
}

QStringList Codec::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r') {
            lines.append(text.mid(start, i - start));
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}
