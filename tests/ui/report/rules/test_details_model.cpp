// The details model: line breaks, positions of the view, the editing gate and
// the rules that keep attachments and hyperlinks on their text.
#include "tests/support/EnteredTexts.h"
#include "tests/support/TestHelpers.h"
#include "ui/report/rules/DetailsModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <random>

namespace {

std::shared_ptr<clsAttachment> attachment(const QString& name, qint32 start)
{
    auto a = std::make_shared<clsAttachment>();
    a->setDisplayName(name);
    a->setFilename(name);
    a->setStart(start);
    return a;
}

std::shared_ptr<clsHyperlink> hyperlink(const QString& text, qint32 start)
{
    auto h = std::make_shared<clsHyperlink>();
    h->setLinkText(text);
    h->setUrl(QStringLiteral("http://host/") + text);
    h->setStart(start);
    return h;
}

// What a view that applies the model's change notifications holds.
struct ViewCopy {
    explicit ViewCopy(DetailsModel& m) : model(m)
    {
        QObject::connect(&m, &DetailsModel::textReset, [this] { text = model.ViewText(); });
        QObject::connect(&m, &DetailsModel::textReplaced, [this](qint32 start, qint32 removed, const QString& t) {
            text.replace(start, removed, t);
        });
        text = m.ViewText();
    }
    DetailsModel& model;
    QString text;
};

// Every position agrees with a model built afresh from the same text.
void expectSameIndex(const DetailsModel& m)
{
    DetailsModel fresh;
    fresh.SetText(m.Text());
    ASSERT_EQ(fresh.Text(), m.Text());
    for (qint32 p = 0; p <= m.Length(); ++p)
        ASSERT_EQ(m.ToView(p), fresh.ToView(p)) << "position " << p;
    for (qint32 v = 0; v <= m.ViewLength(); ++v)
        ASSERT_EQ(m.FromView(v), fresh.FromView(v)) << "view position " << v;
}

} // namespace

TEST(DetailsModelText, LineBreaksBecomeCrLf)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},
        {"end\r", "end\r\n"},
    };
    for (const auto& c : cases) {
        DetailsModel m;
        m.SetText(QString::fromLatin1(c.in));
        EXPECT_EQ(m.Text(), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(DetailsModelText, ViewPositionsCountALineBreakOnce)
{
    DetailsModel m;
    m.SetText(QStringLiteral("abc\r\n\r\nde\r\n"));
    EXPECT_EQ(m.ViewText(), QStringLiteral("abc\n\nde\n"));
    EXPECT_EQ(m.ViewLength(), 8);
    // Model position -> view position, the break's inner position snapping to its start.
    const std::pair<qint32, qint32> toView[] = {{0, 0}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {7, 5}, {9, 7}, {11, 8}, {12, 8}};
    for (const auto& [p, v] : toView)
        EXPECT_EQ(m.ToView(p), v) << p;
    const std::pair<qint32, qint32> fromView[] = {{0, 0}, {3, 3}, {4, 5}, {5, 7}, {7, 9}, {8, 11}, {9, 11}};
    for (const auto& [v, p] : fromView)
        EXPECT_EQ(m.FromView(v), p) << v;
}

TEST(DetailsModelText, CharactersTheViewWouldSplitStayOneCharacter)
{
    DetailsModel m;
    const QString odd = QString(QChar(0x2029)) + QChar(0xFDD0) + QChar(0xFFFC) + QStringLiteral("x");
    m.SetText(odd);
    // None of them is stored: each comes in as the "?" the code page stores.
    EXPECT_EQ(m.Text(), QStringLiteral("???x"));
    EXPECT_EQ(m.ViewText().size(), odd.size());
    EXPECT_FALSE(m.ViewText().contains(QChar(0x2029)));
}

// Text comes in composed, then one "?" for each code point the code page
// lacks; the gate says how much went in.
TEST(DetailsModelText, TextComesInAsTheCodePageStoresIt)
{
    QList<EnteredText> cases = enteredTexts();
    cases.append({"plain", QStringLiteral("plain\r\n"), QStringLiteral("plain\r\n")});
    for (const auto& c : cases) {
        DetailsModel m;
        m.SetText(QStringLiteral("a") + c.given + QStringLiteral("b"));
        EXPECT_EQ(m.Text(), QStringLiteral("a") + c.stored + QStringLiteral("b")) << c.name;
        EXPECT_EQ(m.Replace(1, 0, c.given), c.stored.size()) << c.name;
        EXPECT_EQ(m.Text(), QStringLiteral("a") + c.stored + c.stored + QStringLiteral("b")) << c.name;
        EXPECT_EQ(m.ViewLength(), m.ViewText().size()) << c.name;
    }
}

TEST(DetailsModelGate, ReplaceKeepsTextIndexAndViewInStep)
{
    DetailsModel m;
    m.SetText(QStringLiteral("first line\r\nsecond\r\n\r\nthird"));
    ViewCopy view(m);
    std::mt19937 random(7);
    const QString pieces[] = {QStringLiteral("x"), QStringLiteral("\r\n"), QStringLiteral("ab\ncd"), QString(),
                              QStringLiteral("\r"), QStringLiteral("long piece\r\nwith break")};
    for (int step = 0; step < 400; ++step) {
        const qint32 start = qint32(random() % quint32(m.Length() + 1));
        const qint32 length = qint32(random() % 6);
        const QString& piece = pieces[random() % std::size(pieces)];
        const qint32 inserted = m.Replace(start, length, piece);
        EXPECT_EQ(inserted, DetailsModel::NormalizeLineBreaks(piece).size());
        ASSERT_EQ(view.text, m.ViewText()) << "step " << step;
        expectSameIndex(m);
    }
}

TEST(DetailsModelGate, ARangeNeverCutsALineBreak)
{
    DetailsModel m;
    m.SetText(QStringLiteral("ab\r\ncd"));
    // Inserting between CR and LF inserts before the break.
    m.Replace(3, 0, QStringLiteral("X"));
    EXPECT_EQ(m.Text(), QStringLiteral("abX\r\ncd"));
    // A range ending between CR and LF takes the whole break.
    m.Replace(2, 2, QString());
    EXPECT_EQ(m.Text(), QStringLiteral("abcd"));
    // Out of range is clamped.
    EXPECT_EQ(m.Replace(99, 5, QStringLiteral("!")), 1);
    EXPECT_EQ(m.Text(), QStringLiteral("abcd!"));
    m.Replace(-3, 2, QString());
    EXPECT_EQ(m.Text(), QStringLiteral("cd!"));
}

TEST(DetailsModelPositions, ShiftMovesItemsAtOrAfterTheStart)
{
    const struct {
        qint32 start;
        qint32 shiftFrom;
        qint32 change;
        qint32 expected;
    } cases[] = {
        {10, 10, 3, 13}, // an item beginning exactly at the start moves
        {10, 11, 3, 10}, // one past its start does not
        {10, 0, -4, 6},
        {10, 5, 0, 10},
        {0, 0, 2, 2},
    };
    for (const auto& c : cases) {
        DetailsModel m;
        m.Attachments().Add(attachment(QStringLiteral("a.doc"), c.start));
        m.Hyperlinks().Add(hyperlink(QStringLiteral("site"), c.start));
        m.UpdateLinkPositions(c.shiftFrom, c.change);
        EXPECT_EQ(m.Attachments().Item(1)->Start(), c.expected) << c.start << " " << c.shiftFrom;
        EXPECT_EQ(m.Hyperlinks().Item(1)->Start(), c.expected) << c.start << " " << c.shiftFrom;
    }
}

TEST(DetailsModelPositions, MissingListsAreCreatedAndAShiftBeyond32BitsIsAnError)
{
    DetailsModel m;
    m.UpdateLinkPositions(0, 5);
    EXPECT_TRUE(m.mcolAttachments);
    EXPECT_TRUE(m.mcolHyperlinks);
    m.Attachments().Add(attachment(QStringLiteral("a"), 2'000'000'000));
    EXPECT_EQ(errorOf([&] { m.UpdateAttachmentPositions(0, 2'000'000'000); }), VbErr::Overflow);
}

TEST(DetailsModelMarkers, NearestOccurrenceRule)
{
    const struct {
        const char* text;
        const char* name;
        qint32 start;
        qint32 expected;
    } cases[] = {
        // equally far: the earlier
        {"abNAMEcdNAME", "NAME", 4, 2},
        // overlapping occurrences all count: "aa" at 1 and 2
        {"xaaa", "aa", 3, 2},
        // letter case must match
        {"name..NAME", "NAME", 0, 6},
        // none: stays
        {"nothing here", "NAME", 7, -1},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(DetailsModel::NearestOccurrence(text, QString::fromLatin1(c.name), c.start, qint32(text.size())),
                  c.expected)
            << c.text;
    }
}

TEST(DetailsModelMarkers, AttachmentMovedToItsNameAfterALineBreak)
{
    // Three letters, a line break, the name: Start 5, the break counting two.
    DetailsModel m;
    m.SetText(QStringLiteral("abc\ndoc.txt"));
    auto item = attachment(QStringLiteral("doc.txt"), 0);
    m.Attachments().Add(item);
    EXPECT_TRUE(m.CheckAttachmentMarkers());
    EXPECT_EQ(item->Start(), 5);
    EXPECT_FALSE(m.CheckAttachmentMarkers());
}

TEST(DetailsModelMarkers, ExamplesOfTheRepair)
{
    QString text(60, u'.');
    text.replace(10, 4, QStringLiteral("NAME"));
    text.replace(45, 4, QStringLiteral("NAME"));
    DetailsModel m;
    m.SetText(text);
    auto far = attachment(QStringLiteral("NAME"), 40);
    m.Attachments().Add(far);
    m.CheckAttachmentMarkers();
    EXPECT_EQ(far->Start(), 45);

    text = QString(60, u'.');
    text.replace(35, 4, QStringLiteral("NAME"));
    text.replace(45, 4, QStringLiteral("NAME"));
    m.SetText(text);
    far->setStart(40);
    m.CheckAttachmentMarkers();
    EXPECT_EQ(far->Start(), 35);
}

TEST(DetailsModelMarkers, AnItemWhoseTextIsGoneKeepsItsStartAndStaysMismatched)
{
    DetailsModel m;
    m.SetText(QStringLiteral("only text"));
    auto link = hyperlink(QStringLiteral("gone"), 3);
    m.Hyperlinks().Add(link);
    EXPECT_TRUE(m.CheckHyperlinkMarkers());
    EXPECT_EQ(link->Start(), 3);
    EXPECT_TRUE(m.CheckHyperlinkMarkers());
}

TEST(DetailsModelMarkers, AnItemInPlaceIsLeftAlone)
{
    DetailsModel m;
    m.SetText(QStringLiteral("see site and site"));
    auto link = hyperlink(QStringLiteral("site"), 13);
    m.Hyperlinks().Add(link);
    EXPECT_FALSE(m.CheckHyperlinkMarkers());
    EXPECT_EQ(link->Start(), 13);
    // An item partly past the end compares with what is left.
    link->setStart(15);
    EXPECT_TRUE(m.CheckHyperlinkMarkers());
    EXPECT_EQ(link->Start(), 13);
}

TEST(DetailsModelMarkers, TypingThenShiftingKeepsItemsOnTheirText)
{
    // Insert at the caret, then shift from the caret: items behind move with their text.
    DetailsModel m;
    m.SetText(QStringLiteral("see plan.doc and site"));
    auto doc = attachment(QStringLiteral("plan.doc"), 4);
    auto link = hyperlink(QStringLiteral("site"), 17);
    m.Attachments().Add(doc);
    m.Hyperlinks().Add(link);
    const qint32 caret = 0;
    const qint32 n = m.Replace(caret, 0, QStringLiteral("Line\n"));
    m.UpdateLinkPositions(caret, n);
    EXPECT_TRUE(m.InPlace(*doc));
    EXPECT_TRUE(m.InPlace(*link));
    EXPECT_FALSE(m.CheckAttachmentMarkers());
    EXPECT_FALSE(m.CheckHyperlinkMarkers());
}
