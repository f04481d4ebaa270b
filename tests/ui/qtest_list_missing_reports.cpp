// The list's commands over a listed report that the project's local database
// lacks (a save whose local write failed, a synchronisation yet to come),
// against the stand-in server on loopback: Save Problems As Text and Print
// Problems In List take it from the server, and tell it as deleted only when
// the server no longer holds it, else name it apart with what to do; the end
// message says where the folder keeps an older file of a report not written.
// Opening, printing, saving and deleting the one report, and stepping onto it
// from a report window, take it from the server too, and a window closed
// while they wait closes once they are over.
#include "ScriptedPrompt.h"
#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "output/REPORTS.h"
#include "output/WindowPrinter.h"
#include "output/frmSaveProblemsAsText.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/MissingReports.h"
#include "startup/ProgramEnd.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/list/rules/ReportDeletion.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class ListMissingReportsTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> out;

    QString path(const QString& name) const { return out->filePath(name); }

    void trigger(const char* item) { w->itemNamed(item)->trigger(); }

    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
    }

    // The report goes from the local database only; the list still shows it.
    void dropFromCache(qint32 number)
    {
        ReportDeletion::DeleteFromProjectDb(project(), number);
        QCOMPARE(cachedCount(number), 0);
        QVERIFY(w->FindQxListIndex(number) > 0);
    }

    QList<qint32> listedNumbers() const
    {
        QList<qint32> numbers;
        for (qint32 row = 0; row < w->lstProblems()->Model().RowCount(); ++row)
            numbers << w->lstProblems()->Model().Number(row);
        return numbers;
    }

    void deleteOnServer(qint32 number)
    {
        QCOMPARE(server->get("DeleteProblemReport", {{"ProjectSubdir", "DEMO"}, {"QxNumber", QString::number(number)}})
                     .text(),
                 QStringLiteral("success"));
    }

    int cachedCount(qint32 number)
    {
        clsProjectDB db;
        db.OpenDb(project().MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number));
        const int count = q.next() ? q.value(0).toInt() : -1;
        q.finish();
        db.CloseDb();
        return count;
    }

    // The report as a text file holds it, from the server's copy.
    QByteArray serverText(qint32 number)
    {
        const auto report = serverReport(number);
        if (!report)
            return {};
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        REPORTS::OutputQxToText(buffer, report.get(), &project());
        return buffer.data();
    }

    QByteArray fileText(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // File > Save Problems As Text into the folder, as the user fills the dialog.
    void saveListAsText(const QString& folder)
    {
        whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
            d->txtDir->setText(folder);
            d->cmdOK->click();
        });
        trigger("mnuSaveProblemsAsText");
    }

    // The reports printed into a PDF file, by the number in each page's header.
    QList<qint32> printedIn(const QString& pdf) const
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        process.waitForFinished(30000);
        const QString printed = QString::fromUtf8(process.readAllStandardOutput());
        QList<qint32> reports;
        const QRegularExpression header(text(5519) + QStringLiteral(" (\\d+)"));
        for (auto it = header.globalMatch(printed); it.hasNext();)
            if (const qint32 n = it.next().captured(1).toInt(); reports.isEmpty() || reports.last() != n)
                reports << n;
        return reports;
    }

    // The server's answer to the next request for reports is delayed, and
    // close runs once while the command waits for it.
    void closeWhileFetching(std::function<void()> close)
    {
        server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=delay&arg=1500&count=1"));
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [watch, close] {
            if (!InetComm::Inet().StillExecuting())
                return;
            watch->stop();
            watch->deleteLater();
            close();
        });
        watch->start(5);
    }

    // What the closes left waiting is carried out.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The states of a listed report the cache lacks: on the server, deleted
    // there, or not to be read from it (offline, the server gone); with an
    // older file of it in the folder or not. Two reports each, not next to
    // each other; those deleted on the server are gone for the later tests.
    void cases()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("olderFile");
        QTest::addColumn<qint32>("first");
        QTest::addColumn<qint32>("second");
        QTest::newRow("on the server") << "server" << false << 5 << 9;
        QTest::newRow("on the server, an older file") << "server" << true << 5 << 9;
        QTest::newRow("deleted on the server") << "deleted" << false << 13 << 17;
        QTest::newRow("deleted on the server, an older file") << "deleted" << true << 14 << 18;
        QTest::newRow("offline") << "offline" << false << 5 << 9;
        QTest::newRow("offline, an older file") << "offline" << true << 5 << 9;
        QTest::newRow("the server gone") << "gone" << false << 5 << 9;
    }

    // The reports put in the state given: listed, not in the cache.
    void makeState(const QString& state, const QList<qint32>& numbers)
    {
        for (const qint32 n : numbers) {
            dropFromCache(n);
            if (state == u"deleted")
                deleteOnServer(n);
        }
        if (state == u"offline")
            RunState().gstrConnectionState = ConnectionStates::Offline;
        if (state == u"gone")
            server->stop();
    }

    // Why the server was not asked or did not answer, as the message ends.
    static bool endsWithWhy(const QString& told, const QString& state)
    {
        if (state == u"offline")
            return told.endsWith(QStringLiteral("\r\n\r\n") + text(10775));
        return told.section(QStringLiteral("\r\n\r\n"), -1).size() > 0 && told.contains(QStringLiteral("\r\n\r\n"));
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 40;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        out = std::make_unique<QTemporaryDir>();
        start();
        WindowPrinter::setPdfPrinter([this](const QString& name) { return path(name); });
    }

    void cleanup()
    {
        if (!server->running())
            server->start();
        WindowPrinter::setPdfPrinter({});
        stop();
        out.reset();
    }

    // Save Problems As Text: a report the cache lacks is written from the
    // server's copy; one the server deleted, or that could not be read from
    // it, is named at the end, apart from the other kind, and where the
    // folder keeps an older file of it, that file stays as it was and the
    // message says so.
    void saveListAsTextOverReportsTheCacheLacks_data() { cases(); }
    void saveListAsTextOverReportsTheCacheLacks()
    {
        QFETCH(QString, state);
        QFETCH(bool, olderFile);
        QFETCH(qint32, first);
        QFETCH(qint32, second);
        const QString folder = path("texts");
        QVERIFY(QDir().mkpath(folder));
        const auto fileOf = [&](qint32 n) { return QDir(folder).filePath(QStringLiteral("qx%1.txt").arg(n)); };
        if (olderFile)
            for (const qint32 n : {first, second})
                writeFile(fileOf(n), "an earlier save");
        const QByteArray firstText = serverText(first);
        const QList<qint32> listed = listedNumbers();
        makeState(state, {first, second});
        saveListAsText(folder);
        QVERIFY(prompt->errors.isEmpty());
        for (const qint32 n : listed)
            if (n != first && n != second)
                QVERIFY(QFile::exists(fileOf(n)));
        if (state == u"server") {
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), listed.size());
            QCOMPARE(fileText(fileOf(first)), firstText);
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
            return;
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), listed.size() - (olderFile ? 0 : 2));
        QCOMPARE(fileText(fileOf(first)), olderFile ? QByteArray("an earlier save") : QByteArray("<missing>"));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(6605));
        QCOMPARE(prompt->asked[0].icon, Vb::vbExclamation);
        const qint32 told = state == u"deleted" ? (olderFile ? 10771 : 10722) : (olderFile ? 10773 : 10772);
        const QString expected =
            text(told, {"$TextDir", folder, "$QxNumbers", QStringLiteral("%1, %2").arg(first).arg(second)});
        if (state == u"deleted") {
            QCOMPARE(prompt->asked[0].text, expected);
        } else {
            QVERIFY2(prompt->asked[0].text.startsWith(expected + "\r\n\r\n"), qPrintable(prompt->asked[0].text));
            QVERIFY2(endsWithWhy(prompt->asked[0].text, state), qPrintable(prompt->asked[0].text));
        }
        QVERIFY(!InetComm::InetInUse());
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        Mutex::MutexUnlock(project().MdbPathname());
    }

    // A report deleted on the server and another only missing here, with an
    // older file of each: each is named in its own paragraph of one message.
    void oneRunToldOfBothKinds()
    {
        const QString folder = path("texts");
        QVERIFY(QDir().mkpath(folder));
        for (const qint32 n : {19, 9})
            writeFile(QDir(folder).filePath(QStringLiteral("qx%1.txt").arg(n)), "an earlier save");
        dropFromCache(19);
        deleteOnServer(19);
        dropFromCache(9);
        // The server refuses report 9: it cannot be read from there.
        server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=error&arg=9099 Busy&count=1"));
        saveListAsText(folder);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        const QStringList parts = prompt->asked[0].text.split(QStringLiteral("\r\n\r\n"));
        QVERIFY2(parts.size() >= 3, qPrintable(prompt->asked[0].text));
        QCOMPARE(parts[0], text(10771, {"$TextDir", folder, "$QxNumbers", "19"}));
        QCOMPARE(parts[1], text(10773, {"$TextDir", folder, "$QxNumbers", "9"}));
    }

    // Print Problems In List: a report the cache lacks is printed from the
    // server's copy, in its place; one the server deleted, or that could not
    // be read from it, is named at the end.
    void printListOverReportsTheCacheLacks_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint32>("first");
        QTest::addColumn<qint32>("second");
        QTest::newRow("on the server") << "server" << 5 << 9;
        QTest::newRow("deleted on the server") << "deleted" << 20 << 24;
        QTest::newRow("offline") << "offline" << 5 << 9;
        QTest::newRow("the server gone") << "gone" << 5 << 9;
    }
    void printListOverReportsTheCacheLacks()
    {
        QFETCH(QString, state);
        QFETCH(qint32, first);
        QFETCH(qint32, second);
        const QString firstTitle = serverReport(first)->Title;
        QList<qint32> expected = listedNumbers();
        makeState(state, {first, second});
        trigger("mnuPrintProblemsInList");
        QVERIFY(prompt->errors.isEmpty());
        if (state != u"server") {
            expected.removeAll(first);
            expected.removeAll(second);
        }
        QCOMPARE(printedIn(path("ProblemReports.pdf")), expected);
        if (state == u"server") {
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
            QProcess process;
            process.start(QStringLiteral("pdftotext"), {path("ProblemReports.pdf"), QStringLiteral("-")});
            process.waitForFinished(30000);
            QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).contains(firstTitle.left(20)));
            return;
        }
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(7902));
        const QString numbers = QStringLiteral("%1, %2").arg(first).arg(second);
        if (state == u"deleted") {
            QCOMPARE(prompt->asked[0].text, text(10723, {"$QxNumbers", numbers}));
        } else {
            QVERIFY2(prompt->asked[0].text.startsWith(text(10774, {"$QxNumbers", numbers}) + "\r\n\r\n"),
                     qPrintable(prompt->asked[0].text));
            QVERIFY2(endsWithWhy(prompt->asked[0].text, state), qPrintable(prompt->asked[0].text));
        }
    }

    // The commands on the one selected report, and Next from a report
    // window onto its row, take it from the server when the cache lacks it.
    void oneReportTheCacheLacksIsTakenFromTheServer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Enter on its row") << "open";
        QTest::newRow("Print Problem") << "print";
        QTest::newRow("Save Problem As Text") << "text";
        QTest::newRow("Next in a report window") << "next";
        QTest::newRow("Delete") << "delete";
    }
    void oneReportTheCacheLacksIsTakenFromTheServer()
    {
        QFETCH(QString, command);
        // Deleted, it is gone for the later tests: a report of its own.
        const qint32 number = command == u"delete" ? 25 : 5;
        const auto onServer = serverReport(number);
        QVERIFY(onServer);
        const QByteArray five = serverText(number);
        dropFromCache(number);
        if (command == u"open") {
            select(5);
            w->lstProblems()->setFocus();
            QTest::keyClick(w->lstProblems(), Qt::Key_Return);
            serverlist::deleteClosed();
            frmProblemReport* r = onlyReportWindow();
            QVERIFY(r);
            QCOMPARE(r->txtTitle->text(), onServer->Title);
        } else if (command == u"print") {
            select(5);
            trigger("mnuPrintProblem");
            QCOMPARE(printedIn(path("QX5.pdf")), QList<qint32>{5});
        } else if (command == u"text") {
            select(5);
            prompt->fileAnswers = {path("five.txt")};
            trigger("mnuSaveProblemAsText");
            QCOMPARE(fileText(path("five.txt")), five);
        } else if (command == u"next") {
            select(4);
            w->lstProblems()->setFocus();
            QTest::keyClick(w->lstProblems(), Qt::Key_Return);
            frmProblemReport* r = onlyReportWindow();
            QVERIFY(r);
            r->itemNamed("mnuViewNext")->trigger();
            QCOMPARE(r->txtTitle->text(), onServer->Title);
            QCOMPARE(w->lstProblems()->Row(), w->FindQxListIndex(5));
        } else if (command == u"delete") {
            select(number);
            prompt->msgBoxAnswers.push_back(Vb::vbYes);
            w->mnuDelete_Click();
            QVERIFY(!serverReport(number));
            QCOMPARE(w->FindQxListIndex(number), -1);
        }
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        for (const auto& asked : prompt->asked)
            QVERIFY2(asked.kind != u"msgBox" || asked.text == text(5399, {"$QxNumber", QString::number(number)}),
                     qPrintable(asked.text));
        QVERIFY(!InetComm::InetInUse());
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        Mutex::MutexUnlock(project().MdbPathname());
    }

    // The list window closed while opening a report the cache lacks waits
    // for the server: the close waits for the command, the report's window
    // opens and stays by itself, and nothing is told as an error.
    void aListClosedWhileItsReportIsFetched()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString title = serverReport(5)->Title;
        dropFromCache(5);
        select(5);
        QPointer<frmProblemList> list = w;
        bool closeAsked = false;
        closeWhileFetching([&] {
            closeAsked = true;
            list->close();
        });
        w->lstProblems()->setFocus();
        QTest::keyClick(w->lstProblems(), Qt::Key_Return);
        settle();
        QVERIFY(closeAsked);
        QVERIFY(!list);
        w = nullptr;
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        QVERIFY(r->isVisible());
        QVERIFY(!r->ParentForm);
        QCOMPARE(r->txtTitle->text(), title);
        QVERIFY(prompt->errors.isEmpty());
    }

    // A report window closed while its Next waits for the server for a
    // report the cache lacks: it closes once the command is over.
    void aReportWindowClosedWhileNextFetches()
    {
        dropFromCache(5);
        select(4);
        w->lstProblems()->setFocus();
        QTest::keyClick(w->lstProblems(), Qt::Key_Return);
        QPointer<frmProblemReport> r = onlyReportWindow();
        QVERIFY(r);
        bool closeAsked = false;
        closeWhileFetching([&] {
            closeAsked = true;
            r->close();
        });
        r->itemNamed("mnuViewNext")->trigger();
        settle();
        QVERIFY(closeAsked);
        QVERIFY(!r);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!InetComm::InetInUse());
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        Mutex::MutexUnlock(project().MdbPathname());
    }

    // Deleted on the server, the report is told as deleted; not to be read
    // from it, as not in the local copy, with what to do and why. No window
    // is left, nothing is printed or written.
    void oneReportNotToBeTakenIsToldWhy_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint32>("number");
        QTest::addRow("Enter on its row, deleted") << "open" << "deleted" << 26;
        QTest::addRow("Print Problem, deleted") << "print" << "deleted" << 27;
        QTest::addRow("Save Problem As Text, deleted") << "text" << "deleted" << 28;
        QTest::addRow("Enter on its row, offline") << "open" << "offline" << 5;
        QTest::addRow("Print Problem, offline") << "print" << "offline" << 5;
        QTest::addRow("Save Problem As Text, offline") << "text" << "offline" << 5;
        // An answer without the report is no word that it is deleted.
        QTest::addRow("Enter on its row, an empty answer") << "open" << "empty" << 6;
        QTest::addRow("Print Problem, an empty answer") << "print" << "empty" << 6;
        QTest::addRow("Save Problem As Text, an empty answer") << "text" << "empty" << 6;
        // A busy answer to the look-up of its checksums is told too: this
        // is no synchronisation, whose rule ends the program on one.
        QTest::addRow("Enter on its row, the look-up answered busy") << "open" << "busy" << 7;
        QTest::addRow("Print Problem, the look-up answered busy") << "print" << "busy" << 7;
        QTest::addRow("Save Problem As Text, the look-up answered busy") << "text" << "busy" << 7;
    }
    void oneReportNotToBeTakenIsToldWhy()
    {
        QFETCH(QString, command);
        QFETCH(QString, state);
        QFETCH(qint32, number);
        dropFromCache(number);
        if (state == u"deleted")
            deleteOnServer(number);
        else if (state == u"empty" || state == u"busy")
            server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=empty&count=1"));
        if (state == u"busy")
            server->injectFault(QStringLiteral("function=GetChecksums&kind=error&arg=5 Server busy&count=1"));
        if (state == u"offline")
            RunState().gstrConnectionState = ConnectionStates::Offline;
        select(number);
        qint32 title = 0;
        if (command == u"open") {
            w->lstProblems()->setFocus();
            QTest::keyClick(w->lstProblems(), Qt::Key_Return);
            serverlist::deleteClosed();
            QVERIFY(!onlyReportWindow());
            title = 9914;
        } else if (command == u"print") {
            trigger("mnuPrintProblem");
            QVERIFY(!QFile::exists(path(QStringLiteral("QX%1.pdf").arg(number))));
            title = 5411;
        } else {
            prompt->fileAnswers = {path("five.txt")};
            trigger("mnuSaveProblemAsText");
            QVERIFY(!QFile::exists(path("five.txt")));
            title = 9914;
        }
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(title));
        const QStringList pairs{"$QxNumber", QString::number(number)};
        QVERIFY(!ProgramEnd::Ending());
        if (state == u"busy") {
            const QString why = text(10884, {"$Answer", "ANSWER"});
            QVERIFY2(prompt->asked[0].text.startsWith(MissingReports::WithWhy(text(5387, pairs), why.section("ANSWER", 0, 0))),
                     qPrintable(prompt->asked[0].text));
            QVERIFY2(prompt->asked[0].text.endsWith("Server busy" + why.section("ANSWER", 1)),
                     qPrintable(prompt->asked[0].text));
            return;
        }
        QCOMPARE(prompt->asked[0].text, state == u"deleted" ? text(10770, pairs)
                                                            : MissingReports::WithWhy(text(5387, pairs),
                                                                                      text(state == u"empty" ? 10798 : 10775)));
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        Mutex::MutexUnlock(project().MdbPathname());
    }
};

QTEST_MAIN(ListMissingReportsTest)
#include "qtest_list_missing_reports.moc"
