// A report as fixed-column text: byte-exact files for a report with every
// kind of custom field, long words and mixed line ends under two locales; the
// hours, the tokenizer and the word wrap; custom-field lines whose value is
// missing or unreadable; configurations that break the rules.
#include "core/Codec.h"
#include "core/Local.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "output/REPORTS.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/RaisedError.h"
#include "tests/support/TestHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Drives the text writer in REPORTS from small in-memory objects and compares the bytes that come
// out. For whole reports, project() supplies the field definitions and report() the values, and
// output() passes both to OutputQxToText; wrapped() does the same for the word wrap alone, and
// golden() reads the expected bytes from the test data. The default locale is state shared by the
// whole process: decimal signs, digits and month names in the output follow it, so a test sets it
// before it calls the writer and the fixture puts US English back around each test.
class TextOutput : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A project with a field of each type at places out of their order, a
    // deactivated field and one whose place is not a place of the window.
    static std::shared_ptr<clsProjectConfiguration> project()
    {
        // The fourth argument of field() is 0 for a field in use and 1 for a deactivated one; the
        // third is its place in the window.
        auto p = std::make_shared<clsProjectConfiguration>();
        p->PriorityList = "1 Blocking;2 Critical;3 High;4 Low;";
        add(*p, field("Component", FieldTypes::TextChoiceRestricted, "1", 0, "Component"));
        add(*p, field("Effort", FieldTypes::Number, "2", 0, "Effort (days)"));
        add(*p, field("DueDate", FieldTypes::Date, "3", 0, "Due date"));
        add(*p, field("Version", FieldTypes::TextChoiceUnrestricted, "4", 0, "Found in version"));
        // 6A is added before 5A, and 7B before 7A further down, so output in the order of adding
        // can be told from output in the order of places.
        add(*p, field("Area", FieldTypes::SubchoiceRestricted, "6A", 0, "Area"));
        add(*p, field("Notes", FieldTypes::Text, "5A", 0, "Notes"));
        add(*p, field("Module", FieldTypes::SubchoiceUnrestricted, "6C", 0, "Module"));
        add(*p, field("Regression", FieldTypes::Checkbox, "7B", 0, "Regression"));
        add(*p, field("Reviewed", FieldTypes::Checkbox, "7A", 0, "Reviewed"));
        // report() sets no value under this name, so the writer meets a defined field that has no
        // setting at all, unlike Notes, whose setting exists and is empty.
        add(*p, field("Missing", FieldTypes::Text, "10D", 0, "Never set"));
        // report() does give this field and Stray a value, so how they are treated follows from
        // their definitions here and not from missing data.
        add(*p, field("Retired", FieldTypes::Text, "8A", 1, "Retired field"));
        add(*p, field("Stray", FieldTypes::Text, "11A", 0, "Stray field"));
        return p;
    }

    // The name goes in twice, as the setting's own Name and as its key in Fields. The names used
    // in report() are spelled as in project(); keep the two in step when renaming a field.
    static void set(clsProblemReport& r, const QString& name, const QString& value)
    {
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = name;
        s->Value = value;
        r.Fields.Add(s, name);
    }

    static std::shared_ptr<clsProblemReport> report()
    {
        auto r = std::make_shared<clsProblemReport>();
        r->Number = 1042;
        r->Title = "Saving a report twice loses the attachment";
        r->Priority = 2;
        r->Status = 4;
        r->Originator = "pat";
        r->Investigator = "ivy";
        r->Resolver = "rob";
        r->Verifier = "";
        // The four hours cover different cases of the one-decimal form: 12.34 is cut to 12.3,
        // 1234.5 is wider than the usual five characters, 0.05 rounds up to 0.1, and 2.5 needs
        // padding.
        r->Est_IHours = 12.34f;
        r->Act_IHours = 1234.5f;
        r->Est_RHours = 0.05f;
        r->Act_RHours = 2.5f;
        set(*r, "Component", "Report window");
        set(*r, "Effort", "2.50");
        set(*r, "DueDate", "#2005-01-16 00:00:00#");
        set(*r, "Version", "5.20.0107");
        set(*r, "Area", "Attachments");
        set(*r, "Notes", "");
        set(*r, "Module", "Uploads");
        set(*r, "Regression", "1");
        set(*r, "Reviewed", "");
        set(*r, "Retired", "old value");
        set(*r, "Stray", "stray value");
        // Each part aims at one rule of the wrap. The 80 letters are longer than a line can be. In
        // the last paragraph 53 characters stand before the 70 blanks, so "go." would start at
        // column 124 and the blanks fall at a wrap.
        r->Details = "Steps:\r\n1. Attach a file\n2. Save twice\r\n\r\n"
                     "   Indented line that goes on long enough to wrap past the seventy-sixth column of the text.\r\n" +
                     QString("A").repeated(80) + " after the long word\r\n" +
                     "A lone CR\rstays inside its word; blanks before a wrap" + QString(70, ' ') + "go.\r\n";
        return r;
    }

    // Takes plain pointers so that a test can also pass null for either object.
    static QByteArray output(const clsProblemReport* r, const clsProjectConfiguration* p)
    {
        QBuffer buffer;
        // Opened without the Text flag, so line ends reach the buffer exactly as the writer sends
        // them.
        buffer.open(QIODevice::WriteOnly);
        REPORTS::OutputQxToText(buffer, r, p);
        return buffer.data();
    }

    static QByteArray wrapped(const QString& text)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        REPORTS::OutputLongStringText(buffer, text);
        return buffer.data();
    }

    static QByteArray golden(const QString& name)
    {
        QFile f(QStringLiteral(VT_TEST_DATA "/text_output/") + name);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. If the file is
        // missing, the failure is recorded and the empty result then fails the caller's comparison
        // too.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
};

TEST_F(TextOutput, AWholeReportIsWrittenByteForByteUnderTwoLocales)
{
    const struct {
        QLocale locale;
        const char* file;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "report_en_US.txt"},
        {QLocale(QLocale::German, QLocale::Germany), "report_de_DE.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QLocale::setDefault(c.locale);
        // Both temporary shared pointers live until the end of this statement, so the plain
        // pointers stay valid during the call.
        const QByteArray written = output(report().get(), project().get());
        // With this variable set, the expected file is first replaced by the current output, so
        // the comparison below then matches whatever the writer produced. Look through the changed
        // files before keeping them.
        if (qEnvironmentVariableIsSet("VT_WRITE_GOLDEN")) {
            // The file object ends with this block, which flushes and closes it before golden()
            // opens the same path.
            QFile f(QStringLiteral(VT_TEST_DATA "/text_output/") + c.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        EXPECT_EQ(written, golden(c.file));
    }
}

TEST_F(TextOutput, HoursHaveOneDecimalAndAtLeastFiveCharacters)
{
    // Five characters are a minimum: 0 is padded to "  0.0", while 1234.5 keeps all six, without a
    // group separator. -0.04 rounds to zero and loses its sign. 99999.95f is stored as about
    // 99999.953, so it rounds up and gains a digit.
    const struct {
        float hours;
        const char* en;
        const char* de;
    } cases[] = {
        {0, "  0.0", "  0,0"},         {12.34f, " 12.3", " 12,3"}, {1234.5f, "1234.5", "1234,5"},
        {0.05f, "  0.1", "  0,1"},     {-2.5f, " -2.5", " -2,5"},  {-0.04f, "  0.0", "  0,0"},
        {99999.95f, "100000.0", "100000,0"},
    };
    for (const auto& c : cases) {
        // Set again for each row, since the row before ended under the German locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(REPORTS::HoursString(c.hours), c.en) << c.hours;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(REPORTS::HoursString(c.hours), c.de) << c.hours;
    }
}

// Where the code page lacks the regional digits, decimal sign or month, the
// file holds ASCII digits, the point and the English month; where it holds
// them, the regional form stays. No date, hour or number becomes "?".
TEST_F(TextOutput, DatesHoursAndNumbersInAFormTheCodePageHolds)
{
    // The fallback is chosen for each item and not for the whole locale: ru_RU gets the English
    // month but keeps its decimal comma, which the code page holds. The investigator column covers
    // both hours, 12.34 padded to five characters and then 1234.5.
    const struct {
        const char* locale;
        const char* dueDate;
        const char* effort;
        const char* investigator;
    } cases[] = {
        {"ar_EG", "16-Jan-2005", "2.5", " 12.3    1234.5"},
        {"fa_IR", "16-Jan-2005", "2.5", " 12.3    1234.5"},
        {"ru_RU", "16-Jan-2005", "2,5", " 12,3    1234,5"},
        {"ja_JP", "16-Jan-2005", "2.5", " 12.3    1234.5"},
        {"ko_KR", "16-Jan-2005", "2.5", " 12.3    1234.5"},
        {"fr_FR", "16-janv.-2005", "2,5", " 12,3    1234,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString written = Codec::fromCp1252(output(report().get(), project().get()));
        // The line end belongs to the pattern, so further characters after the date fail the
        // check; the two checks below work the same way.
        EXPECT_TRUE(written.contains(QStringLiteral("Due date: ") + QString::fromUtf8(c.dueDate) + QStringLiteral("\r\n")))
            << written.toStdString();
        EXPECT_TRUE(written.contains(QStringLiteral("Effort (days): ") + QString::fromLatin1(c.effort) + QStringLiteral("\r\n")))
            << written.toStdString();
        EXPECT_TRUE(written.contains(QStringLiteral("   ") + QString::fromLatin1(c.investigator) + QStringLiteral("\r\n")))
            << written.toStdString();
        // A character the code page lacks would turn into a question mark. The texts of project()
        // and report() contain none, and must not, or this check fails for the wrong reason.
        EXPECT_FALSE(written.contains(u'?')) << written.toStdString();
        // The second character of the effort is the decimal sign, so "2,5" leads to the expected "
        // -2,5".
        EXPECT_EQ(REPORTS::HoursString(-2.5f), QStringLiteral(" -2") + (QString::fromLatin1(c.effort).at(1)) + u'5');
    }
}

TEST_F(TextOutput, TheTokenizerTakesBlanksBreaksAndWords)
{
    // A line break is a token of its own only when it comes first, after blanks at most; "end\r\n"
    // leaves it for the next call. A lone CR or a tab does not end a word. The 40000 blanks exceed
    // what a signed 16-bit count can hold.
    const struct {
        QString text;
        qint32 blanks;
        QString token;
        QString rest;
    } cases[] = {
        {"  word rest", 2, "word", " rest"},
        {"\r\nnext", 0, "\r\n", "next"},
        {" \nnext", 1, "\n", "next"},
        {"a\rb c", 0, "a\rb", " c"},
        {"tab\there", 0, "tab\there", ""},
        {"end\r\n", 0, "end", "\r\n"},
        {"    ", 4, "", ""},
        {QString(40000, ' ') + "x", 40000, "x", ""},
    };
    for (const auto& c : cases) {
        // GetToken takes the blanks and the token off the front of the string it is given, so it
        // works on a copy of the row.
        QString text = c.text;
        // No row expects -1, so a call that leaves the count unset is noticed.
        qint32 blanks = -1;
        QString token;
        REPORTS::GetToken(text, blanks, token);
        EXPECT_EQ(blanks, c.blanks) << c.text.left(20).toStdString();
        EXPECT_EQ(token, c.token) << c.text.left(20).toStdString();
        EXPECT_EQ(text, c.rest) << c.text.left(20).toStdString();
    }
}

TEST_F(TextOutput, DetailsWrapAtSeventySixColumns)
{
    const QString word80(80, 'w');
    // In the row on blanks before a wrap, 2 blanks, 72 letters, 3 blanks and "next" make 81
    // columns: the word moves down, the 3 blanks vanish and the 2 leading ones stay. The 70000
    // blanks of the last row are more than an unsigned 16-bit count can hold.
    const struct {
        const char* name;
        QString text;
        QByteArray out;
    } cases[] = {
        {"empty details", "", ""},
        {"three letters without a final line end", "abc", "abc\r\n"},
        {"three letters with one", "abc\r\n", "abc\r\n"},
        {"two line ends make an empty line", "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {"LF alone is written CR LF", "a\nb", "a\r\nb\r\n"},
        {"a long word first: an empty line, the word, then a new line", word80 + " next",
         "\r\n" + word80.toLatin1() + "\r\nnext\r\n"},
        {"75 characters fill a line", QString(75, 'x'), QByteArray(75, 'x') + "\r\n"},
        {"76 do not", QString(74, 'x') + " yz", QByteArray(74, 'x') + "\r\nyz\r\n"},
        {"blanks before a wrap go, blanks of a paragraph stay", "  " + QString(72, 'x') + "   next",
         "  " + QByteArray(72, 'x') + "\r\nnext\r\n"},
        {"blanks before a line break are not written", "a   \r\nb", "a\r\nb\r\n"},
        {"a run of blanks longer than any counter", "x" + QString(70000, ' ') + "y", "x\r\ny\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapped(c.text), c.out);
    }
}

TEST_F(TextOutput, CustomFieldLinesForMissingOrUnreadableValues)
{
    // A missing value leaves "F:" with no blank after the colon, while an empty one leaves "F: ".
    // Unreadable values differ by type: a number ends like a missing value, a date like an empty
    // one, and a check box stays unchecked.
    const struct {
        const char* name;
        QString type;
        // nullopt means the report has no setting for the field; an empty string means it has one
        // with nothing in it.
        std::optional<QString> value;
        QString line;
    } cases[] = {
        {"no value for a text field", FieldTypes::Text, std::nullopt, "F:"},
        {"no value for a check box", FieldTypes::Checkbox, std::nullopt, "[ ] F"},
        {"an empty check box", FieldTypes::Checkbox, "", "[ ] F"},
        {"any number but 0 is checked", FieldTypes::Checkbox, "-1", "[x] F"},
        {"True is checked", FieldTypes::Checkbox, "True", "[x] F"},
        {"an unreadable check box", FieldTypes::Checkbox, "maybe", "[ ] F"},
        {"an empty number", FieldTypes::Number, "", "F: "},
        {"a number without trailing zeros", FieldTypes::Number, "2.50", "F: 2.5"},
        {"a number that is none", FieldTypes::Number, "lots", "F:"},
        {"the zero date", FieldTypes::Date, "#1899-12-30 00:00:00#", "F: "},
        {"a date that is none", FieldTypes::Date, "someday", "F: "},
        {"text as stored", FieldTypes::Text, "  as typed ", "F:   as typed "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each row: in a shared one, the second row would claim place 2 again,
        // which raises the repeated key shown in the next test.
        clsProjectConfiguration p;
        add(p, field("X", c.type, "2", 0, "F"));
        auto r = std::make_shared<clsProblemReport>();
        if (c.value)
            set(*r, "X", *c.value);
        const QStringList lines = QString::fromLatin1(output(r.get(), &p)).split("\r\n");
        ASSERT_GE(lines.size(), 13);
        // Without custom fields the details heading stands at index 12, as the next test shows;
        // the single field takes that line and moves the heading to 13.
        EXPECT_EQ(lines[12], c.line);
        EXPECT_EQ(lines[13], Local::ResolveLocString(8313));
    }
}

TEST_F(TextOutput, PrioritiesBrokenPlacesAndMissingObjects)
{
    clsProjectConfiguration p;
    auto r = std::make_shared<clsProblemReport>();
    r->Status = 1;
    // The project sets no PriorityList, and zero, a positive and a negative number must all give
    // the same line, ending in string 3528.
    for (const qint16 priority : {0, 5, -1}) {
        r->Priority = priority;
        const QStringList lines = QString::fromLatin1(output(r.get(), &p)).split("\r\n");
        EXPECT_EQ(lines[4], Local::ResolveLocString(8302) + QString(27, ' ') + Local::ResolveLocString(8303) + "  " +
                                Local::ResolveLocString(8305) + Local::ResolveLocString(3528))
            << priority;
        // No custom fields: the details heading follows the empty line after the verifier.
        EXPECT_EQ(lines[12], Local::ResolveLocString(8313));
        EXPECT_EQ(lines.size(), 15); // heading, empty line, and nothing after the last line end
    }

    // Two fields claiming one place: the output fails with the repeated key
    // before anything is written, rather than leave one field out unsaid.
    add(p, field("One", FieldTypes::Text, "5A", 0, "One"));
    // The places differ only in case, so the clash also shows that "5A" and "5a" count as one key.
    add(p, field("Two", FieldTypes::Text, "5a", 0, "Two"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The buffer is declared outside the lambda so that its content can still be examined after
    // the error.
    const VanError twice = raisedBy([&] { REPORTS::OutputQxToText(buffer, r.get(), &p); });
    EXPECT_EQ(twice.Number, VbErr::DuplicateKey);
    EXPECT_EQ(twice.Source, "Reports:OutputQxToText ");
    EXPECT_TRUE(buffer.data().isEmpty());

    EXPECT_EQ(raisedBy([&] { output(nullptr, &p); }).Source, "Reports:OutputQxToText ");
    // A missing project comes back as a raised error with a number of its own, which the caller
    // can handle like other errors.
    EXPECT_EQ(raisedBy([&] { output(r.get(), nullptr); }).Number, VbErr::ObjectNotSet);
}

TEST_F(TextOutput, AFileThatFailsToWriteRaises)
{
    // Writing to a device opened only for reading fails and changes nothing, so the expected file
    // of the first test can serve here without being damaged.
    QFile readOnly(QStringLiteral(VT_TEST_DATA "/text_output/report_en_US.txt"));
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    const VanError e = raisedBy([&] { REPORTS::OutputQxToText(readOnly, report().get(), project().get()); });
    EXPECT_EQ(e.Number, VbErr::DeviceIOError);
    EXPECT_EQ(e.Source, "Reports:OutputQxToText ");
}

} // namespace
