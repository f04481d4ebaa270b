/*
 * Checks the scrambler that turns a text line into hex digits and back, then the key file reader
 * and writer built on it. The encoder and the decoder each keep a running sum, glngKeyLineSum,
 * that carries over from one line to the next, so lines decode in the order they were encoded,
 * starting from a new or Reset object. The file tests add the line ends, the owner's permissions,
 * the error numbers and the Commit that a new file needs before it replaces the old one.
 */
#include "KeyFixture.h"

#include "model/system/KeyLineScrambler.h"

#include <QRegularExpression>

namespace {

TEST(KeyLineScrambler, ALineComesBackWhenDecodedFromTheSameSum)
{
    KeyLineScrambler out;
    const QString scrambled = out.EncodeKeyLine(QStringLiteral("version=5.30"));
    // Each character becomes four hex digits, so 12 characters give 48.
    EXPECT_EQ(scrambled.size(), 48);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(scrambled).hasMatch());

    KeyLineScrambler in;
    EXPECT_EQ(in.DecodeKeyLine(scrambled), QStringLiteral("version=5.30"));
    EXPECT_EQ(in.glngKeyLineSum, out.glngKeyLineSum);
    // Lower-case hex digits read the same.
    in.Reset();
    // Without the Reset the decoder would go on from the sum the first decode left and read these
    // digits as a second line.
    EXPECT_EQ(in.DecodeKeyLine(scrambled.toLower()), QStringLiteral("version=5.30"));
}

TEST(KeyLineScrambler, TheSumRunsOnFromLineToLine)
{
    KeyLineScrambler out;
    const QString first = out.EncodeKeyLine(QStringLiteral("version=5.30"));
    const QString second = out.EncodeKeyLine(QStringLiteral("revision=12"));

    KeyLineScrambler in;
    EXPECT_EQ(in.DecodeKeyLine(first), QStringLiteral("version=5.30"));
    EXPECT_EQ(in.DecodeKeyLine(second), QStringLiteral("revision=12"));

    // A line moved to the top of a file does not decode there.
    KeyLineScrambler moved;
    try {
        // The second line was encoded from the sum that "version=5.30" left behind, while this
        // decoder starts at the top. Its digits are well formed, so the error differs from the
        // TypeMismatch of a bad group.
        moved.DecodeKeyLine(second);
        ADD_FAILURE() << "a moved line decoded";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    }
}

TEST(KeyLineScrambler, KeyStreamSpreadsOverSixteenBits)
{
    // Most values must lie above 255, or a moved line would decode unnoticed.
    int above = 0;
    // Values spread evenly over 16 bits would leave about 8 of 2000 (one in 256) at 255 or below,
    // so the limit of 1900 has wide slack.
    for (qint32 sum = 0; sum < 2000; ++sum)
        above += KeyLineScrambler::KeyStreamValue(sum) > 255;
    EXPECT_GT(above, 1900);
    // A fixed function of the sum's size alone.
    EXPECT_EQ(KeyLineScrambler::KeyStreamValue(-777), KeyLineScrambler::KeyStreamValue(777));
    // The smallest qint32 has no positive counterpart in that type, so its size needs a wider or
    // unsigned type; this asks for a repeatable answer there.
    EXPECT_EQ(KeyLineScrambler::KeyStreamValue(std::numeric_limits<qint32>::min()),
              KeyLineScrambler::KeyStreamValue(std::numeric_limits<qint32>::min()));
}

TEST(KeyLineScrambler, BlanksAreCountedThenTrimmed)
{
    KeyLineScrambler out;
    const QString first = out.EncodeKeyLine(QStringLiteral("  admin_info=x  "));
    const QString second = out.EncodeKeyLine(QStringLiteral("EOF"));
    KeyLineScrambler in;
    EXPECT_EQ(in.DecodeKeyLine(first), QStringLiteral("admin_info=x"));
    // "EOF" decodes only if the decoder added the first line's outer blanks to its sum before
    // trimming them.
    EXPECT_EQ(in.DecodeKeyLine(second), QStringLiteral("EOF"));
}

TEST(KeyLineScrambler, EightBitCharactersAndEmptyLinesRoundTrip)
{
    const QString text = QString::fromUtf8("Ren\u00E9e \u20AC;\u00FF");
    KeyLineScrambler out;
    const qint32 before = out.glngKeyLineSum;
    EXPECT_EQ(out.EncodeKeyLine(QString()), QString());
    // An empty line must leave the sum alone, so the line after it decodes as if the empty one
    // were not there.
    EXPECT_EQ(out.glngKeyLineSum, before);
    const QString scrambled = out.EncodeKeyLine(text);
    KeyLineScrambler in;
    EXPECT_EQ(in.DecodeKeyLine(scrambled), text);
}

TEST(KeyLineScrambler, BadGroupsAreErrors)
{
    KeyLineScrambler out;
    // Three characters give 12 digits; left(10) below therefore keeps two whole groups and half of
    // the third.
    const QString good = out.EncodeKeyLine(QStringLiteral("abc"));
    const struct {
        const char* name;
        QString line;
        qint32 error;
    } cases[] = {
        {"not hex", QStringLiteral("12G4") + good.mid(4), VbErr::TypeMismatch},
        {"incomplete group", good.left(10), VbErr::TypeMismatch},
        {"blank in a group", QStringLiteral(" ") + good.mid(1), VbErr::TypeMismatch},
    };
    for (const auto& c : cases) {
        KeyLineScrambler in;
        try {
            in.DecodeKeyLine(c.line);
            ADD_FAILURE() << c.name;
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, c.error) << c.name;
        }
    }
}

class KeyFileTest : public KeyFixture {};

TEST_F(KeyFileTest, WritesHexLinesWithCrLfReadableByItsOwnerOnly)
{
    const QString file = path(QStringLiteral("x.key"));
    writeKeyFile(file, {QStringLiteral("version=5.30"), QStringLiteral("EOF")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // "version=5.30" takes 48 bytes and "EOF" 12, each followed by a two-byte line end.
    EXPECT_EQ(bytes.size(), 48 + 2 + 12 + 2);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.indexOf("\r\n"), 48);
    EXPECT_TRUE(ownerOnly(file));
    EXPECT_EQ(readKeyFile(file), (QStringList{"version=5.30", "EOF"}));
}

TEST_F(KeyFileTest, ALastLineCutInsideAGroupReadsAsTheEndOfTheFile)
{
    const QString file = path(QStringLiteral("x.key"));
    writeKeyFile(file, {QStringLiteral("version=5.30"), QStringLiteral("EOF")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(48 + 2 + 6); // the download stopped inside "EOF"
    f.close();
    KeyFileReader r(file);
    EXPECT_EQ(r.ReadKeyLine(), QStringLiteral("version=5.30"));
    // The six digits left are one whole group and half of another. The reader reports the end of
    // the file here, not the scrambler's TypeMismatch, so callers can tell an unfinished file from
    // a damaged one.
    EXPECT_EQ(raisedBy([&] { r.ReadKeyLine(); }).Number, VbErr::InputPastEndOfFile);
}

TEST_F(KeyFileTest, OpeningFailuresCarryThePlatformNumbers)
{
    EXPECT_EQ(raisedBy([&] { KeyFileReader r(path(QStringLiteral("none.key"))); }).Number, VbErr::FileNotFound);
    EXPECT_EQ(raisedBy([&] { KeyFileReader r(path(QStringLiteral("no/none.key"))); }).Number, VbErr::PathNotFound);
    EXPECT_EQ(raisedBy([&] { KeyFileWriter w(path(QStringLiteral("no/x.key"))); }).Number, VbErr::PathNotFound);
}

TEST_F(KeyFileTest, AFailedWriteLeavesTheOldFile)
{
    const QString file = path(QStringLiteral("x.key"));
    writeKeyFile(file, {QStringLiteral("a=1"), QStringLiteral("EOF")});
    {
        KeyFileWriter w(file);
        w.WriteKeyLine(QStringLiteral("a=2"));
        // destroyed without Commit, as when a later line fails
    }
    EXPECT_EQ(readKeyFile(file), (QStringList{"a=1", "EOF"}));
}

} // namespace
