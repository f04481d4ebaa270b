// The print command for one report and the printing of every report of a
// list: progress, Stop between reports, locks and errors on the way.
#include "cache/clsProjectDB.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "output/ClientSubs_Print.h"
#include "output/REPORTS.h"
#include "tests/output/PrintFixture.h"
#include "tests/support/RaisedError.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

class PrintCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (qint32 n : {5, 3, 9, 1, 7}) {
            auto r = PrintProject::report(n, QString("Report number %1").arg(n));
            p.store(*r);
        }
    }

    // A list shown in the order 5, 3, 9, 1, 7 under its header row.
    REPORTS::ListRows list(QStringList numbers = {"5", "3", "9", "1", "7"}) const
    {
        REPORTS::ListRows rows;
        rows.Rows = [numbers] { return qint32(numbers.size() + 1); };
        rows.NumberText = [numbers](qint32 row) { return numbers.at(row - 1); };
        return rows;
    }

    QList<qint32> printedNumbers() const
    {
        QList<qint32> out;
        for (const PrintDocument& doc : p.recorder->Documents)
            for (const QString& t : allTexts(doc))
                if (t.startsWith(Local::ResolveLocString(5519) + " "))
                    out << t.section(' ', -1).toInt();
        return out;
    }

    PrintProject p;
    ScriptedPrompt prompt;
};

TEST_F(PrintCommandTest, OneReportWithProgressAndPointer)
{
    ClientSubs::PrintProblemCommand(p.control, 9, *p.project);
    EXPECT_EQ(printedNumbers(), QList<qint32>{9});
    EXPECT_EQ(prompt.progressTexts, (QStringList{Local::ResolveLocString(6921, {"$QxNumber", "9"}), ""}));
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_EQ(p.recorder->Finished, 1);

    // Stop pressed while the one report prints changes nothing.
    prompt.progressAnswers = {"Cancel"};
    ClientSubs::PrintProblemCommand(p.control, 3, *p.project);
    EXPECT_EQ(printedNumbers(), (QList<qint32>{9, 3}));
}

TEST_F(PrintCommandTest, AReportNotSavedYetAndPrintErrors)
{
    ClientSubs::PrintProblemCommand(p.control, 0, *p.project);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, text(6923));
    EXPECT_EQ(prompt.asked[0].icon, 0);
    EXPECT_TRUE(prompt.progressTexts.isEmpty());
    EXPECT_TRUE(p.recorder->Documents.empty());

    // The control busy with another print: message 6920, the other print untouched.
    prompt.asked.clear();
    p.control.StartDoc();
    ClientSubs::PrintProblemCommand(p.control, 5, *p.project);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, text(6920));
    EXPECT_EQ(prompt.asked[0].title, text(5376));
    EXPECT_TRUE(p.control.IsDocOpen());
    p.control.KillDoc();

    // A report the database lacks, which no server here can give: told as
    // not in the local copy, with why; nothing printed, the control free.
    prompt.asked.clear();
    ClientSubs::PrintProblemCommand(p.control, 404, *p.project);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith(text(5387, {"$QxNumber", "404"}) + "\r\n\r\n"))
        << prompt.asked[0].text.toStdString();
    EXPECT_EQ(prompt.asked[0].title, text(5411));
    EXPECT_TRUE(p.recorder->Documents.empty());
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_EQ(prompt.progressTexts.last(), "");
    EXPECT_FALSE(p.control.IsBusy());

    // Other errors reach the caller with the command's tag; pointer and progress are reset.
    auto unreadable = PrintProject::report(404);
    p.store(*unreadable);
    {
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadWriteShared);
        db.DoQuery(QStringLiteral("UPDATE [Problem Reports] SET OrigDate = 'garbage' WHERE Number = 404"));
        db.CloseDb();
    }
    const VanError e = raisedBy([&] { ClientSubs::PrintProblemCommand(p.control, 404, *p.project); });
    EXPECT_TRUE(e.Source.startsWith("ClientSubs:PrintProblemCommand PrintQX:PrintProblemReport "))
        << e.Source.toStdString();
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_EQ(prompt.progressTexts.last(), "");
    EXPECT_FALSE(p.control.IsBusy());
}

TEST_F(PrintCommandTest, AListPrintsInTheOrderShownUntilStop)
{
    REPORTS::PrintProblemsInList(p.control, *p.project, list());
    EXPECT_EQ(printedNumbers(), (QList<qint32>{5, 3, 9, 1, 7}));
    EXPECT_EQ(prompt.progressTexts.first(), text(5519) + " 5");
    EXPECT_EQ(prompt.progressTexts.last(), "");
    EXPECT_EQ(p.recorder->Finished, 1); // one run for the whole list
    EXPECT_EQ(prompt.waitDepth, 0);

    // Stop pressed while the third prints: the third is printed whole, no more.
    p.recorder->Documents.clear();
    prompt.progressAnswers = {"", "", "", "Cancel"};
    REPORTS::PrintProblemsInList(p.control, *p.project, list());
    EXPECT_EQ(printedNumbers(), (QList<qint32>{5, 3, 9}));
    EXPECT_EQ(prompt.asked.size(), 0);

    // A list of header row alone prints nothing.
    p.recorder->Documents.clear();
    REPORTS::PrintProblemsInList(p.control, *p.project, list({}));
    EXPECT_TRUE(p.recorder->Documents.empty());
}

TEST_F(PrintCommandTest, ALockedDatabaseSkipsEachReportAndAnErrorEndsTheRun)
{
    // A synchronisation holds the database: every report warns, none prints, the run goes on.
    ASSERT_TRUE(Mutex::MutexTryLock(p.project->MdbPathname()));
    REPORTS::PrintProblemsInList(p.control, *p.project, list({"5", "3"}));
    EXPECT_TRUE(p.recorder->Documents.empty());
    EXPECT_EQ(prompt.asked.size(), 2);
    EXPECT_TRUE(RunState().gblnStopUpdate);

    // Rows beyond a 16-bit counter are reached too.
    prompt.asked.clear();
    REPORTS::ListRows many;
    many.Rows = [] { return qint32(40001); };
    many.NumberText = [](qint32 row) { return QString::number(row); };
    REPORTS::PrintProblemsInList(p.control, *p.project, many);
    EXPECT_EQ(prompt.asked.size(), 40000);
    EXPECT_EQ(prompt.progressTexts[prompt.progressTexts.size() - 2], text(5519) + " 40000");
    Mutex::MutexUnlock(p.project->MdbPathname());

    // A report that cannot be read ends the run; those before it stay printed.
    auto unreadable = PrintProject::report(404);
    p.store(*unreadable);
    {
        clsProjectDB db;
        db.OpenDb(p.project->MdbPathname(), dbReadWriteShared);
        db.DoQuery(QStringLiteral("UPDATE [Problem Reports] SET OrigDate = 'garbage' WHERE Number = 404"));
        db.CloseDb();
    }
    prompt.asked.clear();
    const VanError e = raisedBy([&] { REPORTS::PrintProblemsInList(p.control, *p.project, list({"5", "404", "3"})); });
    EXPECT_TRUE(e.Source.startsWith("Reports:PrintProblemsInList PrintQX:PrintProblemReport "))
        << e.Source.toStdString();
    EXPECT_EQ(printedNumbers(), QList<qint32>{5});
    EXPECT_EQ(prompt.progressTexts.last(), "");
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_FALSE(p.control.IsBusy());
    EXPECT_EQ(p.recorder->Finished, 3); // the reports before the error are kept
}

// A report listed when the run began that the database lacks, and no server
// here can give, is passed over: the others print, and the user is told
// which are not in the local copy and why, not that they were deleted.
TEST_F(PrintCommandTest, AReportTheDatabaseLacksIsNamedAtTheEnd)
{
    REPORTS::PrintProblemsInList(p.control, *p.project, list({"5", "404", "3", "405"}));
    EXPECT_EQ(printedNumbers(), (QList<qint32>{5, 3}));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].text.startsWith(text(10774, {"$QxNumbers", "404-405"}) + "\r\n\r\n"))
        << prompt.asked[0].text.toStdString();
    EXPECT_EQ(prompt.asked[0].title, text(7902));
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_EQ(prompt.progressTexts.last(), "");
    EXPECT_EQ(prompt.waitDepth, 0);
    EXPECT_FALSE(p.control.IsBusy());
}

} // namespace
