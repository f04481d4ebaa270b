// Reading the number typed for Goto Problem.
#include "tests/support/PrintQt.h"
#include "model/GotoNumber.h"

#include <gtest/gtest.h>

namespace {

using GotoNumber::Outcome;

TEST(GotoNumber, Answers)
{
    const struct {
        const char* answer;
        Outcome outcome;
        qint32 number;
    } cases[] = {
        {"12", Outcome::Number, 12},
        {"  7", Outcome::Number, 7},
        {"7 abc", Outcome::Number, 7},           // reading stops at the first letter
        {"7abc", Outcome::Number, 7},
        {"1 2\t3\n4", Outcome::Number, 1234},    // blanks, tabs and line feeds inside are ignored
        {"12.5", Outcome::Number, 12},           // halves go to the even neighbour
        {"13.5", Outcome::Number, 14},
        {"12.49", Outcome::Number, 12},
        {"1e3", Outcome::Number, 1000},
        {"1d2", Outcome::Number, 100},
        {"+42", Outcome::Number, 42},
        {"&H1F", Outcome::Number, 31},
        {"&h1f", Outcome::Number, 31},
        {"&O17", Outcome::Number, 15},
        {"&HFFFF", Outcome::OutOfRange, -1},     // four hexadecimal digits make a 16-bit integer
        {"&H10000", Outcome::Number, 65536},
        {"99999", Outcome::Number, 99999},
        {"99999.5", Outcome::OutOfRange, 100000},
        {"100000", Outcome::OutOfRange, 100000},
        {"0", Outcome::OutOfRange, 0},
        {"-5", Outcome::OutOfRange, -5},
        {"0.5", Outcome::OutOfRange, 0},
        {"abc", Outcome::OutOfRange, 0},         // no number reads as 0
        {" ", Outcome::OutOfRange, 0},
        {"12,5", Outcome::Number, 12},           // a comma ends the number
        {"1000000000000", Outcome::Overflow, 0}, // beyond 32 bits
        {"2147483647", Outcome::OutOfRange, 2147483647},
        {"2147483648", Outcome::Overflow, 0},
        {"-2147483649", Outcome::Overflow, 0},
        {"1e400", Outcome::Overflow, 0},
        {"&H100000000", Outcome::Overflow, 0},
    };
    for (const auto& c : cases) {
        const GotoNumber::Reading r = GotoNumber::Read(QString::fromUtf8(c.answer));
        EXPECT_EQ(int(r.outcome), int(c.outcome)) << c.answer;
        if (r.outcome != Outcome::Overflow) {
            EXPECT_EQ(r.number, c.number) << c.answer;
        }
    }
}

// The report window's Goto: blanks before and between the digits are passed
// over; anything else ends the number.
TEST(GotoNumber, ReportWindowAnswers)
{
    const struct {
        const char* answer;
        Outcome outcome;
        qint32 number;
    } cases[] = {
        {"42", Outcome::Number, 42},
        {"  42  ", Outcome::Number, 42},
        {"4 2", Outcome::Number, 42},
        {"42abc", Outcome::Number, 42},        // 42 followed by letters is report 42
        {"42 abc", Outcome::Number, 42},
        {"\t42", Outcome::OutOfRange, 0},      // a tab is not a blank: no number
        {"4\t2", Outcome::Number, 4},          // and it ends the number
        {"&H1F", Outcome::OutOfRange, 0},      // only decimal digits
        {"12.5", Outcome::Number, 12},         // halves to even
        {"13.5", Outcome::Number, 14},
        {"1e3", Outcome::Number, 1000},
        {"+7", Outcome::Number, 7},
        {"0", Outcome::OutOfRange, 0},
        {"100000", Outcome::OutOfRange, 100000},
        {"-5", Outcome::OutOfRange, -5},
        {"abc", Outcome::OutOfRange, 0},
        {"99999", Outcome::Number, 99999},
        {"2147483648", Outcome::Overflow, 0},  // beyond 32 bits
        {"1e400", Outcome::Overflow, 0},
    };
    for (const auto& c : cases) {
        const GotoNumber::Reading r = GotoNumber::ReadDecimal(QString::fromUtf8(c.answer));
        EXPECT_EQ(int(r.outcome), int(c.outcome)) << c.answer;
        if (r.outcome != Outcome::Overflow) {
            EXPECT_EQ(r.number, c.number) << c.answer;
        }
    }
}

} // namespace
