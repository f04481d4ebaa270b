// Reading Windows-1252 bytes: the widening in bulk gives, byte for byte, the
// character table, for texts of every length and mix.
#include "core/Codec.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString byTable(const QByteArray& bytes)
{
    // Latin-1 but for the bytes 0x80 to 0x9F that the code page defines.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString out;
    for (char c : bytes) {
        const auto b = quint8(c);
        out += QChar(b >= 0x80 && b <= 0x9F ? high[b - 0x80] : char16_t(b));
    }
    return out;
}

TEST(CodecWidening, BytesReadAsTheTableReadsThem)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes(qsizetype(rng() % 40), Qt::Uninitialized);
        const int mix = i % 4;
        for (char& c : bytes) {
            const quint32 r = rng();
            c = char(mix == 0 ? r % 0x80 : mix == 1 ? 0x80 + r % 0x20 : r % 0x100);
        }
        ASSERT_EQ(Codec::fromCp1252(bytes), byTable(bytes)) << bytes.toHex().toStdString();
    }
    EXPECT_FALSE(Codec::fromCp1252(QByteArray()).isNull());
}

} // namespace
