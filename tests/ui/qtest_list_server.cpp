// The list window's commands that talk to the server, against the stand-in
// server on loopback: deleting a report (with the server's success, an error
// page, No, a busy transport, a cache in use, no privilege, a hostile
// attachment name) and Query > Refresh.
#include "ScriptedPrompt.h"
#include "cache/JetSql.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/gui/FormUtil.h"
#include "core/ProgramState.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/SavedFiles.h"
#include "model/query/View.h"
#include "model/report/clsAttachment.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "output/CustomReport.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/clsWebInterface.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/frmProblemList.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Drives the list window's delete and refresh commands and checks what each leaves on the server,
// in the cached database and in the window. One server process is started before the first test
// and stopped after the last, while a client session is opened and closed around every test. A
// test queues its answers in prompt->msgBoxAnswers before it calls a command, because the
// questions are asked inside that call, and reads prompt->asked afterwards. Reports are chosen at
// run time, not by fixed number, and tests that reserve the transport themselves must release it.
class ListServerTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    // Opens its own shared connection and takes the first column of the first row. With no row the
    // result is -1, so a query that yields nothing cannot pass for a count of 0.
    int localCount(const QString& sql)
    {
        clsProjectDB db;
        db.OpenDb(w->ProjectConfiguration()->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Asks the server directly, past the window and its cache, for a list of one report: 7 is sent
    // as "7;". Any reply without a Number element counts as the report being absent.
    bool onServer(qint32 number)
    {
        const auto reply = server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"},
                                                                {"ProblemList", QString::number(number) + ";"}});
        return reply.text().contains("<Number>");
    }

    // A listed report that has attachments, selected.
    qint32 selectReportWithAttachments()
    {
        clsProjectDB db;
        db.OpenDb(w->ProjectConfiguration()->MdbPathname(), dbReadShared);
        // Taking the lowest number makes the choice repeatable. MIN over an empty table still
        // gives one row, holding NULL, which toInt turns into 0, so 0 means that no report has
        // attachments.
        QSqlQuery q = db.DoQuery("SELECT MIN(QxNumber) FROM Attachments");
        const qint32 number = q.next() ? q.value(0).toInt() : 0;
        select(number);
        return number;
    }

    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        // Grid row 0 holds the headings and an unlisted report gives -1, so a usable row starts at
        // 1. A failed check here leaves this helper but not the calling test, which goes on
        // already marked as failed.
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
        // The window must have taken over the number as soon as the row was set, without a pass
        // through the event loop.
        QCOMPARE(w->mlngQxNumber, number);
    }

    void writeFile(const QString& path)
    {
        // QFile creates a file but not its missing folders, so the path is made first. One byte is
        // enough, as the tests look at whether the file exists.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 30;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init() { start(); }

    void cleanup() { stop(); }

    // A current view whose width is beyond range, read at start, stops
    // neither the list window's set-up nor the opening of the project.
    void aCurrentViewWidthBeyondRangeLeavesStartUpGoing()
    {
        // init has already opened a session. It is closed so that the settings and the view file
        // below are in place before the window is built again; cleanup then closes the second
        // session.
        stop();
        startClient();
        Settings().gstrListViewDimensions = "0;0;6000;8000;";
        const auto current = VIEW().gobjDefaultView->Copy();
        // A double reaches about 1.8e308, so 1e400 is well-formed text for a number that cannot be
        // held.
        current->Width = QStringLiteral("1e400");
        const QString file = SavedFiles::PathOf(QStringLiteral("Views"), View::CurrentViewFileName, QStringLiteral(".qxv"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        current->SaveToFile(file);
        // Reads the current view again, so it must come after the file is saved.
        View::InitViewSetting();
        QVERIFY(openDemoList());
        // The window's width comes from the fourth field of the saved dimensions, 8000 twips, and
        // is untouched by the view's width.
        QCOMPARE(w->width(), Twips::X(w, 8000));
    }

    // The server deletes, then the cached database, then the report's own
    // files; a hostile attachment name reaches nothing outside its folder.
    void deleteWithSuccess()
    {
        const qint32 number = selectReportWithAttachments();
        QVERIFY(number > 0);
        const auto& project = *w->ProjectConfiguration();
        // A report whose stored attachment names point out of its folder.
        {
            // The exclusive connection lives in this block, so it is gone before the database is
            // opened again below and by the delete.
            clsProjectDB db;
            db.OpenDb(project.MdbPathname(), dbReadWriteExclusive);
            auto report = db.GetQxData(number, project);
            // Both kinds of separator are tried. From Attachments/<number>, two steps up reach the
            // project folder with DEMO.cfg and DEMO.mdb, and three steps reach the folder above
            // it. The files at risk are checked for after the delete.
            for (const char* hostile : {"..\\..\\DEMO.cfg", "../../DEMO.mdb", "..\\..\\..\\vantrel.key"}) {
                auto a = std::make_shared<clsAttachment>();
                a->setDisplayName("evil");
                a->setFilename(QString::fromLatin1(hostile));
                report->Attachments.Add(a);
            }
            db.UpdateProblemReport(*report, project);
        }
        const QString folder = Paths::Join(project.DirPath(), "Attachments/" + QString::number(number));
        QStringList files;
        {
            clsProjectDB db;
            db.OpenDb(project.MdbPathname(), dbReadShared);
            const auto report = db.GetQxData(number, project);
            // Names with a separator are left out because writeFile would follow them:
            // "../../DEMO.mdb" joined to the folder is the project's own database, which would be
            // overwritten with one byte.
            for (const auto& a : report->Attachments)
                if (!a->Filename().contains(u'\\') && !a->Filename().contains(u'/'))
                    files << a->Filename();
        }
        // Without a real file in the folder, the later check that the folder is gone would prove
        // nothing.
        QVERIFY(!files.isEmpty());
        for (const QString& f : files)
            writeFile(Paths::Join(folder, f));
        const qint32 rows = w->lstProblems()->Model().RowCount();

        prompt->msgBoxAnswers.push_back(Vb::vbYes);
        w->mnuDelete_Click();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5399, {"$QxNumber", QString::number(number)}));
        QCOMPARE(prompt->asked[0].title, text(5400));
        QCOMPARE(prompt->asked[0].buttons, QString::number(Vb::vbYesNo | Vb::vbQuestion));
        // The three stores are checked in turn: the server, both tables of the cached database,
        // then the folder on disk.
        QVERIFY(!onServer(number));
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number)), 0);
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM Attachments WHERE QxNumber = %1").arg(number)), 0);
        QVERIFY(!QDir(folder).exists());
        QVERIFY(QFile::exists(project.MdbPathname()));
        QVERIFY(QFile::exists(Paths::Join(project.DirPath(), "DEMO.cfg")));
        QVERIFY(QFile::exists(Settings().gstrKeyFilePath));
        // The list ran again without it; the transport and the database are free.
        QCOMPARE(w->lstProblems()->Model().RowCount(), rows - 1);
        QCOMPARE(w->FindQxListIndex(number), -1);
        QVERIFY(!InetComm::InetInUse());
        // The lock can be taken here if the delete has given it back.
        QVERIFY(Mutex::MutexTryLock(project.MdbPathname()));
    }

    // Both faults name DeleteProblemReport, so the GetProblemReportsXml request that onServer
    // sends afterwards is still answered normally.
    void deleteRefusedByTheServer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("error page") << "function=DeleteProblemReport&kind=html&arg=500&count=1";
        QTest::newRow("error reply") << "function=DeleteProblemReport&kind=error&arg=9012 Locked by bob&count=1";
    }

    void deleteRefusedByTheServer()
    {
        QFETCH(QString, fault);
        const qint32 number = selectReportWithAttachments();
        const qint32 row = w->lstProblems()->Row();
        server->injectFault(fault);
        prompt->msgBoxAnswers.push_back(Vb::vbYes);
        w->mnuDelete_Click();
        QVERIFY(prompt->errors.isEmpty());
        // The first box is the confirmation, the second reports the refusal.
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[1].title, text(9911));
        QCOMPARE(prompt->asked[1].icon, Vb::vbExclamation);
        // The error page is HTML, and its markup must not reach the user. The next check makes
        // sure that some readable text is left.
        QVERIFY(!prompt->asked[1].text.contains(u'<'));
        QVERIFY(!prompt->asked[1].text.trimmed().isEmpty());
        QVERIFY(onServer(number));
        // The cached copy may go only after the server has agreed, so a refusal leaves its row in
        // place.
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number)), 1);
        // The list was not run again: the selection stayed.
        QCOMPARE(w->lstProblems()->Row(), row);
        QVERIFY(!InetComm::InetInUse());
    }

    void deleteAnsweredNo()
    {
        // With this setting a new run of the query moves the selection to the last row, which
        // makes the run visible even though the number of reports stays the same.
        Settings().gstrProblemSelectedAfterQuery = "last";
        const qint32 number = selectReportWithAttachments();
        const qint32 rows = w->lstProblems()->Model().RowCount();
        // The selection must not start on the last row, or finding it there later would show
        // nothing. Grid rows count from 1, so in a list of 30 reports the last is row 30.
        QVERIFY(w->lstProblems()->Row() != rows);
        prompt->msgBoxAnswers.push_back(Vb::vbNo);
        w->mnuDelete_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY(onServer(number));
        // Nothing deleted, yet the list ran again and selected its last row.
        QCOMPARE(w->lstProblems()->Model().RowCount(), rows);
        QCOMPARE(w->lstProblems()->Row(), rows);

        // The Edit menu's item and the pop-up's, as the Edit menu enables them, ask the same.
        emit w->menuNamed("mnuEditQx")->aboutToShow();
        for (const char* item : {"mnuDelete", "mnuEditPopUpDelete"}) {
            prompt->asked.clear();
            prompt->msgBoxAnswers.push_back(Vb::vbNo);
            QVERIFY2(w->itemNamed(item)->isEnabled(), item);
            // The run above moved the selection to the last row, so these questions concern
            // another report than number. Their title is what is compared.
            w->itemNamed(item)->trigger();
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].title, text(5400));
        }
        QVERIFY(onServer(number));
    }

    void deleteWhileTheTransportIsBusy()
    {
        const qint32 number = selectReportWithAttachments();
        // The test itself plays the other task that holds the transport.
        QVERIFY(InetComm::ReserveInet());
        prompt->msgBoxAnswers.push_back(Vb::vbYes);
        w->mnuDelete_Click();
        // Released before the checks, because a failing check returns from the test at once and
        // would leave the transport reserved.
        InetComm::ReleaseInet();
        // The user is asked to confirm first; the busy transport shows up after the Yes.
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[1].text, text(3143));
        QCOMPARE(prompt->asked[1].title, text(5400));
        // A delete that finds the transport taken raises this flag, unlike the refresh in
        // refreshWhileATransferIsUnderWay, which must leave it down.
        QVERIFY(RunState().gblnStopUpdate);
        QVERIFY(onServer(number));
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number)), 1);
    }

    // The server has deleted the report while a synchronisation holds the
    // cache, or another program holds its database: the user is told at
    // once that the report is deleted, not asked to try again; the cache
    // keeps it for the next update to remove.
    void deleteWithTheCacheInUse_data()
    {
        QTest::addColumn<bool>("anotherProgram");
        QTest::newRow("a synchronisation of this run") << false;
        QTest::newRow("another program holds the database") << true;
    }

    void deleteWithTheCacheInUse()
    {
        QFETCH(bool, anotherProgram);
        const qint32 number = selectReportWithAttachments();
        const QString mdb = w->ProjectConfiguration()->MdbPathname();
        prompt->msgBoxAnswers.push_back(Vb::vbYes);
        // Showing the Edit menu is what enables its items, and trigger does nothing on a disabled
        // action.
        emit w->menuNamed("mnuEditQx")->aboutToShow();
        if (anotherProgram) {
            {
                // The connection and its query must be destroyed before removeDatabase is called,
                // as Qt requires that no object still uses the connection; hence the inner block.
                QSqlDatabase held = JetSql::Open(QStringLiteral("held"), mdb);
                QSqlQuery hold(held);
                // A second connection with an exclusive SQLite transaction stands for the other
                // program. It is open before the delete starts and rolled back before localCount
                // reads the database.
                QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
                w->itemNamed("mnuDelete")->trigger();
                QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("held"));
        } else {
            // Holding the lock on the database path, while the file itself stays free, stands for
            // a synchronisation in this process.
            QVERIFY(Mutex::MutexTryLock(mdb));
            w->itemNamed("mnuDelete")->trigger();
            Mutex::MutexUnlock(mdb);
        }
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!onServer(number));
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[1].text, text(10141, {"$QxNumber", QString::number(number)}));
        QCOMPARE(prompt->asked[1].title, text(5400));
        QCOMPARE(prompt->asked[1].icon, Vb::vbInformation);
        QVERIFY(!RunState().gblnStopUpdate);
        // The server no longer has the report, yet its cached row is still there.
        QCOMPARE(localCount(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number)), 1);
        QVERIFY(!InetComm::InetInUse());
    }

    void deleteWithoutThePrivilege()
    {
        const qint32 number = selectReportWithAttachments();
        // The project's own list decides, even though the system entry allows it.
        auto entry = std::make_shared<clsUserPrivileges>();
        entry->Name = "admin";
        entry->setPrivileges("OAPIRVFC  AM.S");
        w->ProjectUserPrivileges.Add(entry, "admin");
        // No answer is queued: the privilege is tested before the confirmation, so the refusal is
        // the one box shown.
        w->mnuDelete_Click();
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5340));
        QCOMPARE(prompt->asked[0].title, text(5341));
        QCOMPARE(prompt->asked[0].icon, Vb::vbCritical);
        QVERIFY(onServer(number));
    }

    // Refresh brings the cached database in step and runs the list again.
    void refreshFollowsTheServer()
    {
        const qint32 rows = w->lstProblems()->Model().RowCount();
        // The model counts reports from 0, while the grid counts from 1 below its headings. This
        // is the report in grid row 1.
        const qint32 gone = w->lstProblems()->Model().Number(0);
        // Deleted behind the window's back, so the cache and the list still hold the report until
        // Refresh runs.
        QCOMPARE(server->get("DeleteProblemReport", {{"ProjectSubdir", "DEMO"}, {"QxNumber", QString::number(gone)}})
                     .text(),
                 QString("success"));
        QVERIFY(w->itemNamed("mnuQueryRefresh")->isEnabled());
        QCOMPARE(w->itemNamed("mnuQueryRefresh")->shortcut(), QKeySequence(Qt::Key_F5));
        w->itemNamed("mnuQueryRefresh")->trigger();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(w->lstProblems()->Model().RowCount(), rows - 1);
        QCOMPARE(w->FindQxListIndex(gone), -1);
        QVERIFY(w->menuNamed("mnuFile")->menuAction()->isEnabled());
        QVERIFY(!InetComm::InetInUse());

        // A busy transport: the warning, no configuration refresh, the list run all the same.
        QVERIFY(InetComm::ReserveInet());
        // Moves the selection away from the end, so that finding it on the last row shows a new
        // run. Of 30 reports 29 are left, which makes that row 29, or rows - 1.
        w->lstProblems()->SetRow(1);
        w->mnuQueryRefresh_Click();
        InetComm::ReleaseInet();
        // The prompts were not cleared in between, so a count of one also shows that the first
        // refresh asked nothing.
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(3143));
        QCOMPARE(prompt->asked[0].title, text(9915));
        QCOMPARE(w->lstProblems()->Row(), rows - 1); // run again: the last row
        QVERIFY(w->menuNamed("mnuQuery")->menuAction()->isEnabled());
    }

    void refreshWhenTheServerDoesNotAnswer()
    {
        // No reply to the configuration file's date.
        server->injectFault("function=GetFileDate&kind=empty");
        w->mnuQueryRefresh_Click();
        // The fault was set without a count and the server outlives this test, so it is cleared
        // before a failing check can end the test.
        server->clearFaults();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(RunState().gstrConnectionState, QString("Disconnected"));
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked.last().text, text(10004));
        QVERIFY(w->menuNamed("mnuFile")->menuAction()->isEnabled());
        QVERIFY(!InetComm::InetInUse());
    }

    // A transfer still under way when Refresh asks for the configuration's
    // date: the try-again message under the connection state, and whatever
    // holds the transfer is not asked to stop.
    void refreshWhileATransferIsUnderWay()
    {
        server->injectFault("function=GetVersion&kind=delay&arg=5000&count=1");
        InetTransfer& inet = InetComm::Inet();
        // Execute returns while the request is still running. The next line checks this, since
        // with a finished transfer the test would not reach the case it is about.
        inet.Execute(clsWebInterface::RequestUrl(QStringLiteral("GetVersion")), "GET");
        QVERIFY(inet.StillExecuting());
        prompt->asked.clear();
        w->mnuQueryRefresh_Click();
        // Ends the delayed request before any check can leave the test, so that it does not run on
        // into the next one.
        inet.Abort();
        server->clearFaults();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(3143));
        QCOMPARE(prompt->asked[0].title, RunState().gstrConnectionState);
        QCOMPARE(prompt->asked[0].icon, int(Vb::vbExclamation));
        QVERIFY(!RunState().gblnStopUpdate);
        QVERIFY(w->menuNamed("mnuQuery")->menuAction()->isEnabled());
        QVERIFY(!InetComm::InetInUse());
    }

    // Another task that takes the transport while the not-responding notice
    // is up keeps it: Refresh from the menu and the toolbar, a project's
    // opening and reading its configuration give back only what they took.
    void anotherTasksReservationOutlivesTheNotice_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::newRow("refresh") << "refresh" << "function=GetFileDate&kind=empty";
        QTest::newRow("the toolbar's refresh") << "toolbar" << "function=GetFileDate&kind=empty";
        QTest::newRow("opening a project") << "open" << "function=GetChecksums&kind=empty";
        QTest::newRow("a configuration not in the cache") << "config" << "function=GetFileDate&kind=empty";
    }

    void anotherTasksReservationOutlivesTheNotice()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        struct ReservingPrompt : ScriptedPrompt {
            int msgBox(const QString& text, int style, const QString& title) override
            {
                // The transport is reserved at the moment the notice is shown, before the command
                // that raised it can continue. ReserveInet stands first so that it is tried at
                // every notice, and the old value keeps an earlier success: true, then a second
                // try that fails, still gives true.
                if (text == Local::ResolveLocString(10004) || text == Local::ResolveLocString(10005))
                    reservedMeanwhile = InetComm::ReserveInet() || reservedMeanwhile;
                return ScriptedPrompt::msgBox(text, style, title);
            }
            bool reservedMeanwhile = false;
        };
        // The old prompt is destroyed before the new one is built, so the two do not exist side by
        // side. A single reset with the new object would build it first.
        prompt.reset();
        // The prompt member takes ownership below; this pointer is kept to read reservedMeanwhile,
        // which the base type lacks.
        auto* reserving = new ReservingPrompt;
        prompt.reset(reserving);
        server->injectFault(fault);
        if (command == u"refresh") {
            w->mnuQueryRefresh_Click();
        } else if (command == u"toolbar") {
            w->Toolbar_ButtonClick("RefreshQuery");
        } else if (command == u"open") {
            serverlist::openDemo();
        } else {
            // With the cached configuration file gone, the reading depends on the server, whose
            // reply is empty, and must end in error 9020.
            QVERIFY(QFile::remove(Paths::Resolve(Settings().gstrDatabaseHome, w->ProjectConfiguration()->DbFilenameCfg())));
            try {
                CONFIG::GetProjectConfiguration("DEMO");
                QFAIL("read a configuration that is nowhere");
            } catch (const VanError& e) {
                QCOMPARE(e.Number, 9020);
            }
        }
        server->clearFaults();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.last().text, text(10004));
        // Shows that the reservation succeeded, which means the command had let go of the
        // transport by the time the notice came up. Without this the next check could pass on the
        // command's own reservation.
        QVERIFY(reserving->reservedMeanwhile);
        QVERIFY(InetComm::InetInUse());
        // Gives back the reservation made inside the notice. One release must be enough to free
        // the transport.
        InetComm::ReleaseInet();
        QVERIFY(!InetComm::InetInUse());
        QVERIFY(w->menuNamed("mnuFile")->menuAction()->isEnabled());
    }
};

// Supplies main and runs the private slots, those with a _data partner once per row. The class is
// defined in this source file, so its moc output is included after it.
QTEST_MAIN(ListServerTest)
#include "qtest_list_server.moc"
