/*
 * Checks how a query block from an old settings file becomes a clsQuery. Lines are written to a
 * settings file, INIT::ReadIniQuery reads up to endquery, and the lines turn into lettered rules
 * whose letters are joined into the condition at the end. Letter A is kept for the status, so
 * other rules start at B; H is the last letter. The steps that split a line and join the letters
 * are also tested alone.
 */
#include "SavedQueryFixtures.h"

#include "core/TextFile.h"
#include "model/query/OldQueryBlocks.h"

using namespace fixtures;

namespace {

class OldQueryBlocks : public SavedQueryTest {
protected:
    // Reads a block; the lines after "endquery" stay unread.
    clsQuery read(const QStringList& lines, const QString& name = "Old", qsizetype* left = nullptr)
    {
        // The extra line stands behind the block, so a reader that runs past endquery would use it
        // up.
        TextFileReader file(settings(lines + QStringList{"after=1"}));
        clsQuery q;
        INIT::ReadIniQuery(file, q, name);
        // A flag, not a count: 1 means that something is still unread.
        if (left)
            *left = file.AtEnd() ? 0 : 1;
        return q;
    }

    // A settings file holding the lines.
    QString settings(const QStringList& lines)
    {
        writeFile("VANTERM.INI", (lines.join("\r\n") + "\r\n").toLatin1());
        return file("VANTERM.INI");
    }

    static QString rules(const clsQuery& q)
    {
        QStringList out;
        for (const auto& r : q.Rules)
            out << r->Letter + ":" + r->FieldName + "|" + r->Relation + "|" + r->FieldValue;
        return out.join(", ");
    }
};

TEST_F(OldQueryBlocks, KeysBecomeRules)
{
    // Each 1 in status picks the letter of its place, so 00100101 gives places 3, 6 and 8: IVC; no
    // 1 at all still makes a rule, with []. contains adds a rule for Title, and with 1 before the
    // semicolon another for Details, joined by or. The value of property3 is replaced by Checked,
    // sort lines make no rule, and an unknown key is kept with the relation =.
    struct Case { QStringList lines; const char* rules; const char* condition; } cases[] = {
        {{"status=11000000", "endquery"}, "A:Status Abbreviation|like|[NA]", "A"},
        {{"status=00000000", "endquery"}, "A:Status Abbreviation|like|[]", "A"},
        {{"status=00100101", "endquery"}, "A:Status Abbreviation|like|[IVC]", "A"},
        {{"assignedto=1;pat", "endquery"}, "B:Assigned To|equals|pat", "B"},
        {{"origby=lee", "priority=2", "endquery"}, "B:Originator|equals|lee, C:Priority|less or equal|2", "B and C"},
        {{"type=Bug", "subtype=UI", "method=Test", "endquery"},
         "B:Type|equals|Bug, C:Subtype|equals|UI, D:Method|equals|Test", "B and C and D"},
        {{"property3=whatever", "endquery"}, "B:Property3|equals|Checked", "B"},
        {{"contains=0;crash", "endquery"}, "B:Title|contains|crash", "B"},
        {{"status=11100000", "assignedto=1;pat", "contains=1;crash", "endquery"},
         "A:Status Abbreviation|like|[NAI], B:Assigned To|equals|pat, C:Title|contains|crash, D:Details|contains|crash",
         "A and B and (C or D)"},
        {{"contains=1;x", "priority=3", "endquery"},
         "B:Title|contains|x, C:Details|contains|x, D:Priority|less or equal|3", "(B or C) and D"},
        {{"sortkey=Title", "ascending=1", "endquery"}, "", ""},
        {{"foo=bar", "endquery"}, "B:foo|=|bar", "B"},
        {{"  [Severity] [equals] [High]  ", "endquery"}, "B:Severity|equals|High", "B"},
        // A bracket line for the status makes rule A outside the condition.
        {{"[Status Abbreviation] [like] [[NA]]", "priority=1", "endquery"},
         "A:Status Abbreviation|like|[NA], B:Priority|less or equal|1", "B"},
        {{"endquery"}, "", ""},
    };
    for (const auto& c : cases) {
        const clsQuery q = read(c.lines);
        EXPECT_EQ(rules(q), QString::fromLatin1(c.rules)) << c.lines.join(" / ");
        EXPECT_EQ(q.Condition, QString::fromLatin1(c.condition)) << c.lines.join(" / ");
        EXPECT_EQ(q.Name, "Old");
        EXPECT_EQ(q.View, Local::ResolveLocString(4808));
    }
}

TEST_F(OldQueryBlocks, ReadsUpToEndqueryAndNoFurther)
{
    qsizetype left = 0;
    read({"priority=1", "endquery"}, "Old", &left);
    EXPECT_EQ(left, 1);

    // The file ends inside the block: the rules so far stay, without a condition.
    TextFileReader file(settings({"priority=1", "origby=pat"}));
    // Declared outside the try so that the rules read before the error can still be looked at. The
    // condition is made at endquery, so it is still empty then.
    clsQuery q;
    try {
        INIT::ReadIniQuery(file, q, "Cut");
        FAIL();
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::InputPastEndOfFile);
    }
    EXPECT_EQ(q.Rules.Count(), 2);
    EXPECT_EQ(q.Condition, "");
}

TEST_F(OldQueryBlocks, StartupLineNamesTheStartUpQuery)
{
    QRY().gcolSavedQueries.Add(query("Old"), "Old");
    clsQuery q = read({"startup=1", "priority=2", "endquery"});
    // The name is recorded while the line is read, so renaming the query afterwards to Old(1)
    // leaves it alone.
    EXPECT_EQ(QRY().gstrStartupQueryName, "Old");
    Query::EnsureUniqueQueryName(q);
    EXPECT_EQ(q.Name, "Old(1)");
    EXPECT_EQ(QRY().gstrStartupQueryName, "Old");
}

TEST_F(OldQueryBlocks, RulesPastHAreLeftOutWithAMessage)
{
    // Status to property1 take A to G, and contains gives Title the H. Its Details rule and
    // property2 find no letter, so both lines go into one message, contains just once although
    // half of it was converted.
    const QStringList lines{"status=10000000", "type=a", "subtype=b", "method=c", "origby=d",
                            "priority=1",      "property1=", "contains=1;late", "property2=", "endquery"};
    const clsQuery q = read(lines);
    EXPECT_EQ(q.Rules.Count(), 8);
    EXPECT_TRUE(q.Rules.Exists("H"));
    EXPECT_EQ(q.Rules.Item("H")->FieldName, "Title");
    EXPECT_EQ(q.Condition, "A and B and C and D and E and F and G and H");
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.contains("contains=1;late"));
    EXPECT_TRUE(prompt.asked[0].text.contains("property2="));
    EXPECT_EQ(prompt.asked[0].text.count("contains=1;late"), 1);

    // The converted query can be written, and reads back whole.
    auto saved = std::make_shared<clsQuery>(q);
    ASSERT_TRUE(Query::SaveQueryFile(*saved));
    auto back = Query::ReadQueryFile(saved->Pathname);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Rules.Count(), 8);
    EXPECT_EQ(back->Rules.Item("H")->FieldValue, "late");
    EXPECT_EQ(back->Condition, q.Condition);
}

TEST_F(OldQueryBlocks, ParseQueryLineAndMakeCondition)
{
    // The line splits at the first =, so the value may hold others; the name is trimmed, while the
    // value keeps its leading blank. A line without = is a name with an empty value.
    struct Line { const char* line; const char* field; const char* relation; const char* value; } lines[] = {
        {"  key = a=b ", "key", "=", " a=b"},
        {"[Title] [contains] [x]", "Title", "contains", "x"},
        {"[Title]", "Title", "", ""},
        {"nokey", "nokey", "=", ""},
    };
    for (const auto& l : lines) {
        QString f, r, v;
        INIT::ParseQueryLine(l.line, f, r, v);
        EXPECT_EQ(f, QString::fromLatin1(l.field)) << l.line;
        EXPECT_EQ(r, QString::fromLatin1(l.relation)) << l.line;
        EXPECT_EQ(v, QString::fromLatin1(l.value)) << l.line;
    }
    // first and last give the range of letters; title and details name the pair to bracket, and
    // without details no bracket is made. A last before first means no rules and gives an empty
    // condition.
    struct Cond { const char* first; const char* last; const char* title; const char* details; const char* want; } conds[] = {
        {"A", "D", "C", "D", "A and B and (C or D)"},
        {"B", "B", "", "", "B"},
        {"B", "A", "", "", ""},
        {"B", "D", "D", "", "B and C and D"},
        {"B", "E", "B", "C", "(B or C) and D and E"},
    };
    for (const auto& c : conds)
        EXPECT_EQ(INIT::MakeCondition(c.first, c.last, c.title, c.details), QString::fromLatin1(c.want));
}

} // namespace
