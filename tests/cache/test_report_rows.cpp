// The program's report writer writes what the writer as first built writes:
// row for row, value for value and type for type, with the same changes to
// the report object and the same errors, over reports drawn from seeds and
// written in batches as a synchronisation writes them; reports written twice
// take the update path.
#include "ProjectDbFixture.h"
#include "ReferenceReportWriter.h"

#include "cache/DbTransaction.h"
#include "tests/support/PrintQt.h"
#include "tests/support/RandomReports.h"

#include <optional>

using fixtures::ProjectDbTest;

namespace {

struct Outcome {
    std::optional<qint32> number;
    QString description;
};

template <class F>
Outcome outcomeOf(F&& f)
{
    try {
        f();
    } catch (const VanError& e) {
        return {e.Number, e.Description};
    }
    return {};
}

class ReportRowsTest : public ProjectDbTest {
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        create();
        reference = dir.filePath(QStringLiteral("DEMO/reference.mdb"));
        ASSERT_TRUE(QFile::copy(mdb(), reference));
    }

    // Writes the drawn reports both ways, ten to a transaction, and compares
    // the reports after each write and both databases at the end.
    void writeBothWays(quint32 firstSeed, int reports, qint32 numbers)
    {
        clsProjectDB program;
        program.OpenDb(mdb(), dbReadWriteExclusive);
        ProjectDbConnection rule(reference, dbReadWriteExclusive);
        for (int start = 0; start < reports; start += 10) {
            QSqlDatabase programDb = program.Connection();
            DbTransaction batch(programDb);
            DbTransaction ruleBatch(rule.db());
            for (int i = start; i < std::min(reports, start + 10); ++i) {
                RandomReports draw(firstSeed + quint32(i));
                const auto drawn = draw.report(1 + qint32(draw.next() % quint32(numbers)));
                auto mine = drawn->Copy();
                auto theirs = drawn->Copy();
                const Outcome got = outcomeOf([&] { program.UpdateProblemReport(*mine, *project); });
                const Outcome want = outcomeOf([&] { ReferenceReportWriter::UpdateProblemReport(rule.db(), *theirs, *project); });
                ASSERT_EQ(got.number, want.number) << "report " << i << ": " << got.description << " / " << want.description;
                EXPECT_EQ(got.description, want.description);
                EXPECT_EQ(mine->Title, theirs->Title);
                EXPECT_EQ(mine->Title.isNull(), theirs->Title.isNull());
                EXPECT_EQ(mine->Originator, theirs->Originator);
                EXPECT_EQ(mine->Verifier, theirs->Verifier);
                EXPECT_EQ(mine->AssignedTo, theirs->AssignedTo);
                EXPECT_EQ(mine->Checksum, theirs->Checksum);
                EXPECT_EQ(mine->Details, theirs->Details);
            }
            batch.commit();
            ruleBatch.commit();
        }
        program.CloseDb();
        ProjectDbConnection mineAfter(mdb(), dbReadShared);
        const QStringList mineRows = ReferenceReportWriter::Dump(mineAfter.db());
        const QStringList ruleRows = ReferenceReportWriter::Dump(rule.db());
        ASSERT_EQ(mineRows.size(), ruleRows.size());
        for (qsizetype i = 0; i < mineRows.size(); ++i)
            ASSERT_EQ(mineRows.at(i).toStdString(), ruleRows.at(i).toStdString()) << "row " << i;
        EXPECT_GT(mineRows.size(), reports / 2);
    }

    QString reference;
};

TEST_F(ReportRowsTest, DrawnReportsGiveTheSameRows)
{
    writeBothWays(1, 600, 250);
}

TEST_F(ReportRowsTest, RefusedValuesAndMissingColumnsAreSkippedAlike)
{
    // A project whose assigner is too long for the column, and a field the
    // table has no column for.
    project->Assigner = QStringLiteral("an-assigner-name-of-thirty-ch");
    addField(fixtures::customField(QStringLiteral("Old Note"), QStringLiteral("Text")));
    writeBothWays(5000, 300, 80);
    EXPECT_GT(scalar(QStringLiteral("SELECT count(*) FROM [Problem Reports] WHERE Checksum = 0")).toInt(), 0);
}

} // namespace
