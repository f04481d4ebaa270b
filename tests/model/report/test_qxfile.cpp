/*
 * Checks how a report is written as upload lines, how such lines are parsed and applied to a
 * report, and how whole server lists are cut into reports. Most writing tests run in a temporary
 * folder, compare the raw bytes, and then send the file back through the list import to see that
 * nothing was lost. The parsing tests go from a single line, to one line applied to a report, to a
 * list with unreadable reports in it, each level relying on the error number, source and
 * description of the one below. The rest covers the names of upload files, the choice of the INI
 * file, and the check that an item's text survives the round trip. Global settings and the default
 * locale are shared with other tests in the process.
 */
#include "ReportFixtures.h"

#include "core/Codec.h"
#include "tests/support/PrintQt.h"
#include "core/Globals.h"
#include "model/report/QXFILE.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace reportfixtures;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives no bytes, so a missing file shows up as a content
    // mismatch in the test that reads it.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Reads a written file back the way a server list carries it.
std::shared_ptr<clsProblemReport> readBack(const QString& path, const QString& numberLine = {})
{
    // The file is in Windows-1252 with CR LF line ends, while a list separates lines by CR alone.
    // Line breaks inside values travel as escapes, so the split cuts only between lines.
    const QString text = Codec::fromCp1252(readAll(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The upload file has no number line. Index 2 lies just behind the comment line and the start
    // marker, so the number becomes the first line within the report.
    if (!numberLine.isEmpty())
        lines.insert(2, numberLine);
    const auto reports = QXFILE::ImportReportList(lines.join(u'\r'));
    // A null result means the list held no finished report, which is why callers assert the
    // pointer before they use it.
    return reports.empty() ? nullptr : reports.front();
}

// Each test gets its own fixture object and with it a new temporary folder, which is removed
// together with its files afterwards.
class LineXml : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test writes to an invalid
    // path.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(LineXml, WritesTheFixedLineOrder)
{
    auto r = sampleReport();
    QXFILE::WriteQxFileXML(path("1234.qxx"), *r);
    // The whole file is compared, so order, line ends and code page bytes all count. Hours keep
    // the zero before the point, unlike in the checksum text, and the line breaks at the end of
    // Details are kept.
    const QByteArray want =
        "<!--Last updated by Vantrel 5.30-->\r\n"
        "<ProblemReport>\r\n"
        "<Title>Crash on save</Title>\r\n"
        "<Priority>2</Priority>\r\n"
        "<Status>Resolved</Status>\r\n"
        "<Originator>ann</Originator>\r\n"
        "<Investigator>bob</Investigator>\r\n"
        "<Resolver>carl</Resolver>\r\n"
        "<Verifier>dora</Verifier>\r\n"
        "<OriginationDate>#2005-01-16 13:45:00#</OriginationDate>\r\n"
        "<EstInvHours>1.5</EstInvHours>\r\n"
        "<ActInvHours>0.25</ActInvHours>\r\n"
        "<EstResHours>8</EstResHours>\r\n"
        "<ActResHours>40</ActResHours>\r\n"
        "<EstVerHours>0.1</EstVerHours>\r\n"
        "<ActVerHours>1E+08</ActVerHours>\r\n"
        "<ModDate>#2005-11-14 09:30:00#</ModDate>\r\n"
        "<CustomField name=\"Sev\" type=\"Text\">High</CustomField>\r\n"
        "<CustomField name=\"Due\" type=\"Date\">#2005-02-01 00:00:00#</CustomField>\r\n"
        "<CustomField name=\"Flag\" type=\"Checkbox\">1</CustomField>\r\n"
        "<CustomField name=\"Gone\" type=\"Text\">x</CustomField>\r\n"
        "<CustomField name=\"Empty\" type=\"Date\"></CustomField>\r\n"
        "<Details>Line one&#13;&#10;Line two caf\xE9 \x80&#13;&#10;&#13;&#10;</Details>\r\n"
        "<Transaction>#2005-01-16 13:45:00#;1234;1;1;ann</Transaction>\r\n"
        "<Transaction>#2005-11-14 09:30:00#;1234;4;4;carl</Transaction>\r\n"
        "<Attachment>12;plan.doc</Attachment>\r\n"
        "<Hyperlink>9;Line;http://host/a;b</Hyperlink>\r\n"
        "</ProblemReport>\r\n";
    EXPECT_EQ(readAll(path("1234.qxx")), want);
    // The zero date was normalised in the report itself.
    EXPECT_EQ(r->Fields.Item("Empty")->Value, "");
}

TEST_F(LineXml, RoundTripRestoresTheReport)
{
    // Goes through the file and back with a title holding all five characters that have named
    // escapes, and a break inside Details.
    auto r = sampleReport();
    r->Title = QStringLiteral("a<b & c \"q\" 'x'");
    r->Details = QStringLiteral("first\r\nsecond");
    QXFILE::WriteQxFileXML(path("r.qxx"), *r);
    const QByteArray bytes = readAll(path("r.qxx"));
    EXPECT_TRUE(bytes.contains("<Title>a&lt;b &amp; c &quot;q&quot; &apos;x&apos;</Title>\r\n"));
    EXPECT_TRUE(bytes.contains("<Details>first&#13;&#10;second</Details>\r\n"));

    const auto back = readBack(path("r.qxx"));
    ASSERT_TRUE(back);
    // Number stays at its default of 0, since no line set it.
    EXPECT_EQ(back->Number, 0) << "the upload file carries no number";
    EXPECT_EQ(back->Title, r->Title);
    EXPECT_EQ(back->Priority, 2);
    EXPECT_EQ(back->Status, 4);
    EXPECT_EQ(back->Originator, "ann");
    EXPECT_EQ(back->Verifier, "dora");
    EXPECT_EQ(back->OrigDate, r->OrigDate);
    EXPECT_EQ(back->ModDate, r->ModDate);
    EXPECT_EQ(back->Est_IHours, 1.5f);
    EXPECT_EQ(back->Est_VHours, 0.1f);
    // Written as "1E+08", so this also shows that the reader understands the exponent form.
    EXPECT_EQ(back->Act_VHours, 1e8f);
    EXPECT_EQ(back->Details, "first\r\nsecond");
    ASSERT_EQ(back->Fields.Count(), 5);
    EXPECT_EQ(back->Fields.Item(2)->Name, "Due");
    EXPECT_EQ(back->Fields.Item(2)->DataType, "Date");
    EXPECT_EQ(back->Fields.Item(2)->Value, "#2005-02-01 00:00:00#");
    ASSERT_EQ(back->Transactions.Count(), 2);
    EXPECT_EQ(back->Transactions.Item(2)->Text(), "#2005-11-14 09:30:00#;1234;4;4;carl");
    EXPECT_EQ(back->Attachments.Item(1)->Text(), "12;plan.doc");
    EXPECT_EQ(back->Hyperlinks.Item(1)->Url(), "http://host/a;b");

    // The checksum is the same on both sides of the wire.
    const clsProjectConfiguration project = sampleProject();
    // The file carries neither of these two, so they are put back by hand. The number counts in
    // the checksum, and the sums would differ without it.
    back->Number = r->Number;
    back->AssignedTo = r->AssignedTo;
    EXPECT_EQ(back->ComputeQxChecksum(project), r->ComputeQxChecksum(project));
}

// Values are escaped; item texts and the custom field's name and type are
// written as they are, byte for byte.
TEST_F(LineXml, SpecialCharactersAreWrittenAsTheLinesGiveThem)
{
    auto r = specialCharacterReport();
    QXFILE::WriteQxFileXML(path("7.qxx"), *r);
    // Compared as bytes first: a reader and a writer that shared one mistake could still pass the
    // round trip below.
    EXPECT_EQ(readAll(path("7.qxx")), kSpecialCharacterLines);

    // Passes a number line as a server list would have it, so the number need not be copied before
    // the checksums are compared.
    const auto back = readBack(path("7.qxx"), "<Number>7</Number>");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Title, r->Title);
    EXPECT_EQ(back->Verifier, r->Verifier);
    EXPECT_EQ(back->Details, r->Details);
    ASSERT_EQ(back->Fields.Count(), 2);
    EXPECT_EQ(back->Fields.Item(1)->Name, "R&D");
    EXPECT_EQ(back->Fields.Item(1)->Value, r->Fields.Item(1)->Value);
    EXPECT_EQ(back->Fields.Item(2)->Name, "O'Neil's");
    EXPECT_EQ(back->Transactions.Item(1)->Text(), r->Transactions.Item(1)->Text());
    EXPECT_EQ(back->Attachments.Item(1)->Text(), r->Attachments.Item(1)->Text());
    EXPECT_EQ(back->Hyperlinks.Item(1)->Text(), r->Hyperlinks.Item(1)->Text());
    const clsProjectConfiguration project = sampleProject();
    back->AssignedTo = r->AssignedTo;
    EXPECT_EQ(back->ComputeQxChecksum(project), r->ComputeQxChecksum(project));
}

// The few item texts that could not come back as they are: a line break
// would end the line, and an "&" that begins an escape sequence would be read
// as the character it names. Both travel escaped; nothing else does.
TEST_F(LineXml, ItemTextsComeBackWhole)
{
    // An "&" is escaped only where it begins one of the known sequences. In "&\r&#13;\n" the first
    // "&" stays, the CR becomes "&#13;", the typed "&#13;" becomes "&amp;#13;" and the LF becomes
    // "&#10;". "&#1;" is not a known sequence and is written unchanged.
    struct Case { const char* url; const char* written; } cases[] = {
        {"http://h/x?a=1&amp;b=2", "http://h/x?a=1&amp;amp;b=2"},
        {"&lt;&gt;&apos;&quot;&#13;&#10;", "&amp;lt;&amp;gt;&amp;apos;&amp;quot;&amp;#13;&amp;#10;"},
        {"&amp;amp;", "&amp;amp;amp;"},
        {"a & b &amp c &#1; &lt", "a & b &amp c &#1; &lt"},
        {"two\r\nlines\r", "two&#13;&#10;lines&#13;"},
        {"&\r&#13;\n", "&&#13;&amp;#13;&#10;"},
        {"<x> 'y' \"z\"", "<x> 'y' \"z\""},
    };
    for (const auto& c : cases) {
        clsProblemReport r;
        auto h = std::make_shared<clsHyperlink>();
        h->setStart(1);
        h->setLinkText(QStringLiteral("link"));
        h->setUrl(QString::fromLatin1(c.url));
        r.Hyperlinks.Add(h);
        QXFILE::WriteQxFileXML(path("h.qxx"), r);
        const QByteArray bytes = readAll(path("h.qxx"));
        // The search text includes the line ends on both sides, so nothing may be added before or
        // after the expected line.
        EXPECT_TRUE(bytes.contains("\r\n<Hyperlink>1;link;" + QByteArray(c.written) + "</Hyperlink>\r\n")) << c.url;
        const auto back = readBack(path("h.qxx"));
        ASSERT_TRUE(back) << c.url;
        ASSERT_EQ(back->Hyperlinks.Count(), 1) << c.url;
        EXPECT_EQ(back->Hyperlinks.Item(1)->Url(), QString::fromLatin1(c.url)) << c.url;
    }

    // Every short text made of the pieces that matter comes back unchanged.
    const QStringList pieces{"&", "amp;", "lt;", "#13;", "\r", "\n", ";", "x"};
    // Starts with the empty text alone. Each round appends every one of the eight pieces to every
    // text of the round before, which gives 8 + 64 + 512 + 4096 = 4680 texts in all.
    QStringList texts{QString()};
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString& t : texts)
            for (const QString& p : pieces)
                longer << t + p;
        // Only the texts of the current length are kept, so no text is checked again in a later
        // round.
        texts = longer;
        for (const QString& t : texts) {
            clsProblemReport r;
            auto h = std::make_shared<clsHyperlink>();
            h->setStart(0);
            h->setLinkText(QStringLiteral("l"));
            // The letter on either side keeps the drawn pieces inside the value, so the loop tests
            // the escapes and not the trimming at the ends.
            h->setUrl(QStringLiteral("u") + t + QStringLiteral("u"));
            r.Hyperlinks.Add(h);
            const QStringList lines = QXFILE::XmlLines(r);
            QString tag, value, name, type;
            // The end marker is the last line and the only item stands just before it, hence the
            // index size minus two.
            QXFILE::ParseXMLLine(lines.at(lines.size() - 2), tag, value, name, type);
            // An ASSERT stops at the first text that fails; with thousands of texts, an EXPECT
            // could bury it in messages.
            ASSERT_EQ(value, h->Text()) << t;
        }
    }
}

TEST_F(LineXml, CustomFieldValuesAreNormalised)
{
    // The third column is the written line, the last the value left in the setting. The zero date
    // means no date: it is emptied for a Date field and becomes "0" in a Checkbox, as does an
    // empty value.
    struct Case { const char* type; const char* value; const char* line; const char* after; } cases[] = {
        {"Date", "#1899-12-30 00:00:00#", "<CustomField name=\"F\" type=\"Date\"></CustomField>", ""},
        {"Checkbox", "", "<CustomField name=\"F\" type=\"Checkbox\">0</CustomField>", "0"},
        {"Checkbox", "#1899-12-30 00:00:00#", "<CustomField name=\"F\" type=\"Checkbox\">0</CustomField>", "0"},
        {"Checkbox", "1", "<CustomField name=\"F\" type=\"Checkbox\">1</CustomField>", "1"},
        {"Text", "", "<CustomField name=\"F\" type=\"Text\"></CustomField>", ""},
        {"Text", "a&b", "<CustomField name=\"F\" type=\"Text\">a&amp;b</CustomField>", "a&b"},
        {"Number", "1.5", "<CustomField name=\"F\" type=\"Number\">1.5</CustomField>", "1.5"},
    };
    for (const auto& c : cases) {
        clsCustomFieldSetting s;
        s.Name = "F";
        s.DataType = c.type;
        s.Value = c.value;
        EXPECT_EQ(QXFILE::CustomFieldXML(s), QString::fromLatin1(c.line)) << c.type << c.value;
        // CustomFieldXML changes the setting it is given, so writing a report also normalises the
        // report in memory.
        EXPECT_EQ(s.Value, QString::fromLatin1(c.after));
    }
}

TEST_F(LineXml, HoursUseAPointInEveryLocale)
{
    // German uses a decimal comma, so a number formatted by the default locale would come out as
    // "1,5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clsProblemReport r;
    r.Est_IHours = 1.5f;
    r.Act_IHours = 0.5f;
    r.Est_RHours = 1234567.0f;
    QXFILE::WriteQxFileXML(path("h.qxx"), r);
    // Put back before the checks, so that the rest of the test and later ones run under the usual
    // locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray bytes = readAll(path("h.qxx"));
    EXPECT_TRUE(bytes.contains("<EstInvHours>1.5</EstInvHours>"));
    EXPECT_TRUE(bytes.contains("<ActInvHours>0.5</ActInvHours>"));
    EXPECT_TRUE(bytes.contains("<EstResHours>1234567</EstResHours>"));
    // Hours that were never set are written as "0"; their line is not left out.
    EXPECT_TRUE(bytes.contains("<ActVerHours>0</ActVerHours>"));
}

TEST_F(LineXml, FoldersAreMadeAndFilesReplaced)
{
    // Neither folder exists yet, so the first write has to make both. The second must replace the
    // file, not add to it, which is why "first" may no longer be found.
    const QString nested = path("Proj1/sub/9.qxx");
    clsProblemReport r;
    r.Title = "first";
    QXFILE::WriteQxFileXML(nested, r);
    r.Title = "second";
    QXFILE::WriteQxFileXML(nested, r);
    const QByteArray bytes = readAll(nested);
    EXPECT_TRUE(bytes.contains("<Title>second</Title>"));
    EXPECT_FALSE(bytes.contains("first"));

    // A plain file now stands where the path needs a folder, so the folder cannot be made and the
    // write has to fail with its own error number.
    QFile blocker(path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto e = errorOf([&] { QXFILE::WriteQxFileXML(path("file/x.qxx"), r); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, VbErr::PathFileAccessError);
    EXPECT_TRUE(e->Source.startsWith("qxfile:WriteQxFileXML "));
}

// An upload file is not written into a project folder of the cache that
// another user owns (one root makes, as CI runs the tests).
TEST_F(LineXml, NotIntoAnotherUsersFolderOfTheCache)
{
    // Changing a folder's owner to another user needs root, so without it the situation cannot be
    // set up.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    // Makes the temporary folder the home of the cache, so that DEMO below counts as a project
    // folder in it.
    Settings().gstrDatabaseHome = dir.path();
    ASSERT_TRUE(QDir(dir.path()).mkpath("DEMO"));
    const QByteArray folder = QFile::encodeName(path("DEMO"));
    // Everyone may write to the folder, so its permission bits give no reason for a refusal; what
    // is left is the owner.
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    clsProblemReport r;
    const auto e = errorOf([&] { QXFILE::WriteQxFileXML(path("DEMO/pat.qxx"), r); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, VbErr::PermissionDenied);
    // The refusal must also leave nothing behind, not even an empty or temporary file.
    EXPECT_TRUE(QDir(path("DEMO")).isEmpty());
}

TEST(ParseXMLLine, Forms)
{
    // "-" marks a value the parser must not touch. Markers and comments set only the tag, and an
    // empty line sets nothing, so callers have to pass in fresh strings. For a field without
    // attributes, name and type are set to empty. The type is looked for behind the name, so a
    // name of "type=x" does not confuse it.
    struct Case { const char* line; const char* tag; const char* value; const char* name; const char* type; } cases[] = {
        {"<ProblemReport>", "ProblemReport", "-", "-", "-"},
        {"</ProblemReport>", "/ProblemReport", "-", "-", "-"},
        {"<!--Last updated by Vantrel 5.30-->", "!", "-", "-", "-"},
        {"<!anything", "!", "-", "-", "-"},
        {"", "-", "-", "-", "-"},
        {"<Title></Title>", "Title", "", "", ""},
        {"<Title>  A  </Title>", "Title", "A", "", ""},
        {"<Title>a&lt;b &amp;amp; c</Title>", "Title", "a<b &amp; c", "", ""},
        {"<Details>x&#13;&#10;y</Details>", "Details", "x\r\ny", "", ""},
        {"<Odd>v</Odd> tail", "Odd", "v", "", ""},
        {"<CustomField name=\"Sev\" type=\"Text\">High</CustomField>", "CustomField", "High", "Sev", "Text"},
        {"<CustomField name=\"\" type=\"Date\"></CustomField>", "CustomField", "", "", "Date"},
        {"<CustomField name=\"type=x\" type=\"Checkbox\">1</CustomField>", "CustomField", "1", "type=x", "Checkbox"},
        {"<CustomField name=\"a&quot;b\" type=\"Text\">v</CustomField>", "CustomField", "v", "a\"b", "Text"},
        {"xTitle>v</Title>", "Title", "v", "", ""},
    };
    for (const auto& c : cases) {
        // Filled in anew for each line; otherwise a value left from the line before could hide
        // that the parser wrote nothing.
        QString tag = "-", value = "-", name = "-", type = "-";
        QXFILE::ParseXMLLine(QString::fromLatin1(c.line), tag, value, name, type);
        EXPECT_EQ(tag, QString::fromLatin1(c.tag)) << c.line;
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.line;
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.line;
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.line;
    }
    // The first character is skipped without being looked at, as "xTitle>" above shows. With a
    // line feed in front, the tag is therefore read as "<Title", for which no end tag exists, and
    // the line is refused. The end tag must also match in case.
    for (const char* bad : {"<Title>abc", "<Title", "<Title/>", "\n<Title>a</Title>", "<Title>a</title>",
                            "<CustomField type=\"Text\">v</CustomField>"}) {
        QString tag, value, name, type;
        const auto e = errorOf([&] { QXFILE::ParseXMLLine(QString::fromLatin1(bad), tag, value, name, type); });
        ASSERT_TRUE(e) << bad;
        EXPECT_EQ(e->Number, VbErr::InvalidProcedureCall) << bad;
        EXPECT_EQ(e->Source, "QXFILE:ParseXMLLine ") << bad;
    }
}

TEST(ImportXml, LinesChangeTheirField)
{
    // Numbers are read up to the first character that does not fit: "1,5" gives 1 and "abc" gives
    // 0. 12.5 becomes 12 because halves round to the even number. "Modified" gives 0 even though
    // status 9 is shown under that name.
    struct Case { const char* line; std::function<bool(const clsProblemReport&)> check; } cases[] = {
        {"<Number>12</Number>", [](const clsProblemReport& r) { return r.Number == 12; }},
        {"<Number>12.5</Number>", [](const clsProblemReport& r) { return r.Number == 12; }},
        {"<Number>abc</Number>", [](const clsProblemReport& r) { return r.Number == 0; }},
        {"<Title></Title>", [](const clsProblemReport& r) { return r.Title.isEmpty(); }},
        {"<Title>  A  </Title>", [](const clsProblemReport& r) { return r.Title == "A"; }},
        {"<Priority>12</Priority>", [](const clsProblemReport& r) { return r.Priority == 1; }},
        {"<Priority>High</Priority>", [](const clsProblemReport& r) { return r.Priority == 0; }},
        {"<Status>Resolved</Status>", [](const clsProblemReport& r) { return r.Status == 4; }},
        {"<Status>Modified</Status>", [](const clsProblemReport& r) { return r.Status == 0; }},
        {"<Investigator>bob</Investigator>", [](const clsProblemReport& r) { return r.Investigator == "bob"; }},
        {"<OriginationDate>#2005-01-16 13:45:00#</OriginationDate>",
         [](const clsProblemReport& r) { return r.OrigDate == ole(2005, 1, 16, 13, 45); }},
        {"<OriginationDate>35080</OriginationDate>", [](const clsProblemReport& r) { return r.OrigDate == 35080.0; }},
        {"<ModDate></ModDate>", [](const clsProblemReport& r) { return r.ModDate == 0.0; }},
        {"<EstInvHours>1.5</EstInvHours>", [](const clsProblemReport& r) { return r.Est_IHours == 1.5f; }},
        {"<ActVerHours>1,5</ActVerHours>", [](const clsProblemReport& r) { return r.Act_VHours == 1.0f; }},
        {"<ActResHours>x</ActResHours>", [](const clsProblemReport& r) { return r.Act_RHours == 0.0f; }},
        {"<Details>a&#13;&#10;b</Details>", [](const clsProblemReport& r) { return r.Details == "a\r\nb"; }},
        {"<Transaction>#2005-01-16 13:45:00#;3;1;1;ann</Transaction>",
         [](const clsProblemReport& r) { return r.Transactions.Count() == 1 && r.Transactions.Item(1)->Modifier == "ann"; }},
        {"<Attachment>3;a.txt</Attachment>",
         [](const clsProblemReport& r) { return r.Attachments.Count() == 1 && r.Attachments.Item(1)->Start() == 3; }},
        {"<Hyperlink>3;t;u;v</Hyperlink>",
         [](const clsProblemReport& r) { return r.Hyperlinks.Count() == 1 && r.Hyperlinks.Item(1)->Url() == "u;v"; }},
        {"<CustomField name=\"Sev\" type=\"Text\">High</CustomField>",
         [](const clsProblemReport& r) { return r.Fields.Item("sev")->Value == "High"; }},
        {"<CustomField name=\"type=x\" type=\"Checkbox\">1</CustomField>",
         [](const clsProblemReport& r) { return r.Fields.Item("type=x")->DataType == "Checkbox"; }},
        {"<CustomField name=\"a&quot;b\" type=\"Text\">v</CustomField>",
         [](const clsProblemReport& r) { return r.Fields.Item("a\"b")->Value == "v"; }},
    };
    for (const auto& c : cases) {
        // A new report for each line, so that a count of 1 can only come from the line under test.
        clsProblemReport r;
        QXFILE::ImportXml(r, QString::fromLatin1(c.line));
        EXPECT_TRUE(c.check(r)) << c.line;
    }
}

TEST(ImportXml, OtherLinesChangeNothing)
{
    const auto before = sampleReport();
    // A tag in the wrong case, an unknown one and the checksum are all passed over without an
    // error, so a list with extra elements can still be read.
    for (const char* line : {"<Unknown>x</Unknown>", "<!-- note -->", "", "<ProblemReport>", "</ProblemReport>",
                             "<title>lower case</title>", "<Checksum>5</Checksum>"}) {
        auto r = sampleReport();
        QXFILE::ImportXml(*r, QString::fromLatin1(line));
        EXPECT_EQ(r->Title, before->Title) << line;
        EXPECT_EQ(r->Fields.Count(), before->Fields.Count()) << line;
        EXPECT_EQ(r->Transactions.Count(), before->Transactions.Count()) << line;
    }
}

TEST(ImportXml, ErrorsNameTheElement)
{
    // The tag is known even when the end tag is missing, so "<Title>abc" names Title, while "no
    // end" has no tag to name. 99999999999 is past the 32-bit limit and overflows.
    struct Case { const char* line; qint32 number; const char* tag; } cases[] = {
        {"<Title>abc", 5, "Title"},
        {"no end", 5, ""},
        {"<Transaction>x;1;1;1;a</Transaction>", 13, "Transaction"},
        {"<Attachment>x;a</Attachment>", 13, "Attachment"},
        {"<Hyperlink>3;t</Hyperlink>", 9, "Hyperlink"},
        {"<CustomField name=\"Sev\" type=\"Text\">again</CustomField>", 457, "CustomField"},
        // A name or type the writer could not give back: its report could not be saved again.
        {"<CustomField name=\"Cost\" type=\"&#13;r\">10.5</CustomField>", 5, "CustomField"},
        {"<CustomField name=\"a&#10;b\" type=\"Text\">v</CustomField>", 5, "CustomField"},
        {"<CustomField name=\"a&gt;b\" type=\"Text\">v</CustomField>", 5, "CustomField"},
        {"<CustomField name=\"a&amp;lt;b\" type=\"Text\">v</CustomField>", 5, "CustomField"},
        {"<Number>99999999999</Number>", 6, "Number"},
    };
    for (const auto& c : cases) {
        // The sample already has a field "Sev", and that is what makes the second one fail with
        // 457, the duplicate key; on an empty report the same line would be accepted.
        auto r = sampleReport();
        const auto e = errorOf([&] { QXFILE::ImportXml(*r, QString::fromLatin1(c.line)); });
        ASSERT_TRUE(e) << c.line;
        EXPECT_EQ(e->Number, c.number) << c.line;
        EXPECT_TRUE(e->Source.startsWith("QXFILE:ImportXml ")) << e->Source.toStdString();
        // The field name is added at the very end of the description, where a user can see which
        // element failed.
        EXPECT_TRUE(e->Description.endsWith(QStringLiteral("\r\nFieldname=") + c.tag)) << e->Description.toStdString();
    }
}

TEST(ImportReportList, ReportsBetweenTheirMarkers)
{
    const QString reply = QStringLiteral(
        "<ProblemReport>\r<Number>7</Number>\r<Title>One</Title>\r</ProblemReport>\r"
        "<ProblemReport>\r<Title>No number</Title>\r<Status>New</Status>\r</ProblemReport>\r"
        "<ProblemReport>\r<Number>9</Number>\r<Title>Unfinished</Title>\r");
    const auto reports = QXFILE::ImportReportList(reply);
    // The third report has no end marker and is dropped without an error.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]->Number, 7);
    EXPECT_EQ(reports[0]->Title, "One");
    // A report without a number line is still returned, with number 0, so callers cannot take the
    // number for granted.
    EXPECT_EQ(reports[1]->Number, 0);
    EXPECT_EQ(reports[1]->Status, 1);

    // A line after a report's end is not put into it.
    const auto after = QXFILE::ImportReportList(
        QStringLiteral("<ProblemReport>\r<Title>A</Title>\r</ProblemReport>\r<Title>B</Title>\r"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->Title, "A");

    // Lines joined by CR LF leave a LF at the start of the next line.
    EXPECT_TRUE(errorOf([] {
        // Cutting at CR leaves "\n<Title>A</Title>" as a line, and the parser refuses that for its
        // leading line feed.
        QXFILE::ImportReportList(QStringLiteral("<ProblemReport>\r\n<Title>A</Title>\r\n</ProblemReport>\r\n"));
    }));
    // An empty reply is a list without reports and raises no error.
    EXPECT_TRUE(QXFILE::ImportReportList(QString()).empty());
}

// A report holding a line that cannot be read costs the others nothing when
// the caller asks for the unread ones; otherwise its error is raised.
TEST(ImportReportList, AReportThatCannotBeReadIsLeftOutWhenAskedFor)
{
    // Three of the five reports fail, each for another reason: a month 13, hours beyond the range
    // of a float, and a custom field type that contains a line break.
    const QString reply = QStringLiteral(
        "<ProblemReport>\r<Number>7</Number>\r<Title>One</Title>\r</ProblemReport>\r"
        "<ProblemReport>\r<Number>8</Number>\r<OriginationDate>#2024-13-45 00:00:00#</OriginationDate>\r"
        "<Title>Bad</Title>\r</ProblemReport>\r"
        "<ProblemReport>\r<Number>9</Number>\r<EstInvHours>1e99</EstInvHours>\r</ProblemReport>\r"
        "<ProblemReport>\r<Number>10</Number>\r<Title>Four</Title>\r</ProblemReport>\r"
        "<ProblemReport>\r<Number>11</Number>\r<CustomField name=\"Cost\" type=\"&#13;r\">1</CustomField>\r"
        "</ProblemReport>\r");
    // Passing this vector is what switches from raising the first error to collecting one entry
    // for each failed report.
    std::vector<QXFILE::UnreadReport> unread;
    const auto reports = QXFILE::ImportReportList(reply, &unread);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]->Number, 7);
    // The good report between two bad ones keeps its place and its fields, so a failure must not
    // leak into the block after it.
    EXPECT_EQ(reports[1]->Number, 10);
    EXPECT_EQ(reports[1]->Title, "Four");
    ASSERT_EQ(unread.size(), 3u);
    EXPECT_EQ(unread[0].Number, 8);
    EXPECT_EQ(unread[0].Error.Number, VbErr::TypeMismatch);
    EXPECT_TRUE(unread[0].Error.Description.endsWith("\r\nFieldname=OriginationDate"));
    EXPECT_EQ(unread[1].Number, 9);
    EXPECT_EQ(unread[1].Error.Number, VbErr::Overflow);
    EXPECT_EQ(unread[2].Number, 11);
    EXPECT_EQ(unread[2].Error.Number, VbErr::InvalidProcedureCall);
    EXPECT_TRUE(unread[2].Error.Description.endsWith("\r\nFieldname=CustomField"));

    // The same reply without the vector raises the error of the first bad report, number 8, and
    // the good ones are lost with it.
    const auto e = errorOf([&] { QXFILE::ImportReportList(reply); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, VbErr::TypeMismatch);
}

// A report left out is named by its number line, also when that comes
// after the line that failed; a block whose number line never reads is 0.
TEST(ImportReportList, AReportLeftOutIsNamedByItsNumberWhereverItStands)
{
    // Block 9 has no end marker and is closed by the next start marker, block 12 by the end of the
    // reply. Before number 11 stands a line feed, so that line cannot be read and the block is
    // named 0.
    const QString reply = QStringLiteral(
        "<ProblemReport>\r<OriginationDate>#2024-13-45 00:00:00#</OriginationDate>\r<Number>8</Number>\r</ProblemReport>\r"
        "<ProblemReport>\r<EstInvHours>1e99</EstInvHours>\r<Number>9</Number>\r"
        "<ProblemReport>\r<Number>10</Number>\r<Title>Ten</Title>\r</ProblemReport>\r"
        "<ProblemReport>\r<EstInvHours>1e99</EstInvHours>\r\n<Number>11</Number>\r</ProblemReport>\r"
        "<ProblemReport>\r<EstInvHours>1e99</EstInvHours>\r<Number>12</Number>");
    std::vector<QXFILE::UnreadReport> unread;
    const auto reports = QXFILE::ImportReportList(reply, &unread);
    // Once a line of a block has failed the block is out, even though its later number line is
    // still read to name it.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->Number, 10);
    std::vector<qint32> numbers;
    for (const auto& u : unread)
        numbers.push_back(u.Number);
    EXPECT_EQ(numbers, (std::vector<qint32>{8, 9, 0, 12})) << "the block without an end is named too";
    EXPECT_EQ(unread[0].Error.Number, VbErr::TypeMismatch);
}

TEST(UploadFile, NamedByNumberOrUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(QXFILE::QxxFilename(12, "ann"), "12.qxx");
    // The user's name stands in only while the report has no number, that is, when it is 0.
    EXPECT_EQ(QXFILE::QxxFilename(0, "ann"), "ann.qxx");
    EXPECT_EQ(QXFILE::QxxPathname(dir.path(), 0, "Ann Lee"), dir.filePath("Ann Lee.qxx"));
    // With a number the user's name does not enter the path at all, so even one with parent
    // folders in it raises no error.
    EXPECT_EQ(QXFILE::QxxPathname(dir.path(), 42, "../../evil"), dir.filePath("42.qxx"));
    // As a file name the user's name must be a single plain part: an empty name, slashes of both
    // kinds, a colon and a control character are refused, while the space in "Ann Lee" above is
    // allowed.
    for (const char* bad : {"", "../evil", "a\\b", "a/b", "/etc/passwd", "c:x", "a\tb"}) {
        const auto e = errorOf([&] { QXFILE::QxxPathname(dir.path(), 0, QString::fromLatin1(bad)); });
        ASSERT_TRUE(e) << bad;
        EXPECT_EQ(e->Number, VbErr::BadFileNameOrNumber) << bad;
    }
}

TEST(IniFile, CommandLineFileOrTheProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings().gstrProgramDirectory = dir.path();
    // With no INI file in the folder, the default name in capitals is returned, although the file
    // does not exist.
    EXPECT_EQ(QXFILE::GetIniFilename(), dir.filePath("VANTERM.INI"));
    QFile existing(dir.filePath("vanterm.ini"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // An existing file is found whatever the case of its name and returned as it is spelled on
    // disk, which matters where file names are case-sensitive.
    EXPECT_EQ(QXFILE::GetIniFilename(), dir.filePath("vanterm.ini"));
    // Set last because the file from the command line wins over the program folder and would hide
    // the two checks above. It need not exist.
    Settings().gstrCmdIniFile = "/home/ann/other.ini";
    EXPECT_EQ(QXFILE::GetIniFilename(), "/home/ann/other.ini");
}

} // namespace

// Item values are written as they are: an item whose line would come back
// changed, from the upload or from a server list, is caught before it is kept.
TEST(LineXmlItems, ReadBackAsTheyWere)
{
    const struct {
        const char* linkText;
        const char* url;
        bool readsBack;
    } links[] = {
        {"Manual", "http://host/p?a=1&c=2;x", true},
        {"a < b", "mailto:x@y", true},
        {"Manual", "http://host/p?a=1&amp;c=2", false},
        {"Manual", "http://host/&lt;p&gt;", false},
        {"Manual", "http://host/</Hyperlink>x", false},
        {"Manual", "http://host/p\r\nx", false},
        {"Manual", "http://host/p\nx", false},
        {"Manual", "http://host/p ", false},
        {"Man&#13;ual", "http://host/", false},
        {"Man;ual", "http://host/", false},
    };
    for (const auto& c : links) {
        clsHyperlink link;
        link.setStart(12);
        link.setLinkText(QString::fromLatin1(c.linkText));
        link.setUrl(QString::fromLatin1(c.url));
        EXPECT_EQ(QXFILE::HyperlinkReadsBack(link), c.readsBack) << c.linkText << " " << c.url;
    }
    clsHyperlink foreign;
    foreign.setLinkText(QStringLiteral("x"));
    foreign.setUrl(QString::fromUtf8("http://host/\u4E2D"));
    EXPECT_FALSE(QXFILE::HyperlinkReadsBack(foreign)) << "not held by the code page";

    // A leading space survives because the start and its semicolon stand before it in the value,
    // while a trailing one is at the end and is trimmed. "a;b.txt" would come back as "a".
    for (const auto& [name, readsBack] : std::initializer_list<std::pair<const char*, bool>>{
             {"a b.txt", true}, {" a.txt", true}, {"a.txt ", false}, {"a&amp;b.txt", false}, {"a;b.txt", false},
             {"a&b.txt", true}}) {
        clsAttachment attachment;
        attachment.setStart(3);
        // Reading sets the display name and the file name from the same part of the text, so both
        // are given the same name here.
        attachment.setDisplayName(QString::fromLatin1(name));
        attachment.setFilename(QString::fromLatin1(name));
        EXPECT_EQ(QXFILE::AttachmentReadsBack(attachment), readsBack) << name;
    }
}
