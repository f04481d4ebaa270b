/*
 * Checks the project configuration and its custom field definitions: defaults, paths derived from
 * the file read, lookups by name or label, copying, and the default values offered for new
 * reports. Most tests build a small configuration with the helpers field, add and list, then query
 * it directly without touching a file. A configuration keeps its fields in CustomFields and the
 * active ones again in ActiveCustomFields, and several tests pin which of the two a lookup
 * consults. The date tests change the process-wide default locale and must set it back.
 */
#include "ConfigFixtures.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/VanError.h"
#include "tests/support/TestHelpers.h"

#include <QDate>
#include <QLocale>

#include <QDir>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

TEST(ProjectConfiguration, NewObjectHoldsTheDefaults)
{
    clsProjectConfiguration c;
    // Each item ends in a semicolon, the last one too; PriorityString does not count an
    // unterminated item.
    EXPECT_EQ(c.PriorityList, "1 Blocking;2 Critical;3 High;4 Low;");
    EXPECT_EQ(c.WhenToAssign, 1);
    EXPECT_EQ(c.WhenToClose, 0);
    EXPECT_EQ(c.AllowWork, 0);
    EXPECT_EQ(c.PromptBeforeClose, 1);
    EXPECT_EQ(c.AllowStatusModification, 1);
    EXPECT_EQ(c.NotificationEnabled, 1);
    EXPECT_EQ(c.EmailSubject, "Problem Report $N needs your attention");
    EXPECT_EQ(c.EmailMessage, "Project: $P\r\n$N $T\r\n");
    EXPECT_EQ(c.DatabaseVersion, "Access 1.0");
    EXPECT_EQ(c.DatabaseProvider, "Microsoft.Jet.OLEDB.4.0");
}

TEST(ProjectConfiguration, PriorityStringTakesTheItemOfThatNumber)
{
    // The item is found by the number it starts with, not by its place in the list: in "3 High;1
    // Blocking;" number 1 gives the second item. When no item matches, the number itself comes
    // back as text, also for zero and negative values.
    struct Case { const char* list; qint16 n; const char* want; } cases[] = {
        {"1 Blocking;2 Critical;3 High;4 Low;", 2, "2 Critical"},
        {"1 Blocking;2 Critical;3 High;4 Low;", 5, "5"},
        {"1 Blocking;2 Critical;3 High;4 Low;", 0, "0"},
        // A list with a gap: priority 2 has no item, 3 is still found.
        {"1 Blocking;3 High;", 2, "2"},
        {"1 Blocking;3 High;", 3, "3 High"},
        // Out of order, and an item without its ";" does not count.
        {"3 High;1 Blocking;", 1, "1 Blocking"},
        {"1 Blocking;2 Critical", 2, "2"},
        {"1 Blocking;;2 Critical;", 2, "2 Critical"},
        {"", 1, "1"},
        {"Urgent;1 Blocking;", 0, "0"},
        {"1 Blocking;2 Critical;", -3, "-3"},
    };
    for (const auto& c : cases) {
        clsProjectConfiguration cfg;
        cfg.PriorityList = QString::fromLatin1(c.list);
        EXPECT_EQ(cfg.PriorityString(c.n), QString::fromLatin1(c.want)) << c.list << " " << c.n;
    }
}

TEST(ProjectConfiguration, PathsFollowTheFileRead)
{
    clsProjectConfiguration c;
    const QString dir = QDir::tempPath() + QStringLiteral("/VANTRELDB/Alpha");
    c.SetPathname(dir + QStringLiteral("/Alpha.cfg"));
    EXPECT_EQ(c.DirPath(), dir);
    EXPECT_EQ(c.Subdir(), "Alpha");
    EXPECT_EQ(c.MdbPathname(), dir + QStringLiteral("/Alpha.mdb"));
    EXPECT_EQ(c.DbPathname(), c.MdbPathname());
    // The short names for the database and configuration files join folder and file with a
    // backslash, even though the path was set with forward slashes.
    EXPECT_EQ(c.DbFilenameMdb(), "Alpha\\Alpha.mdb");
    EXPECT_EQ(c.DbFilenameCfg(), "Alpha\\Alpha.cfg");

    // Changing the provider switches DbPathname to the .mdf file at once, since it is worked out
    // on each call. MdbPathname keeps its .mdb ending whatever the provider.
    c.DatabaseProvider = DatabaseProviders::SqlServer;
    EXPECT_EQ(c.DbPathname(), dir + QStringLiteral("/Alpha.mdf"));
    EXPECT_EQ(c.MdbPathname(), dir + QStringLiteral("/Alpha.mdb"));

    clsProjectConfiguration w;
    // A path with backslashes must split into folder and name just as one with slashes does, on
    // whatever platform the test runs.
    w.SetPathname(QStringLiteral("C:\\cache\\Beta\\Beta.cfg"));
    EXPECT_EQ(w.DirPath(), "C:\\cache\\Beta");
    EXPECT_EQ(w.Subdir(), "Beta");
    EXPECT_EQ(w.DbFilenameCfg(), "Beta\\Beta.cfg");
}

TEST(ProjectConfiguration, FieldLookupsAreExactAndSkipDeactivated)
{
    clsProjectConfiguration c;
    add(c, field("Severity", FieldTypes::TextChoiceRestricted, "1", 0, "Sev"));
    // The fourth argument marks the field as deactivated. DataType still knows such a field by its
    // exact name, while IsActiveField and the label lookups pass over it.
    add(c, field("Old", FieldTypes::Date, {}, 1, "Was"));
    EXPECT_TRUE(c.IsActiveField("Severity"));
    EXPECT_FALSE(c.IsActiveField("severity"));
    EXPECT_FALSE(c.IsActiveField("Old"));
    EXPECT_EQ(c.DataType("Old"), "Date");
    EXPECT_EQ(c.DataType("Severity"), "Text");
    EXPECT_EQ(c.DataType("old"), "");
    EXPECT_EQ(c.LabelToName("Was"), "");
    EXPECT_EQ(c.LabelToName("Sev"), "Severity");
    EXPECT_EQ(c.LabelToType("Sev"), "Text Choice Restricted");
    EXPECT_EQ(c.NameToLabel("Severity"), "Sev");
    EXPECT_EQ(c.NameToLabel("Old"), "");
}

TEST(ProjectConfiguration, LabelToChoicesByFieldType)
{
    clsProjectConfiguration c;
    auto choice = field("Colour", FieldTypes::TextChoiceUnrestricted, "1", 0, "Colour");
    choice->Choices = list({"red", "green"});
    auto sub = field("Shade", FieldTypes::SubchoiceRestricted, "2", 0, "Shade");
    sub->ParentField = "Colour";
    // Parent choices and subchoice lists are paired by key: the list stored under "red" holds the
    // subchoices offered when the parent is red.
    sub->ParentChoices.Add(std::make_shared<clsString>("red"), QStringLiteral("red"));
    sub->Subchoices.Add(list({"dark", "light"}), QStringLiteral("red"));
    sub->ParentChoices.Add(std::make_shared<clsString>("green"), QStringLiteral("green"));
    sub->Subchoices.Add(list({"light", "lime"}), QStringLiteral("green"));
    auto plain = field("Note", FieldTypes::Text, "3", 0, "Note");
    // A plain text field may carry choices, but its type decides, so they are not reported.
    plain->Choices = list({"ignored"});
    add(c, choice);
    add(c, sub);
    add(c, plain);
    EXPECT_EQ(c.LabelToChoices("Colour"), "red;green;");
    // A subchoice field reports the lists of all its parents merged: "light" stands under both red
    // and green but appears once, at its first place.
    EXPECT_EQ(c.LabelToChoices("Shade"), "dark;light;lime;");
    EXPECT_EQ(c.LabelToChoices("Note"), "");
    EXPECT_EQ(c.LabelToChoices("Nothing"), "");
}

TEST(ProjectConfiguration, FieldWithTypeExistsMapsColumnTypes)
{
    clsProjectConfiguration c;
    add(c, field("N", FieldTypes::Number, "1"));
    add(c, field("D", FieldTypes::Date, "2"));
    add(c, field("T", FieldTypes::SubchoiceUnrestricted, "3"));
    add(c, field("C", FieldTypes::Checkbox, "5A"));
    add(c, field("Gone", FieldTypes::Date, {}, 1));
    // The column type found in a database is matched against the field's type. A date field
    // accepts both date column types, and a subchoice field is stored as text. A deactivated field
    // still counts as existing, since "Gone" matches, and names are compared with case, so "n"
    // does not find "N".
    struct Case { const char* name; qint16 type; bool want; } cases[] = {
        {"N", AdoType::adSingle, true},     {"N", AdoType::adVarWChar, false},
        {"D", AdoType::adDate, true},       {"D", AdoType::adDBTimeStamp, true},
        {"D", AdoType::adVarWChar, false},  {"T", AdoType::adVarWChar, true},
        {"T", AdoType::adSingle, false},    {"C", AdoType::adBoolean, true},
        {"C", AdoType::adSingle, false},    {"Gone", AdoType::adDate, true},
        {"n", AdoType::adSingle, false},    {"X", AdoType::adSingle, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.FieldWithTypeExists(QString::fromLatin1(k.name), k.type), k.want) << k.name << " " << k.type;
}

TEST(ProjectConfiguration, CopyIsDeepAndKeysActiveFieldsByName)
{
    clsProjectConfiguration src;
    src.Name = "Alpha";
    src.SetPathname("/cache/Alpha/Alpha.cfg");
    src.PriorityList = "1 A;";
    src.TemplateResolve = "Fixed by $User\r\n";
    src.WhenToClose = 6;
    src.CustomFieldsVersion = 7;
    src.Assigner = "pat";
    src.DatabaseVersion = "5.20";
    auto a = field("A", FieldTypes::TextChoiceRestricted, "1");
    a->Choices = list({"x", "y"});
    // B is deactivated, so it goes into the full list and not the active one; the copy must keep
    // that difference, with counts of 2 and 1.
    auto b = field("B", FieldTypes::Text, {}, 1);
    src.CustomFields.Add(a, a->Name);
    src.CustomFields.Add(b, b->Name);
    // The configuration dialog keys its active list by position.
    src.ActiveCustomFields.Add(a, a->Position);

    auto copy = src.Copy();
    EXPECT_EQ(copy->Name, "Alpha");
    EXPECT_EQ(copy->Subdir(), "Alpha");
    EXPECT_EQ(copy->MdbPathname(), src.MdbPathname());
    EXPECT_EQ(copy->PriorityList, "1 A;");
    EXPECT_EQ(copy->TemplateResolve, src.TemplateResolve);
    EXPECT_EQ(copy->WhenToClose, 6);
    EXPECT_EQ(copy->CustomFieldsVersion, 7);
    EXPECT_EQ(copy->Assigner, "pat");
    EXPECT_EQ(copy->DatabaseVersion, "5.20");
    ASSERT_EQ(copy->CustomFields.Count(), 2);
    ASSERT_EQ(copy->ActiveCustomFields.Count(), 1);
    // The source keyed this field "1", its position. The copy rebuilds the active list under the
    // field name, so the old key is gone.
    EXPECT_TRUE(copy->ActiveCustomFields.Exists("A"));
    EXPECT_FALSE(copy->ActiveCustomFields.Exists("1"));
    // The active list holds the copy's own objects.
    EXPECT_EQ(copy->ActiveCustomFields.Item("A").get(), copy->CustomFields.Item("A").get());
    EXPECT_NE(copy->CustomFields.Item("A").get(), a.get());

    // Changing the label and the choices of the copied field must leave the source field as it
    // was, which proves that the nested choice list was duplicated too and not shared.
    copy->CustomFields.Item("A")->Label = "changed";
    copy->CustomFields.Item("A")->Choices->Add("z");
    EXPECT_EQ(a->Label, "A label");
    EXPECT_EQ(a->Choices->DelimitedList(), "x;y;");
}

TEST(CustomFieldDefinition, IsEnabledReadsThePlaceOfEachTransaction)
{
    clsCustomFieldDefinition f;
    // A mask has twelve places: eight letters, two blanks, then two more letters. A transaction
    // counts as enabled when its own letter stands at its own place.
    f.TransactionsEnabled = "OAPIRVFC  AM";
    for (qint16 code = 1; code <= 10; ++code)
        EXPECT_TRUE(f.IsEnabled(code)) << code;
    EXPECT_FALSE(f.IsEnabled(0));
    EXPECT_FALSE(f.IsEnabled(11));

    // One letter at a time: code -> its place in the mask.
    struct Case { qint16 code; int place; } cases[] = {
        {1, 1}, {2, 2}, {7, 3}, {3, 4}, {4, 5}, {6, 6}, {5, 7}, {8, 8}, {10, 11}, {9, 12},
    };
    for (const auto& c : cases) {
        // Dots fill the places that are switched off; places 9 and 10 are blanks, as in the full
        // mask.
        QString mask(12, u'.');
        mask[8] = mask[9] = u' ';
        mask[c.place - 1] = QStringLiteral("OAPIRVFC  AM").at(c.place - 1);
        f.TransactionsEnabled = mask;
        for (qint16 code = 1; code <= 10; ++code)
            EXPECT_EQ(f.IsEnabled(code), code == c.code) << "mask " << mask.toStdString() << " code " << code;
    }
    // Lower-case letters do not enable anything.
    f.TransactionsEnabled = "oapirvfc  am";
    EXPECT_FALSE(f.IsEnabled(1));
    // This mask is one character short. Code 10 is read at place 11 and still works; code 9 needs
    // place 12, beyond the end, and counts as disabled.
    f.TransactionsEnabled = "OAPIRVFC  A";
    EXPECT_TRUE(f.IsEnabled(10));
    EXPECT_FALSE(f.IsEnabled(9));
}

TEST(CustomFieldDefinition, MakeDefaultValue)
{
    const double today = DateTime::Today();
    // For a date field the value is an offset in days from today, and text that is no number
    // counts as zero, so "soon" gives today. An offset of 2000000 days, roughly 5476 years ahead,
    // can still be held, while 9999999 cannot and gives an empty default. "(none)" is empty for
    // dates and numbers alike. A text field takes "+1" literally, as offsets mean something for
    // dates alone.
    struct Case { const char* type; const char* value; QString want; } cases[] = {
        {"Date", "+0", DateTime::DateString(today)},
        {"Date", "-1", DateTime::DateString(today - 1)},
        {"Date", "+7", DateTime::DateString(today + 7)},
        {"Date", "soon", DateTime::DateString(today)},
        // Stored before it was checked: a date that cannot be held gives no default.
        {"Date", "+99999999999", ""},
        {"Date", "+9999999", ""},
        {"Date", "-9999999", ""},
        {"Date", "1e999", ""},
        {"Date", "+2000000", DateTime::DateString(today + 2000000)},
        {"Date", "(none)", ""},
        {"Date", "", ""},
        {"Text", "+1", "+1"},
        {"Text Choice Restricted", "High", "High"},
        {"Number", "(none)", ""},
        {"Checkbox", "1", "1"},
    };
    for (const auto& c : cases) {
        auto f = field("F", QString::fromLatin1(c.type));
        f->DefaultValue = QString::fromLatin1(c.value);
        EXPECT_EQ(f->MakeDefaultValue(), c.want) << c.type << " " << c.value;
    }
    // The month in a default date follows the default locale, so it is fixed to English before
    // comparing with the dd-MMM-yyyy form.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto d = field("D", FieldTypes::Date);
    d->DefaultValue = "+0";
    EXPECT_EQ(d->MakeDefaultValue(), QDate::currentDate().toString("dd-MMM-yyyy"));
    // Where the code page lacks the regional month, the default date goes into
    // the report window's box with the English one and reads back at Save.
    for (const char* locale : {"he_IL", "ja_JP", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const QString value = d->MakeDefaultValue();
        EXPECT_TRUE(Codec::Holds(value)) << locale << ' ' << value.toStdString();
        double read = 0;
        EXPECT_TRUE(DateTime::TryParseRegionalDate(value, read, true)) << locale << ' ' << value.toStdString();
        // The text must read back as the very same day, not merely parse.
        EXPECT_EQ(read, DateTime::Today()) << locale;
    }
    // The default locale belongs to the whole process; left at the last one in the loop, it would
    // change the dates of tests that run later.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(CustomFieldDefinition, CombinedSubchoicesMergesInOrder)
{
    clsCustomFieldDefinition f;
    // With no subchoices the result is an empty list rather than null, so callers can count it
    // without a check.
    EXPECT_EQ(f.CombinedSubchoices()->Count(), 0);
    f.Subchoices.Add(list({"a", "b"}), QStringLiteral("one"));
    f.Subchoices.Add(list({"b", "c"}), QStringLiteral("two"));
    EXPECT_EQ(f.CombinedSubchoices()->DelimitedList(), "a;b;c;");
}

TEST(CustomFieldDefinition, CopyDuplicatesListsAndNeedsEverySubchoiceList)
{
    auto f = field("Shade", FieldTypes::SubchoiceRestricted, "5A");
    f->ParentField = "Colour";
    f->TransactionsEnabled = "OA..R...  AM";
    f->Length = 12;
    f->IndexForSorting = 1;
    f->ParentChoices.Add(std::make_shared<clsString>("red"), QStringLiteral("red"));
    f->Subchoices.Add(list({"dark"}), QStringLiteral("red"));
    f->Subchoices.Add(list({"stray"}), QStringLiteral("orphan")); // no parent choice: not copied

    auto c = f->Copy();
    EXPECT_EQ(c->ParentField, "Colour");
    EXPECT_EQ(c->TransactionsEnabled, "OA..R...  AM");
    EXPECT_EQ(c->Length, 12);
    EXPECT_EQ(c->IndexForSorting, 1);
    EXPECT_EQ(c->Subchoices.Count(), 1);
    // The nested lists and parent values are changed in the copy, and the original is read
    // afterwards to show that neither is shared.
    c->Subchoices.Item("red")->Add("light");
    c->ParentChoices.Item("red")->Value = "RED";
    EXPECT_EQ(f->Subchoices.Item("red")->DelimitedList(), "dark;");
    EXPECT_EQ(f->ParentChoices.Item("red")->Value, "red");

    // A parent choice without a subchoice list under the same key makes Copy raise an error whose
    // source names the method. The reverse case above, a list without a parent choice, is dropped
    // silently.
    f->ParentChoices.Add(std::make_shared<clsString>("blue"), QStringLiteral("blue"));
    QString source;
    EXPECT_EQ(errorOf([&] { f->Copy(); }, &source), VbErr::InvalidProcedureCall);
    EXPECT_TRUE(source.startsWith("clsCustomFieldDefinition:Copy ")) << source.toStdString();
}

TEST(CustomFieldDefinition, DataTypeFollowsFieldType)
{
    // Choice and subchoice fields are all held as text, restricted or not; number, date and
    // checkbox keep a data type of their own.
    struct Case { const char* type; const char* want; } cases[] = {
        {"Number", "Number"}, {"Date", "Date"}, {"Text", "Text"}, {"Text Choice Restricted", "Text"},
        {"Text Choice Unrestricted", "Text"}, {"Subchoice Restricted", "Text"},
        {"Subchoice Unrestricted", "Text"}, {"Checkbox", "Checkbox"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldTypes::DataTypeOf(QString::fromLatin1(c.type)), QString::fromLatin1(c.want));
}

} // namespace
