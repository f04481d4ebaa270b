// A history entry reads its five fields as the field reader reads each one in
// turn: short and missing fields, fields at and past the longest position
// (error 6 where the field reader raises it), the date's errors before the
// later fields'. A number held as text reads as the general reading reads it.
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/report/NumberOrText.h"
#include "model/report/clsTransaction.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct Read {
    std::optional<qint32> error;
    double date = 0;
    QString fields[4];
    bool nulls[4] = {};

    void expectSame(const Read& want, const QString& what) const
    {
        ASSERT_EQ(error, want.error) << what.toStdString();
        EXPECT_EQ(date, want.date) << what.toStdString();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(fields[i], want.fields[i]) << what.toStdString() << " field " << i + 2;
            EXPECT_EQ(nulls[i], want.nulls[i]) << what.toStdString() << " field " << i + 2;
        }
    }
};

Read byEntry(const QString& text)
{
    Read r;
    clsTransaction t;
    try {
        t.setText(text);
    } catch (const VanError& e) {
        r.error = e.Number;
        return r;
    }
    r.date = t.DateTime;
    const QString got[4] = {t.QxNumber.text(), t.Transaction.text(), t.EndingStatus.text(), t.Modifier};
    for (int i = 0; i < 4; ++i) {
        r.fields[i] = got[i];
        r.nulls[i] = got[i].isNull();
    }
    return r;
}

// Each field on its own, as the entry read them before it read them in one walk.
Read byFieldReader(const QString& text)
{
    Read r;
    try {
        const QString date = UTIL::GetDelimitedField(text, 1);
        if (date.startsWith(u'#')) {
            r.date = DateTime::ConvertUniversalDate(date);
        } else {
            bool ok = false;
            r.date = date.trimmed().toDouble(&ok);
            if (!ok)
                Raise(VbErr::TypeMismatch);
        }
        for (int i = 0; i < 4; ++i) {
            r.fields[i] = UTIL::GetDelimitedField(text, i + 2);
            r.nulls[i] = r.fields[i].isNull();
        }
    } catch (const VanError& e) {
        Read failed;
        failed.error = e.Number;
        return failed;
    }
    return r;
}

TEST(EntryFields, ReadAsTheFieldReaderReadsEachField)
{
    const QString date = QStringLiteral("#2005-11-14 09:30:00#");
    const QString longest(32766, u'7'); // its ";" at the longest position
    const QString tooLong(32767, u'7');
    const QString cases[] = {
        date + QStringLiteral(";12;4;4;user1;"),
        date + QStringLiteral(";12;4;4;user1"),
        date + QStringLiteral(";12;4;4; user 1 ;extra;"),
        date + QStringLiteral(";12;"),
        date + u';',
        QStringLiteral("38000.5;;;;;"),
        QStringLiteral("38000;1;2;3;u;"),
        QString(),
        date + u';' + longest + QStringLiteral(";2;3;u;"),
        date + u';' + tooLong + QStringLiteral(";2;3;u;"),
        date + QStringLiteral(";1;2;3;") + longest + u';',
        date + QStringLiteral(";1;2;3;") + tooLong + u';',
        date + QStringLiteral(";1;") + tooLong + u';',
        date + QStringLiteral(";1;") + tooLong,
        tooLong + QStringLiteral(";1;2;3;u;"),
        QStringLiteral("#2005-13-45 09:30:00#;1;2;3;") + tooLong + u';',
        QStringLiteral("#2005-11-14 09:30#;1;2;3;u;"),
    };
    for (const QString& text : cases)
        byEntry(text).expectSame(byFieldReader(text), text.left(60) + u'/' + QString::number(text.size()));
}

TEST(EntryFields, NumbersHeldAsTextReadAsTheGeneralReadingReadsThem)
{
    const struct {
        const char* text;
        std::optional<qint32> number;
    } cases[] = {
        {"0", 0},
        {"007", 7},
        {"123456789", 123456789},
        {"999999999", 999999999},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {" 12 ", 12},
        {"-3", -3},
        {"+3", 3},
        {"2.5", 2},
        {"3.5", 4},
        {"1e3", 1000},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"12x", std::nullopt},
        {"\xef\xbc\x91\xef\xbc\x92", std::nullopt}, // full-width digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberOrText(QString::fromUtf8(c.text)).number(), c.number) << c.text;
}

} // namespace
