/*
 * Checks the shared helpers for delimited text, paths, files, numbers, words, XML escapes, the
 * clock and collections. Most tests run a table of inputs through one helper and name the input on
 * a failure; edge cases such as empty fields, missing terminators and odd signs are pinned because
 * callers may depend on them. Number tests change the process-wide default locale and set it back
 * to US English afterwards. The file tests use temporary folders and named pipes, to show that a
 * look at a name never waits.
 */
#include "core/DecimalSign.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include "tests/support/NamedPipe.h"
#include "tests/support/PrintQt.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/UserLocale.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");

TEST(DelimitedLists, GetDelimitedFieldNeedsTheClosingSemicolon)
{
    // A field counts only when a semicolon closes it, so the third field of "a;b;c" is empty while
    // that of "a;b;c;" is "c". Positions below 1 or past the end give an empty text, not an error.
    struct Case { const char* text; int n; const char* want; } cases[] = {
        {"a;b;c;", 2, "b"}, {"a;b;c", 3, ""}, {"a;b;c;", 3, "c"}, {"a;;c;", 2, ""},
        {"a;b;", 0, ""}, {"a;b;", -1, ""}, {"", 1, ""}, {"a;b;", 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTIL::GetDelimitedField(QString::fromLatin1(c.text), c.n), QString::fromLatin1(c.want)) << c.text << c.n;
}

TEST(DelimitedLists, GetFieldCountsEmptyFields)
{
    // Here the text after the last separator is a field too, and two separators in a row enclose
    // an empty one: "C:\dir\\file" has the fields "C:", "dir", "" and "file", so the file name is
    // number 4.
    struct Case { const char* text; int n; const char* want; } cases[] = {
        {"C:\\dir\\\\file", 3, ""}, {"C:\\dir\\\\file", 4, "file"}, {"\\a", 1, ""}, {"a\\", 2, ""},
        {"abc", 1, "abc"}, {"a\\b\\", 2, "b"}, {"", 1, ""}, {"a\\b", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTIL::GetField(QString::fromLatin1(c.text), c.n, u'\\'), QString::fromLatin1(c.want)) << c.text << c.n;
}

TEST(DelimitedLists, LongTextsOverflowSixteenBitPositions)
{
    // 40000 characters exceed 32767, the largest signed 16-bit value. The error comes even for the
    // first field when its end lies beyond that limit.
    const QString longText(40000, u'x');
    EXPECT_EQ(errorOf([&] { UTIL::GetField(longText, 1, u';'); }), VbErr::Overflow);
    EXPECT_EQ(errorOf([&] { UTIL::GetDelimitedField(longText + ';', 1); }), VbErr::Overflow);
    // The first semicolon is at position 2, so the long tail does not matter for this field.
    EXPECT_EQ(UTIL::GetDelimitedField(QStringLiteral("a;") + longText, 1), "a");
}

TEST(DelimitedLists, SplitKeyValue)
{
    // The first "=" divides the line, and later ones belong to the value. Only the key is trimmed,
    // and only of spaces: tabs stay. A line without "=" becomes the key as it stands, spaces
    // included, with an empty value.
    struct Case { const char* line; const char* key; const char* value; } cases[] = {
        {"  font = Arial;8; ", "font", " Arial;8; "}, {"EOF", "EOF", ""}, {" EOF ", " EOF ", ""},
        {"a=b=c", "a", "b=c"}, {"=x", "", "x"}, {"k=", "k", ""}, {"\tk\t=v", "\tk\t", "v"},
    };
    for (const auto& c : cases) {
        // Both outputs start with a leftover text, to show that they are overwritten even where
        // the result is empty.
        QString key = QStringLiteral("old"), value = QStringLiteral("old");
        UTIL::SplitKeyValue(QString::fromLatin1(c.line), key, value);
        EXPECT_EQ(key, QString::fromLatin1(c.key)) << c.line;
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.line;
    }
}

TEST(DelimitedLists, Membership)
{
    // Whole items are compared, so "b" is not found inside "ab". As with the delimited fields, a
    // last item without its semicolon is not found.
    EXPECT_TRUE(UTIL::IsInSemicolonList("ab;b;", "b"));
    EXPECT_FALSE(UTIL::IsInSemicolonList("ab;", "b"));
    EXPECT_TRUE(UTIL::IsInSemicolonList("b;c;", "b"));
    EXPECT_FALSE(UTIL::IsInSemicolonList("a;b", "b"));
    EXPECT_FALSE(UTIL::IsInSemicolonList("A;B;", "a"));
    EXPECT_TRUE(UTIL::IsInSemicolonListNoCase("A;B;", "a"));
    // Case ignored alike in every locale, as the collections fold their keys:
    // Turkish rules make no other letter of "I".
    for (const char* locale : {"en_US", "tr_TR", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_TRUE(UTIL::IsInSemicolonListNoCase("Area;Regression;", "REGRESSION")) << locale;
        EXPECT_TRUE(UTIL::IsInSemicolonListNoCase("AREA;REGRESSION;", "regression")) << locale;
        EXPECT_FALSE(UTIL::IsInSemicolonListNoCase("Area;Regression;", QString::fromUtf8("REGRESSİON"))) << locale;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(DelimitedLists, LinesAndTrimming)
{
    QString t = "x" + CRLF + CRLF;
    // The text is changed in place and also returned. All CR LF pairs at the end go, but a lone
    // LF, or a pair followed by a space, stays.
    EXPECT_EQ(UTIL::TrimCRLFs(t), "x");
    EXPECT_EQ(t, "x");
    QString lf = QStringLiteral("x\n");
    EXPECT_EQ(UTIL::TrimCRLFs(lf), "x\n");
    QString blank = "x" + CRLF + " ";
    EXPECT_EQ(UTIL::TrimCRLFs(blank), blank);

    // The empty line between "a" and "b" is skipped, so turning the lines back into text does not
    // restore it. Only CR LF divides lines; a lone CR or LF stays inside its line.
    const auto lines = UTIL::StringToLineCollection("a" + CRLF + CRLF + "b" + CRLF);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Item(1), "a");
    EXPECT_EQ(lines.Item(2), "b");
    EXPECT_EQ(UTIL::StringToLineCollection(QString()).Count(), 0);
    EXPECT_EQ(UTIL::LineCollectionToString(lines), "a" + CRLF + "b" + CRLF);
    EXPECT_EQ(UTIL::StringToLineCollection(QStringLiteral("a\rb\nc")).Item(1), "a\rb\nc");
}

TEST(Paths, FilenameAndDirectoryParts)
{
    // A closing backslash still yields the last folder as the file name, so "C:\dir\" gives "dir"
    // with the directory "C:\dir". A doubled backslash ends the search for the name early:
    // "C:\a\\b" gives "a", though the directory part is cut at the last backslash. Forward slashes
    // are accepted as well.
    struct Case { const char* path; const char* file; const char* dir; } cases[] = {
        {"C:\\dir\\file.txt", "file.txt", "C:\\dir"},
        {"\\\\server\\share\\f.txt", "f.txt", "\\\\server\\share"},
        {"C:\\dir\\", "dir", "C:\\dir"},
        {"C:\\a\\\\b", "a", "C:\\a\\"},
        {"file", "file", ""},
        {"C:\\file", "file", "C:"},
        {"C:", "C:", "C:"},
        {"\\file", "file", ""},
        {"ab", "ab", ""},
        {"", "", ""},
        {"/home/u/x.txt", "x.txt", "/home/u"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTIL::FilenameFromPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.file)) << c.path;
        EXPECT_EQ(UTIL::DirectoryFromPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.dir)) << c.path;
    }
    QString deep;
    for (int i = 1; i <= 30; ++i)
        deep += QStringLiteral("p%1\\").arg(i);
    // The name search goes only so deep: with 30 folders it stops at the 24th and returns that one
    // instead of the last.
    EXPECT_EQ(UTIL::FilenameFromPath(deep), "p24");
}

TEST(Paths, UnquoteText)
{
    // Spaces around the text go first, then one pair of outer quotes; inner quotes stay. A single
    // quote character is not a pair and remains.
    EXPECT_EQ(UTIL::UnquoteText("  \"a \"b\" c\"  "), "a \"b\" c");
    EXPECT_EQ(UTIL::UnquoteText("\""), "\"");
    EXPECT_EQ(UTIL::UnquoteText("\"\""), "");
    EXPECT_EQ(UTIL::UnquoteText("\tx"), "\tx");
}

TEST(Files, FileExistsReportsWhyNot)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/x.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A value no error uses, so the next check shows that success leaves the variable alone.
    // Callers must therefore go by the returned value and read the error only after false.
    qint32 err = -1;
    EXPECT_TRUE(UTIL::FileExists(file, err));
    EXPECT_EQ(err, -1);
    // Spaces, surrounding quotes and a closing slash are tolerated. A folder, however, is not a
    // file, as the next line shows.
    EXPECT_TRUE(UTIL::FileExists("  \"" + file + "/\"  ", err));
    EXPECT_FALSE(UTIL::FileExists(dir.path(), err));
    EXPECT_FALSE(UTIL::FileExists(dir.path() + "/missing.txt", err));
    EXPECT_EQ(err, VbErr::FileNotFound);
    EXPECT_FALSE(UTIL::FileExists(dir.path() + "/nofolder/missing.txt", err));
    // The two errors differ: a missing file in an existing folder is "file not found", a missing
    // folder on the way is "path not found".
    EXPECT_EQ(err, VbErr::PathNotFound);
    EXPECT_TRUE(UTIL::DirectoryExists(dir.path()));
    EXPECT_FALSE(UTIL::DirectoryExists(file));
    EXPECT_FALSE(UTIL::DirectoryExists(QString()));
}

// A named pipe or a device is no file, told without opening it: an open of a
// pipe waits for a writer.
TEST(Files, FileExistsTellsAPipeOrADeviceWithoutOpeningIt)
{
    QTemporaryDir dir;
    const NamedPipe pipe(dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(pipe.Made());
    for (const QString& path : {dir.filePath(QStringLiteral("pipe")), QStringLiteral("/dev/null")}) {
        qint32 err = -1;
        EXPECT_FALSE(UTIL::FileExists(path, err)) << path.toStdString();
        EXPECT_EQ(err, VbErr::PathFileAccessError) << path.toStdString();
    }
    // The pipe notices whether anybody opened it, which proves that the answer came from the
    // file's type alone.
    EXPECT_FALSE(pipe.Opened());
}

// Another user who may write the folder keeps swapping the file's name with
// a named pipe: every look answers at once, a file or no file (75), and
// none waits for a writer on the pipe.
TEST(Files, FileExistsNeverWaitsForANameSwappedWithAPipe)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes");
    }
    SwappingPipe swapped(file, dir.filePath(QStringLiteral("pipe")));
    ASSERT_TRUE(swapped.Made());
    // Many looks: the moment between a look and an open is short.
    constexpr int looks = 30000;
    int files = 0;
    int refused = 0;
    // The looks run under a time limit, so a blocked open makes the test fail instead of hanging
    // it.
    EXPECT_TRUE(swapped.AnswersWithin(std::chrono::seconds(30), [&] {
        for (int i = 0; i < looks; ++i) {
            qint32 err = -1;
            if (UTIL::FileExists(file, err)) {
                ++files;
                EXPECT_EQ(err, -1);
            } else {
                ++refused;
                EXPECT_EQ(err, VbErr::PathFileAccessError);
            }
        }
    }));
    EXPECT_GT(swapped.Swaps(), 0);
    // Shows that the loop ran to its end: each look counted once, as a file or as refused.
    EXPECT_EQ(files + refused, looks);
}

TEST(Files, MakeDirectoryPathCreatesEveryLevelAndNeverFails)
{
    QTemporaryDir dir;
    UTIL::MakeDirectoryPath(dir.path() + "/a/b/c");
    EXPECT_TRUE(QDir(dir.path() + "/a/b/c").exists());
    // Making a path that exists, or an empty one, must pass silently. An exception would fail the
    // test.
    UTIL::MakeDirectoryPath(dir.path() + "/a/b/c");
    UTIL::MakeDirectoryPath(QString());
}

TEST(TextTests, IntegersAndDecimals)
{
    // A lone "-" passes, since this looks at the characters and not at a value. A sign is accepted
    // in front only, and spaces are not accepted.
    for (const char* yes : {"-", "+5", "007", "0", "-12"})
        EXPECT_TRUE(UTIL::IsInteger(yes)) << yes;
    for (const char* no : {"5-", " 5", "1.0", "", "1e5"})
        EXPECT_FALSE(UTIL::IsInteger(no)) << no;
    // An empty text, a lone point and a lone sign pass, as they may be half-typed input. Point and
    // comma both serve as the decimal sign, but one of them may occur only once in total, so
    // "1.2,3" fails. Surrounding spaces are allowed, a tab is not.
    for (const char* yes : {" -1,5 ", "", ".", "+", "1,5", "12.25"})
        EXPECT_TRUE(UTIL::IsDecimalNumber(yes)) << yes;
    for (const char* no : {"1-", "1.2.3", "1.2,3", "5-", "1e5", "\t1"})
        EXPECT_FALSE(UTIL::IsDecimalNumber(no)) << no;
}

TEST(TextTests, IsNumberComparesWithTheStandardForm)
{
    for (const char* yes : {"12", "-3", "0", "1.5", "123456789012345"})
        EXPECT_TRUE(UTIL::IsNumber(yes)) << yes;
    // Each of these differs from how its value would be written: "012" would be "12", "1.50" would
    // be "1.5" and "-0" would be "0". So a text passes only if writing its number gives the same
    // text again.
    for (const char* no : {"012", "+3", " 3", "3 ", "3.0", "12abc", "", "1.50", "-0"})
        EXPECT_FALSE(UTIL::IsNumber(no)) << no;
    // Too large to hold is simply not a number; Val itself still raises.
    for (const char* huge : {"1e999", "-1e999", "1e309"})
        EXPECT_FALSE(UTIL::IsNumber(huge)) << huge;
    EXPECT_EQ(errorOf([] { UTIL::Val("1e999"); }), VbErr::Overflow);
    // TryVal reports the overflow as no value instead of raising it, and like Val it reads the
    // leading number and ignores the rest.
    EXPECT_FALSE(UTIL::TryVal("1e999").has_value());
    EXPECT_EQ(UTIL::TryVal("  12abc"), 12.0);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Where the decimal sign is a comma neither spelling of one and a half passes, while whole
    // numbers still do.
    EXPECT_FALSE(UTIL::IsNumber("1.5"));
    EXPECT_FALSE(UTIL::IsNumber("1,5"));
    EXPECT_TRUE(UTIL::IsNumber("15"));
    // Where the regional decimal sign is one the code page lacks, the point
    // stands for it: "1.5" is a number a user can type there.
    for (const char* region : {"ar_EG", "fa_IR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(region)));
        EXPECT_TRUE(UTIL::IsNumber("1.5")) << region;
        EXPECT_EQ(UTIL::DecimalSign(), u'.') << region;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A whole German locale, as the program started under it has: a file
    // size the server gives is a number there too.
    const UserLocale german(QStringLiteral("de_DE.UTF-8"));
    // Stops the test if the locale could not be taken, since the checks below would then pass
    // without testing anything.
    ASSERT_TRUE(german.Taken());
    for (const char* yes : {"2596", "15", "-3", "0"})
        EXPECT_TRUE(UTIL::IsNumber(yes)) << yes;
    for (const char* no : {"1.5", "2,59,6", "2596,", "012"})
        EXPECT_FALSE(UTIL::IsNumber(no)) << no;
}

// The same texts whatever number format the C library's locale has: the
// stored files, the server's replies and the checksums read them so.
TEST(TextTests, NumberTextForms)
{
    // The second value is the number of significant digits. With 7, 12345678 is rounded to
    // 1.234568E+07, while 1234567 still fits and is written out. With 15, 1e15 has one digit too
    // many and takes an exponent. Small values change over between 0.0001 and 0.00001. The float
    // 0.1f, widened to double, is not exactly 0.1, but 7 digits hide the difference.
    struct Case { double v; int digits; const char* want; } cases[] = {
        {0, 15, "0"}, {12, 15, "12"}, {-3, 15, "-3"}, {1.5, 15, "1.5"}, {0.0001, 15, "0.0001"},
        {0.00001, 15, "1E-05"}, {1e15, 15, "1E+15"}, {123456789012345, 15, "123456789012345"},
        {1.25, 7, "1.25"}, {100000000, 7, "1E+08"}, {0.1f, 7, "0.1"}, {-0.25, 7, "-0.25"},
        {1234567.0, 7, "1234567"}, {12345678.0, 7, "1.234568E+07"}, {2596, 15, "2596"}, {2.5, 7, "2.5"},
    };
    for (const char* name : {"C.UTF-8", "de_DE.UTF-8"}) {
        const UserLocale locale(QString::fromLatin1(name));
        ASSERT_TRUE(locale.Taken());
        for (const auto& c : cases)
            EXPECT_EQ(UTIL::NumberText(c.v, c.digits), QString::fromLatin1(c.want)) << name << ' ' << c.v;
        // The user's decimal sign where it is asked for, and only there.
        EXPECT_EQ(UTIL::NumberText(2.5, 7, u','), QStringLiteral("2,5")) << name;
        EXPECT_EQ(UTIL::NumberText(2596, 15, u','), QStringLiteral("2596")) << name;
        EXPECT_EQ(UTIL::NumberText(1.5e-7, 7, u','), QStringLiteral("1,5E-07")) << name;
    }
    EXPECT_EQ(UTIL::Val(QStringLiteral("  12abc")), 12);
    // The exponent is part of the number and reading stops at "x": -1.5 times 100 is -150. A text
    // that starts with no number gives 0.
    EXPECT_EQ(UTIL::Val(QStringLiteral("-1.5e2x")), -150);
    EXPECT_EQ(UTIL::Val(QStringLiteral("abc")), 0);
}

TEST(TextTests, CharacterSearches)
{
    // The position counts from 1, so the point in "ab.c" is at 3, and 0 means that none of the
    // characters occurs.
    EXPECT_EQ(UTIL::FindFirstOf("ab.c", ".!"), 3);
    EXPECT_EQ(UTIL::FindFirstOf("abc", ".!"), 0);
    EXPECT_EQ(UTIL::FindFirstOf("abc", ""), 0);
    EXPECT_TRUE(UTIL::AnyCharacterIsInString("abc", "xyc"));
    EXPECT_FALSE(UTIL::AnyCharacterIsInString("abc", ""));
}

TEST(TextTransforms, GetWordSplitsConditions)
{
    // Runs of spaces count as one separator, and each parenthesis is a word of its own even
    // without spaces around it. Asking past the last word gives an empty text, so a caller can
    // count up until then.
    const QString t = QStringLiteral("  A   and(B)");
    const char* want[] = {"A", "and", "(", "B", ")", ""};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(UTIL::GetWord(t, n), QString::fromLatin1(want[n - 1])) << n;
    EXPECT_EQ(UTIL::GetWord("(", 1), "(");
    const char* words[] = {"A", "and", "(", "B", "or", "C", ")"};
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(UTIL::GetWord("A and (B or C)", n), QString::fromLatin1(words[n - 1])) << n;
}

TEST(TextTransforms, ReplaceAllAndXmlEscapes)
{
    // The search runs from the left and does not overlap: the first two letters become "b" and the
    // third stays. An empty search text leaves the input unchanged.
    EXPECT_EQ(UTIL::ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(UTIL::ReplaceAll("abc", "", "x"), "abc");
    const QString escaped = UTIL::TextToXmlText("a<b & 'c'");
    EXPECT_EQ(escaped, "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(UTIL::XmlTextToText(escaped), "a<b & 'c'");
    // An entity is resolved once only: "&amp;lt;" becomes "&lt;" and not "<". Otherwise text that
    // held an escape of its own would not survive a round trip.
    EXPECT_EQ(UTIL::XmlTextToText("&amp;lt;"), "&lt;");
    EXPECT_EQ(UTIL::TextToXmlText("\"\r\n>"), "&quot;&#13;&#10;&gt;");
    // A numeric reference to a letter and a named entity outside the XML set are left as they are.
    EXPECT_EQ(UTIL::XmlTextToText("&#65;&nbsp;"), "&#65;&nbsp;");
}

TEST(TextTransforms, StatusNames)
{
    // Codes outside the known range give an empty name instead of an error.
    EXPECT_EQ(UTIL::StatusName(0), "");
    EXPECT_EQ(UTIL::StatusName(11), "");
    EXPECT_EQ(UTIL::StatusName(-1), "");
    EXPECT_EQ(UTIL::StatusName(9), "Modified");
    EXPECT_EQ(UTIL::StatusName(1), "New");
}

TEST(Machine, NamesAndClock)
{
    EXPECT_FALSE(UTIL::GetLoginName().isEmpty());
    EXPECT_FALSE(UTIL::GetLocalComputerName().isEmpty());
    const double start = UTIL::Timer();
    UTIL::Pause(0.05);
    EXPECT_GT(UTIL::ElapsedSeconds(start), 0.05);
    // Midnight passed since a start read at 86399.5.
    const double e = UTIL::ElapsedSeconds(86399.5);
    EXPECT_GT(e, 0.0);
}

TEST(Collections, IsInCollectionWantsAnObject)
{
    Collection<std::shared_ptr<int>> objects;
    objects.Add(std::make_shared<int>(1), QStringLiteral("Key"));
    // The key exists, but with a null pointer behind it, so the lookup answers false. A collection
    // of plain texts also answers false, even for a key it holds. A true answer therefore means
    // that there is an object to use.
    objects.Add(nullptr, QStringLiteral("empty"));
    EXPECT_TRUE(UTIL::IsInCollection(QStringLiteral("KEY"), objects));
    EXPECT_FALSE(UTIL::IsInCollection(QStringLiteral("empty"), objects));
    EXPECT_FALSE(UTIL::IsInCollection(QStringLiteral("other"), objects));
    Collection<QString> texts;
    texts.Add(QStringLiteral("x"), QStringLiteral("x"));
    EXPECT_FALSE(UTIL::IsInCollection(QStringLiteral("x"), texts));
}

} // namespace

namespace {
TEST(TextHelpers, TrimBlanksRemovesSpacesOnly)
{
    // Only the space character is removed at the ends. Tabs and line ends stay, so " \r\n " keeps
    // its CR LF, and a text of spaces alone becomes empty.
    struct Case { const char* text; const char* want; } cases[] = {
        {"  a b  ", "a b"}, {"\ta\t", "\ta\t"}, {" \r\n ", "\r\n"}, {"", ""}, {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTIL::TrimBlanks(QString::fromLatin1(c.text)), QString::fromLatin1(c.want)) << c.text;
}
} // namespace
