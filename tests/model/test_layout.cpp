/*
 * Checks which places on the field grid a project configuration reports as free, and how its
 * subchoice fields follow their parent field. Rows 1 to 4 hold one field each; rows 5 to 10 split
 * into quarters A to D, where a checkbox takes one quarter and another field takes two, starting
 * at A or C. The Layout tests add fields and compare the free places with a full list less the
 * taken ones. The Subchoices tests change the parent's choices, synchronize, and look at what the
 * subchoice field then holds.
 */
#include "ConfigFixtures.h"

#include "core/VanError.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Gives the 24 quarters row by row. The order counts, because the tests compare whole lists and
// take the first entry as the next free place.
QStringList allCheckboxSlots()
{
    QStringList s;
    for (int row = 5; row <= 10; ++row)
        for (const char* q : {"A", "B", "C", "D"})
            s << QString::number(row) + q;
    return s;
}

QStringList allFieldSlots()
{
    QStringList s{"1", "2", "3", "4"};
    for (int row = 5; row <= 10; ++row)
        s << QString::number(row) + "A" << QString::number(row) + "C";
    return s;
}

QStringList without(QStringList all, const QStringList& taken)
{
    for (const QString& t : taken)
        all.removeAll(t);
    return all;
}

struct Placed { const char* name; const char* type; const char* position; qint16 deactivated; };

clsProjectConfiguration build(std::initializer_list<Placed> fields)
{
    clsProjectConfiguration c;
    for (const auto& p : fields)
        add(c, field(QString::fromLatin1(p.name), QString::fromLatin1(p.type), QString::fromLatin1(p.position),
                     p.deactivated));
    return c;
}

TEST(Layout, FreeSlotsFollowTheFieldsOnTheGrid)
{
    struct Case {
        const char* what;
        std::vector<Placed> fields;
        QStringList checkboxTaken;
        QStringList fieldTaken;
    };
    // A text field on 5A blocks the quarters 5A and 5B, and a checkbox on 6D blocks the half row
    // 6C, though quarter 6C stays free for another checkbox. Full rows cost no quarters, and a
    // deactivated field takes nothing even if it still has a position.
    const std::vector<Case> cases = {
        {"empty", {}, {}, {}},
        {"text field on 5A", {{"T", "Text", "5A", 0}}, {"5A", "5B"}, {"5A"}},
        {"number field on 7C", {{"N", "Number", "7C", 0}}, {"7C", "7D"}, {"7C"}},
        {"checkbox on 6D", {{"C", "Checkbox", "6D", 0}}, {"6D"}, {"6C"}},
        {"checkbox on 6B", {{"C", "Checkbox", "6B", 0}}, {"6B"}, {"6A"}},
        {"full rows only",
         {{"a", "Text", "1", 0}, {"b", "Date", "2", 0}, {"c", "Number", "3", 0}, {"d", "Text", "4", 0}},
         {},
         {"1", "2", "3", "4"}},
        {"deactivated takes nothing", {{"T", "Text", "5A", 1}, {"C", "Checkbox", "9B", 1}}, {}, {}},
        {"two checkboxes on one half row", {{"C1", "Checkbox", "8A", 0}, {"C2", "Checkbox", "8B", 0}},
         {"8A", "8B"}, {"8A"}},
    };
    for (const auto& c : cases) {
        clsProjectConfiguration cfg;
        for (const auto& p : c.fields)
            add(cfg, field(p.name, p.type, p.position, p.deactivated));
        const QStringList boxes = without(allCheckboxSlots(), c.checkboxTaken);
        const QStringList slots_ = without(allFieldSlots(), c.fieldTaken);
        EXPECT_EQ(cfg.AvailableCheckboxPositions()->values(), boxes) << c.what;
        EXPECT_EQ(cfg.AvailableFieldPositions()->values(), slots_) << c.what;
        // value(0) gives an empty string for an empty list, the same answer the configuration
        // gives when nothing is free.
        EXPECT_EQ(cfg.NextAvailableCheckboxPosition(), boxes.value(0)) << c.what;
        EXPECT_EQ(cfg.NextAvailableFieldPosition(), slots_.value(0)) << c.what;
    }
}

TEST(Layout, FullGridLeavesNothing)
{
    clsProjectConfiguration cfg;
    int i = 0;
    for (const QString& s : allFieldSlots())
        add(cfg, field(QString("F%1").arg(++i), FieldTypes::Text, s));
    EXPECT_EQ(cfg.NextAvailableFieldPosition(), "");
    EXPECT_EQ(cfg.NextAvailableCheckboxPosition(), "");
    EXPECT_EQ(cfg.AvailableCheckboxPositions()->Count(), 0);
}

TEST(Layout, EightCheckboxesLeaveQuartersButNoFieldSlot)
{
    // Fields on rows 1-4 and four half rows; a checkbox on one quarter of each other half row.
    clsProjectConfiguration cfg = build({{"a", "Text", "1", 0}, {"b", "Text", "2", 0}, {"c", "Text", "3", 0},
                                         {"d", "Text", "4", 0}, {"e", "Text", "5A", 0}, {"f", "Text", "5C", 0},
                                         {"g", "Text", "6A", 0}, {"h", "Text", "6C", 0}});
    // Each half row of rows 7 to 10 gets one checkbox. Of 24 quarters, fields take 8 and
    // checkboxes 8, which leaves 8 quarters but no undivided half row.
    const char* boxes[] = {"7A", "7C", "8B", "8D", "9A", "9D", "10B", "10C"};
    int i = 0;
    for (const char* b : boxes)
        add(cfg, field(QString("C%1").arg(++i), FieldTypes::Checkbox, b));
    EXPECT_EQ(cfg.NextAvailableFieldPosition(), "");
    EXPECT_EQ(cfg.AvailableCheckboxPositions()->values(),
              QStringList({"7B", "7D", "8A", "8C", "9B", "9C", "10A", "10D"}));
    EXPECT_EQ(cfg.NumberOfActiveCheckboxFields(), 8);
}

TEST(Layout, CountsAndTests)
{
    clsProjectConfiguration cfg;
    for (int i = 0; i < 8; ++i)
        add(cfg, field(QString("C%1").arg(i), FieldTypes::Checkbox, allCheckboxSlots().at(i)));
    add(cfg, field("Off", FieldTypes::Checkbox, {}, 1));
    auto sorted = field("Sorted", FieldTypes::Text, "1");
    sorted->IndexForSorting = 1;
    auto unsorted = field("Unsorted", FieldTypes::Text, "2");
    auto gone = field("Gone", FieldTypes::Text, {}, 1);
    gone->IndexForSorting = 1;
    add(cfg, sorted);
    add(cfg, unsorted);
    add(cfg, gone);
    EXPECT_EQ(cfg.NumberOfActiveCheckboxFields(), 8);

    // The first three characters are skipped whatever they are, so XYZSorted finds Sorted. The
    // rest must match with its case, and an empty rest matches no field.
    struct IndexCase { const char* index; bool want; } indexes[] = {
        {"IdxSorted", true}, {"XYZSorted", true}, {"Idxsorted", false}, {"IdxUnsorted", false},
        {"IdxGone", false}, {"Idx", false}, {"", false},
    };
    for (const auto& c : indexes)
        EXPECT_EQ(cfg.IndexIsActive(QString::fromLatin1(c.index)), c.want) << c.index;

    // IsField ignores case in the name but not in the type, and also finds deactivated fields.
    EXPECT_TRUE(cfg.IsField("sorted", "Text"));
    EXPECT_TRUE(cfg.IsField("Gone", "Text"));
    EXPECT_FALSE(cfg.IsField("Sorted", "text"));
    EXPECT_FALSE(cfg.IsField("Missing", "Text"));
    EXPECT_TRUE(cfg.IsField("Off", "Checkbox"));
}

// Sets up a parent with three choices and a subchoice field in step with it. ParentChoices and
// Subchoices use the same keys: for each parent choice one entry, and one list holding, for
// example, red-1. The configuration shares both fields, so a test can change them after they were
// added.
class Subchoices : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = field("Colour", FieldTypes::TextChoiceRestricted, "1");
        parent->Choices = list({"red", "green", "blue"});
        sub = field("Shade", FieldTypes::SubchoiceRestricted, "2");
        sub->ParentField = "Colour";
        for (const char* choice : {"red", "green", "blue"}) {
            sub->ParentChoices.Add(std::make_shared<clsString>(choice), QString(choice));
            sub->Subchoices.Add(list({QString(choice) + "-1"}), QString(choice));
        }
        add(cfg, parent);
        add(cfg, sub);
    }

    QStringList parentChoices() const
    {
        QStringList out;
        for (const auto& c : sub->ParentChoices)
            out << c->Value;
        return out;
    }

    clsProjectConfiguration cfg;
    std::shared_ptr<clsCustomFieldDefinition> parent, sub;
};

TEST_F(Subchoices, RemovedAddedAndRecasedChoices)
{
    parent->Choices = list({"blue", "Red", "yellow"});
    cfg.SynchronizeSubchoiceFields();
    // Only blue matches exactly and stays; Red and yellow are appended after it in the parent's
    // order.
    EXPECT_EQ(parentChoices(), QStringList({"blue", "Red", "yellow"}));
    EXPECT_EQ(sub->Subchoices.Count(), 3);
    EXPECT_EQ(sub->Subchoices.Item("blue")->DelimitedList(), "blue-1;");
    // "red" recased: dropped with its list and appended empty.
    EXPECT_EQ(sub->Subchoices.Item("Red")->Count(), 0);
    EXPECT_EQ(sub->Subchoices.Item("yellow")->Count(), 0);
    EXPECT_FALSE(sub->Subchoices.Exists("green"));
}

TEST_F(Subchoices, DeactivatedSubchoiceFieldsAreKeptInStep)
{
    sub->Deactivated = 1;
    parent->Choices = list({"green"});
    cfg.SynchronizeSubchoiceFields();
    EXPECT_EQ(parentChoices(), QStringList({"green"}));
}

TEST_F(Subchoices, MissingParentFailsWithBothTags)
{
    auto later = field("Later", FieldTypes::SubchoiceUnrestricted, "3");
    later->ParentField = "Colour";
    sub->ParentField = "NoSuchField";
    add(cfg, later);
    // Gives Later something to take over, so its empty ParentChoices at the end show that the loop
    // stopped at the failing field.
    parent->Choices = list({"red"});
    try {
        cfg.SynchronizeSubchoiceFields();
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
        // The tags read from the outer method to the inner one.
        EXPECT_TRUE(e.Source.startsWith("clsProjectConfiguration:SyncronizeSubchoiceFields "
                                        "clsProjectConfiguration:SyncronizeSubchoiceField "))
            << e.Source.toStdString();
    }
    // The field after the failing one is left as it was.
    EXPECT_EQ(later->ParentChoices.Count(), 0);
}

TEST_F(Subchoices, ChoiceWithoutListFails)
{
    // Green must now be dropped, but it has no list left to drop with it, and that raises the
    // error.
    sub->Subchoices.Remove("green");
    parent->Choices = list({"red"});
    EXPECT_THROW(cfg.SynchronizeSubchoiceFields(), VanError);
}

} // namespace
