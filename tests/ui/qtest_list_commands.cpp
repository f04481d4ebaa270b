// The list window's commands without a server: the header sort and the other
// grid events, the Edit pop-up, search, Goto Problem, the Query and View
// menu commands and a failed run.
#include "ListFixture.h"
#include "ModalDialogs.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"
#include "core/DateTime.h"
#include "core/gui/ComboBox.h"
#include "model/query/clsQueryRule.h"
#include "model/query/clsView.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "ui/list/frmProblemList.h"
#include "core/gui/ListBox.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/query/frmMakeView.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

} // namespace

class ListCommandsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;

    frmProblemList* open()
    {
        auto* w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        w->Init_ProbListView_Settings();
        w->ShowForm();
        return w;
    }

    // A list of the view's fields over the reports given, all listed.
    frmProblemList* openWith(const QList<ReportRows::Row>& rows, const QStringList& fields)
    {
        ReportRows::Insert(p->project->MdbPathname(), rows);
        VIEW().gobjLastUsedView = ListProject::view("Shown", fields);
        frmProblemList* w = open();
        w->DoQuery(QRY().gobjListAllProblemsQuery);
        return w;
    }

    static QList<ReportRows::Row> fiveReports()
    {
        const char* titles[] = {"delta", "Alpha", "charlie", "bravo", "echo"};
        const qint16 statuses[] = {3, 8, 1, 2, 4};
        QList<ReportRows::Row> rows;
        for (int i = 0; i < 5; ++i) {
            ReportRows::Row r;
            r.Number = i + 1;
            r.Title = QString::fromLatin1(titles[i]);
            r.StatusId = statuses[i];
            r.Custom = {{"Due", DateTime::FromDateTime(QDate(2024, 1, 10 - i * 2))}, {"Urgent", i % 2}};
            rows << r;
        }
        return rows;
    }

    static QList<qint32> numbers(frmProblemList* w)
    {
        QList<qint32> out;
        for (qint32 r = 0; r < w->lstProblems()->Model().RowCount(); ++r)
            out << w->lstProblems()->Model().Number(r);
        return out;
    }

    // The reports shown in view mode by the list's report windows, in the order they opened.
    static QList<qint32> reportsShown(frmProblemList* w)
    {
        QList<qint32> out;
        for (IMainWindow* form : FORMS().gcolForms) {
            const auto* r = dynamic_cast<frmProblemReport*>(form);
            if (r && r->ParentForm == w && Internals::mblnViewMode(*r) && r->isVisible() && Internals::mvntQxNumber(*r))
                out << *Internals::mvntQxNumber(*r);
        }
        return out;
    }

    static QPoint headerPoint(frmProblemList* w, int column)
    {
        QHeaderView* h = w->lstProblems()->horizontalHeader();
        return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
    }

    static void clickHeader(frmProblemList* w, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(w->lstProblems()->horizontalHeader()->viewport(), button, {}, headerPoint(w, column));
    }

    // A double-click as the platform gives it: a press and its release, the
    // second press as a double-click, and its release.
    static void doubleClick(QWidget* on, QPoint at)
    {
        QTest::mouseClick(on, Qt::LeftButton, {}, at);
        QTest::mouseDClick(on, Qt::LeftButton, {}, at);
        QTest::mouseRelease(on, Qt::LeftButton, {}, at);
    }

    static QPoint rowPoint(frmProblemList* w, qint32 row)
    {
        return w->lstProblems()->visualRect(w->lstProblems()->Model().index(row - 1, 2)).center();
    }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
    }

    void cleanup()
    {
        deleteOpenWindows();
        prompt.reset();
        p.reset();
    }

    void headerClickSortsTheRows()
    {
        Settings().gstrProblemSelectedAfterQuery = "first";
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title", "Status", "Due", "Urgent"});
        const auto shown = w->CurrentView();
        QCOMPARE(numbers(w), QList<qint32>({1, 2, 3, 4, 5}));

        clickHeader(w, 3); // Title
        QCOMPARE(numbers(w), QList<qint32>({2, 4, 3, 1, 5}));
        QVERIFY(w->CurrentView() != shown);
        QCOMPARE(w->CurrentView()->Name, QString());
        QCOMPARE(w->CurrentView()->SortField1, QString("Title"));
        QCOMPARE(w->CurrentView()->SortField2, QString("Number"));
        QCOMPARE(w->lstProblems()->Row(), 1);
        QCOMPARE(w->mlngQxNumber, 2);
        QCOMPARE(prompt->waitDepth, 0);

        clickHeader(w, 3); // again: the other way
        QCOMPARE(numbers(w), QList<qint32>({5, 1, 3, 4, 2}));
        QCOMPARE(w->CurrentView()->SortDirection1, QString("Descending"));

        clickHeader(w, 4); // Status, by its number
        QCOMPARE(numbers(w), QList<qint32>({3, 4, 1, 5, 2}));
        clickHeader(w, 5); // Due, by date
        QCOMPARE(numbers(w), QList<qint32>({5, 4, 3, 2, 1}));
        clickHeader(w, 6); // Urgent: unchecked first
        QCOMPARE(numbers(w), QList<qint32>({5, 3, 1, 4, 2}));
        clickHeader(w, 2, Qt::RightButton); // any button sorts, and opens no pop-up over the header
        QCOMPARE(numbers(w), QList<qint32>({1, 2, 3, 4, 5}));
        QVERIFY(!w->mnuEditPopUp()->isVisible());
        // The sorted view has no file: widths stay in memory.
        QCOMPARE(w->CurrentView()->Pathname, QString());
        QVERIFY(prompt->errors.isEmpty());
    }

    // The header under the pointer is the one Qt draws there, however far the
    // grid is scrolled sideways.
    void scrolledSidewaysSortsTheColumnUnderThePointer()
    {
        Settings().gstrProblemSelectedAfterQuery = "first";
        frmProblemList* w = openWith(fiveReports(), {"Number", "Status", "Due", "Urgent", "Severity", "Cost", "Title"});
        w->resize(300, w->height());
        QCoreApplication::processEvents();
        QScrollBar* bar = w->lstProblems()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        clickHeader(w, 8); // Title, the last column, scrolled into view
        QCOMPARE(w->CurrentView()->SortField1, QString("Title"));
        QCOMPARE(numbers(w), QList<qint32>({2, 4, 3, 1, 5}));
    }

    void widthChangeStoresTheWidthAndDoesNotSort()
    {
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        const auto shown = w->CurrentView();
        QHeaderView* h = w->lstProblems()->horizontalHeader();
        const qint32 before = shown->ViewFields.Item("Title")->Width;
        const int edge = h->sectionViewportPosition(3) + h->sectionSize(3) - 1;
        const int y = h->height() / 2;
        sendMouse(h->viewport(), QEvent::MouseButtonPress, {edge, y}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(h->viewport(), QEvent::MouseMove, {edge + 40, y}, Qt::NoButton, Qt::LeftButton);
        sendMouse(h->viewport(), QEvent::MouseButtonRelease, {edge + 40, y}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(w->CurrentView(), shown);
        QVERIFY(shown->ViewFields.Item("Title")->Width > before);
        // The next click on a header sorts.
        clickHeader(w, 3);
        QCOMPARE(w->CurrentView()->SortField1, QString("Title"));
    }

    void rightButtonOverARowOpensThePopUp()
    {
        Settings().gstrProblemSelectedAfterQuery = "first";
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        QTest::mouseClick(w->lstProblems()->viewport(), Qt::RightButton, {}, rowPoint(w, 3));
        QVERIFY(w->mnuEditPopUp()->isVisible());
        QCOMPARE(w->lstProblems()->Row(), 3);
        QCOMPARE(w->mlngQxNumber, 3);
        QVERIFY(w->itemNamed("mnuEditPopUpDelete")->isEnabled());
        QVERIFY(w->itemNamed("mnuDelete")->isEnabled());
        w->mnuEditPopUp()->hide();

        // Below the last row: nothing.
        QWidget* viewport = w->lstProblems()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(20, viewport->height() - 3));
        QVERIFY(!w->mnuEditPopUp()->isVisible());

        // From the keyboard: the menu key opens it over the current row.
        w->lstProblems()->SetRow(4);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              w->lstProblems()->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w->lstProblems()->viewport(), &key);
        QVERIFY(w->mnuEditPopUp()->isVisible());
        QCOMPARE(w->lstProblems()->Row(), 4);
        w->mnuEditPopUp()->hide();

        // Offline the pop-up opens with its items disabled.
        RunState().gstrConnectionState = "Offline";
        QTest::mouseClick(viewport, Qt::RightButton, {}, rowPoint(w, 2));
        QVERIFY(w->mnuEditPopUp()->isVisible());
        QVERIFY(!w->itemNamed("mnuEditPopUpDelete")->isEnabled());
        w->mnuEditPopUp()->hide();
    }

    void withoutHeadersNoReleaseSorts()
    {
        Settings().gstrShowColumnHeaders = "no";
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        const auto shown = w->CurrentView();
        // The top of the grid is the first row: a right release there opens the pop-up.
        w->lstProblems_MouseUp(2, 0, 100, 60);
        QVERIFY(w->mnuEditPopUp()->isVisible());
        QCOMPARE(w->lstProblems()->Row(), 1);
        QCOMPARE(w->CurrentView(), shown);
        w->mnuEditPopUp()->hide();
    }

    // The recorded events decide: a release that follows another release with
    // no click between does not sort.
    void releasesWithoutAClickBetweenDoNotSort()
    {
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        QHeaderView* h = w->lstProblems()->horizontalHeader();
        const double x = 15.0 * (h->sectionViewportPosition(3) + 5);
        w->lstProblems_MouseUp(4, 0, x, 15); // middle button: a release, no click
        QCOMPARE(w->CurrentView()->SortField1, QString("Title"));
        const auto sorted = w->CurrentView();
        w->lstProblems_MouseUp(1, 0, x, 15);
        QCOMPARE(w->CurrentView(), sorted);
        w->lstProblems_Click();
        w->lstProblems_MouseUp(1, 0, x, 15);
        QVERIFY(w->CurrentView() != sorted);
    }

    // A double-click anywhere on the header row opens nothing, however tall
    // the list's font makes the row; on a report's row it opens the report.
    void doubleClickOnTheHeaderRowOpensNothing()
    {
        // A double-click on a row reads the project's configuration file again first.
        p->project->SaveProjectConfiguration();
        ReportRows::Insert(p->project->MdbPathname(), fiveReports());
        VIEW().gobjLastUsedView = ListProject::view("Shown", {"Number", "Title"});
        KEY::State().gcolUsers = std::make_shared<UserList>();
        for (const char* size : {"8", "10", "14"}) {
            Settings().gstrFontName = Settings().gstrProblemListFontName = QStringLiteral("DejaVu Sans");
            Settings().gvntFontSize = Settings().gvntProblemListFontSize = QString::fromLatin1(size);
            frmProblemList* w = open();
            w->DoQuery(QRY().gobjListAllProblemsQuery);
            w->lstProblems()->SetRow(2);
            QHeaderView* h = w->lstProblems()->horizontalHeader();
            // Its top and its lowest strip of pixels.
            for (const int y : {1, h->height() - 1}) {
                doubleClick(h->viewport(), QPoint(headerPoint(w, 3).x(), y));
                QVERIFY2(reportsShown(w).isEmpty(), qPrintable(QString("%1 pt, %2 of %3 px").arg(size).arg(y).arg(h->height())));
            }
            doubleClick(w->lstProblems()->viewport(), rowPoint(w, 2));
            QCOMPARE(reportsShown(w), QList<qint32>({w->lstProblems()->Model().Number(1)}));
            QVERIFY(prompt->errors.isEmpty());
            deleteOpenWindows();
        }
    }

    // The arrow stands on the column the rows are sorted by: clicks that do
    // not sort leave it there.
    void theSortArrowFollowsTheSortAlone()
    {
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title", "Status"});
        QHeaderView* h = w->lstProblems()->horizontalHeader();
        QVERIFY(!h->isSortIndicatorShown());
        const auto arrow = [h] {
            return h->isSortIndicatorShown() ? QString("%1 %2").arg(h->sortIndicatorSection()).arg(
                                                   h->sortIndicatorOrder() == Qt::AscendingOrder ? "up" : "down")
                                             : QString("none");
        };
        clickHeader(w, 2); // Number, ascending
        clickHeader(w, 2); // and descending
        QCOMPARE(arrow(), QString("2 down"));
        // A double-click sorts at both releases; the click after it follows
        // a release and does not sort.
        doubleClick(h->viewport(), headerPoint(w, 2));
        clickHeader(w, 3);
        QCOMPARE(numbers(w), QList<qint32>({5, 4, 3, 2, 1}));
        QCOMPARE(w->CurrentView()->SortField1, QString("Number"));
        QCOMPARE(arrow(), QString("2 down"));
        // The next click sorts, and the arrow moves with it.
        clickHeader(w, 3);
        QCOMPARE(numbers(w), QList<qint32>({2, 4, 3, 1, 5}));
        QCOMPARE(arrow(), QString("3 up"));
        // A right-button release sorts and records no click: the left click
        // after it does not sort.
        clickHeader(w, 4, Qt::RightButton); // Status, by its number
        QCOMPARE(numbers(w), QList<qint32>({3, 4, 1, 5, 2}));
        QCOMPARE(arrow(), QString("4 up"));
        clickHeader(w, 3);
        QCOMPARE(numbers(w), QList<qint32>({3, 4, 1, 5, 2}));
        QCOMPARE(arrow(), QString("4 up"));
        // The list run again in the view the sort made keeps its order and its arrow.
        w->DoQueryView(QRY().gobjListAllProblemsQuery, w->CurrentView());
        QCOMPARE(numbers(w), QList<qint32>({3, 4, 1, 5, 2}));
        QCOMPARE(arrow(), QString("4 up"));
        // A view opened sorted shows its first sort field's arrow, none when that field is not shown.
        const auto sortedView = [](const QString& field) {
            std::shared_ptr<clsView> v = ListProject::view("Sorted", {"Number", "Title", "Status"});
            v->SortField1 = field;
            v->SortDirection1 = SortDirections::Descending;
            return v;
        };
        w->DoQueryView(QRY().gobjListAllProblemsQuery, sortedView("Title"));
        QCOMPARE(numbers(w), QList<qint32>({5, 1, 3, 4, 2}));
        QCOMPARE(arrow(), QString("3 down"));
        w->DoQueryView(QRY().gobjListAllProblemsQuery, sortedView("Details"));
        QCOMPARE(arrow(), QString("none"));
        QVERIFY(prompt->errors.isEmpty());
    }

    void searchFromTheBox()
    {
        QList<ReportRows::Row> rows = fiveReports();
        rows[1].Details = "The DELTA wing";
        frmProblemList* w = openWith(rows, {"Number", "Title"});
        // Keys reach the box itself, which hands them to its edit field.
        QLineEdit* edit = w->cmbSearchText()->lineEdit();
        edit->setText("delta");
        QTest::keyClick(w->cmbSearchText(), Qt::Key_Return);
        QCOMPARE(numbers(w), QList<qint32>({1, 2}));
        QCOMPARE(w->windowTitle(), "Demo Project: " + text(5396) + " [2]");
        QCOMPARE(w->CurrentQuery()->Name, text(5396));
        QCOMPARE(w->cmbSearchText()->ListCount(), 1);
        QCOMPARE(w->cmbSearchText()->List(0), QString("delta"));
        QCOMPARE(w->cmbSearchText()->currentText(), QString("delta"));

        // Within the results: both tests again, narrowed.
        w->SearchResults("wing");
        QCOMPARE(numbers(w), QList<qint32>({2}));
        QCOMPARE(w->CurrentQuery()->Condition, QString("(B or C) and (D or E)"));
        QCOMPARE(w->windowTitle(), "Demo Project: " + text(5419) + " [1]");

        // Only blanks: a message, no search.
        edit->setText("   ");
        QTest::keyClick(w->cmbSearchText(), Qt::Key_Return);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5397));
        QCOMPARE(prompt->asked[0].title, text(5398));
        QCOMPARE(prompt->asked[0].icon, Vb::vbExclamation);
        QCOMPARE(numbers(w), QList<qint32>({2}));
        QCOMPARE(w->cmbSearchText()->ListCount(), 1);

        // The same text again stays one item; the search covers every report again.
        edit->setText("delta");
        QTest::keyClick(w->cmbSearchText(), Qt::Key_Return);
        QCOMPARE(numbers(w), QList<qint32>({1, 2}));
        QCOMPARE(w->cmbSearchText()->ListCount(), 1);
    }

    // What is typed and entered is what is searched and what the box keeps:
    // the history offers earlier texts in its list and never puts one in
    // place of a prefix of it, another letter case or blanks typed around it.
    void searchBoxRunsTheTextAsTyped()
    {
        const QStringList titles = {"Login page", "Login fails twice", "Login rejects", "Slow restart", "Two tweaks",
                                    "e-mail bounce"};
        QList<ReportRows::Row> rows;
        for (int i = 0; i < titles.size(); ++i) {
            ReportRows::Row r;
            r.Number = i + 1;
            r.Title = titles[i];
            rows << r;
        }
        frmProblemList* w = openWith(rows, {"Number", "Title"});
        ComboBox* box = w->cmbSearchText();
        // Typed as a user types: into the focused box of the active window.
        w->activateWindow();
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        const char* typed[] = {"Login", "L",       "lo", "login", "twice",    "tw",
                               "rejects", "re",    "e-mail", "Login", "e-mail", "  Login "};
        QStringList history;
        for (const char* t : typed) {
            const QString text = QString::fromLatin1(t);
            QVERIFY(box->hasFocus());
            box->lineEdit()->clear();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(box->currentText(), text);
            QCOMPARE(w->CurrentQuery()->Rules.Item("B")->FieldValue, text);
            QCOMPARE(w->CurrentQuery()->Rules.Item("C")->FieldValue, text);
            QList<qint32> found;
            for (int i = 0; i < titles.size(); ++i)
                if (titles[i].contains(text, Qt::CaseInsensitive))
                    found << i + 1;
            QCOMPARE(numbers(w), found);
            history.removeOne(text);
            history.prepend(text);
        }
        QStringList listed;
        for (qint32 i = 0; i < box->ListCount(); ++i)
            listed << box->List(i);
        QCOMPARE(listed, history);
        QVERIFY(prompt->asked.isEmpty());
    }

    // Each narrowing takes two more letters, past H too, and "*" and "?" are
    // the builder's wildcards.
    void narrowingGoesOnPastTheLetterH()
    {
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        w->SearchText("a"); // B, C
        QCOMPARE(numbers(w), QList<qint32>({1, 2, 3, 4}));
        for (const char* t : {"a", "?a", "a*", "*a*", "a"}) // D, E ... L, M
            w->SearchResults(t);
        QCOMPARE(numbers(w), QList<qint32>({1, 2, 3, 4}));
        QCOMPARE(w->CurrentQuery()->Rules.Count(), 12);
        QVERIFY(w->CurrentQuery()->Condition.endsWith("and (L or M)"));
        w->SearchResults("h?r"); // charlie
        QCOMPARE(numbers(w), QList<qint32>({3}));
        QCOMPARE(w->windowTitle(), "Demo Project: " + text(5419) + " [1]");
        QCOMPARE(w->CurrentQuery()->Rules.Item("O")->FieldValue, QString("h?r"));
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
    }

    void gotoProblem()
    {
        Settings().gstrProblemSelectedAfterQuery = "first";
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title", "Urgent"});
        // The report windows Goto opens list the system's users.
        KEY::State().gcolUsers = std::make_shared<UserList>();
        w->SearchText("a"); // Alpha, charlie, bravo, delta: report 5 (echo) is not listed
        QCOMPARE(numbers(w), QList<qint32>({1, 2, 3, 4}));
        const QString caption = w->windowTitle();

        // Answers that name no report.
        const struct {
            const char* answer;
            int icon;
        } refused[] = {{"0", 0}, {"-5", 0}, {"100000", 0}, {"99999.5", 0}, {"abc", 0}, {"1000000000000", Vb::vbExclamation}};
        for (const auto& r : refused) {
            prompt->asked.clear();
            prompt->inputAnswers.push_back(QString::fromLatin1(r.answer));
            w->mnuViewGoto_Click();
            QCOMPARE(prompt->asked.size(), 2);
            QCOMPARE(prompt->asked[0].text, text(5383));
            QCOMPARE(prompt->asked[0].title, text(5384));
            QCOMPARE(prompt->asked[1].text, text(5385, {"$QxNumber", r.answer}));
            QCOMPARE(prompt->asked[1].title, text(5386));
            QCOMPARE(prompt->asked[1].icon, r.icon);
        }
        // Cancel and an empty answer do nothing.
        prompt->asked.clear();
        prompt->inputAnswers.push_back(std::nullopt);
        prompt->inputAnswers.push_back(QString());
        w->mnuViewGoto_Click();
        w->mnuViewGoto_Click();
        QCOMPARE(prompt->asked.size(), 2);
        QVERIFY(reportsShown(w).isEmpty());

        // In range but not in the local database.
        prompt->asked.clear();
        prompt->inputAnswers.push_back(QString("77 "));
        w->mnuViewGoto_Click();
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[1].text, text(5387, {"$QxNumber", "77 "}));
        QCOMPARE(prompt->asked[1].icon, Vb::vbExclamation);
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        Mutex::MutexUnlock(p->project->MdbPathname());

        // A listed report: selected, not rewritten.
        prompt->inputAnswers.push_back(QString("3"));
        w->mnuViewGoto_Click();
        QCOMPARE(w->lstProblems()->Row(), 3);
        QCOMPARE(reportsShown(w), QList<qint32>({3}));

        // One the query does not list: added at the end, selected, the count kept.
        prompt->inputAnswers.push_back(QString("4.5")); // halves to even: 4 is listed
        w->mnuViewGoto_Click();
        QCOMPARE(w->lstProblems()->Row(), 4);
        prompt->inputAnswers.push_back(QString("&H5"));
        w->mnuViewGoto_Click();
        QCOMPARE(numbers(w), QList<qint32>({1, 2, 3, 4, 5}));
        QCOMPARE(w->lstProblems()->Row(), 5);
        QCOMPARE(w->lstProblems()->TextMatrix(5, 3), QString("echo"));
        QVERIFY(!w->lstProblems()->CellChecked(5, 4));
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(reportsShown(w), QList<qint32>({3, 4, 5}));

        // The database busy: the warning, the row selected all the same, no window.
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        prompt->asked.clear();
        prompt->inputAnswers.push_back(QString("2"));
        w->mnuViewGoto_Click();
        QCOMPARE(w->lstProblems()->Row(), 2);
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[1].title, text(5386));
        QVERIFY(prompt->asked[1].text.contains(QDir::toNativeSeparators(p->project->MdbPathname()))
                || prompt->asked[1].text.contains(p->project->MdbPathname()));
        QCOMPARE(reportsShown(w).size(), 3);
        QVERIFY(!Mutex::MutexTryLock(p->project->MdbPathname()));
        Mutex::MutexUnlock(p->project->MdbPathname());
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(prompt->errors.isEmpty());
    }

    void queryAndViewCommands()
    {
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        const auto shown = w->CurrentView();
        w->SearchText("delta");

        // List All runs with the current view.
        w->itemNamed("mnuQueryListAll")->trigger();
        QCOMPARE(w->CurrentQuery(), QRY().gobjListAllProblemsQuery);
        QCOMPARE(w->CurrentView(), shown);
        QCOMPARE(w->lstProblems()->Model().RowCount(), 5);
        QCOMPARE(w->itemNamed("mnuQueryListAll")->shortcut(), QKeySequence(Qt::Key_F4));

        // Default View keeps the query.
        w->SearchText("delta");
        const auto search = w->CurrentQuery();
        w->itemNamed("mnuViewDefault")->trigger();
        QCOMPARE(w->CurrentView(), VIEW().gobjDefaultView);
        QCOMPARE(w->CurrentQuery(), search);
        QCOMPARE(w->lstProblems()->Model().RowCount(), 1);
        QVERIFY(prompt->errors.isEmpty());
    }

    // The Query and View menus open their editors; the view builder starts
    // from the default view.
    void editorsOpenFromTheMenus()
    {
        QRY().gcolSavedQueries.Add(ListProject::query("Saved"), "Saved");
        VIEW().gcolSavedViews.Add(ListProject::view("Wide", {"Title"}), "Wide");
        frmProblemList* w = open();
        Query::SetQueryMenu();
        View::SetViewMenus();
        for (const char* item : {"mnuQueryNew", "mnuQueryManage", "mnuViewNew", "mnuViewManage"})
            QVERIFY2(w->itemNamed(item)->isEnabled(), item);
        QVERIFY(w->itemNamed("mnuViewOptions")->isEnabled());
        QCOMPARE(w->itemNamed("mnuQueryNew")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

        QStringList shown;
        qint32 viewBuilderColumns = -1;
        for (const char* item : {"mnuQueryNew", "mnuQueryManage", "mnuViewNew", "mnuViewManage"}) {
            whenModalShown<QDialog>([&](QDialog* d) {
                shown << d->objectName();
                if (auto* builder = qobject_cast<frmMakeView*>(d))
                    viewBuilderColumns = builder->lstInView->ListCount();
                d->reject();
            });
            w->itemNamed(item)->trigger();
        }
        QCOMPARE(shown, QStringList({"frmMakeQuery", "frmManageQueries", "frmMakeView", "frmManageViews"}));
        QCOMPARE(viewBuilderColumns, VIEW().gobjDefaultView->ViewFields.Count());
        QVERIFY(prompt->errors.isEmpty());

        // Without a saved query Manage Queries is off again.
        QRY().gcolSavedQueries.Clear();
        Query::SetQueryMenu();
        QVERIFY(!w->itemNamed("mnuQueryManage")->isEnabled());
    }

    // A run that fails while reading leaves no rows under the caption of the
    // run before, and does not become the current query.
    void failedRunLeavesAnEmptyList()
    {
        frmProblemList* w = openWith(fiveReports(), {"Number", "Title"});
        const auto before = w->CurrentQuery();
        const auto shown = w->CurrentView();
        // A field the configuration has and the database does not.
        add(*p->project, field("Ghost", FieldTypes::Text, "4"));
        auto q = ListProject::query("Ghostly");
        auto r = std::make_shared<clsQueryRule>();
        r->Letter = "A";
        r->FieldName = "Ghost";
        r->Relation = "equals";
        r->FieldValue = "x";
        q->Rules.Add(r, "A");
        q->Condition = "A";
        bool raised = false;
        try {
            w->DoQuery(q);
        } catch (const VanError& e) {
            raised = true;
            QVERIFY(e.Source.startsWith("frmProblemList:DoQuery frmProblemList:DoQueryView "));
        }
        QVERIFY(raised);
        QCOMPARE(w->lstProblems()->Model().RowCount(), 0);
        QCOMPARE(w->windowTitle(), QString("Demo Project"));
        QCOMPARE(w->mlngQxNumber, 0);
        QCOMPARE(w->CurrentQuery(), before);
        QCOMPARE(w->CurrentView(), shown);
        QCOMPARE(w->lstProblems()->Model().columnCount(), 4);
        QVERIFY(w->lstProblems()->isVisible());
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
    }
};

QTEST_MAIN(ListCommandsTest)
#include "qtest_list_commands.moc"
