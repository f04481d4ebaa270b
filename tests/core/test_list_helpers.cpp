/*
 * Checks the list box helpers and the window centring arithmetic of UTIL without any real window.
 * The list helpers work through the ListControl interface on an in-memory list, which counts
 * selections so that tests can tell how often a click handler would have run. The centring
 * functions take and return plain geometry, so their results are compared as numbers. Most tests
 * run a table of cases, each on a fresh list or rectangle, so that no case depends on the one
 * before.
 */
#include "core/ListControl.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A list box in memory: every setting of ListIndex counts as a click.
class FakeList : public ListControl {
public:
    // The starting selection is stored directly, not through setListIndex, so clicks begins at 0
    // and counts only what the tested helper, or the test itself, sets later.
    explicit FakeList(QStringList items = {}, qint32 selected = -1) : items(std::move(items)), selected(selected) {}

    QStringList items;
    qint32 selected = -1;
    int clicks = 0;

    qint32 ListCount() const override { return qint32(items.size()); }
    // A row out of range gives an empty string instead of an error, which lets Text() work while
    // selected is -1.
    QString List(qint32 i) const override { return i >= 0 && i < items.size() ? items[i] : QString(); }
    qint32 ListIndex() const override { return selected; }
    void setListIndex(qint32 i) override
    {
        // -1 is valid and means no selection. The check comes before the assignment, so a refused
        // index changes neither the selection nor the click count.
        if (i < -1 || i >= items.size())
            Raise(VbErr::InvalidPropertyValue);
        selected = i;
        ++clicks;
    }
    QString Text() const override { return List(selected); }
    void AddItem(const QString& item) override { items.append(item); }
    void AddItem(const QString& item, qint32 i) override
    {
        // An index equal to the count is allowed and appends.
        if (i < 0 || i > items.size())
            Raise(VbErr::InvalidProcedureCall);
        items.insert(i, item);
        // The selection follows its item, not its row: with row 1 selected, an insertion at 0 or 1
        // makes it row 2. No click is counted, since selected is changed directly.
        if (selected >= i)
            ++selected;
    }
    void RemoveItem(qint32 i) override
    {
        if (i < 0 || i >= items.size())
            Raise(VbErr::InvalidProcedureCall);
        items.removeAt(i);
        // Removing the selected row leaves nothing selected, and removing one above it shifts the
        // index down. A helper that moves a selected item by removing and inserting it must
        // therefore select it again.
        if (selected == i)
            selected = -1;
        else if (selected > i)
            --selected;
    }
    void Clear() override
    {
        items.clear();
        selected = -1;
    }
};

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

TEST(ListHelpers, FindingItemsTrimsOnlyTheItem)
{
    // The padded first item tells the comparisons apart: the two Select helpers trim the item but
    // not the text looked for, so "Apple" finds row 0 and " Apple " finds nothing. ListIndexOf
    // trims neither, so its results are the reverse.
    const QStringList apples = L({" Apple ", "apple"});
    struct Case { const char* what; const char* text; qint32 want; } cases[] = {
        {"exact", "Apple", 0}, {"exact", " Apple ", -1}, {"exact", "apple", 1}, {"exact", "APPLE", -1},
        {"nocase", "APPLE", 0}, {"nocase", "apple", 0}, {"nocase", " apple", -1}, {"nocase", "pear", -1},
        {"indexof", "Apple", -1}, {"indexof", "apple", 1}, {"indexof", " Apple ", 0},
    };
    for (const auto& c : cases) {
        // Row 1 starts selected, so a result of -1 shows that a failed search clears the old
        // selection instead of leaving it.
        FakeList lst(apples, 1);
        const QString text = QString::fromUtf8(c.text);
        const QString what = QString::fromLatin1(c.what);
        if (what == u"exact")
            UTIL::SelectListItemExact(text, lst);
        else if (what == u"nocase")
            UTIL::SelectListItemNoCase(lst, text);
        if (what == u"indexof") {
            EXPECT_EQ(UTIL::ListIndexOf(text, lst), c.want) << c.what << c.text;
            EXPECT_EQ(lst.clicks, 0);
        } else {
            EXPECT_EQ(lst.ListIndex(), c.want) << c.what << c.text;
            EXPECT_EQ(lst.clicks, 1) << "a selection always runs the click handler";
        }
    }
    FakeList lst(apples);
    // Membership follows the rule of the exact selection: the item is trimmed, the text is not,
    // and case counts.
    EXPECT_TRUE(UTIL::IsInListControl(lst, QStringLiteral("Apple")));
    EXPECT_FALSE(UTIL::IsInListControl(lst, QStringLiteral(" Apple ")));
    EXPECT_FALSE(UTIL::IsInListControl(lst, QStringLiteral("APPLE")));
}

TEST(ListHelpers, IgnoringCaseIsTheSameInEveryLocale)
{
    // Turkish pairs "i" with a dotted capital and "I" with a dotless small letter, so case rules
    // taken from the locale would not match "Tiger" with "TIGER" or "Lion" with "LION".
    for (const char* locale : {"en_US", "tr_TR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        FakeList lst(L({"Lion", "Tiger"}), 0);
        UTIL::SelectListItemNoCase(lst, QStringLiteral("TIGER"));
        EXPECT_EQ(lst.ListIndex(), 1) << locale;
        UTIL::SelectListItemNoCase(lst, QStringLiteral("LION"));
        EXPECT_EQ(lst.ListIndex(), 0) << locale;
    }
    // The default locale belongs to the whole process, so it is set to US English again for the
    // tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ListHelpers, RemoveListItemByTextIgnoresCase)
{
    FakeList lst(L({"a", "B", "c"}), 0);
    UTIL::RemoveListItemByText(lst, QStringLiteral("b"));
    EXPECT_EQ(lst.items, L({"a", "c"}));
    UTIL::RemoveListItemByText(lst, QStringLiteral("zz"));
    EXPECT_EQ(lst.items, L({"a", "c"}));
    // Removing row 1 from the fake list keeps row 0 selected, so the -1 comes from the helpers'
    // own changes to the selection.
    EXPECT_EQ(lst.ListIndex(), -1);
}

TEST(ListHelpers, SelectOrAddListItem)
{
    FakeList lst(L({"a", "b"}), 0);
    UTIL::SelectOrAddListItem(QStringLiteral("x"), lst);
    EXPECT_EQ(lst.items, L({"a", "b", "x"}));
    EXPECT_EQ(lst.ListIndex(), 2);
    UTIL::SelectOrAddListItem(QStringLiteral("b"), lst);
    EXPECT_EQ(lst.items.size(), 3);
    EXPECT_EQ(lst.ListIndex(), 1);
    // Empty text clears the selection and adds no blank item.
    UTIL::SelectOrAddListItem(QString(), lst);
    EXPECT_EQ(lst.ListIndex(), -1);
    EXPECT_EQ(lst.items.size(), 3);
}

TEST(ListHelpers, MoveListItem)
{
    // The position is the row the item has after the move: "a" to 2 gives b, c, a. Position 3, one
    // past the last row, leaves "c" last, and an unknown text changes nothing.
    struct Case { const char* text; qint16 position; QStringList want; } cases[] = {
        {"c", 0, L({"c", "a", "b"})}, {"a", 2, L({"b", "c", "a"})}, {"c", 3, L({"a", "b", "c"})},
        {"zz", 0, L({"a", "b", "c"})}, {"b", 1, L({"a", "b", "c"})},
    };
    for (const auto& c : cases) {
        FakeList lst(L({"a", "b", "c"}));
        UTIL::MoveListItem(QString::fromLatin1(c.text), lst, c.position);
        EXPECT_EQ(lst.items, c.want) << c.text << c.position;
    }
    FakeList empty;
    UTIL::MoveListItem(QStringLiteral("a"), empty, 0);
    EXPECT_EQ(empty.ListCount(), 0);
}

TEST(ListHelpers, MoveSelectedListItem)
{
    // The selection travels with the moved item. A move past either end, or with nothing selected,
    // leaves both the order and the selection as they were.
    struct Case { qint32 selected; qint32 by; QStringList want; qint32 selectedAfter; } cases[] = {
        {1, -1, L({"b", "a", "c"}), 0}, {1, +1, L({"a", "c", "b"}), 2}, {0, -1, L({"a", "b", "c"}), 0},
        {2, +1, L({"a", "b", "c"}), 2}, {-1, +1, L({"a", "b", "c"}), -1},
    };
    for (const auto& c : cases) {
        FakeList lst(L({"a", "b", "c"}));
        lst.setListIndex(c.selected);
        UTIL::MoveSelectedListItem(lst, c.by);
        EXPECT_EQ(lst.items, c.want) << c.selected << c.by;
        EXPECT_EQ(lst.ListIndex(), c.selectedAfter) << c.selected << c.by;
    }
}

TEST(ListHelpers, MoveListItemToANegativePositionFailsWithoutLosingTheItem)
{
    FakeList lst(L({"a", "b", "c"}));
    try {
        UTIL::MoveListItem(QStringLiteral("b"), lst, -1);
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    }
    // The fake list refuses an insertion at -1, so an item taken out before the position was
    // checked would be lost. The unchanged list shows that this does not happen.
    EXPECT_EQ(lst.items, L({"a", "b", "c"}));
}

TEST(ListHelpers, ReplaceListItem)
{
    FakeList lst(L({"a", "b", "c"}));
    UTIL::ReplaceListItem(QStringLiteral("b"), QStringLiteral("B2"), lst);
    EXPECT_EQ(lst.items, L({"a", "B2", "c"}));
    // The whole text has to match: "B" does not find "B2".
    UTIL::ReplaceListItem(QStringLiteral("B"), QStringLiteral("x"), lst);
    EXPECT_EQ(lst.items, L({"a", "B2", "c"}));
}

TEST(ListHelpers, ListToSemicolonStringVisitsEveryItemAndRestoresTheSelection)
{
    FakeList lst(L({"a", "b"}), 1);
    // The old content shows that the result replaces the string and is not appended to it.
    QString out = QStringLiteral("old");
    UTIL::ListToSemicolonString(lst, out);
    EXPECT_EQ(out, QStringLiteral("a;b;"));
    EXPECT_EQ(lst.ListIndex(), 1);
    // Rows 0 and 1 are each selected in turn, then row 1 again as the restore, which makes 3. An
    // empty list has nothing to visit or restore, hence no clicks below.
    EXPECT_EQ(lst.clicks, 3) << "one click per item and one for the restore";

    FakeList empty;
    UTIL::ListToSemicolonString(empty, out);
    EXPECT_EQ(out, QString());
    EXPECT_EQ(empty.clicks, 0);
}

TEST(ListHelpers, FillListFromSemicolonString)
{
    // Empty pieces are dropped, so doubled or trailing semicolons add no rows, while spaces within
    // a piece stay. The old items go even when the text is empty.
    struct Case { const char* text; QStringList want; } cases[] = {
        {"a;;b", L({"a", "b"})}, {"a;b;", L({"a", "b"})}, {"", {}}, {";;", {}}, {" x ;y", L({" x ", "y"})},
    };
    for (const auto& c : cases) {
        FakeList lst(L({"old1", "old2"}), 0);
        UTIL::FillListFromSemicolonString(QString::fromLatin1(c.text), lst);
        EXPECT_EQ(lst.items, c.want) << c.text;
    }
}

TEST(ListHelpers, ClearListRemovesEveryItem)
{
    FakeList lst(L({"a", "b", "c"}), 2);
    UTIL::ClearList(lst);
    EXPECT_EQ(lst.ListCount(), 0);
    EXPECT_EQ(lst.ListIndex(), -1);
}

TEST(WindowPlacement, CenterFormStandsALittleAboveTheMiddle)
{
    // Left is half the screen less half the window, each halved separately: for 401 on 1000 that
    // is 500 - 200 = 300, where halving the difference of 599 would give 299. Top does the same
    // with 85 % of the screen height.
    struct Case { float w, h, screenW, screenH, left, top; } cases[] = {
        {400, 300, 1000, 1000, 300, 275},   // 850 \ 2 - 300 \ 2
        {200, 100, 1000, 1001, 400, 375},   // 0.85 * 1001 = 850.85 rounds to 851
        {2000, 2000, 1000, 1000, 0, 0},     // larger than the screen: pinned to the corner
        {401, 301, 1000, 1000, 300, 275},   // odd sizes: integer division
        {15, 15, 15360, 11520, 7673, 4889}, // 9792 \ 2 - 15 \ 2
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The old corner 123,456 has no part in the result; only the sizes count.
        const UTIL::FormGeometry g = UTIL::CenterFormGeometry({123, 456, c.w, c.h}, c.screenW, c.screenH);
        EXPECT_EQ(g.Left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(g.Top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(g.Width, c.w);
        EXPECT_EQ(g.Height, c.h);
    }
}

TEST(WindowPlacement, CenterFormRoundsHalvesToEven)
{
    // A screen 1000.5 wide counts as 1000, 1001.5 as 1002.
    EXPECT_EQ(UTIL::CenterFormGeometry({0, 0, 0, 0}, 1000.5f, 0).Left, 500);
    EXPECT_EQ(UTIL::CenterFormGeometry({0, 0, 0, 0}, 1001.5f, 0).Left, 501);
    // A window 100.5 high counts as 100, 101.5 as 102.
    EXPECT_EQ(UTIL::CenterFormGeometry({0, 0, 0, 100.5f}, 0, 1000).Top, 375);
    EXPECT_EQ(UTIL::CenterFormGeometry({0, 0, 0, 101.5f}, 0, 1000).Top, 374);
}

TEST(WindowPlacement, CenterFormOnFormStaysOnTheScreen)
{
    // Left, top, width and height, so the centre is at 3000,2500; a 2000 x 1000 window centred
    // there starts at 2000,2000.
    const UTIL::FormGeometry over{1000, 1000, 4000, 3000};
    // The bottom limit wins over the top one: a height of 20000 gives 2500 - 10000 = -7500, and
    // the result is 11520 - 20000 = -8480, not 0.
    struct Case { UTIL::FormGeometry other; float w, h, left, top; } cases[] = {
        {over, 2000, 1000, 2000, 2000},                 // plainly centred
        {{-3000, -3000, 1000, 1000}, 2000, 1000, 0, 0}, // pushed back from the top left
        {{40000, 9000, 4000, 3000}, 2000, 1000, 13360, 10000}, // centre far right: right edge
        {over, 2000, 20000, 2000, -8480},               // taller than the screen: bottom on the bottom
        {{1000, 1000, 3001, 3001}, 1000, 1000, 2000, 2000},    // centre 2500.5 rounds to 2500
    };
    for (const auto& c : cases) {
        const UTIL::FormGeometry g = UTIL::CenterFormOnFormGeometry({0, 0, c.w, c.h}, &c.other, 15360, 11520);
        EXPECT_EQ(g.Left, c.left) << c.other.Left << "," << c.other.Top;
        EXPECT_EQ(g.Top, c.top) << c.other.Left << "," << c.other.Top;
    }
    // With no other form the result is that of CenterFormGeometry for the same sizes, including
    // the place a little above the middle.
    const UTIL::FormGeometry alone = UTIL::CenterFormOnFormGeometry({0, 0, 400, 300}, nullptr, 1000, 1000);
    EXPECT_EQ(alone.Left, 300);
    EXPECT_EQ(alone.Top, 275);
}

} // namespace
