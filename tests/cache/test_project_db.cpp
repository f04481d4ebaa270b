// The project database: connection and modes, compaction, schema and
// creation, reading reports.
#include "ProjectDbFixture.h"

#include "cache/DbErr.h"
#include "cache/ProjectDatabaseSchema.h"
#include "core/DateTime.h"
#include "tests/support/TestHelpers.h"

#include <QFileInfo>
#include <QSaveFile>

using fixtures::ProjectDbTest;

namespace {

// Keeps the catalog's order, so callers that compare the whole list check the position of the
// columns as well as their names.
QStringList columnNames(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    for (const auto& c : JetCatalog(db).Columns(table))
        out << c.Name;
    return out;
}

} // namespace

// ---- connection ------------------------------------------------------------------

TEST_F(ProjectDbTest, CloseWithoutConnectionLogsNothing)
{
    clsProjectDB db;
    // Closing an object that never had a connection is allowed, any number of times, and is not
    // worth a log entry.
    db.CloseDb();
    db.CloseDb();
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(ProjectDbTest, FailedOpenKeepsAClosedConnectionThatCloseLogsOnce)
{
    clsProjectDB db;
    QString source;
    // The file does not exist. The failed opening raises an error but leaves the object holding a
    // connection in the closed state, and that state is what CloseDb reports next.
    EXPECT_EQ(errorOf([&] { db.OpenDb(mdb(), dbReadShared); }, &source), DbErr::EngineFailure);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDB:OpenDb "))) << source.toStdString();
    EXPECT_FALSE(QFileInfo::exists(mdb())) << "opening must never create the file";
    // The first call logs the closed connection and lets it go; the second finds nothing to close,
    // hence the count of one below.
    db.CloseDb();
    db.CloseDb();
    const QString log = logText();
    EXPECT_EQ(log.count(QLatin1String("Error 0: State = 0")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("clsProjectDb:CloseDb"))) << log.toStdString();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(ProjectDbTest, EveryModeRefusesAMissingOrDamagedFile)
{
    {
        QSaveFile f(mdb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // SQLite does not look at a file's contents until it first reads from it, so plain text is
        // noticed at opening only if OpenDb makes the engine read.
        f.write("This is not a database file, just some text that is long enough.");
        ASSERT_TRUE(f.commit());
    }
    for (qint32 mode : {dbReadShared, dbReadWriteShared, dbReadWriteExclusive, dbWriteExclusive}) {
        clsProjectDB db;
        EXPECT_EQ(errorOf([&] { db.OpenDb(mdb(), mode); }), DbErr::EngineFailure) << mode;
        // The same object is used again after its first failure, so a failed opening must not
        // prevent another attempt.
        EXPECT_EQ(errorOf([&] { db.OpenDb(dir.filePath(QStringLiteral("DEMO/none.mdb")), mode); }), DbErr::EngineFailure)
            << mode;
    }
    // Checked after the loop, so it covers the writing modes too: none of them may create the
    // missing file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("DEMO/none.mdb"))));
}

TEST_F(ProjectDbTest, ReadModeCannotWriteAndTheOthersCan)
{
    create();
    const struct {
        qint32 mode;
        bool writes;
    } cases[] = {{dbReadShared, false}, {dbReadWriteShared, true}, {dbReadWriteExclusive, true}, {dbWriteExclusive, true}};
    for (const auto& c : cases) {
        clsProjectDB db;
        db.OpenDb(mdb(), c.mode);
        QSqlQuery q(db.Connection());
        // exec() returns false when the statement is refused, so its result is compared directly
        // with whether the mode may write. The user name contains the mode, which keeps the
        // inserted rows distinct.
        EXPECT_EQ(q.exec(QStringLiteral("INSERT INTO Users (Username) VALUES ('u%1')").arg(c.mode)), c.writes) << c.mode;
        // The query object outlives CloseDb in this scope; finishing it first releases the
        // statement's hold on the connection.
        q.finish();
        db.CloseDb();
    }
}

TEST_F(ProjectDbTest, ASecondConnectionOpensAndWritesWhileTheFirstIsOpen)
{
    create();
    clsProjectDB sync;
    // Despite its name, this mode does not shut others out: the second object opens the same file
    // in the same mode and writes to it while this one stays open.
    sync.OpenDb(mdb(), dbReadWriteExclusive);
    {
        clsProjectDB batch;
        batch.OpenDb(mdb(), dbReadWriteExclusive);
        // No transaction is open, so the insert is committed at once and the reader opened next
        // already sees report 7.
        QSqlQuery(batch.Connection()).exec(QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES (7)"));
        clsProjectDB list;
        list.OpenDb(mdb(), dbReadShared);
        EXPECT_EQ(list.LastQxNumber(), 7);
        list.CloseDb();
        batch.CloseDb();
    }
    // The connection opened before the write must see the new row as well, without being reopened.
    EXPECT_EQ(sync.LastQxNumber(), 7);
    sync.CloseDb();
}

TEST_F(ProjectDbTest, OpenReplacesAConnectionStillHeld)
{
    create();
    clsProjectDB db;
    db.OpenDb(mdb(), dbReadShared);
    // The name is saved because the second OpenDb replaces the connection, and afterwards there is
    // no other way to ask Qt about the old one.
    const QString first = db.Connection().connectionName();
    db.OpenDb(mdb(), dbReadWriteShared);
    EXPECT_NE(db.Connection().connectionName(), first);
    // A name still registered would mean that the replaced connection had leaked.
    EXPECT_FALSE(QSqlDatabase::contains(first));
    db.CloseDb();
    // Replacing an open connection is a normal close, so unlike a failed one it leaves no log
    // entry.
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(ProjectDbTest, OperationsOnAClosedObjectFail)
{
    clsProjectDB db;
    // A closed object raises its own error, which lets a caller tell it from a statement the
    // engine rejected (EngineFailure).
    EXPECT_EQ(errorOf([&] { db.LastQxNumber(); }), DbErr::ObjectClosed);
    EXPECT_EQ(errorOf([&] { db.DoQuery(QStringLiteral("SELECT 1")); }), DbErr::ObjectClosed);
}

// ---- compaction ----------------------------------------------------------------

TEST_F(ProjectDbTest, CompactionKeepsTheDataAndLeavesOnlyTheDatabase)
{
    create();
    // Dropping the filler table leaves about 200,000 bytes of free pages in the file. SQLite keeps
    // such pages for later use, so the file has something to lose when it is compacted.
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number, Title) VALUES (1, 'kept')"),
         QStringLiteral("CREATE TABLE Filler (x)"), QStringLiteral("INSERT INTO Filler VALUES (randomblob(200000))"),
         QStringLiteral("DROP TABLE Filler")});
    // A copy left by an earlier failed compaction does not stop this one.
    QFile stale(dir.filePath(QStringLiteral("DEMO/compact.mdb")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    const qint64 before = QFileInfo(mdb()).size();

    clsProjectDB().CompactDatabase(QStringLiteral("demo")); // the cache ignores letter case
    // The exact list shows that both the temporary compact.mdb and the journals are gone.
    EXPECT_EQ(filesIn(QStringLiteral("DEMO")), QStringList{QStringLiteral("DEMO.mdb")});
    EXPECT_LT(QFileInfo(mdb()).size(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Title FROM [Problem Reports] WHERE Number = 1")).toString(), u"kept");
    // Still a database that shared connections can write beside readers.
    clsProjectDB db;
    // Opened in a shared writing mode, since the compacted copy has taken the place of the
    // original file and must still serve such connections.
    db.OpenDb(mdb(), dbReadWriteShared);
    EXPECT_EQ(db.DoQuery(QStringLiteral("PRAGMA journal_mode")).next(), true);
    db.CloseDb();
}

TEST_F(ProjectDbTest, CompactionFailsWithItsTagAloneAndLeavesTheDatabase)
{
    QString source;
    // Nothing was created in this test, so compaction has no file to work on.
    EXPECT_NE(errorOf([&] { clsProjectDB().CompactDatabase(QStringLiteral("DEMO")); }, &source), 0);
    // The whole source is compared, not just its start: the tag stands alone, with its trailing
    // space and no inner tag after it.
    EXPECT_EQ(source, u"ProjectDb:CompactDatabase ");
    EXPECT_FALSE(QFileInfo::exists(mdb()));
}

// ---- schema and creation -------------------------------------------------------

TEST_F(ProjectDbTest, ANewDatabaseHasTheFixedDesignAndTheCustomColumns)
{
    create();
    ProjectDbConnection c(mdb(), dbReadShared);
    JetCatalog cat(c.db());
    // The 19 fixed columns come first, then the custom fields in the project's order. Inserts
    // without a column list depend on this order.
    EXPECT_EQ(columnNames(c.db(), QStringLiteral("Problem Reports")),
              (QStringList{"Number", "Title", "OrigDate", "ModDate", "Priority", "StatusId", "Originator", "Investigator",
                           "Resolver", "Verifier", "Assigned To", "EstInvHours", "EstResHours", "EstVerHours",
                           "ActInvHours", "ActResHours", "ActVerHours", "Checksum", "Details", "Severity", "Cost", "Due",
                           "Urgent", "Legacy"}));
    // A size is given for text of limited length alone; numbers, dates, checkboxes and long text
    // report 0. Custom text fields get 40 characters.
    const struct {
        const char* table;
        const char* column;
        qint16 type;
        int size;
    } types[] = {
        {"Problem Reports", "Number", AdoType::adInteger, 0},   {"Problem Reports", "Title", AdoType::adVarWChar, 100},
        {"Problem Reports", "OrigDate", AdoType::adDBTimeStamp, 0}, {"Problem Reports", "Originator", AdoType::adVarWChar, 25},
        {"Problem Reports", "Assigned To", AdoType::adVarWChar, 25}, {"Problem Reports", "EstInvHours", AdoType::adSingle, 0},
        {"Problem Reports", "Details", AdoType::adLongVarWChar, 0}, {"Problem Reports", "Severity", AdoType::adVarWChar, 40},
        {"Problem Reports", "Cost", AdoType::adSingle, 0},      {"Problem Reports", "Due", AdoType::adDBTimeStamp, 0},
        {"Problem Reports", "Urgent", AdoType::adBoolean, 0},   {"Problem Reports", "Legacy", AdoType::adVarWChar, 40},
        {"Transactions", "Modifier", AdoType::adVarWChar, 25},  {"Transactions", "Transaction", AdoType::adInteger, 0},
        {"StatusLookup", "Status", AdoType::adVarWChar, 12},    {"StatusLookup", "Status Abbreviation", AdoType::adVarWChar, 1},
        {"Attachments", "Filename", AdoType::adLongVarWChar, 0}, {"Hyperlinks", "Url", AdoType::adLongVarWChar, 0},
        {"Users", "Username", AdoType::adVarWChar, 25},
    };
    for (const auto& t : types) {
        // Without this flag a column missing from the catalog would be passed over, because the
        // comparisons run only when the name is found.
        bool found = false;
        for (const auto& col : cat.Columns(QString::fromLatin1(t.table)))
            if (col.Name == QLatin1String(t.column)) {
                found = true;
                EXPECT_EQ(col.Type, t.type) << t.table << "." << t.column;
                EXPECT_EQ(col.Size, t.size) << t.table << "." << t.column;
            }
        EXPECT_TRUE(found) << t.table << "." << t.column;
    }
    EXPECT_EQ(columnNames(c.db(), QStringLiteral("Transactions")),
              (QStringList{"DateTime", "QxNumber", "Transaction", "StatusId", "Modifier"}));
    EXPECT_EQ(columnNames(c.db(), QStringLiteral("Attachments")), (QStringList{"QxNumber", "StartPosition", "Filename"}));
    EXPECT_EQ(columnNames(c.db(), QStringLiteral("Hyperlinks")),
              (QStringList{"QxNumber", "StartPosition", "LinkText", "Url"}));

    // None of the five custom columns has an index here; the two listed belong to the fixed
    // design.
    EXPECT_EQ(cat.Indexes(QStringLiteral("Problem Reports")), (QStringList{"IdxNumber", "IdxChecksum"}));
    EXPECT_EQ(cat.Indexes(QStringLiteral("Transactions")), (QStringList{"IdxDateTime", "IdxQxNumber"}));
    EXPECT_EQ(cat.Indexes(QStringLiteral("StatusLookup")), QStringList{QStringLiteral("IdxStatusId")});
    EXPECT_EQ(cat.Indexes(QStringLiteral("Users")), QStringList{QStringLiteral("IdxUsername")});
}

TEST_F(ProjectDbTest, ANewDatabaseHoldsOnlyTheEightStatusRows)
{
    create();
    ProjectDbConnection c(mdb(), dbReadShared);
    QSqlQuery q(c.db());
    // The rows are sorted by StatusId so that the comparison does not depend on the order in which
    // they are stored.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT StatusId, Status, [Status Abbreviation] FROM StatusLookup ORDER BY StatusId")));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
    EXPECT_EQ(rows, (QStringList{"1 New N", "2 Assigned A", "3 Investigated I", "4 Resolved R", "5 Failed F",
                                 "6 Verified V", "7 Postponed P", "8 Closed C"}));
    // The lookup table is the one table filled at creation. The name with a space brings its own
    // brackets because it is pasted into the statement as it stands.
    for (const char* table : {"[Problem Reports]", "Transactions", "Attachments", "Hyperlinks", "Users"}) {
        QSqlQuery n(c.db());
        ASSERT_TRUE(n.exec(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)) && n.next());
        EXPECT_EQ(n.value(0).toInt(), 0) << table;
    }
}

TEST_F(ProjectDbTest, AReportRowTakesNullOrEmptyEverywhereButNumber)
{
    create();
    // Row 1 leaves everything but Number NULL, and row 2 puts zero-length strings into text, long
    // text and custom columns.
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES (1)"),
         QStringLiteral("INSERT INTO [Problem Reports] (Number, Title, Details, Severity, Originator) VALUES (2, '', '', '', '')")});
    ProjectDbConnection c(mdb(), dbReadWriteShared);
    QSqlQuery q(c.db());
    // Run on its own connection because this statement is meant to fail: report 1 already exists.
    EXPECT_FALSE(q.exec(QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES (1)"))) << "Number is the key";
}

TEST_F(ProjectDbTest, CreateRefusesAnExistingFileAndLeavesIt)
{
    create();
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES (5)")});
    QString source;
    // The second creation must stop before it touches the file, so report 5 is still there
    // afterwards.
    EXPECT_EQ(errorOf([&] { create(); }, &source), VbErr::FileAlreadyExists);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb.CreateDb "))) << source.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT max(Number) FROM [Problem Reports]")).toInt(), 5);
}

TEST_F(ProjectDbTest, AFailedCreationLeavesNoFileBehind)
{
    // Field names come from the server's configuration file and become column
    // names: one that could break out of its brackets is refused.
    const QStringList badNames = {QStringLiteral("a]b"), QStringLiteral("line\nbreak"), QStringLiteral("Title")};
    for (const QString& bad : badNames) {
        // SetUp runs again for each name, so that a field added for the previous name is not what
        // makes this creation fail.
        SetUp();
        addField(fixtures::customField(bad, QStringLiteral("Text")));
        QString source;
        EXPECT_NE(errorOf([&] { create(); }, &source), 0) << bad.toStdString();
        // Each level puts its tag in front of the source as the error passes up, so the outer
        // CreateDb comes before the inner CreateQxTable.
        EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb.CreateDb ProjectDB.CreateQxTable "))) << source.toStdString();
        // The file exists by the time the table fails, so CreateDb has to remove it; otherwise the
        // next attempt would be refused because the file already exists.
        EXPECT_TRUE(filesIn(QStringLiteral("DEMO")).isEmpty()) << filesIn(QStringLiteral("DEMO")).join(u',').toStdString();
    }
}

TEST_F(ProjectDbTest, AFieldOfAnUnknownDataTypeGetsNoColumn)
{
    // An unknown type is passed over and creation succeeds, in contrast to an unusable name, which
    // makes it fail.
    addField(fixtures::customField(QStringLiteral("Odd"), QStringLiteral("Picture")));
    create();
    ProjectDbConnection c(mdb(), dbReadShared);
    EXPECT_FALSE(columnNames(c.db(), QStringLiteral("Problem Reports")).contains(QStringLiteral("Odd")));
}

TEST_F(ProjectDbTest, HyperlinksTableIsFoundAddedAndNeverRaises)
{
    clsProjectDB db;
    // A missing file counts as a missing table: the answer is false and no error is raised.
    EXPECT_FALSE(db.HyperlinksTableExists(*project)) << "missing file";
    create();
    // The test is for the table and not for its rows, so a new, empty table already counts.
    EXPECT_TRUE(db.HyperlinksTableExists(*project)) << "empty table";
    sql({QStringLiteral("DROP TABLE Hyperlinks")});
    EXPECT_FALSE(db.HyperlinksTableExists(*project));
    db.AddHyperlinksTable(*project);
    EXPECT_TRUE(db.HyperlinksTableExists(*project));
    QString source;
    // Adding does not check first, so a second call fails on the existing table and raises an
    // error with both nested tags.
    EXPECT_NE(errorOf([&] { db.AddHyperlinksTable(*project); }, &source), 0) << "already there";
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:AddHyperlinksTable ProjectDb:CreateHyperlinksTable ")))
        << source.toStdString();
}

// ---- reading ---------------------------------------------------------------------

TEST_F(ProjectDbTest, IsStandardFieldKnowsTheFixedNamesExactly)
{
    // These are the 19 fixed columns of the report table plus Status and Status Abbreviation,
    // which belong to the status table but are joined into status queries.
    for (const char* name : {"Number", "Assigned To", "Priority", "StatusId", "Status Abbreviation", "Status", "Title",
                             "Details", "ModDate", "OrigDate", "Originator", "Investigator", "Resolver", "Verifier",
                             "EstInvHours", "EstResHours", "EstVerHours", "ActInvHours", "ActResHours", "ActVerHours",
                             "Checksum"})
        EXPECT_TRUE(clsProjectDB::IsStandardField(QString::fromLatin1(name))) << name;
    // The comparison is exact: letter case, the space in "Assigned To" and a trailing space all
    // count.
    for (const char* name : {"number", "AssignedTo", "Severity", "", "Checksum "})
        EXPECT_FALSE(clsProjectDB::IsStandardField(QString::fromLatin1(name))) << name;
}

TEST_F(ProjectDbTest, GetQxDataReadsTheWholeReport)
{
    create();
    const double orig = DateTime::FromDateTime(QDate(2005, 3, 7), QTime(14, 5, 9));
    const double due = DateTime::FromDateTime(QDate(2006, 1, 2), QTime(0, 0));
    // There is no column list, so the 24 values must follow the column order of the table. The
    // three placeholders take OrigDate, ModDate and Due in turn; the second 'res' is Assigned To.
    sql({QStringLiteral("INSERT INTO [Problem Reports] VALUES (12, 'A title', ?, ?, 2, 4, 'orig', 'inv', 'res', 'ver', "
                        "'res', 1.5, 2, 0.25, 3, 4, 5, 1234, 'Some details', 'High', 0.5, ?, 1, 'old value')")},
        {orig, orig + 1, due});
    // The one bound value serves both statements, so the two rows share a time and the time cannot
    // decide their order; status 4 was written first and must be read first.
    sql({// Written out of date order: the history keeps the written order.
         QStringLiteral("INSERT INTO Transactions VALUES (?, 12, 4, 4, 'res')"),
         QStringLiteral("INSERT INTO Transactions VALUES (?, 12, 1, 1, 'orig')")},
        {orig + 1});
    // Positions are written as 30 before 5 and 20 before 2, so the sorted result below cannot come
    // from the order of writing. The row of report 13 has to be left out.
    sql({QStringLiteral("INSERT INTO Attachments VALUES (12, 30, 'b.txt')"),
         QStringLiteral("INSERT INTO Attachments VALUES (12, 5, 'a.doc')"),
         QStringLiteral("INSERT INTO Attachments VALUES (13, 1, 'other.doc')"),
         QStringLiteral("INSERT INTO Hyperlinks VALUES (12, 20, 'later', 'http://b')"),
         QStringLiteral("INSERT INTO Hyperlinks VALUES (12, 2, 'first', 'http://a;x')")});

    clsProjectDB db;
    db.OpenDb(mdb(), dbReadShared);
    auto r = db.GetQxData(12, *project);
    // The report is examined after closing, so it must hold its own values and not depend on the
    // connection.
    db.CloseDb();

    EXPECT_EQ(r->Number, 12);
    EXPECT_EQ(r->Title, u"A title");
    EXPECT_DOUBLE_EQ(r->OrigDate, orig);
    EXPECT_DOUBLE_EQ(r->ModDate, orig + 1);
    EXPECT_EQ(r->Priority, 2);
    EXPECT_EQ(r->Status, 4);
    // Joining the five names checks them in one comparison; two of them swapped would change the
    // text, apart from the equal Resolver and AssignedTo.
    EXPECT_EQ(r->Originator + r->Investigator + r->Resolver + r->Verifier + r->AssignedTo, u"originvresverres");
    EXPECT_FLOAT_EQ(r->Est_IHours, 1.5f);
    EXPECT_FLOAT_EQ(r->Est_RHours, 2.0f);
    EXPECT_FLOAT_EQ(r->Est_VHours, 0.25f);
    EXPECT_FLOAT_EQ(r->Act_IHours, 3.0f);
    EXPECT_FLOAT_EQ(r->Act_RHours, 4.0f);
    EXPECT_FLOAT_EQ(r->Act_VHours, 5.0f);
    EXPECT_EQ(r->Details, u"Some details");
    EXPECT_EQ(r->Checksum, 0) << "the stored checksum is not read";

    ASSERT_EQ(r->Fields.Count(), 5);
    // Values are held as text in a form that depends on the type: numbers without a leading zero,
    // dates between # signs, checkboxes as 0 or 1.
    const struct {
        const char* name;
        const char* value;
        const char* type;
    } fields[] = {{"Severity", "High", "Text"},
                  {"Cost", ".5", "Number"},
                  {"Due", "#2006-01-02 00:00:00#", "Date"},
                  {"Urgent", "1", "Checkbox"},
                  {"Legacy", "old value", "Text"}};
    for (int i = 0; i < 5; ++i) {
        // These collections count from 1, hence i + 1.
        const auto& s = r->Fields.Item(i + 1);
        EXPECT_EQ(s->Name, QLatin1String(fields[i].name));
        EXPECT_EQ(s->Value, QLatin1String(fields[i].value)) << fields[i].name;
        EXPECT_EQ(s->DataType, QLatin1String(fields[i].type));
        EXPECT_TRUE(r->Fields.Exists(s->Name));
    }

    ASSERT_EQ(r->Transactions.Count(), 2);
    // ModDate was written as orig + 1, and a date serial counts days, so 7 March 14:05:09 becomes
    // 8 March at the same time. The parts are time, report number, transaction, status and
    // modifier.
    EXPECT_EQ(r->Transactions.Item(1)->Text(), QStringLiteral("#2005-03-08 14:05:09#;12;4;4;res"));
    EXPECT_EQ(r->Transactions.Item(2)->Text(), QStringLiteral("#2005-03-08 14:05:09#;12;1;1;orig"));
    ASSERT_EQ(r->Attachments.Count(), 2);
    EXPECT_EQ(r->Attachments.Item(1)->Text(), u"5;a.doc");
    EXPECT_EQ(r->Attachments.Item(1)->DisplayName(), u"a.doc");
    // The database stores a file name and a position but no folder, so there is no path to give.
    EXPECT_TRUE(r->Attachments.Item(1)->FilePathname().isEmpty());
    EXPECT_EQ(r->Attachments.Item(2)->Text(), u"30;b.txt");
    ASSERT_EQ(r->Hyperlinks.Count(), 2);
    // The address contains the separator itself. It stands last in the text, so the semicolon
    // needs no special treatment.
    EXPECT_EQ(r->Hyperlinks.Item(1)->Text(), u"2;first;http://a;x");
    EXPECT_EQ(r->Hyperlinks.Item(2)->Text(), u"20;later;http://b");
}

TEST_F(ProjectDbTest, GetQxDataToleratesNullsAndMissingColumns)
{
    // A field of the configuration whose column the database lacks still
    // appears, empty.
    create();
    // Added after create(), so the project knows the field but the table has no column for it.
    addField(fixtures::customField(QStringLiteral("Newer"), QStringLiteral("Number")));
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number, Priority, Verifier) VALUES (3, 1, 'v')")});
    clsProjectDB db;
    db.OpenDb(mdb(), dbReadShared);
    auto r = db.GetQxData(3, *project);
    db.CloseDb();
    // NULL text reads as an empty string, a NULL date as 0.0 and a NULL status as 0, so callers
    // have no separate null case to handle.
    EXPECT_EQ(r->Title, u"");
    EXPECT_EQ(r->Resolver, u"");
    EXPECT_EQ(r->Verifier, u"v");
    EXPECT_EQ(r->Priority, 1);
    EXPECT_EQ(r->OrigDate, 0.0);
    EXPECT_EQ(r->Status, 0);
    QStringList values;
    for (const auto& s : r->Fields)
        values << s->Name + u'=' + s->Value;
    // An unset number or date reads as empty text, not as 0. A checkbox reads as 0 because its
    // column has no NULL.
    EXPECT_EQ(values, (QStringList{"Severity=", "Cost=", "Due=", "Urgent=0", "Legacy=", "Newer="}));
    EXPECT_EQ(r->Transactions.Count() + r->Attachments.Count() + r->Hyperlinks.Count(), 0);
}

TEST_F(ProjectDbTest, NumberFieldsReadAsTheirShortestText)
{
    create();
    // Numbers have single precision and show at most seven significant digits: 12345678 becomes
    // 1.234568E+07, and a third becomes .3333333. The zero before the point is dropped, also after
    // a minus sign, but 0 itself stays.
    const struct {
        double stored;
        const char* text;
    } cases[] = {{0.5, ".5"},          {-0.25, "-.25"},   {3, "3"},           {2.5, "2.5"},           {-2.5, "-2.5"},
                 {0, "0"},             {1234567, "1234567"}, {12345678, "1.234568E+07"}, {0.1, ".1"},     {1.0 / 3, ".3333333"}};
    for (const auto& c : cases) {
        // The old row has to go first because Number is the key. Seventeen digits carry a double
        // through text unchanged, so any rounding comes from storing or reading the field.
        sql({QStringLiteral("DELETE FROM [Problem Reports]"),
             QStringLiteral("INSERT INTO [Problem Reports] (Number, Cost) VALUES (1, %1)").arg(c.stored, 0, 'g', 17)});
        clsProjectDB db;
        db.OpenDb(mdb(), dbReadShared);
        EXPECT_EQ(db.GetQxData(1, *project)->Fields.Item(QStringLiteral("Cost"))->Value, QLatin1String(c.text)) << c.stored;
        db.CloseDb();
    }
}

TEST_F(ProjectDbTest, GetQxDataOfAMissingNumberFailsWithItsTag)
{
    create();
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES (1)")});
    clsProjectDB db;
    db.OpenDb(mdb(), dbReadShared);
    // Zero and a negative number are treated like a number that was never used. The same open
    // object serves all three, so a failed read must leave it usable.
    for (qint32 n : {0, -1, 2}) {
        QString source;
        EXPECT_EQ(errorOf([&] { db.GetQxData(n, *project); }, &source), DbErr::NoCurrentRecord) << n;
        EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDB:GetQxData "))) << source.toStdString();
    }
    db.CloseDb();
}

TEST_F(ProjectDbTest, GetQxDataReadsThroughTheConnectionGiven)
{
    create();
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number, Title) VALUES (4, 't')")});
    ProjectDbConnection other(mdb(), dbReadShared);
    clsProjectDB db; // never opened
    // The object has no connection of its own, so this succeeds only if every read, child tables
    // included, goes through the one passed in.
    EXPECT_EQ(db.GetQxData(4, *project, &other.db())->Title, u"t");
}

TEST_F(ProjectDbTest, LastQxNumberAndDoQuery)
{
    create();
    clsProjectDB db;
    db.OpenDb(mdb(), dbReadWriteShared);
    // An empty table gives 0, although max() over no rows is NULL in SQL.
    EXPECT_EQ(db.LastQxNumber(), 0);
    QSqlQuery(db.Connection()).exec(QStringLiteral("INSERT INTO [Problem Reports] (Number, Title) VALUES (9, 'Abc'), (250, 'x')"));
    // The result is the highest number, not the count of rows: two reports, 9 and 250, give 250.
    EXPECT_EQ(db.LastQxNumber(), 250);
    // 'a%' finds 'Abc' because LIKE ignores letter case on connections opened here; the second
    // report, 'x', must not follow.
    QSqlQuery q = db.DoQuery(QStringLiteral("SELECT Number FROM [Problem Reports] WHERE Title LIKE 'a%'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 9);
    EXPECT_FALSE(q.next());
    // Ends the statement before CloseDb, because q lives on to the end of the test.
    q.finish();
    QString source;
    EXPECT_EQ(errorOf([&] { db.DoQuery(QStringLiteral("SELECT Nothing FROM Nowhere")); }, &source), DbErr::EngineFailure);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDB:DoQuery "))) << source.toStdString();
    db.CloseDb();
}

TEST_F(ProjectDbTest, CompactionRefusesADatabaseInUse)
{
    create();
    sql({QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES (1)")});
    clsProjectDB reader;
    reader.OpenDb(mdb(), dbReadShared);
    // The reader is idle but still connected, and that alone must be enough to make compaction
    // refuse.
    EXPECT_NE(errorOf([&] { clsProjectDB().CompactDatabase(QStringLiteral("DEMO")); }), 0);
    // The refusal must not disturb the open reader; the count after closing shows that the
    // original file kept its data.
    EXPECT_EQ(reader.LastQxNumber(), 1);
    reader.CloseDb();
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM [Problem Reports]")).toInt(), 1);
}
