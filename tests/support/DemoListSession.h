#pragma once

#include "core/Globals.h"
#include "core/ProgramState.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// A stand-in server for a whole test file and, for each test, a client started
// on it with fresh cache and program folders and the list window of project
// DEMO open. A QtTest class derives from it after QObject and calls
// startServer()/stopServer() from initTestCase()/cleanupTestCase() and
// start()/stop() from init()/cleanup(); a file whose set-up differs calls the
// parts it needs. Prompt is the prompt class the tests script. It also holds
// what tests of report windows opened from that list share: the server's copy
// of a report, storing one there, the list's commands, the open report windows
// and who holds a report's lock.
template <class Prompt = ScriptedPrompt>
class DemoListSession {
protected:
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<QTemporaryDir> cache;
    std::unique_ptr<QTemporaryDir> program;
    std::unique_ptr<Prompt> prompt;
    frmProblemList* w = nullptr;

    void startServer(const ServerProcess::Options& options)
    {
        server = std::make_unique<ServerProcess>(options);
        server->start();
    }

    void stopServer() { server.reset(); }

    // A fresh program state, then the client connected as start-up connects
    // it; true when DEMO's list window is open with rows and nothing was
    // shown as an error. What was asked on the way is forgotten.
    bool start()
    {
        ProgramState::Reset();
        startClient();
        return openDemoList();
    }

    // start(), with no custom field of DEMO required, so that a save needs
    // nothing but what the test changes.
    bool startWithNothingRequired()
    {
        if (!start())
            return false;
        for (const auto& field : project().CustomFields)
            field->EntryRequired = 0;
        return true;
    }

    // Fresh folders and prompt and the client connected, no project open.
    // The program folder's name follows the template when one is given.
    void startClient(const QString& programFolderTemplate = {})
    {
        if (server->running())
            server->clearFaults();
        cache = std::make_unique<QTemporaryDir>();
        program = programFolderTemplate.isEmpty() ? std::make_unique<QTemporaryDir>()
                                                  : std::make_unique<QTemporaryDir>(programFolderTemplate);
        prompt = std::make_unique<Prompt>();
        serverlist::startClient(*server, cache->path(), program->path());
    }

    // Opens DEMO; true when its list window is the only window, has rows and
    // nothing was shown as an error.
    bool openDemoList()
    {
        [this] {
            serverlist::openDemo();
            QCOMPARE(FORMS().gcolForms.Count(), 1);
            w = serverlist::firstListWindow();
            QVERIFY(w);
            QVERIFY(w->lstProblems()->Model().RowCount() > 0);
            QVERIFY(prompt->errors.isEmpty());
            prompt->asked.clear();
        }();
        return !QTest::currentTestFailed();
    }

    // Report windows still editing give their locks back for the next test;
    // then every window goes, the faults are cleared and the program state is
    // reset.
    void stop()
    {
        if (server->running())
            for (frmProblemReport* r : reportWindows())
                if (r->LockedQxNumber() != 0)
                    server->get("UnlockDbFile", {{"filename", "DEMO\\" + QString::number(r->LockedQxNumber())}});
        serverlist::deleteAllWindows();
        w = nullptr;
        if (server->running())
            server->clearFaults();
        prompt.reset();
        ProgramState::Reset();
    }

    clsProjectConfiguration& project() { return *w->ProjectConfiguration(); }

    static QList<frmProblemReport*> reportWindows()
    {
        QList<frmProblemReport*> found;
        for (IMainWindow* f : FORMS().gcolForms)
            if (auto* r = dynamic_cast<frmProblemReport*>(f))
                found << r;
        return found;
    }

    static frmProblemReport* onlyReportWindow()
    {
        const auto windows = reportWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    // The list's command of a transaction, by its code.
    void runFromList(qint16 code)
    {
        using Handler = void (frmProblemList::*)();
        static const Handler handlers[] = {nullptr,
                                           &frmProblemList::mnuNew_Click,
                                           &frmProblemList::mnuAssign_Click,
                                           &frmProblemList::mnuInvestigate_Click,
                                           &frmProblemList::mnuResolve_Click,
                                           &frmProblemList::mnuFail_Click,
                                           &frmProblemList::mnuVerify_Click,
                                           &frmProblemList::mnuPostpone_Click,
                                           &frmProblemList::mnuClose_Click,
                                           &frmProblemList::mnuModify_Click,
                                           &frmProblemList::mnuAppend_Click};
        (w->*handlers[code])();
    }

    // The server's copy of a DEMO report.
    std::shared_ptr<clsProblemReport> serverReport(qint32 number) const
    {
        const auto reply = server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"},
                                                                {"ProblemList", QString::number(number) + ";"}});
        const auto reports = QXFILE::ImportReportList(reply.text());
        return reports.empty() ? nullptr : reports.front();
    }

    // Stores a changed report on the server as a save would, without the client.
    void storeOnServer(qint32 number, const std::function<void(clsProblemReport&)>& change,
                       const QString& user = QStringLiteral("admin"))
    {
        auto report = serverReport(number);
        QVERIFY(report);
        change(*report);
        const QString path = program->filePath(QStringLiteral("upload.qxx"));
        QXFILE::WriteQxFileXML(path, *report);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString name = "DEMO\\" + QString::number(number) + ".qxx";
        QCOMPARE(server->post("PutFile", {{"filename", name}}, "A" + f.readAll()).text(), QStringLiteral("success"));
        const QString reply =
            server->get("SaveProblemReport", {{"filename", name}, {"user", user}, {"transaction", "9"}}).text();
        QVERIFY2(reply.startsWith(u'#'), qPrintable(reply));
    }

    // Who holds the lock of DEMO's report on the server: "" when nobody.
    QString lockHolder(qint32 number) const { return lockHolder("DEMO\\" + QString::number(number)); }

    // Who holds a lock on the server, by its name: "" when nobody.
    QString lockHolder(const QString& name) const
    {
        const QString reply = server->get("LockDbFile", {{"filename", name}, {"user", "probe"}}).text();
        if (reply == u"success") {
            server->get("UnlockDbFile", {{"filename", name}});
            return {};
        }
        return reply;
    }
};
