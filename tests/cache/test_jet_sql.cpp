/*
 * Checks the SQL dialect that JetSql adds to SQLite: LIKE patterns with character classes, text
 * comparison that ignores letter case, and column declarations with their ADO type codes. The
 * pattern rules are first tried by calling JetSql::Like directly, then through SQL on in-memory
 * databases, which shows that the function and the JETTEXT collation are registered on the
 * connection. Later tests cover two connections side by side, failed opening, and the way declared
 * types behave when rows are inserted.
 */
#include "JetFixture.h"

#include "model/config/clsProjectConfiguration.h"
#include "tests/support/PrintQt.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

TEST(JetLike, PatternsMatchAsJetDoes)
{
    // An empty class matches no character, so "x[]y" matches "xy", while its complement "[!]"
    // matches any one character. A hyphen first or last in a class is itself. For "%aab%" in
    // "aaab" the search has matched "aa" when the third "a" fails against "b"; it must keep the
    // last two letters as a new start, or it misses the match. The Kelvin sign U+212A folds to
    // "k", so text beyond ASCII can match an ASCII pattern.
    struct Case { const char* pattern; const char* text; bool want; } cases[] = {
        // classes, ranges and their complement
        {"[NA]", "N", true}, {"[NA]", "a", true}, {"[NA]", "I", false}, {"[NA]", "NA", false},
        {"[!NA]", "I", true}, {"[!NA]", "n", false}, {"[^NA]", "R", true}, {"[^NA]", "A", false},
        {"[C-F]", "d", true}, {"[C-F]", "G", false}, {"[a-cx]", "X", true}, {"[-a]", "-", true},
        {"[a-]", "-", true}, {"[!]", "q", true}, {"[]", "", true}, {"[]", "x", false},
        {"x[]y", "xy", true}, {"[*]", "*", true}, {"[*]", "a", false}, {"[%]", "%", true},
        // wildcards
        {"%", "", true}, {"%", "anything", true}, {"_", "", false}, {"_", "é", true},
        {"%crash%", "Crash on start", true}, {"%crash%", "CRASH", true}, {"%crash%", "cras", false},
        {"%a%b_c%", "xxAyyBzCzz", true}, {"%a%b_c%", "abc", false}, {"a%", "Ab", true}, {"%b", "AB", true},
        {"%b", "ba", false}, {"%ab%ab%", "abab", true}, {"%ab%ab%", "aab", false}, {"a_%_b", "a12b", true},
        // characters that are not wildcards here
        {"a*b", "a*b", true}, {"a*b", "axb", false}, {"a?", "ab", false}, {"#", "1", false}, {"#", "#", true},
        // unclosed class: the bracket is itself
        {"%a[b%", "xa[bx", true}, {"%a[b%", "ab", false},
        // letter case beyond ASCII
        {"%über%", "STRASSE ÜBER", true}, {"[é]", "É", true}, {"%Ω%", "ω", true},
        // an ASCII text searched in text that is not all ASCII
        {"%crash%", "é CRASH", true}, {"%crash%", "CRASH é", true}, {"%crash%", "é crasé", false},
        {"%kelvin%", "\u212Aelvin", true}, {"%ab%", "", false}, {"%ab%", "a", false},
        // a plain search that must step back within a partial match
        {"%aab%", "aaab", true}, {"%abab%", "abaabab", true}, {"%aaab%", "aaaaab", true}, {"%abac%", "ababac", true},
        {"%needle%", "hay hay hay hay hay hay hay NEEDLE", true}, {"%needle%", "hay hay hay hay hay hay needl", false},
        {"%kelvin%", "a long way before the \u212Aelvin", true}, {"%é%", "plain ascii text, then É", true},
        // one-character classes are their character, also in a plain search
        {"%50[%] off%", "50% off", true}, {"%50[%] off%", "50 off", false}, {"%x[_]y%", "X_Y", true},
        {"%x[_]y%", "xay", false}, {"%[[]d]%", "a [D] b", true}, {"%[[]d]%", "a d] b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JetSql::Like(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.want)
            << c.pattern << " / " << c.text;
}

TEST(JetLike, RegisteredOnTheConnection)
{
    MemoryDb m;
    // A null QVariant stands for an expected SQL NULL. NULL on either side of LIKE gives NULL, and
    // NOT leaves it NULL, so such a row meets neither condition. 'B' > 'a' tells the collation
    // from byte order, where B (66) comes before a (97).
    struct Case { const char* sql; QVariant want; } cases[] = {
        {"SELECT 'Closed' LIKE '[C]%'", 1},
        {"SELECT 'x' LIKE '[!NA]'", 1},
        {"SELECT NULL LIKE '%'", QVariant()},
        {"SELECT 'x' LIKE NULL", QVariant()},
        {"SELECT NOT (NULL LIKE '%a%')", QVariant()},
        {"SELECT 12345 LIKE '%23%'", 1},
        {"SELECT 'Ärger' = 'ärger' COLLATE JETTEXT", 1},
        {"SELECT 'b' > 'A' COLLATE JETTEXT", 1},
        {"SELECT 'B' > 'a' COLLATE JETTEXT", 1},
        {"SELECT 'abc' < 'ABD' COLLATE JETTEXT", 1},
        {"SELECT 'ab' < 'ABC' COLLATE JETTEXT", 1},
    };
    for (const auto& c : cases) {
        const QVariant got = m.scalar(c.sql);
        // NULL is tested apart because toInt() turns it into 0, which would look the same as a
        // false result.
        if (c.want.isNull()) {
            EXPECT_TRUE(got.isNull()) << c.sql;
        } else {
            EXPECT_EQ(got.toInt(), c.want.toInt()) << c.sql;
        }
    }
}

TEST(JetLike, TextColumnsCompareAndIndexIgnoringCase)
{
    MemoryDb m;
    // The declaration carries the collation, so the primary key's index uses it too; that is what
    // makes 'PAT' collide with 'Pat' below without any COLLATE in the statements.
    m.exec("CREATE TABLE Users (Username " + JetSql::Declaration(JetSql::Column::Text, 25) + " PRIMARY KEY)");
    m.exec("INSERT INTO Users VALUES ('Pat')");
    EXPECT_THROW(m.exec("INSERT INTO Users VALUES ('PAT')"), VanError);
    EXPECT_EQ(m.scalar("SELECT COUNT(*) FROM Users WHERE Username = 'pat'").toInt(), 1);
    m.exec("INSERT INTO Users VALUES ('lee'), ('Ann'), ('bob')");
    QSqlQuery q = m.exec("SELECT Username FROM Users ORDER BY Username");
    QStringList order;
    while (q.next())
        order << q.value(0).toString();
    // Byte order would give Ann, Pat, bob, lee, with capitals first.
    EXPECT_EQ(order, QStringList({"Ann", "bob", "lee", "Pat"}));
}

TEST(JetLike, EveryConnectionOpenedHasTheDialect)
{
    // SQLite keeps functions and collations per connection, so each one needs its own
    // registration. The built-in LIKE knows no classes and would give 0 for this pattern.
    MemoryDb a("jet-a");
    MemoryDb b("jet-b");
    EXPECT_EQ(a.scalar("SELECT 'N' LIKE '[NA]'").toInt(), 1);
    EXPECT_EQ(b.scalar("SELECT 'N' LIKE '[NA]'").toInt(), 1);
}

TEST(JetLike, OpenReportsWhatFails)
{
    try {
        // The folder does not exist, so the failure does not depend on whether opening may create
        // a file.
        JetSql::Open("jet-bad", "/nonexistent-folder/x/y.mdb", "QSQLITE_OPEN_READONLY");
        FAIL() << "opened";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::PathFileAccessError);
        EXPECT_TRUE(e.Source.startsWith("JetSql:Open ")) << e.Source;
    }
    // A failed opening has to take its name out of Qt's connection list again, or the name would
    // stay occupied.
    EXPECT_FALSE(QSqlDatabase::contains("jet-bad"));
    EXPECT_THROW(JetSql::Install(QSqlDatabase()), VanError);
}

TEST(JetColumns, DeclarationsAndTheirTypeCodes)
{
    MemoryDb m;
    m.exec("CREATE TABLE T (a " + JetSql::Declaration(JetSql::Column::Long) + ", b " +
           JetSql::Declaration(JetSql::Column::Single) + ", c " + JetSql::Declaration(JetSql::Column::DateTime) +
           ", d " + JetSql::Declaration(JetSql::Column::Text, 40) + ", e " +
           JetSql::Declaration(JetSql::Column::Memo) + ", f " + JetSql::Declaration(JetSql::Column::YesNo) + ")");
    QSqlQuery q = m.exec("PRAGMA table_info(T)");
    QList<qint16> codes;
    // Column 2 of table_info is the declared type as text, and AdoTypeOf works back from that text
    // to the code. The codes are therefore expected in the order a to f.
    while (q.next())
        codes << JetSql::AdoTypeOf(q.value(2).toString());
    EXPECT_EQ(codes, QList<qint16>({AdoType::adInteger, AdoType::adSingle, AdoType::adDBTimeStamp,
                                    AdoType::adVarWChar, AdoType::adLongVarWChar, AdoType::adBoolean}));
    // A declared type outside the dialect gives 0 instead of an error.
    EXPECT_EQ(JetSql::AdoTypeOf("BLOB"), 0);

    // A yes/no column is never NULL; a whole-day date stays a REAL serial.
    m.exec("INSERT INTO T (a, c) VALUES (1, 46369)");
    EXPECT_EQ(m.scalar("SELECT f FROM T").toInt(), 0);
    EXPECT_EQ(m.scalar("SELECT typeof(c) FROM T").toString(), "real");
    // The default fills f only when the column is left out; an explicit NULL is refused.
    EXPECT_THROW(m.exec("INSERT INTO T (a, f) VALUES (2, NULL)"), VanError);
}

} // namespace
