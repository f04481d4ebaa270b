/*
 * Checks the conversions between date values, stored text and the text a region shows or accepts.
 * Expected values are built with ole, then compared with what DateTime reads or writes. The
 * results depend on the default QLocale, which is shared by the whole process: one fixture runs
 * its tests under a list of locales, another sets US English before each test, and the free tests
 * that change the locale set US English again at their end. Errors are caught as VanError, so that
 * number, source and description can be checked.
 */
#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/VanError.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Expected values come from FromDateTime itself, so they are only as good as the test that pins it
// to literal numbers, DayNumbersFollowTheAutomationDate.
double ole(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return DateTime::FromDateTime(QDate(y, m, d), QTime(h, mi, s));
}

// Returns the whole error, not just its number, because the tests also check the source path and
// the description. Empty means that nothing was thrown; an exception of another type passes
// through and fails the test.
std::optional<VanError> errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VanError& e) {
        return e;
    }
    return std::nullopt;
}

// Runs a test under a regional setting and puts the default back.
class RegionalDates : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Sets the locale before each test instead of relying on what an earlier test left behind.
class EnglishDates : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST(DateValues, DayNumbersFollowTheAutomationDate)
{
    // The whole part counts days from 30 Dec 1899 and the fraction is the time of day, so noon on
    // day 38368 is 38368.5.
    EXPECT_EQ(ole(1899, 12, 30), 0.0);
    EXPECT_EQ(ole(1996, 1, 16), 35080.0);
    EXPECT_EQ(ole(2005, 1, 16, 12), 38368.5);
    // Before the epoch the time fraction stands behind a negative day number.
    EXPECT_EQ(ole(1899, 12, 29, 6), -1.25);
    EXPECT_EQ(DateTime::ToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The whole part of -0.5 is day 0, so it names the same moment as 0.5: noon on 30 Dec 1899,
    // not noon on the day before.
    EXPECT_EQ(DateTime::ToQDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    EXPECT_EQ(errorOf([] { DateTime::ToQDateTime(1e9); })->Number, VbErr::Overflow);
    // A year too early for a date value raises the same error as a day number too large.
    EXPECT_EQ(errorOf([] { DateTime::FromDateTime(QDate(50, 1, 1)); })->Number, VbErr::Overflow);
}

TEST_P(RegionalDates, UniversalTextRoundTrips)
{
    // The cases take in day zero, both sides of the epoch and the last second of the year 9999.
    // Zero is written out as a full date here, whereas DateString turns it into empty text. No
    // text may change with the locale.
    struct Case { double date; const char* text; } cases[] = {
        {0.0, "#1899-12-30 00:00:00#"},
        {ole(2005, 1, 16, 13, 45), "#2005-01-16 13:45:00#"},
        {ole(1996, 1, 16), "#1996-01-16 00:00:00#"},
        {ole(2024, 2, 29, 23, 59, 59), "#2024-02-29 23:59:59#"},
        {ole(1899, 12, 29, 6), "#1899-12-29 06:00:00#"},
        {ole(1753, 7, 4, 18, 30), "#1753-07-04 18:30:00#"},
        {ole(9999, 12, 31, 23, 59, 59), "#9999-12-31 23:59:59#"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::UniversalDateString(c.date), QString::fromLatin1(c.text)) << c.text;
        EXPECT_DOUBLE_EQ(DateTime::ConvertUniversalDate(QString::fromLatin1(c.text)), c.date) << c.text;
    }
}

TEST_P(RegionalDates, UniversalReaderUsesFixedPositionsOnly)
{
    const double want = ole(2005, 1, 16, 13, 45);
    // The characters between the fields are not looked at, and the closing one may be missing. A
    // one-digit month padded with a blank, "1 ", still fills its two positions and reads as 1.
    for (const char* text : {"#2005/01/16 13.45.00#", "x2005x01x16x13x45x00x", "#2005-01-16 13:45:00", "#2005-1 -16 13:45:00#"})
        EXPECT_DOUBLE_EQ(DateTime::ConvertUniversalDate(QString::fromLatin1(text)), want) << text;
    // A second rounded up to a minute is the next minute, not lost.
    EXPECT_EQ(DateTime::UniversalDateString(ole(2005, 1, 16, 13, 44, 59) + 0.6 / 86400), "#2005-01-16 13:45:00#");
}

TEST_P(RegionalDates, UniversalReaderErrorsNameTheText)
{
    const auto e = errorOf([] { DateTime::ConvertUniversalDate(QStringLiteral("#2005-13-45 00:00:00#")); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, VbErr::TypeMismatch);
    // The source begins with the tag of the method and its trailing blank; more of the path may
    // follow. The description ends with the text that failed, after a carriage return and line
    // feed.
    EXPECT_TRUE(e->Source.startsWith("clsLocal:ConvertUniversalDate ")) << e->Source.toStdString();
    EXPECT_TRUE(e->Description.endsWith("\r\nstrDateTime=#2005-13-45 00:00:00#"));
    // Empty text is an error for this reader, whereas StringToDate and ConvertDate take it as 0.
    EXPECT_TRUE(errorOf([] { DateTime::ConvertUniversalDate(QString()); }));
}

// A field of the stored date text is its digits, blanks around them at most:
// anything else would be read as another number (the day of "\t15" as 1).
TEST_P(RegionalDates, UniversalReaderRefusesAFieldThatIsNotDigits)
{
    // Some texts put a wrong character into a field, such as "+1" for the day. Others are one
    // character too long, which shifts what follows: with "015" the day field holds "01", but the
    // minute field then holds ":0" and is refused.
    for (const char* text : {"#2020-01-\t15 00:00:00#", "#2020-01-1 5 00:00:00#", "#2020-01-1.5 00:00:00#",
                             "#2020-01-+15 00:00:00#", "#2020-01-015 00:00:00#", "#2020-01-\n15 00:00:00#",
                             "#+020-01-15 00:00:00#", "#2020-0x-15 00:00:00#", "#2020-01-15 1h:00:00#"}) {
        const auto e = errorOf([&] { DateTime::ConvertUniversalDate(QString::fromLatin1(text)); });
        ASSERT_TRUE(e) << text;
        EXPECT_EQ(e->Number, VbErr::TypeMismatch) << text;
        EXPECT_TRUE(e->Source.startsWith("clsLocal:ConvertUniversalDate ")) << e->Source.toStdString();
    }
}

TEST_P(RegionalDates, ShownDatesReadBackUnchanged)
{
    // The years include both sides of 80 and 81, where two-digit years change century. The shown
    // text must therefore carry enough of the year to bring back the same one, from 1900 up to
    // 3000.
    for (int year : {1900, 1975, 1980, 1981, 1999, 2000, 2005, 2029, 2030, 2080, 2099, 2100, 3000}) {
        for (int month : {1, 2, 3, 6, 9, 12}) {
            // February has no day 30, so it uses 28, which exists in every year.
            const double d = ole(year, month, month == 2 ? 28 : 30);
            const QString shown = DateTime::DateString(d);
            EXPECT_EQ(DateTime::StringToDate(shown), d) << shown.toStdString();
            // The day is at most 30 here. ConvertDate takes a leading number above 31 as a day
            // number, so a larger number in front would not be read as a date.
            EXPECT_EQ(DateTime::ConvertDate(shown), d) << shown.toStdString();
        }
    }
}

TEST_P(RegionalDates, MonthNamesRoundTrip)
{
    for (qint16 m = 1; m <= 12; ++m) {
        const QString name = DateTime::MonthNumberToAbbreviation(m);
        EXPECT_EQ(name, QLocale().monthName(m, QLocale::ShortFormat));
        EXPECT_EQ(DateTime::MonthAbbreviationToNumber(name), m);
        // Upper case is made by the locale's own rules, so under tr_TR an "i" becomes a dotted
        // capital, which must still be recognized.
        EXPECT_EQ(DateTime::MonthAbbreviationToNumber(QLocale().toUpper(name)), m);
    }
    // An unknown or empty name gives 0 instead of an error, so callers have to test for 0 before
    // using the month.
    EXPECT_EQ(DateTime::MonthAbbreviationToNumber(QStringLiteral("Foo")), 0);
    EXPECT_EQ(DateTime::MonthAbbreviationToNumber(QString()), 0);
}

TEST_P(RegionalDates, RegionalShortDateMakesAParsableDate)
{
    // The arguments run day, month, year, whatever order the region writes them in. Day 16 cannot
    // pass for a month, so a text built in the wrong order would not read back as this date.
    const QString text = DateTime::MakeRegionalShortDate(16, 1, 2005);
    EXPECT_EQ(DateTime::ParseRegionalDate(text), ole(2005, 1, 16)) << text.toStdString();
    // The short format of a locale may write the year with two digits, in which case 05 has to
    // become 2005.
    EXPECT_EQ(DateTime::ParseRegionalDate(QLocale().toString(QDate(2005, 1, 16), QLocale::ShortFormat)), ole(2005, 1, 16));
}

// Each name runs every RegionalDates test once more. The list mixes month-first, day-first and
// year-first regions, regions with their own digits, and Turkish with its special letter case.
INSTANTIATE_TEST_SUITE_P(Locales, RegionalDates,
                         ::testing::Values("en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "hu_HU", "tr_TR", "he_IL",
                                           "ar_EG", "fa_IR", "ko_KR"));

// A typed date reads in the order of the region's own short date, whatever
// digits that is written in (Arabic-Indic, Persian) and whatever stands
// around its separators (direction marks, blanks); a date typed in the
// region's digits reads as one typed in ASCII digits.
TEST(Dates, TypedDatesReadInTheRegionalOrderWhateverTheirDigits)
{
    // The order decides what an ambiguous date means: "05/01/2005" is 5 January in Egypt, where a
    // month-first region would read 1 May. In Korea "05. 1. 16." starts with the year and gives 16
    // January 2005. English month names are accepted in all three regions.
    struct Case { const char* locale; const char* text; int y, m, d; } cases[] = {
        {"ar_EG", "05/01/2005", 2005, 1, 5},
        {"ar_EG", "16/01/2005", 2005, 1, 16},
        {"ar_EG", "٠٥/٠١/٢٠٠٥", 2005, 1, 5},
        {"ar_EG", "١٦\u200F/١\u200F/٢٠٠٥", 2005, 1, 16},
        {"ar_EG", "16-Jan-2005", 2005, 1, 16},
        {"ar_EG", "16-يناير-2005", 2005, 1, 16},
        {"fa_IR", "2005/01/05", 2005, 1, 5},
        {"fa_IR", "۲۰۰۵/۱/۵", 2005, 1, 5},
        {"fa_IR", "16-Jan-2005", 2005, 1, 16},
        {"ko_KR", "2005. 1. 5.", 2005, 1, 5},
        {"ko_KR", "05. 1. 16.", 2005, 1, 16},
        {"ko_KR", "2005-01-05", 2005, 1, 5},
        {"ko_KR", "16-Jan-2005", 2005, 1, 16},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString text = QString::fromUtf8(c.text);
        double parsed = 0;
        EXPECT_TRUE(DateTime::TryParseRegionalDate(text, parsed)) << c.locale << " " << c.text;
        EXPECT_EQ(parsed, ole(c.y, c.m, c.d)) << c.locale << " " << c.text;
        EXPECT_EQ(DateTime::StringToDate(text), ole(c.y, c.m, c.d)) << c.locale << " " << c.text;
    }
    // What the region itself writes reads back.
    for (const char* locale : {"ar_EG", "fa_IR", "ko_KR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const QDate day(2005, 1, 5);
        // The expected text is made by QLocale at run time, so this holds for whatever digits,
        // marks and separators the Qt in use writes.
        EXPECT_EQ(DateTime::StringToDate(QLocale().toString(day, QLocale::ShortFormat)), ole(2005, 1, 5)) << locale;
        EXPECT_EQ(DateTime::StringToDate(DateTime::DateString(ole(2005, 1, 5))), ole(2005, 1, 5)) << locale;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The long dates of a region read as the day they name: the words its own
// long format writes between the fields ("de", "den", "г.", the year and
// day signs) and the weekday names are passed over; an am/pm word reads with
// any space in it, or none.
TEST(Dates, LongDatesWithTheWordsOfTheirFormat)
{
    // The Catalan "d'" is joined to the month and may have a straight or a curved apostrophe; the
    // Hebrew month carries its prefix letter. The half-day words follow the 12-hour clock: 9:05 p.
    // m. is 21:05, while 12:30 a. m. is half past midnight, 0:30. The blank inside the word may
    // also be a no-break space.
    struct Case { const char* locale; const char* text; double date; } cases[] = {
        {"es_ES", "16 de enero de 2005", ole(2005, 1, 16)},
        {"es_ES", "martes, 16 de enero de 1996", ole(1996, 1, 16)},
        {"es_ES", "16 DE ENERO DE 2005", ole(2005, 1, 16)},
        {"pt_BR", "16 de janeiro de 2005", ole(2005, 1, 16)},
        {"pt_BR", "terça-feira, 16 de janeiro de 1996", ole(1996, 1, 16)},
        {"ca_ES", "16 de gener de 2005", ole(2005, 1, 16)},
        {"ca_ES", "dimarts, 16 de gener de 1996", ole(1996, 1, 16)},
        {"ca_ES", "16 d'abril de 2005", ole(2005, 4, 16)},
        {"ca_ES", "16 d’abril de 2005", ole(2005, 4, 16)},
        {"da_DK", "tirsdag den 16. januar 1996", ole(1996, 1, 16)},
        {"da_DK", "16. januar 1996", ole(1996, 1, 16)},
        {"ru_RU", "16 января 1996 г.", ole(1996, 1, 16)},
        {"he_IL", "16 בינואר 1996", ole(1996, 1, 16)},
        {"ko_KR", "1996년 1월 16일 화요일", ole(1996, 1, 16)},
        {"ja_JP", "1996年1月16日火曜日", ole(1996, 1, 16)},
        {"es_ES", "16/01/2005 9:05 p. m.", ole(2005, 1, 16, 21, 5)},
        {"es_ES", "16/01/2005 9:05 p.\u00A0m.", ole(2005, 1, 16, 21, 5)},
        {"es_ES", "16/01/2005 9:05 p.m.", ole(2005, 1, 16, 21, 5)},
        {"es_ES", "16/01/2005 9:05 a. m.", ole(2005, 1, 16, 9, 5)},
        {"ca_ES", "16/01/2005 12:30 a. m.", ole(2005, 1, 16, 0, 30)},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString text = QString::fromUtf8(c.text);
        double parsed = 0;
        EXPECT_TRUE(DateTime::TryParseRegionalDate(text, parsed)) << c.locale << " " << c.text;
        EXPECT_EQ(parsed, c.date) << c.locale << " " << c.text;
        EXPECT_EQ(DateTime::StringToDate(text), c.date) << c.locale << " " << c.text;
    }
    // Other words are still no date.
    for (const auto& [locale, text] : {std::pair{"es_ES", "16 de foo de 2005"}, std::pair{"es_ES", "16 y enero 2005"},
                                       std::pair{"da_DK", "den den 1996"}, std::pair{"en_US", "16 de January 2005"}}) {
        // A filler word counts only where the region's own format has it: "de" is passed over in
        // Spanish but refused under en_US. Passing words over does not make up for missing fields,
        // so "den den 1996", with neither day nor month, stays no date.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        double parsed = 0;
        EXPECT_FALSE(DateTime::TryParseRegionalDate(QString::fromUtf8(text), parsed)) << locale << " " << text;
    }
    // What a region writes as its long date reads back.
    for (const char* locale : {"es_ES", "pt_BR", "ca_ES", "da_DK", "de_DE", "fr_FR", "en_US", "ru_RU", "he_IL", "ko_KR",
                               "ja_JP", "tr_TR", "ar_EG", "fa_IR", "it_IT", "nl_NL", "pl_PL", "sv_SE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // This format can include the weekday, so the reader has to pass over that name as well as
        // the filler words. A new locale can be added to the list without writing out its text.
        const QString shown = QLocale().toString(QDate(1996, 1, 16), QLocale::LongFormat);
        double parsed = 0;
        EXPECT_TRUE(DateTime::TryParseRegionalDate(shown, parsed)) << locale << " " << shown.toStdString();
        EXPECT_EQ(parsed, ole(1996, 1, 16)) << locale << " " << shown.toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A month named in capitals reads as in small letters, the same in every
// locale: the Turkish dotted "İ" and the plain "I" alike.
TEST(Dates, MonthNamesIgnoreCaseAlikeInEveryLocale)
{
    // Turkish pairs "i" with "İ" and "ı" with "I". Plain Turkish case rules would turn "NIS" into
    // "nıs" and miss "Nis", so dotted and dotless letters must count as equal. "Mayıs" checks the
    // opposite case, a name that is spelled with the dotless letter.
    QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
    for (const char* text : {"16-NİS-2005", "16-NIS-2005", "16-nis-2005", "16-Nis-2005", "16 NİSAN 2005", "16 NISAN 2005"})
        EXPECT_EQ(DateTime::StringToDate(QString::fromUtf8(text)), ole(2005, 4, 16)) << text;
    for (const char* text : {"16-MAYIS-2005", "16 mayıs 2005", "16 MAYİS 2005"})
        EXPECT_EQ(DateTime::StringToDate(QString::fromUtf8(text)), ole(2005, 5, 16)) << text;
    EXPECT_EQ(DateTime::MonthAbbreviationToNumber(QStringLiteral("NIS")), 4);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char* text : {"16-APR-2005", "16-apr-2005", "16-April-2005"})
        EXPECT_EQ(DateTime::StringToDate(QString::fromUtf8(text)), ole(2005, 4, 16)) << text;
}

TEST_F(EnglishDates, DisplayText)
{
    // Zero stands for no date and shows as empty text. Only exact zero does so: 0.5 lies on the
    // same day but is shown as 30-Dec-1899.
    EXPECT_EQ(DateTime::DateString(0.0), "");
    EXPECT_EQ(DateTime::DateString(ole(2005, 1, 16, 13, 45)), "16-Jan-2005");
    EXPECT_EQ(DateTime::DateString(0.5), "30-Dec-1899");
    // The time is rounded to whole seconds before the day is taken, so 23:59:59.6 already belongs
    // to the 17th.
    EXPECT_EQ(DateTime::DateString(ole(2005, 1, 16, 23, 59, 59) + 0.6 / 86400), "17-Jan-2005");
    // The year is always padded to four digits, so that it cannot be taken for a shorter one.
    EXPECT_EQ(DateTime::DateString(ole(987, 3, 1)), "01-Mar-0987");
    const auto e = errorOf([] { DateTime::DateString(1e12); });
    ASSERT_TRUE(e);
    // The source is exactly the tag here, with nothing after it.
    EXPECT_EQ(e->Source, "clsLocal:DateString ");
}

// The date as stored text holds it: the regional form where the code page
// holds its month, else the English one, which reads back in every locale.
TEST(Dates, StorableDateStringReadsBackInEveryLocale)
{
    // French and German keep their own abbreviations, dot included, since the code page has those
    // letters. The Hebrew, Japanese and Russian month names do not fit in it, so these three get
    // "Apr".
    struct Case { const char* locale; const char* want; } cases[] = {
        {"en_US", "16-Apr-2026"}, {"de_DE", "16-Apr.-2026"}, {"fr_FR", "16-avr.-2026"}, {"tr_TR", "16-Nis-2026"},
        {"he_IL", "16-Apr-2026"}, {"ja_JP", "16-Apr-2026"}, {"ru_RU", "16-Apr-2026"},
    };
    const double date = ole(2026, 4, 16, 21, 23);
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString stored = DateTime::StorableDateString(date);
        EXPECT_EQ(stored, QString::fromUtf8(c.want)) << c.locale;
        // As with DateString, zero gives empty text and not the date of day zero.
        EXPECT_EQ(DateTime::StorableDateString(0.0), QString()) << c.locale;
        // Read where it was written and where an English date is read.
        EXPECT_EQ(DateTime::StringToDate(stored), ole(2026, 4, 16)) << c.locale;
        EXPECT_EQ(DateTime::ConvertDate(stored), ole(2026, 4, 16)) << c.locale;
    }
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Text in the English form may come from any locale, so each one has to read it, including
        // those that would write another month name.
        EXPECT_EQ(DateTime::StringToDate(QStringLiteral("16-Apr-2026")), ole(2026, 4, 16)) << c.locale;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(Dates, DisplayTextUsesTheRegionalMonthName)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateTime::DateString(ole(2005, 3, 16)), QString::fromUtf8("16-März-2005"));
    // Letter case and a two-digit year are accepted with the regional month name too: "märz-05" is
    // March 2005.
    EXPECT_EQ(DateTime::StringToDate(QString::fromUtf8("16-märz-05")), ole(2005, 3, 16));
    EXPECT_EQ(DateTime::StringToDate(QStringLiteral("16.03.2005")), ole(2005, 3, 16));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(EnglishDates, StringToDate)
{
    // In a day-month-year text, a two-digit year of 81 is 1981 but 80 is 2080. Other lengths are
    // not moved to a century in that way: 1975 stays as typed and 205 is the year 205. Blank text
    // is no date and gives 0.0 without an error.
    struct Case { const char* text; double want; } cases[] = {
        {"16-Jan-05", ole(2005, 1, 16)},   {"16-Jan-81", ole(1981, 1, 16)},  {"16-Jan-80", ole(2080, 1, 16)},
        {"16-Jan-1975", ole(1975, 1, 16)}, {"  16-jan-2005  ", ole(2005, 1, 16)}, {"6-JAN-2005", ole(2005, 1, 6)},
        {"", 0.0},                         {"    ", 0.0},
        // No month between the dashes, or no second dash: the regional parser reads it.
        {"1/16/2005", ole(2005, 1, 16)},   {"2005-01-16", ole(2005, 1, 16)}, {"January 16, 2005", ole(2005, 1, 16)},
        {"1/16/2005 1:45 PM", ole(2005, 1, 16, 13, 45)},
        // A time after the year keeps the year that was typed.
        {"16-Jan-2005 10:30", ole(2005, 1, 16, 10, 30)}, {"16-Jan-05 10:30", ole(2005, 1, 16, 10, 30)},
        // A year of one or three digits is read as the regional parser reads it.
        {"16-Jan-5", ole(2005, 1, 16)},    {"05-Mar-5", ole(2005, 3, 5)},    {"16-Jan-205", ole(205, 1, 16)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime::StringToDate(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST_F(EnglishDates, StringToDateErrorsNameTheText)
{
    // The texts fail in different fields: an unknown month, a day that is no number, a day the
    // month does not have, and years with a padding zero or a fifth digit.
    for (const char* text : {"16-Foo-2005", "ab-Jan-2005", "31-Feb-2005", "hello", "16-Jan-005", "16-Jan-20050"}) {
        const auto e = errorOf([&] { DateTime::StringToDate(QString::fromLatin1(text)); });
        ASSERT_TRUE(e) << text;
        EXPECT_EQ(e->Number, VbErr::TypeMismatch);
        EXPECT_TRUE(e->Source.startsWith("clsLocal:StringToDate ")) << e->Source.toStdString();
        // Here a lone carriage return comes before the added message, unlike the carriage return
        // and line feed of the universal reader. The failed text comes last, exactly as it was
        // typed.
        EXPECT_TRUE(e->Description.endsWith(QStringLiteral("\rError converting string to date: strDate=") + text))
            << e->Description.toStdString();
    }
}

TEST_F(EnglishDates, ConvertDate)
{
    // The leading number picks the reading. In "1/16/2005" it is 1, so the text is read as a date;
    // in "35080 12:00" it is far above 31, so it is the day number and the rest is ignored. The
    // "#" form keeps its time, but "1/16/2005 13:45" loses it. Text without a number, such as
    // "abc", gives 0.0.
    struct Case { const char* text; double want; } cases[] = {
        {"0", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        {"35080", 35080.0},
        {"35080 12:00", 35080.0},
        {"#2005-01-16 13:45:00#", ole(2005, 1, 16, 13, 45)},
        {"16-Jan-2005", ole(2005, 1, 16)},
        {"1/16/2005", ole(2005, 1, 16)},
        {"1/16/2005 13:45", ole(2005, 1, 16)},
        // A number above 31 is a day number, whatever follows it: stored
        // files and the server's checksums read such values so.
        {"2005-01-16", 2005.0},
        {"2005-01-16 13:45:00", 2005.0},
        {"2005-13-45", 2005.0},
        {"99999999", 99999.0},
        {"32", 32.0},
        {"2.9e6", 2900000.0},
        // The regional parser refuses the tail; the day-month-year reading takes it.
        {"16-Jan-2005 junk", ole(2005, 1, 16)},
        {"16-Jan-05x", ole(2005, 1, 16)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime::ConvertDate(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST_F(EnglishDates, ConvertDateErrors)
{
    // The source shows which reading failed. The "#" form goes through ConvertUniversalDate, so
    // both tags appear, the outer one first. "29-Foo-2005" starts with a number not above 31, so
    // it is tried as a date and fails, whereas "abc" is simply 0.
    struct Case { const char* text; int number; const char* source; } cases[] = {
        {"#2005-13-45 00:00:00#", VbErr::TypeMismatch, "clsLocal:ConvertDate clsLocal:ConvertUniversalDate "},
        {"29-Foo-2005", VbErr::TypeMismatch, "clsLocal:ConvertDate2 "},
        // Day numbers past 31 Dec 9999 (2958465) are no date.
        {"1e10", VbErr::Overflow, "clsLocal:ConvertDate "},
        {"1e308", VbErr::Overflow, "clsLocal:ConvertDate "},
        {"3e6", VbErr::Overflow, "clsLocal:ConvertDate "},
    };
    for (const auto& c : cases) {
        const auto e = errorOf([&] { DateTime::ConvertDate(QString::fromLatin1(c.text)); });
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->Number, c.number) << c.text;
        EXPECT_TRUE(e->Source.startsWith(QString::fromLatin1(c.source))) << c.text << " " << e->Source.toStdString();
    }
}

TEST(Dates, RegionalShortDateFollowsTheProbeOrder)
{
    // Order and separator come from the region, but the fields are plain ASCII digits without
    // padding, even in Egypt and Iran. The Korean form has neither the blanks nor the closing dot
    // of that region's own short date.
    struct Case { const char* locale; const char* want; } cases[] = {
        {"en_US", "1/16/2005"}, {"en_GB", "16/1/2005"}, {"de_DE", "16.1.2005"}, {"ja_JP", "2005/1/16"},
        {"ar_EG", "16/1/2005"}, {"fa_IR", "2005/1/16"}, {"ko_KR", "2005.1.16"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(DateTime::MakeRegionalShortDate(16, 1, 2005), QString::fromLatin1(c.want)) << c.locale;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(EnglishDates, Separators)
{
    QString empty;
    EXPECT_EQ(DateTime::GetDateSeparator(empty), "/");
    // The argument works both ways: empty text is replaced by today's date in the region's short
    // format, and the separator is taken from that. Text that is not empty is examined and left
    // unchanged.
    EXPECT_EQ(empty, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // Without anything but digits the answer is empty text, so callers must be ready for a missing
    // separator.
    struct Case { const char* text; const char* want; } cases[] = {{"2005.01.16", "."}, {"16-Jan", "-"}, {"12345", ""}, {"a1", "a"}};
    for (const auto& c : cases) {
        QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(DateTime::GetDateSeparator(t), QString::fromLatin1(c.want)) << c.text;
        EXPECT_EQ(t, QString::fromLatin1(c.text));
    }
    EXPECT_EQ(DateTime::GetTimeSeparator(), ":");
    EXPECT_EQ(DateTime::ShortTimeString(ole(2005, 1, 16, 9, 5)), "9:05");
    // Seconds are cut off, not rounded: 13:45:59 stays 13:45. The hour is on the 24-hour clock and
    // has no leading zero.
    EXPECT_EQ(DateTime::ShortTimeString(ole(2005, 1, 16, 13, 45, 59)), "13:45");
    // Unlike DateString, zero is not blank here, because midnight is a valid time.
    EXPECT_EQ(DateTime::ShortTimeString(0.0), "0:00");
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
    // Finnish puts a dot between hours and minutes, so the colon must not be fixed in the code.
    EXPECT_EQ(DateTime::ShortTimeString(ole(2005, 1, 16, 9, 5)), "9.05");
    EXPECT_EQ(DateTime::StorableTimeString(ole(2005, 1, 16, 9, 5)), "9.05");
}

// The separators are what stands between the fields, not the first thing
// that is no ASCII digit: an am/pm word before the hour (Korean), the
// region's own digits (Arabic, Persian), a direction mark.
TEST(Dates, SeparatorsWhateverComesBeforeTheFirstField)
{
    struct Case { const char* locale; const char* date; } cases[] = {{"ar_EG", "/"}, {"fa_IR", "/"}, {"ko_KR", "."}};
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        QString today;
        // The empty argument makes the method look at the region's own short date, with its own
        // digits and marks. The separator has to be found in that text.
        EXPECT_EQ(DateTime::GetDateSeparator(today), QString::fromLatin1(c.date)) << c.locale;
        EXPECT_EQ(DateTime::GetTimeSeparator(), ":") << c.locale;
        EXPECT_EQ(DateTime::ShortTimeString(ole(2026, 12, 17, 10, 4)), "10:04") << c.locale;
        // The evening time must come out as 22:04, without an am/pm word, even where the region
        // normally writes one.
        EXPECT_EQ(DateTime::StorableTimeString(ole(2026, 12, 17, 22, 4)), "22:04") << c.locale;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The error log's date and time: the regional form where the code page holds
// it, else the display date with the English month and a 24-hour time.
TEST(Dates, StorableGeneralDateHoldsNoQuestionMark)
{
    // Korean and Japanese keep the regional form, because it holds only digits, dots, slashes,
    // blanks and colons here. Egypt and Iran change to the English month. The US form keeps its
    // 12-hour clock with PM.
    struct Case { const char* locale; const char* want; } cases[] = {
        {"en_US", "12/17/26 10:04:05 PM"}, {"de_DE", "17.12.26 22:04:05"}, {"fr_FR", "17/12/2026 22:04:05"},
        {"ko_KR", "26. 12. 17. 22:04:05"},      {"ar_EG", "17-Dec-2026 22:04:05"}, {"fa_IR", "17-Dec-2026 22:04:05"},
        {"ja_JP", "2026/12/17 22:04:05"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString want = QString::fromUtf8(c.want);
        const QString got = DateTime::StorableGeneralDate(ole(2026, 12, 17, 22, 4, 5));
        // Checked apart from the exact text, so that a failure shows whether a character is
        // outside the code page or only the wording differs.
        EXPECT_TRUE(Codec::Holds(got)) << c.locale << " " << got.toStdString();
        EXPECT_EQ(got, want) << c.locale << " " << got.toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A date typed into a query is saved as every locale reads it; what the
// reader takes for no date (a day offset, a time alone) stays as typed.
TEST(Dates, PortableDateTextReadsTheSameInEveryLocale)
{
    // A null want marks typed text that must give no result. "16/01" becomes "16-Jan" without a
    // year, so the year is still left to the reader. A time is kept but rewritten on the 24-hour
    // clock: 1:45:30 PM becomes 13:45:30.
    struct Case { const char* locale; const char* typed; const char* want; } cases[] = {
        {"fr_FR", "16-janv.-2005", "16-Jan-2005"}, {"fr_FR", "16/01/2005", "16-Jan-2005"},
        {"fr_FR", "16/01", "16-Jan"},              {"fr_FR", "16/01/2005 10:30", "16-Jan-2005 10:30"},
        {"de_DE", "16.03.2005", "16-Mar-2005"},    {"de_DE", "16-März-2005", "16-Mar-2005"},
        {"en_US", "1/16/05", "16-Jan-2005"},       {"en_US", "1/16/2005 1:45:30 PM", "16-Jan-2005 13:45:30"},
        {"ar_EG", "٠٥/٠١/٢٠٠٥", "05-Jan-2005"},    {"fa_IR", "۲۰۰۵/۱/۵", "05-Jan-2005"},
        {"ko_KR", "2005. 1. 5.", "05-Jan-2005"},
        {"fr_FR", "+1", nullptr}, {"fr_FR", "-1", nullptr}, {"fr_FR", "etc", nullptr}, {"fr_FR", "13:45", nullptr},
        {"fr_FR", "", nullptr},
    };
    const char* readers[] = {"C", "en_US", "fr_FR", "de_CH", "lt_LT", "ar_EG", "fa_IR", "ko_KR", "ja_JP", "tr_TR"};
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString typed = QString::fromUtf8(c.typed);
        const std::optional<QString> text = DateTime::PortableDateText(typed);
        if (!c.want) {
            EXPECT_FALSE(text) << c.locale << " " << c.typed;
            continue;
        }
        ASSERT_TRUE(text) << c.locale << " " << c.typed;
        EXPECT_EQ(*text, QString::fromLatin1(c.want)) << c.locale;
        // This must be read before the loop below changes the default locale, because the typed
        // text has its meaning only under the locale it was typed in.
        const double meant = DateTime::StringToDate(typed);
        for (const char* reader : readers) {
            QLocale::setDefault(QLocale(QString::fromLatin1(reader)));
            double read = 0;
            EXPECT_TRUE(DateTime::TryParseRegionalDate(*text, read)) << reader << " " << c.want;
            // The reader is compared with the meaning of the typed text, not with a fixed date,
            // since "16-Jan" has no year of its own to compare with.
            EXPECT_EQ(DateTime::StringToDate(*text), meant) << reader << " " << c.want;
        }
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A saved query names its month in English; a two-digit year after it is
// the same day under every locale, as under English settings.
TEST(Dates, AnEnglishMonthWithATwoDigitYearIsOneDayEverywhere)
{
    // The change of century lies between 80 and 81 in every locale: 50 is 2050 and 80 is 2080,
    // while 81 is 1981. An earlier year has to be typed in full, as 1950 is.
    struct Case { const char* text; double want; } cases[] = {
        {"16-Jan-50", ole(2050, 1, 16)}, {"16-JAN-05", ole(2005, 1, 16)}, {"1-dec-80", ole(2080, 12, 1)},
        {"16-Jan-81", ole(1981, 1, 16)}, {"16-Jan-1950", ole(1950, 1, 16)},
    };
    for (const char* reader : {"C", "en_US", "es_ES", "da_DK", "pt_BR", "ca_ES", "fr_FR", "de_DE", "ar_EG", "fa_IR",
                               "ko_KR", "tr_TR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(reader)));
        for (const auto& c : cases)
            EXPECT_EQ(DateTime::StringToDate(QString::fromLatin1(c.text)), c.want) << reader << " " << c.text;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(EnglishDates, RegionalParser)
{
    // Numbers are taken month first here, but a text that starts with a four-digit year is read
    // year first. A time alone belongs to day zero, so 13:45 is the bare fraction 13.75 / 24.
    // 12:05 AM is five past midnight, and 12:05 pm stays 12:05.
    struct Case { const char* text; double want; } cases[] = {
        {"1/16/2005", ole(2005, 1, 16)},       {"1/16/05", ole(2005, 1, 16)},          {"1/16/95", ole(1995, 1, 16)},
        {"16 Jan 2005", ole(2005, 1, 16)},     {"Jan 16, 2005", ole(2005, 1, 16)},     {"Sunday, January 16, 2005", ole(2005, 1, 16)},
        {"2005-01-16", ole(2005, 1, 16)},      {"2005/1/16 13:45:30", ole(2005, 1, 16, 13, 45, 30)},
        {"1/16/2005 12:05 AM", ole(2005, 1, 16, 0, 5)}, {"1/16/2005 12:05 pm", ole(2005, 1, 16, 12, 5)},
        {"13:45", 13.75 / 24},                 {"16-sep.-2005", ole(2005, 9, 16)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DateTime::ParseRegionalDate(QString::fromLatin1(c.text)), c.want) << c.text;
    // The second argument drops the time, leaving the whole day number.
    EXPECT_EQ(DateTime::ParseRegionalDate(QStringLiteral("1/16/2005 13:45"), true), ole(2005, 1, 16));
    // The parser refuses instead of repairing: "16/1/2005" is not turned round to suit its month,
    // and 30 February does not run on into March. An hour of 13 contradicts PM. Blank text is
    // refused as well, so StringToDate must deal with it separately to give 0.
    for (const char* bad : {"", "  ", "foo", "16/1/2005", "2/30/2005", "1/16/2005 25:00", "1/16/2005 13:45 PM",
                            "1/2/3/4", "Jan Feb 2005", "1/16/2005;", "12345678"}) {
        double d = 0;
        EXPECT_FALSE(DateTime::TryParseRegionalDate(QString::fromLatin1(bad), d)) << bad;
        EXPECT_EQ(errorOf([&] { DateTime::ParseRegionalDate(QString::fromLatin1(bad)); })->Number, VbErr::TypeMismatch);
    }
}

} // namespace
