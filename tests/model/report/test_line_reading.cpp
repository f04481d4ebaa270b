// Reading the line-XML form in place gives what the general line reader
// gives: the same tag, value, name and type (an empty element still no text
// at all), the same reports from a list, and the same errors.
#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/GLOBAL.h"
#include "model/report/LineXmlReader.h"
#include "model/report/QXFILE.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RandomReports.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>

namespace {

// Holds what the general reader made of one line. When error is set, the four texts are whatever
// ParseXMLLine had assigned before it threw, so they must not be compared.
struct Split {
    QString tag, value, name, type;
    std::optional<VanError> error;
};

// Turns a refusal into a value, so that compareLine can set it against the in-place outcome.
// Errors other than VanError pass through and fail the test.
Split general(const QString& line)
{
    Split s;
    try {
        QXFILE::ParseXMLLine(line, s.tag, s.value, s.name, s.type);
    } catch (const VanError& e) {
        s.error = e;
    }
    return s;
}

void expectSameText(const QString& got, const QString& want, const QString& line, const char* what)
{
    // QString's == holds a null string equal to an empty one, so the null state needs the second
    // comparison. Without it, an element with no text at all could pass for one with empty text.
    EXPECT_EQ(got, want) << what << " of " << line;
    EXPECT_EQ(got.isNull(), want.isNull()) << what << " (no text or empty) of " << line;
}

// The in-place reading of one line against the general reader; true when the
// line was read in place.
bool compareLine(const QString& line)
{
    // The general reading is made first because both the Nothing and the Read outcome are judged
    // against it.
    const Split want = general(line);
    LineXmlReader::Parts parts;
    switch (LineXmlReader::Split(line, parts)) {
    case LineXmlReader::Outcome::Declined:
        // A declined line is not compared at all: the in-place reader may hand on whatever it does
        // not want to split. Only the caller can tell how often that happens.
        return false;
    case LineXmlReader::Outcome::Nothing:
        // Nothing means the line carries no field. The general reader must then accept it too and
        // leave a marker tag, "!" for a comment, or the untouched null tag of an empty line, which
        // equals "".
        EXPECT_FALSE(want.error) << line;
        EXPECT_TRUE(QStringList({"ProblemReport", "/ProblemReport", "!", ""}).contains(want.tag)) << line;
        return true;
    case LineXmlReader::Outcome::Read:
        break;
    }
    EXPECT_FALSE(want.error) << "read in place, refused by the general reader: " << line;
    // After a refusal the texts in want mean nothing, so the comparison stops here. The line still
    // counts as read in place.
    if (want.error)
        return true;
    EXPECT_EQ(parts.tag.toString(), want.tag) << line;
    expectSameText(parts.valueNull ? QString() : LineXmlReader::Unescape(parts.value), want.value, line, "value");
    // Name and type are compared for custom fields only; for other tags the in-place parts are not
    // looked at.
    if (parts.customField) {
        expectSameText(LineXmlReader::Unescape(parts.name), want.name, line, "name");
        expectSameText(LineXmlReader::Unescape(parts.type), want.type, line, "type");
    }
    return true;
}

TEST(LineReading, LinesOfEveryShapeSplitAsTheGeneralReaderSplitsThem)
{
    // The shapes press on the places where a quick splitter can go astray: nested or repeated end
    // tags, a missing first "<", unknown or half escapes, and a name that itself contains "type=".
    // "&amp;lt;" must come out as "&lt;" and not be unescaped a second time into "<".
    const char* const lines[] = {
        "<Title>Crash on save</Title>",
        "<Title></Title>",
        "<Title>   </Title>",
        "<Title>  a b  </Title>",
        "<Title>&amp;lt; &lt;&gt;&apos;&quot;&#13;&#10;&amp;</Title>",
        "<Title>&amp;amp;&am&&;&#1;</Title>",
        "<Title>a</Title>b</Title>",
        "<Title>x</Titles></Title>",
        "<Title>x</title>",
        "<Title>no end",
        "Title>x</Title>",
        ">x</>",
        "<>x</>",
        "<a</a>x</a</a>",
        "<!--Last updated by Vantrel 5.30-->",
        "<ProblemReport>",
        "</ProblemReport>",
        "",
        "<CustomField name=\"Due\" type=\"Date\">#2005-01-16 00:00:00#</CustomField>",
        "<CustomField name=\"a type=b\" type=\"Text\">x</CustomField>",
        "<CustomField name=\"&amp;\" type=\"&lt;\"></CustomField>",
        "<CustomField name=\"\" type=\"Text\">x</CustomField>",
        "<CustomField name=\"N\" type=\"\">x</CustomField>",
        "<CustomField name=\"N\" type=>x</CustomField>",
        "<X type=\"y\">v</CustomField>",
        "<Details>a&#13;&#10;b</Details>",
    };
    // The result is dropped, since it matters here only that a line read in place agrees, not
    // which of these lines are.
    for (const char* line : lines)
        compareLine(QString::fromUtf8(line));
}

TEST(LineReading, ThousandsOfDrawnLinesSplitAlike)
{
    // Counts the lines that were really compared. Because declined lines pass unchecked, a reader
    // that declined everything would otherwise succeed; more than 10000 of the 20000 must be read
    // in place.
    int inPlace = 0;
    constexpr int count = 20000;
    for (quint32 seed = 1; seed <= count; ++seed) {
        // Each seed starts its own generator, so the seed in the failure message is enough to draw
        // the failing line again.
        RandomReports draw(seed);
        if (compareLine(draw.line()))
            ++inPlace;
        // EXPECT failures inside compareLine do not stop the loop. FAIL returns from the test at
        // the first bad seed, which keeps one mistake from being reported thousands of times.
        if (::testing::Test::HasFailure()) {
            FAIL() << "seed " << seed;
        }
    }
    // Most lines take the quick way; the rest prove the way back.
    EXPECT_GT(inPlace, count / 2);
}

TEST(LineReading, UnescapingEqualsReplacingEachEscapeInTurn)
{
    for (quint32 seed = 1; seed <= 20000; ++seed) {
        RandomReports draw(seed);
        // The reader unescapes only text that stands between the tags.
        const QString t = draw.text(60) + QStringLiteral("");
        // Both the characters and the null state must match XmlTextToText, so Unescape may work in
        // another way but may not differ in any result.
        expectSameText(LineXmlReader::Unescape(t), UTIL::XmlTextToText(t), t, "unescaped text");
    }
}

// ---- whole lists: the reports a list gives, against the general reader ----

qint32 roundToInt32(double v)
{
    // With the default rounding mode, halves go to the even neighbour: 12.5 gives 12 and 13.5
    // gives 14. The range is checked after rounding, so 2147483647.4 still fits while 2147483647.5
    // does not.
    v = std::nearbyint(v);
    // Written as a negated range test so that NaN, for which every comparison is false, raises as
    // well. Casting such a value to qint32 would be undefined.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        Raise(VbErr::Overflow);
    return qint32(v);
}

float toSingle(double v)
{
    // The check is made in double before narrowing, because converting a value beyond float's
    // range is undefined. 1e99 raises Overflow here.
    if (std::fabs(v) > double(FLT_MAX))
        Raise(VbErr::Overflow);
    return float(v);
}

// One line applied by the general reader, as the list reader applied it
// before it read lines in place.
void generalImport(clsProblemReport& r, const QString& line)
{
    // Declared outside the try so that the handler can still name the tag. It is empty there when
    // the line failed before a tag was found.
    QString tag, value, name, type;
    try {
        // compareLists compares Source character by character, so this tag must stay the same as
        // the one the list reader leaves.
        withErrorTag("QXFILE:ImportXml ", [&] {
            QXFILE::ParseXMLLine(line, tag, value, name, type);
            // Tags are matched with their case, and a tag that fits no branch changes nothing.
            // Priority takes the first character only, so "12" gives 1.
            if (tag == u"Number")
                r.Number = roundToInt32(UTIL::Val(value));
            else if (tag == u"Title")
                r.Title = value;
            else if (tag == u"Priority")
                r.Priority = qint16(UTIL::Val(value.left(1)));
            else if (tag == u"Status")
                r.Status = GLOBAL::StatusToNumber(value);
            else if (tag == u"Originator")
                r.Originator = value;
            else if (tag == u"Investigator")
                r.Investigator = value;
            else if (tag == u"Resolver")
                r.Resolver = value;
            else if (tag == u"Verifier")
                r.Verifier = value;
            else if (tag == u"OriginationDate")
                r.OrigDate = DateTime::ConvertDate(value);
            else if (tag == u"EstInvHours")
                r.Est_IHours = toSingle(UTIL::Val(value));
            else if (tag == u"ActInvHours")
                r.Act_IHours = toSingle(UTIL::Val(value));
            else if (tag == u"EstResHours")
                r.Est_RHours = toSingle(UTIL::Val(value));
            else if (tag == u"ActResHours")
                r.Act_RHours = toSingle(UTIL::Val(value));
            else if (tag == u"EstVerHours")
                r.Est_VHours = toSingle(UTIL::Val(value));
            else if (tag == u"ActVerHours")
                r.Act_VHours = toSingle(UTIL::Val(value));
            else if (tag == u"ModDate")
                r.ModDate = DateTime::ConvertDate(value);
            else if (tag == u"CustomField") {
                // A name and type that the writer's line would not give back
                // refuse the line: the report could not be saved again.
                clsCustomFieldSetting written;
                // Only name and type are filled in: the trial line is written and parsed back to
                // see whether these two survive. A name such as "a>b" does not, because its ">"
                // stands unescaped in the start tag.
                written.Name = name;
                written.DataType = type;
                QString backTag, backValue, backName, backType;
                try {
                    QXFILE::ParseXMLLine(QXFILE::CustomFieldXML(written), backTag, backValue, backName, backType);
                } catch (const VanError&) {
                    // A trial line that cannot even be parsed is turned into a mismatch, so that
                    // it is refused by the same test as one that comes back changed.
                    backTag.clear();
                }
                // Line breaks are tested separately, because the trial parses one string as a
                // whole, whereas a list is first cut at each CR.
                const bool oneLine = !(name + type).contains(u'\r') && !(name + type).contains(u'\n');
                if (!oneLine || backTag != u"CustomField" || backName != name || backType != type)
                    Raise(VbErr::InvalidProcedureCall);
                auto s = std::make_shared<clsCustomFieldSetting>();
                s->Name = name;
                s->DataType = type;
                s->Value = value;
                r.Fields.Add(s, s->Name);
            } else if (tag == u"Transaction") {
                auto t = std::make_shared<clsTransaction>();
                // setText takes the modifier only when a semicolon follows it. Without the added
                // one, "...;1;1;ann" would be read with an empty modifier.
                t->setText(value + u';');
                r.Transactions.Add(t);
            } else if (tag == u"Attachment") {
                auto a = std::make_shared<clsAttachment>();
                a->setText(value);
                r.Attachments.Add(a);
            } else if (tag == u"Hyperlink") {
                auto h = std::make_shared<clsHyperlink>();
                h->setText(value);
                r.Hyperlinks.Add(h);
            } else if (tag == u"Details")
                r.Details = value;
        });
    } catch (VanError& e) {
        // The error is caught by non-const reference, so the text added here is part of what the
        // bare throw passes on.
        e.Description += QStringLiteral("\r\nFieldname=") + tag;
        throw;
    }
}

// Markers must match a whole piece exactly, so one with a line feed in front is handled as an
// ordinary line. Only an end marker stores a report, which leaves out one that is never closed.
std::vector<std::shared_ptr<clsProblemReport>> generalList(const QString& reply)
{
    std::vector<std::shared_ptr<clsProblemReport>> reports;
    std::shared_ptr<clsProblemReport> current;
    // Takes the lines that stand outside a report: they reach no result, but a bad one still
    // raises its error. The same object serves the whole list.
    clsProblemReport outside;
    for (const QString& piece : reply.split(u'\r')) {
        if (piece == u"<ProblemReport>") {
            // A second start marker without an end between them discards the report begun before.
            current = std::make_shared<clsProblemReport>();
        } else if (piece == u"</ProblemReport>") {
            if (current)
                reports.push_back(current);
            current.reset();
        } else {
            generalImport(current ? *current : outside, piece);
        }
    }
    return reports;
}

// Relies on a variable called want at the place of use, and puts its report number where
// expectSameText prints the line.
#define EXPECT_SAME_TEXT(a, b) expectSameText((a), (b), QString::number(want.Number), #a)

void expectSameReport(const clsProblemReport& got, const clsProblemReport& want)
{
    EXPECT_EQ(got.Number, want.Number);
    EXPECT_SAME_TEXT(got.Title, want.Title);
    EXPECT_EQ(got.Priority, want.Priority);
    EXPECT_EQ(got.Status, want.Status);
    EXPECT_SAME_TEXT(got.Originator, want.Originator);
    EXPECT_SAME_TEXT(got.Investigator, want.Investigator);
    EXPECT_SAME_TEXT(got.Resolver, want.Resolver);
    EXPECT_SAME_TEXT(got.Verifier, want.Verifier);
    EXPECT_SAME_TEXT(got.AssignedTo, want.AssignedTo);
    EXPECT_EQ(got.OrigDate, want.OrigDate);
    EXPECT_EQ(got.ModDate, want.ModDate);
    // No tolerance is allowed, since both readers must narrow the same text to the same float.
    for (auto [a, b] : {std::pair{got.Est_IHours, want.Est_IHours}, {got.Act_IHours, want.Act_IHours},
                        {got.Est_RHours, want.Est_RHours}, {got.Act_RHours, want.Act_RHours},
                        {got.Est_VHours, want.Est_VHours}, {got.Act_VHours, want.Act_VHours}})
        EXPECT_EQ(a, b);
    EXPECT_SAME_TEXT(got.Details, want.Details);
    // The counts are asserted before the loop because the items are then fetched from both
    // collections by position, starting at 1.
    ASSERT_EQ(got.Fields.Count(), want.Fields.Count());
    for (qint32 i = 1; i <= got.Fields.Count(); ++i) {
        EXPECT_SAME_TEXT(got.Fields.Item(i)->Name, want.Fields.Item(i)->Name);
        EXPECT_SAME_TEXT(got.Fields.Item(i)->Value, want.Fields.Item(i)->Value);
        EXPECT_SAME_TEXT(got.Fields.Item(i)->DataType, want.Fields.Item(i)->DataType);
    }
    ASSERT_EQ(got.Transactions.Count(), want.Transactions.Count());
    for (qint32 i = 1; i <= got.Transactions.Count(); ++i) {
        EXPECT_SAME_TEXT(got.Transactions.Item(i)->Text(), want.Transactions.Item(i)->Text());
        EXPECT_EQ(got.Transactions.Item(i)->DateTime, want.Transactions.Item(i)->DateTime);
    }
    ASSERT_EQ(got.Attachments.Count(), want.Attachments.Count());
    for (qint32 i = 1; i <= got.Attachments.Count(); ++i)
        EXPECT_SAME_TEXT(got.Attachments.Item(i)->Text(), want.Attachments.Item(i)->Text());
    ASSERT_EQ(got.Hyperlinks.Count(), want.Hyperlinks.Count());
    for (qint32 i = 1; i <= got.Hyperlinks.Count(); ++i)
        EXPECT_SAME_TEXT(got.Hyperlinks.Item(i)->Text(), want.Hyperlinks.Item(i)->Text());
}

void compareLists(const QString& reply)
{
    std::vector<std::shared_ptr<clsProblemReport>> got, want;
    std::optional<VanError> gotError, wantError;
    try {
        got = QXFILE::ImportReportList(reply);
    } catch (const VanError& e) {
        gotError = e;
    }
    try {
        want = generalList(reply);
    } catch (const VanError& e) {
        wantError = e;
    }
    // An ASSERT leaves only this function, not the test that called it, which is why the callers
    // look at HasFailure after each list.
    ASSERT_EQ(gotError.has_value(), wantError.has_value()) << reply;
    if (gotError) {
        EXPECT_EQ(gotError->Number, wantError->Number);
        EXPECT_EQ(gotError->Description, wantError->Description);
        EXPECT_EQ(gotError->Source, wantError->Source);
        // Both lists are still empty after an error, as each is assigned only when its reader
        // returns.
        return;
    }
    ASSERT_EQ(got.size(), want.size()) << reply;
    for (size_t i = 0; i < got.size(); ++i)
        expectSameReport(*got[i], *want[i]);
}

TEST(LineReading, ListsOfDrawnReportsReadAsTheGeneralReaderReadsThem)
{
    for (quint32 seed = 1; seed <= 400; ++seed) {
        RandomReports draw(seed);
        QStringList lines;
        for (int n = 0; n < 5; ++n) {
            // Numbers stay distinct from seed to seed: seed 1 uses 10 to 14, seed 2 uses 20 to 24.
            auto r = draw.report(qint32(seed * 10 + n));
            QStringList block = QXFILE::XmlLines(*r);
            // The written lines open with the comment line and hold no number. Dropping the first
            // puts the start marker at index 0, so the number goes in at index 1, as a server list
            // has it.
            block.removeFirst();
            block.insert(1, QStringLiteral("<Number>%1</Number>").arg(r->Number));
            lines += block;
        }
        compareLists(lines.join(u'\r') + u'\r');
        if (::testing::Test::HasFailure()) {
            FAIL() << "seed " << seed;
        }
    }
}

TEST(LineReading, ListsWithDrawnLinesGiveTheSameReportsOrTheSameError)
{
    for (quint32 seed = 1; seed <= 3000; ++seed) {
        RandomReports draw(seed);
        QStringList lines{QStringLiteral("<ProblemReport>")};
        // The count is drawn once, as the loop's start value; drawing it in the condition would
        // change the limit on each pass.
        for (int i = draw.below(12); i > 0; --i)
            lines << draw.line();
        // Some lists stay without an end marker, and then both readers must leave the open report
        // out.
        if (draw.chance(80))
            lines << QStringLiteral("</ProblemReport>");
        compareLists(lines.join(u'\r'));
        if (::testing::Test::HasFailure()) {
            FAIL() << "seed " << seed;
        }
    }
}

} // namespace
