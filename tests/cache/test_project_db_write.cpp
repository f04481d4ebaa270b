// Writing and deleting reports, the users table and the checksums of the
// project database.
#include "ProjectDbFixture.h"

#include "cache/DbErr.h"
#include "core/DateTime.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestHelpers.h"

#include <functional>
#include <limits>
#include <random>

using fixtures::ProjectDbTest;

namespace {

// Each call builds a new, unshared report, so two calls with one number give equal but independent
// objects. Tests use this to keep an expected or original report beside the one that a write
// changes.
std::shared_ptr<clsProblemReport> sampleReport(qint32 number)
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = number;
    r->Title = QStringLiteral("Report %1").arg(number);
    r->Priority = 2;
    r->Status = 3;
    r->Originator = QStringLiteral("orig");
    r->Investigator = QStringLiteral("inv");
    r->Resolver = QStringLiteral("res");
    r->OrigDate = DateTime::FromDateTime(QDate(2005, 3, 7), QTime(14, 5, 9));
    r->ModDate = r->OrigDate + 1.25;
    // 1.5 has an exact binary form and 0.1 has not, so the two cover an exact and a rounded
    // single.
    r->Est_IHours = 1.5f;
    r->Act_VHours = 0.1f;
    r->Details = QStringLiteral("Details of %1").arg(number);
    // The setting is filed under its own name, which is how the tests find it again with
    // Fields.Item(name) or Fields.Remove(name).
    const auto setting = [&](const char* name, const char* type, const char* value) {
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = QString::fromLatin1(name);
        s->DataType = QString::fromLatin1(type);
        s->Value = QString::fromLatin1(value);
        r->Fields.Add(s, s->Name);
    };
    setting("Severity", "Text", "High");
    setting("Cost", "Number", "2.5");
    setting("Due", "Date", "#2006-01-02 00:00:00#");
    setting("Urgent", "Checkbox", "1");
    setting("Legacy", "Text", "kept");
    for (int i = 1; i <= 2; ++i) {
        auto t = std::make_shared<clsTransaction>();
        // arg(i) fills every %1 and the second arg fills %2. For i = 1 and report 7 the text is
        // "#2005-03-01 10:00:00#;7;1;1;user1;", so the second part ties the row to its report.
        t->setText(QStringLiteral("#2005-03-0%1 10:00:00#;%2;%1;%1;user%1;").arg(i).arg(number));
        r->Transactions.Add(t);
    }
    auto a = std::make_shared<clsAttachment>();
    a->setText(QStringLiteral("3;plan.doc"));
    r->Attachments.Add(a);
    auto h = std::make_shared<clsHyperlink>();
    // The address holds a semicolon, the character that also parts the fields. It has to come back
    // whole, so the last field must take the rest of the text.
    h->setText(QStringLiteral("9;see;http://host/a;b"));
    r->Hyperlinks.Add(h);
    return r;
}

} // namespace

// Gives every test a new project database opened for exclusive writing through db. Tests that need
// another table design or open mode close db and open it again themselves.
class ProjectDbWriteTest : public ProjectDbTest {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, create() then makes the database from
        // the project's fields as they stand, and only then is there something to open. A field
        // added after create() is therefore known to the project but missing from the table.
        ProjectDbTest::SetUp();
        create();
        db.OpenDb(mdb(), dbReadWriteExclusive);
    }
    void TearDown() override
    {
        // The connection is closed before the base fixture takes down what the database stands on.
        db.CloseDb();
        ProjectDbTest::TearDown();
    }

    // The report is passed by reference and changed by the write: its title and names are cut, and
    // AssignedTo and Checksum are set. Later checks on r rely on that.
    void write(clsProblemReport& r) { db.UpdateProblemReport(r, *project); }
    std::shared_ptr<clsProblemReport> read(qint32 n) { return db.GetQxData(n, *project); }

    int count(const QString& sqlText)
    {
        QSqlQuery q = db.DoQuery(sqlText);
        // A query that yields no row gives -1, which no real count can equal.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QVariant value(const QString& sqlText)
    {
        QSqlQuery q = db.DoQuery(sqlText);
        // A missing row gives a text and not a null value, so a test that expects NULL in a column
        // cannot pass because the row is absent.
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    // True when no transaction was left open on the connection.
    bool noTransactionOpen()
    {
        QSqlQuery q(db.Connection());
        // BEGIN is refused while a transaction is open, so its success shows that none was. The
        // ROLLBACK below ends the probe's own transaction, so the check leaves the connection as
        // it found it.
        if (!q.exec(QStringLiteral("BEGIN")))
            return false;
        return q.exec(QStringLiteral("ROLLBACK"));
    }

    clsProjectDB db;
};

// ---- writing ---------------------------------------------------------------------

TEST_F(ProjectDbWriteTest, AReportIsAddedThenUpdatedInPlace)
{
    auto r = sampleReport(7);
    write(*r);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM [Problem Reports]")), 1);
    r->Title = QStringLiteral("Changed");
    r->Fields.Item(QStringLiteral("Severity"))->Value = QStringLiteral("Low");
    // The second write finds the row by the report's number and changes it, so the count stays at
    // 1.
    write(*r);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM [Problem Reports]")), 1);
    auto back = read(7);
    EXPECT_EQ(back->Title, u"Changed");
    EXPECT_EQ(back->Fields.Item(QStringLiteral("Severity"))->Value, u"Low");
    EXPECT_TRUE(noTransactionOpen());
}

// The checksum is compared twice: the stored column against the one the write left in r, and then
// one computed anew from what was read back. The second comparison shows that the round trip lost
// nothing the checksum covers.
TEST_F(ProjectDbWriteTest, WhatIsWrittenReadsBackWithTheSameChecksum)
{
    auto r = sampleReport(12);
    write(*r);
    auto back = read(12);
    EXPECT_EQ(value(QStringLiteral("SELECT Checksum FROM [Problem Reports] WHERE Number = 12")).toInt(), r->Checksum);
    EXPECT_EQ(back->ComputeQxChecksum(*project), r->Checksum);
    EXPECT_EQ(back->Title, r->Title);
    EXPECT_DOUBLE_EQ(back->ModDate, r->ModDate);
    EXPECT_EQ(back->Fields.Item(QStringLiteral("Cost"))->Value, u"2.5");
    EXPECT_EQ(back->Fields.Item(QStringLiteral("Due"))->Value, u"#2006-01-02 00:00:00#");
    EXPECT_EQ(back->Fields.Item(QStringLiteral("Urgent"))->Value, u"1");
    // This has to be an ASSERT, as Item(2) below needs two entries. The collections count from 1.
    ASSERT_EQ(back->Transactions.Count(), 2);
    EXPECT_EQ(back->Transactions.Item(2)->Text(), r->Transactions.Item(2)->Text());
    EXPECT_EQ(back->Attachments.Item(1)->Text(), u"3;plan.doc");
    EXPECT_EQ(back->Hyperlinks.Item(1)->Text(), u"9;see;http://host/a;b");
}

// The third case tells the order of the two steps: 99 z and " tail" are 104 characters, cut to 100
// they end in a blank, and trimming leaves 99. Trimming first would keep that blank at the end.
TEST_F(ProjectDbWriteTest, TitleAndNamesAreCutThenTrimmed)
{
    const struct {
        QString title;
        QString stored;
    } cases[] = {
        {QString(120, u'x'), QString(100, u'x')},
        {QStringLiteral("  ") + QString(98, u'y'), QString(98, u'y')},
        {QString(99, u'z') + QStringLiteral(" tail"), QString(99, u'z')},
        {QStringLiteral(" short "), QStringLiteral("short")},
    };
    for (const auto& c : cases) {
        auto r = sampleReport(1);
        r->Title = c.title;
        // A blank and 30 letters are cut to 25 characters, blank included, and the trim then
        // leaves 24. Trimmed first, 25 letters would stay.
        r->Originator = QStringLiteral(" ") + QString(30, u'o');
        write(*r);
        EXPECT_EQ(r->Title, c.stored) << "the caller's report shows the cut title";
        EXPECT_EQ(read(1)->Title, c.stored);
        EXPECT_EQ(r->Originator, QString(24, u'o'));
        EXPECT_EQ(read(1)->Originator, QString(24, u'o'));
    }
}

// AssignedTo and Checksum are results, not input: whatever the caller put there is replaced, both
// in the row and in the caller's report.
TEST_F(ProjectDbWriteTest, AssignedToAndChecksumAreComputedWhateverCameIn)
{
    auto r = sampleReport(3);
    r->AssignedTo = QStringLiteral("somebody else");
    r->Checksum = 1;
    write(*r);
    auto expected = sampleReport(3);
    // The name is set before the checksum is computed below, so that the expected checksum is
    // taken from a report that already carries it.
    expected->AssignedTo = expected->ComputeAssignedTo(*project);
    EXPECT_EQ(r->AssignedTo, expected->AssignedTo);
    // The sample has status 3, for which the computed name is its resolver, "res".
    EXPECT_EQ(value(QStringLiteral("SELECT [Assigned To] FROM [Problem Reports]")).toString(), u"res");
    EXPECT_EQ(r->Checksum, expected->ComputeQxChecksum(*project));
}

// Report 2 is written first and left alone, so its rows show that replacing the children of report
// 1 is limited to that report's number.
TEST_F(ProjectDbWriteTest, ChildRowsAreReplacedForTheReportOnly)
{
    auto other = sampleReport(2);
    write(*other);
    auto r = sampleReport(1);
    for (int i = 0; i < 2; ++i) {
        auto a = std::make_shared<clsAttachment>();
        // Gives "20;more20.txt" and "21;more21.txt", which with the sample's own attachment makes
        // three rows.
        a->setText(QStringLiteral("%1;more%1.txt").arg(20 + i));
        r->Attachments.Add(a);
    }
    write(*r);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Attachments WHERE QxNumber = 1")), 3);
    r->Attachments.Remove(1);
    r->Transactions.Remove(1);
    r->Hyperlinks.Clear();
    // The second write must also drop rows whose entries are gone from the report: 3 attachments
    // less 1 leave 2, 2 transactions less 1 leave 1, and the emptied hyperlinks leave 0.
    write(*r);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Attachments WHERE QxNumber = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Transactions WHERE QxNumber = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Hyperlinks WHERE QxNumber = 1")), 0);
    // The sample has two transactions but one attachment and one hyperlink, hence the choice by
    // the table's first letter.
    for (const char* table : {"Attachments", "Transactions", "Hyperlinks"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE QxNumber = 2").arg(QLatin1String(table))), table[0] == 'T' ? 2 : 1)
            << table;
}

// The row takes the number held by the transaction, 77, and not that of report 5 which contains
// it.
TEST_F(ProjectDbWriteTest, ATransactionRowKeepsItsOwnReportNumber)
{
    auto r = sampleReport(5);
    r->Transactions.Item(1)->QxNumber = NumberOrText(77);
    write(*r);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Transactions WHERE QxNumber = 77")), 1);
}

// Shows how each data type turns text into a column value. An empty text is NULL for a date or a
// number but 0 for a checkbox, number text that cannot be read as a number is stored as 0, and
// Text keeps its outer blanks, unlike the title.
TEST_F(ProjectDbWriteTest, CustomValuesAreStoredByTheProjectsDataType)
{
    const struct {
        const char* field;
        const char* value;
        QVariant stored; // null QVariant: NULL
    } cases[] = {
        {"Due", "#1899-12-30 00:00:00#", QVariant()},
        {"Due", "", QVariant()},
        {"Cost", "", QVariant()},
        {"Cost", "3.75", 3.75},
        {"Cost", "abc", 0.0},
        {"Urgent", "0", 0},
        {"Urgent", "", 0},
        {"Urgent", "1", 1},
        {"Urgent", "yes", 1}, // not assigned: keeps the 1 of the write before
        {"Severity", " padded ", QStringLiteral(" padded ")},
    };
    // All cases write the same report 4 in order, so each one updates the row of the case before.
    // The "yes" case depends on this, and moving it would change its expected value.
    for (const auto& c : cases) {
        auto r = sampleReport(4);
        r->Fields.Item(QString::fromLatin1(c.field))->Value = QString::fromLatin1(c.value);
        write(*r);
        const QVariant stored = value(QStringLiteral("SELECT [%1] FROM [Problem Reports] WHERE Number = 4").arg(QLatin1String(c.field)));
        if (c.stored.isNull()) {
            EXPECT_TRUE(stored.isNull()) << c.field << "=" << c.value;
        } else {
            // Compared as text, so the type the driver returns does not matter: a stored 0 and the
            // expected 0.0 both read "0".
            EXPECT_EQ(stored.toString(), c.stored.toString()) << c.field << "=" << c.value;
        }
    }
}

// The report is the whole record: a field it holds no value of (one
// deleted on the server and made again under its name since) is empty in
// its row after the write, as in a row written new, and reads back as the
// report's checksum says.
TEST_F(ProjectDbWriteTest, AFieldTheReportHoldsNoValueOfIsEmptiedInItsRow)
{
    // Fills the columns first, so the second write has old values to clear.
    write(*sampleReport(5));
    auto r = sampleReport(5);
    for (const char* name : {"Severity", "Cost", "Due", "Urgent"})
        r->Fields.Remove(QString::fromLatin1(name));
    write(*r);
    EXPECT_TRUE(value(QStringLiteral("SELECT Cost FROM [Problem Reports] WHERE Number = 5")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT Due FROM [Problem Reports] WHERE Number = 5")).isNull());
    // A checkbox without a value becomes 0, where the number and the date above become NULL.
    EXPECT_EQ(value(QStringLiteral("SELECT Urgent FROM [Problem Reports] WHERE Number = 5")).toInt(), 0);
    // toString() gives an empty text for NULL as well as for "", so either one passes here.
    EXPECT_EQ(value(QStringLiteral("SELECT Severity FROM [Problem Reports] WHERE Number = 5")).toString(), QString());
    // A copy under number 8 has no row yet. Its row is the pattern that the updated row of report
    // 5 must match field by field.
    auto fresh = r->Copy();
    fresh->Number = 8;
    write(*fresh);
    const auto back = read(5);
    const auto asNew = read(8);
    for (const auto& field : project->CustomFields)
        EXPECT_EQ(back->Fields.Item(field->Name)->Value, asNew->Fields.Item(field->Name)->Value) << field->Name.toStdString();
    EXPECT_EQ(back->Fields.Item(QStringLiteral("Legacy"))->Value, u"kept");
    EXPECT_TRUE(logText().isEmpty());
    // The true checksum and not 0 is stored, so emptying a column does not count as a refused
    // step.
    EXPECT_EQ(value(QStringLiteral("SELECT Checksum FROM [Problem Reports] WHERE Number = 5")).toInt(), r->Checksum);
}

// A setting that names no field of the project is ignored without a log entry, and the row keeps
// its full checksum. That differs from a field the project has but the table lacks, which is
// logged and costs the row its checksum.
TEST_F(ProjectDbWriteTest, ASettingOfNoFieldIsPassedOver)
{
    auto r = sampleReport(6);
    auto s = std::make_shared<clsCustomFieldSetting>();
    s->Name = QStringLiteral("Nowhere");
    s->Value = QStringLiteral("x");
    r->Fields.Add(s, s->Name);
    write(*r);
    EXPECT_EQ(read(6)->Title, r->Title);
    EXPECT_TRUE(logText().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT Checksum FROM [Problem Reports]")).toInt(), r->Checksum);
}

TEST_F(ProjectDbWriteTest, ASkippedStepIsLoggedAndTheRowFetchedAgainLater)
{
    // A field the table lacks (its design is behind) and a value too long for
    // its column: both are logged and passed over, the rest is written, and
    // the stored checksum can no longer match the server's.
    addField(fixtures::customField(QStringLiteral("Newer"), QStringLiteral("Text")));
    const struct {
        const char* field;
        QString value;
        qint32 number;
    } cases[] = {
        {"Newer", QStringLiteral("value"), DbErr::ItemNotFound},
        {"Severity", QString(41, u's'), DbErr::MultipleStep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto r = sampleReport(8);
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = QString::fromLatin1(c.field);
        s->Value = c.value;
        // The sample already holds Severity, so that entry is taken out before another is added
        // under the same name. "Newer" is not in the sample.
        if (r->Fields.Exists(s->Name))
            r->Fields.Remove(s->Name);
        r->Fields.Add(s, s->Name);
        write(*r);
        EXPECT_EQ(read(8)->Details, r->Details);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Transactions WHERE QxNumber = 8")), 2);
        // Only the row gets 0. The caller's report keeps the computed checksum, as the next check
        // shows.
        EXPECT_EQ(value(QStringLiteral("SELECT Checksum FROM [Problem Reports] WHERE Number = 8")).toInt(), 0);
        EXPECT_NE(r->Checksum, 0);
        // Opening again makes the group checksum below come from what the database kept, not from
        // the state of the connection that wrote it.
        db.CloseDb();
        db.OpenDb(mdb(), dbReadWriteExclusive);
        // A stored 0 adds nothing, so the group of this one number reads "0000", just as if the
        // row were absent.
        EXPECT_EQ(db.GetGroupChecksums(8, 1, 1), u"0000");
        EXPECT_TRUE(logText().contains(QStringLiteral("Error %1: ").arg(c.number))) << logText().toStdString();
        EXPECT_TRUE(logText().contains(QLatin1String("ProjectDb:UpdateProblemReport ")));
        EXPECT_TRUE(noTransactionOpen());
    }
}

// A number beyond what a single-precision column holds is that column's
// refused step: never stored as infinity, the rest written, the row fetched
// again later. Custom Number fields and the six hours alike.
TEST_F(ProjectDbWriteTest, ANumberBeyondSinglePrecisionIsARefusedStep)
{
    // The largest single is about 3.403e38. Forty nines are nearly 1e40 and 3.5e38 lies just
    // beyond the limit, while 3.4e38, written after the loop, still fits. The hours are singles
    // already, so only infinity can go beyond it there.
    const struct {
        const char* column;
        std::function<void(clsProblemReport&)> change;
    } cases[] = {
        {"Cost", [](clsProblemReport& r) { r.Fields.Item(QStringLiteral("Cost"))->Value = QString(40, u'9'); }},
        {"Cost", [](clsProblemReport& r) { r.Fields.Item(QStringLiteral("Cost"))->Value = u'-' + QString(40, u'9'); }},
        {"Cost", [](clsProblemReport& r) { r.Fields.Item(QStringLiteral("Cost"))->Value = QStringLiteral("3.5e38"); }},
        {"EstInvHours", [](clsProblemReport& r) { r.Est_IHours = std::numeric_limits<float>::infinity(); }},
        {"ActVerHours", [](clsProblemReport& r) { r.Act_VHours = -std::numeric_limits<float>::infinity(); }},
    };
    qint32 number = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Every case takes a new number, so its row is inserted and the refused column has no
        // earlier value: it must be NULL.
        auto r = sampleReport(++number);
        c.change(*r);
        write(*r);
        const QString where = QStringLiteral(" FROM [Problem Reports] WHERE Number = %1").arg(number);
        EXPECT_EQ(value(QStringLiteral("SELECT Title") + where).toString(), r->Title);
        const QVariant stored = value(QStringLiteral("SELECT [%1]").arg(QLatin1String(c.column)) + where);
        EXPECT_TRUE(stored.isNull()) << stored.toString().toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT Checksum") + where).toInt(), 0);
        EXPECT_TRUE(logText().contains(QStringLiteral("Error %1: ").arg(DbErr::MultipleStep))) << logText().toStdString();
        EXPECT_TRUE(noTransactionOpen());
    }
    // The largest single is held.
    auto r = sampleReport(++number);
    r->Fields.Item(QStringLiteral("Cost"))->Value = QStringLiteral("3.4e38");
    write(*r);
    EXPECT_FLOAT_EQ(float(value(QStringLiteral("SELECT Cost FROM [Problem Reports] WHERE Number = %1").arg(number)).toDouble()),
                    3.4e38f);
}

// A write passes over as many as six refused values. The seventh raises the error to the caller
// and the whole write is rolled back.
TEST_F(ProjectDbWriteTest, TheSeventhRefusedValueUndoesTheWrite)
{
    // The table needs the columns T1 to T7, and columns come from the project's fields when the
    // database is made. So the file is removed, the fields are added, and only then is it created
    // and opened again.
    db.CloseDb();
    QFile::remove(mdb());
    for (int i = 1; i <= 7; ++i)
        addField(fixtures::customField(QStringLiteral("T%1").arg(i), QStringLiteral("Text")));
    create();
    db.OpenDb(mdb(), dbReadWriteExclusive);
    for (int refusals : {6, 7}) {
        SCOPED_TRACE(refusals);
        // The number of refusals also serves as the report's number, so the two passes work on
        // separate rows.
        auto original = sampleReport(refusals);
        write(*original);
        auto r = sampleReport(refusals);
        r->Title = QStringLiteral("new title");
        for (int i = 1; i <= refusals; ++i) {
            auto s = std::make_shared<clsCustomFieldSetting>();
            s->Name = QStringLiteral("T%1").arg(i);
            // Fifty characters are too long for the column, so each of these fields makes one
            // refusal.
            s->Value = QString(50, u't');
            r->Fields.Add(s, s->Name);
        }
        QString source;
        const qint32 error = errorOf([&] { write(*r); }, &source);
        const QString where = QStringLiteral(" FROM [Problem Reports] WHERE Number = %1").arg(refusals);
        if (refusals == 6) {
            // errorOf gives 0 when nothing was raised.
            EXPECT_EQ(error, 0);
            EXPECT_EQ(read(refusals)->Title, u"new title");
        } else {
            EXPECT_EQ(error, DbErr::MultipleStep);
            EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:UpdateProblemReport "))) << source.toStdString();
            EXPECT_EQ(read(refusals)->Title, original->Title) << "the database holds the report as before";
            // The row holds its earlier checksum, not the 0 that a write with passed-over values
            // leaves.
            EXPECT_EQ(value(QStringLiteral("SELECT Checksum") + where).toInt(), original->Checksum);
        }
        EXPECT_TRUE(noTransactionOpen());
    }
}

// Errors about a single value or column may be passed over. A lost table is neither, so the first
// such error ends the write, is logged, and undoes the steps already taken.
TEST_F(ProjectDbWriteTest, AnyOtherErrorRollsBackAndReachesTheCaller)
{
    auto original = sampleReport(10);
    write(*original);
    // A table the engine cannot find is no value or column it could pass over.
    QSqlQuery(db.Connection()).exec(QStringLiteral("DROP TABLE Attachments"));
    auto r = sampleReport(10);
    r->Title = QStringLiteral("should not stay");
    QString source;
    EXPECT_EQ(errorOf([&] { write(*r); }, &source), DbErr::EngineFailure);
    // The source lists the methods from the outermost to the one that failed, so the prefix also
    // shows which step broke.
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:UpdateProblemReport ProjectDB:UpdateQxAttachments ")))
        << source.toStdString();
    EXPECT_TRUE(logText().contains(QLatin1String("ProjectDB:UpdateQxAttachments")));
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM [Problem Reports] WHERE Number = 10")).toString(), original->Title)
        << "the database holds the report as before";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Transactions WHERE QxNumber = 10")), 2);
    EXPECT_EQ(r->Title, u"should not stay") << "the caller's report keeps the preparation";
    EXPECT_TRUE(noTransactionOpen());
}

// The checksum is computed before the transaction begins, and it has to read the date. Month 13
// and day 45 make it fail there, so there is no row, no log entry and nothing to roll back.
TEST_F(ProjectDbWriteTest, AReportThatCannotBePreparedChangesNothing)
{
    auto r = sampleReport(11);
    r->Fields.Item(QStringLiteral("Due"))->Value = QStringLiteral("#2006-13-45 00:00:00#");
    QString source;
    EXPECT_NE(errorOf([&] { write(*r); }, &source), 0);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:UpdateProblemReport ProblemReport:ComputeQxChecksum ")))
        << source.toStdString();
    EXPECT_TRUE(logText().isEmpty()) << "nothing is logged before the transaction";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM [Problem Reports]")), 0);
    EXPECT_TRUE(noTransactionOpen());
}

// A value of the report that does not convert is told from a failure of the
// database: either way nothing of the report is written.
TEST_F(ProjectDbWriteTest, ValuesThatDoNotConvertAreToldFromDatabaseFailures)
{
    // 1e999 is beyond even a double, so the text cannot be read at all and the write fails. Forty
    // nines can be read and are merely too big for the column, which is only a refused step. The
    // lost table has to be the last case, as it stays lost for later passes.
    const struct {
        const char* name;
        std::function<void(clsProblemReport&)> change;
        bool unconvertible;
    } cases[] = {
        {"a date that is no date, for the checksum",
         [](clsProblemReport& r) { r.Fields.Item(QStringLiteral("Due"))->Value = QStringLiteral("#2006-13-45 00:00:00#"); }, true},
        {"a number too large to read, for its column",
         [](clsProblemReport& r) { r.Fields.Item(QStringLiteral("Cost"))->Value = QStringLiteral("1e999"); }, true},
        {"a table the database has lost",
         [this](clsProblemReport&) { QSqlQuery(db.Connection()).exec(QStringLiteral("DROP TABLE Attachments")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = sampleReport(20);
        c.change(*r);
        // IsUnconvertibleValue needs the whole error and not only its number, so the error is
        // caught here without errorOf. The empty one lets the checks below run even when nothing
        // was raised.
        VanError e(0, {});
        try {
            write(*r);
            ADD_FAILURE() << "no error";
        } catch (const VanError& raised) {
            e = raised;
        }
        EXPECT_EQ(clsProjectDB::IsUnconvertibleValue(e), c.unconvertible) << e.Number << ' ' << e.Source.toStdString();
        // The count is 0 in every pass because no case leaves a row behind.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM [Problem Reports]")), 0);
        EXPECT_TRUE(noTransactionOpen());
    }
}

// The connection is open but only for reading. The write must raise an error and not return as if
// it had stored the report.
TEST_F(ProjectDbWriteTest, WritingNeedsAnOpenWritableConnection)
{
    db.CloseDb();
    db.OpenDb(mdb(), dbReadShared);
    auto r = sampleReport(1);
    QString source;
    EXPECT_NE(errorOf([&] { write(*r); }, &source), 0);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:UpdateProblemReport "))) << source.toStdString();
}

// ---- deleting, users, checksums ---------------------------------------------------

TEST_F(ProjectDbWriteTest, DeleteRemovesEveryRowOfTheReportOnly)
{
    for (qint32 n : {1, 2})
        write(*sampleReport(n));
    db.DeleteProblemReport(1);
    // Deleting a number that has no rows raises no error and leaves report 2 as it is.
    db.DeleteProblemReport(99); // no rows: nothing happens
    for (const char* table : {"Transactions", "Attachments", "Hyperlinks"}) {
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE QxNumber = 1").arg(QLatin1String(table))), 0);
        EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM %1 WHERE QxNumber = 2").arg(QLatin1String(table))), 0);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM [Problem Reports]")), 1);
    EXPECT_TRUE(noTransactionOpen());
}

// Of the first four calls only "pat" and " lee " add a row. A name already present is passed over
// in silence, and blanks are kept as part of the name.
TEST_F(ProjectDbWriteTest, UsersTableAddsEachNameOnce)
{
    db.AddToUsersTable(QStringLiteral("pat"));
    db.AddToUsersTable(QStringLiteral("pat"));
    db.AddToUsersTable(QStringLiteral("Pat")); // the engine's comparison ignores case
    db.AddToUsersTable(QStringLiteral(" lee "));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Users")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Users WHERE Username = ' lee '")), 1) << "stored unchanged";
    QString source;
    // A single value too long for its column raises at once here, while the write of a report
    // tolerates six.
    EXPECT_EQ(errorOf([&] { db.AddToUsersTable(QString(26, u'n')); }, &source), DbErr::MultipleStep);
    EXPECT_TRUE(source.startsWith(QLatin1String("clsProjectDb:AddToUsersTable "))) << source.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Users")), 2);
}

// The list is split at semicolons and replaces the old names. A name that occurs twice, in the
// same or other case, or one too long for the column fails the whole list.
TEST_F(ProjectDbWriteTest, UsersTableIsReplacedWholeOrNotAtAll)
{
    const struct {
        const char* list;
        bool fails;
        const char* after;
    } cases[] = {
        {"ann;bob;", false, "ann,bob"},
        {"", false, ""},
        {"cy;", false, "cy"},
        {"dan;dan;", true, "cy"},
        {"eve;Eve;", true, "cy"},
        {"fay;a-name-longer-than-twenty-five;", true, "cy"},
    };
    // The cases build on each other: the three failing lists must leave "cy", the result of the
    // last good one, so their order matters.
    for (const auto& c : cases) {
        QString source;
        EXPECT_EQ(errorOf([&] { db.UpdateUsersTable(QString::fromLatin1(c.list)); }, &source) != 0, c.fails) << c.list;
        if (c.fails) {
            EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:UpdateUserTable "))) << source.toStdString();
        }
        QStringList names;
        // Sorted, so the joined text does not depend on the order the engine returns rows in.
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT Username FROM Users ORDER BY Username"));
        while (q.next())
            names << q.value(0).toString();
        EXPECT_EQ(names.join(u','), QLatin1String(c.after)) << c.list;
        EXPECT_TRUE(noTransactionOpen());
    }
}

// Each character code is multiplied by its position and the products are added: "abc" gives 97x1 +
// 98x2 + 99x3 = 590, which is 024E. Outer blanks do not count, so " abc " gives the same.
TEST_F(ProjectDbWriteTest, UsersTableChecksum)
{
    const struct {
        QStringList names;
        const char* checksum;
    } cases[] = {
        {{}, "0000"},
        {{"abc"}, "024E"},
        {{" abc "}, "024E"},
        // The 16th character weighs nothing, the 17th weighs 1 again:
        // 97x1 + ... + 111x15 = 12760; 122 x (120 + 120 + 36) = 33672.
        {{"abcdefghijklmnoX"}, "31D8"},
        {{QString(40, u'z')}, "8388"},
    };
    for (const auto& c : cases) {
        QSqlQuery(db.Connection()).exec(QStringLiteral("DELETE FROM Users"));
        for (const QString& n : c.names) {
            QSqlQuery q(db.Connection());
            // Inserted directly, because AddToUsersTable refuses names as long as the 40-letter
            // one.
            q.prepare(QStringLiteral("INSERT INTO Users VALUES (?)"));
            q.addBindValue(n);
            ASSERT_TRUE(q.exec());
        }
        EXPECT_EQ(db.UserTableChecksum(), QLatin1String(c.checksum)) << c.names.join(u',').toStdString();
    }
    // Weights 1..15, 0, 1 ...: "abcdefghijklmnoX" sums as "abcdefghijklmno".
    QSqlQuery(db.Connection()).exec(QStringLiteral("DELETE FROM Users"));
    db.AddToUsersTable(QStringLiteral("abcdefghijklmnoX"));
    const QString sixteen = db.UserTableChecksum();
    QSqlQuery(db.Connection()).exec(QStringLiteral("DELETE FROM Users"));
    db.AddToUsersTable(QStringLiteral("abcdefghijklmno"));
    EXPECT_EQ(db.UserTableChecksum(), sixteen);
    // A total above 65535 keeps its last four hexadecimal digits.
    QSqlQuery(db.Connection()).exec(QStringLiteral("DELETE FROM Users"));
    qint64 total = 0;
    for (int i = 0; i < 40; ++i) {
        // The index is padded to three digits, from 000 to 039, so all forty names differ and each
        // one adds a row.
        const QString name = QStringLiteral("user-number-%1xyz").arg(i, 3, 10, QLatin1Char('0'));
        db.AddToUsersTable(name);
        total += clsProblemReport::StringSum(name);
    }
    // Without a total above 65535 the remainder below would change nothing and the check would
    // prove nothing.
    ASSERT_GT(total, 65535);
    EXPECT_EQ(db.UserTableChecksum(), QStringLiteral("%1").arg(total % 65536, 4, 16, QLatin1Char('0')).toUpper());
}

// The text has four hexadecimal digits per group, in order, and a group without rows gives "0000".
// With no group or a negative count the text is empty, and with size 0 each group is empty.
TEST_F(ProjectDbWriteTest, GroupChecksumsSumTheStoredChecksums)
{
    // The rows are inserted directly, so the checksums can be chosen freely and need not match a
    // report.
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO [Problem Reports] (Number, Checksum) VALUES "
                                      "(1, 26), (2, 16384), (3, 16384), (101, 32767), (250, 5), (300, 1)")));
    // The sum of a group wraps at 32768, not at 65536 as for the users: 26 + 16384 + 16384 = 32794
    // leaves 26, and the two 16384 alone leave 0. In the first case the last group, 201 to 300,
    // holds 5 + 1 = 6, so its upper bound is included.
    const struct {
        qint32 first, size, groups;
        const char* text;
    } cases[] = {
        {1, 100, 3, "001A7FFF0006"}, // 26 + 16384 + 16384 wraps to 26
        {1, 100, 0, ""},
        {1, 100, -2, ""},
        {101, 1, 3, "7FFF00000000"},
        {2, 2, 1, "0000"},
        {250, 1, 1, "0005"},
        {400, 100, 2, "00000000"},
        {1, 0, 2, "00000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.GetGroupChecksums(c.first, c.size, c.groups), QLatin1String(c.text))
            << c.first << "," << c.size << "," << c.groups;
    EXPECT_EQ(db.ComputeGroupChecksum(1, 100), u"001A");
    EXPECT_EQ(db.ComputeGroupChecksum(500, 10), u"0000");
    QString source;
    // The second group would start at 2147483700, above the largest 32-bit number 2147483647. That
    // is raised as an overflow and does not wrap to negative numbers.
    EXPECT_EQ(errorOf([&] { db.GetGroupChecksums(2147483600, 100, 2); }, &source), VbErr::Overflow);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:GetGroupChecksums "))) << source.toStdString();
}

// Checks GetGroupChecksums against ComputeGroupChecksum called once per group. The two must agree
// on wrapping, gaps and empty groups.
TEST_F(ProjectDbWriteTest, OneGroupedQueryGivesWhatOneQueryPerGroupGives)
{
    // The fixed seed gives the same rows in every run, so a failure can be repeated.
    std::mt19937 random(7);
    QSqlQuery q(db.Connection());
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(QStringLiteral("INSERT INTO [Problem Reports] (Number, Checksum) VALUES (?, ?)"));
    for (int n = 1; n <= 1000; ++n) {
        // Leaves out about a quarter of the numbers, so groups have gaps and some groups of size 1
        // are empty.
        if (random() % 4 == 0)
            continue;
        q.bindValue(0, n);
        // The range is 1 to 32767, so no row has a checksum of 0 that would look like a missing
        // one.
        q.bindValue(1, int(random() % 32767) + 1);
        ASSERT_TRUE(q.exec());
    }
    QSqlQuery(db.Connection()).exec(QStringLiteral("COMMIT"));
    // The first set runs to 1100 and so ends with a group past the last row. The second starts at
    // 37 with size 13, off any round boundary, and the third takes the numbers 500 to 599 one by
    // one.
    for (const auto& [first, size, groups] : {std::tuple{1, 100, 11}, std::tuple{37, 13, 40}, std::tuple{500, 1, 100}}) {
        QString expected;
        for (int g = 0; g < groups; ++g)
            expected += db.ComputeGroupChecksum(first + g * size, size);
        EXPECT_EQ(db.GetGroupChecksums(first, size, groups), expected) << first << "," << size;
    }
}
