// The database design update: custom-field columns and indexes follow the
// project's fields, checksums are recomputed and the file compacted.
#include "ProjectDbFixture.h"

#include "model/query/ListSql.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestHelpers.h"

using fixtures::customField;
using fixtures::ProjectDbTest;

// Each test starts from a database holding reports 1 and 2, with sorting indexes on Severity and
// Cost. It then edits the in-memory project, calls update() and reads the resulting catalog back
// through design().
class DesignUpdateTest : public ProjectDbTest {
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        // The marks are set before update() runs below, because the update reads them from the
        // project to decide which IdxSeverity and IdxCost indexes to make.
        project->CustomFields.Item(QStringLiteral("Severity"))->IndexForSorting = 1;
        project->CustomFields.Item(QStringLiteral("Cost"))->IndexForSorting = 1;
        create();
        // The checksum 7 is a planted value that a recomputation has to replace; the two Severity
        // and Cost values are what later tests look for after the column has been kept or
        // replaced.
        sql({QStringLiteral("INSERT INTO [Problem Reports] (Number, Title, Severity, Cost, Legacy, Checksum) "
                            "VALUES (1, 'one', 'High', 2.5, 'old', 7), (2, 'two', 'Low', 1, NULL, 7)")});
        update(); // the indexes of the fields marked for sorting
    }

    // A temporary object does the work, so no connection of the test itself is held open across
    // the update.
    void update() { clsProjectDB().UpdateDatabaseDesign(*project); }

    // Returns the project's own definition, not a copy, so a change made through it is what the
    // next update() acts on.
    clsCustomFieldDefinition& field(const char* name) { return *project->CustomFields.Item(QString::fromLatin1(name)); }

    struct Design {
        QStringList columns; // "name:type"
        QStringList indexes;
    };
    // Opens a fresh read-only connection for each call and closes it on return, so the result
    // shows what is stored in the file and nothing stays open to disturb the next update. Both
    // lists keep the catalog's order, which several tests compare.
    Design design()
    {
        ProjectDbConnection c(mdb(), dbReadShared);
        JetCatalog cat(c.db());
        Design d;
        for (const auto& col : cat.Columns(QStringLiteral("Problem Reports")))
            d.columns << QStringLiteral("%1:%2").arg(col.Name).arg(col.Type);
        d.indexes = cat.Indexes(QStringLiteral("Problem Reports"));
        return d;
    }
    // Gives the whole "name:type" entry, so one comparison checks presence and type together; an
    // empty string means there is no such column. The name is the part before the first colon and
    // must match in letter case.
    QString columnOf(const char* name)
    {
        // The loop binds to a member of the temporary Design, which keeps that temporary alive
        // until the loop ends.
        for (const QString& c : design().columns)
            if (c.section(u':', 0, 0) == QLatin1String(name))
                return c;
        return {};
    }
};

TEST_F(DesignUpdateTest, IndexesOfFieldsMarkedForSortingAreMade)
{
    // The list is compared in order: the two fixed indexes come first, then those of the custom
    // fields.
    EXPECT_EQ(design().indexes, (QStringList{"IdxNumber", "IdxChecksum", "IdxSeverity", "IdxCost"}));
}

TEST_F(DesignUpdateTest, NewFieldsGetColumnsThatExistingRowsHoldEmpty)
{
    addField(customField(QStringLiteral("Note"), QStringLiteral("Text")));
    addField(customField(QStringLiteral("Done"), QStringLiteral("Checkbox")));
    // "Picture" is not a data type the design knows, so the update passes over the field without
    // raising an error and adds no column.
    addField(customField(QStringLiteral("Odd"), QStringLiteral("Picture")));
    update();
    EXPECT_EQ(columnOf("Note"), QStringLiteral("Note:%1").arg(AdoType::adVarWChar));
    EXPECT_EQ(columnOf("Done"), QStringLiteral("Done:%1").arg(AdoType::adBoolean));
    EXPECT_TRUE(columnOf("Odd").isEmpty());
    // Report 1 was written before the column existed, so its text reads as NULL, while the
    // checkbox below reads as 0.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Note FROM [Problem Reports] WHERE Number = 1")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Done FROM [Problem Reports] WHERE Number = 1")).toInt(), 0);
    sql({QStringLiteral("UPDATE [Problem Reports] SET Note = '' WHERE Number = 2")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT Note FROM [Problem Reports] WHERE Number = 2")).toString(), u"");
}

TEST_F(DesignUpdateTest, AChangedTypeReplacesTheColumnAndItsIndex)
{
    // The field keeps its sorting index: the old column's index has to go
    // before the column can, and comes back on the new column.
    field("Severity").DataType = QStringLiteral("Number");
    update();
    EXPECT_EQ(columnOf("Severity"), QStringLiteral("Severity:%1").arg(AdoType::adSingle));
    // The column is dropped and added again rather than converted, so 'High' becomes NULL.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Severity FROM [Problem Reports] WHERE Number = 1")).isNull())
        << "the old values are lost";
    EXPECT_TRUE(design().indexes.contains(QStringLiteral("IdxSeverity")));
    // A second synchronisation has nothing left to do and does not fail.
    EXPECT_EQ(errorOf([&] { update(); }), 0);
}

TEST_F(DesignUpdateTest, ADeactivatedFieldKeepsItsValuesButNotItsIndex)
{
    field("Cost").Deactivated = 1;
    // The list of active fields is derived from the definitions and has to be rebuilt after a flag
    // or the collection changes, before the update uses it.
    project->RebuildActiveCustomFields();
    update();
    EXPECT_FALSE(design().indexes.contains(QStringLiteral("IdxCost")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Cost FROM [Problem Reports] WHERE Number = 1")).toDouble(), 2.5);
    // IndexForSorting is still 1 from SetUp, so a second update could bring the index back if it
    // looked at that mark alone; deactivation has to win.
    update();
    EXPECT_FALSE(design().indexes.contains(QStringLiteral("IdxCost")));
}

TEST_F(DesignUpdateTest, ARemovedFieldLosesColumnAndIndex)
{
    // Unlike deactivation, removal takes the definition out of the project, and the column goes
    // with its values. Cost stays, so its index must remain in the list below.
    project->CustomFields.Remove(QStringLiteral("Severity"));
    project->RebuildActiveCustomFields();
    update();
    EXPECT_TRUE(columnOf("Severity").isEmpty());
    EXPECT_EQ(design().indexes, (QStringList{"IdxNumber", "IdxChecksum", "IdxCost"}));
}

// A field named like a column of the status table (made before such names
// were refused) makes every status query ambiguous; removing the field
// removes its column, so the queries work again.
TEST_F(DesignUpdateTest, RemovingAFieldNamedLikeAStatusColumnRepairsTheStatusQueries)
{
    const QString statusQuery = ListSql::Statement(QStringLiteral("Number, [Status Abbreviation]"),
                                                   QStringLiteral("[Status Abbreviation] LIKE '[NA]'"),
                                                   QStringLiteral("Number"));
    // With status 1 (N) and 6 (V), the pattern [NA] selects report 1 alone, which is why the
    // repaired query gives 1 at the end.
    sql({QStringLiteral("UPDATE [Problem Reports] SET StatusId = CASE Number WHEN 1 THEN 1 ELSE 6 END")}); // New, Verified
    auto clash = customField(QStringLiteral("Status Abbreviation"), QStringLiteral("Text"));
    // The mark gives the clashing field an index too, so its removal also has to cope with an
    // index name that contains a space.
    clash->IndexForSorting = 1;
    addField(clash);
    update();
    ASSERT_FALSE(columnOf("Status Abbreviation").isEmpty());
    // scalar() hands back the engine's message as text when a query yields no row. The test stops
    // here if the clash does not show, since the repair would then prove nothing.
    ASSERT_TRUE(scalar(statusQuery).toString().startsWith(QLatin1String("<no row: ambiguous column name")))
        << scalar(statusQuery).toString().toStdString();

    project->CustomFields.Remove(QStringLiteral("Status Abbreviation"));
    project->RebuildActiveCustomFields();
    update();
    EXPECT_TRUE(columnOf("Status Abbreviation").isEmpty());
    EXPECT_FALSE(design().indexes.contains(QStringLiteral("IdxStatus Abbreviation")));
    EXPECT_EQ(scalar(statusQuery).toInt(), 1);
}

TEST_F(DesignUpdateTest, TheSortingIndexFollowsItsSwitch)
{
    // Only the switch changes; the field stays active, so the index must go and come back without
    // the field being removed.
    field("Cost").IndexForSorting = 0;
    update();
    EXPECT_FALSE(design().indexes.contains(QStringLiteral("IdxCost")));
    field("Cost").IndexForSorting = 1;
    update();
    EXPECT_TRUE(design().indexes.contains(QStringLiteral("IdxCost")));
}

TEST_F(DesignUpdateTest, TheFixedDesignSurvivesAndAnUnchangedUpdateChangesNothing)
{
    const Design before = design();
    project->CustomFields.Clear();
    project->RebuildActiveCustomFields();
    update();
    const Design bare = design();
    EXPECT_EQ(bare.indexes, (QStringList{"IdxNumber", "IdxChecksum"}));
    // Number to Details make up the 19 fixed columns; with the custom fields cleared nothing else
    // may remain.
    EXPECT_EQ(bare.columns.size(), 19);
    for (const QString& c : bare.columns)
        EXPECT_TRUE(clsProjectDB::IsStandardField(c.section(u':', 0, 0))) << c.toStdString();
    // Custom columns stand after the fixed ones, so the first 19 entries taken before the update
    // must equal the bare design in name, type and order.
    EXPECT_EQ(before.columns.mid(0, 19), bare.columns);
}

TEST_F(DesignUpdateTest, ChecksumsAreRecomputedAndTheFileCompacted)
{
    update();
    // The exact list also rules out a leftover compacted copy or journal beside the database.
    EXPECT_EQ(filesIn(QStringLiteral("DEMO")), QStringList{QStringLiteral("DEMO.mdb")});
    clsProjectDB db;
    db.OpenDb(mdb(), dbReadShared);
    for (qint32 n : {1, 2}) {
        auto r = db.GetQxData(n, *project);
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT Checksum FROM [Problem Reports] WHERE Number = %1").arg(n));
        ASSERT_TRUE(q.next());
        // GetQxData does not read the stored checksum, so the expected value is computed from the
        // report's contents and not copied from the column being checked.
        EXPECT_EQ(q.value(0).toInt(), r->ComputeQxChecksum(*project)) << n;
        EXPECT_NE(q.value(0).toInt(), 7);
    }
    db.CloseDb();
}

TEST_F(DesignUpdateTest, ThePointerTurnsWhileManyChecksumsAreRecomputed)
{
    // Hourglass for 100 reports, then I-beam for 10 and hourglass for 90 in
    // turn; it ends as the hourglass the caller set.
    struct PointerLog : ScriptedPrompt {
        void waitPointer(bool busy) override
        {
            ScriptedPrompt::waitPointer(busy);
            calls << busy;
        }
        QList<bool> calls;
    };
    // With 250 reports the pointer changes at 100, 110, 200 and 210, giving four calls. With 105
    // it changes at 100 and is set back at the end, giving two. Two reports never reach the first
    // change.
    const struct {
        int reports;
        QList<bool> calls;
    } cases[] = {{250, {false, true, false, true}}, {105, {false, true}}, {2, {}}};
    for (const auto& c : cases) {
        // Reports 1 and 2 stay, so adding 3 to c.reports makes the total exactly c.reports. For 2
        // nothing is added, and the insert is skipped because VALUES without a row is not valid
        // SQL.
        sql({QStringLiteral("DELETE FROM [Problem Reports] WHERE Number > 2")});
        QStringList values;
        for (int n = 3; n <= c.reports; ++n)
            values << QStringLiteral("(%1)").arg(n);
        if (!values.isEmpty())
            sql({QStringLiteral("INSERT INTO [Problem Reports] (Number) VALUES ") + values.join(u',')});
        PointerLog prompt;
        clsProjectDB db;
        db.OpenDb(mdb(), dbWriteExclusive);
        db.RecalculateChecksums(*project);
        db.CloseDb();
        EXPECT_EQ(prompt.calls, c.calls) << c.reports;
        // Busy and idle calls must balance, so the caller's own hourglass is neither ended early
        // nor left on.
        EXPECT_EQ(prompt.waitDepth, 0) << c.reports;
    }
}

TEST_F(DesignUpdateTest, AFailedUpdateIsRaisedWithItsTagAndClosesTheDatabase)
{
    // Opening does not create a database, so with the file gone the update fails at once, and the
    // last check confirms that the failure left no new file.
    QFile::remove(mdb());
    QString source;
    EXPECT_NE(errorOf([&] { update(); }, &source), 0);
    EXPECT_TRUE(source.startsWith(QLatin1String("ProjectDb:UpdateDatabaseDesign "))) << source.toStdString();
    EXPECT_FALSE(QFile::exists(mdb()));
}
