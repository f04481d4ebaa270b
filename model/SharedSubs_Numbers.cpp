#include "model/SharedSubs.h"

#include "core/Codec.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <cmath>
#include <optional>

namespace {

// The leading number as the platform reads a value out of a text: blanks,
// tabs and line feeds are skipped wherever they stand. None for a figure
// beyond single precision, or too large for any number (1e999), which the
// reading itself refuses.
std::optional<float> leadingNumber(const QString& text)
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
        return std::nullopt;
    }
    if (!UTIL::FitsSingle(value))
        return std::nullopt;
    return float(value);
}

// The text with its first comma made a point, or else its first point made a
// comma; empty when it has neither.
QString otherDecimalSign(const QString& text)
{
    QString second;
    if (const qsizetype comma = text.indexOf(u','); comma >= 0) {
        second = text;
        second[comma] = u'.';
    } else if (const qsizetype point = text.indexOf(u'.'); point >= 0) {
        second = text;
        second[point] = u',';
    }
    return second;
}

} // namespace

float SharedSubs::ParseDecimal(const QString& typed)
{
    // Digits of the user's own script read as the code page stores them.
    const QString text = Codec::Storable(typed);
    // A figure beyond single precision reads as 0, as no number.
    const float a = leadingNumber(text).value_or(0.0f);
    const float b = leadingNumber(otherDecimalSign(text)).value_or(0.0f);
    // The second reading is taken when it adds a fraction of less than one
    // away from zero: so a negative number keeps its fraction too.
    const bool sameSide = a == 0.0f || (a < 0.0f) == (b < 0.0f);
    const float magnitudeA = std::fabs(a);
    const float magnitudeB = std::fabs(b);
    return (sameSide && magnitudeB > magnitudeA && magnitudeB - 1.0f < magnitudeA) ? b : a;
}

bool SharedSubs::DecimalFitsSingle(const QString& typed)
{
    const QString text = Codec::Storable(typed);
    return leadingNumber(text) && leadingNumber(otherDecimalSign(text));
}
