// The report table's sort indexes: added once, and the list's rows come in
// the order they came in before the indexes could change the plan, ties
// included; a date-sorted list then reads its rows from the index.
#include "ProjectDbFixture.h"

#include "model/query/ListSql.h"
#include "tests/support/PrintQt.h"

#include <QSqlQuery>

using fixtures::ProjectDbTest;

namespace {

// Fills a project database with 400 reports that share few dates, and checks that adding the sort
// indexes leaves the order of the lists unchanged. The first test records the order of several
// lists, adds the indexes, then expects the same numbers from the statements passed through
// InListOrder. The helpers each open their own connection and let it go on return, so none is
// still held when addIndexes opens the file exclusively. The second test compares statement texts
// only and needs no database.
class SortIndexTest : public ProjectDbTest {
protected:
    void SetUp() override
    {
        ProjectDbTest::SetUp();
        create();
        // Dates with many ties, titles with some, numbers written out of order.
        ProjectDbConnection c(mdb(), dbReadWriteShared);
        QSqlQuery(c.db()).exec(QStringLiteral("BEGIN"));
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("INSERT INTO [Problem Reports] (Number, Title, StatusId, Priority, OrigDate, ModDate) "
                                 "VALUES (?,?,?,?,?,?)"));
        for (qint32 k = 0; k < 400; ++k) {
            // 149 and 400 share no factor, so k from 0 to 399 gives each number from 1 to 400
            // exactly once, in the order 1, 150, 299, 48 and so on.
            const qint32 n = 1 + (k * 149) % 400;
            q.addBindValue(n);
            q.addBindValue(QStringLiteral("title %1").arg(n % 23));
            q.addBindValue(1 + n % 5);
            q.addBindValue(1 + n % 3);
            q.addBindValue(38000.0 + n % 7);
            // Every ninth number gets a NULL date and the others share eleven values, so a sort by
            // ModDate leaves long runs of ties, NULLs among them.
            q.addBindValue(n % 9 == 0 ? QVariant() : QVariant(38000.25 + n % 11));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        QSqlQuery(c.db()).exec(QStringLiteral("COMMIT"));
    }

    QList<qint32> numbers(const QString& statement)
    {
        ProjectDbConnection c(mdb(), dbReadShared);
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(statement)) << q.lastError().text().toStdString() << " in " << statement.toStdString();
        QList<qint32> got;
        while (q.next())
            got << q.value(0).toInt();
        return got;
    }

    // The fourth column of SQLite's EXPLAIN QUERY PLAN is the readable step, which names the index
    // when one is used.
    QString plan(const QString& statement)
    {
        ProjectDbConnection c(mdb(), dbReadShared);
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement));
        QString text;
        while (q.next())
            text += q.value(3).toString() + u'\n';
        return text;
    }

    void addIndexes()
    {
        clsProjectDB db;
        db.OpenDb(mdb(), dbReadWriteExclusive);
        db.AddSortIndexes();
        db.CloseDb();
    }

    QStringList indexes()
    {
        ProjectDbConnection c(mdb(), dbReadShared);
        QSqlQuery q(c.db());
        // The stored name carries the table's name before a dot, which is cut off below. Sorting
        // by name gives the list a fixed order to compare.
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Problem Reports' "
                              "AND name LIKE 'Problem Reports.Idx%Date' ORDER BY name"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString().section(u'.', 1);
        return names;
    }
};

TEST_F(SortIndexTest, ListsComeInTheOrderTheyCameInBefore)
{
    const QString select = QStringLiteral("[Number], [Problem Reports].StatusId, [Title], [ModDate]");
    const struct {
        const char* where;
        const char* order;
    } lists[] = {
        {"", "[ModDate]DESC"},
        {"", "[ModDate]"},
        {"", "[OrigDate]DESC, [Title]"},
        {"", "[Title], [OrigDate]"},
        {"([ModDate] > 38004)", "[Title]DESC"},
        {"([OrigDate] >= 38003)", "[Priority], [ModDate]DESC"},
        {"([Title] = 'title 4')", "[Number]DESC"},
        {"", "[Status]"},
    };
    QList<QList<qint32>> before;
    // Taken before the indexes exist and without InListOrder, so this is the order the later lists
    // are held to.
    for (const auto& l : lists)
        before << numbers(ListSql::Statement(select, QString::fromLatin1(l.where), QString::fromLatin1(l.order)));

    ASSERT_EQ(indexes(), QStringList());
    addIndexes();
    // The second call must find the indexes in place and neither fail nor add more.
    addIndexes();
    EXPECT_EQ(indexes(), (QStringList{QStringLiteral("IdxModDate"), QStringLiteral("IdxOrigDate")}));

    for (qsizetype i = 0; i < before.size(); ++i) {
        const QString statement = ListSql::InListOrder(
            ListSql::Statement(select, QString::fromLatin1(lists[i].where), QString::fromLatin1(lists[i].order)));
        // Keeps the comparison from passing on empty lists; the filter on 'title 4' still leaves
        // 18 reports.
        EXPECT_GT(before.at(i).size(), 10) << i;
        EXPECT_EQ(numbers(statement), before.at(i)) << statement.toStdString();
    }
    // The date sort reads the index instead of sorting every row first.
    const QString byDate = ListSql::InListOrder(ListSql::Statement(select, {}, QStringLiteral("[ModDate]DESC")));
    EXPECT_TRUE(plan(byDate).contains(QLatin1String("IdxModDate"))) << plan(byDate).toStdString();
}

TEST(ListOrder, TiesAreBrokenByNumberOnlyWhereADateIsNamed)
{
    // The number goes in before the closing semicolon when the filter or the sort names ModDate or
    // OrigDate, in either letter case. The last statement sorts by ModDate yet must come back
    // unchanged, as it lacks the join and the semicolon that ListSql::Statement writes.
    const struct {
        QString statement;
        QString want;
    } cases[] = {
        {ListSql::Statement("[Number]", "", "[ModDate]DESC"),
         "SELECT [Number] FROM [Problem Reports] INNER JOIN StatusLookup ON [Problem Reports].StatusId = "
         "StatusLookup.StatusId  ORDER BY [ModDate]DESC, [Problem Reports].[Number];"},
        {ListSql::Statement("[Number]", "([origdate] > 3)", "[Title]"),
         "SELECT [Number] FROM [Problem Reports] INNER JOIN StatusLookup ON [Problem Reports].StatusId = "
         "StatusLookup.StatusId  WHERE ([origdate] > 3) ORDER BY [Title], [Problem Reports].[Number];"},
        // Shown but neither sorted nor filtered on: the plan is the old one.
        {ListSql::Statement("[Number], [ModDate]", "", "[Title]"), ListSql::Statement("[Number], [ModDate]", "", "[Title]")},
        {ListSql::Statement("[Number]", "", "Number"), ListSql::Statement("[Number]", "", "Number")},
        {"SELECT 1", "SELECT 1"},
        {"SELECT [ModDate] FROM [Problem Reports] ORDER BY [ModDate]", "SELECT [ModDate] FROM [Problem Reports] ORDER BY [ModDate]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListSql::InListOrder(c.statement), c.want);
}

} // namespace
