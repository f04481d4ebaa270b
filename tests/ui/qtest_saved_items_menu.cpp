// The saved-query and saved-view parts of the Query and View menus, on plain menus.
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/ClientSubs_Fields.h"
#include "model/GLOBAL.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "ui/list/QueryViewMenus.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A menu item that is not looked at here.
struct UnusedItem : MenuItem {
    void setVisible(bool) override {}
    void setEnabled(bool) override {}
    void setCaption(const QString&) override {}
};

// A list window made of two plain menus.
class MenuWindow : public IProblemListWindow {
public:
    // The lambdas only keep `this` and run when an item is triggered, so it does no harm that they
    // are made before `query`, `view` and the two counters are initialised. The slot number comes
    // in as i and is handed on unchanged.
    MenuWindow()
        : queries(menuBar.addMenu("Query"), SavedItemsMenu::Kind::Queries,
                  [this](int i) { ProblemList::QuerySavedChosen(*this, i); }, [this] { ++manageQueries; }),
          views(menuBar.addMenu("View"), SavedItemsMenu::Kind::Views,
                [this](int i) { ProblemList::ViewSavedChosen(*this, i); }, [this] { ++manageViews; })
    {
    }

    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const override { return project; }
    std::shared_ptr<clsQuery> CurrentQuery() const override { return query; }
    void setCurrentQuery(std::shared_ptr<clsQuery> q) override { query = std::move(q); }
    std::shared_ptr<clsView> CurrentView() const override { return view; }
    MenuItem& mnuQuerySep2() override { return queries.separator(); }
    MenuItem& mnuQueryManage() override { return queries.manage(); }
    MenuItem& mnuQuerySaved(int i) override { return queries.saved(i); }
    MenuItem& mnuViewManage() override { return views.manage(); }
    MenuItem& mnuViewSep3() override { return views.separator(); }
    MenuItem& mnuViewSaved(int i) override { return views.saved(i); }
    // Records the name and takes over the view, but leaves `query` alone; DoQuery is what makes a
    // query current. q is dereferenced, so it must not be null.
    void DoQueryView(std::shared_ptr<clsQuery> q, std::shared_ptr<clsView> v) override
    {
        shownQueries << q->Name;
        view = v;
    }
    void SaveViewSettings() override {}
    void RewriteReportRow(const clsProblemReport&) override {}
    qint32 ListedRows() const override { return 1; }
    QString ListedNumberText(qint32) const override { return {}; }
    bool OutputStopped() const override { return false; }

    double Top() const override { return 0; }
    double Left() const override { return 0; }
    void Move(double, double) override {}
    bool IsActiveForm() const override { return false; }
    void SetFonts() override {}
    MenuItem& mnuReportSep() override { return unused; }
    MenuItem& mnuReportSaved(int) override { return unused; }
    MenuItem& mnuFile() override { return unused; }
    MenuItem& mnuEditQx() override { return unused; }
    MenuItem& mnuView() override { return unused; }
    MenuItem& mnuQuery() override { return unused; }
    MenuItem& mnuReports() override { return unused; }
    MenuItem& mnuTools() override { return unused; }
    MenuItem& mnuSetup() override { return unused; }
    MenuItem& mnuHelp() override { return unused; }
    MenuItem& Toolbar() override { return unused; }
    MenuItem& mnuQueryRefresh() override { return unused; }
    MenuItem& mnuManageReports() override { return unused; }
    MenuItem& StopPanel() override { return unused; }
    // As a list window runs a query: in the view it names, then it is the current one.
    bool DatabaseFailed() const override { return false; }
    void DoQuery(std::shared_ptr<clsQuery> q) override
    {
        // ViewOfQuery gets the view that is current before this run, as its arguments are
        // evaluated before DoQueryView replaces `view`.
        DoQueryView(q, ProblemList::ViewOfQuery(*q, view));
        query = q;
    }
    void EnableDisableButtons() override {}
    void AdjustFormSize() override {}
    void SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> p) override { project = std::move(p); }
    void Init_ProbListView_Settings() override {}
    void ShowForm() override {}
    void SetCaption(const QString&) override {}

    UnusedItem unused;
    // Must stay declared before `queries` and `views`: members are constructed in declaration
    // order, and both take a menu from this bar. `queries` coming first also puts the Query menu
    // at index 0, where the tests look for it.
    QMenuBar menuBar;
    SavedItemsMenu queries;
    SavedItemsMenu views;
    std::shared_ptr<clsProjectConfiguration> project = std::make_shared<clsProjectConfiguration>();
    std::shared_ptr<clsQuery> query;
    std::shared_ptr<clsView> view;
    // One entry per DoQueryView call, in order and with repeats kept, so a rerun of the same query
    // can be seen.
    QStringList shownQueries;
    int manageQueries = 0;
    int manageViews = 0;
};

// Builds a query with the single rule "field is null". The rule's letter, its key in Rules and the
// condition must all be the same "B", as the condition refers to the rule by it. An empty field
// gives a query with neither rule nor condition.
std::shared_ptr<clsQuery> savedQuery(const QString& name, const QString& field)
{
    auto q = std::make_shared<clsQuery>();
    q->Name = name;
    q->View = Local::ResolveLocString(4808);
    if (!field.isEmpty()) {
        auto r = std::make_shared<clsQueryRule>();
        r->Letter = "B";
        r->FieldName = field;
        r->Relation = "is null";
        q->Rules.Add(r, QStringLiteral("B"));
        q->Condition = "B";
    }
    return q;
}

} // namespace

class SavedItemsMenuTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and skips the test if the check fails. The reset
    // comes first so that it cannot wipe the settings, standard fields and default view set after
    // it.
    void init()
    {
        QVERIFY(dir.isValid());
        ProgramState::Reset();
        Settings().gstrProgramDirectory = dir.path();
        GLB().gcolStandardFields = std::make_shared<StandardFieldCollection>(ClientSubs::InitStandardFieldCollection());
        View::MakeDefaultView();
    }

    // QtTest calls this after a failed test too, so one test's saved lists and forms don't carry
    // over to the next.
    void cleanup() { ProgramState::Reset(); }

    void slotsAndShortcuts()
    {
        MenuWindow w;
        const QList<QAction*> queryActions = w.menuBar.actions().at(0)->menu()->actions();
        // 30 saved slots, the manage item and the separator make 32.
        QCOMPARE(queryActions.size(), 32);
        QVERIFY(queryActions.at(1)->isSeparator());
        QVERIFY(!queryActions.at(1)->isVisible());
        QCOMPARE(w.queries.savedAction(1)->shortcut(), QKeySequence(Qt::Key_F3));
        QCOMPARE(w.views.savedAction(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
        // Only slot 1 has a shortcut. The other slots exist from the start, but are hidden until a
        // saved query fills them.
        for (int i = 2; i <= 30; ++i) {
            QVERIFY(w.queries.savedAction(i)->shortcut().isEmpty());
            QVERIFY(!w.queries.savedAction(i)->isVisible());
        }
        // Slots count from 1 to 30. Past the end the two accessors differ: savedAction gives null,
        // saved throws.
        QVERIFY(w.queries.savedAction(31) == nullptr);
        QVERIFY_THROWS_EXCEPTION(VanError, w.queries.saved(31));
    }

    void menusFollowTheSavedLists()
    {
        MenuWindow w;
        // The refresh functions take no window, so they reach this one through the form list; it
        // has to be added before they are called.
        FORMS().gcolForms.Add(&w, "list");
        Query::SetQueryMenu();
        View::SetViewMenus();
        QVERIFY(!w.queries.manageAction()->isEnabled());
        QVERIFY(!w.views.manageAction()->isEnabled());

        QRY().gcolSavedQueries.Add(savedQuery("Needs Cost", "Cost"), "Needs Cost");
        QRY().gcolSavedQueries.Add(savedQuery("Fish & Chips", "Title"), "Fish & Chips");
        Query::SetQueryMenu();
        QVERIFY(w.queries.manageAction()->isEnabled());
        // A query that is not offered keeps its slot: "Needs Cost" is first in the list and hides
        // slot 1, while "Fish & Chips" stays in slot 2 instead of moving up. Slot numbers thus
        // remain positions in the saved list.
        QVERIFY(!w.queries.savedAction(1)->isVisible());
        QVERIFY(w.queries.savedAction(2)->isVisible());
        // Qt reads a single & in an action's text as a mnemonic marker, so it has to be doubled to
        // show as itself.
        QCOMPARE(w.queries.savedAction(2)->text(), QString("Fish && Chips"));
        QVERIFY(w.menuBar.actions().at(0)->menu()->actions().at(1)->isVisible());

        // Renaming a copy leaves the shared default view as it was.
        auto v = VIEW().gobjDefaultView->Copy();
        v->Name = "Wide";
        VIEW().gcolSavedViews.Add(v, "Wide");
        View::SetViewMenus();
        QVERIFY(w.views.savedAction(1)->isVisible());
        QCOMPARE(w.views.savedAction(1)->text(), QString("Wide"));
    }

    void choosingItemsRunsThem()
    {
        MenuWindow w;
        w.view = VIEW().gobjDefaultView->Copy();
        FORMS().gcolForms.Add(&w, "list");
        QRY().gcolSavedQueries.Add(savedQuery("First", "Title"), "First");
        auto v = VIEW().gobjDefaultView->Copy();
        v->Name = "Wide";
        VIEW().gcolSavedViews.Add(v, "Wide");
        Query::SetQueryMenu();
        View::SetViewMenus();

        // trigger() runs the constructor's lambda, which passes slot 1 to QuerySavedChosen; the
        // query found there is shown and becomes current.
        w.queries.savedAction(1)->trigger();
        QCOMPARE(w.shownQueries, QStringList({"First"}));
        QCOMPARE(w.query->Name, QString("First"));
        w.views.savedAction(1)->trigger();
        // Compares the pointers, so the window must hold the saved view object itself, not a copy
        // of it.
        QCOMPARE(w.view, v);
        // Choosing a view shows the current query again, hence the second "First".
        QCOMPARE(w.shownQueries, QStringList({"First", "First"}));
        w.queries.manageAction()->trigger();
        w.views.manageAction()->trigger();
        QCOMPARE(w.manageQueries, 1);
        QCOMPARE(w.manageViews, 1);
    }

    void keyboardReachesTheFirstItem()
    {
        MenuWindow w;
        FORMS().gcolForms.Add(&w, "list");
        QRY().gcolSavedQueries.Add(savedQuery("First", "Title"), "First");
        Query::SetQueryMenu();
        QWidget host;
        // The menu bar is never shown, and a shortcut needs an active window. The host widget gets
        // the same QAction objects, not copies, so F3 pressed there fires the menu's own item.
        host.addActions(w.menuBar.actions().at(0)->menu()->actions());
        host.show();
        host.activateWindow();
        // Activation is asynchronous; a key sent before it is done would not fire the shortcut.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QSignalSpy spy(w.queries.savedAction(1), &QAction::triggered);
        QTest::keyClick(&host, Qt::Key_F3);
        // The spy shows that the key fired the action once, the list below that the action also
        // ran the query.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(w.shownQueries, QStringList({"First"}));
    }

private:
    // Created once for the test object, so all tests share the directory; it is removed when the
    // object is destroyed.
    QTemporaryDir dir;
};

QTEST_MAIN(SavedItemsMenuTest)
#include "qtest_saved_items_menu.moc"
