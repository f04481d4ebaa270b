// The report list file and the report entries of the Reports menus.
#include "tests/model/SavedQueryFixtures.h"

#include "model/ClientSubs_Forms.h"
#include "output/CustomReport.h"
#include "tests/support/RaisedError.h"

using namespace fixtures;

namespace {

class ReportList : public SavedQueryTest {
protected:
    void SetUp() override
    {
        SavedQueryTest::SetUp();
        CustomReport::gcolReports().Clear();
    }
    void TearDown() override
    {
        CustomReport::gcolReports().Clear();
        SavedQueryTest::TearDown();
    }
    QStringList names() const
    {
        QStringList out;
        for (const QString& n : CustomReport::gcolReports())
            out << n;
        return out;
    }
};

TEST_F(ReportList, ReadingTheFile)
{
    QByteArray many;
    for (int i = 1; i <= 35; ++i)
        many += "R" + QByteArray::number(i) + ".rpt\r\n";
    const struct {
        const char* name;
        QByteArray content;
        QStringList expected;
    } cases[] = {
        {"names close up over empty lines", "Open.rpt\r\n\r\nClosed.RPT\r\n", {"Open", "Closed"}},
        {"the last four characters go, lines are not trimmed", "Week.rpt \r\n", {"Week."}},
        {"only the first 30 are taken", many, [] {
             QStringList l;
             for (int i = 1; i <= 30; ++i)
                 l << QString("R%1").arg(i);
             return l;
         }()},
        {"duplicates stay", "A.rpt\r\nA.rpt\r\n", {"A", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomReport::gcolReports().Clear();
        writeFile("reports.cfg", c.content);
        CustomReport::ReadReportCfg(file("reports.cfg"));
        EXPECT_EQ(names(), c.expected);
    }
}

TEST_F(ReportList, AMissingFileAddsNothingAndAShortLineFails)
{
    CustomReport::ReadReportCfg(file("none.cfg"));
    EXPECT_TRUE(names().isEmpty());

    writeFile("reports.cfg", "Good.rpt\r\nabc\r\nLater.rpt\r\n");
    const VanError e = raisedBy([&] { CustomReport::ReadReportCfg(file("reports.cfg")); });
    EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    EXPECT_EQ(e.Source, "CustomReport:ReadReportCfg ");
    EXPECT_EQ(names(), QStringList({"Good"}));
}

TEST_F(ReportList, MenusOfEveryListWindowFollowTheList)
{
    FakeListWindow a, b;
    FakeReportWindow report;
    ClientSubs::AddForm(a);
    ClientSubs::AddForm(report);
    ClientSubs::AddForm(b);
    for (int i = 1; i <= 31; ++i)
        CustomReport::gcolReports().Add(QString("R%1").arg(i));
    CustomReport::SetReportMenu();
    for (FakeListWindow* w : {&a, &b}) {
        EXPECT_TRUE(w->reportSep.visible);
        EXPECT_EQ(w->visibleSlots(w->reportSaved).size(), 30);
        EXPECT_EQ(w->reportSaved[29].caption, "R30");
    }

    CustomReport::gcolReports().Clear();
    CustomReport::gcolReports().Add(QString("Only"));
    CustomReport::SetReportMenu();
    EXPECT_EQ(a.visibleSlots(a.reportSaved), QStringList({"1:Only"}));

    CustomReport::gcolReports().Clear();
    CustomReport::SetReportMenu();
    EXPECT_FALSE(b.reportSep.visible);
    EXPECT_TRUE(b.visibleSlots(b.reportSaved).isEmpty());
}

} // namespace
