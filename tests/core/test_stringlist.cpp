/*
 * Checks a list of texts that can be filled from and turned into semicolon-delimited text, with
 * optional keys for its items. Reading delimited text keys each non-empty piece by its own value,
 * so repeats fail there, while Add without a key accepts them. Copying goes through that text form
 * and inherits its limits. Keys ignore letter case, but the membership test on values does not.
 */
#include "core/clsStringList.h"
#include "core/VanError.h"

#include <gtest/gtest.h>

namespace {

VanError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VanError& e) {
        return e;
    }
    // Number 0 stands for "no error", so a call that should have failed shows up as a wrong
    // number.
    return VanError(0, {});
}

QStringList valuesOf(const clsStringList& l)
{
    return l.values();
}

TEST(StringList, SetFromDelimitedText)
{
    // A semicolon ends a piece, so the closing one adds no empty item: "a;b" and "a;b;" read
    // alike. A lone ";" ends one empty piece and gives one empty item. Spaces are kept.
    struct Case { const char* text; QStringList want; } cases[] = {
        {"", {}}, {"x", {"x"}}, {"a;b", {"a", "b"}}, {"a;b;", {"a", "b"}}, {";", {""}}, {" a ;b", {" a ", "b"}},
    };
    for (const auto& c : cases) {
        clsStringList l;
        l.setDelimitedList(QString::fromLatin1(c.text));
        EXPECT_EQ(valuesOf(l), c.want) << c.text;
    }
}

TEST(StringList, RepeatedPieceStopsTheReadUnderTheSetterTag)
{
    for (const char* text : {"a;b;a;c;", "Red;red;"}) {
        clsStringList l;
        const VanError e = errorOf([&] { l.setDelimitedList(QString::fromLatin1(text)); });
        EXPECT_EQ(e.Number, VbErr::DuplicateKey);
        EXPECT_TRUE(e.Source.startsWith("clsString:Set DelimitedList ")) << e.Source.toStdString();
        // Pieces read before the repeat stay in the list: "a;b;a;c;" leaves two items and never
        // reaches "c". "Red;red;" leaves one, because the keys differ only in case.
        EXPECT_EQ(l.Count(), QString::fromLatin1(text).startsWith('a') ? 2 : 1);
    }
}

TEST(StringList, TakesAtMostTenThousandItems)
{
    QString text;
    for (int i = 0; i < 10001; ++i)
        text += QString::number(i) + ';';
    clsStringList l;
    l.setDelimitedList(text);
    EXPECT_EQ(l.Count(), 10000);
    // Positions start at 1, so item 10000 holds "9999". The 10001st piece is dropped without an
    // error.
    EXPECT_EQ(l.Item(10000)->Value, "9999");
}

TEST(StringList, ItemByPositionAndKey)
{
    clsStringList l;
    l.setDelimitedList("a;b;");
    EXPECT_EQ(l.Item(2)->Value, "b");
    EXPECT_EQ(l.Item(QStringLiteral("b"))->Value, "b");
    EXPECT_EQ(l.Item(QStringLiteral("B"))->Value, "b");
    // The two lookups fail differently: a position past the end is a subscript error, an unknown
    // key an invalid call.
    EXPECT_EQ(errorOf([&] { l.Item(3); }).Number, VbErr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { l.Item(QStringLiteral("c")); }).Number, VbErr::InvalidProcedureCall);
    EXPECT_FALSE(l.IsInList("B"));
    EXPECT_TRUE(l.IsInList("b"));
    EXPECT_EQ(l.DelimitedList(), "a;b;");
    l.Remove(QStringLiteral("A"));
    EXPECT_EQ(l.DelimitedList(), "b;");
}

TEST(StringList, CopyGoesThroughTheTextForm)
{
    clsStringList semi;
    // One item holding a semicolon is written as "a;b;" and read back as two.
    semi.Add("a;b");
    EXPECT_EQ(valuesOf(*semi.Copy()), (QStringList{"a", "b"}));

    clsStringList twice;
    twice.Add("x");
    twice.Add("x");
    const VanError e = errorOf([&] { twice.Copy(); });
    EXPECT_EQ(e.Number, VbErr::DuplicateKey);
    // Tags stand with the outermost method first, so Copy's tag precedes that of the setter it
    // calls.
    EXPECT_TRUE(e.Source.startsWith("clsStringList:Copy clsString:Set DelimitedList ")) << e.Source.toStdString();
}

TEST(StringList, AddKeysOnlyNonEmptyKeys)
{
    clsStringList l;
    l.Add("one", "k");
    EXPECT_EQ(errorOf([&] { l.Add("two", "K"); }).Number, VbErr::DuplicateKey);
    l.Add("", "");
    l.Add("", "");
    // One item with key "k" and two with an empty key. The refused "K" added nothing.
    EXPECT_EQ(l.Count(), 3);
}

TEST(StringList, MergeSkipsValuesAlreadyHeld)
{
    clsStringList other;
    other.Add("x");
    other.Add("y");
    other.Add("");
    clsStringList l;
    l.setDelimitedList("y;");
    l.Merge(&other);
    EXPECT_EQ(valuesOf(l), (QStringList{"y", "x", ""}));
    l.Merge(nullptr);
    EXPECT_EQ(l.Count(), 3);
}

TEST(StringList, MergedIntoItselfAddsOnlyTheValuesItHeldWithoutAKey)
{
    // Empty values have no key, so each pass over them adds one more.
    struct Case { const char* text; QStringList want; } cases[] = {
        {"", {}},
        {"a;b;", {"a", "b"}},
        {";", {"", ""}},
        {"a;;b;", {"a", "", "b", ""}},
    };
    for (const auto& c : cases) {
        clsStringList l;
        l.setDelimitedList(QString::fromLatin1(c.text));
        l.Merge(&l);
        EXPECT_EQ(valuesOf(l), c.want) << c.text;
    }
}

TEST(StringList, FillsAListControl)
{
    // What the filler needs of a list box or combo box.
    struct Box {
        QStringList items{"old"};
        void clear() { items.clear(); }
        void addItem(const QString& item) { items << item; }
    } box;
    clsStringList l;
    l.setDelimitedList("a;b;");
    l.PutInListControl(box);
    EXPECT_EQ(box.items, (QStringList{"a", "b"}));
}

} // namespace
