// The looks kept beside the details box's document: what a redraw restyles
// must leave the document exactly as drawing everything afresh would.
#include "tests/support/PrintQt.h"
#include "ui/report/rules/DetailsLooks.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Look = DetailsLooks::Look;

const Look Plain{};
const Look Green{true, QColor(0, 0x80, 0)};
const Look Blue{true, QColor(0, 0, 0xFF)};
const Look Red{true, QColor(0xFF, 0, 0)};

// A document of one look per character, as the text document holds them.
struct Document {
    std::vector<Look> looks;
    void apply(const std::vector<DetailsLooks::Piece>& pieces)
    {
        for (const auto& p : pieces)
            for (qint32 i = p.From; i < p.To; ++i)
                looks[size_t(i)] = p.look;
    }
};

std::vector<Look> expand(const DetailsLooks& tracked)
{
    std::vector<Look> out;
    for (const auto& p : tracked.Pieces())
        for (qint32 i = p.From; i < p.To; ++i)
            out.push_back(p.look);
    return out;
}

} // namespace

TEST(DetailsLooks, ARedrawRestylesOnlyWhatChanged)
{
    DetailsLooks tracked;
    tracked.Reset(20);
    const std::vector<DetailsLooks::Piece> items{{2, 6, Green}, {10, 14, Blue}};
    auto first = tracked.Draw(items);
    EXPECT_EQ(first.size(), 2u);
    // Drawn again as it is: nothing to restyle.
    EXPECT_TRUE(tracked.Draw(items).empty());
    // Text typed before the items moves their looks with them; a redraw at
    // the new places has nothing to do.
    tracked.Replace(0, 0, 3);
    EXPECT_TRUE(tracked.Draw({{5, 9, Green}, {13, 17, Blue}}).empty());
    // A new item: only its own stretch.
    const auto added = tracked.Draw({{5, 9, Green}, {13, 17, Blue}, {19, 21, Blue}});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].From, 19);
    EXPECT_EQ(added[0].To, 21);
    // Plain over plain restyles nothing.
    DetailsLooks plain;
    plain.Reset(1000);
    EXPECT_TRUE(plain.Draw({}).empty());
}

TEST(DetailsLooks, TrackedLooksFollowEveryChangeOfTheDocument)
{
    std::mt19937 random(11);
    DetailsLooks tracked;
    Document doc;
    tracked.Reset(50);
    doc.looks.assign(50, Plain);
    const Look looks[] = {Plain, Green, Blue, Red};
    for (int step = 0; step < 3000; ++step) {
        const qint32 length = tracked.Length();
        switch (random() % 3) {
        case 0: { // text replaced; what comes in is plain
            const qint32 from = qint32(random() % quint32(length + 1));
            const qint32 removed = qint32(random() % quint32(std::min(8, length - from) + 1));
            const qint32 inserted = qint32(random() % 6);
            tracked.Replace(from, removed, inserted);
            doc.looks.erase(doc.looks.begin() + from, doc.looks.begin() + from + removed);
            doc.looks.insert(doc.looks.begin() + from, size_t(inserted), Plain);
            break;
        }
        case 1: { // a colour over a range, the underline kept
            const qint32 from = qint32(random() % quint32(length + 1));
            const qint32 to = from + qint32(random() % 10);
            const QColor color = looks[random() % 4].Color;
            doc.apply(tracked.Paint(from, to, [&](Look& l) { l.Color = color; }));
            for (qint32 i = from; i < std::min(to, length); ++i)
                EXPECT_EQ(doc.looks[size_t(i)].Color, color);
            break;
        }
        default: { // a full redraw: plain, then the items in order, later ones on top
            std::vector<DetailsLooks::Piece> items;
            std::vector<Look> expected(size_t(length), Plain);
            for (int k = int(random() % 6); k > 0; --k) {
                const qint32 from = qint32(random() % quint32(length + 3)) - 1;
                const qint32 to = from + qint32(random() % 9);
                const Look look = looks[1 + random() % 3];
                items.push_back({from, to, look});
                for (qint32 i = std::max(0, from); i < std::min(to, length); ++i)
                    expected[size_t(i)] = look;
            }
            doc.apply(tracked.Draw(items));
            ASSERT_TRUE(doc.looks == expected) << "step " << step;
        }
        }
        ASSERT_EQ(qint32(doc.looks.size()), tracked.Length());
        ASSERT_TRUE(expand(tracked) == doc.looks) << "step " << step;
    }
}
