/*
 * Turns the empty, number or text state of m_value into digits or a 32-bit number. The arithmetic
 * form builds on the optional one and adds 0 for empty and an error for text that is no number.
 */
#include "model/report/NumberOrText.h"

#include "core/VanError.h"

#include <cmath>

QString NumberOrText::text() const
{
    if (const auto* n = std::get_if<qint32>(&m_value))
        return QString::number(*n);
    if (const auto* t = std::get_if<QString>(&m_value))
        return *t;
    return {};
}

std::optional<qint32> NumberOrText::number() const
{
    if (const auto* n = std::get_if<qint32>(&m_value))
        return *n;
    if (const auto* t = std::get_if<QString>(&m_value)) {
        // Plain digits, as the reader almost always holds, are read here.
        if (t->size() > 0 && t->size() <= 9) {
            // Nine digits give at most 999999999, so this sum cannot overflow qint32.
            qint32 n = 0;
            bool digits = true;
            for (const QChar c : *t) {
                if (c < u'0' || c > u'9') {
                    digits = false;
                    break;
                }
                n = n * 10 + (c.unicode() - u'0');
            }
            if (digits)
                return n;
        }
        bool ok = false;
        const double v = t->trimmed().toDouble(&ok);
        // Checked before rounding, so the cast fits; halves go to even by default, "2.5" to 2.
        if (ok && std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0)
            return qint32(std::nearbyint(v));
    }
    return std::nullopt;
}

qint32 NumberOrText::toInt() const
{
    if (isEmpty())
        return 0;
    const auto n = number();
    if (!n)
        Raise(VbErr::TypeMismatch);
    return *n;
}
