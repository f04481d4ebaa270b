// The report window works against any list that gives it the rows it
// steps through: here a recording stand-in rather than a list window.
#include "../ListFixture.h"

#include "ScriptedPrompt.h"
#include "model/ParentListWindow.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/report/frmProblemReport.h"

#include <QPointer>
#include <QtTest>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

// Rows 1.. show the given report numbers; row 0 is the header.
class FakeList : public QObject, public IParentListWindow {
public:
    explicit FakeList(QList<qint32> numbers) : numbers(std::move(numbers)) {}

    QList<qint32> numbers;
    // -1 is also what FindQxListIndex gives for a number that is not listed, so the list starts
    // with no row selected.
    qint32 row = -1;
    // Mutable because the const overrides CascadeChild and UserPrivileges record themselves too.
    // The plain row queries leave no entry, so the expected sequences in the tests don't depend on
    // how often the window looks up a row.
    mutable QStringList calls; // what the window asked, in order
    UserPrivilegesList users;

    // The header counts as a row: three numbers give 4, and the last valid row index is 3.
    qint32 ListedRows() const override { return qint32(numbers.size()) + 1; }
    // QList::value gives 0 for an index out of range, so the header row yields "0" instead of an
    // assertion.
    QString ListedNumberText(qint32 r) const override { return QString::number(numbers.value(r - 1)); }
    qint32 CurrentRow() const override { return row; }
    qint32 SelectedRow() const override { return row; }
    void SelectRow(qint32 r) override
    {
        row = r;
        calls << QStringLiteral("select %1").arg(r);
    }
    qint32 FindQxListIndex(qint32 number) const override
    {
        const qsizetype i = numbers.indexOf(number);
        return i < 0 ? -1 : qint32(i) + 1;
    }
    // Moves the current row as well as recording the call; a report that is not listed would set
    // it to -1.
    void RewriteReportRow(const clsProblemReport& report) override
    {
        row = FindQxListIndex(report.Number);
        calls << QStringLiteral("rewrite %1").arg(report.Number);
    }
    void AddQxToList(const clsProblemReport& report) override
    {
        calls << QStringLiteral("add %1").arg(report.Number);
    }
    // Recorded before the lookup, so a request that fails shows in the calls too. On a miss the
    // current row stays where it was.
    bool SelectGotoRow(qint32 number) override
    {
        calls << QStringLiteral("goto %1").arg(number);
        if (FindQxListIndex(number) == -1)
            return false;
        row = FindQxListIndex(number);
        return true;
    }
    void ShowGotoRow(const clsProblemReport& report, bool listed) override
    {
        calls << QStringLiteral("show %1 %2").arg(report.Number).arg(listed ? "listed" : "new");
    }
    void ActivateList() override { calls << QStringLiteral("activate"); }
    void CascadeChild(IMainWindow&) const override { calls << QStringLiteral("cascade"); }
    void DeleteChild(IMainWindow&) override { calls << QStringLiteral("delete child"); }
    const UserPrivilegesList& UserPrivileges() const override
    {
        calls << QStringLiteral("users");
        return users;
    }
};

} // namespace

class ReportParentListTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<FakeList> list;
    QPointer<frmProblemReport> w;

    // The report opened in view mode as the list opens it, with the stand-in as its list.
    void view(qint32 number)
    {
        // The list is attached before Form_Load, so that what the window asks of it while loading
        // is recorded as well.
        w = new frmProblemReport;
        w->ParentForm = list.get();
        w->SetProjectConfiguration(p->project);
        w->Form_Load();
        w->INIT(number);
        clsProjectDB db;
        db.OpenDb(p->project->MdbPathname(), dbReadShared);
        const std::shared_ptr<clsProblemReport> report = db.GetQxData(number, *p->project);
        db.CloseDb();
        w->CopyQxToForm(report);
        w->UpdateQxListItem(*report);
        w->ViewMenu();
    }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        KEY::State().gcolUsers = std::make_shared<UserList>();
        // Ten reports are stored but only three are listed, with gaps. Stepping on from 5 must
        // therefore reach 8, not 6, and report 9 can be opened although no row shows it.
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 10);
        list = std::make_unique<FakeList>(QList<qint32>{3, 5, 8});
    }

    void cleanup()
    {
        // The window goes first, while the list and project it was given still exist. If it is
        // already gone, the QPointer is null and the delete does nothing.
        delete w.data();
        list.reset();
        prompt.reset();
        p.reset();
    }

    void theWindowLoadsFromItsListAndKeepsItsRowInStep()
    {
        view(5);
        // The rewrite takes the row from -1 to that of report 5: index 1 in the numbers, plus 1
        // for the header, is row 2.
        QCOMPARE(list->calls, QStringList({"cascade", "users", "rewrite 5"}));
        QCOMPARE(list->row, 2);
        list->calls.clear();

        w->ButtonNext();
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(8));
        // Row 2 steps to row 3, whose number is numbers[2] = 8. The exact comparison also shows
        // that the window is not cascaded and the users are not asked for again.
        QCOMPARE(list->calls, QStringList({"select 3", "rewrite 8"}));
        list->calls.clear();
        w->ButtonPrevious();
        w->ButtonPrevious();
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(3));
        QCOMPARE(list->calls, QStringList({"select 2", "rewrite 5", "select 1", "rewrite 3"}));
        QVERIFY(prompt->errors.isEmpty());
    }

    void gotoAsksTheListForTheRowAndGivesItTheReport()
    {
        view(3);
        list->calls.clear();
        // The answer is queued before the click, because the number is asked for while the click
        // is being handled.
        prompt->inputAnswers.push_back(QStringLiteral("8"));
        w->tlbView_ButtonClick("Goto");
        prompt->inputAnswers.push_back(QStringLiteral("9"));
        w->tlbView_ButtonClick("Goto");
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(9));
        QCOMPARE(list->calls, QStringList({"goto 8", "show 8 listed", "goto 9", "show 9 new"}));
        // Still the row of report 8: the miss on 9 left it alone, and a rewrite for 9 would have
        // made it -1.
        QCOMPARE(list->row, 3);
        QVERIFY(prompt->errors.isEmpty());
    }

    void withItsListGoneTheWindowGoesOnAlone()
    {
        view(5);
        // ParentForm becomes null by itself when the list is destroyed, which the next check
        // relies on.
        list.reset();
        QVERIFY(w->ParentForm.isNull());
        // With no rows to step through, the window stays on report 5, whereas Goto below still
        // reaches 9 without a list.
        w->ButtonNext();
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(5));
        prompt->inputAnswers.push_back(QStringLiteral("9"));
        w->tlbView_ButtonClick("Goto");
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(9));
        QVERIFY(prompt->errors.isEmpty());
    }
};

QTEST_MAIN(ReportParentListTest)
#include "qtest_report_parent_list.moc"
