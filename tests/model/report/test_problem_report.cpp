/*
 * Checks what a problem report derives from its fields: the checksum, the person it is assigned
 * to, the status name, a deep copy, and the text forms of its transactions, attachments and
 * hyperlinks. The checksum tests start either from a tiny report whose sum is known to be 13982
 * without its transaction, or from the sample report and project of the fixtures, and then change
 * one thing at a time. Expected totals are partly put together from the report's own character
 * sum, which has its own table of fixed values. The default QLocale is shared by the whole
 * process, so a test that changes it sets US English again before it ends.
 */
#include "ReportFixtures.h"

#include "model/report/clsProblemReport.h"
#include "tests/support/UserLocale.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace reportfixtures;

// Reaches the report's private character sum.
struct ProblemReportInternals {
    // Stands at global scope because the report has to grant access to this very name; a struct of
    // the same name in the unnamed namespace below would be another type.
    static qint32 StringSum(const QString& text) { return clsProblemReport::StringSum(text); }
};

namespace {

// Returns a new report on each call, so tests may clear or change it freely. Everything not set
// here keeps its default, which makes the sum small enough to follow by hand.
std::shared_ptr<clsProblemReport> workedExample()
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = 1;
    r->Title = QStringLiteral("A");
    r->Priority = 1;
    r->Status = 1;
    addTransaction(*r, QStringLiteral("#2005-11-14 09:30:00#;1;1;1;user1"));
    return r;
}

TEST(Checksum, WorkedExample)
{
    // An empty project: no custom field types, no assigner and no closer come into the sum.
    clsProjectConfiguration project;
    auto r = workedExample();
    EXPECT_EQ(r->ComputeQxChecksum(project), 28683);
    // Without the transaction the step-1 sum stands alone.
    r->Transactions.Clear();
    // 13982 adds up as number 1, title "A" 65, priority 1, "New" 637, six hours of "0" at 48 each,
    // and two zero dates at 6495 each.
    EXPECT_EQ(r->ComputeQxChecksum(project), 13982);
}

TEST(Checksum, FullerReports)
{
    // Expected values worked out apart from this code, by the same rules.
    const clsProjectConfiguration project = sampleProject();
    auto b = sampleReport();
    EXPECT_EQ(b->ComputeQxChecksum(project), 28008);

    auto c = sampleReport();
    c->Status = 6;
    c->AssignedTo = QStringLiteral("boss");
    // The hours are picked for their different checksum texts: -0.25 gives "-.25", 12345678 gives
    // "1.234568E+07" and 1e-5 gives "1E-05".
    c->Est_IHours = -0.25f;
    c->Act_IHours = 12345678.0f;
    c->Est_RHours = 1e-5f;
    c->Act_RHours = 3.14159265f;
    c->Est_VHours = 0.5f;
    c->Act_VHours = 2.0f;
    EXPECT_EQ(c->ComputeQxChecksum(project), 927);

    auto d = sampleReport();
    // The code page has no omega, which therefore counts as "?" (63), while the y with diaeresis
    // counts as 255.
    d->Title = QString::fromUtf8("Ωmega ÿ");
    d->Details.clear();
    d->Fields.Clear();
    addSetting(*d, QStringLiteral("Flag"), QStringLiteral("0"), QStringLiteral("Checkbox"));
    // The padding does not count, because the character sum trims spaces at both ends.
    addSetting(*d, QStringLiteral("Sev"), QStringLiteral("  padded  "));
    d->Attachments.Clear();
    EXPECT_EQ(d->ComputeQxChecksum(project), 22531);
}

TEST(Checksum, DoesNotDependOnTheRegionalSettings)
{
    const clsProjectConfiguration project = sampleProject();
    // Among these are locales with a decimal comma, which would change the sum if hours were
    // turned into text by the user's settings.
    for (const char* locale : {"de_DE", "fr_FR", "en_GB"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(sampleReport()->ComputeQxChecksum(project), 28008) << locale;
    }
    // Reached even after a mismatch, since EXPECT lets the test run on. An ASSERT in the loop
    // above could leave a foreign locale to the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(Checksum, StringSum)
{
    // Each character's code is multiplied by its position, counted from 1 after spaces at the ends
    // are trimmed: "ab" is 97 + 98 * 2 = 293. A tab is not trimmed, so in "\tab" it takes position
    // 1 and moves the letters on.
    struct Case { const char* utf8; qint32 want; } cases[] = {
        {"", 0}, {" ab ", 293}, {"ab", 293}, {"New", 637}, {"#1899-12-30 00:00:00#", 6495}, {"0", 48},
        {"Flag", 989}, {".5", 152}, {"0.5", 299}, {"\tab", 9 + 97 * 2 + 98 * 3},
        // Windows-1252 codes: the euro sign is 128, e acute 233; a character the code page lacks is "?".
        {"€", 128}, {"é", 233}, {"Ω", 63}, {"ÿ", 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProblemReportInternals::StringSum(QString::fromUtf8(c.utf8)), c.want) << c.utf8;

    // The 16th character weighs nothing, the 17th weighs 1.
    const QString fifteen(15, u'a');
    // The weight is the position modulo 16. The "z" at position 16 is multiplied by 0, and the "b"
    // at position 17 by 1, which adds 98.
    EXPECT_EQ(ProblemReportInternals::StringSum(fifteen + u'z'), ProblemReportInternals::StringSum(fifteen));
    EXPECT_EQ(ProblemReportInternals::StringSum(fifteen + u'z' + u'b'), ProblemReportInternals::StringSum(fifteen) + 98);
}

TEST(Checksum, OverflowIsError6WithItsPath)
{
    clsProjectConfiguration project;
    auto r = workedExample();
    // Sixteen characters carry weights that add up to 120. 1200000 characters are 75000 such
    // groups, and 75000 * 120 * 255 = 2295000000, which is above the 32-bit limit of 2147483647.
    r->Details = QString(1200000, QChar(0xFF));
    const auto e = errorOf([&] { r->ComputeQxChecksum(project); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Number, VbErr::Overflow);
    // Source lists the methods from the outside in, each followed by a space, so the one that
    // raised the error stands last.
    EXPECT_EQ(e->Source, "ProblemReport:ComputeQxChecksum ProblemReport:StringSum ");
}

TEST(Checksum, SumsThatVanishGiveOne)
{
    clsProjectConfiguration project;
    auto r = workedExample();
    r->Transactions.Clear();
    // The number is 18787, which is 18786 more than the 1 it replaces: 13982 + 18786 = 32768. That
    // is 0 modulo 32768, and a sum of 0 is reported as 1.
    r->Number = 1 + 32768 - 13982; // the step-1 sum becomes 32768
    EXPECT_EQ(r->ComputeQxChecksum(project), 1);
}

TEST(Checksum, CustomFieldsFollowTheProjectsType)
{
    clsProjectConfiguration project;
    addField(project, "Flag", "Checkbox");
    addField(project, "When", "Text");
    addField(project, "Due", "Date");
    addField(project, "Old", "Checkbox", true);
    // Builds a fresh report for each case, because settings added for one case would otherwise
    // count in the next.
    const auto base = [&] {
        auto r = workedExample();
        r->Transactions.Clear();
        return r;
    };
    const qint32 s0 = 13982;
    // The last column is what the one field adds to 13982. A checkbox adds the sum of its name
    // when its value is "1" and nothing otherwise. A date is first brought into its full form, so
    // an empty one counts as the zero date, 6495, and 35080 as 16 January 1996.
    struct Case { const char* name; const char* value; const char* ownType; qint32 adds; } cases[] = {
        {"Flag", "1", "Checkbox", 989},
        {"Flag", "0", "Checkbox", 0},
        {"Flag", "", "Checkbox", 0},
        {"Flag", "true", "Checkbox", 0},
        // The setting says Date, the project says Text: summed as text.
        {"When", "35080", "Date", ProblemReportInternals::StringSum("35080")},
        {"Due", "35080", "Text", ProblemReportInternals::StringSum("#1996-01-16 00:00:00#")},
        {"Due", "", "Date", 6495},
        {"Due", "#2005-01-16 13:45:00#", "Date", ProblemReportInternals::StringSum("#2005-01-16 13:45:00#")},
        // Without "#" a leading number above 31 is a day number: 2005 is 27 June 1905.
        {"Due", "2005-01-16", "Date", ProblemReportInternals::StringSum("#1905-06-27 00:00:00#")},
        {"Due", "2005-13-45", "Date", ProblemReportInternals::StringSum("#1905-06-27 00:00:00#")},
        // A deactivated field still has its type; an unknown one is text.
        {"Old", "1", "Text", ProblemReportInternals::StringSum("Old")},
        {"Unknown", "1", "Checkbox", 49},
    };
    for (const auto& c : cases) {
        auto r = base();
        addSetting(*r, c.name, c.value, c.ownType);
        EXPECT_EQ(r->ComputeQxChecksum(project), (s0 + c.adds) % 32768) << c.name << "=" << c.value;
    }
}

TEST(Checksum, ItemsAndDetails)
{
    const clsProjectConfiguration project = sampleProject();
    // The sample's checksum is the yardstick for the whole test; every variant below starts from a
    // new sample and differs in one respect.
    const qint16 before = sampleReport()->ComputeQxChecksum(project);

    auto moved = sampleReport();
    // Moving one link and adding another must both leave the sum alone.
    moved->Hyperlinks.Item(1)->setStart(0);
    addHyperlink(*moved, "1;x;y");
    EXPECT_EQ(moved->ComputeQxChecksum(project), before) << "hyperlinks add nothing";

    auto attached = sampleReport();
    addAttachment(*attached, "3;more.txt");
    EXPECT_NE(attached->ComputeQxChecksum(project), before);

    auto history = sampleReport();
    addTransaction(*history, "#2005-11-15 10:00:00#;1234;9;4;ann");
    EXPECT_NE(history->ComputeQxChecksum(project), before);

    // Trailing CR LF pairs are cut from the report itself and do not count.
    auto trimmed = sampleReport();
    // Called for its effect on the report: computing the checksum shortens Details in place, so a
    // caller finds the text changed afterwards.
    trimmed->ComputeQxChecksum(project);
    EXPECT_EQ(trimmed->Details, QString::fromUtf8("Line one\r\nLine two café €"));
    auto bare = sampleReport();
    bare->Details = QString::fromUtf8("Line one\r\nLine two café €");
    EXPECT_EQ(bare->ComputeQxChecksum(project), before);
}

TEST(Checksum, HoursText)
{
    // Values are rounded to seven significant digits and lose the zero before the point. 1234567
    // still stands in full, 12345678 needs an exponent, and among small values 0.0001 stays plain
    // while 1e-5 does not. The upload lines use another form, with "0.25" instead of ".25".
    struct Case { float hours; const char* want; } cases[] = {
        {0.0f, "0"},         {0.5f, ".5"},           {1.25f, "1.25"},       {40.0f, "40"},   {-0.25f, "-.25"},
        {1e8f, "1E+08"},     {0.1f, ".1"},           {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"},
        {1e-5f, "1E-05"},    {0.0001f, ".0001"},     {3.14159265f, "3.141593"}, {-2.0f, "-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clsProblemReport::HoursChecksumText(c.hours), QString::fromLatin1(c.want)) << c.hours;
}

TEST(ProblemReport, AssignedToFollowsTheStatus)
{
    clsProjectConfiguration project;
    project.Assigner = "boss";
    project.Closer = "closer";
    // Status 1 falls back from investigator to resolver to the project's assigner. Status 3 and 5
    // want the resolver and 4 the verifier, each with the assigner as fallback; 6 gives the closer
    // and the remaining numbers nobody. Only an empty name counts as missing: the single space in
    // the last case is returned as it is.
    struct Case { qint16 status; const char* inv; const char* res; const char* ver; const char* want; } cases[] = {
        {1, "i", "r", "v", "i"},   {1, "", "r", "v", "r"},   {1, "", "", "v", "boss"}, {2, "i", "", "", "i"},
        {2, "", "", "", "boss"},   {3, "i", "r", "v", "r"},  {3, "i", "", "v", "boss"}, {5, "", "r", "", "r"},
        {5, "i", "", "v", "boss"}, {4, "i", "r", "v", "v"},  {4, "i", "r", "", "boss"}, {6, "i", "r", "v", "closer"},
        {7, "i", "r", "v", ""},    {8, "i", "r", "v", ""},   {0, "i", "r", "v", ""},    {9, "i", "r", "v", ""},
        {1, " ", "r", "", " "},
    };
    for (const auto& c : cases) {
        clsProblemReport r;
        r.Status = c.status;
        r.Investigator = c.inv;
        r.Resolver = c.res;
        r.Verifier = c.ver;
        EXPECT_EQ(r.ComputeAssignedTo(project), QString::fromLatin1(c.want)) << c.status << c.inv << c.res << c.ver;
    }
}

TEST(ProblemReport, StatusString)
{
    // The index is the status number. The empty names at both ends and the -1 below show that a
    // number outside 1 to 10 gives an empty text and no error.
    const char* names[] = {"", "New", "Assigned", "Investigated", "Resolved", "Failed",
                           "Verified", "Postponed", "Closed", "Modified", "Added", ""};
    for (qint16 s = 0; s <= 11; ++s) {
        clsProblemReport r;
        r.Status = s;
        EXPECT_EQ(r.StatusString(), QString::fromLatin1(names[s])) << s;
    }
    clsProblemReport r;
    r.Status = -1;
    EXPECT_EQ(r.StatusString(), "");
}

TEST(ProblemReport, CopyIsDeepAndDropsAssignedTo)
{
    auto r = sampleReport();
    r->Checksum = 77;
    // Gives the original a local path, so that the checks below can show that the copy keeps the
    // file's name but not its path.
    r->Attachments.Item(1)->setFilePathname("/home/ann/plan.doc");
    auto c = r->Copy();
    EXPECT_EQ(c->AssignedTo, "");
    EXPECT_EQ(c->Number, r->Number);
    EXPECT_EQ(c->Title, r->Title);
    EXPECT_EQ(c->Details, r->Details);
    EXPECT_EQ(c->Act_VHours, r->Act_VHours);
    EXPECT_EQ(c->OrigDate, r->OrigDate);
    EXPECT_EQ(c->Checksum, 77);
    ASSERT_EQ(c->Fields.Count(), r->Fields.Count());
    // The field was added as "Due", so this also shows that names are looked up without regard to
    // case.
    EXPECT_EQ(c->Fields.Item("due")->Value, "#2005-02-01 00:00:00#");
    EXPECT_EQ(c->Attachments.Item(1)->Text(), "12;plan.doc");
    EXPECT_EQ(c->Attachments.Item(1)->Filename(), "plan.doc");
    EXPECT_EQ(c->Attachments.Item(1)->FilePathname(), "");
    EXPECT_EQ(c->Transactions.Item(2)->Text(), r->Transactions.Item(2)->Text());
    EXPECT_EQ(c->Hyperlinks.Item(1)->Text(), r->Hyperlinks.Item(1)->Text());

    // Nothing is shared with the original.
    c->Fields.Item("Sev")->Value = "Low";
    c->Transactions.Item(1)->Modifier = "zed";
    c->Hyperlinks.Item(1)->setUrl("other");
    // The collections hold shared pointers. A copy that took over only the pointers would let the
    // three changes above show up in the original.
    EXPECT_EQ(r->Fields.Item("Sev")->Value, "High");
    EXPECT_EQ(r->Transactions.Item(1)->Modifier, "ann");
    EXPECT_EQ(r->Hyperlinks.Item(1)->Url(), "http://host/a;b");
}

TEST(Items, TransactionText)
{
    clsTransaction t;
    // The order is date, report number, transaction, ending status and modifier. Reading wants a
    // closing semicolon, yet Text() writes none, so whoever feeds written text back must add it,
    // as the list reader does.
    t.setText("#2005-11-14 09:30:00#;12;4;4;user1;");
    EXPECT_EQ(t.DateTime, ole(2005, 11, 14, 9, 30));
    EXPECT_EQ(t.QxNumber.text(), "12");
    EXPECT_EQ(t.Transaction.text(), "4");
    EXPECT_EQ(t.EndingStatus.text(), "4");
    EXPECT_EQ(t.Transaction.toInt(), 4);
    EXPECT_EQ(t.Modifier, "user1");
    EXPECT_EQ(t.Text(), "#2005-11-14 09:30:00#;12;4;4;user1");

    clsTransaction noEnd;
    noEnd.setText("#2005-11-14 09:30:00#;12;4;4;user1");
    EXPECT_EQ(noEnd.Modifier, "");

    clsTransaction dayNumber;
    // Day 38670 is 14 November 2005, and the fraction is the part of the day, so .5 means noon.
    dayNumber.setText("38670;12;4;4;u;");
    EXPECT_EQ(dayNumber.DateTime, ole(2005, 11, 14));
    dayNumber.setText("38670.5;12;4;4;u;");
    EXPECT_EQ(dayNumber.DateTime, ole(2005, 11, 14, 12));
    // A day number reads the same whatever the user's number format: a
    // comma is the decimal sign, never a thousands separator.
    const auto readsAlike = [](const char* locale) {
        clsTransaction t;
        t.setText("38670,5;12;4;4;u;");
        EXPECT_EQ(t.DateTime, ole(2005, 11, 14, 12)) << locale;
        // A text with two separators is refused in either order, since reading one of them as a
        // thousands mark would make the date depend on the locale.
        for (const char* bad : {"38,670.5;12;4;4;u;", "38.670,5;12;4;4;u;", "1,2,3;12;4;4;u;"}) {
            const auto e = errorOf([&] { clsTransaction().setText(bad); });
            // Inside the lambda an ASSERT leaves only the lambda, and the loop over the locales
            // goes on.
            ASSERT_TRUE(e) << locale << ' ' << bad;
            EXPECT_EQ(e->Number, VbErr::TypeMismatch) << locale << ' ' << bad;
        }
    };
    for (const char* locale : {"C.UTF-8", "de_DE.UTF-8"}) {
        const UserLocale user(QString::fromLatin1(locale));
        ASSERT_TRUE(user.Taken());
        readsAlike(locale);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    readsAlike("en_US");

    // Numbers from the database write as digits; the modifier is trimmed.
    clsTransaction fromDb;
    fromDb.DateTime = ole(2005, 1, 16, 13, 45);
    fromDb.QxNumber = 7;
    fromDb.Transaction = 10;
    fromDb.Modifier = "  ann ";
    // The ending status was never set and is written as an empty part, which leaves two semicolons
    // in a row.
    EXPECT_EQ(fromDb.Text(), "#2005-01-16 13:45:00#;7;10;;ann");

    for (const char* bad : {"", ";1;1;1;u;", "abc;1;1;1;u;", "#2005-13-45 00:00:00#;1;1;1;u;", "9999999;1;1;1;u;"}) {
        clsTransaction b;
        const auto e = errorOf([&] { b.setText(bad); });
        ASSERT_TRUE(e) << bad;
        // Both numbers are accepted here because the texts fail in different ways, some not being
        // a date at all and one lying far out of range. The check after the loop fixes the number
        // for plain text.
        EXPECT_TRUE(e->Number == VbErr::TypeMismatch || e->Number == VbErr::Overflow) << bad << " " << e->Number;
        EXPECT_TRUE(e->Source.startsWith("clsTransaction:LetText ")) << e->Source.toStdString();
    }
    EXPECT_EQ(errorOf([] { clsTransaction().setText("abc;1;1;1;u;"); })->Number, VbErr::TypeMismatch);
}

TEST(Items, AttachmentText)
{
    // Only the part up to the next semicolon becomes the name, so "12;a;b" keeps "a" and drops the
    // rest. A missing name is no error, and the start may be negative or have spaces around it.
    struct Case { const char* text; qint32 start; const char* name; } cases[] = {
        {"12;plan.doc", 12, "plan.doc"}, {"0;a b.txt", 0, "a b.txt"}, {"12;a;b", 12, "a"},
        {"12", 12, ""}, {" 7 ;x", 7, "x"}, {"-3;x", -3, "x"},
    };
    for (const auto& c : cases) {
        clsAttachment a;
        // A path is set first to show that setText clears it; otherwise the old path would stay
        // with the new name.
        a.setFilePathname("/tmp/old");
        a.setText(c.text);
        EXPECT_EQ(a.Start(), c.start) << c.text;
        EXPECT_EQ(a.DisplayName(), QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(a.Filename(), QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(a.FilePathname(), "") << c.text;
        EXPECT_EQ(a.Length(), qint32(strlen(c.name)));
    }
    clsAttachment a;
    a.setText("12;plan.doc");
    EXPECT_EQ(a.Text(), "12;plan.doc");
    // The start must be a number here, unlike in a hyperlink, where "x" is read as 0.
    for (const char* bad : {"x;plan", ";plan", ""})
        EXPECT_EQ(errorOf([&] { clsAttachment().setText(bad); })->Number, VbErr::TypeMismatch) << bad;
}

TEST(Items, HyperlinkText)
{
    // The start takes the leading number and ignores what follows, giving 12 for "12abc", 0 for
    // "x" and, rounded, 8 for "7.6". Everything after the second semicolon belongs to the address,
    // further semicolons included.
    struct Case { const char* text; qint32 start; const char* link; const char* url; } cases[] = {
        {"5;see;a;b", 5, "see", "a;b"}, {"x;t;u", 0, "t", "u"}, {"7.6;t;u", 8, "t", "u"},
        {"3;;", 3, "", ""},             {"12abc;t;http://h/?q=1;r=2", 12, "t", "http://h/?q=1;r=2"},
    };
    for (const auto& c : cases) {
        clsHyperlink h;
        h.setText(c.text);
        EXPECT_EQ(h.Start(), c.start) << c.text;
        EXPECT_EQ(h.LinkText(), QString::fromLatin1(c.link)) << c.text;
        EXPECT_EQ(h.Url(), QString::fromLatin1(c.url)) << c.text;
    }
    clsHyperlink h;
    h.setText("5;see;a;b");
    EXPECT_EQ(h.Length(), 3);
    // The last position is start plus length minus one: 5 + 3 - 1 = 7.
    EXPECT_EQ(h.Last(), 7);
    EXPECT_EQ(h.Text(), "5;see;a;b");
    // Without a second semicolon there is no address part to fetch, hence a subscript error and
    // not a type mismatch.
    for (const char* bad : {"5;see", "5", ""})
        EXPECT_EQ(errorOf([&] { clsHyperlink().setText(bad); })->Number, VbErr::SubscriptOutOfRange) << bad;
}

TEST(Items, NumberOrText)
{
    EXPECT_TRUE(NumberOrText().isEmpty());
    EXPECT_EQ(NumberOrText().toInt(), 0);
    EXPECT_EQ(NumberOrText(QString(" 12 ")).toInt(), 12);
    // Converting does not normalise: the text keeps its spaces although toInt reads it as 12.
    EXPECT_EQ(NumberOrText(QString(" 12 ")).text(), " 12 ");
    EXPECT_EQ(NumberOrText(12).text(), "12");
    // number() lets a caller test for a number first, whereas toInt raises on the same text. An
    // empty value is not an error and counts as 0.
    EXPECT_FALSE(NumberOrText(QString("x")).number());
    EXPECT_EQ(errorOf([] { NumberOrText(QString("x")).toInt(); })->Number, VbErr::TypeMismatch);
}

} // namespace
