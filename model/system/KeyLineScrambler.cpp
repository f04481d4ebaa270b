/*
 * Turns plain key-file lines into hex text and back by XOR with values drawn from a running sum.
 * Encoding and decoding both add the plain code to that sum after each character, so they stay in
 * step only when lines are handled in file order from the initial sum.
 */
#include "model/system/KeyLineScrambler.h"

#include "core/Codec.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/system/KeyStream.h"

#include <cmath>
#include <limits>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Adds in 64 bits so that an overflow is raised before the stored sum changes.
void addToSum(qint32& sum, quint8 code)
{
    const qint64 next = qint64(sum) + code;
    if (next > std::numeric_limits<qint32>::max())
        Raise(VbErr::Overflow);
    sum = qint32(next);
}

} // namespace

void KeyLineScrambler::Reset()
{
    glngKeyLineSum = KeyStream::InitialSum;
}

// Takes the decimals of a square root as a whole number and keeps the low 16 bits. Sum 4721 gives
// the root of 4834, 69.52697318; 52697318 leaves 6374, hex 18E6, so a first character "A" (41) is
// stored as 18A7.
quint16 KeyLineScrambler::KeyStreamValue(qint32 sum)
{
    const qint64 base = std::llabs(qint64(sum)) + KeyStream::Addend;
    const QString root = QString::number(std::sqrt(double(base)), 'f', KeyStream::DecimalPlaces);
    const qsizetype point = root.indexOf(u'.');
    const qint64 digits = point < 0 ? 0 : root.mid(point + 1).toLongLong();
    return quint16(digits & 0xFFFF);
}

QString KeyLineScrambler::EncodeKeyLine(const QString& plain)
{
    QString out;
    out.reserve(plain.size() * 4);
    for (QChar c : plain) {
        const quint8 code = Codec::cp1252Code(c);
        const quint16 v = quint16(code ^ KeyStreamValue(glngKeyLineSum));
        out += QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
        addToSum(glngKeyLineSum, code);
    }
    return out;
}

QString KeyLineScrambler::DecodeKeyLine(const QString& scrambled)
{
    QByteArray codes;
    codes.reserve(scrambled.size() / 4);
    for (qsizetype at = 0; at < scrambled.size(); at += 4) {
        if (at + 4 > scrambled.size())
            Raise(VbErr::TypeMismatch);
        quint32 group = 0;
        for (qsizetype i = at; i < at + 4; ++i) {
            const int d = hexDigit(scrambled[i]);
            if (d < 0)
                Raise(VbErr::TypeMismatch);
            group = group * 16 + quint32(d);
        }
        const quint32 v = group ^ KeyStreamValue(glngKeyLineSum);
        // The key value must cancel the group's upper two digits: 18A7 XOR 18E6 leaves 41, while a
        // group read with the wrong sum usually leaves more than 255.
        if (v > 255)
            Raise(VbErr::InvalidProcedureCall);
        codes.append(char(v));
        addToSum(glngKeyLineSum, quint8(v));
    }
    // Blanks are trimmed only after they have entered the sum, so the next line still decodes.
    return UTIL::TrimBlanks(Codec::fromCp1252(codes));
}
