// The list window's text export and Reports menu: Save Problem As Text, the
// Save Problems As Text dialog, the Reports menu as it opens, and running a
// report with the report runner.
#include "ListFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Texts.h"

#include "ScriptedPrompt.h"
#include "core/ErrorLog.h"
#include "core/InetReservation.h"
#include "startup/InetComm.h"
#include "model/ClientSubs_Forms.h"
#include "model/system/KEY.h"
#include "model/system/clsUser.h"
#include "output/CustomReport.h"
#include "output/REPORTS.h"
#include "output/frmSaveProblemsAsText.h"
#include "startup/IdleTimer.h"
#include "ui/list/frmProblemList.h"

#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QtTest>

using namespace fixtures;

namespace {

// Environment variables set for a scope (an empty value unsets one) and put
// back as they were at its end.
class Environment {
public:
    explicit Environment(const QList<std::pair<const char*, QString>>& values)
    {
        for (const auto& [name, value] : values) {
            m_saved.append({name, qgetenv(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    QList<std::pair<const char*, QByteArray>> m_saved;
};

} // namespace

class ListTextReportsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;
    frmProblemList* w = nullptr;

    void trigger(const char* item) { w->itemNamed(item)->trigger(); }

    QByteArray expectedText(qint32 number)
    {
        clsProjectDB db;
        db.OpenDb(p->project->MdbPathname(), dbReadShared);
        const auto report = db.GetQxData(number, *p->project);
        db.CloseDb();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        REPORTS::OutputQxToText(buffer, report.get(), p->project.get());
        return buffer.data();
    }

    void giveSetupPrivilege(bool setup)
    {
        auto user = std::make_shared<clsUser>();
        user->Name = Settings().gstrUserName;
        user->SetupPrivilege = setup;
        KEY::State().gcolUsers = std::make_shared<UserList>();
        KEY::State().gcolUsers->Add(user, user->Name);
    }

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        // Opening the Reports menu reads the configuration file again.
        p->project->SaveProjectConfiguration();
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 3);
        w = static_cast<frmProblemList*>(frmProblemList::NewProblemList(p->project));
        w->Init_ProbListView_Settings();
        w->DoQuery(QRY().gobjListAllProblemsQuery);
    }

    void cleanup()
    {
        QList<QWidget*> windows;
        for (IMainWindow* form : FORMS().gcolForms)
            windows << dynamic_cast<QWidget*>(form);
        qDeleteAll(windows);
        KEY::State().gcolUsers.reset();
        InetComm::ResetInet();
        prompt.reset();
        p.reset();
    }

    void saveProblemAsTextWritesTheFirstSelectedReport()
    {
        QVERIFY(w->itemNamed("mnuSaveProblemAsText")->isEnabled());
        QCOMPARE(w->itemNamed("mnuSaveProblemAsText")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        // Nothing selected: nothing at all.
        w->lstProblems()->SetRow(-1);
        trigger("mnuSaveProblemAsText");
        QVERIFY(prompt->asked.isEmpty());

        QDir().mkpath(p->path("texts"));
        Settings().gstrTextDirectory = p->path("texts");
        w->lstProblems()->SetRow(2);
        w->lstProblems()->selectionModel()->select(w->lstProblems()->model()->index(2, 2),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString path = p->path("other/QX2.TXT");
        QDir().mkpath(p->path("other"));
        prompt->fileAnswers = {path};
        trigger("mnuSaveProblemAsText");
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].kind, QString("saveFileName"));
        QCOMPARE(prompt->asked[0].text, p->path("texts") + "/QX2.TXT");
        QCOMPARE(prompt->asked[0].buttons, QString("Text (*.txt)|*.txt|All Files (*.*)|*.*"));
        QCOMPARE(p->readFile("other/QX2.TXT").toLatin1(), expectedText(2));
        QCOMPARE(Settings().gstrTextDirectory, p->path("other"));
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        Mutex::MutexUnlock(p->project->MdbPathname());
    }

    // A folder the settings file cannot keep in its code page gets the
    // file; only the remembering is skipped: the folder before stays.
    void saveProblemAsTextIntoAFolderTheSettingsCannotKeep()
    {
        w->lstProblems()->SetRow(1);
        Settings().gstrTextDirectory = p->path("texts");
        const QString folder = p->path(QStringLiteral("\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b"));
        QDir().mkpath(folder);
        prompt->fileAnswers = {folder + "/QX1.TXT"};
        trigger("mnuSaveProblemAsText");
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(p->readFile(QStringLiteral("\u0414\u043e\u043a\u0443\u043c\u0435\u043d\u0442\u044b/QX1.TXT")).toLatin1(),
                 expectedText(1));
        QCOMPARE(Settings().gstrTextDirectory, p->path("texts"));
    }

    void saveProblemAsTextCancelAndFailures()
    {
        w->lstProblems()->SetRow(1);
        // A remembered folder that is gone: the dialog starts in the folder
        // offered when none was used, here the user's own TEMP.
        const QString temp = p->path("own-temp");
        QDir().mkpath(temp);
        QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const Environment environment({{"TEMP", temp}});
        Settings().gstrTextDirectory = p->path("gone");
        prompt->fileAnswers = {""};
        trigger("mnuSaveProblemAsText");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, temp + "/QX1.TXT");
        QCOMPARE(Settings().gstrTextDirectory, p->path("gone"));

        // A folder where the file should go: its path, a blank line and the reason.
        prompt->asked.clear();
        QDir().mkpath(p->path("blocked/QX1.TXT"));
        prompt->fileAnswers = {p->path("blocked/QX1.TXT")};
        trigger("mnuSaveProblemAsText");
        QCOMPARE(prompt->asked.size(), 2);
        QVERIFY(prompt->asked[1].text.startsWith(p->path("blocked/QX1.TXT") + "\r\n\r\n"));
        QCOMPARE(prompt->asked[1].title, text(5380));
        QCOMPARE(prompt->asked[1].icon, int(Vb::vbCritical));
        QVERIFY(prompt->errors.isEmpty());

        // The database is busy: its warning, and no dialog.
        prompt->asked.clear();
        QVERIFY(Mutex::MutexTryLock(p->project->MdbPathname()));
        trigger("mnuSaveProblemAsText");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(9914));
        Mutex::MutexUnlock(p->project->MdbPathname());
    }

    // Without a folder used before, the dialog offers TEMP only when no
    // other user can change it: the system's shared temporary folder is
    // passed over for the user's documents folder.
    void saveProblemsAsTextDialog()
    {
        Settings().gstrTextDirectory.clear();
        const QString folder = p->path("all");
        QDir().mkpath(folder);
        const QString shared = p->path("tmp");
        const QString documents = p->path("home/Documents");
        QDir().mkpath(shared);
        QDir().mkpath(documents);
        QFile::setPermissions(documents, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
        const QByteArray temp = qgetenv("TEMP"), home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
        qputenv("TEMP", QFile::encodeName(shared));
        qputenv("HOME", QFile::encodeName(p->path("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(p->path("home/.config")));
        bool seen = false;
        QString offered;
        whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
            seen = true;
            QCOMPARE(d->windowTitle(), text(6603));
            QCOMPARE(d->cmdBrowse->text(), text(6601));
            offered = d->txtDir->text();
            d->txtDir->setText(folder);
            d->cmdOK->click();
        });
        trigger("mnuSaveProblemsAsText");
        for (const auto& [name, value] : {std::pair{"TEMP", temp}, {"HOME", home}, {"XDG_CONFIG_HOME", config}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QVERIFY(seen);
        QCOMPARE(offered, documents);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"qx1.txt", "qx2.txt", "qx3.txt"}));
        QCOMPARE(Settings().gstrTextDirectory, folder);

        // Cancel after Browse: the remembered folder stays.
        prompt->fileAnswers = {p->path("elsewhere")};
        whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
            QCOMPARE(d->txtDir->text(), folder);
            d->cmdBrowse->click();
            QCOMPARE(d->txtDir->text(), p->path("elsewhere"));
            d->cmdCancel->click();
        });
        trigger("mnuSaveProblemsAsText");
        QCOMPARE(Settings().gstrTextDirectory, folder);
    }

    // With no folder used before, Save Problem As Text (Ctrl+T) and Save
    // Problems As Text offer the same folder first: TEMP only when it is the
    // user's own, else the documents folder, else the home folder.
    void bothExportsOfferTheSameFirstFolder()
    {
        const QString own = p->path("own-temp"), shared = p->path("tmp"), home = p->path("home"),
                      documents = p->path("home/Documents"), bare = p->path("bare");
        for (const QString& folder : {own, shared, documents, bare})
            QDir().mkpath(folder);
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (const QString& folder : {own, documents, bare})
            QFile::setPermissions(folder, ownerOnly);
        QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
        const struct {
            const char* what;
            QString temp, home, offered;
        } cases[] = {
            {"TEMP the user's own", own, home, own},
            {"TEMP others can change", shared, home, documents},
            {"no TEMP", QString(), home, documents},
            {"no TEMP, no documents folder", QString(), bare, bare},
        };
        w->lstProblems()->SetRow(2);
        const qint32 number = w->lstProblems()->Model().Number(1);
        for (const auto& c : cases) {
            const Environment environment(
                {{"TEMP", c.temp}, {"HOME", c.home}, {"XDG_CONFIG_HOME", c.home + "/.config"}});
            Settings().gstrTextDirectory.clear();
            QString bulk;
            whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
                bulk = d->txtDir->text();
                d->cmdCancel->click();
            });
            trigger("mnuSaveProblemsAsText");
            prompt->asked.clear();
            prompt->fileAnswers = {""};
            trigger("mnuSaveProblemAsText");
            QVERIFY2(prompt->asked.size() == 1, c.what);
            QCOMPARE(bulk, c.offered);
            QCOMPARE(prompt->asked[0].text, c.offered + QString("/QX%1.TXT").arg(number));
        }
        QVERIFY(prompt->errors.isEmpty());
    }

    void aCloseWhileTheReportsAreSavedEndsTheRunFirst()
    {
        // Another window keeps the program running.
        frmProblemList::NewProblemList(p->project);
        const QString folder = p->path("closing");
        QDir().mkpath(folder);
        QPointer<frmProblemList> list(w);
        whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
            d->txtDir->setText(folder);
            // Asked for while the files are written.
            QTimer::singleShot(0, list, [list] { list->close(); });
            d->cmdOK->click();
        });
        trigger("mnuSaveProblemsAsText");
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(list);
        // The user is told, while the window is still there, that not every file was written.
        const qint32 written = qint32(QDir(folder).entryList(QDir::Files).size());
        QVERIFY(written < 3);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, "18: " + Local::ResolveLocString(6607, {"$Written", QString::number(written),
                                                                              "$Total", "3", "$TextDir", folder}));
        QCOMPARE(prompt->asked[0].title, text(6605));
        // The reason given is the one that ended the run: the list filled
        // anew no longer ends it.
        QVERIFY(prompt->asked[0].text.contains(QStringLiteral("the list window was closed")));
        QVERIFY(!prompt->asked[0].text.contains(QStringLiteral("filled anew")));
        QTRY_VERIFY(!list);
    }

    // A folder typed that does not exist, two levels of it: Yes to the
    // question makes both, and every report listed gets its file there.
    void aNewNestedFolderIsMadeWhenTheUserAgrees()
    {
        const QString folder = p->path("new1/new2");
        QVERIFY(!QFileInfo::exists(p->path("new1")));
        prompt->msgBoxAnswers = {Vb::vbYes};
        whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
            d->txtDir->setText(folder);
            d->cmdOK->click();
        });
        trigger("mnuSaveProblemsAsText");
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(6604, {"$TextDir", folder}));
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"qx1.txt", "qx2.txt", "qx3.txt"}));
        for (qint32 n : {1, 2, 3})
            QCOMPARE(p->readFile(QStringLiteral("new1/new2/qx%1.txt").arg(n)).toLatin1(), expectedText(n));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        for (const QString& made : {p->path("new1"), folder})
            QCOMPARE(QFileInfo(made).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                     ownerOnly);
        QCOMPARE(Settings().gstrTextDirectory, folder);
    }

    // The list stays usable while the reports are saved: once the first
    // file is written it is sorted the other way, its query is run again to
    // one report, or a report is deleted from the project's database. Each
    // report listed when OK was pressed gets its file all the same, but the
    // one deleted from the database, which no server here can give: it is
    // named at the end as not in the local copy.
    void aListChangedDuringTheRunChangesNothingOfIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("sorted the other way") << "sort";
        QTest::newRow("its query run again") << "query";
        QTest::newRow("a report deleted") << "delete";
    }
    void aListChangedDuringTheRunChangesNothingOfIt()
    {
        QFETCH(QString, change);
        const QString folder = p->path("changed");
        QDir().mkpath(folder);
        const QList<qint32> listed = listedNumbers(w);
        QCOMPARE(listed.size(), 3);
        const qint32 deleted = listed.last();
        const QTimer* poll = changeDuringRun(w, *prompt, *p->project, change);
        whenShown<frmSaveProblemsAsText>(this, [&](frmSaveProblemsAsText* d) {
            d->txtDir->setText(folder);
            d->cmdOK->click();
        });
        trigger("mnuSaveProblemsAsText");
        QVERIFY(!poll->isActive());
        QVERIFY(prompt->errors.isEmpty());
        QStringList expected;
        for (const qint32 n : listed)
            if (change != u"delete" || n != deleted)
                expected << QStringLiteral("qx%1.txt").arg(n);
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        if (change == u"delete") {
            QCOMPARE(prompt->asked.size(), 1);
            QVERIFY2(prompt->asked[0].text.startsWith(
                         text(10772, {"$TextDir", folder, "$QxNumbers", QString::number(deleted)}) + "\r\n\r\n"),
                     qPrintable(prompt->asked[0].text));
            QCOMPARE(prompt->asked[0].title, text(6605));
        } else {
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        }
    }

    void reportsMenuFollowsTheFileAndThePrivileges()
    {
        p->writeFile("VANTRELDB/reports.cfg", "Weekly.rpt\r\n\r\nR&D.rpt\r\n");
        giveSetupPrivilege(true);
        IDLE().glngIdleSeconds = 50;
        emit w->menuNamed("mnuReports")->aboutToShow();
        QCOMPARE(IDLE().glngIdleSeconds, 0);
        QVERIFY(w->itemNamed("mnuManageReports")->isEnabled());
        auto* first = w->findChild<QAction*>("mnuReportSaved1");
        auto* second = w->findChild<QAction*>("mnuReportSaved2");
        QVERIFY(first->isVisible() && second->isVisible());
        QCOMPARE(second->text(), QString("R&&D"));
        QVERIFY(!w->findChild<QAction*>("mnuReportSaved3")->isVisible());

        // Without the Setup privilege, and offline, Manage Reports is off.
        giveSetupPrivilege(false);
        emit w->menuNamed("mnuReports")->aboutToShow();
        QVERIFY(!w->itemNamed("mnuManageReports")->isEnabled());
        giveSetupPrivilege(true);
        RunState().gstrConnectionState = "Offline";
        emit w->menuNamed("mnuReports")->aboutToShow();
        QVERIFY(!w->itemNamed("mnuManageReports")->isEnabled());

        // The transport busy: the update is asked to stop, the entries stay as they were.
        RunState().gstrConnectionState = "Connected";
        p->writeFile("VANTRELDB/reports.cfg", "Other.rpt\r\n");
        QVERIFY(InetComm::ReserveInet());
        emit w->menuNamed("mnuReports")->aboutToShow();
        QVERIFY(RunState().gblnStopUpdate);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(3143));
        QCOMPARE(first->text(), QString("Weekly"));
        QVERIFY(w->itemNamed("mnuManageReports")->isEnabled()); // by the system-wide privilege alone
        QVERIFY(prompt->errors.isEmpty());
    }

    // Names the menu does not offer are told to the error log once for each
    // list read, not again at every opening of the menu.
    void unsafeNamesAreLoggedOncePerList()
    {
        const QString log = Settings().gstrDatabaseHome + "/" + QString::fromLatin1(ErrorLog::LogFileName);
        const auto told = [&] {
            QFile f(log);
            if (!f.open(QIODevice::ReadOnly))
                return 0;
            const QString marker = text(4906, {"$Name", "\x01"}).section("\x01", 1).left(20);
            return int(QString::fromLatin1(f.readAll()).count(marker));
        };
        p->writeFile("VANTRELDB/reports.cfg", "Weekly.rpt\r\n..\\up.rpt\r\na:b.rpt\r\nx/y.rpt\r\n");
        for (int opening = 0; opening < 3; ++opening)
            emit w->menuNamed("mnuReports")->aboutToShow();
        QCOMPARE(told(), 3);
        QCOMPARE(w->findChild<QAction*>("mnuReportSaved1")->text(), QString("Weekly"));
        QVERIFY(!w->findChild<QAction*>("mnuReportSaved2")->isVisible());
        // Another list: told again, once.
        p->writeFile("VANTRELDB/reports.cfg", "Weekly.rpt\r\nMonthly.rpt\r\na:b.rpt\r\n");
        emit w->menuNamed("mnuReports")->aboutToShow();
        emit w->menuNamed("mnuReports")->aboutToShow();
        QCOMPARE(told(), 4);
        QVERIFY(prompt->errors.isEmpty());
    }

    void runningAReportStartsTheRunner()
    {
        RunState().gstrConnectionState = "Offline";
        p->writeFile("VANTRELDB/reports.cfg", "Open items.rpt\r\n");
        const QString runner = p->path(CustomReport::ReportRunnerProgram);
        p->writeFile(CustomReport::ReportRunnerProgram, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
        QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        emit w->menuNamed("mnuReports")->aboutToShow();
        w->findChild<QAction*>("mnuReportSaved1")->trigger();
        QVERIFY(prompt->errors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(p->path("args.txt")).size() > 0, 30000);
        QThread::msleep(50);
        QCOMPARE(p->readFile("args.txt").trimmed(),
                 "/i " + QDir::cleanPath(p->path("VANTERM.INI")) + " project=Demo Project report=Open items.rpt");

        // Without it: where it was looked for.
        QVERIFY(QFile::remove(runner));
        w->findChild<QAction*>("mnuReportSaved1")->trigger();
        QCOMPARE(prompt->asked.last().text, Local::ResolveLocString(5523, {"$Filename", "\"" + runner + "\""}));
        QCOMPARE(prompt->asked.last().title, Local::ResolveLocString(5378));
    }
};

QTEST_MAIN(ListTextReportsTest)
#include "qtest_list_text_reports.moc"
