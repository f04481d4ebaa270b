#include "model/SharedSubs.h"

#include "core/UTIL.h"
#include "core/VanError.h"

#include <cmath>
#include <limits>

namespace {

// The leading number as the platform reads a value out of a text: blanks,
// tabs and line feeds are skipped wherever they stand. A figure beyond single
// precision reads as 0, as no number; so does one too large for any number
// (1e999), which the reading itself refuses.
float leadingNumber(const QString& text)
{
    QString packed;
    packed.reserve(text.size());
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            packed += c;
    double value = 0;
    try {
        value = UTIL::Val(packed);
    } catch (const VanError& e) {
        if (e.Number != VbErr::Overflow)
            throw;
        return 0.0f;
    }
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return float(value);
}

} // namespace

float SharedSubs::ParseDecimal(const QString& text)
{
    QString second;
    if (const qsizetype comma = text.indexOf(u','); comma >= 0) {
        second = text;
        second[comma] = u'.';
    } else if (const qsizetype point = text.indexOf(u'.'); point >= 0) {
        second = text;
        second[point] = u',';
    }
    const float a = leadingNumber(text);
    const float b = leadingNumber(second);
    // The second reading is taken when it adds a fraction of less than one
    // away from zero: so a negative number keeps its fraction too.
    const bool sameSide = a == 0.0f || (a < 0.0f) == (b < 0.0f);
    const float magnitudeA = std::fabs(a);
    const float magnitudeB = std::fabs(b);
    return (sameSide && magnitudeB > magnitudeA && magnitudeB - 1.0f < magnitudeA) ? b : a;
}
