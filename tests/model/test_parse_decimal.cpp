// Numbers typed with a comma or a point as decimal sign, and typed dates, in
// several regions.
#include "core/DateTime.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/query/clsQueryRule.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

const char* const Regions[] = {"en_US", "de_DE", "fr_FR"};

class InRegion : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

} // namespace

using ParseDecimal = InRegion;

TEST_P(ParseDecimal, CommaOrPointAsDecimalSignInAnyRegion)
{
    const std::pair<const char*, float> cases[] = {
        {"1,5", 1.5f},   {"1.5", 1.5f},       {",5", 0.5f},   {"12", 12.0f}, {"", 0.0f}, {"abc", 0.0f},
        {"2,5,7", 2.5f}, {"1,234.5", 1.234f},
        // A negative number keeps its fraction, whichever sign was typed.
        {"-1,5", -1.5f}, {"-1.5", -1.5f}, {"-2,25", -2.25f}, {"-2.25", -2.25f}, {"-,5", -0.5f}, {"-3", -3.0f},
        {" 1 2,5", 12.5f}, // blanks anywhere are skipped
        {"1e3", 1000.0f},
        {"1e99", 0.0f}, // beyond single precision: no number
        // Too large for any number: no number either.
        {"1e999", 0.0f}, {"-1e999", 0.0f}, {"1.5e999", 0.0f}, {" 9e9999 ", 0.0f},
        // Digits of the user's own script, with their decimal sign or ours.
        {"\u0662\u066B\u0665", 2.5f}, {"\u06F1\u06F2\u066B\u06F5", 12.5f}, {"\u0663,\u0665", 3.5f},
        {"-\u0661\u066B\u0665", -1.5f}, {"\u0967\u0966", 10.0f},
    };
    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ(SharedSubs::ParseDecimal(QString::fromUtf8(text)), value) << text;
}

INSTANTIATE_TEST_SUITE_P(Regions, ParseDecimal, ::testing::ValuesIn(Regions));

using IsValidDate = InRegion;

TEST_P(IsValidDate, RegionalFormAndDayMonthAbbreviationYear)
{
    const QLocale region;
    const QString shortForm = region.toString(QDate(2005, 3, 5), QLocale::ShortFormat);
    const QString march = region.monthName(3, QLocale::ShortFormat).remove(u'.');
    const struct {
        QString text;
        bool date;
    } cases[] = {
        {shortForm, true},
        {QStringLiteral("05-") + march + QStringLiteral("-2005"), true},
        {QStringLiteral("05-") + march + QStringLiteral("-05"), true},
        {QStringLiteral("05-Xyz-2005"), false},
        {QStringLiteral("31/31/2005"), false},
        {QStringLiteral("31.31.2005"), false},
        {QStringLiteral("30-Feb-2005").replace(QStringLiteral("Feb"), region.monthName(2, QLocale::ShortFormat).remove(u'.')),
         false},
        {QStringLiteral("abc"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        EXPECT_EQ(SharedSubs::IsValidDate(c.text), c.date) << c.text.toStdString();
        // A text that is no date is told once, in a plain box.
        ASSERT_EQ(prompt.asked.size(), c.date ? 0 : 1) << c.text.toStdString();
        if (!c.date) {
            EXPECT_EQ(prompt.asked[0].text.left(20), QStringLiteral("This is not a valid "));
            EXPECT_EQ(prompt.asked[0].title, QStringLiteral("Invalid Entry"));
            EXPECT_EQ(prompt.asked[0].buttons, QString::number(Vb::vbOKOnly));
        }
    }
}

// What the check takes, the conversion of the save and of a query value
// gives as the same date; what it refuses, the conversion refuses too. What
// surrounds a date (a tab, a line feed) the check and the conversion pass
// over alike; a day that is not one or two digits is no day.
TEST(TypedDates, TheCheckAndTheConversionAgree)
{
    const struct {
        const char* text;
        QDate date; // invalid: refused
    } cases[] = {
        {"16-Jan-5", QDate(2005, 1, 16)},      {"05-Mar-5", QDate(2005, 3, 5)},
        {"16-Jan-205", QDate(205, 1, 16)},     {"16-Jan-05", QDate(2005, 1, 16)},
        {"16-Jan-80", QDate(2080, 1, 16)},     {"16-Jan-1975", QDate(1975, 1, 16)},
        {"16-Jan-005", QDate()},               {"16-Jan-12345", QDate()},
        {"16-Jan-099", QDate()},               {"29-Feb-5", QDate()},
        {"\t15-Jan-20", QDate(2020, 1, 15)},   {"\t15-Jan-2020", QDate(2020, 1, 15)},
        {"\n15-Jan-20", QDate(2020, 1, 15)},   {"15-Jan-20\t", QDate(2020, 1, 15)},
        {" \t 5-Jan-50 \r\n", QDate(2050, 1, 5)}, {"5-Jan-50", QDate(2050, 1, 5)},
        {"1 5-Jan-20", QDate()},               {"1.5-Jan-20", QDate()},
        {"+15-Jan-20", QDate()},               {"015-Jan-20", QDate()},
        {"1\t5-Jan-20", QDate()},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        ScriptedPrompt prompt;
        EXPECT_EQ(SharedSubs::IsValidDate(text), c.date.isValid()) << c.text;
        // The date check of a query's value.
        EXPECT_EQ(clsQueryRule::IsDateRuleValue(text), c.date.isValid()) << c.text;
        if (c.date.isValid()) {
            EXPECT_EQ(DateTime::StringToDate(text), DateTime::FromDateTime(c.date)) << c.text;
            EXPECT_EQ(DateTime::DateString(DateTime::StringToDate(text)), DateTime::DateString(DateTime::FromDateTime(c.date)));
        } else {
            EXPECT_THROW(DateTime::StringToDate(text), VanError) << c.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, IsValidDate, ::testing::ValuesIn(Regions));
