#pragma once

#include <QList>
#include <QString>

// Text as it enters a box and as the code page stores it: composed first,
// then one "?" for each code point the code page lacks, but a digit of any
// script as its ASCII digit and the Arabic decimal separator as the point.
struct EnteredText {
    const char* name;
    QString given;
    QString stored;
};

inline const QList<EnteredText>& enteredTexts()
{
    static const QList<EnteredText> cases = {
        {"decomposed e acute", QString::fromUtf8("e\u0301"), QString::fromUtf8("\u00E9")},
        {"emoji", QString::fromUtf8("\U0001F600"), QStringLiteral("?")},
        {"flag", QString::fromUtf8("\U0001F1EB\U0001F1F7"), QStringLiteral("??")},
        {"CJK", QString::fromUtf8("\u4E2D"), QStringLiteral("?")},
        {"Arabic digits", QString::fromUtf8("\u0662\u066B\u0665"), QStringLiteral("2.5")},
        {"Persian digits", QString::fromUtf8("\u06F1\u06F2"), QStringLiteral("12")},
    };
    return cases;
}
