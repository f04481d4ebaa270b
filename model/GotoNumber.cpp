#include "model/GotoNumber.h"

#include "core/UTIL.h"
#include "core/VanError.h"

#include <cmath>
#include <functional>

namespace {

bool ignored(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// "&H" and "&O" digits: a value that fits 16 bits is a 16-bit integer, one
// that fits 32 bits a 32-bit one (both signed, as the platform gives them).
double radixValue(const QString& digits, int radix)
{
    quint64 value = 0;
    for (const QChar c : digits) {
        value = value * quint64(radix) + quint64(QString(c).toInt(nullptr, radix));
        if (value > 0xFFFFFFFFull)
            Raise(VbErr::Overflow);
    }
    if (value <= 0xFFFF)
        return double(qint16(quint16(value)));
    return double(qint32(quint32(value)));
}

} // namespace

double GotoNumber::Val(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (!ignored(c))
            s += c;
    const qsizetype n = s.size();
    if (n >= 2 && s[0] == u'&' && (s[1].toUpper() == u'H' || s[1].toUpper() == u'O')) {
        const int radix = s[1].toUpper() == u'H' ? 16 : 8;
        QString digits;
        for (qsizetype i = 2; i < n; ++i) {
            const QChar c = s[i];
            bool ok = false;
            QString(c).toInt(&ok, radix);
            if (!ok || c.unicode() >= 128)
                break;
            digits += c;
        }
        return radixValue(digits, radix);
    }
    // The decimal forms are the ordinary leading number.
    return UTIL::Val(s);
}

namespace {

// The whole number nearest the value read, halves to the even one; beyond 32
// bits it is an overflow.
GotoNumber::Reading fromValue(const std::function<double()>& read)
{
    using namespace GotoNumber;
    Reading reading;
    double value = 0;
    try {
        value = read();
    } catch (const VanError& e) {
        if (e.Number != VbErr::Overflow)
            throw;
        reading.outcome = Outcome::Overflow;
        return reading;
    }
    const double whole = std::nearbyint(value);
    if (whole < -2147483648.0 || whole > 2147483647.0) {
        reading.outcome = Outcome::Overflow;
        return reading;
    }
    reading.number = qint32(whole);
    reading.outcome = reading.number < 1 || reading.number > HighestNumber ? Outcome::OutOfRange : Outcome::Number;
    return reading;
}

} // namespace

GotoNumber::Reading GotoNumber::Read(const QString& answer)
{
    return fromValue([&] { return Val(answer); });
}

GotoNumber::Reading GotoNumber::ReadDecimal(const QString& answer)
{
    return fromValue([&] {
        QString s;
        s.reserve(answer.size());
        for (const QChar c : answer)
            if (c != u' ')
                s += c;
        // Only blanks are passed over: a number begins at once or not at all.
        if (!s.isEmpty() && s.at(0).isSpace())
            return 0.0;
        return UTIL::Val(s);
    });
}
