/*
 * Pins down the model's fixed vocabulary: status names to numbers, transaction codes to texts, and
 * the lookups between field names, labels and data types. The field lookups read two sources, a
 * global table of standard fields and the custom fields of the project passed in. Tests on the
 * fixture have that table built before their body runs and add the custom fields they need to
 * their own project. The status tests and the one for an unbuilt table use plain TEST and so skip
 * that step.
 */
#include "ConfigFixtures.h"

#include "core/Local.h"
#include "core/VanError.h"
#include "model/SharedSubs.h"
#include "model/StatusCodes.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class Vocabulary : public ::testing::Test {
protected:
    void SetUp() override { buildStandardFields(); }
    clsProjectConfiguration project;
};

TEST(StatusNames, StatusToNumberComparesExactly)
{
    // A name has to match in case, length and blanks, and a miss gives 0: "Closed" is 8, but
    // "Closed " with a trailing blank is 0.
    struct Case { const char* name; qint16 want; } cases[] = {
        {"New", 1}, {"Assigned", 2}, {"Investigated", 3}, {"Resolved", 4}, {"Failed", 5},
        {"Verified", 6}, {"Postponed", 7}, {"Closed", 8}, {"new", 0}, {"Closed ", 0},
        {"Modified", 0}, {"Added", 0}, {"", 0}, {"N", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLOBAL::StatusToNumber(QString::fromLatin1(c.name)), c.want) << c.name;
}

TEST(StatusNames, TransactionStringUsesTheCodeTable)
{
    // Indexed by the code itself, with a filler in slot 0 because codes start at 1. The text
    // numbers do not rise with the codes: 5 takes 3534, 6 takes 3533 and 7 takes 3530.
    const qint32 texts[] = {0, 3528, 3529, 3531, 3532, 3534, 3533, 3530, 3536, 3535, 3614};
    for (qint32 code = 1; code <= 10; ++code)
        EXPECT_EQ(ClientSubs::TransactionString(code), Local::ResolveLocString(texts[code])) << code;
    // Both neighbours of the range 1 to 10, a negative code and a missing one give an empty
    // string, not an error.
    for (auto code : {std::optional<qint32>(0), std::optional<qint32>(11), std::optional<qint32>(-1),
                      std::optional<qint32>()})
        EXPECT_EQ(ClientSubs::TransactionString(code), QString());
}

TEST_F(Vocabulary, StandardFieldTableHasTwentyRecordsInOrder)
{
    const auto& fields = StandardFields();
    // Stops the test on a wrong count, since the loop below asks for items 1 to 20.
    ASSERT_EQ(fields.Count(), 20);
    const char* names[] = {"Assigned To", "Number", "Priority", "StatusId", "Status Abbreviation", "Status",
                           "Title", "Details", "ModDate", "OrigDate", "Originator", "Investigator",
                           "Resolver", "Verifier", "EstInvHours", "EstResHours", "EstVerHours",
                           "ActInvHours", "ActResHours", "ActVerHours"};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(fields.Item(i + 1)->Name, QString::fromLatin1(names[i]));
    // The key is found although its case differs from the stored name "StatusId".
    EXPECT_EQ(fields.Item("statusid")->Label, "StatusId");
    EXPECT_EQ(fields.Item("Title")->Label, Local::ResolveLocString(5562));
    EXPECT_EQ(fields.Item("Number")->Label, Local::ResolveLocString(4235));
    EXPECT_EQ(fields.Item("OrigDate")->DataType, "Date");
    EXPECT_EQ(fields.Item("ActVerHours")->DataType, "Number");
    EXPECT_EQ(fields.Item("Details")->DataType, "Text");
}

TEST(StandardFieldsUnbuilt, LookupsFailUntilStartUpBuildsTheTable)
{
    clsProjectConfiguration project;
    try {
        SharedSubs::FieldExists("Title", project);
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::ObjectNotSet);
    }
}

TEST_F(Vocabulary, LookupsPreferStandardFields)
{
    const QString titleLabel = Local::ResolveLocString(5562);
    auto sev = field("Severity", FieldTypes::TextChoiceRestricted, "1", 0, "Severity level");
    add(project, sev);
    // Shares its label with the standard field Title; the cases below expect Title and Text, not
    // Clash and Number.
    add(project, field("Clash", FieldTypes::Number, "2", 0, titleLabel));
    add(project, field("Old", FieldTypes::Date, {}, 1, "Old label"));

    // The data type depends on the way in: Severity is "Text Choice Restricted" when asked for by
    // label, but "Text" when asked for by field name.
    struct Case { QString (*fn)(const QString&, const clsProjectConfiguration&); QString arg; QString want; } cases[] = {
        {SharedSubs::LabelToFieldName, titleLabel, "Title"},
        {SharedSubs::LabelToDataType, titleLabel, "Text"},
        {SharedSubs::LabelToFieldName, "StatusId", "StatusId"},
        {SharedSubs::LabelToFieldName, "Severity level", "Severity"},
        {SharedSubs::LabelToDataType, "Severity level", "Text Choice Restricted"},
        {SharedSubs::FieldNameToDataType, "Severity", "Text"},
        {SharedSubs::FieldNameToLabel, "Severity", "Severity level"},
        {SharedSubs::FieldNameToLabel, "Title", titleLabel},
        {SharedSubs::FieldNameToDataType, "OrigDate", "Date"},
        // Deactivated: the type is still known, the label is not.
        {SharedSubs::FieldNameToDataType, "Old", "Date"},
        {SharedSubs::FieldNameToLabel, "Old", ""},
        {SharedSubs::LabelToFieldName, "Old label", ""},
        // Exact comparisons everywhere but FieldExists' standard-field key.
        {SharedSubs::FieldNameToDataType, "title", ""},
        {SharedSubs::LabelToFieldName, "severity level", ""},
        {SharedSubs::FieldNameToLabel, "Nothing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(c.arg, project), c.want) << c.arg.toStdString();
}

TEST_F(Vocabulary, EmptyLabelFindsNothingEvenWhenACustomFieldHasOne)
{
    auto f = field("Blank", FieldTypes::Text, "1");
    f->Label.clear();
    add(project, f);
    EXPECT_EQ(SharedSubs::LabelToFieldName({}, project), "");
    // The other lookups do ask the project.
    EXPECT_EQ(SharedSubs::LabelToDataType({}, project), "Text");
}

TEST_F(Vocabulary, LaterStandardLabelWins)
{
    // Two standard fields with one label: the later record gives the answer.
    auto& fields = *GLB().gcolStandardFields;
    // Resolver is record 13 and Verifier record 14, so Verifier is the later match.
    fields.Item("Resolver")->Label = QStringLiteral("Person");
    fields.Item("Verifier")->Label = QStringLiteral("Person");
    EXPECT_EQ(SharedSubs::LabelToFieldName("Person", project), "Verifier");
}

TEST_F(Vocabulary, FieldExists)
{
    add(project, field("Severity", FieldTypes::TextChoiceRestricted, "1"));
    add(project, field("Old", FieldTypes::Text, {}, 1));
    // Standard names match in any case, custom names only exactly: "title" is found, "severity" is
    // not. A deactivated custom field counts as absent.
    struct Case { const char* name; bool want; } cases[] = {
        {"Title", true}, {"title", true}, {"ASSIGNED TO", true}, {"Severity", true},
        {"severity", false}, {"Old", false}, {"Nope", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SharedSubs::FieldExists(QString::fromLatin1(c.name), project), c.want) << c.name;
}

} // namespace
