// The stored date text, written and read without QDate for the usual dates,
// against the same conversion made through QDate, across the calendar.
#include "core/DateTime.h"
#include "core/VanError.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

namespace {

// Day 0 of the date values.
const QDate kEpoch(1899, 12, 30);

// The text as QDate makes it, or the error number.
std::variant<QString, qint32> textByQDate(double value)
{
    // Refused before the cast to qint64 below, which is undefined for NaN and for values out of
    // its range.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return qint32(VbErr::Overflow);
    const double days = std::trunc(value);
    // The fraction counts forward from midnight even on negative days: -1.25 is day -1 at 06:00.
    // Rounding to whole seconds can reach 24:00, as 0.99999999 does, and that carries into the
    // next day.
    qint64 ms = std::llround(std::fabs(value - days) * 86400000.0 / 1000.0) * 1000;
    QDate d = kEpoch.addDays(qint64(days));
    if (ms >= 86400000) {
        ms -= 86400000;
        d = d.addDays(1);
    }
    if (!d.isValid() || d.year() < 100 || d.year() > 9999)
        return qint32(VbErr::Overflow);
    const qint64 s = ms / 1000;
    return QStringLiteral("#%1-%2-%3 %4:%5:%6#")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Puts text and error number in one type, so that a single comparison covers both outcomes.
std::variant<QString, qint32> textOf(double value)
{
    try {
        return DateTime::UniversalDateString(value);
    } catch (const VanError& e) {
        return e.Number;
    }
}

TEST(DateTexts, WrittenAsQDateWritesThem)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-3.1e6, 3.1e6);
    std::uniform_real_distribution<double> usual(-1000.0, 80000.0);
    std::uniform_int_distribution<int> seconds(0, 86399);
    // 2958465 is 31 Dec 9999 and -657434 is 1 Jan 100, so their outer neighbours must overflow.
    const double edges[] = {0.0, -0.5, 0.5, -1.0, 1.0, 0.99999999, -0.99999999, 2958465.0, 2958465.99999,
                            2958466.0, -657434.0, -657435.0, -657434.5, 3.0e6, -3.0e6, NAN, INFINITY, 1e300};
    for (double v : edges)
        EXPECT_EQ(textOf(v), textByQDate(v)) << v;
    for (int i = 0; i < 200000; ++i) {
        double v = i % 3 == 0 ? wide(rng) : usual(rng);
        if (i % 3 == 1)
            v = std::trunc(v) + (v < 0 ? -1 : 1) * double(seconds(rng)) / 86400.0; // whole seconds
        ASSERT_EQ(textOf(v), textByQDate(v)) << std::setprecision(17) << v;
    }
}

// Makes time run evenly across the epoch so that hours can be added: -1.25 becomes -0.75.
double linear(double v)
{
    if (v >= 0)
        return v;
    const double days = std::trunc(v);
    return days + (days - v);
}

// The inverse of linear: -0.75 has floor -1 and remainder 0.25, giving -1.25.
double fromLinear(double l)
{
    if (l >= 0)
        return l;
    const double days = std::floor(l);
    return days - (l - days);
}

TEST(DateTexts, ReadAsQDateReadsThem)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> year(0, 9999), month(0, 14), day(0, 33), clock(0, 99);
    for (int i = 0; i < 100000; ++i) {
        // Every fourth year falls in 1890 to 1919, around the epoch, where the sign changes.
        // Months up to 14 and days up to 33 also produce dates that do not exist.
        const int y = i % 4 == 0 ? 1890 + year(rng) % 30 : year(rng), m = month(rng), d = day(rng);
        const int h = clock(rng) % (i % 5 == 0 ? 100 : 24), mi = clock(rng) % 60, s = clock(rng) % 60;
        const QString text = QString::asprintf("#%04d-%02d-%02d %02d:%02d:%02d#", y, m, d, h, mi, s);
        std::optional<double> got;
        try {
            got = DateTime::ConvertUniversalDate(text);
        } catch (const VanError&) {
        }
        const QDate date(y, m, d);
        if (y >= 100 && date.isValid()) {
            // A calendar date is read straight from its fields.
            const double want =
                fromLinear(linear(double(kEpoch.daysTo(date))) + (double(h) * 3600.0 + double(mi) * 60.0 + double(s)) / 86400.0);
            ASSERT_TRUE(got) << text;
            ASSERT_EQ(*got, want) << text;
        }
    }
}

} // namespace
