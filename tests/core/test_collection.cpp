/*
 * Checks an ordered container whose items can carry text keys, and then the wrapper that puts
 * call-path tags on errors. Each container test fills its own Collection and reads it back by
 * position, by key or by iteration. Failures are compared as error numbers through errorOf from
 * the test helpers. The tag tests throw inside withErrorTag and inspect the VanError that comes
 * out.
 */
#include "core/Collection.h"

#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(Collection, KeepsOrderAndFindsKeysIgnoringCase)
{
    Collection<QString> c;
    c.Add(QStringLiteral("first"), QStringLiteral("Red"));
    c.Add(QStringLiteral("second"));
    c.Add(QStringLiteral("third"), QStringLiteral("blue"));
    ASSERT_EQ(c.Count(), 3);
    // Positions count from 1, and an item without a key still takes one, so "blue" stands at 3.
    EXPECT_EQ(c.Item(2), "second");
    EXPECT_EQ(c.Item(QStringLiteral("RED")), "first");
    EXPECT_EQ(c.Item("Blue"), "third");
    EXPECT_EQ(c.PositionOf(QStringLiteral("BLUE")), 3);
}

TEST(Collection, TextIndexIsAlwaysAKey)
{
    Collection<QString> c;
    c.Add(QStringLiteral("a"));
    c.Add(QStringLiteral("b"), QStringLiteral("1"));
    // The type of the index decides, not its look: the text "1" finds the key of the second item,
    // the number 1 the first item.
    EXPECT_EQ(c.Item(QStringLiteral("1")), "b");
    EXPECT_EQ(c.Item(1), "a");
}

TEST(Collection, ErrorsForAbsentKeyBadPositionAndRepeatedKey)
{
    Collection<int> c;
    c.Add(1, QStringLiteral("k"));
    EXPECT_EQ(errorOf([&] { c.Item(QStringLiteral("x")); }), VbErr::InvalidProcedureCall);
    // With one item stored, 0 and 2 lie just outside the valid positions on either side.
    EXPECT_EQ(errorOf([&] { c.Item(0); }), VbErr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { c.Item(2); }), VbErr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { c.Add(2, QStringLiteral("K")); }), VbErr::DuplicateKey);
    // The refused Add, whose "K" clashes with "k", must leave nothing behind.
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(errorOf([&] { c.Remove(QStringLiteral("nope")); }), VbErr::InvalidProcedureCall);
}

TEST(Collection, EmptyTextIsAKeyButNoKeyIsNot)
{
    Collection<int> c;
    // A null QString passed as the key counts as the empty key, so the second one clashes. Leaving
    // the argument out gives no key, which can be repeated.
    c.Add(1, QString());
    EXPECT_EQ(errorOf([&] { c.Add(2, QString()); }), VbErr::DuplicateKey);
    c.Add(3);
    c.Add(4);
    EXPECT_EQ(c.Count(), 3);
}

TEST(Collection, InsertBeforeAndAfterAndRemoveKeepKeysValid)
{
    Collection<QString> c;
    c.Add(QStringLiteral("a"), QStringLiteral("a"));
    c.Add(QStringLiteral("c"), QStringLiteral("c"));
    c.AddBefore(QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("c"));
    // The anchor is a key or a position. Here a, b, c becomes a, b, c, d, and the next insert goes
    // before position 1.
    c.AddAfter(QStringLiteral("d"), std::nullopt, 3);
    c.AddBefore(QStringLiteral("z"), std::nullopt, 1);
    QStringList seen;
    for (const QString& s : c)
        seen << s;
    EXPECT_EQ(seen, (QStringList{"z", "a", "b", "c", "d"}));
    c.Remove(QStringLiteral("B"));
    c.Remove(1);
    // Keys must follow their items: "c" has moved from position 4 to 2 by now.
    EXPECT_EQ(c.Item(QStringLiteral("c")), "c");
    EXPECT_EQ(c.Count(), 3);
    EXPECT_FALSE(c.Exists(QStringLiteral("b")));
    // Removing an item frees its key for reuse.
    c.Add(QStringLiteral("b again"), QStringLiteral("b"));
    EXPECT_EQ(c.Item(4), "b again");
}

TEST(Collection, CopiesAreIndependent)
{
    Collection<QString> a;
    a.Add(QStringLiteral("x"), QStringLiteral("k"));
    Collection<QString> b = a;
    // Item gives access to the stored element, so a shared buffer would show this change in a.
    b.Item(1) = QStringLiteral("changed");
    b.Remove(QStringLiteral("k"));
    EXPECT_EQ(a.Item(QStringLiteral("k")), "x");
    EXPECT_EQ(b.Count(), 0);
}

TEST(ErrorTag, PrependsTagsAsACallPath)
{
    try {
        withErrorTag("frmProblemList:lstProblems_Click ", [] {
            // The inner tag is put before "origin" first, then the outer one. The blank ending
            // each tag is the only separator.
            withErrorTag("Util:FileExists ", [] { Raise(53, {}, QStringLiteral("origin")); });
        });
        FAIL();
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, 53);
        EXPECT_EQ(e.Description, "File not found");
        EXPECT_EQ(e.Source, "frmProblemList:lstProblems_Click Util:FileExists origin");
    }
}

TEST(ErrorTag, ForeignExceptionsBecomeErrorsWithTheTag)
{
    try {
        withErrorTag("X:Y ", []() -> int { throw std::runtime_error("boom"); });
        FAIL();
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::InternalError);
        EXPECT_EQ(e.Source, "X:Y ");
        EXPECT_EQ(e.Description, "boom");
    }
}

} // namespace
