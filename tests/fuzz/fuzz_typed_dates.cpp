// A date typed into a report's date field or a query's date value: a text
// the date check takes is converted by the save (and by a query) into a date
// that is written as the stored date text and reads back unchanged; shown
// again and typed again, it is the same day; and a text in the form of day,
// month abbreviation and year gives the day, the month and a year ending in
// the digits typed, when that day is in that month of such a year (else the
// regional parser reads the text as it can: "36-Jan-5" is 5 January 1936).
// Under Arabic, Persian and Korean settings a text typed in the region's
// digits is the same date; under these, English, Spanish, Portuguese,
// Catalan and Danish ones a date the regional reader takes is converted, and
// a query saves it in a form its reader takes for that date under English
// and C settings too.
#include "FuzzSupport.h"

#include "core/DateTime.h"
#include "model/SharedSubs.h"
#include "model/query/clsQueryRule.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Under other regions: a text typed in the region's own digits reads as in
// ASCII ones; a date the check takes is converted; and the form a query
// saves is read by the query's reader, there, under English and under plain
// C settings, as the day that reader makes of the typed text.
void regionalReadBack(const QString& text)
{
    for (const char* name : {"en_US", "ar_EG", "fa_IR", "ko_KR", "es_ES", "pt_BR", "ca_ES", "da_DK"}) {
        const QLocale region{QString::fromLatin1(name)};
        QLocale::setDefault(region);
        const QString where = QString::fromLatin1(name) + u'\n' + text;
        double date = 0;
        if (!DateTime::TryParseRegionalDate(text, date))
            continue;
        QString own = text;
        const QString zero = region.zeroDigit();
        for (qsizetype i = own.size() - 1; i >= 0; --i)
            if (own[i] >= u'0' && own[i] <= u'9')
                own.replace(i, 1, QString(QChar(zero.at(0).unicode() + (own[i].unicode() - u'0'))));
        double again = 0;
        if (!DateTime::TryParseRegionalDate(own, again) || again != date)
            fuzz::Fail("a date typed in the region's digits reads otherwise", QString::fromLatin1(name) + u'\n' + own);
        double meant = 0;
        VanError error(0, {});
        if (!fuzz::Expected([&] { meant = DateTime::StringToDate(text); }, &error))
            fuzz::Fail("a date the check takes is not converted", where + u'\n' + error.Description);
        const std::optional<QString> saved = DateTime::PortableDateText(text);
        if (!saved)
            continue;
        for (const QLocale& reader : {region, QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
            QLocale::setDefault(reader);
            double read = 0;
            if (!DateTime::TryParseRegionalDate(*saved, read)
                || !fuzz::Expected([&] { read = DateTime::StringToDate(*saved); }, &error) || read != meant)
                fuzz::Fail("a query's saved date reads otherwise", where + u'\n' + *saved);
        }
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Whether the day is one of the month in some year whose last digits are
// those typed (29 February only in a leap year).
bool dayOfSuchYear(int day, int month, const QString& yearDigits)
{
    int step = 1;
    for (qsizetype i = 0; i < yearDigits.size(); ++i)
        step *= 10;
    for (int y = yearDigits.toInt(); y <= 9999; y += step)
        if (y > 0 && QDate(y, month, day).isValid())
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64)
        return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    regionalReadBack(text);
    if (!SharedSubs::IsValidDate(text))
        return 0;
    double date = 0;
    VanError error(0, {});
    if (!fuzz::Expected([&] { date = DateTime::StringToDate(text); }, &error))
        fuzz::Fail("a date the check takes is not converted", text + QStringLiteral("\n") + error.Description);
    if (!clsQueryRule::IsDateRuleValue(text))
        fuzz::Fail("a date the check takes is no date of a query", text);

    QString stored;
    if (!fuzz::Expected([&] { stored = DateTime::UniversalDateString(date); }, &error))
        fuzz::Fail("a date the check takes can't be written", text + QStringLiteral("\n") + error.Description);
    if (DateTime::ConvertUniversalDate(stored) != date)
        fuzz::Fail("a typed date reads back otherwise", text + QStringLiteral("\n") + stored);
    // The display form holds the day only.
    const QString shown = DateTime::DateString(date);
    if (!shown.isEmpty()
        && (!SharedSubs::IsValidDate(shown) || DateTime::ToQDate(DateTime::StringToDate(shown)) != DateTime::ToQDate(date)))
        fuzz::Fail("a typed date shown and typed again is another date", text + QStringLiteral("\n") + shown);

    static const QRegularExpression dayMonthYear(QStringLiteral("^\\s*(\\d{1,2})-([A-Za-z]+)-(\\d{1,4})\\s*$"));
    const auto m = dayMonthYear.match(text);
    const qint16 month = m.hasMatch() ? DateTime::MonthAbbreviationToNumber(m.captured(2)) : 0;
    if (month == 0)
        return 0;
    const QDate day = DateTime::ToQDate(date);
    const QString year = m.captured(3);
    if (!dayOfSuchYear(m.captured(1).toInt(), month, year))
        return 0;
    const int lastDigits = QString::number(day.year()).rightJustified(4, u'0').right(year.size()).toInt();
    if (day.day() != m.captured(1).toInt() || day.month() != month || lastDigits != year.toInt())
        fuzz::Fail("a typed date is saved as another date", text + QStringLiteral("\n") + stored);
    return 0;
}
