#include "ui/list/rules/ListViewDimensions.h"

#include "core/UTIL.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

float field(const QString& text, int n)
{
    return float(UTIL::Val(UTIL::GetDelimitedField(text, n)));
}

// Seven significant digits, never in exponent form: the value is read back
// by its leading number, which would stop at an "E".
QString plainNumber(float value)
{
    if (value == 0.0f || !std::isfinite(value))
        return QStringLiteral("0");
    // Rounded up, the largest values would read back as no number at all.
    constexpr double Largest = 3.402823e38;
    // Not printf, whose decimal sign follows the user's settings.
    char buf[32];
    const char* end = std::to_chars(buf, buf + sizeof buf, std::min(double(std::fabs(value)), Largest),
                                    std::chars_format::scientific, 6).ptr;
    const QByteArray text(buf, end - buf);
    const qsizetype e = text.indexOf('e');
    const int exponent = text.mid(e + 1).toInt();
    QByteArray digits = text.left(e);
    digits.remove(1, 1); // the decimal point
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QString out;
    if (exponent >= 0) {
        QByteArray whole = digits.left(exponent + 1);
        while (whole.size() < exponent + 1)
            whole += '0';
        out = QString::fromLatin1(whole);
        if (digits.size() > exponent + 1)
            out += u'.' + QString::fromLatin1(digits.mid(exponent + 1));
    } else {
        out = QStringLiteral("0.") + QString(-exponent - 1, u'0') + QString::fromLatin1(digits);
    }
    return value < 0 ? u'-' + out : out;
}

} // namespace

QString ListViewDimensions::Format(const Geometry& g)
{
    QString s;
    for (const float v : {g.Top, g.Left, g.Height, g.Width})
        s += plainNumber(v) + u';';
    return s;
}

ListViewDimensions::Geometry ListViewDimensions::Parse(const QString& text)
{
    Geometry g;
    g.Top = std::max(0.0f, field(text, 1));
    g.Left = std::max(0.0f, field(text, 2));
    g.Height = field(text, 3);
    g.Width = field(text, 4);
    return g;
}
