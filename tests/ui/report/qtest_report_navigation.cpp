// The report window's view-mode commands: Next and Previous through the
// parent list, Goto by number, printing without a printer, and a
// double-click opening a hyperlink or an attached file, fetched from the
// stand-in server into the cache when it is not there.
#include "../ListFixture.h"
#include "tests/support/Texts.h"

#include "ItemLooks.h"
#include "ScriptedPrompt.h"
#include "core/InetReservation.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "model/ClientSubs_Forms.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/system/KEY.h"
#include "output/WindowPrinter.h"
#include "tests/support/CacheClient.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StoppedHolder.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"
#include "ui/report/rules/ItemOpening.h"

#include <QAction>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QtTest>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

using Internals = ReportWindowInternals;

namespace {

// Report 7's details: "plan.doc" is attached at 14, "site" links at 27.
const QString ReportDetails = QStringLiteral("Line one\r\nSee plan.doc and site.");

// An empty url leaves the hyperlink out.
std::shared_ptr<clsProblemReport> reportWithItems(const QString& filename = QStringLiteral("plan.doc"),
                                                  const QString& url = QStringLiteral("http://example.com/"))
{
    auto r = std::make_shared<clsProblemReport>();
    r->Number = 7;
    r->Title = QStringLiteral("With items");
    r->Priority = 3;
    r->Status = 1;
    r->Originator = QStringLiteral("pat");
    r->OrigDate = 38000;
    r->ModDate = 38001;
    r->Details = ReportDetails;
    auto a = std::make_shared<clsAttachment>();
    a->setDisplayName(QStringLiteral("plan.doc"));
    a->setFilename(filename);
    a->setStart(14);
    r->Attachments.Add(a);
    if (url.isEmpty())
        return r;
    auto h = std::make_shared<clsHyperlink>();
    h->setLinkText(QStringLiteral("site"));
    h->setUrl(url);
    h->setStart(27);
    r->Hyperlinks.Add(h);
    return r;
}

void store(const clsProjectConfiguration& project, const std::shared_ptr<clsProblemReport>& report)
{
    clsProjectDB db;
    db.OpenDb(project.MdbPathname(), dbReadWriteShared);
    db.UpdateProblemReport(*report, project);
    db.CloseDb();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class ReportNavigationTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    frmProblemList* list = nullptr;
    QStringList opened; // what the desktop was asked to open

    // The report window of the list's row, as the list opens it.
    frmProblemReport* viewRow(qint32 row)
    {
        list->lstProblems()->SetRow(row);
        qint32 number = list->lstProblems()->Model().Number(row - 1);
        list->ViewQX(number);
        return lastReportWindow();
    }

    qint32 numberOfRow(qint32 row) const { return list->lstProblems()->TextMatrix(row, 0).toInt(); }

    // Shows the report as the window shows it, with the row and caption checked.
    void expectShowing(frmProblemReport* w, qint32 number)
    {
        QCOMPARE(Internals::mvntQxNumber(*w), std::optional<qint32>(number));
        QCOMPARE(Internals::mudtQX(*w)->Number, number);
        QCOMPARE(w->windowTitle(), text(5388, {"$ProjectName", "Demo Project", "$QxNumber", QString::number(number)}));
        QVERIFY(Internals::mblnViewMode(*w));
    }

    QList<ScriptedPrompt::Asked> askedWithText(const QString& message) const
    {
        QList<ScriptedPrompt::Asked> found;
        for (const auto& a : prompt->asked)
            if (a.text == message)
                found << a;
        return found;
    }

    QString cachedAttachment(const QString& folder, const QString& name = QStringLiteral("plan.doc")) const
    {
        return Paths::Resolve(p->project->DirPath(), "Attachments\\" + folder + "\\" + name);
    }

    QString serverAttachment(const QString& folder, const QString& name = QStringLiteral("plan.doc")) const
    {
        return server->dataPath("DEMO\\Attachments\\" + folder + "\\" + name);
    }

    // Report 7 shown with its items, its list row current.
    frmProblemReport* viewReport7()
    {
        const qint32 row = list->FindQxListIndex(7);
        return row > 0 ? viewRow(row) : nullptr;
    }

    void useServer()
    {
        UseServerWithCache(*server, Settings().gstrDatabaseHome, Settings().gstrProgramDirectory);
        QDir(server->dataPath("DEMO")).removeRecursively();
        QDir().mkpath(server->dataPath("DEMO"));
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 3;
        server = std::make_unique<ServerProcess>(options);
        server->start();
    }

    void cleanupTestCase() { server.reset(); }

    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        KEY::State().gcolUsers = std::make_shared<UserList>();
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 10);
        store(*p->project, reportWithItems());
        opened.clear();
        Link().OpenUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        list = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        list->Init_ProbListView_Settings();
        list->ShowForm();
        list->DoQuery(QRY().gobjListAllProblemsQuery);
        QCOMPARE(list->lstProblems()->Rows(), 11);
    }

    void cleanup()
    {
        deleteOpenWindows();
        list = nullptr;
        WindowPrinter::setPrinterCheck({});
        WindowPrinter::setPdfPrinter({});
        prompt.reset();
        p.reset();
    }

    // Next and Previous follow the list's rows as it shows them, from the
    // first row to the last, and say so at either end.
    void nextAndPreviousWalkTheList()
    {
        // Sorted by title, the rows are not in number order.
        list->lstProblems()->sortByColumn(2, Qt::DescendingOrder);
        frmProblemReport* w = viewRow(1);
        QVERIFY(w);
        expectShowing(w, numberOfRow(1));

        w->tlbView_ButtonClick("Previous");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().text, text(5584));
        QCOMPARE(prompt->asked.back().buttons.toInt(), Vb::vbOKOnly | Vb::vbInformation);
        expectShowing(w, numberOfRow(1));

        for (qint32 row = 2; row <= 10; ++row) {
            w->tlbView_ButtonClick("Next");
            QCOMPARE(list->lstProblems()->Row(), row);
            QCOMPARE(Internals::mlngCurrentQxNumber(*w), numberOfRow(row));
            expectShowing(w, numberOfRow(row));
        }
        prompt->asked.clear();
        itemOf(w, "mnuViewNext")->trigger();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().text, text(5583));
        QCOMPARE(list->lstProblems()->Row(), 10);
        expectShowing(w, numberOfRow(10));

        itemOf(w, "mnuViewPrevious")->trigger();
        expectShowing(w, numberOfRow(9));
        QVERIFY(prompt->errors.isEmpty());
    }

    // With several rows selected, Previous goes above the last of them.
    void previousStartsFromTheLastSelectedRow()
    {
        frmProblemReport* w = viewRow(3);
        ProblemListGrid* grid = list->lstProblems();
        QItemSelection rows(grid->Model().index(2, 0), grid->Model().index(5, 0));
        grid->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(grid->RowSel(), 6);
        w->ButtonPrevious();
        QCOMPARE(grid->Row(), 5);
        expectShowing(w, numberOfRow(5));
    }

    // A step that fails names the view toolbar's handler before its own
    // source, whether it came from the toolbar or from the View menu.
    void aFailedStepNamesTheToolbarHandler()
    {
        const struct {
            const char* command; // a toolbar key, or a View menu item
            bool menu;
            qint32 row;
            int direction;
            const char* step;
        } cases[] = {
            {"Next", false, 2, +1, "frmProblemReport:ButtonNext "},
            {"mnuViewNext", true, 5, +1, "frmProblemReport:ButtonNext "},
            {"Previous", false, 8, -1, "frmProblemReport:ButtonPrevious "},
            {"mnuViewPrevious", true, 10, -1, "frmProblemReport:ButtonPrevious "},
        };
        for (const auto& c : cases) {
            frmProblemReport* w = viewRow(c.row);
            const qint32 shown = numberOfRow(c.row);
            // The neighbouring row's report cannot be read: its history's
            // table is gone for the moment (a report merely missing is asked
            // of the server, and told, not raised).
            const auto renameHistory = [&](const char* from, const char* to) {
                sqlite3* db = nullptr;
                const QByteArray path = QFile::encodeName(p->project->MdbPathname());
                QVERIFY(sqlite3_open(path.constData(), &db) == SQLITE_OK);
                const QByteArray sql = QByteArray("ALTER TABLE ") + from + " RENAME TO " + to;
                const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
                sqlite3_close(db);
                QCOMPARE(rc, SQLITE_OK);
            };
            renameHistory("Transactions", "TransactionsAway");
            prompt->errors.clear();
            if (c.menu)
                itemOf(w, c.command)->trigger();
            else
                w->tlbView_ButtonClick(c.command);
            renameHistory("TransactionsAway", "Transactions");
            QVERIFY2(prompt->errors.size() == 1, c.command);
            const QString expected = QStringLiteral("frmProblemReport:tlbView_ButtonClick ") + QLatin1String(c.step);
            QVERIFY2(prompt->errors[0].source.startsWith(expected), qPrintable(prompt->errors[0].source));
            QCOMPARE(prompt->errors[0].title, text(8000));
            expectShowing(w, shown);
        }
    }

    // The project's database held by another program so that not even a
    // reader gets in: opening a report from the list, Next, and Goto in the
    // window and in the list, and a query run ask at once, naming the file,
    // rather than wait out the engine's time-out; Cancel reads nothing and
    // leaves the windows as they were.
    void aDatabaseHeldByAnotherProgramIsAskedAbout_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("open from the list") << "open";
        QTest::newRow("Next") << "Next";
        QTest::newRow("Goto in the window") << "Goto";
        QTest::newRow("Goto in the list") << "mnuViewGoto";
        QTest::newRow("List All Problems") << "mnuQueryListAll";
        QTest::newRow("Print Problem in the list") << "mnuPrintProblem";
        QTest::newRow("File > Print Problem in the window") << "mnuFilePrintProblem";
    }

    void aDatabaseHeldByAnotherProgramIsAskedAbout()
    {
        QFETCH(QString, command);
        frmProblemReport* w = viewRow(4);
        const qint32 shown = numberOfRow(4);
        const qint32 other = numberOfRow(6);
        const QString mdb = p->project->MdbPathname();
        QStringList printed;
        WindowPrinter::setPdfPrinter([&](const QString& name) {
            printed << name;
            return QDir(Settings().gstrProgramDirectory).filePath(name);
        });
        StoppedHolder holder(mdb);
        QVERIFY(holder.Holding());
        prompt->asked.clear();
        prompt->errors.clear();
        prompt->msgBoxAnswers.push_back(Vb::vbCancel);
        prompt->inputAnswers.push_back(QString::number(other));
        if (command == u"open")
            list->ViewQX(other);
        else if (command == u"mnuViewGoto")
            list->mnuViewGoto_Click();
        else if (command == u"mnuQueryListAll")
            list->mnuQueryListAll_Click();
        else if (command == u"mnuPrintProblem")
            list->itemNamed(command)->trigger();
        else if (command == u"mnuFilePrintProblem")
            itemOf(w, "mnuFilePrintProblem")->trigger();
        else
            w->tlbView_ButtonClick(command);
        // Asked while it is still held: the question came before any wait.
        QVERIFY(holder.Holding());
        holder.Let();
        prompt->inputAnswers.clear();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked.back().title, text(10795));
        QCOMPARE(prompt->asked.back().text,
                 text(10792, {"$ProjectName", p->project->Name, "$File", QDir::toNativeSeparators(mdb)}));
        QCOMPARE(prompt->asked.back().buttons.toInt() & 0xF, int(Vb::vbRetryCancel));
        QCOMPARE(lastReportWindow(), w);
        expectShowing(w, shown);
        // Cancel prints nothing.
        for (const QString& name : std::as_const(printed))
            QVERIFY2(!QFileInfo::exists(QDir(Settings().gstrProgramDirectory).filePath(name)), qPrintable(name));
    }

    // A database lock held elsewhere: its warning, and the window and the
    // list both stay with the report shown.
    void busyDatabaseKeepsTheReport()
    {
        frmProblemReport* w = viewRow(4);
        const qint32 shown = numberOfRow(4);
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        w->ButtonNext();
        Mutex::MutexUnlock(p->project->MdbPathname());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().title, text(9928));
        QVERIFY(prompt->asked.back().text.endsWith(text(7600).section(QLatin1Char('"'), 2)));
        expectShowing(w, shown);
        QCOMPARE(Internals::mlngCurrentQxNumber(*w), shown);
        QCOMPARE(list->lstProblems()->Row(), 4);
        QVERIFY(prompt->errors.isEmpty());
        // Free again, the step goes through.
        w->ButtonNext();
        expectShowing(w, numberOfRow(5));
    }

    // Once the list has closed, Next and Previous are off and do nothing;
    // Goto still shows any report.
    void withoutItsListGotoStillWorks()
    {
        frmProblemReport* w = viewRow(2);
        QVERIFY(w);
        list->close();
        delete list;
        list = nullptr;
        deleteClosed();
        QVERIFY(!w->ParentForm);
        for (const char* key : {"Next", "Previous"}) {
            QVERIFY(!w->tlbViewButton(key)->isEnabled());
            QVERIFY(!itemOf(w, QString("mnuView") + key)->isEnabled());
        }
        QVERIFY(w->tlbViewButton("Goto")->isEnabled());
        const auto shown = Internals::mvntQxNumber(*w);
        w->ButtonNext();
        w->ButtonPrevious();
        QCOMPARE(Internals::mvntQxNumber(*w), shown);
        prompt->inputAnswers.push_back(QStringLiteral("9"));
        w->tlbView_ButtonClick("Goto");
        expectShowing(w, 9);
        QVERIFY(prompt->errors.isEmpty());
    }

    // Goto's answers: what is not a report number, what the database does
    // not hold, and numbers that it does.
    void gotoReadsTheAnswer()
    {
        frmProblemReport* w = viewRow(1);
        const qint32 first = numberOfRow(1);
        const struct {
            const char* answer;
            qint32 message; // 0: the report is shown
            qint32 number;
        } cases[] = {
            {"0", 5385, 0},         {"100000", 5385, 0},  {"-5", 5385, 0},      {"abc", 5385, 0},
            {" 2147483648 ", 5385, 0}, {"42", 5387, 0},   {"42abc", 5387, 0},   {" 3 ", 0, 3},
            {"1 0", 0, 10},         {"4.5", 0, 4},        {"5.5", 0, 6},        {"2xyz", 0, 2},
        };
        for (const auto& c : cases) {
            w->ButtonGoto();  // back to a known report first
            prompt->asked.clear();
            prompt->inputAnswers.push_back(QString::number(first));
            w->ButtonGoto();
            prompt->asked.clear();
            prompt->inputAnswers.push_back(QString::fromLatin1(c.answer));
            w->ButtonGoto();
            QVERIFY2(prompt->asked.size() >= 1 && prompt->asked.front().kind == "inputBox", c.answer);
            QCOMPARE(prompt->asked.front().text, text(5383));
            QCOMPARE(prompt->asked.front().title, text(5384));
            if (c.message) {
                QVERIFY2(prompt->asked.size() == 2, c.answer);
                QCOMPARE(prompt->asked.back().title, text(5386));
                QCOMPARE(prompt->asked.back().text,
                         text(c.message, {"$QxNumber", QString::fromLatin1(c.answer).trimmed()}));
                expectShowing(w, first);
            } else {
                QVERIFY2(prompt->asked.size() == 1, c.answer);
                expectShowing(w, c.number);
                QCOMPARE(list->lstProblems()->TextMatrix(list->lstProblems()->Row(), 0), QString::number(c.number));
            }
        }
        // An empty answer or Cancel ends the command without a word.
        prompt->asked.clear();
        prompt->inputAnswers.push_back(QString());
        prompt->inputAnswers.push_back(std::nullopt);
        w->ButtonGoto();
        w->ButtonGoto();
        QCOMPARE(prompt->asked.size(), 2);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // A report the database holds but the list does not show gets a row,
    // selected; a busy database shows its warning, then 5385.
    void gotoAddsTheRowOfAnUnlistedReport()
    {
        frmProblemReport* w = viewRow(1);
        ReportRows::Row extra;
        extra.Number = 11;
        extra.Title = QStringLiteral("Arrived later");
        ReportRows::Insert(p->project->MdbPathname(), {extra});

        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        prompt->inputAnswers.push_back(QStringLiteral("11"));
        w->ButtonGoto();
        Mutex::MutexUnlock(p->project->MdbPathname());
        QCOMPARE(prompt->asked.size(), 3);
        QCOMPARE(prompt->asked[1].title, text(5386));
        QCOMPARE(prompt->asked[2].text, text(5385, {"$QxNumber", "11"}));
        QCOMPARE(list->lstProblems()->Rows(), 11);

        prompt->inputAnswers.push_back(QStringLiteral("11"));
        w->ButtonGoto();
        expectShowing(w, 11);
        QCOMPARE(list->lstProblems()->Rows(), 12);
        QCOMPARE(list->lstProblems()->Row(), 11);
        QCOMPARE(list->lstProblems()->TextMatrix(11, 0), QString("11"));
        // Shown again, it keeps its one row.
        prompt->inputAnswers.push_back(QStringLiteral("11"));
        w->ButtonGoto();
        QCOMPARE(list->lstProblems()->Rows(), 12);
        QVERIFY(prompt->errors.isEmpty());
    }

    // Without a printer the print commands warn and stop: nothing else is
    // asked and nothing is printed, not even into the PDF stand-in.
    void printWithoutAPrinter()
    {
        WindowPrinter::setPrinterCheck([] { return false; });
        QStringList printed;
        WindowPrinter::setPdfPrinter([&](const QString& name) {
            printed << name;
            return QDir(Settings().gstrProgramDirectory).filePath(name);
        });
        frmProblemReport* w = viewRow(1);
        QStringList fileMenu;
        for (QAction* action : w->menuNamed("mnuFile")->actions())
            fileMenu << action->objectName();
        QCOMPARE(fileMenu, (QStringList{"mnuFilePrinterSetup", "mnuFilePrintProblem"}));
        for (const char* command : {"toolbar", "mnuFilePrintProblem"}) {
            prompt->asked.clear();
            if (command == std::string("toolbar"))
                w->tlbView_ButtonClick("Print");
            else
                itemOf(w, command)->trigger();
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked.front().kind, QString("msgBox"));
            QCOMPARE(prompt->asked.front().text, text(5375));
            QCOMPARE(prompt->asked.front().title, text(5376));
            QCOMPARE(prompt->asked.front().icon, int(Vb::vbExclamation));
        }
        QVERIFY(printed.isEmpty());
        prompt->asked.clear();
        itemOf(w, "mnuFilePrinterSetup")->trigger();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.front().text, text(5375));
        QVERIFY(prompt->errors.isEmpty());
    }

    void aCloseDuringAPrintWaitsForIt()
    {
        QPointer<frmProblemReport> w = viewRow(1);
        const QString pdf = QDir(Settings().gstrProgramDirectory).filePath("closing.pdf");
        WindowPrinter::setPdfPrinter([&](const QString&) { return pdf; });
        // Asked for while the report is laid out: it is printed whole, then the window closes.
        QTimer::singleShot(0, w, [w] { w->close(); });
        w->tlbView_ButtonClick("Print");
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(w);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QTRY_VERIFY(!w);
    }

    // Hyperlinks open from their first character, attachments from their
    // second; only web and e-mail addresses open without a question.
    void doubleClickOpensItems()
    {
        frmProblemReport* w = viewReport7();
        QVERIFY(w);
        writeFile(cachedAttachment("7"), "plan");

        const struct {
            qint32 caret;
            bool opens;
        } positions[] = {{26, false}, {27, true}, {30, true}, {31, false}, {14, false},
                         {15, true},  {20, true}, {21, false}, {22, false}};
        for (const auto& c : positions) {
            opened.clear();
            w->OpenItemAt(c.caret);
            QCOMPARE(opened.size(), c.opens ? 1 : 0);
        }
        w->OpenItemAt(28);
        QCOMPARE(opened.back(), QString("http://example.com/"));
        w->OpenItemAt(16);
        QCOMPARE(opened.back(), QUrl::fromLocalFile(cachedAttachment("7")).toString(QUrl::FullyEncoded));
        QVERIFY(prompt->asked.isEmpty());

        // A real double-click in the middle of the link, which selects a word first.
        opened.clear();
        QTextCursor at(w->txtInfo->document());
        at.setPosition(w->txtInfo->model()->ToView(29));
        QTest::mouseDClick(w->txtInfo->viewport(), Qt::LeftButton, {}, w->txtInfo->cursorRect(at).center());
        QCOMPARE(opened, QStringList{"http://example.com/"});
        QVERIFY(prompt->errors.isEmpty());
    }

    // A click on an item leaves the caret in its look; the report shown next
    // is still drawn by its own items, not in that look.
    void looksFollowTheItemsOfTheNextReport()
    {
        auto plain = reportWithItems();
        plain->Number = 3;
        plain->Details = QStringLiteral("Nothing attached here.");
        plain->Attachments = Collection<std::shared_ptr<clsAttachment>>();
        plain->Hyperlinks = Collection<std::shared_ptr<clsHyperlink>>();
        store(*p->project, plain);
        frmProblemReport* w = viewReport7();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY2(LooksAgainstItems(w).isEmpty(), qPrintable(LooksAgainstItems(w)));
        QTextCursor at(w->txtInfo->document());
        at.setPosition(w->txtInfo->model()->ToView(17));
        QTest::mouseClick(w->txtInfo->viewport(), Qt::LeftButton, {}, w->txtInfo->cursorRect(at).center());
        QVERIFY(w->txtInfo->SelStart() > 14 && w->txtInfo->SelStart() < 22); // inside "plan.doc"
        prompt->inputAnswers.push_back(QStringLiteral("3"));
        w->ButtonGoto();
        QCOMPARE(Internals::mudtQX(*w)->Number, 3);
        QCOMPARE(w->txtInfo->Text(), QString("Nothing attached here.\r\n"));
        QVERIFY2(LooksAgainstItems(w).isEmpty(), qPrintable(LooksAgainstItems(w)));
        QVERIFY(prompt->errors.isEmpty());
    }

    // A double click on an e-mail link: one that names only the headers of
    // a message to write opens at once; one that asks the mail program for
    // more (a file to attach) is asked about first with a question of its
    // own, No the default, and opens only on Yes.
    void mailLinksAskingForMoreAreAskedAbout_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("asks");
        QTest::newRow("address alone") << "mailto:x@example.com" << false;
        QTest::newRow("subject, body, cc") << "mailto:x@example.com?subject=Hi&body=See%20this&cc=y@example.com" << false;
        QTest::newRow("a file to attach") << "mailto:x@example.com?attach=/home/user/.bashrc" << true;
        QTest::newRow("upper case") << "mailto:x@example.com?ATTACH=/home/user/.bashrc" << true;
        QTest::newRow("percent-encoded name") << "mailto:x@example.com?%61ttach=/home/user/.bashrc" << true;
        QTest::newRow("after a second ?") << "mailto:x@example.com?subject=Hi?attach=/home/user/.bashrc" << true;
        QTest::newRow("after an &") << "mailto:x@example.com?body=x&attachment=/home/user/.bashrc" << true;
    }
    void mailLinksAskingForMoreAreAskedAbout()
    {
        QFETCH(QString, url);
        QFETCH(bool, asks);
        store(*p->project, reportWithItems(QStringLiteral("plan.doc"), url));
        frmProblemReport* w = viewReport7();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const auto doubleClick = [&] {
            QTextCursor at(w->txtInfo->document());
            at.setPosition(w->txtInfo->model()->ToView(29));
            QTest::mouseDClick(w->txtInfo->viewport(), Qt::LeftButton, {}, w->txtInfo->cursorRect(at).center());
        };
        const QString address = ItemOpening::AddressToOpen(url);
        prompt->msgBoxAnswers = {Vb::vbNo, Vb::vbYes};
        doubleClick();
        if (!asks) {
            QVERIFY(prompt->asked.isEmpty());
            QCOMPARE(opened, QStringList{address});
            return;
        }
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(10381, {"$Address", url}));
        QCOMPARE(prompt->asked[0].title, text(5620));
        QCOMPARE(prompt->asked[0].buttons, QString::number(Vb::vbYesNo | Vb::vbQuestion | Vb::vbDefaultButton2));
        doubleClick();
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(opened, QStringList{address});
        QVERIFY(prompt->errors.isEmpty());
    }

    void addressesAndProgramsAreAskedAbout()
    {
        store(*p->project, reportWithItems(QStringLiteral("plan.doc"), QStringLiteral("file:///usr/bin/xterm")));
        frmProblemReport* w = viewReport7();
        prompt->msgBoxAnswers = {Vb::vbNo, Vb::vbYes};
        w->OpenItemAt(28);
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompt->asked.back().text, text(5621, {"$Address", "file:///usr/bin/xterm"}));
        w->OpenItemAt(28);
        QCOMPARE(opened, QStringList{"file:///usr/bin/xterm"});

        // An executable file is asked about before the desktop gets it.
        opened.clear();
        writeFile(cachedAttachment("7"), "#!/bin/sh\n");
        QFile::setPermissions(cachedAttachment("7"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        prompt->msgBoxAnswers = {Vb::vbNo};
        w->OpenItemAt(16);
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompt->asked.back().text, text(5622, {"$Filename", "plan.doc"}));
        QCOMPARE(prompt->waitDepth, 0);

        // No program for the file type: its real suffix is named.
        QFile::setPermissions(cachedAttachment("7"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Link().OpenUrl = [](const QString&) { return false; };
        w->OpenItemAt(16);
        QCOMPARE(prompt->asked.back().text, text(5525, {"$FileExtension", "doc"}));
        QCOMPARE(prompt->asked.back().title, text(5524));
        QVERIFY(prompt->errors.isEmpty());
    }

    // A file kept in the older layout's folder moves into the current one.
    void olderLocalLayoutMovesIntoTheCurrentOne()
    {
        frmProblemReport* w = viewReport7();
        writeFile(cachedAttachment("0007"), "old layout");
        w->OpenItemAt(16);
        QVERIFY(!QFile::exists(cachedAttachment("0007")));
        QCOMPARE(readFile(cachedAttachment("7")), QByteArray("old layout"));
        QCOMPARE(opened.size(), 1);
    }

    // Missing in the cache: fetched from the server, under the report's
    // folder first and then under the older one.
    void missingFileIsFetchedFromTheServer()
    {
        useServer();
        frmProblemReport* w = viewReport7();
        writeFile(serverAttachment("7"), QByteArray(3000, 'x'));
        w->OpenItemAt(16);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(readFile(cachedAttachment("7")), QByteArray(3000, 'x'));
        QCOMPARE(opened.size(), 1);
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);

        QFile::remove(cachedAttachment("7"));
        QFile::remove(serverAttachment("7"));
        writeFile(serverAttachment("0007"), "older");
        w->OpenItemAt(16);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(readFile(cachedAttachment("7")), QByteArray("older"));
        QVERIFY(!QFile::exists(cachedAttachment("0007")));
        QCOMPARE(opened.size(), 2);
    }

    // A file attached since the window opened opens from where it was
    // attached; once gone there, the server is asked, and the cache is never
    // made to stand in for it.
    void unsavedAttachmentOpensFromItsPath()
    {
        useServer();
        frmProblemReport* w = viewReport7();
        const QString attached = p->path("home/plan.doc");
        writeFile(attached, "mine");
        w->mcolAttachments().Item(1)->setFilePathname(attached);
        w->OpenItemAt(16);
        QCOMPARE(opened, QStringList{QUrl::fromLocalFile(attached).toString(QUrl::FullyEncoded)});

        QFile::remove(attached);
        writeFile(cachedAttachment("0007"), "older copy");
        w->OpenItemAt(16);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().text,
                 QString("The attached file was not found on the server, it may have been deleted."));
        QCOMPARE(readFile(cachedAttachment("0007")), QByteArray("older copy"));
        QVERIFY(!QFile::exists(attached));

        // The server has one: fetched into the cache, but the attached path is what is named.
        writeFile(serverAttachment("7"), "server copy");
        w->OpenItemAt(16);
        QCOMPARE(prompt->asked.back().text, text(5523, {"$Filename", attached}));
        QCOMPARE(opened.size(), 1);
        QVERIFY(prompt->errors.isEmpty());
    }

    // A file attached and not yet saved, in a folder another user may
    // write, who keeps swapping its name with a named pipe: every
    // double-click on it answers at once, opening the file or telling that
    // none is there (here or on the server), and none waits for a writer
    // on the pipe.
    void anAttachmentSwappedWithAPipeAnswersEveryDoubleClick()
    {
        useServer();
        frmProblemReport* w = viewReport7();
        QVERIFY(w);
        QTemporaryDir top;
        const QString shared = top.filePath("shared");
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString attached = shared + "/notes.txt";
        writeFile(attached, "notes");
        w->mcolAttachments().Item(1)->setFilePathname(attached);
        SwappingPipe swapped(attached, shared + "/pipe");
        QVERIFY(swapped.Made());
        QTextCursor at(w->txtInfo->document());
        at.setPosition(w->txtInfo->model()->ToView(17));
        const QPoint point = w->txtInfo->cursorRect(at).center();
        constexpr int clicks = 200;
        QVERIFY(swapped.AnswersWithin(std::chrono::seconds(60), [&] {
            for (int i = 0; i < clicks; ++i)
                QTest::mouseDClick(w->txtInfo->viewport(), Qt::LeftButton, {}, point);
        }));
        QVERIFY(swapped.Swaps() > 0);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const QString notFound = QStringLiteral("The attached file was not found on the server, it may have been deleted.");
        // The name may also lose its file between the look before a fetch and the one after it.
        const QString gone = text(5523, {"$Filename", attached});
        QCOMPARE(opened.size() + askedWithText(notFound).size() + askedWithText(gone).size(), clicks);
        for (const QString& url : std::as_const(opened))
            QCOMPARE(url, QUrl::fromLocalFile(attached).toString(QUrl::FullyEncoded));
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // What another user put into the cache while it was shared is not
    // opened: a cached attachment that is not a regular file of the user's
    // own (a link, another user's file) is fetched again first, and a
    // folder of theirs on the way to it is refused, named, before anything
    // in it is read. Another user's file or folder can be made only by root,
    // as CI runs the tests.
    void aCachedAttachmentNotTheUsersOwnIsNotOpened_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to a private file") << QStringLiteral("link");
        QTest::newRow("another user's file") << QStringLiteral("file");
        QTest::newRow("another user's attachment folder") << QStringLiteral("folder");
        QTest::newRow("another user's report folder in the older layout") << QStringLiteral("older folder");
    }
    void aCachedAttachmentNotTheUsersOwnIsNotOpened()
    {
        QFETCH(QString, planted);
        if (planted != u"link" && ::geteuid() != 0)
            QSKIP("only root can make another user's file or folder");
        useServer();
        frmProblemReport* w = viewReport7();
        QVERIFY(w);
        writeFile(serverAttachment("7"), "server copy");
        const QString secret = p->path("private.txt");
        writeFile(secret, "the user's secret");
        const QString attachments = Paths::Resolve(p->project->DirPath(), QStringLiteral("Attachments"));
        const auto otherUsers = [](const QString& path) {
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        };
        QString refused;
        if (planted == u"link") {
            QVERIFY(QDir().mkpath(attachments + "/7"));
            QVERIFY(QFile::link(secret, cachedAttachment("7")));
        } else if (planted == u"file") {
            writeFile(cachedAttachment("7"), "planted");
            otherUsers(cachedAttachment("7"));
        } else if (planted == u"folder") {
            writeFile(cachedAttachment("7"), "planted");
            QVERIFY(::chmod(QFile::encodeName(attachments).constData(), 0777) == 0);
            otherUsers(attachments);
            refused = attachments;
        } else {
            writeFile(cachedAttachment("0007"), "planted");
            otherUsers(attachments + "/0007");
            refused = attachments + "/0007";
        }
        w->OpenItemAt(16);
        if (refused.isEmpty()) {
            QVERIFY(prompt->errors.isEmpty());
            QVERIFY(Paths::IsOwnFile(cachedAttachment("7")));
            QCOMPARE(readFile(cachedAttachment("7")), QByteArray("server copy"));
            QCOMPARE(opened, QStringList{QUrl::fromLocalFile(cachedAttachment("7")).toString(QUrl::FullyEncoded)});
        } else {
            QCOMPARE(prompt->errors.size(), 1);
            QCOMPARE(prompt->errors.front().number, qint32(VbErr::PermissionDenied));
            QCOMPARE(prompt->errors.front().description, text(10041, {"$Folder", QDir::toNativeSeparators(refused)}));
            QVERIFY(opened.isEmpty());
        }
        QCOMPARE(readFile(secret), QByteArray("the user's secret"));
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // The size question: No leaves the cache as it was and frees the transport.
    void largeFileIsAskedAbout()
    {
        useServer();
        Settings().glngAttachmentAlertSize = 2;
        frmProblemReport* w = viewReport7();
        writeFile(serverAttachment("7"), QByteArray(2048, 'x'));
        w->OpenItemAt(16);
        QVERIFY(prompt->asked.isEmpty()); // exactly the alert size
        QFile::remove(cachedAttachment("7"));
        writeFile(serverAttachment("7"), QByteArray(3 * 1024 + 1, 'x'));
        prompt->msgBoxAnswers = {Vb::vbNo};
        w->OpenItemAt(16);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().text, text(9930, {"$Filename", "plan.doc", "$Filesize", "3"}));
        QCOMPARE(prompt->asked.back().title, text(9929));
        QVERIFY(!QFile::exists(cachedAttachment("7")));
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(opened.size(), 1);
    }

    // Not on the server in either layout: its own message, nothing opened.
    void fileMissingOnTheServer()
    {
        useServer();
        frmProblemReport* w = viewReport7();
        w->OpenItemAt(16);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().text,
                 QString("The attached file was not found on the server, it may have been deleted."));
        QCOMPARE(prompt->asked.back().title, text(5524));
        QVERIFY(opened.isEmpty());
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);
    }

    // A size reply that is no number and not the server's own "not there"
    // (a web server's error page, another error) counts as 0: the download
    // is tried and its error shown in the error window, never "deleted".
    void sizeReplyThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::newRow("error page") << QStringLiteral("function=GetFileSize&kind=html");
        QTest::newRow("another error") << QStringLiteral("function=GetFileSize&kind=error&arg=9024%20Busy");
    }
    void sizeReplyThatIsNoNumber()
    {
        QFETCH(QString, rule);
        useServer();
        frmProblemReport* w = viewReport7();
        writeFile(serverAttachment("7"), "on the server");
        server->injectFault(rule);
        w->OpenItemAt(16);
        server->clearFaults();
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors.front().number, ProgramErrorNumbers::DownloadSize);
        QVERIFY2(prompt->errors.front().source.startsWith("frmProblemReport:txtInfo_DblClick ManageCache:DownloadDbFile "),
                 qPrintable(prompt->errors.front().source));
        QVERIFY(opened.isEmpty());
        QVERIFY(!QFile::exists(cachedAttachment("7")));
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(prompt->waitDepth, 0);

        // With the server answering again the file comes.
        prompt->errors.clear();
        w->OpenItemAt(16);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(readFile(cachedAttachment("7")), QByteArray("on the server"));
        QCOMPARE(opened.size(), 1);
    }

    void busyTransportIsRefused()
    {
        useServer();
        frmProblemReport* w = viewReport7();
        writeFile(serverAttachment("7"), "x");
        QVERIFY(InetComm::ReserveInet());
        w->OpenItemAt(16);
        InetComm::ReleaseInet();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked.back().text, text(3143));
        QCOMPARE(prompt->asked.back().title, text(9931));
        QVERIFY(!QFile::exists(cachedAttachment("7")));
        QVERIFY(opened.isEmpty());
    }

    // A file name from the server that is not a bare name is refused before
    // any path or request is made of it.
    void hostileNamesFromTheServer()
    {
        useServer();
        writeFile(server->dataPath("DEMO\\secret.txt"), "secret");
        writeFile(p->path("outside.txt"), "outside");
        for (const char* name : {"..\\..\\secret.txt", "../../outside.txt", "....", "C:\\boot.ini", "a/b.txt"}) {
            // The stored name is also the name shown, which here runs over the link.
            store(*p->project, reportWithItems(QString::fromLatin1(name)));
            frmProblemReport* w = viewReport7();
            prompt->errors.clear();
            w->OpenItemAt(15);
            QCOMPARE(prompt->errors.size(), 1);
            QCOMPARE(prompt->errors.front().number, VbErr::BadFileNameOrNumber);
            QVERIFY(prompt->errors.front().source.startsWith("frmProblemReport:txtInfo_DblClick "));
            QVERIFY(opened.isEmpty());
            QVERIFY(!InetComm::InetInUse());
            w->close();
            deleteClosed();
        }
        QVERIFY(!QFile::exists(Paths::Join(p->project->DirPath(), "secret.txt")));
    }

private:
    static QAction* itemOf(frmProblemReport* w, const QString& name) { return w->itemNamed(name); }
};

QTEST_MAIN(ReportNavigationTest)
#include "qtest_report_navigation.moc"
