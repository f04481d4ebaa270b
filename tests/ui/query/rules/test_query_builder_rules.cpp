// What the query builder offers per field, OK's checks in their order and
// the query OK builds.
#include "QueryRulesFixture.h"
#include "tests/support/Texts.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/Local.h"
#include "model/query/clsQueryRule.h"
#include "ui/query/rules/QueryBuilderRules.h"

#include <gtest/gtest.h>

using namespace fixtures;
namespace R = QueryBuilderRules;

namespace {

// Adds to the fixture a short way to write the builder's input and to run OK's checks on it.
class QueryBuilderRulesTest : public QueryWindowTest {
protected:
    // An input with the given rows (label, relation text, value) and condition.
    R::Input input(std::initializer_list<std::array<QString, 3>> rows, const QString& condition,
                   const QString& name = QStringLiteral("Mine"))
    {
        R::Input in;
        in.Name = name;
        // Rows fill from index 0, the row of rule B, so the first rule given is named B in the
        // condition. Rule A is the status rule and stays undefined until a test sets Status.
        size_t i = 0;
        for (const auto& r : rows) {
            in.Rows[i].Field = r[0];
            in.Rows[i].Relation = r[1];
            in.Rows[i].Value = r[2];
            ++i;
        }
        in.Condition = condition;
        in.View = text(4808);
        return in;
    }

    // Takes the input by reference because the checks may move rows and rewrite the condition.
    // edited is the name of the query being edited, or nullopt for a new one. The effects are
    // dropped here; tests that look at them call CheckOk themselves.
    std::optional<R::Refusal> check(R::Input& in, std::optional<QString> edited = std::nullopt)
    {
        R::CheckEffects fx;
        return R::CheckOk(in, *cfg, edited, fx);
    }
};

// The fixture defines nine custom fields, one of them deactivated, which leaves eight next to the
// 18 standard ones. The size together with the check of each label also catches a field offered
// twice or one too many.
TEST_F(QueryBuilderRulesTest, FieldBoxesOfferStandardAndActiveFields)
{
    const QStringList labels = R::FieldLabels(*cfg);
    EXPECT_EQ(labels.size(), 18 + 8);
    for (qint32 n : {5513, 4235, 5560, 5511, 5562, 5563, 5564, 5565, 5568, 5569, 5570, 5571, 5572, 5573, 5574, 5575, 5576,
                     5577})
        EXPECT_TRUE(labels.contains(text(n))) << n;
    // The status abbreviation is hidden although a rule can use it: that rule is made from the
    // status boxes, not from a row.
    for (const char* hidden : {"Status Abbreviation", "StatusId", "Legacy"})
        EXPECT_FALSE(labels.contains(QString::fromLatin1(hidden))) << hidden;
    EXPECT_TRUE(labels.contains("Urgent"));
}

// Text and choice fields share four relations, numbers and dates have seven, and a checkbox can
// only be equal. A deactivated or unknown field and an empty label give an empty list.
TEST_F(QueryBuilderRulesTest, RelationsByFieldType)
{
    const QStringList textRelations{text(4532), text(4533), text(4534), text(4535)};
    const QStringList ordered{text(4532), text(4533), text(4536), text(4537), text(4538), text(4539), text(4540)};
    const struct { QString label; QStringList want; } cases[] = {
        {text(5562), textRelations},          {text(5511), textRelations},        {text(5513), textRelations},       {"Notes", textRelations},
        {"Severity", textRelations},       {"Kind", textRelations},         {"Area", textRelations},        {"Part", textRelations},
        {text(4235), ordered},       {text(5560), ordered},     {text(5572), ordered},    {"Cost", ordered},
        {text(5564), ordered},       {text(5565), ordered},     {"Due", ordered},      {"Urgent", {text(4532)}},
        {"Legacy", {}},           {"No such field", {}},  {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::RelationsFor(c.label, *cfg), c.want) << c.label;
}

// Users, states, choices and dates come with offers, while free text and plain numbers offer
// nothing. Area shows the subchoices of all its parent choices merged, with the "Crash" of both
// Bug and Wish listed once.
TEST_F(QueryBuilderRulesTest, ValuesByLabel)
{
    const QStringList users{"ann", "lee", "pat"};
    // Today's date comes first, which the next test relies on when it takes value 0.
    const QStringList dates{DateTime::DateString(DateTime::Today()), "-1", "+0", "+1", "etc"};
    const struct { QString label; QStringList want; } cases[] = {
        {text(5568), users},
        {text(5569), users},
        {text(5570), users},
        {text(5571), users},
        {text(5513), users},
        {text(5511), {text(3528), text(4503), text(4504), text(4505), text(4507), text(4506), text(4508), text(4509)}},
        {"Priority", {"1", "2", "3", "4", "5", "6"}},
        {text(5564), dates},
        {"Due", dates},
        {"Urgent", {text(8800), text(8603)}},
        {text(5562), {}},
        {text(4235), {}},
        {"Cost", {}},
        {"Notes", {}},
        {"Severity", {"High", "Low"}},
        {"Kind", {"Bug", "Wish"}},
        {"Area", {"Crash", "Hang", "Speed"}},
        {"Part", {"Menu"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::ValuesFor(c.label, *cfg), c.want) << c.label;
}

// Today's offer goes into a box of the code page and is read back as a date,
// whatever letters the regional month names have.
TEST_F(QueryBuilderRulesTest, TodaysOfferIsADateTheBoxCanHold)
{
    const char* locales[] = {"en_US", "ru_RU", "el_GR", "uk_UA", "ja_JP", "he_IL", "de_DE"};
    for (const char* locale : locales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const QString offer = R::ValuesFor("Due", *cfg).value(0);
        EXPECT_TRUE(Codec::Holds(offer)) << locale << " " << offer.toStdString();
        // As OK checks the value and the query reads it, in the user's own
        // locale; an English month, offered where the code page lacks the
        // regional one, reads the same in every other when the query is saved.
        const bool english = offer != DateTime::DateString(DateTime::Today());
        for (const char* reader : locales) {
            // A regional offer is only read back in its own locale, an English one in each of the
            // seven.
            if (!english && reader != locale)
                continue;
            QLocale::setDefault(QLocale(QString::fromLatin1(reader)));
            EXPECT_TRUE(clsQueryRule::IsDateRuleValue(offer)) << locale << " " << reader << " " << offer.toStdString();
            EXPECT_EQ(DateTime::StringToDate(offer), DateTime::Today()) << locale << " " << reader << " " << offer.toStdString();
        }
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. In this locale the offer must again be the plain regional string.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(R::ValuesFor("Due", *cfg).value(0), DateTime::DateString(DateTime::Today()));
}

// Each box stands for one letter, in the order N, A, I, R, F, V, P, C, so boxes 0 and 3 give
// "[NR]". With no box checked the brackets remain.
TEST_F(QueryBuilderRulesTest, StatusRuleValue)
{
    std::array<bool, 8> boxes{};
    EXPECT_EQ(R::StatusRuleValue(boxes), "[]");
    boxes[0] = boxes[3] = true;
    EXPECT_EQ(R::StatusRuleValue(boxes), "[NR]");
    boxes.fill(true);
    EXPECT_EQ(R::StatusRuleValue(boxes), "[NAIRFVPC]");

    // Reading back is the reverse, but it respects case: "[nai]" checks no box at all.
    const auto nai = R::StatusBoxesOf("[NAI]");
    EXPECT_EQ(std::vector<bool>(nai.begin(), nai.end()), std::vector<bool>({1, 1, 1, 0, 0, 0, 0, 0}));
    const auto lower = R::StatusBoxesOf("[nai]");
    EXPECT_EQ(std::count(lower.begin(), lower.end(), true), 0);
}

// The order shown is: empty name, values row by row, empty condition, agreement of rules and
// condition, syntax, and last a name already taken. Many cases carry two faults to show which one
// is reported, such as an empty date value together with an empty condition, where the value wins
// with 4521.
TEST_F(QueryBuilderRulesTest, OkChecksInTheirOrder)
{
    // The taken name is compared without case, so "taken" is refused when editing "Old", while
    // "TAKEN" is accepted for "Taken" itself. For a new query the check is not made here.
    Query::AddToQueryList(query("Taken"));
    const QString isNull = text(4540), equals = text(4532);
    // For numbers, a comma or a point may mark the decimals and a sign may lead, so "1,5" and
    // "-.5" pass; a sign at the end, a second point or a sign alone gives 4522. Date rows take
    // dates, whole day counts and the offered "etc", and refuse other text with 8400. Is null
    // needs no value; a number row still refuses a word there, while a date row accepts even an
    // impossible date.
    const struct {
        const char* what;
        R::Input in;
        std::optional<QString> edited;
        qint32 text;
        // Where the builder puts the cursor: on the name, the condition, or the value of the row
        // given below. Unchanged also stands for a check that passed, where no focus is compared.
        R::Focus focus;
        // Counts from 0 and is -1 when the refusal concerns no single row.
        int row;
    } cases[] = {
        {"empty name before anything", input({{"Cost", equals, ""}}, "", ""), std::nullopt, 4517, R::Focus::Name, -1},
        {"a blank name is a name", input({}, "   ", " "), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"date value missing", input({{"Due", equals, "  "}}, "B"), std::nullopt, 4521, R::Focus::Value, 0},
        {"number value missing", input({{text(5562), equals, "x"}, {"Cost", equals, ""}}, "B and C"), std::nullopt, 4521,
         R::Focus::Value, 1},
        {"is null needs no value", input({{"Cost", isNull, ""}, {"Due", isNull, ""}}, "B and C"), std::nullopt, 0,
         R::Focus::Unchanged, -1},
        {"text needs no value", input({{text(5562), equals, ""}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"1,5 is a number", input({{"Cost", equals, "1,5"}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"-3 is a number", input({{text(4235), equals, "-3"}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"1.2.3 is not", input({{"Cost", equals, "1.2.3"}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {"3- is not", input({{"Cost", equals, "3-"}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {"+ alone is not", input({{"Cost", equals, "+"}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {"- alone is not", input({{"Cost", equals, " - "}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {". alone is not", input({{"Cost", equals, "."}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {", alone is not", input({{"Cost", equals, ","}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {"-.5 is a number", input({{"Cost", equals, "-.5"}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"is null with a sign", input({{"Cost", isNull, "+"}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"is null with a word", input({{"Cost", isNull, "abc"}}, "B"), std::nullopt, 4522, R::Focus::Value, 0},
        {"rows checked in order", input({{"Cost", equals, "x"}, {"Due", equals, ""}}, ""), std::nullopt, 4522,
         R::Focus::Value, 0},
        {"value before condition", input({{"Due", equals, ""}}, ""), std::nullopt, 4521, R::Focus::Value, 0},
        {"a date that is none", input({{"Due", equals, "31/31/2005"}}, "B"), std::nullopt, 8400, R::Focus::Value, 0},
        {"a month that is none", input({{text(5564), equals, "2005-13-45"}}, "B"), std::nullopt, 8400, R::Focus::Value, 0},
        {"a day count with words", input({{"Due", equals, "some"}}, "B"), std::nullopt, 8400, R::Focus::Value, 0},
        {"the offered etc", input({{"Due", equals, "etc"}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"half a day", input({{"Due", equals, "+1.5"}}, "B"), std::nullopt, 8400, R::Focus::Value, 0},
        {"the date row after a good one", input({{"Due", equals, "-1"}, {"Due", equals, "1-x"}}, "B and C"),
         std::nullopt, 8400, R::Focus::Value, 1},
        {"day counts", input({{"Due", equals, "+0"}, {"Due", equals, "-1"}, {"Due", equals, " +1 "}, {"Due", equals, "7"}},
                             "B and C and D and E"),
         std::nullopt, 0, R::Focus::Unchanged, -1},
        {"today as offered", input({{"Due", equals, DateTime::DateString(DateTime::Today())}}, "B"), std::nullopt, 0,
         R::Focus::Unchanged, -1},
        {"is null takes no day", input({{"Due", isNull, "31/31/2005"}}, "B"), std::nullopt, 0, R::Focus::Unchanged, -1},
        {"condition empty", input({{text(5562), equals, "x"}}, ""), std::nullopt, 4523, R::Focus::Condition, -1},
        {"defined not used", input({{text(5562), equals, "x"}, {text(5562), equals, "y"}}, "B"), std::nullopt, 4530,
         R::Focus::Unchanged, -1},
        {"used not defined", input({{text(5562), equals, "x"}}, "B or C"), std::nullopt, 4531, R::Focus::Unchanged, -1},
        {"agreement before syntax", input({{text(5562), equals, "x"}}, "B C"), std::nullopt, 4531, R::Focus::Unchanged, -1},
        {"syntax", input({{text(5562), equals, "x"}}, "B or"), std::nullopt, 4528, R::Focus::Condition, -1},
        {"unbalanced", input({{text(5562), equals, "x"}}, "(B"), std::nullopt, 4527, R::Focus::Condition, -1},
        {"syntax before name", input({{text(5562), equals, "x"}}, "(B", "Taken"), QString("Old"), 4527,
         R::Focus::Condition, -1},
        {"new query: names are the save dialog's", input({{text(5562), equals, "x"}}, "B", "Taken"), std::nullopt, 0,
         R::Focus::Unchanged, -1},
        {"edit: name taken", input({{text(5562), equals, "x"}}, "B", "taken"), QString("Old"), 4524, R::Focus::Name, -1},
        {"edit: own name", input({{text(5562), equals, "x"}}, "B", "Taken"), QString("Taken"), 0, R::Focus::Unchanged, -1},
        {"edit: own name in other letters", input({{text(5562), equals, "x"}}, "B", "TAKEN"), QString("Taken"), 0,
         R::Focus::Unchanged, -1},
    };
    for (const auto& c : cases) {
        // The checks may rewrite their input, so each case works on a copy.
        R::Input in = c.in;
        const auto r = check(in, c.edited);
        EXPECT_EQ(r ? r->Text : 0, c.text) << c.what;
        if (r) {
            EXPECT_EQ(r->FocusOn, c.focus) << c.what;
            EXPECT_EQ(r->Row, c.row) << c.what;
        }
    }
}

// The first row lacks its number value and would give 4521 by itself. The red field in the second
// row is reported instead, so the red fields of all rows are looked at before the value of any
// row.
TEST_F(QueryBuilderRulesTest, RedFieldIsRefusedBeforeValues)
{
    R::Input in = input({{"Cost", text(4532), ""}, {"Gone", "", ""}}, "B and C");
    in.Rows[1].Red = true;
    const auto r = check(in);
    // Stops the test here, because the lines below read the refusal.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text, 4518);
    EXPECT_EQ(r->Title, 4519);
}

// An empty condition is refused even though a default is filled in, so the proposal can be seen
// before the next OK. Status gives A and the second row gives C, hence "A and C".
TEST_F(QueryBuilderRulesTest, EmptyConditionProposesTheDefault)
{
    R::Input in = input({{"", "", ""}, {text(5562), text(4532), "x"}}, "");
    in.Status[0] = true;
    R::CheckEffects fx;
    const auto r = R::CheckOk(in, *cfg, std::nullopt, fx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text, 4523);
    EXPECT_TRUE(fx.ConditionProposed);
    // The gap in the first row is not closed yet: the proposal uses the letters of the rows where
    // they stand, or it would read "A and B".
    EXPECT_FALSE(fx.Adjusted);
    EXPECT_EQ(in.Condition, "A and C");

    // With nothing defined the proposal stays empty, and so does every further OK.
    R::Input none = input({}, "");
    R::CheckEffects fx2;
    EXPECT_EQ(R::CheckOk(none, *cfg, std::nullopt, fx2)->Text, 4523);
    EXPECT_EQ(none.Condition, "");
}

// The rule moves from C to B and both uses in the condition follow, "C AND (C" becoming "B AND
// (B". The open parenthesis then fails with 4527, but the move is not undone. Adjusted tells the
// caller that the rows and the condition have changed in spite of the refusal.
TEST_F(QueryBuilderRulesTest, AdjustmentStaysWhenALaterCheckRefuses)
{
    R::Input in = input({{"", "", ""}, {text(5562), text(4532), "x"}}, "C AND (C");
    R::CheckEffects fx;
    const auto r = R::CheckOk(in, *cfg, std::nullopt, fx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Text, 4527);
    EXPECT_TRUE(fx.Adjusted);
    EXPECT_EQ(in.Rows[0].Field, text(5562));
    EXPECT_EQ(in.Condition, "B AND (B");
}

// The builder works with labels and words in the user's language, while the query holds fixed
// names: the label 5565 becomes "OrigDate" and the relation 4537 "greater or equal". Even a
// checkbox value is turned into its fixed word. The name and the condition keep their spaces as
// typed.
TEST_F(QueryBuilderRulesTest, BuildsTheQueryFromLabelsAndLocalWords)
{
    R::Input in = input({{text(5565), text(4537), "-1"}, {"Urgent", text(4532), text(8603)}, {"Severity", text(4535), "Lo"}},
                        " A and (B or not C) and D ", "  Spaced ");
    // Boxes 0, 3 and 7 are N, R and C, which makes the value "[NRC]" of rule A below.
    in.Status[0] = in.Status[3] = in.Status[7] = true;
    in.View = "Wide";
    const auto q = R::BuildQuery(in, *cfg);
    EXPECT_EQ(q->Name, "  Spaced ");
    EXPECT_EQ(q->Condition, " A and (B or not C) and D ");
    EXPECT_EQ(q->View, "Wide");
    // A query just built belongs to no file yet.
    EXPECT_TRUE(q->Pathname.isEmpty());
    ASSERT_EQ(q->Rules.Count(), 4);
    const struct { const char* letter; const char* field; const char* relation; QString value; } want[] = {
        {"A", "Status Abbreviation", "like", "[NRC]"},
        {"B", "OrigDate", "greater or equal", "-1"},
        {"C", "Urgent", "equals", "Not Checked"},
        {"D", "Severity", "doesn't contain", "Lo"},
    };
    int i = 1;
    for (const auto& w : want) {
        // Items count from 1. The index has already moved on after this line, so the key of the
        // same rule is at i - 1.
        const auto& rule = q->Rules.Item(i++);
        EXPECT_EQ(rule->Letter, w.letter);
        // The letter is also the key in the collection, and both must agree.
        EXPECT_EQ(q->Rules.KeyAt(i - 1).value_or(""), w.letter);
        EXPECT_EQ(rule->FieldName, w.field);
        EXPECT_EQ(rule->Relation, w.relation);
        EXPECT_EQ(rule->FieldValue, w.value);
    }
}

// A date is saved as every locale reads it; a day offset or any other text
// of a date row as typed, and a text row's value untouched.
TEST_F(QueryBuilderRulesTest, DateValuesAreSavedAsEveryLocaleReadsThem)
{
    // In this locale the day comes before the month and January is "janv.", so both typed forms
    // mean the same day. A date without a year is saved without one, "16/01" as "16-Jan".
    QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
    const struct { QString label; QString value; QString saved; } rows[] = {
        {"Due", "16-janv.-2005", "16-Jan-2005"}, {"Due", "16/01/2005", "16-Jan-2005"}, {"Due", "16/01", "16-Jan"},
        {"Due", "+1", "+1"},                     {"Due", "etc", "etc"},               {text(5562), "16/01/2005", "16/01/2005"},
    };
    for (const auto& row : rows) {
        R::Input in = input({{row.label, text(4532), row.value}}, "B");
        const auto q = R::BuildQuery(in, *cfg);
        // With no status box checked the row gives the only rule, hence item 1.
        EXPECT_EQ(q->Rules.Item(1)->FieldValue, row.saved) << row.value.toStdString();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A typed date is saved as the day the query itself reads from it (a year of
// two digits after a month abbreviation is 2000 to 2080); a value left as
// the saved query had it stays as it was, whatever it is.
TEST_F(QueryBuilderRulesTest, DateValuesKeepTheDayTheQueryReads)
{
    // The way the date is written decides the century: "16-janv.-50" is read as 2050, but the
    // all-digit "16/01/50" as 1950, and the saved text has to spell out that year. At the limit,
    // 80 gives 2080 and 81 gives 1981.
    const struct {
        const char* locale;
        QString value;
        // The value the row had when the saved query was opened, or nullopt for a row that is new.
        // Only an equal value is left alone: "16-Jan-50" stays as it is, but changed to
        // "17-Jan-50" it is saved as "17-Jan-2050".
        std::optional<QString> loaded;
        QString saved;
    } rows[] = {
        {"en_US", "16-Jan-50", std::nullopt, "16-Jan-2050"},   {"en_US", "16-Jan-80", std::nullopt, "16-Jan-2080"},
        {"en_US", "16-Jan-81", std::nullopt, "16-Jan-1981"},   {"en_US", "\t16-Jan-50", std::nullopt, "16-Jan-2050"},
        {"fr_FR", "16-janv.-50", std::nullopt, "16-Jan-2050"}, {"fr_FR", "16/01/50", std::nullopt, "16-Jan-1950"},
        {"en_US", "16-Jan-50", "16-Jan-50", "16-Jan-50"},      {"fr_FR", "16-Jan-50", "16-Jan-50", "16-Jan-50"},
        {"en_US", "+1", "+1", "+1"},                           {"en_US", "17-Jan-50", "16-Jan-50", "17-Jan-2050"},
    };
    for (const auto& row : rows) {
        QLocale::setDefault(QLocale(QString::fromLatin1(row.locale)));
        R::Input in = input({{"Due", text(4532), row.value}}, "B");
        in.Rows[0].Saved = row.loaded;
        const auto q = R::BuildQuery(in, *cfg);
        const QString saved = q->Rules.Item(1)->FieldValue;
        EXPECT_EQ(saved, row.saved) << row.locale << " " << row.value.toStdString();
        // The query reads the saved text as the day it read from the typed one.
        double typed = 0;
        // Text that does not parse as a date has no day to compare. The number parsed here serves
        // only this test; the comparison reads both texts again.
        if (DateTime::TryParseRegionalDate(row.value, typed)) {
            // Has to run while the locale of the row is still set, since the typed text is
            // regional.
            EXPECT_EQ(DateTime::StringToDate(saved), DateTime::StringToDate(row.value)) << row.value.toStdString();
        }
    }
    // A failed EXPECT does not leave the loop, so the locale is put back in that case too.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Tells a message about the query's view from one about its rules. A query can be invalid through
// a view that does not exist, a view with an unknown column or a rule on an unknown field; only
// the first two count as naming the view.
TEST_F(QueryBuilderRulesTest, ValidityMessagesNameTheView)
{
    auto q = query("Q", "Gone");
    QString message;
    // The message is looked at only once the query has been found invalid.
    ASSERT_FALSE(Query::QueryIsValid(*q, *cfg, message));
    EXPECT_TRUE(R::MessageNamesView(message));

    auto bad = view("Bad", {"Number", "NoSuchField"});
    // Added to the saved views so that the name "Bad" is found and the unknown column, not a
    // missing view, makes the query invalid.
    VIEW().gcolSavedViews.Add(bad, bad->Name);
    q->View = "Bad";
    ASSERT_FALSE(Query::QueryIsValid(*q, *cfg, message));
    EXPECT_TRUE(R::MessageNamesView(message));

    // Here the unknown field sits in a rule, so the message must not be taken for one about a
    // view.
    auto field = query("F");
    addRule(*field, "B", "NoSuchField", "equals", "x");
    ASSERT_FALSE(Query::QueryIsValid(*field, *cfg, message));
    EXPECT_FALSE(R::MessageNamesView(message));
}

} // namespace
