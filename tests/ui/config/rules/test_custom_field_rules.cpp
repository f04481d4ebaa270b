// The custom fields tab and the custom-field dialog without their windows:
// the fifteen checks of OK in order, the definition written, the types and
// slots offered, and deactivating, reactivating and deleting fields.
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/Collection.h"
#include "core/clsString.h"
#include "model/config/clsProjectConfiguration.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/Texts.h"
#include "ui/config/rules/CustomFieldsTab.h"
#include "ui/config/rules/FieldDialogRules.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace FieldDialog;
using fixtures::add;
using fixtures::field;

namespace {

// A Text field that passes every check.
Input validText()
{
    Input in;
    in.Add = true;
    in.Name = "Severity";
    in.Label = "Severity";
    in.Type = text(4237);
    in.Width = "18";
    in.Position = "1";
    // NoDefaultText() and an empty string are different defaults: in the table below a number
    // field passes with the first and fails check 15 with the second.
    in.Default = NoDefaultText();
    // The used names come as one string with ";" after each name. "Severity" is not among them, so
    // check 4 lets the unchanged input through, while "Old" is there for the row that tries "old".
    in.UsedFieldNames = "Area;Old;";
    return in;
}

// Each row starts from a fresh validText(), spoils one or two things in it and compares the
// finding of Field_Is_Valid with the row. A row that needs more than one change sets up the
// earlier checks to pass, so that the check under test is the one reached. Where two checks would
// fail, the expected number shows which is reported.
TEST(FieldIsValid, EveryCheckInItsOrder)
{
    struct Case {
        const char* what;
        // Gets the input by reference and changes it in place; the loop passes the same object on
        // to Field_Is_Valid.
        std::function<void(Input&)> change;
        // 0 means the input must pass. The loop then skips the remaining columns, so their zeros
        // and empty lists are not compared.
        int check;
        // The number of the message text. 0 beside a failing check means the message has no
        // number, and the finding must carry its words in FixedText instead.
        qint32 text;
        // Placeholder and replacement in turn, so "$FieldName", "details" puts the name into the
        // message. The comparison is exact: the reserved name is reported as typed but without its
        // outer blanks, " Assigned to " as "Assigned to".
        QStringList pairs;
        qint32 title;
        int icon;
    } cases[] = {
        {"valid", [](Input&) {}, 0, 0, {}, 0, 0},
        {"blank name", [](Input& i) { i.Name = "   "; }, 1, 4215, {}, 4214, Vb::vbCritical},
        {"reserved name in lower case", [](Input& i) { i.Name = "details"; }, 2, 4222, {"$FieldName", "details"}, 4223,
         Vb::vbCritical},
        {"reserved name with its blank", [](Input& i) { i.Name = " Assigned to "; }, 2, 4222,
         {"$FieldName", "Assigned to"}, 4223, Vb::vbCritical},
        {"only begins like a reserved name", [](Input& i) { i.Name = "Detail"; }, 0, 0, {}, 0, 0},
        {"a column of the status table", [](Input& i) { i.Name = "status abbreviation"; }, 2, 4222,
         {"$FieldName", "status abbreviation"}, 4223, Vb::vbCritical},
        {"a column of the transactions table", [](Input& i) { i.Name = "Modifier"; }, 2, 4222,
         {"$FieldName", "Modifier"}, 4223, Vb::vbCritical},
        {"a column of the hyperlinks table, in Modify too",
         [](Input& i) {
             i.Name = "URL";
             i.Add = false;
         },
         2, 4222, {"$FieldName", "URL"}, 4223, Vb::vbCritical},
        {"full stop", [](Input& i) { i.Name = "Found.In"; }, 3, 4224, {"$InvalidCharacter", "."}, 4225, Vb::vbCritical},
        {"apostrophe", [](Input& i) { i.Name = "O'Neil"; }, 3, 4224, {"$InvalidCharacter", "'"}, 4225, Vb::vbCritical},
        {"bracket", [](Input& i) { i.Name = "a]b"; }, 3, 4224, {"$InvalidCharacter", "]"}, 4225, Vb::vbCritical},
        // Lost on the way back: in a saved report's line, in a view file.
        {"greater-than sign", [](Input& i) { i.Name = "a>b"; }, 3, 4224, {"$InvalidCharacter", ">"}, 4225,
         Vb::vbCritical},
        {"semicolon, set from code", [](Input& i) { i.Name = "a;b"; }, 3, 4224, {"$InvalidCharacter", ";"}, 4225,
         Vb::vbCritical},
        // Lost in the cached database: its driver drops the quotes of a column's name.
        {"double quote", [](Input& i) { i.Name = "a\"b"; }, 3, 4224, {"$InvalidCharacter", "\""}, 4225,
         Vb::vbCritical},
        {"equals sign, less-than sign and ampersand are carried", [](Input& i) { i.Name = "a=<&b"; }, 0, 0, {}, 0, 0},
        {"control character", [](Input& i) { i.Name = "a\tb"; }, 3, 4224, {"$InvalidCharacter", "Chr(9)"}, 4225,
         Vb::vbCritical},
        {"a deactivated field's name in another case", [](Input& i) { i.Name = "old"; }, 4, 4226, {"$FieldName", "old"},
         4227, Vb::vbCritical},
        {"Modify does not look at used names",
         [](Input& i) {
             // In Modify the field's own name may stand in the list, as "Severity;" does here. If
             // check 4 ran in this mode, a field that keeps its name would collide with itself.
             i.Add = false;
             i.UsedFieldNames = "Severity;";
         },
         0, 0, {}, 0, 0},
        {"empty label", [](Input& i) { i.Label = ""; }, 5, 4217, {}, 4214, Vb::vbCritical},
        // Label and default are lines of the configuration file.
        {"label with a pasted line", [](Input& i) { i.Label = "Found\r\n  position=9A"; }, 16, 10100,
         {"$BoxName", "Label"}, 4214, Vb::vbExclamation},
        {"label with a line feed", [](Input& i) { i.Label = "Found\n"; }, 16, 10100, {"$BoxName", "Label"}, 4214,
         Vb::vbExclamation},
        {"text default with a carriage return", [](Input& i) { i.Default = "none\rchoices=x"; }, 17, 10100,
         {"$BoxName", "Default value"}, 4214, Vb::vbExclamation},
        {"choice default with a line break",
         [](Input& i) {
             // The list holds "abc", so the default differs from a real choice by the line feed
             // alone. The finding must be the line break, 17, and not check 10 for a default
             // missing from the list.
             i.Type = text(4238);
             i.Choices = {"abc"};
             i.Default = "abc\n";
         },
         17, 10100, {"$BoxName", "Default value"}, 4214, Vb::vbExclamation},
        {"blank label is a label", [](Input& i) { i.Label = " "; }, 0, 0, {}, 0, 0},
        {"no type", [](Input& i) { i.Type = ""; }, 6, 4216, {}, 4214, Vb::vbCritical},
        {"no width", [](Input& i) { i.Width = ""; }, 7, 4218, {}, 4214, Vb::vbCritical},
        {"choice field without choices", [](Input& i) { i.Type = text(4238); }, 9, 4219, {}, 4214, Vb::vbCritical},
        {"choice default not a choice",
         [](Input& i) {
             // The default is compared with the choices by exact letter case: "ABC" is not "abc",
             // even for this unrestricted type. Dropping repeated choices, tested further down,
             // does ignore case.
             i.Type = text(4239);
             i.Choices = {"abc", "abd"};
             i.Default = "ABC";
         },
         10, 4220, {"$DefaultFieldValue", "ABC"}, 4214, Vb::vbCritical},
        {"choice default among choices with blanks",
         [](Input& i) {
             // Blanks around a choice do not count when the default is looked up, so "abc" is
             // found in " abc ".
             i.Type = text(4238);
             i.Choices = {" abc "};
             i.Default = "abc";
         },
         0, 0, {}, 0, 0},
        {"choice with empty default",
         [](Input& i) {
             // An empty default is accepted for a choice field without being looked up in the
             // list. A number field with an empty default fails check 15.
             i.Type = text(4238);
             i.Choices = {"abc"};
             i.Default = "";
         },
         0, 0, {}, 0, 0},
        {"date default with a point", [](Input& i) { i.Type = text(4236), i.Default = "1.5"; }, 11, 4221, {}, 4214,
         Vb::vbCritical},
        {"date default a word", [](Input& i) { i.Type = text(4236), i.Default = "soon"; }, 11, 4221, {}, 4214,
         Vb::vbCritical},
        {"date default a lone sign", [](Input& i) { i.Type = text(4236), i.Default = "+"; }, 0, 0, {}, 0, 0},
        // The date a day count gives must be one the program can hold.
        {"date default far in the future", [](Input& i) { i.Type = text(4236), i.Default = "+99999999999"; }, 11, 4221,
         {}, 4214, Vb::vbCritical},
        {"date default past the year 9999", [](Input& i) { i.Type = text(4236), i.Default = "+9999999"; }, 11, 4221, {},
         4214, Vb::vbCritical},
        {"date default before the year 100", [](Input& i) { i.Type = text(4236), i.Default = "-9999999"; }, 11, 4221,
         {}, 4214, Vb::vbCritical},
        {"date default too large to read", [](Input& i) { i.Type = text(4236), i.Default = QString(400, u'9'); }, 11,
         4221, {}, 4214, Vb::vbCritical},
        {"date default far off but held", [](Input& i) { i.Type = text(4236), i.Default = "+2000000"; }, 0, 0, {}, 0, 0},
        {"date default long ago but held", [](Input& i) { i.Type = text(4236), i.Default = "-600000"; }, 0, 0, {}, 0, 0},
        {"no position", [](Input& i) { i.Position = ""; }, 12, 4248, {}, 4200, Vb::vbExclamation},
        {"a deactivated field has no position",
         [](Input& i) {
             // With FieldDeactivated set, the empty position that fails check 12 in the row "no
             // position" is accepted.
             i.Position = "";
             i.FieldDeactivated = 1;
         },
         0, 0, {}, 0, 0},
        {"a ninth check box",
         [](Input& i) {
             // Width and position are given values that suit a check box, so that nothing before
             // check 13 fails. Eight active boxes are the limit: the count is taken before this
             // one is added.
             i.Type = text(4242);
             i.Width = NotApplicableText();
             i.Position = "5A";
             i.ActiveCheckboxes = 8;
         },
         13, 4249, {"$Checkboxes", "8"}, 4200, Vb::vbExclamation},
        {"modifying one of eight check boxes",
         [](Input& i) {
             // The same input as the row above except for Add. The field being modified is already
             // one of the eight, so the limit must not refuse it.
             i.Add = false;
             i.Type = text(4242);
             i.Width = NotApplicableText();
             i.Position = "5A";
             i.ActiveCheckboxes = 8;
         },
         0, 0, {}, 0, 0},
        {"subchoice without parent", [](Input& i) { i.Type = text(4240), i.ParentField = ""; }, 14, 0, {}, 4214,
         Vb::vbExclamation},
        {"number default with a plus", [](Input& i) { i.Type = text(4235), i.Default = "+5"; }, 15, 0, {}, 4214,
         Vb::vbExclamation},
        {"number default with a leading zero", [](Input& i) { i.Type = text(4235), i.Default = "05"; }, 15, 0, {}, 4214,
         Vb::vbExclamation},
        {"number default with an exponent", [](Input& i) { i.Type = text(4235), i.Default = "1e3"; }, 15, 0, {}, 4214,
         Vb::vbExclamation},
        {"number default with a blank", [](Input& i) { i.Type = text(4235), i.Default = " 5"; }, 15, 0, {}, 4214,
         Vb::vbExclamation},
        {"number default too large to hold", [](Input& i) { i.Type = text(4235), i.Default = "1e999"; }, 15, 0, {}, 4214,
         Vb::vbExclamation},
        {"number with an empty default", [](Input& i) { i.Type = text(4235), i.Default = ""; }, 15, 0, {}, 4214,
         Vb::vbExclamation},
        {"negative number default", [](Input& i) { i.Type = text(4235), i.Default = "-3"; }, 0, 0, {}, 0, 0},
        {"number without default", [](Input& i) { i.Type = text(4235); }, 0, 0, {}, 0, 0},
        // The first failing check is the one reported.
        {"name and label both wrong",
         [](Input& i) {
             i.Name = "";
             i.Label = "";
         },
         1, 4215, {}, 4214, Vb::vbCritical},
        {"position and parent both missing",
         [](Input& i) {
             // This subchoice type has no parent field, which would fail check 14, but the missing
             // position is check 12 and is reported first.
             i.Type = text(4241);
             i.Position = "";
         },
         12, 4248, {}, 4200, Vb::vbExclamation},
    };
    for (const auto& c : cases) {
        Input in = validText();
        // Field_Is_Valid also corrects its input, so each row needs an Input of its own; a shared
        // one would carry changes into the next row.
        c.change(in);
        const auto f = Field_Is_Valid(in);
        if (c.check == 0) {
            EXPECT_FALSE(f) << c.what << " failed check " << (f ? f->Check : 0);
            // There is no finding to look at here, and the lines below dereference f.
            continue;
        }
        // A fatal assertion, because the next lines read through f. When it fails the test ends,
        // and the rows after this one are not tried.
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->Check, c.check) << c.what;
        EXPECT_EQ(f->Text, c.text) << c.what;
        EXPECT_EQ(f->Pairs, c.pairs) << c.what;
        EXPECT_EQ(f->Title, c.title) << c.what;
        EXPECT_EQ(f->Icon, c.icon) << c.what;
        if (c.text == 0) {
            EXPECT_FALSE(f->FixedText.isEmpty()) << c.what;
        }
    }
}

// A name is a used one exactly when the project's collection of fields would
// hold it under the same key, whatever the user's locale: under Turkish rules
// too "REGRESSION" is "Regression" (no error 457 after the check passed).
TEST(FieldIsValid, UsedNamesCompareAsTheFieldKeysInEveryLocale)
{
    // Spellings that differ in plain letter case, two with the dotted and dotless i that Turkish
    // case rules treat differently, a mere prefix, and a name that is not in the list at all.
    const char* names[] = {"REGRESSION", "regression", "Regression", "REGRESSİON", "regressıon", "Regress", "Area"};
    for (const char* locale : {"en_US", "tr_TR", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // Filled anew after each change of locale, so both adding the key and looking it up happen
        // under the locale being tried.
        Collection<bool> fields;
        fields.Add(true, QStringLiteral("Regression"));
        for (const char* name : names) {
            Input in = validText();
            in.Name = QString::fromUtf8(name);
            in.UsedFieldNames = "Regression;";
            const auto f = Field_Is_Valid(in);
            // The expected answer is not written out but taken from the collection. For "Regress"
            // both sides must be false; for "REGRESSION" both must be true. If the check and the
            // keys ever fold case differently, the two sides part here.
            EXPECT_EQ(f && f->Check == 4 && f->Text == 4226, fields.Exists(in.Name)) << locale << ' ' << name;
        }
    }
    // The default locale belongs to the whole process, so it is put back before other tests run.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Input in = validText();
    in.Name = "REGRESSION";
    in.UsedFieldNames = "Regression;";
    // The Turkish locale is in force for the one call alone. It is reset before ASSERT_TRUE, since
    // a failing assertion leaves the test at once and would skip a reset placed after it.
    QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
    const auto f = Field_Is_Valid(in);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Text, 4226);
}

// Field_Is_Valid writes its corrections into the Input it is given and does not take them back
// when it then reports a finding. A caller therefore has to go on with the changed values.
TEST(FieldIsValid, CorrectionsStandEvenWhenALaterCheckFails)
{
    Input in = validText();
    in.Name = "  Area2  ";
    in.Type = text(4238);
    // A choice field's width of "2" comes back as "4". The missing choices fail check 9 only after
    // that, so the new width is already in place.
    in.Width = "2";
    const auto f = Field_Is_Valid(in);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Check, 9);
    EXPECT_EQ(in.Name, "Area2");
    EXPECT_EQ(in.Width, "4");

    Input date = validText();
    date.Type = text(4236);
    // The blanks go, but no sign is added yet: the result is "5", not "+5". WriteDefinition adds
    // the plus when it stores a date default.
    date.Default = "  5  ";
    EXPECT_FALSE(Field_Is_Valid(date));
    EXPECT_EQ(date.Default, "5");

    Input blank = validText();
    // Trimming comes before the test for an empty name, so even the very first check leaves its
    // correction behind.
    blank.Name = "   ";
    Field_Is_Valid(blank);
    EXPECT_EQ(blank.Name, "");
}

// A choice list holding a value twice (letter case ignored) keeps its first:
// the stored list holds each value once, and OK writes it without an error.
TEST(FieldIsValid, RepeatedChoicesAreDroppedOnOk)
{
    // The first spelling wins, so "ABCD" goes and "abcd" stays. A trailing blank makes a different
    // value here: "abcd " is kept beside "abcd".
    EXPECT_EQ(DistinctChoices({"abc", "abcd", "abc", "ABCD", "abcd ", "e"}), (QStringList{"abc", "abcd", "abcd ", "e"}));
    EXPECT_EQ(DistinctChoices({}), QStringList{});

    for (const qint32 type : {4238, 4239}) {
        Input in = validText();
        in.Type = text(type);
        in.Choices = {"abc", "abc", "abcd", "ABCD", "abcde", "abcdef", "abcdef"};
        // The empty position fails check 12, which comes after the repeated choices are dropped.
        // The same Input is used again below with a position, so the second call starts from the
        // list already shortened.
        in.Position = "";
        ASSERT_TRUE(Field_Is_Valid(in)) << "a later check fails";
        EXPECT_EQ(in.Choices, (QStringList{"abc", "abcd", "abcde", "abcdef"})) << "the correction stands";
        in.Position = "4";
        EXPECT_FALSE(Field_Is_Valid(in));
        clsCustomFieldDefinition f;
        EXPECT_EQ(errorOf([&] { WriteDefinition(in, false, false, NewFieldTransactions(), {}, {}, f); }), 0);
        // Each entry in the delimited list is followed by ";", the last one too.
        EXPECT_EQ(f.Choices->DelimitedList(), "abc;abcd;abcde;abcdef;");
    }

    // Other types keep the list as it is: it is not theirs to store.
    Input sub = validText();
    sub.Type = text(4240);
    sub.Choices = {"x", "X"};
    // The finding is not looked at, as this input names no parent field; what matters is that both
    // "x" and "X" are still in the list.
    Field_Is_Valid(sub);
    EXPECT_EQ(sub.Choices, (QStringList{"x", "X"}));
}

// WriteDefinition is called here without Field_Is_Valid before it, so what is compared is its own
// conversion alone. A date's "7" is stored as "+7" while a text field's "7" stays as it is, and a
// default that does not apply is stored as empty.
TEST(FieldDefinition, WhatOkWrites)
{
    struct Case {
        QString type;
        QString def;
        QString stored;
    } dates[] = {
        {text(4236), "7", "+7"},     {text(4236), "-3", "-3"},    {text(4236), "+0", "+0"},
        {text(4236), "", ""},        {text(4236), NoDefaultText(), "(none)"},
        {text(4237), "7", "7"},      {text(4242), NotApplicableText(), ""},
    };
    for (const auto& c : dates) {
        Input in = validText();
        in.Type = c.type;
        in.Default = c.def;
        clsCustomFieldDefinition f;
        WriteDefinition(in, false, false, NewFieldTransactions(), {}, {}, f);
        EXPECT_EQ(f.DefaultValue, c.stored) << c.def.toStdString();
    }

    Input in = validText();
    in.Type = text(4239);
    in.Choices = {"alpha", "Beta", "gamma"};
    in.Width = "12";
    clsCustomFieldDefinition f;
    // Leftovers that the write must clear: adding makes the field active, and a type that is not a
    // subchoice has no parent field.
    f.Deactivated = 1;
    f.ParentField = "Old";
    TransactionStates all;
    all.fill(true);
    WriteDefinition(in, true, true, all, {}, {}, f);
    EXPECT_EQ(f.FieldType, "Text Choice Unrestricted");
    EXPECT_EQ(f.DataType, "Text");
    EXPECT_EQ(f.Length, 12);
    EXPECT_EQ(f.Choices->DelimitedList(), "alpha;Beta;gamma;");
    EXPECT_EQ(f.ParentField, "");
    // The mask has twelve places: a letter for a state that is on, a full stop for one that is
    // off. The ninth and tenth are blanks even when all states are on.
    EXPECT_EQ(f.TransactionsEnabled, "OAPIRVFC  AM");
    EXPECT_EQ(f.EntryRequired, 1);
    EXPECT_EQ(f.IndexForSorting, 1);
    EXPECT_EQ(f.Deactivated, 0) << "Add";

    // The same definition is written again, now as a check box in Modify. The three choices and
    // the length 12 of the write before must be gone, while Deactivated must keep the 1 set here.
    in.Add = false;
    f.Deactivated = 1;
    in.Type = text(4242);
    in.Width = NotApplicableText();
    WriteDefinition(in, false, false, NewFieldTransactions(), {}, {}, f);
    EXPECT_EQ(f.DataType, "Checkbox");
    EXPECT_EQ(f.Length, 0);
    EXPECT_EQ(f.Choices->Count(), 0);
    EXPECT_EQ(f.TransactionsEnabled, "O.......  .M");
    EXPECT_EQ(f.Deactivated, 1) << "Modify leaves it";

    // The two collections belong together by key: the parent choice "hw" and its list of
    // subchoices are both stored under "hw".
    Collection<std::shared_ptr<clsString>> parents;
    Collection<std::shared_ptr<clsStringList>> subs;
    parents.Add(std::make_shared<clsString>("hw"), "hw");
    subs.Add(fixtures::list({"disk", "fan"}), "hw");
    in.Type = text(4240);
    in.ParentField = "Area";
    in.Width = "18";
    WriteDefinition(in, false, false, NewFieldTransactions(), parents, subs, f);
    EXPECT_EQ(f.DataType, "Text");
    EXPECT_EQ(f.ParentField, "Area");
    // Ends the test if the parent choice is missing, before the subchoices are fetched under its
    // key.
    ASSERT_EQ(f.ParentChoices.Count(), 1);
    EXPECT_EQ(f.Subchoices.Item("hw")->DelimitedList(), "disk;fan;");
}

TEST(FieldDialogOffers, TypesForModify)
{
    clsProjectConfiguration c;
    add(c, field("Area", FieldTypes::TextChoiceRestricted, "1"));
    add(c, field("Part", FieldTypes::SubchoiceRestricted, "2"));
    add(c, field("Kind", FieldTypes::TextChoiceUnrestricted, "3"));
    // A deactivated child of "Kind" without a position. It still limits the types offered for
    // "Kind".
    add(c, field("Gone", FieldTypes::SubchoiceUnrestricted, "", 1));
    c.CustomFields.Item("Part")->ParentField = "Area";
    c.CustomFields.Item("Gone")->ParentField = "Kind";
    const QStringList textTypes{"Text", "Text Choice Restricted", "Text Choice Unrestricted", "Subchoice Restricted",
                                "Subchoice Unrestricted"};
    // A field that other fields name as their parent may change between these two types but not to
    // one without a choice list of its own.
    const QStringList choiceTypes{"Text Choice Restricted", "Text Choice Unrestricted"};
    struct Case {
        QString type;
        QString name;
        QStringList offered;
    } cases[] = {
        {FieldTypes::TextChoiceRestricted, "Area", choiceTypes},
        {FieldTypes::TextChoiceUnrestricted, "Kind", choiceTypes}, // a deactivated child counts
        {FieldTypes::TextChoiceRestricted, "Lone", textTypes},
        {FieldTypes::Text, "T", textTypes},
        {FieldTypes::SubchoiceRestricted, "Part", textTypes},
        {FieldTypes::Date, "D", {"Date"}},
        {FieldTypes::Number, "N", {"Number"}},
        {FieldTypes::Checkbox, "C", {"Checkbox"}},
        {"Picture", "P", AllTypes()},
    };
    for (const auto& cs : cases) {
        // The field is built afresh and is not the one held in c, so its children are found
        // through its name. "Lone" and "T" are not in c and have none. "Picture" is not a known
        // type, and all types are offered for it.
        auto f = field(cs.name, cs.type);
        EXPECT_EQ(TypesForModify(c, *f), cs.offered) << cs.name.toStdString();
    }
}

TEST(FieldDialogOffers, PositionsForEachKindOfField)
{
    // Rows 1 to 4 are whole places for fields, not for check boxes. Lower rows are split into
    // quarters A to D: a check box takes one, another field takes a half that begins at A or C. So
    // "7C" suits a field and "7B" does not.
    struct Suits {
        const char* position;
        bool checkbox;
        bool suits;
    } suits[] = {{"1", true, false}, {"4", true, false},  {"5B", true, true}, {"1", false, true},
                 {"7B", false, false}, {"7D", false, false}, {"7C", false, true}, {"", false, true}};
    for (const auto& s : suits)
        EXPECT_EQ(PositionSuitsType(s.position, s.checkbox), s.suits) << s.position;

    // The text field at 5A covers 5B too, so row 5 goes on at 5C for both kinds. The check box at
    // 6C takes no part of the half 6A. The deactivated field holds no place.
    clsProjectConfiguration c;
    add(c, field("A", FieldTypes::Text, "1"));
    add(c, field("B", FieldTypes::Text, "5A"));
    add(c, field("C", FieldTypes::Checkbox, "6C"));
    add(c, field("Off", FieldTypes::Text, "", 1));
    EXPECT_EQ(FreePositions(c, false).mid(0, 5), (QStringList{"2", "3", "4", "5C", "6A"}));
    EXPECT_EQ(FreePositions(c, true).mid(0, 4), (QStringList{"5C", "5D", "6A", "6B"}));

    struct Case {
        bool checkbox;
        QString remembered;
        QString selected;
        bool appended;
    } cases[] = {
        {false, "", "2", false},   // none remembered: the first free slot
        {false, "3", "3", false},  // a free slot that suits stays
        {false, "1", "1", true},   // the field's own slot, taken by itself, is kept
        {false, "7B", "2", false}, // a quarter does not suit a field
        {true, "1", "5C", false},  // a full row does not suit a check box
        {true, "6C", "6C", true},
    };
    for (const auto& cs : cases) {
        const PositionList list = PositionsForType(c, cs.checkbox, cs.remembered);
        EXPECT_EQ(list.Selected, cs.selected) << cs.remembered.toStdString();
        // True if the remembered position stands last in the list although it is not free. The
        // second half rules out a free slot that merely happens to be last.
        EXPECT_EQ(list.Entries.last() == cs.remembered && !FreePositions(c, cs.checkbox).contains(cs.remembered),
                  cs.appended)
            << cs.remembered.toStdString();
    }
}

// A result without a value means the choice may be added. Text made up of blanks and semicolons
// counts as empty (4230), not as a semicolon inside a choice, and the length limit lies between 40
// and 41 characters.
TEST(FieldDialogOffers, NewChoices)
{
    struct Case {
        QString text;
        bool subchoice;
        bool parentSelected;
        qint32 refused;
    } cases[] = {
        {"", false, false, 4230},         {" ; ", false, false, 4230},
        {QString(41, u'x'), false, false, 4231}, {QString(40, u'x'), false, false, 0},
        {"a;b", false, false, TextSemicolonInChoice},
        {"disk\r\nposition=9A", false, false, 10100},
        {"disk\n", true, true, 10100},
        {"disk", true, false, TextNoParentChoice},
        {"disk", true, true, 0},
        {"  ", false, false, 4230},
    };
    for (const auto& c : cases) {
        const auto r = CheckNewChoice(c.text, c.subchoice, c.parentSelected);
        EXPECT_EQ(r ? r->Text : 0, c.refused) << c.text.toStdString();
        if (r) {
            EXPECT_EQ(r->Title, 4229);
        }
        if (r && r->Text == 10100) {
            // The message names the box the text was typed into, which depends on the kind of
            // choice.
            EXPECT_EQ(r->Pairs, QStringList({"$BoxName", c.subchoice ? "New subchoice" : "New Choice"}));
        }
    }
}

TEST(FieldDialogOffers, TransactionMaskRoundTrip)
{
    clsCustomFieldDefinition f;
    // A mixed pattern, so that a state read from one place and written to another would show; all
    // on or all off would hide it.
    f.TransactionsEnabled = "O.P.R..C  A.";
    const TransactionStates s = TransactionsOf(f);
    EXPECT_EQ(TransactionsMask(s), "O.P.R..C  A.");
    EXPECT_EQ(TransactionsMask(NewFieldTransactions()), "O.......  .M");
}

// ---------------------------------------------------------------- the tab

TEST(CustomFieldsTab, RowsInLayoutOrder)
{
    // The key is the row followed by the character code of the quarter: "5A" gives 5 and 65, "10D"
    // gives 10 and 68. No position gives "0".
    struct Case {
        const char* position;
        const char* key;
    } keys[] = {{"1", "1"}, {"4", "4"}, {"5A", "565"}, {"7C", "767"}, {"10D", "1068"}, {"", "0"}};
    for (const auto& k : keys)
        EXPECT_EQ(CustomFieldsTab::SortKey(k.position), k.key) << k.position;

    clsProjectConfiguration c;
    add(c, field("Ten", FieldTypes::Text, "10A"));
    add(c, field("Five", FieldTypes::Text, "5C"));
    add(c, field("Off", FieldTypes::Text, "", 1));
    add(c, field("Two", FieldTypes::Text, "2"));
    const auto rows = CustomFieldsTab::Rows(c);
    QStringList order, states;
    for (const auto& r : rows) {
        order << r.Name;
        states << r.State;
    }
    // The keys are 0, 2, 567 and 1065 and must be ordered as numbers. Ordered as text, "1065"
    // would come before "2" and put "Ten" ahead of "Two".
    EXPECT_EQ(order, (QStringList{"Off", "Two", "Five", "Ten"}));
    EXPECT_EQ(states.first(), CustomFieldsTab::StateText(false));
    EXPECT_EQ(states.last(), CustomFieldsTab::StateText(true));
    EXPECT_NE(CustomFieldsTab::StateText(true), CustomFieldsTab::StateText(false));
    // In Qt menu and button texts "&" marks an access key; in a row of the list it would be shown
    // as a character.
    EXPECT_FALSE(CustomFieldsTab::StateText(false).contains(u'&'));
}

// Every test of this fixture begins with an active parent "Area" in slot 1 and its deactivated
// child "Part", which has no slot.
class TabOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        add(c, field("Area", FieldTypes::TextChoiceRestricted, "1"));
        add(c, field("Part", FieldTypes::SubchoiceRestricted, "", 1));
        c.CustomFields.Item("Part")->ParentField = "Area";
    }
    clsProjectConfiguration c;
};

// Deleting is refused for a child in either state, deactivating for an active child alone. The
// steps build on each other: the parent goes off and comes back, then the child comes back, and
// from then on the parent cannot be deactivated.
TEST_F(TabOperations, AParentWithOnlyDeactivatedChildrenCanBeDeactivatedNotDeleted)
{
    const auto deleteRefused = CustomFieldsTab::CheckDelete(c, "Area");
    ASSERT_TRUE(deleteRefused);
    EXPECT_EQ(deleteRefused->Text, 3621);
    EXPECT_EQ(deleteRefused->Pairs, (QStringList{"$ChildFields", "Part"}));
    EXPECT_EQ(deleteRefused->Title, 3622);

    const auto out = CustomFieldsTab::Deactivate(c, "Area");
    EXPECT_FALSE(out.Refused);
    EXPECT_TRUE(out.Changed);
    EXPECT_EQ(c.CustomFields.Item("Area")->Deactivated, 1);
    EXPECT_EQ(c.CustomFields.Item("Area")->Position, "");

    // The child cannot come back before its parent.
    auto refused = CustomFieldsTab::Reactivate(c, "Part");
    ASSERT_TRUE(refused.Refused);
    EXPECT_EQ(refused.Refused->Text, 3625);
    EXPECT_EQ(refused.Refused->Title, 3606);
    EXPECT_FALSE(CustomFieldsTab::Reactivate(c, "Area").Refused);
    // Deactivating had emptied the position, and slot 1 was still free, so "Area" lands where it
    // was before.
    EXPECT_EQ(c.CustomFields.Item("Area")->Position, "1");
    const auto back = CustomFieldsTab::Reactivate(c, "Part");
    EXPECT_FALSE(back.Refused);
    EXPECT_EQ(c.CustomFields.Item("Part")->Position, "2") << "the first free slot";

    // Now an active child keeps its parent active.
    const auto kept = CustomFieldsTab::Deactivate(c, "Area");
    ASSERT_TRUE(kept.Refused);
    EXPECT_EQ(kept.Refused->Text, 3617);
    EXPECT_EQ(kept.Refused->Pairs, (QStringList{"$ActiveChildFields", "Part"}));
    EXPECT_EQ(kept.Refused->Title, 3618);
    // A refused call must leave the field as it was.
    EXPECT_EQ(c.CustomFields.Item("Area")->Deactivated, 0);
}

TEST_F(TabOperations, ReactivateRefusals)
{
    // Eight active check boxes in the quarters of rows 5 and 6.
    for (const char* q : {"5A", "5B", "5C", "5D", "6A", "6B", "6C", "6D"})
        add(c, field(QStringLiteral("Box") + q, FieldTypes::Checkbox, q));
    // Quarters from row 7 on are still free, so the refusal comes from the limit of eight active
    // check boxes and not from a lack of space.
    add(c, field("Spare", FieldTypes::Checkbox, "", 1));
    const auto r = CustomFieldsTab::Reactivate(c, "Spare");
    ASSERT_TRUE(r.Refused);
    EXPECT_EQ(r.Refused->Text, 3623);
    EXPECT_EQ(r.Refused->Pairs, (QStringList{"$Checkboxes", "8"}));

    // Every field slot taken: a text field finds no place.
    clsProjectConfiguration full;
    // Text fields fill every slot offered to fields. As each one in a split row covers two
    // quarters, no quarter is left for a check box either.
    for (const QString& p : full.AvailableFieldPositions()->values())
        add(full, field("F" + p, FieldTypes::Text, p));
    add(full, field("Late", FieldTypes::Text, "", 1));
    const auto none = CustomFieldsTab::Reactivate(full, "Late");
    ASSERT_TRUE(none.Refused);
    EXPECT_EQ(none.Refused->Text, 3624);
    // ... and Add offers only check boxes, of which none fit either.
    const auto check = CustomFieldsTab::CheckAdd(full);
    EXPECT_FALSE(check.CheckboxOnlyWarning);
    ASSERT_TRUE(check.Refused);
    EXPECT_EQ(check.Refused->Text, 3615);
    EXPECT_EQ(check.Refused->Title, 3574);
}

TEST_F(TabOperations, AddOffersOnlyCheckBoxesWhenOnlyQuartersAreLeft)
{
    // A configuration of its own, because the fixture's "Area" already sits in slot 1.
    clsProjectConfiguration c2;
    for (const QString& p : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")})
        add(c2, field("F" + p, FieldTypes::Text, p));
    // In each row the text field covers A and B and the check box takes C. That leaves D, which a
    // check box can use but no other field can. Six check boxes are below the limit of eight, so
    // adding is still possible.
    for (int row = 5; row <= 10; ++row) {
        add(c2, field(QStringLiteral("L%1").arg(row), FieldTypes::Text, QStringLiteral("%1A").arg(row)));
        add(c2, field(QStringLiteral("B%1").arg(row), FieldTypes::Checkbox, QStringLiteral("%1C").arg(row)));
    }
    const auto check = CustomFieldsTab::CheckAdd(c2);
    EXPECT_FALSE(check.Refused);
    // The warning and the refusal are separate results: here the user may go on, with check boxes
    // as the only type.
    ASSERT_TRUE(check.CheckboxOnlyWarning);
    EXPECT_EQ(check.CheckboxOnlyWarning->Text, 3616);
    EXPECT_EQ(check.CheckboxOnlyWarning->Title, 4200);
}

TEST_F(TabOperations, DeactivatingTwiceAndReactivatingAnActiveFieldOnlyMarkTheChange)
{
    add(c, field("Note", FieldTypes::Text, "2"));
    // "Part" is deactivated from the start, yet the call still reports a change.
    EXPECT_TRUE(CustomFieldsTab::Deactivate(c, "Part").Changed);
    EXPECT_EQ(c.CustomFields.Item("Part")->Deactivated, 1);
    const auto again = CustomFieldsTab::Reactivate(c, "Note");
    EXPECT_TRUE(again.Changed);
    // A field that is already active keeps its slot and is not moved to the first free one.
    EXPECT_EQ(c.CustomFields.Item("Note")->Position, "2");
    CustomFieldsTab::Delete(c, "Note");
    EXPECT_FALSE(c.CustomFields.Exists("Note"));
}

} // namespace
