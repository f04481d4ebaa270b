// Numbers typed with a comma or a point as decimal sign.
#include "model/SharedSubs.h"

#include <gtest/gtest.h>

TEST(ParseDecimal, CommaOrPointAsDecimalSign)
{
    const std::pair<const char*, float> cases[] = {
        {"1,5", 1.5f},   {"1.5", 1.5f},     {",5", 0.5f},     {"12", 12.0f},  {"", 0.0f},      {"abc", 0.0f},
        {"2,5,7", 2.5f}, {"1,234.5", 1.234f}, {"-1,5", -1.0f}, {"-1.5", -1.0f}, {"-2,25", -2.0f}, {"-2.25", -2.0f},
        {" 1 2,5", 12.5f}, // blanks anywhere are skipped
        {"1e3", 1000.0f},
        {"1e99", 0.0f}, // beyond single precision: no number
    };
    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ(SharedSubs::ParseDecimal(QString::fromLatin1(text)), value) << text;
}
