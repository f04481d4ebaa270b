/*
 * Checks the lookup of numbered texts through Local: a number gives a table text, name and value
 * pairs fill its placeholders, and status codes and stored words turn into such texts. The first
 * tests compare results with literal words or with other lookups. The last two read the project
 * tree instead: one holds the table file against the numbers a clsLocal gives after Initialize,
 * the other scans the sources for numbers asked for. The static clsLocal::setAvailable is shared
 * state, so a test that turns the component off has to turn it on again.
 */
#include "core/Local.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace {

QString failureText(qint32 number)
{
    return QStringLiteral("Unexpected Error: ResolveLocString can't resolve resID %1 to a string.").arg(number);
}

// VT_TEST_DATA has to be a string literal, since the compiler joins it to the dots. cleanPath then
// resolves them as text: a data folder /p/tests/data would give /p.
QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(VT_TEST_DATA "/../.."));
}

class LanguageTexts : public ::testing::Test {};

TEST_F(LanguageTexts, PlaceholdersAreFilledPairByPair)
{
    // The pairs are one flat list: placeholder, value, placeholder, value. For "$A" the first pair
    // gives "x$B" and the second turns that into "xy", so the order of the pairs matters. In the
    // "[$P]" case, searching an inserted value again for its own placeholder would never end.
    struct Case { const char* text; QStringList pairs; const char* want; } cases[] = {
        {"a $X b", {}, "a $X b"},
        {"no placeholder", {"$X", "v"}, "no placeholder"},
        {"$X-$X-$X", {"$X", "v"}, "v-v-v"},
        // A value holding its own placeholder is inserted once per occurrence.
        {"[$P] [$P]", {"$P", "<$P>"}, "[<$P>] [<$P>]"},
        // A value brought in by the first pair is searched for the second.
        {"$A", {"$A", "x$B", "$B", "y"}, "xy"},
        // ...but the second pair's value is not searched for the first.
        {"$B", {"$A", "1", "$B", "$A"}, "$A"},
        {"$Name $name", {"$Name", "v"}, "v $name"},
        {"$FileNameX", {"$FileName", "f"}, "fX"},
        {"", {"$X", "v"}, ""},
        {"$X", {"$X", ""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Local::ReplacePlaceholders(QString::fromLatin1(c.text), c.pairs), QString::fromLatin1(c.want)) << c.text;
}

TEST_F(LanguageTexts, ResolveFillsTheTableText)
{
    EXPECT_EQ(Local::ResolveLocString(714), "OK");
    EXPECT_TRUE(Local::ResolveLocString(5360).contains("$ProjectName"));
    // Looking for any '$' also catches a placeholder in the table text that neither pair names.
    const QString text = Local::ResolveLocString(8402, {"$QueryName", "Q1", "$ViewName", "V1"});
    EXPECT_TRUE(text.contains("\"Q1\"") && text.contains("\"V1\"") && !text.contains('$')) << text.toStdString();
    EXPECT_EQ(Local::ResolveLocString(7104, {"$AppName", "Vantrel Web Client"}), "Vantrel Web Client Error");
}

TEST_F(LanguageTexts, UnknownNumbersGiveTheFailureText)
{
    for (qint32 n : {0, 1, -5, 99999, 2147483647})
        EXPECT_EQ(Local::ResolveLocString(n, {"$X", "v"}), failureText(n)) << n;
    // Pins the helper to a full literal, because the comparisons above would follow any change to
    // its wording.
    EXPECT_EQ(failureText(-5), "Unexpected Error: ResolveLocString can't resolve resID -5 to a string.");
}

TEST_F(LanguageTexts, MissingComponentIsTriedAgainOnEveryRequest)
{
    clsLocal::setAvailable(false);
    EXPECT_EQ(Local::ResolveLocString(5360, {"$ProjectName", "P"}), failureText(5360));
    // The same number fails twice in a row, so a failed creation must neither be remembered nor
    // change the next answer.
    EXPECT_EQ(Local::ResolveLocString(5360), failureText(5360));
    // The message names the text number that status 1 stands for, 3528, and not the status itself.
    EXPECT_EQ(Local::LocalStatusString(1), failureText(3528));
    EXPECT_EQ(Local::EnglishToLocal("equals"), failureText(4532));
    // This direction hands back its input when there are no texts to compare it with, while
    // EnglishToLocal gives the failure text.
    EXPECT_EQ(Local::LocalToEnglish("equals"), "equals");
    // The component turns up: the next request creates it.
    clsLocal::setAvailable(true);
    EXPECT_EQ(Local::ResolveLocString(714), "OK");
}

TEST_F(LanguageTexts, StatusWords)
{
    // The text numbers do not simply rise with the status: 5 takes 4507 and 6 takes 4506.
    struct Case { qint16 status; qint32 text; } cases[] = {
        {1, 3528}, {2, 4503}, {3, 4504}, {4, 4505}, {5, 4507}, {6, 4506}, {7, 4508}, {8, 4509}, {9, 4510}, {10, 4511},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Local::LocalStatusString(c.status), Local::ResolveLocString(c.text)) << c.status;
    // The loop reads both sides from the table, so these two literals are what would show the
    // texts of 4506 and 4507 being swapped.
    EXPECT_EQ(Local::LocalStatusString(5), "Failed");
    EXPECT_EQ(Local::LocalStatusString(6), "Verified");
    // A status outside 1 to 10 gives an empty string, not the failure text.
    for (qint16 n : {0, 11, -1, 32767})
        EXPECT_EQ(Local::LocalStatusString(n), "") << n;
}

TEST_F(LanguageTexts, StoredWordsTranslateBothWays)
{
    struct Case { const char* english; qint32 text; } cases[] = {
        {"equals", 4532}, {"not equal", 4533}, {"contains", 4534}, {"doesn't contain", 4535},
        {"greater than", 4536}, {"greater or equal", 4537}, {"less than", 4538}, {"less or equal", 4539},
        {"is null", 4540}, {"Number", 4235}, {"Date", 4236}, {"Text", 4237},
        {"Text Choice Restricted", 4238}, {"Text Choice Unrestricted", 4239}, {"Subchoice Restricted", 4240},
        {"Subchoice Unrestricted", 4241}, {"Checkbox", 4242}, {"Checked", 8800}, {"Not Checked", 8603},
    };
    // Translating back starts from the text alone, so two stored words with the same text could
    // not be told apart.
    QSet<QString> seen;
    for (const auto& c : cases) {
        const QString local = Local::ResolveLocString(c.text);
        EXPECT_EQ(Local::EnglishToLocal(QString::fromLatin1(c.english)), local) << c.english;
        EXPECT_EQ(Local::LocalToEnglish(local), QString::fromLatin1(c.english)) << c.english;
        EXPECT_FALSE(seen.contains(local)) << "two stored words share the text " << local.toStdString();
        seen.insert(local);
    }
    // Words are matched whole and exactly: a capital letter or a trailing blank is enough to pass
    // through unchanged, as names and dates do.
    for (const char* other : {"is not null", "like", "Equals", "not equal ", "Ann", "16-Jan-2005", ""}) {
        EXPECT_EQ(Local::EnglishToLocal(QString::fromLatin1(other)), QString::fromLatin1(other)) << other;
        EXPECT_EQ(Local::LocalToEnglish(QString::fromLatin1(other)), QString::fromLatin1(other)) << other;
    }
}

// Asking without pairs leaves the placeholders in the text. A placeholder spelled differently in
// the table would be left unfilled without an error, because a pair that finds nothing changes
// nothing.
TEST_F(LanguageTexts, TextsHoldTheirPlaceholders)
{
    struct Case { qint32 number; QStringList placeholders; } cases[] = {
        {5360, {"$ProjectName"}}, {7101, {"$ProjectDatabaseVersion"}}, {7104, {"$AppName"}},
        {7231, {"$FileName"}},    {7600, {"$Resource"}},                {8401, {"$QueryName", "$CustomFieldName"}},
        {8402, {"$QueryName", "$ViewName"}}, {8404, {"$CustomFieldName"}},
    };
    for (const auto& c : cases)
        for (const QString& p : c.placeholders)
            EXPECT_TRUE(Local::ResolveLocString(c.number).contains(p)) << c.number << " " << p.toStdString();
}

// The table file: "number<TAB>text" lines in number order, each number once.
TEST_F(LanguageTexts, TableHasEachNumberOnceInOrder)
{
    QFile f(sourceRoot() + QStringLiteral("/core/texts/en.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\t(.+)$"));
    std::map<qint32, int> firstLine;
    // The pattern takes no sign, so numbers start at 0 and -1 lets even that one pass as the
    // first.
    qint32 previous = -1;
    int count = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        if (l.isEmpty() || l.startsWith(u'#'))
            continue;
        const auto m = line.match(l);
        ASSERT_TRUE(m.hasMatch()) << "line " << i + 1 << ": " << l.toStdString();
        const qint32 n = m.captured(1).toInt();
        // emplace keeps the earlier entry when the number is already there, so firstLine[n] in the
        // message is the line being repeated.
        EXPECT_TRUE(firstLine.emplace(n, i + 1).second)
            << "text " << n << " on line " << i + 1 << " repeats line " << firstLine[n];
        EXPECT_GT(n, previous) << "line " << i + 1 << " is out of number order";
        EXPECT_EQ(m.captured(2).trimmed(), m.captured(2)) << "line " << i + 1 << " has blanks around its text";
        previous = n;
        ++count;
    }
    clsLocal component;
    component.Initialize();
    // Comments and empty lines were skipped before the count, so it holds entries only. A table
    // not rebuilt after a line was added gives a different size.
    EXPECT_EQ(component.Numbers().size(), count) << "the compiled table differs from the file";
}

// Every number that code asks for must be in the table.
TEST_F(LanguageTexts, EveryNumberInTheCodeHasAText)
{
    clsLocal component;
    component.Initialize();
    // Only calls with a literal number match, such as ResolveLocString(714). A declaration or a
    // call passing a variable is passed over.
    static const QRegularExpression call(QStringLiteral("ResolveLocString\\s*\\(\\s*(-?\\d+)"));
    int calls = 0;
    QStringList missing;
    for (const char* folder : {"core", "model", "cache", "startup", "ui", "output", "server"}) {
        QDirIterator it(sourceRoot() + u'/' + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                ++calls;
                const qint32 n = hit.captured(1).toInt();
                // Gaps are collected rather than asserted, so one run lists them all with their
                // files.
                if (!component.Has(n))
                    missing << QStringLiteral("%1 (%2)").arg(n).arg(QDir(sourceRoot()).relativeFilePath(f.fileName()));
            }
        }
    }
    // A wrong root would find no files and leave the missing list empty, which would look like
    // success.
    EXPECT_GT(calls, 0) << "the scan found no calls at all";
    EXPECT_TRUE(missing.isEmpty()) << "texts missing from core/texts/en.txt: " << missing.join(", ").toStdString();
}

} // namespace
