// Manage Reports against the stand-in server: the lock around the dialog, the
// list read under it, deleting, reordering, adding (the report file uploaded
// at once), the replace on Close, an emptied list, a list the server cannot
// reach, and a lock another user holds.
#include "ReplaceFaults.h"
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "tests/support/DelayedRequest.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Texts.h"

#include "core/Local.h"
#include "core/gui/ListBox.h"
#include "model/ClientSubs_Forms.h"
#include "output/CustomReport.h"
#include "output/frmAddReport.h"
#include "output/frmManageReports.h"
#include "core/InetReservation.h"
#include "startup/InetComm.h"
#include "startup/INIT.h"
#include "startup/ManageCache.h"
#include "startup/ProgramEnd.h"
#include "tests/ui/ListFixture.h"
#include "ui/list/frmProblemList.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <iterator>
#include <memory>

using namespace fixtures;

namespace {

QStringList entries(const ListBox* list)
{
    QStringList out;
    for (qint32 i = 0; i < list->ListCount(); ++i)
        out << list->List(i);
    return out;
}

} // namespace

class ManageReportsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ServerProcess> server;
    QString requestLog;
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<QObject> watchers;
    frmProblemList* w = nullptr;

    QByteArray serverFile(const QString& name) const
    {
        QFile f(server->dataPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void setServerFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(server->dataPath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool lockAs(const QString& name, const QString& user) const
    {
        return server->get("LockDbFile", {{"filename", name}, {"user", user}}).text() == u"success";
    }
    void unlock(const QString& name) const { server->get("UnlockDbFile", {{"filename", name}}); }

    QStringList askedTexts() const
    {
        QStringList out;
        for (const auto& a : prompt->asked)
            out << a.text;
        return out;
    }

    // Manage Reports from the window, with the steps to take in the dialog.
    bool manage(std::function<void(frmManageReports*)> steps)
    {
        bool shown = false;
        whenShown<frmManageReports>(watchers.get(), [&](frmManageReports* d) {
            shown = true;
            steps(d);
        });
        w->itemNamed("mnuManageReports")->trigger();
        return shown;
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        requestLog = QDir::temp().filePath(QString("manage-reports-%1.log").arg(QCoreApplication::applicationPid()));
        options.serveArgs = {"--log", requestLog};
        server = std::make_unique<ServerProcess>(options);
        server->start();
    }

    void cleanupTestCase()
    {
        server.reset();
        QFile::remove(requestLog);
    }

    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        watchers = std::make_unique<QObject>();
        InetComm::ResetInet();
        Settings().gstrHttp = "http://";
        Settings().gstrServerAddress = server->serverAddress();
        Settings().gstrUserName = "admin";
        RunState().gstrConnectionState = "Connected";
        p->project->SaveProjectConfiguration();
        setServerFile("reports.cfg", "Open problems by priority.rpt\r\nWorkload by person.rpt\r\n");
        w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        w->itemNamed("mnuManageReports")->setEnabled(true);
    }

    void cleanup()
    {
        watchers.reset();
        QList<QWidget*> windows;
        for (IMainWindow* form : FORMS().gcolForms)
            windows << dynamic_cast<QWidget*>(form);
        qDeleteAll(windows);
        unlock("reports.cfg");
        InetComm::ResetInet();
        prompt.reset();
        p.reset();
    }

    void deletingAnEntryReplacesTheListOnTheServer()
    {
        const bool shown = manage([&](frmManageReports* d) {
            // The list as the server has it, read under the lock.
            QCOMPARE(entries(d->lstReportFiles), (QStringList{"Open problems by priority", "Workload by person"}));
            QVERIFY(!lockAs("reports.cfg", "bob"));
            QCOMPARE(d->lstReportFiles->ListIndex(), 0);
            QVERIFY(!d->cmdUp->isEnabled());
            QVERIFY(d->cmdDown->isEnabled());
            d->cmdDeleteRpt->click();
            QCOMPARE(entries(d->lstReportFiles), QStringList{"Workload by person"});
            QVERIFY(!d->cmdUp->isEnabled() && !d->cmdDown->isEnabled());
            d->cmdClose->click();
        });
        QVERIFY(shown);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverFile("reports.cfg"), QByteArray("Workload by person.rpt\r\n"));
        QCOMPARE(p->readFile("VANTRELDB/reports.cfg"), QString("Workload by person.rpt\r\n"));
        QCOMPARE(w->findChild<QAction*>("mnuReportSaved1")->text(), QString("Workload by person"));
        QVERIFY(!w->findChild<QAction*>("mnuReportSaved2")->isVisible());
        // Released on the way out.
        QVERIFY(lockAs("reports.cfg", "bob"));
    }

    // Whenever the server's list was not replaced, the cached list is the
    // server's again: put back at once, the menus show it, and its next
    // refresh brings what the server holds.
    void aCloseTheServerDidNotTakeLeavesTheServersListInTheCache_data()
    {
        QTest::addColumn<int>("fault");
        for (int i = 0; i < int(std::size(kReplaceFaults)); ++i)
            QTest::newRow(kReplaceFaults[i].name) << i;
    }
    void aCloseTheServerDidNotTakeLeavesTheServersListInTheCache()
    {
        QFETCH(int, fault);
        const ReplaceFault& f = kReplaceFaults[fault];
        const QString before = "Open problems by priority.rpt\r\nWorkload by person.rpt\r\n";
        QString afterClose;
        bool closed = false;
        const bool shown = manage([&](frmManageReports* d) {
            d->cmdDeleteRpt->click();
            server->injectFault(f.rule);
            d->cmdClose->click();
            server->clearFaults();
            afterClose = p->readFile("VANTRELDB/reports.cfg");
            closed = !d->isVisible();
            // A Close that failed leaves the dialog open; it is left without saving.
            if (!closed)
                d->hide();
        });
        QVERIFY(shown);
        QCOMPARE(afterClose, before);
        if (closed)
            QCOMPARE(w->findChild<QAction*>("mnuReportSaved1")->text(), QString("Open problems by priority"));
        // A swap whose answer is lost is told with this dialog's own button.
        if (QByteArray(f.rule).startsWith("function=ReplaceFile&kind=drop")) {
            QVERIFY(!closed);
            QCOMPARE(prompt->errors.size(), 1);
            QVERIFY2(prompt->errors[0].description.startsWith(text(9961, {"$FileName", "reports.cfg"})),
                     qPrintable(prompt->errors[0].description));
        }
        QCOMPARE(serverFile("reports.cfg") == "Workload by person.rpt\r\n", f.serverReplaced);
        ManageCache::UpdateDbFile("reports.cfg");
        QCOMPARE(p->readFile("VANTRELDB/reports.cfg").toLatin1(), serverFile("reports.cfg"));
    }

    void anEmptiedListReachesTheServer()
    {
        manage([&](frmManageReports* d) {
            d->cmdDeleteRpt->click();
            d->cmdDeleteRpt->click();
            QVERIFY(!d->cmdDeleteRpt->isEnabled());
            d->cmdClose->click();
        });
        QCOMPARE(serverFile("reports.cfg"), QByteArray("\r\n"));
        QVERIFY(!askedTexts().join("|").contains(text(7214)));
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!w->findChild<QAction*>("mnuReportSep")->isVisible());
    }

    void addingUploadsTheReportFileAtOnce()
    {
        p->writeFile("VANTRELDB/New one.rpt", "[report]\r\ntitle=New one\r\n");
        p->writeFile("VANTRELDB/WORKLOAD BY PERSON.rpt", "[report]\r\n");
        manage([&](frmManageReports* d) {
            // A name the list holds in other letters is refused.
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                QCOMPARE(entries(add->lstReportFiles), (QStringList{"New one.rpt", "WORKLOAD BY PERSON.rpt"}));
                add->lstReportFiles->setListIndex(1);
                add->cmdAdd->click();
                QCOMPARE(prompt->asked.last().text, text(3206));
                add->cmdCancel->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(d->lstReportFiles->ListCount(), 2);

            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(0);
                add->cmdAdd->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(entries(d->lstReportFiles).last(), QString("New one"));
            QCOMPARE(d->lstReportFiles->ListIndex(), 2);
            QCOMPARE(serverFile("New one.rpt"), QByteArray("[report]\r\ntitle=New one\r\n"));
            d->cmdClose->click();
        });
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverFile("reports.cfg"),
                 QByteArray("Open problems by priority.rpt\r\nWorkload by person.rpt\r\nNew one.rpt\r\n"));
    }

    // The list is shared and may hold more than the menu's 30: the dialog
    // shows every entry and Close writes every one back, moved or not; one
    // added past the 30th is kept, and the user is told that the menu lacks
    // it. The menu shows the first 30.
    void aListPastTheMenusThirtyIsKeptWhole()
    {
        QStringList names;
        for (int i = 1; i <= 32; ++i)
            names << QString("R%1").arg(i);
        const auto listOf = [](const QStringList& list) {
            QByteArray bytes;
            for (const QString& name : list)
                bytes += name.toLatin1() + ".rpt\r\n";
            return bytes;
        };
        setServerFile("reports.cfg", listOf(names));
        p->writeFile("VANTRELDB/Added late.rpt", "[report]\r\ntitle=Added late\r\n");

        bool shown = manage([&](frmManageReports* d) {
            QCOMPARE(entries(d->lstReportFiles), names);
            QVERIFY(d->lblMenuLimit->isVisibleTo(d));
            QCOMPARE(d->lblMenuLimit->text(), text(10811, {"$Count", "30"}));
            QCOMPARE(d->lstReportFiles->ListIndex(), 0);
            d->cmdDown->click();
            d->cmdClose->click();
        });
        QVERIFY(shown);
        QVERIFY(prompt->errors.isEmpty());
        names.swapItemsAt(0, 1);
        QCOMPARE(serverFile("reports.cfg"), listOf(names));
        QCOMPARE(p->readFile("VANTRELDB/reports.cfg").toLatin1(), listOf(names));
        QCOMPARE(w->findChild<QAction*>("mnuReportSaved1")->text(), QString("R2"));
        QCOMPARE(w->findChild<QAction*>("mnuReportSaved30")->text(), QString("R30"));
        QVERIFY(w->findChild<QAction*>("mnuReportSaved30")->isVisible());

        // One listed past the 30th is known to Add: refused, nothing sent.
        // A 33rd is uploaded, listed and kept; the user learns the menu lacks it.
        p->writeFile("VANTRELDB/r32.rpt", "[report]\r\n");
        shown = manage([&](frmManageReports* d) {
            QCOMPARE(entries(d->lstReportFiles), names);
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                const int i = entries(add->lstReportFiles).indexOf("r32.rpt");
                QVERIFY(i >= 0);
                add->lstReportFiles->setListIndex(i);
                add->cmdAdd->click();
                QCOMPARE(askedTexts(), QStringList{text(3206)});
                add->cmdCancel->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(entries(d->lstReportFiles), names);
            QCOMPARE(serverFile("r32.rpt"), QByteArray("<missing>"));
            prompt->asked.clear();
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                const int i = entries(add->lstReportFiles).indexOf("Added late.rpt");
                QVERIFY(i >= 0);
                add->lstReportFiles->setListIndex(i);
                add->cmdAdd->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(entries(d->lstReportFiles), names + QStringList{"Added late"});
            QCOMPARE(askedTexts(), QStringList{text(10812, {"$Name", "Added late", "$Position", "33", "$Count", "30"})});
            d->cmdClose->click();
        });
        QVERIFY(shown);
        QVERIFY(prompt->errors.isEmpty());
        names << "Added late";
        QCOMPARE(serverFile("Added late.rpt"), QByteArray("[report]\r\ntitle=Added late\r\n"));
        QCOMPARE(serverFile("reports.cfg"), listOf(names));

        // The next visit shows it, and a Close writes it back with the rest.
        shown = manage([&](frmManageReports* d) {
            QCOMPARE(entries(d->lstReportFiles), names);
            d->lstReportFiles->setListIndex(32);
            d->cmdUp->click();
            d->cmdClose->click();
        });
        QVERIFY(shown);
        names.swapItemsAt(31, 32);
        QCOMPARE(serverFile("reports.cfg"), listOf(names));

        // Down to 30, the note goes.
        manage([&](frmManageReports* d) {
            for (int i = 0; i < 3; ++i)
                d->cmdDeleteRpt->click();
            QVERIFY(!d->lblMenuLimit->isVisibleTo(d));
            d->cmdClose->click();
        });
        QCOMPARE(serverFile("reports.cfg"), listOf(names.mid(3)));
    }

    // The system's end asks nobody: Add goes as its Esc closes it, without
    // asking whether to add the selection, and adds nothing.
    void theSystemsEndClosesAddUnasked()
    {
        p->writeFile("VANTRELDB/Not added.rpt", "[report]\r\n");
        manage([&](frmManageReports* d) {
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(0);
                ProgramEnd::EndBySystem();
                static_cast<QDialog*>(add)->reject(); // as the end cancels it
                QVERIFY(!add->isVisible());
            });
            d->cmdAddRpt->click();
            QCOMPARE(d->lstReportFiles->ListCount(), 2);
            d->cmdClose->click();
        });
        QVERIFY(!askedTexts().contains(text(3207)));
        QCOMPARE(serverFile("Not added.rpt"), QByteArray("<missing>"));
    }

    // Add refuses a report whose name holds ";", which the settings file's
    // date line of its file cannot hold; one already in the shared list is
    // still offered, and running it leaves a settings file the next start
    // reads.
    void aNameWithASemicolonIsRefusedByAddButStaysOffered()
    {
        p->writeFile("VANTRELDB/Semi;colon.rpt", "[report]\r\n");
        manage([&](frmManageReports* d) {
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(0);
                add->cmdAdd->click();
                QVERIFY(!prompt->asked.isEmpty());
                QCOMPARE(prompt->asked.last().text, text(10260, {"$Filename", "Semi;colon.rpt"}));
                QVERIFY(add->isVisible());
                add->cmdCancel->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(d->lstReportFiles->ListCount(), 2);
            d->cmdClose->click();
        });
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!serverFile("reports.cfg").contains("Semi"));
        QCOMPARE(serverFile("Semi;colon.rpt"), QByteArray("<missing>"));

        // Another client put it in the list.
        setServerFile("reports.cfg", "Semi;colon.rpt\r\nWorkload by person.rpt\r\n");
        p->writeFile("VANTRELDB/reports.cfg", "Semi;colon.rpt\r\nWorkload by person.rpt\r\n");
        setServerFile("Semi;colon.rpt", "[report]\r\ntitle=Semi\r\n");
        w->mnuReports_Click();
        QAction* entry = w->findChild<QAction*>("mnuReportSaved1");
        QCOMPARE(entry->text(), QString("Semi;colon"));
        QVERIFY(entry->isVisible());
        for (int run = 1; run <= 2; ++run) {
            prompt->asked.clear();
            entry->trigger();
            QCOMPARE(prompt->asked.size(), 1); // no report runner here: 5523
            QCOMPARE(p->readFile("VANTRELDB/Semi;colon.rpt"), QString("[report]\r\ntitle=Semi\r\n"));
        }
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!p->readFile("VANTERM.INI").contains("colon"));
        INIT::ReadVantermIni();
        QVERIFY(prompt->errors.isEmpty());
    }

    // Names the code page cannot hold would both go up as "?????.rpt", the
    // second file over the first: Add refuses each, naming its letters. A
    // list that already holds such a name (written before) refuses another
    // that would be stored as it.
    void namesTheCodePageCannotHoldAreRefusedByAdd()
    {
        const QString itogi = QString::fromUtf8("\u0418\u0442\u043e\u0433\u0438"); // Итоги
        const QString otchet = QString::fromUtf8("\u041e\u0442\u0447\u0451\u0442"); // Отчёт
        p->writeFile("VANTRELDB/" + itogi + ".rpt", "CONTENT-ITOGI");
        p->writeFile("VANTRELDB/" + otchet + ".rpt", "CONTENT-OTCHET");
        const struct {
            QString file;
            QString letters;
        } cases[] = {{itogi + ".rpt", QString::fromUtf8("\u0418 \u0442 \u043e \u0433 \u0438")},
                     {otchet + ".rpt", QString::fromUtf8("\u041e \u0442 \u0447 \u0451")}};
        QFile::resize(requestLog, 0);
        manage([&](frmManageReports* d) {
            for (const auto& c : cases) {
                whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                    add->lstReportFiles->setListIndex(qint32(entries(add->lstReportFiles).indexOf(c.file)));
                    add->cmdAdd->click();
                    QVERIFY(!prompt->asked.isEmpty());
                    QCOMPARE(prompt->asked.last().text,
                             text(10400, {"$Filename", c.file, "$Letters", c.letters}));
                    QVERIFY(add->isVisible());
                    add->cmdCancel->click();
                });
                d->cmdAddRpt->click();
            }
            QCOMPARE(entries(d->lstReportFiles), (QStringList{"Open problems by priority", "Workload by person"}));
            d->cmdClose->click();
        });
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverFile("?????.rpt"), QByteArray("<missing>"));
        QCOMPARE(serverFile("reports.cfg"), QByteArray("Open problems by priority.rpt\r\nWorkload by person.rpt\r\n"));
        QFile log(requestLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("PutFile"));

        setServerFile("reports.cfg", "?????.rpt\r\n");
        setServerFile("?????.rpt", "CONTENT-EARLIER");
        manage([&](frmManageReports* d) {
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(qint32(entries(add->lstReportFiles).indexOf(itogi + ".rpt")));
                add->cmdAdd->click();
                QCOMPARE(prompt->asked.last().text, text(3206));
                add->cmdCancel->click();
            });
            d->cmdAddRpt->click();
            d->cmdClose->click();
        });
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverFile("?????.rpt"), QByteArray("CONTENT-EARLIER"));
        QCOMPARE(serverFile("reports.cfg"), QByteArray("?????.rpt\r\n"));
    }

    void reorderingAndAnUnchangedClose()
    {
        QFile::resize(requestLog, 0);
        manage([&](frmManageReports* d) { d->cmdClose->click(); });
        QFile log(requestLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray requests = log.readAll();
        QVERIFY(requests.contains("LockDbFile"));
        QVERIFY(!requests.contains("ReplaceFile"));
        log.close();

        // Down and up again: the same order, still sent.
        QFile::resize(requestLog, 0);
        manage([&](frmManageReports* d) {
            d->cmdDown->click();
            QCOMPARE(entries(d->lstReportFiles).first(), QString("Workload by person"));
            QVERIFY(!d->cmdDown->isEnabled());
            d->cmdUp->click();
            QCOMPARE(entries(d->lstReportFiles).first(), QString("Open problems by priority"));
            QVERIFY(d->Changed());
            d->cmdClose->click();
        });
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("ReplaceFile"));
        QCOMPARE(serverFile("reports.cfg"), QByteArray("Open problems by priority.rpt\r\nWorkload by person.rpt\r\n"));
    }

    // A name this client does not offer is still another user's entry: a
    // reorder or an unchanged Close writes it back, and ".." inside a name
    // is no reason to leave it out.
    void entriesNotOfferedStayInTheSharedList()
    {
        const QByteArray list = "Open problems by priority.rpt\r\nQ1..Q4 totals.rpt\r\nsub/dir.rpt\r\n"
                                "Workload by person.rpt\r\n";
        setServerFile("reports.cfg", list);
        QStringList shown;
        manage([&](frmManageReports* d) {
            shown = entries(d->lstReportFiles);
            d->cmdClose->click();
        });
        QCOMPARE(shown, QStringList({"Open problems by priority", "Q1..Q4 totals", "Workload by person"}));
        QCOMPARE(p->readFile("VANTRELDB/reports.cfg").toLatin1(), list);
        manage([&](frmManageReports* d) {
            d->cmdDown->click();
            d->cmdUp->click();
            d->cmdClose->click();
        });
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverFile("reports.cfg"), list);
        QCOMPARE(p->readFile("VANTRELDB/reports.cfg").toLatin1(), list);
    }

    // A server that cannot reach its list (9024), whether it lost the file or
    // answers so for a while: the cached list is emptied and the upload,
    // given an empty file, sends nothing but warns. The list the server still
    // holds or will reach again is not written over.
    void aListTheServerCannotReachIsNotWrittenOver_data()
    {
        QTest::addColumn<bool>("listOnServer");
        QTest::addColumn<QString>("rule");
        QTest::newRow("no list on the server") << false << QString();
        QTest::newRow("the list out of reach")
            << true << "function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20Vantrel%20Database%20File%20reports.cfg&count=1";
    }

    void aListTheServerCannotReachIsNotWrittenOver()
    {
        QFETCH(bool, listOnServer);
        QFETCH(QString, rule);
        if (!listOnServer)
            QFile::remove(server->dataPath("reports.cfg"));
        const QByteArray before = serverFile("reports.cfg");
        if (!rule.isEmpty())
            server->injectFault(rule);
        QFile::resize(requestLog, 0);
        bool empty = false;
        QString cached;
        const bool shown = manage([&](frmManageReports* d) {
            empty = d->lstReportFiles->ListCount() == 0;
            cached = p->readFile("VANTRELDB/reports.cfg");
            d->cmdClose->click();
        });
        server->clearFaults();
        QVERIFY(shown);
        QVERIFY(empty);
        QCOMPARE(serverFile("reports.cfg"), before);
        QFile log(requestLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray requests = log.readAll();
        QVERIFY(!requests.contains("PutFile") && !requests.contains("ReplaceFile"));
        QCOMPARE(cached, QString());
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY(prompt->asked[0].text.startsWith(text(7214)));
        QCOMPARE(prompt->asked[0].title, text(7215));
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(lockAs("reports.cfg", "bob")); // the lock was given back
    }

    // A report added to the list made afresh: a server that has no list gets
    // the new one; a server that reaches its own list again keeps it, and the
    // user is told that it changed meanwhile.
    void aListMadeAfreshReplacesOnlyNoList_data()
    {
        QTest::addColumn<bool>("listOnServer");
        QTest::newRow("no list on the server") << false;
        QTest::newRow("the list out of reach for a while") << true;
    }

    void aListMadeAfreshReplacesOnlyNoList()
    {
        QFETCH(bool, listOnServer);
        if (listOnServer)
            server->injectFault(
                "function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20Vantrel%20Database%20File%20reports.cfg&count=1");
        else
            QFile::remove(server->dataPath("reports.cfg"));
        const QByteArray before = serverFile("reports.cfg");
        p->writeFile("VANTRELDB/New one.rpt", "[report]\r\ntitle=New one\r\n");
        const bool shown = manage([&](frmManageReports* d) {
            QCOMPARE(d->lstReportFiles->ListCount(), 0);
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(0);
                add->cmdAdd->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(entries(d->lstReportFiles), QStringList{"New one"});
            d->cmdClose->click();
        });
        server->clearFaults();
        QVERIFY(shown);
        QVERIFY(prompt->errors.isEmpty());
        if (listOnServer) {
            QCOMPARE(serverFile("reports.cfg"), before);
            QCOMPARE(prompt->asked.last().title, text(9991));
        } else {
            QCOMPARE(serverFile("reports.cfg"), QByteArray("New one.rpt\r\n"));
        }
        QVERIFY(lockAs("reports.cfg", "bob")); // the lock was given back
    }

    // Another file the server cannot reach: the error window says so, and
    // the dialog is not opened.
    void anotherFileOutOfReachIsShown()
    {
        server->injectFault("function=GetFileDate&kind=error&arg=9024%20Can%27t%20access%20Vantrel%20Database%20File%20vantrel.key&count=1");
        const bool shown = manage([](frmManageReports* d) { d->cmdClose->click(); });
        server->clearFaults();
        QVERIFY(!shown);
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(prompt->errors[0].source.startsWith("frmProblemList:mnuManageReports_Click "));
        QCOMPARE(prompt->errors[0].number, 9024);
        QVERIFY(lockAs("reports.cfg", "bob")); // the lock was given back
    }

    // A background update holds the transport: the user is told to try
    // again, nothing is sent or locked, and the update keeps its reservation.
    void aReservationHeldByAnUpdateStaysWithIt()
    {
        QVERIFY(InetComm::ReserveInet());
        const QByteArray before = serverFile("reports.cfg");
        const bool shown = manage([&](frmManageReports* d) {
            d->cmdDeleteRpt->click();
            d->cmdClose->click();
        });
        QVERIFY(!shown);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(3143));
        QCOMPARE(serverFile("reports.cfg"), before);
        QVERIFY(InetComm::InetInUse());
        QVERIFY(lockAs("reports.cfg", "bob"));
    }

    void aLockAnotherUserHoldsIsNotBroken()
    {
        QVERIFY(lockAs("reports.cfg", "bob"));
        prompt->msgBoxAnswers = {Vb::vbAbort};
        const bool shown = manage([](frmManageReports* d) { d->cmdClose->click(); });
        QVERIFY(!shown);
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY(!lockAs("reports.cfg", "carol")); // still bob's
    }

    // A report file whose upload is cut short (the client's transfer cut
    // while a chunk is held, a chunk refused, the server killed at a chunk
    // and started again) never stands cut under its name: the server keeps
    // the file it had, the name is not listed nor written into the list, and
    // the user's own file stays as it was.
    void anAddCutShortListsNothing_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("cut");
        QTest::newRow("client's transfer cut") << "function=AppendToFile&kind=delay&arg=4000&count=1" << "client";
        QTest::newRow("chunk refused") << "function=AppendToFile&kind=error&arg=9013 No room&after=1&count=1" << "";
        QTest::newRow("server killed") << "function=AppendToFile&kind=crash&count=1" << "server";
    }

    void anAddCutShortListsNothing()
    {
        QFETCH(QString, rule);
        QFETCH(QString, cut);
        const QByteArray own = bigReport();
        p->writeFile("VANTRELDB/Big report.rpt", own);
        const QByteArray earlier = "[report]\r\ntitle=Big report, earlier\r\n";
        setServerFile("Big report.rpt", earlier);
        const QStringList temporaryBefore = temporaryFiles();
        server->injectFault(rule);
        QByteArray whileHeld;
        QStringList listed;
        const bool shown = manage([&](frmManageReports* d) {
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(0);
                const auto addIt = [&] { add->cmdAdd->click(); };
                if (cut == u"client")
                    QVERIFY(whileRequestDelayed(addIt, [&] {
                        whileHeld = serverFile("Big report.rpt");
                        InetComm::Inet().Abort();
                    }));
                else
                    addIt();
            });
            d->cmdAddRpt->click();
            if (cut == u"server") {
                QVERIFY(server->waitForExit(10000));
                server->startOnSamePort();
            }
            listed = entries(d->lstReportFiles);
            d->cmdClose->click();
        });
        server->clearFaults();
        QVERIFY(shown);
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(prompt->errors[0].source.startsWith("frmManageReports:UpdatelstReportFiles "));
        if (cut == u"client")
            QCOMPARE(whileHeld, earlier);
        QCOMPARE(serverFile("Big report.rpt"), earlier);
        QVERIFY(!listed.contains("Big report"));
        QVERIFY(!serverFile("reports.cfg").contains("Big report"));
        QVERIFY(!p->readFile("VANTRELDB/reports.cfg").contains("Big report"));
        QCOMPARE(p->readFile("VANTRELDB/Big report.rpt").toLatin1(), own);
        // What the server answered for is not left behind.
        if (cut.isEmpty())
            QCOMPARE(temporaryFiles(), temporaryBefore);
        QVERIFY(lockAs("reports.cfg", "bob")); // the lock was given back
    }

    // Added whole, the report is run from the user's own file: the cached
    // copy is the server's, and is not fetched again over it.
    void anAddedReportRunsFromTheUsersOwnFile()
    {
        const QByteArray own = bigReport();
        p->writeFile("VANTRELDB/Big report.rpt", own);
        const QStringList temporaryBefore = temporaryFiles();
        manage([&](frmManageReports* d) {
            whenShown<frmAddReport>(watchers.get(), [&](frmAddReport* add) {
                add->lstReportFiles->setListIndex(0);
                add->cmdAdd->click();
            });
            d->cmdAddRpt->click();
            QCOMPARE(entries(d->lstReportFiles).last(), QString("Big report"));
            d->cmdClose->click();
        });
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverFile("Big report.rpt"), own);
        QCOMPARE(temporaryFiles(), temporaryBefore);
        QFile::resize(requestLog, 0);
        w->mnuReports_Click();
        QAction* entry = w->findChild<QAction*>("mnuReportSaved3");
        QCOMPARE(entry->text(), QString("Big report"));
        entry->trigger();
        QFile log(requestLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("GetFileChunk"));
        QCOMPARE(p->readFile("VANTRELDB/Big report.rpt").toLatin1(), own);
    }

private:
    // Upload names beside the report file ("NAME;..."); a client cut off
    // leaves its own behind.
    QStringList temporaryFiles() const { return QDir(server->dataDir()).entryList({"Big report.rpt;*"}); }

    // A report file of three chunks.
    static QByteArray bigReport()
    {
        QByteArray bytes = "[report]\r\ntitle=Big report\r\n";
        for (int line = 0; bytes.size() < 25000; ++line)
            bytes += "field" + QByteArray::number(line) + "=" + QByteArray(40, char('a' + line % 26)) + "\r\n";
        bytes.truncate(25000);
        return bytes;
    }
};

QTEST_MAIN(ManageReportsTest)
#include "qtest_manage_reports.moc"
