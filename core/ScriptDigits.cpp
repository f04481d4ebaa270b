#include "core/ScriptDigits.h"

int ScriptDigits::Value(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    // Decimal digits only: a superscript or circled figure is no digit of a number.
    return c.category() == QChar::Number_DecimalDigit ? c.digitValue() : -1;
}

QString ScriptDigits::ToAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (const int v = Value(c); v >= 0 && c.unicode() > 0x7f)
            c = QChar(u'0' + v);
    return out;
}
