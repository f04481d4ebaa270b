// Saving a report through the stand-in server on loopback: a new report and
// each workflow action read back from the server and from the cache, the
// closing and assignment rules, every fault at every request of a save with
// what the user is told matching what the server holds, another user's lock,
// the server's refusals, and attachments.
#include "ScriptedPrompt.h"
#include "cache/JetSql.h"
#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "model/ClientSubs_Forms.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/report/ClientSubs_Templates.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "output/CustomReport.h"
#include "startup/InetTransfer.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/OwedWork.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/DelayedRequest.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/list/rules/ProblemListRows.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmInsertHyperlink.h"
#include "ui/report/frmProblemReport.h"
#include "ui/report/rules/ReportFieldLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QToolBar>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace S = StatusCodes;
namespace T = TransactionCodes;

using Internals = ReportWindowInternals;

class ReportSaveTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<QTemporaryDir> work; // the server's request log

    QString logPath() const { return work->path() + "/requests.log"; }

    qint32 serverLastNumber() { return server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt(); }

    std::shared_ptr<clsProblemReport> cachedReport(qint32 number)
    {
        clsProjectDB db;
        db.OpenDb(project().MdbPathname(), dbReadShared);
        auto report = db.GetQxData(number, project());
        db.CloseDb();
        return report;
    }

    // The stored checksums of one report, on the server and in the cache.
    QString serverChecksum(qint32 number)
    {
        return server
            ->get("GetChecksums",
                  {{"project", "DEMO"}, {"firstqx", QString::number(number)}, {"groupsize", "1"}, {"groups", "1"}})
            .text();
    }
    QString cachedChecksum(qint32 number)
    {
        clsProjectDB db;
        db.OpenDb(project().MdbPathname(), dbReadShared);
        const QString sum = db.GetGroupChecksums(number, 1, 1);
        db.CloseDb();
        return sum;
    }

    bool inEditMode(frmProblemReport* r) const
    {
        return r && r->isVisible() && r->tlbEdit->isVisibleTo(r) && !Internals::mblnViewMode(*r);
    }

    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
    }

    // A report on the server in a given status, with admin in every role.
    void setOnServer(qint32 number, qint16 status)
    {
        storeOnServer(number, [&](clsProblemReport& r) {
            r.Status = status;
            r.Investigator = r.Resolver = r.Verifier = QStringLiteral("admin");
        });
    }

    // Starts an action from the list on a report and returns its window in edit mode.
    frmProblemReport* startAction(qint16 code, qint32 number)
    {
        select(number);
        runFromList(code);
        frmProblemReport* r = onlyReportWindow();
        return inEditMode(r) ? r : nullptr;
    }

    frmProblemReport* originate(const QString& title)
    {
        w->mnuNew_Click();
        frmProblemReport* r = onlyReportWindow();
        if (!inEditMode(r))
            return nullptr;
        r->txtTitle->setText(title);
        r->cmbPriority->setListIndex(1);
        return r;
    }

    void typeDetails(frmProblemReport* r, const QString& more)
    {
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        r->txtInfo->setSelText(more);
    }

    // Writes the file, then attaches it at the details' end under the
    // stored name given, as the window's attach command leaves it.
    void attachAtEnd(frmProblemReport* r, const QString& path, const QString& storedName, const QByteArray& content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QString name = UTIL::FilenameFromPath(path);
        auto attachment = std::make_shared<clsAttachment>();
        attachment->setDisplayName(name);
        attachment->setFilename(storedName);
        attachment->setFilePathname(path);
        attachment->setStart(r->txtInfo->Text().size());
        typeDetails(r, name);
        r->mcolAttachments().Add(attachment);
    }

    // Clicks Save; true when the window closed.
    bool save(frmProblemReport* r)
    {
        QPointer<frmProblemReport> alive(r);
        r->cmdSave_Click();
        serverlist::deleteClosed();
        return !alive || !reportWindows().contains(r);
    }

    // Runs what is given once while the window's save waits on the server
    // (it holds the transport), and records what the window offered then.
    struct DuringSave {
        bool ran = false;
        bool saveOffered = true;
        bool cancelOffered = true;
    };
    void whileSaving(frmProblemReport* r, DuringSave& seen, std::function<void()> act)
    {
        auto* poll = new QTimer(r);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, r, [r, poll, &seen, act] {
            if (seen.ran || !r->SaveRunning() || !InetComm::InetInUse())
                return;
            seen.ran = true;
            poll->stop();
            seen.saveOffered = r->cmdSaveButton->isEnabled();
            seen.cancelOffered = r->cmdCancel->isEnabled();
            act();
        });
        poll->start();
    }

    // Another computer saving as a client saves, by default the same user's:
    // the upload's lock, then the upload under its name.
    void otherUpload(const QString& name, clsProblemReport report, const QString& user = QStringLiteral("admin"))
    {
        QCOMPARE(server->get("LockDbFile", {{"filename", name}, {"user", user}}).text(), QStringLiteral("success"));
        const QString path = program->filePath(QStringLiteral("other.qxx"));
        QXFILE::WriteQxFileXML(path, report);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(server->post("PutFile", {{"filename", name}}, "A" + f.readAll()).text(), QStringLiteral("success"));
    }

    // ... then its save request, and its lock given back.
    QString otherSaveRequest(const QString& name, qint16 code, const QString& user = QStringLiteral("admin"))
    {
        const QString reply =
            server->get("SaveProblemReport", {{"filename", name}, {"user", user}, {"transaction", QString::number(code)}})
                .text();
        server->get("UnlockDbFile", {{"filename", name}});
        return reply;
    }

    // Runs what is given once while a command waits on the server, after
    // the server has answered a request whose logged line holds the texts.
    void onceAnswered(QObject* owner, const QStringList& what, bool& ran, std::function<void()> act)
    {
        serverlist::onceAnswered(*server, logPath(), owner, what, ran, std::move(act));
    }

    // Runs what is given once the window's save request has gone out (the
    // first request started after the upload, whose end clears the save's
    // status text) and the server has had a moment to take it in.
    void onceSaveRequestSent(frmProblemReport* r, bool& ran, std::function<void()> act)
    {
        const qsizetype from = prompt->statusTexts.size();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&InetComm::Inet(), &InetTransfer::StateChanged, r, [=, this, &ran](int state) {
            if (ran || state != InetTransfer::icRequesting)
                return;
            const QStringList shown = prompt->statusTexts.mid(from);
            const qsizetype saving = shown.indexOf(text(9926));
            if (saving < 0 || shown.indexOf(QString(), saving) < 0)
                return;
            ran = true;
            disconnect(*connection);
            // The window waits for its answer only once this returns.
            QTest::qWait(100);
            act();
        });
    }

    // Presses the window's Save button; true when the window closed.
    bool pressSave(frmProblemReport* r)
    {
        QPointer<frmProblemReport> alive(r);
        r->show();
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        serverlist::deleteClosed();
        return !alive || !reportWindows().contains(r);
    }

    qsizetype askedText(const QString& wanted) const
    {
        return std::count_if(prompt->asked.begin(), prompt->asked.end(), [&](const auto& a) { return a.text == wanted; });
    }

    const ScriptedPrompt::Asked* askedWithTitle(const QString& title) const
    {
        for (const auto& a : prompt->asked)
            if (a.title == title)
                return &a;
        return nullptr;
    }

    qsizetype count(const QString& haystack, const QString& needle) { return haystack.count(needle); }

    // The server and the cache hold the same report.
    void expectInStep(qint32 number)
    {
        const auto there = serverReport(number);
        const auto here = cachedReport(number);
        QVERIFY(there);
        QVERIFY2(here, "the report is in the project database");
        QCOMPARE(here->Status, there->Status);
        QCOMPARE(here->Transactions.Count(), there->Transactions.Count());
        QCOMPARE(here->Details.right(120), there->Details.right(120));
        QCOMPARE(here->Details, there->Details);
        QCOMPARE(cachedChecksum(number), serverChecksum(number));
    }

    void expectFree(qint32 number)
    {
        QVERIFY(!InetComm::InetInUse());
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        Mutex::MutexUnlock(project().MdbPathname());
        if (number)
            QCOMPARE(lockHolder(number), QString());
    }

private slots:
    void initTestCase()
    {
        work = std::make_unique<QTemporaryDir>();
        ServerProcess::Options options;
        options.reports = 12;
        options.serveArgs = {"--log", logPath()};
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        if (!start())
            return;
        // Custom fields that need an entry are tested headless.
        for (const auto& field : project().CustomFields)
            field->EntryRequired = 0;
        project().WhenToClose = 6;
        project().WhenToAssign = 1;
    }

    void cleanup()
    {
        if (!server->running())
            server->start();
        stop();
    }

    // A new report goes through origination, assignment, resolution,
    // verification and closing; after each save the server and the cache
    // hold the same report and the list shows its row.
    void originateAndWorkItThrough()
    {
        project().WhenToClose = 8;
        const qint32 before = serverLastNumber();
        frmProblemReport* r = originate(QStringLiteral("Printer jams on duplex"));
        QVERIFY(r);
        typeDetails(r, QStringLiteral("Every second page.\r\n\r\n"));
        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const qint32 number = serverLastNumber();
        QCOMPARE(number, before + 1);
        auto saved = serverReport(number);
        QVERIFY(saved);
        QCOMPARE(saved->Title, QStringLiteral("Printer jams on duplex"));
        QCOMPARE(saved->Status, S::New);
        QCOMPARE(saved->Transactions.Count(), 1);
        // Trailing line breaks are not stored.
        QVERIFY(saved->Details.endsWith(QStringLiteral("Every second page.")));
        expectInStep(number);
        // The new row is the list's current row.
        QCOMPARE(w->lstProblems()->Model().Number(w->lstProblems()->Row() - 1), number);
        expectFree(number);

        const struct {
            qint16 code;
            qint16 status;
        } steps[] = {{T::Assign, S::Assigned},     {T::Investigate, S::Investigated}, {T::Resolve, S::Resolved},
                     {T::Verify, S::Verified},     {T::Close, S::Closed}};
        for (const auto& step : steps) {
            prompt->asked.clear();
            r = startAction(step.code, number);
            QVERIFY2(r, qPrintable(QString::number(step.code)));
            if (step.code == T::Assign) {
                r->cmbInvestigator->setCurrentText(QStringLiteral("admin"));
                r->cmbResolver->setCurrentText(QStringLiteral("admin"));
                r->cmbVerifier->setCurrentText(QStringLiteral("admin"));
            }
            typeDetails(r, QStringLiteral("Step %1 done.").arg(step.code));
            QVERIFY2(save(r), qPrintable(QString::number(step.code)));
            QVERIFY(prompt->errors.isEmpty());
            saved = serverReport(number);
            QCOMPARE(saved->Status, step.status);
            QCOMPARE(saved->Transactions.Item(saved->Transactions.Count())->Transaction.toInt(), qint32(step.code));
            QVERIFY(saved->Details.contains(QStringLiteral("Step %1 done.").arg(step.code)));
            expectInStep(number);
            // A committed save sends no unlock: the server ends the lock with the commit.
            expectFree(number);
        }
        QCOMPARE(serverReport(number)->Transactions.Count(), 6);
        QCOMPARE(serverLastNumber(), number);
    }

    // Closing on resolve and verify, by the project's options; the Close
    // template is appended to what is saved, once, also when the first try
    // failed.
    void closingRules_data()
    {
        QTest::addColumn<int>("whenToClose");
        QTest::addColumn<int>("promptBeforeClose");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("resolve closes at once") << 4 << 0 << int(T::Resolve) << 0 << int(S::Closed);
        QTest::newRow("resolve asks, Yes") << 4 << 1 << int(T::Resolve) << int(Vb::vbYes) << int(S::Closed);
        QTest::newRow("resolve asks, No") << 4 << 1 << int(T::Resolve) << int(Vb::vbNo) << int(S::Resolved);
        QTest::newRow("verify closes, close at resolve") << 4 << 0 << int(T::Verify) << 0 << int(S::Closed);
        QTest::newRow("verify closes, close at verify") << 6 << 0 << int(T::Verify) << 0 << int(S::Closed);
        QTest::newRow("resolve, close at verify") << 6 << 0 << int(T::Resolve) << 0 << int(S::Resolved);
        QTest::newRow("close step of its own: resolve") << 8 << 0 << int(T::Resolve) << 0 << int(S::Resolved);
        QTest::newRow("close step of its own: verify") << 8 << 0 << int(T::Verify) << 0 << int(S::Verified);
    }

    void closingRules()
    {
        QFETCH(int, whenToClose);
        QFETCH(int, promptBeforeClose);
        QFETCH(int, action);
        QFETCH(int, answer);
        QFETCH(int, status);
        const qint32 number = 3;
        setOnServer(number, action == T::Resolve ? S::Investigated : S::Resolved);
        project().WhenToClose = qint16(whenToClose);
        project().PromptBeforeClose = qint16(promptBeforeClose);
        qint32 protectedCount = 0;
        const QString closing = ClientSubs::ExpandTemplate(T::Close, project(), protectedCount).trimmed();
        QVERIFY(!closing.isEmpty());
        const qsizetype closedBefore = count(serverReport(number)->Details, closing);
        frmProblemReport* r = startAction(qint16(action), number);
        QVERIFY(r);
        prompt->asked.clear();
        if (answer)
            prompt->msgBoxAnswers.push_back(answer);
        // The first try gets no answer; nothing was committed, so the window stays.
        server->injectFault("function=SaveProblemReport&kind=empty&count=1");
        QVERIFY(!save(r));
        QVERIFY(inEditMode(r));
        QVERIFY(r->cmdSaveButton->isEnabled());
        QCOMPARE(r->LockedQxNumber(), number);
        QCOMPARE(serverReport(number)->Status, qint16(action == T::Resolve ? S::Investigated : S::Resolved));
        // The window shows what the user left.
        QVERIFY(r->cmbStatus->Text() != text(4509) || status != S::Closed);
        if (answer)
            prompt->msgBoxAnswers.push_back(answer);
        QVERIFY(save(r));
        const auto saved = serverReport(number);
        QCOMPARE(saved->Status, qint16(status));
        QCOMPARE(count(saved->Details, closing), closedBefore + (status == S::Closed ? 1 : 0));
        const bool asked = askedWithTitle(text(5551)) != nullptr;
        QCOMPARE(asked, promptBeforeClose != 0 && answer != 0);
        expectInStep(number);
    }

    // Assignment at origination: a resolver (and a verifier, unless reports
    // close at resolution) makes a new report Assigned.
    void assignAtOrigination_data()
    {
        QTest::addColumn<int>("whenToClose");
        QTest::addColumn<QString>("resolver");
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<int>("status");
        QTest::newRow("resolver and verifier") << 6 << "admin" << "alice" << int(S::Assigned);
        QTest::newRow("close at resolve, no verifier") << 4 << "admin" << "" << int(S::Assigned);
        QTest::newRow("no resolver") << 6 << "" << "" << int(S::New);
    }

    void assignAtOrigination()
    {
        QFETCH(int, whenToClose);
        QFETCH(QString, resolver);
        QFETCH(QString, verifier);
        QFETCH(int, status);
        project().WhenToAssign = 3;
        project().WhenToClose = qint16(whenToClose);
        frmProblemReport* r = originate(QStringLiteral("Assigned when made"));
        QVERIFY(r);
        r->cmbResolver->setCurrentText(resolver);
        r->cmbVerifier->setCurrentText(verifier);
        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const qint32 number = serverLastNumber();
        QCOMPARE(serverReport(number)->Status, qint16(status));
        expectInStep(number);
    }

    // A resolver named and no verifier: the checks move the focus to the
    // verifier's box, which proposes no name then; "go on without" answered
    // Yes saves none, No and the required verifier leave the box empty.
    void noVerifierIsNoneSaved_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("saved");
        QTest::newRow("new report, go on without: Yes") << int(T::Originate) << int(Vb::vbYes) << 5546 << true;
        QTest::newRow("new report, go on without: No") << int(T::Originate) << int(Vb::vbNo) << 5546 << false;
        QTest::newRow("assigned, a verifier required") << int(T::Assign) << int(Vb::vbOK) << 5594 << false;
    }

    void noVerifierIsNoneSaved()
    {
        QFETCH(int, code);
        QFETCH(int, answer);
        QFETCH(int, message);
        QFETCH(bool, saved);
        project().WhenToAssign = 3;
        project().WhenToClose = 8;
        if (code == T::Assign)
            setOnServer(5, S::New);
        const qint32 before = serverLastNumber();
        frmProblemReport* r = code == T::Originate ? originate(QStringLiteral("Nobody verifies")) : startAction(T::Assign, 5);
        QVERIFY(r);
        r->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r));
        r->cmbInvestigator->setCurrentText(QStringLiteral("admin"));
        r->cmbResolver->setCurrentText(QStringLiteral("alice"));
        r->cmbVerifier->setCurrentText(QString());
        r->txtTitle->setFocus();
        QVERIFY(r->txtOriginator->text() != QString());
        prompt->asked.clear();
        prompt->msgBoxAnswers.push_back(answer);
        QCOMPARE(save(r), saved);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked[0].text, text(message));
        if (saved) {
            const qint32 number = serverLastNumber();
            QCOMPARE(number, before + 1);
            const auto report = serverReport(number);
            QCOMPARE(report->Verifier, QString());
            QCOMPARE(report->Resolver, QStringLiteral("alice"));
            QCOMPARE(report->Status, S::New);
            return;
        }
        QCOMPARE(serverLastNumber(), before);
        QVERIFY(inEditMode(r));
        QCOMPARE(r->cmbVerifier->Text(), QString());
        // Chosen by the user afterwards, the box proposes the originator as ever.
        r->cmbResolver->setFocus();
        r->cmbVerifier->setFocus();
        QCOMPARE(r->cmbVerifier->Text(), r->txtOriginator->text());
    }

    // A required restricted subchoice whose parent the user changed without
    // visiting it: the save asks for its entry, and nothing is saved.
    void aRequiredSubchoiceOfAChangedParentNeedsAnEntry()
    {
        auto area = fixtures::field(QStringLiteral("Area"), FieldTypes::SubchoiceRestricted, QStringLiteral("7A"), 0,
                                    QStringLiteral("Area"));
        area->ParentField = QStringLiteral("Component");
        area->EntryRequired = 1;
        area->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        area->Subchoices.Add(fixtures::list({QStringLiteral("Preview"), QStringLiteral("Paper")}), QStringLiteral("Printing"));
        fixtures::add(project(), area);
        project().RebuildActiveCustomFields();
        const qint32 number = 5;
        storeOnServer(number, [](clsProblemReport& r) {
            r.Status = S::New;
            r.Investigator = r.Resolver = r.Verifier = QStringLiteral("admin");
            auto setting = std::make_shared<clsCustomFieldSetting>();
            setting->Name = QStringLiteral("Component");
            setting->Value = QStringLiteral("Query builder");
            if (auto* found = r.Fields.find(setting->Name))
                *found = setting;
            else
                r.Fields.Add(setting, setting->Name);
        });
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = startAction(T::Assign, number);
        QVERIFY(r);
        const size_t parentSlot = size_t(ReportFieldLayout::TextComboIndex(QStringLiteral("1")));
        const size_t areaSlot = size_t(ReportFieldLayout::TextComboIndex(QStringLiteral("7A")));
        QCOMPARE(r->cmbField[parentSlot]->Text(), QStringLiteral("Query builder"));
        r->cmbField[parentSlot]->setCurrentText(QStringLiteral("Printing"));
        QCOMPARE(r->cmbField[parentSlot]->Text(), QStringLiteral("Printing"));
        QCOMPARE(r->cmbField[areaSlot]->Text(), QString());
        prompt->asked.clear();
        QVERIFY(!save(r));
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5541, {QStringLiteral("$FieldLabel"), QStringLiteral("Area")}));
        QVERIFY(inEditMode(r));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
    }

    // Each fault at each request of a save: what the user is told matches
    // what the server holds, and a report is never saved twice.
    void faults_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("told");
        QTest::newRow("upload dropped") << "function=PutFile&kind=drop" << false << true;
        QTest::newRow("upload chunk dropped") << "function=AppendToFile&kind=drop" << false << true;
        QTest::newRow("size check wrong") << "function=GetFileSize&kind=reply&arg=1&after=1" << false << true;
        QTest::newRow("save not carried out, empty") << "function=SaveProblemReport&kind=empty" << false << true;
        QTest::newRow("save not carried out, dropped") << "function=SaveProblemReport&kind=drop" << false << true;
        // The server answered, with a page that is no transaction: shown as it came.
        QTest::newRow("save not carried out, web error") << "function=SaveProblemReport&kind=html" << false << false;
        QTest::newRow("save not carried out, answer unreadable")
            << "function=SaveProblemReport&kind=reply&arg=Service%20Unavailable" << false << false;
        QTest::newRow("save carried out, answer empty")
            << "function=SaveProblemReport&kind=empty&when=after" << true << false;
        QTest::newRow("save carried out, answer dropped")
            << "function=SaveProblemReport&kind=drop&when=after" << true << false;
        QTest::newRow("save carried out, answer cut")
            << "function=SaveProblemReport&kind=short&arg=5&when=after" << true << false;
        QTest::newRow("save carried out, web error")
            << "function=SaveProblemReport&kind=html&when=after" << true << false;
        // An error that came after the commit: found on the server, not told as not saved.
        QTest::newRow("save carried out, error answer")
            << "function=SaveProblemReport&kind=error&arg=5%20Injected%20fault&when=after" << true << false;
        QTest::newRow("save carried out, refused as missing")
            << "function=SaveProblemReport&kind=error&arg=9013%20The%20upload%20file%20is%20missing.&when=after" << true
            << false;
    }

    void faults()
    {
        QFETCH(QString, rule);
        QFETCH(bool, committed);
        QFETCH(bool, told);
        for (const bool isNew : {false, true}) {
            prompt->asked.clear();
            prompt->errors.clear();
            const qint32 lastBefore = serverLastNumber();
            const qint32 number = isNew ? 0 : 4;
            qint32 historyBefore = 0;
            frmProblemReport* r = nullptr;
            if (isNew) {
                r = originate(QStringLiteral("Fault %1").arg(rule));
            } else {
                setOnServer(number, S::Assigned);
                historyBefore = serverReport(number)->Transactions.Count();
                r = startAction(T::Modify, number);
            }
            QVERIFY(r);
            // More than one chunk, so that the appends are reached.
            typeDetails(r, QString(12000, u'x'));
            server->injectFault(rule + "&count=1");
            const bool closed = save(r);
            QCOMPARE(closed, committed);
            const qint32 savedNumber = isNew ? lastBefore + 1 : number;
            if (committed) {
                // Found on the server: saved once, the window closed as saved.
                QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
                QCOMPARE(serverReport(savedNumber)->Transactions.Count(), historyBefore + 1);
                QVERIFY(prompt->errors.isEmpty());
                expectInStep(savedNumber);
                expectFree(isNew ? 0 : number);
                continue;
            }
            // Nothing saved: the edit goes on, the lock held, Save enabled.
            QVERIFY(inEditMode(r));
            QVERIFY(r->cmdSaveButton->isEnabled());
            QCOMPARE(serverLastNumber(), lastBefore);
            if (!isNew) {
                QCOMPARE(serverReport(number)->Transactions.Count(), historyBefore);
                QCOMPARE(r->LockedQxNumber(), number);
                QVERIFY(lockHolder(number).contains(QStringLiteral("admin")));
            }
            // A server that did not answer is told as such; anything else
            // in the error window of the Save button.
            if (told) {
                QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
                QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(),
                                    [](const auto& a) { return a.text == text(10004); }));
            } else {
                QCOMPARE(prompt->errors.size(), 1);
                QCOMPARE(prompt->errors[0].title, text(5551));
                QVERIFY(prompt->errors[0].source.startsWith(QStringLiteral("frmProbRpt:cmdSave_Click ")));
                // The server is there: no notice, the connection stays, and
                // the user sees what it answered.
                QVERIFY(std::none_of(prompt->asked.begin(), prompt->asked.end(),
                                     [](const auto& a) { return a.text == text(10004) || a.text == text(10005); }));
                QCOMPARE(RunState().gstrConnectionState, QString(ConnectionStates::Connected));
                QVERIFY2(prompt->errors[0].description.contains(QStringLiteral("Service Unavailable"))
                             || prompt->errors[0].description.contains(QStringLiteral("Internal Server Error")),
                         qPrintable(prompt->errors[0].description));
                // Whether it was saved is not known, and the user is told so.
                QVERIFY(prompt->errors[0].description.startsWith(text(9954, {QStringLiteral("$Answer"), QString()})));
                // The lost-save look-up is kept for the next Save.
                QVERIFY(r->UnansweredSave().Pending);
            }
            QVERIFY(r->txtInfo->Text().endsWith(QString(12000, u'x')));
            // The same Save again goes through, once.
            RunState().gstrConnectionState = ConnectionStates::Connected;
            prompt->asked.clear();
            prompt->errors.clear();
            QVERIFY(save(r));
            QVERIFY(prompt->errors.isEmpty());
            QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
            QCOMPARE(serverReport(savedNumber)->Transactions.Count(), historyBefore + 1);
            expectInStep(savedNumber);
            expectFree(isNew ? 0 : number);
        }
    }

    // The server refused the save (it was not carried out), and the look
    // for it on the server that comes before "not saved" fails: whether it
    // was saved is not known, and the user is told so; the next Save looks
    // again and stores it once.
    void anErrorAnswerWhoseSaveCannotBeLookedForIsToldAsUnknown()
    {
        for (const bool isNew : {false, true}) {
            prompt->asked.clear();
            prompt->errors.clear();
            const qint32 lastBefore = serverLastNumber();
            const qint32 number = isNew ? 0 : 6;
            qint32 historyBefore = 0;
            frmProblemReport* r = nullptr;
            if (isNew) {
                r = originate(QStringLiteral("Refused, then looked for"));
            } else {
                setOnServer(number, S::Assigned);
                historyBefore = serverReport(number)->Transactions.Count();
                r = startAction(T::Append, number);
            }
            QVERIFY(r);
            typeDetails(r, QStringLiteral(" LOOKED-FOR"));
            server->injectFault("function=SaveProblemReport&kind=error&arg=9012%20Locked%20for%20now.&count=1");
            // The look: a new report's among the numbers given out since its
            // upload, a report's by its copy.
            server->injectFault(isNew ? "function=GetLastQxNumber&kind=error&after=1&count=1"
                                      : "function=GetProblemReportsXml&kind=error&count=1");
            QVERIFY(!save(r));
            QCOMPARE(prompt->errors.size(), 1);
            QVERIFY2(prompt->errors[0].description.startsWith(text(10240, {QStringLiteral("$Answer"), QString()})),
                     qPrintable(prompt->errors[0].description));
            QVERIFY(prompt->errors[0].description.endsWith(QStringLiteral("Locked for now.")));
            QVERIFY(inEditMode(r));
            QVERIFY(r->cmdSaveButton->isEnabled());
            QVERIFY(r->UnansweredSave().Pending);
            if (!isNew)
                QCOMPARE(r->LockedQxNumber(), number);

            prompt->errors.clear();
            QVERIFY(save(r));
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            const qint32 savedNumber = isNew ? lastBefore + 1 : number;
            QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
            QCOMPARE(serverReport(savedNumber)->Transactions.Count(), historyBefore + 1);
            QCOMPARE(count(serverReport(savedNumber)->Details, QStringLiteral("LOOKED-FOR")), 1);
            expectInStep(savedNumber);
            expectFree(isNew ? 0 : number);
        }
    }

    // A save whose request was lost leaves its upload on the server. The next
    // Save, changed to the same length, has its upload dropped or not
    // answered: the earlier upload is not saved in its place, the window
    // stays open, and the Save after that stores what the user sees.
    void aStaleUploadOfTheSameLengthIsNotSaved_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint32>("number");
        QTest::newRow("upload dropped") << "drop" << 8;
        QTest::newRow("upload not answered") << "empty" << 10;
    }
    void aStaleUploadOfTheSameLengthIsNotSaved()
    {
        QFETCH(QString, kind);
        QFETCH(qint32, number);
        setOnServer(number, S::Assigned);
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" MARK-AAAA"));
        server->injectFault("function=SaveProblemReport&kind=drop&count=1");
        QVERIFY(!save(r));
        QVERIFY(inEditMode(r));
        QFile stale(server->dataPath(QStringLiteral("DEMO\\%1.qxx").arg(number)));
        QVERIFY(stale.open(QIODevice::ReadOnly));
        QVERIFY(stale.readAll().contains("MARK-AAAA"));
        const qint64 chunks = (stale.size() + 10239) / 10240;
        stale.close();

        r->txtInfo->setSelStart(r->txtInfo->Text().size() - 4);
        r->txtInfo->setSelLength(4);
        r->txtInfo->setSelText(QStringLiteral("BBBB"));
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral(" MARK-BBBB")));
        RunState().gstrConnectionState = ConnectionStates::Connected;
        prompt->asked.clear();
        prompt->errors.clear();
        // The last chunk of the upload.
        server->injectFault(chunks == 1 ? "function=PutFile&kind=" + kind + "&count=1"
                                        : QStringLiteral("function=AppendToFile&kind=%1&after=%2&count=1").arg(kind).arg(chunks - 2));
        QVERIFY(!save(r));
        QVERIFY(inEditMode(r));
        QVERIFY(r->cmdSaveButton->isEnabled());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(), [](const auto& a) { return a.text == text(10004); }));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QVERIFY(!serverReport(number)->Details.contains(QStringLiteral("MARK-")));

        RunState().gstrConnectionState = ConnectionStates::Connected;
        prompt->asked.clear();
        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 1);
        QVERIFY(saved->Details.contains(QStringLiteral(" MARK-BBBB")));
        QVERIFY(!saved->Details.contains(QStringLiteral("MARK-AAAA")));
        expectInStep(number);
        expectFree(number);
    }

    // A save whose answer was lost and whose server copy could not be looked
    // at either stays open; the next Save finds it saved and sends nothing again.
    void lostAnswerFoundAtTheNextSave()
    {
        const qint32 lastBefore = serverLastNumber();
        frmProblemReport* r = originate(QStringLiteral("Answer lost"));
        QVERIFY(r);
        server->injectFault("function=SaveProblemReport&kind=drop&when=after&count=1");
        server->injectFault("function=GetProblemReportsXml&kind=drop");
        QVERIFY(!save(r));
        QVERIFY(inEditMode(r));
        QCOMPARE(serverLastNumber(), lastBefore + 1);
        QVERIFY(r->UnansweredSave().Pending);
        server->clearFaults();
        RunState().gstrConnectionState = ConnectionStates::Connected;
        prompt->asked.clear();
        QVERIFY(save(r));
        QCOMPARE(serverLastNumber(), lastBefore + 1);
        QVERIFY(askedWithTitle(text(5551)));
        // Nothing was typed since: the user is not told that something was lost.
        const QString told = text(9934, {QStringLiteral("$QxNumber"), QString::number(lastBefore + 1)});
        QCOMPARE(askedText(told), 1);
        QVERIFY(!told.contains(QStringLiteral("not saved")));
        expectInStep(lastBefore + 1);
    }

    // The window's own commands while its save waits on a slow server: a
    // close comes after the save (no question once it committed), Cancel,
    // Save and the workflow commands wait; whether the server is slow
    // before or after it commits.
    void commandsWhileSaving_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("when");
        for (const char* when : {"before", "after"})
            for (const char* command : {"close", "cancel", "save", "workflow"})
                QTest::newRow(qPrintable(QStringLiteral("%1, slow %2 the commit").arg(command, when)))
                    << QString::fromLatin1(command) << QString::fromLatin1(when);
    }

    void commandsWhileSaving()
    {
        QFETCH(QString, command);
        QFETCH(QString, when);
        const qint32 number = 11;
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = startAction(T::Modify, number);
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        typeDetails(r, QStringLiteral("typed before saving"));
        server->injectFault("function=SaveProblemReport&kind=delay&arg=1500&count=1&when=" + when);
        prompt->asked.clear();
        DuringSave seen;
        QPointer<frmProblemReport> alive(r);
        whileSaving(r, seen, [&] {
            if (command == u"close")
                r->CloseAsUser();
            else if (command == u"cancel") {
                QTest::mouseClick(r->cmdCancel, Qt::LeftButton);
                r->cmdCancel_Click();
            } else if (command == u"save")
                r->cmdSave_Click();
            else
                r->ButtonModify();
        });
        r->cmdSave_Click();
        QCoreApplication::processEvents();
        serverlist::deleteClosed();
        QVERIFY(seen.ran);
        QVERIFY(!seen.saveOffered);
        QVERIFY(!seen.cancelOffered);
        // Saved once, the window closed as saved, nothing asked or shown.
        QVERIFY(!alive);
        QVERIFY(reportWindows().isEmpty());
        QCOMPARE(askedText(text(5520)), 0);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 0);
        const auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 1);
        QVERIFY(saved->Details.contains(QStringLiteral("typed before saving")));
        expectInStep(number);
        expectFree(number);
    }

    // A close asked for while a save runs that does not go through comes
    // after it, as the user's close: the question, and its answer holds.
    void closeWhileASaveFails_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No: closed, lock given back") << int(Vb::vbNo);
        QTest::newRow("Cancel: the edit goes on") << int(Vb::vbCancel);
    }

    void closeWhileASaveFails()
    {
        QFETCH(int, answer);
        const qint32 number = 12;
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        typeDetails(r, QStringLiteral("kept while the server is away"));
        server->injectFault("function=PutFile&kind=delay&arg=1000&count=1");
        server->injectFault("function=SaveProblemReport&kind=empty&count=1");
        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbOK, answer};
        DuringSave seen;
        QPointer<frmProblemReport> alive(r);
        whileSaving(r, seen, [&] { r->CloseAsUser(); });
        r->cmdSave_Click();
        QVERIFY(seen.ran);
        // The notice of the failed save comes first, the question after it.
        QCOMPARE(askedText(text(5520)), 0);
        QCOMPARE(askedText(text(10004)), 1);
        QTRY_COMPARE(askedText(text(5520)), 1);
        serverlist::deleteClosed();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        if (answer == Vb::vbNo) {
            QVERIFY(!alive);
            expectFree(number);
        } else {
            QVERIFY(alive);
            QVERIFY(inEditMode(r));
            QVERIFY(r->cmdSaveButton->isEnabled());
            QVERIFY(r->cmdCancel->isEnabled());
            QVERIFY(r->txtInfo->Text().contains(QStringLiteral("kept while the server is away")));
            QCOMPARE(r->LockedQxNumber(), number);
        }
    }

    // A save whose answer was lost went through; what the user typed after
    // it stays in the window, which can no longer save: the user is told.
    void lostAnswerThenTypedMore_data()
    {
        QTest::addColumn<bool>("isNew");
        // The project's last number, asked as the next Save looks for the
        // lost one, comes stale: the number before the lost save.
        QTest::addColumn<bool>("staleLastNumber");
        QTest::newRow("existing report") << false << false;
        QTest::newRow("new report") << true << false;
        QTest::newRow("new report, the last number stale") << true << true;
    }

    void lostAnswerThenTypedMore()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, staleLastNumber);
        const qint32 lastBefore = serverLastNumber();
        const qint32 number = isNew ? lastBefore + 1 : 2;
        const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
        // A title of its own: an upload like an earlier one is answered as that one.
        frmProblemReport* r = isNew ? originate(QStringLiteral("Typed more after a lost answer, ") + QTest::currentDataTag())
                                    : startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral("first part"));
        server->injectFault("function=SaveProblemReport&kind=drop&when=after&count=1");
        server->injectFault("function=GetProblemReportsXml&kind=drop");
        QVERIFY(!save(r));
        QVERIFY(r->UnansweredSave().Pending);
        server->clearFaults();
        RunState().gstrConnectionState = ConnectionStates::Connected;
        typeDetails(r, QStringLiteral(" and the later part"));
        prompt->asked.clear();
        prompt->errors.clear();
        if (staleLastNumber)
            server->injectFault(QStringLiteral("function=GetLastQxNumber&kind=reply&arg=%1&count=1").arg(lastBefore));
        QVERIFY(!save(r));
        server->clearFaults();
        // Told once, the window as the user left it, Save off.
        QCOMPARE(askedText(text(9935, {QStringLiteral("$QxNumber"), QString::number(number)})), 1);
        QCOMPARE(askedText(text(9934, {QStringLiteral("$QxNumber"), QString::number(number)})), 0);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(r->isVisible());
        QVERIFY(r->EditSavedBefore());
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("first part and the later part")));
        QVERIFY(!r->cmdSaveButton->isEnabled());
        QCOMPARE(r->LockedQxNumber(), 0);
        // The server holds the first save, once.
        QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
        auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 1);
        QVERIFY(saved->Details.contains(QStringLiteral("first part")));
        QVERIFY(!saved->Details.contains(QStringLiteral("later part")));
        // Save sends nothing more, even when a reconnection offers it again.
        r->cmdSaveButton->setEnabled(true);
        r->cmdSave_Click();
        QVERIFY(!r->cmdSaveButton->isEnabled());
        QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        // The lock went with the commit: another user's lock stays theirs
        // when the window closes, and closing asks nothing.
        QCOMPARE(server->get("LockDbFile", {{"filename", "DEMO\\" + QString::number(number)}, {"user", "bob"}}).text(),
                 QStringLiteral("success"));
        prompt->asked.clear();
        QPointer<frmProblemReport> alive(r);
        r->show();
        r->CloseAsUser();
        serverlist::deleteClosed();
        QVERIFY(!alive);
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(lockHolder(number).contains(QStringLiteral("bob")));
        server->get("UnlockDbFile", {{"filename", "DEMO\\" + QString::number(number)}});
    }

    // A save answer cut short, or naming another report, code or user, is
    // no answer of this save: the save is looked for on the server, and the
    // cache stores it under its own number, never over another report.
    void cutAnswerIsLookedForOnTheServer_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::newRow("number cut to its first digit") << "number";
        QTest::newRow("fields after the number missing") << "code";
        QTest::newRow("modifier cut") << "modifier";
    }

    void cutAnswerIsLookedForOnTheServer()
    {
        QFETCH(QString, cut);
        for (const bool isNew : {false, true}) {
            const qint32 lastBefore = serverLastNumber();
            QVERIFY(lastBefore >= 12);
            const qint32 number = isNew ? lastBefore + 1 : 12;
            if (!isNew)
                setOnServer(number, S::Assigned);
            const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
            const QString mark = QStringLiteral("MARK-s11-%1-%2").arg(cut).arg(isNew);
            frmProblemReport* r = isNew ? originate(QStringLiteral("Cut answer ") + mark) : startAction(T::Append, number);
            QVERIFY(r);
            typeDetails(r, QStringLiteral(" ") + mark);
            // "#yyyy-mm-dd hh:mm:ss#;" is 22 characters, then the number.
            const QString numberText = QString::number(number);
            const qint16 code = isNew ? qint16(1) : T::Append;
            const qint16 status = isNew ? S::New : S::Assigned;
            const qsizetype whole = 22 + numberText.size() + 1 + QString::number(code).size() + 1
                + QString::number(status).size() + 1 + QStringLiteral("admin").size();
            const qsizetype length = cut == u"number" ? 23 : cut == u"code" ? 22 + numberText.size() + 1 : whole - 2;
            server->injectFault(QStringLiteral("function=SaveProblemReport&kind=short&arg=%1&when=after&count=1").arg(length));
            prompt->asked.clear();
            prompt->errors.clear();
            QVERIFY(save(r));
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
            const auto saved = serverReport(number);
            QCOMPARE(saved->Transactions.Count(), history + 1);
            QVERIFY(saved->Details.contains(mark));
            expectInStep(number);
            // The report whose number the cut answer shows is as the server has it.
            const auto other = cachedReport(1);
            QVERIFY(other);
            QVERIFY(!other->Details.contains(mark));
            QCOMPARE(other->Title, serverReport(1)->Title);
            QCOMPARE(other->Transactions.Count(), serverReport(1)->Transactions.Count());
            QCOMPARE(cachedChecksum(1), serverChecksum(1));
            expectFree(isNew ? 0 : number);
        }
    }

    // A save whose answer was lost, then another user's save of the same
    // report: the next Save finds the first save after the loaded history,
    // says it was saved and that what was typed since was not, and the
    // cache takes the server's copy with the other user's save too.
    void lostAnswerThenAnotherUsersSave_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("existing report") << false;
        QTest::newRow("new report") << true;
    }

    void lostAnswerThenAnotherUsersSave()
    {
        QFETCH(bool, isNew);
        const qint32 lastBefore = serverLastNumber();
        const qint32 number = isNew ? lastBefore + 1 : 9;
        const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
        frmProblemReport* r =
            isNew ? originate(QStringLiteral("Saved before another user's save")) : startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" MARK-t3A"));
        // Committed, then the server dies before it answers.
        server->injectFault("function=SaveProblemReport&kind=crash&when=after&count=1");
        prompt->asked.clear();
        QVERIFY(!save(r));
        QVERIFY(server->waitForExit(10000));
        QVERIFY(askedText(text(10004)) + askedText(text(10005)) >= 1);
        QVERIFY(r->UnansweredSave().Pending);
        server->startOnSamePort();
        QVERIFY(serverReport(number)->Details.contains(QStringLiteral("MARK-t3A")));
        storeOnServer(number, [](clsProblemReport& report) { report.Details += QStringLiteral(" MARK-t3B"); },
                      QStringLiteral("alice"));
        RunState().gstrConnectionState = ConnectionStates::Connected;
        typeDetails(r, QStringLiteral(" MARK-t3C"));
        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!save(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(text(9935, {QStringLiteral("$QxNumber"), QString::number(number)})), 1);
        QVERIFY(std::none_of(prompt->asked.begin(), prompt->asked.end(),
                             [](const auto& a) { return a.text.contains(text(9950)); }));
        QVERIFY(r->EditSavedBefore());
        QVERIFY(!r->cmdSaveButton->isEnabled());
        QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
        const auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 2);
        QVERIFY(saved->Details.contains(QStringLiteral("MARK-t3A")));
        QVERIFY(saved->Details.contains(QStringLiteral("MARK-t3B")));
        QVERIFY(!saved->Details.contains(QStringLiteral("MARK-t3C")));
        // The cache holds the server's copy, the other user's save included.
        expectInStep(number);
        QPointer<frmProblemReport> alive(r);
        r->show();
        r->CloseAsUser();
        serverlist::deleteClosed();
        QVERIFY(!alive);
    }

    // The server gone under a running client: Save tells so once, and the
    // edit goes on with its text, its lock and Save offered again.
    void saveWithTheServerGone()
    {
        const qint32 number = 1;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral("typed as the server went"));
        const QString shown = r->txtInfo->Text();
        server->injectFault("function=*&kind=crash");
        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!save(r));
        QVERIFY(server->waitForExit(10000));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(text(10004)) + askedText(text(10005)), 1);
        QCOMPARE(RunState().gstrConnectionState, QString(ConnectionStates::Disconnected));
        // The notice sends the user to no command that is off now: File >
        // Connect is offered only offline; the timed update connects again.
        QVERIFY(!text(10004).contains(QStringLiteral("connect again"), Qt::CaseInsensitive));
        QVERIFY(text(10004).contains(QStringLiteral("timed update")));
        QVERIFY(inEditMode(r));
        QCOMPARE(r->txtInfo->Text(), shown);
        QVERIFY(r->cmdSaveButton->isEnabled());
        QCOMPARE(r->LockedQxNumber(), number);
        QVERIFY(!InetComm::InetInUse());
        server->start();
    }

    // The server's refusals: their own numbers show only their message, any
    // other the whole reply; the window stays with everything typed and says
    // so. A report that was locked for the edit gives its lock back and can
    // no longer be saved from the window; a new one can be saved again.
    void refusals_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("9013") << "Error 9013 No such report." << "No such report.";
        QTest::newRow("9014") << "Error 9014 Bad save." << "Bad save.";
        QTest::newRow("9020") << "Error 9020 Can't write the database." << "Error 9020 Can't write the database.";
        QTest::newRow("6") << "Error 6     Overflow" << "Error 6     Overflow";
    }

    void refusals()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        for (const bool isNew : {false, true}) {
            const qint32 lastBefore = serverLastNumber();
            const qint32 number = isNew ? 0 : 5;
            const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
            const QString title = QStringLiteral("Refused when new: ") + reply;
            frmProblemReport* r = isNew ? originate(title) : startAction(T::Append, number);
            QVERIFY(r);
            r->show();
            typeDetails(r, QStringLiteral("typed and refused"));
            const QString typed = r->txtInfo->Text();
            server->injectFault("function=SaveProblemReport&kind=reply&count=1&arg=" + QString(reply).replace(u' ', "%20"));
            prompt->asked.clear();
            prompt->errors.clear();
            QVERIFY(!save(r));
            const auto* told = askedWithTitle(text(9925));
            QVERIFY(told);
            QCOMPARE(told->text, shown + "\r\n\r\n" + text(isNew ? 9951 : 9950));
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            // Everything typed is still there.
            QVERIFY(r->isVisible());
            QCOMPARE(r->txtInfo->Text(), typed);
            QCOMPARE(r->txtTitle->text(), isNew ? title : serverReport(5)->Title);
            QCOMPARE(serverLastNumber(), lastBefore);
            if (isNew) {
                // Nothing was locked: Save again goes through.
                QVERIFY(r->cmdSaveButton->isEnabled());
                QVERIFY(!r->CanNoLongerSave());
                QVERIFY(save(r));
                QCOMPARE(serverLastNumber(), lastBefore + 1);
                QVERIFY(serverReport(lastBefore + 1)->Details.contains(QStringLiteral("typed and refused")));
                expectInStep(lastBefore + 1);
                continue;
            }
            QCOMPARE(serverReport(number)->Transactions.Count(), history);
            expectFree(number);
            QVERIFY(!r->cmdSaveButton->isEnabled());
            QVERIFY(r->SaveRefused());
            // Nothing more can be attached to an edit that cannot be saved.
            r->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(r));
            r->txtInfo->clearFocus();
            r->txtInfo->setFocus(Qt::MouseFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r->txtInfo));
            r->txtInfo->setSelStart(r->txtInfo->Text().size());
            emit r->menuNamed("mnuEdit")->aboutToShow();
            QVERIFY(!r->tlbEditButton("Attach")->isEnabled());
            QVERIFY(!r->itemNamed("mnuEditAttach")->isEnabled());
            // Save sends nothing more, even when a reconnection offers it again.
            r->cmdSaveButton->setEnabled(true);
            r->cmdSave_Click();
            QVERIFY(!r->cmdSaveButton->isEnabled());
            QCOMPARE(serverReport(number)->Transactions.Count(), history);
            // Closing asks nothing more, and leaves another user's lock alone.
            QCOMPARE(server->get("LockDbFile", {{"filename", "DEMO\\5"}, {"user", "bob"}}).text(), QStringLiteral("success"));
            prompt->asked.clear();
            QPointer<frmProblemReport> alive(r);
            r->CloseAsUser();
            serverlist::deleteClosed();
            QVERIFY(!alive);
            QVERIFY(prompt->asked.isEmpty());
            QVERIFY(lockHolder(number).contains(QStringLiteral("bob")));
            server->get("UnlockDbFile", {{"filename", "DEMO\\5"}});
        }
    }

    // The server refuses the upload of the report, at its first chunk or a
    // later one: its answer is shown as a refused save, and nothing changes
    // for the edit: the window keeps everything typed, the record lock stays
    // held, Save stays on and the connection as it was. Save again goes through.
    void uploadRefused_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("longText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first chunk, the server's refusal")
            << "function=PutFile&kind=error&arg=9013 No room for the file." << false << "No room for the file.";
        QTest::newRow("a later chunk, the server's refusal")
            << "function=AppendToFile&kind=error&arg=9013 No room for the file." << true << "No room for the file.";
        QTest::newRow("first chunk, another error")
            << "function=PutFile&kind=error&arg=70 Permission denied" << false << "Error 70   Permission denied";
    }

    void uploadRefused()
    {
        QFETCH(QString, rule);
        QFETCH(bool, longText);
        QFETCH(QString, shown);
        for (const bool isNew : {false, true}) {
            const qint32 lastBefore = serverLastNumber();
            const qint32 number = isNew ? 0 : 7;
            const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
            frmProblemReport* r = isNew ? originate(QStringLiteral("Upload refused")) : startAction(T::Append, number);
            QVERIFY(r);
            // Each row's report its own: the server answers a new report's
            // upload it has seen before (same bytes) with its earlier answer.
            typeDetails(r, (longText ? QString(12000, u'x') : QStringLiteral("typed and not taken ")) +
                               QString::fromLatin1(QTest::currentDataTag()));
            const QString typed = r->txtInfo->Text();
            server->injectFault(rule + "&count=1");
            prompt->asked.clear();
            prompt->errors.clear();
            QVERIFY(!save(r));
            const auto* told = askedWithTitle(text(9925));
            QVERIFY(told);
            QCOMPARE(told->text, shown + "\r\n\r\n" + text(9951));
            QCOMPARE(prompt->asked.size(), 1);
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            QCOMPARE(RunState().gstrConnectionState, QString(ConnectionStates::Connected));
            QVERIFY(inEditMode(r));
            QCOMPARE(r->txtInfo->Text(), typed);
            QVERIFY(r->cmdSaveButton->isEnabled());
            QVERIFY(!r->CanNoLongerSave());
            QVERIFY(!r->UnansweredSave().Pending);
            QVERIFY(!InetComm::InetInUse());
            QCOMPARE(serverLastNumber(), lastBefore);
            if (!isNew) {
                QCOMPARE(serverReport(number)->Transactions.Count(), history);
                QCOMPARE(r->LockedQxNumber(), number);
                QVERIFY(lockHolder(number).contains(QStringLiteral("admin")));
            }
            prompt->asked.clear();
            QVERIFY(save(r));
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            const qint32 saved = isNew ? lastBefore + 1 : number;
            QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
            QCOMPARE(serverReport(saved)->Transactions.Count(), history + 1);
            QVERIFY(serverReport(saved)->Details.endsWith(typed.right(100).trimmed()));
            expectInStep(saved);
            expectFree(number);
        }
    }

    // A report holding a date the client cannot read (stored so by another
    // program) is not saved: the message names the field and its value, and
    // the edit goes on with the lock held.
    void unreadableDate_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("active");
        QTest::newRow("field open to the action") << "OAPIRVFC  AM" << true;
        // Append is the 11th letter of the mask.
        QTest::newRow("field closed to the action") << "OAPIRVFC  .M" << true;
        QTest::newRow("field no longer active") << "OAPIRVFC  AM" << false;
    }

    void unreadableDate()
    {
        QFETCH(QString, mask);
        QFETCH(bool, active);
        const qint32 number = 8;
        const QString bad = QStringLiteral("#2024-13-45 00:00:00#");
        const qint32 history = serverReport(number)->Transactions.Count();
        // The server sends the report with it (it would store no such date).
        QString xml = server->get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", "8;"}}).text();
        const QRegularExpression dueLine(QStringLiteral("<CustomField name=\"DueDate\"[^>]*>[^<]*</CustomField>"));
        const QString badLine = QStringLiteral("<CustomField name=\"DueDate\" type=\"Date\">%1</CustomField>").arg(bad);
        if (xml.contains(dueLine))
            xml.replace(dueLine, badLine);
        else
            xml.replace(QStringLiteral("</ProblemReport>"), badLine + QStringLiteral("\r</ProblemReport>"));
        server->injectFault("function=GetProblemReportsXml&kind=reply&count=1&arg="
                            + QString::fromLatin1(QUrl::toPercentEncoding(xml)));
        auto due = project().CustomFields.Item(QStringLiteral("DueDate"));
        due->TransactionsEnabled = mask;
        if (!active)
            due->Deactivated = 1;
        project().RebuildActiveCustomFields();
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral("typed beside a bad date"));
        const QString typed = r->txtInfo->Text();
        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!save(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1);
        QLineEdit* dueBox = r->txtField[size_t(ReportFieldLayout::TextComboIndex(due->Position))];
        if (mask.at(10) == u'A' && active) {
            // An entry the user can mend is checked as typed, the focus put on it.
            QCOMPARE(prompt->asked[0].text, text(8400));
            QCOMPARE(r->focusWidget(), static_cast<QWidget*>(dueBox));
        } else {
            QCOMPARE(prompt->asked[0].title, text(9925));
            QCOMPARE(prompt->asked[0].text,
                     text(9955, {QStringLiteral("$FieldLabel"), QStringLiteral("Due date"), QStringLiteral("$FieldValue"), bad}));
        }
        QCOMPARE(RunState().gstrConnectionState, QString(ConnectionStates::Connected));
        QVERIFY(r->cmdSaveButton->isEnabled());
        QVERIFY(inEditMode(r));
        QCOMPARE(r->txtInfo->Text(), typed);
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QCOMPARE(r->LockedQxNumber(), number);
    }

    // Every report list the server sends holds a block of a report not asked
    // for that cannot be read (its origination date is garbage), before or
    // after the block asked for: Append fetches its report whole, and the
    // save, checked against the server's copy, is saved and told as saved;
    // so is a new report, also when the answer to its save is lost and the
    // save is looked for among numbers that are not there yet. The block is
    // named in the error log.
    void anUnreadableBlockNotAskedForIsPassedOver_data()
    {
        QTest::addColumn<bool>("newReport");
        QTest::addColumn<bool>("atSaveOnly"); // the report's own fetch answered as asked
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("answer"); // a fault of the save's answer
        QTest::addColumn<qint32>("notAsked");
        const auto block = [](qint32 n) {
            return QStringLiteral("<ProblemReport>\r<Number>%1</Number>\r<Title>Not asked</Title>\r"
                                  "<OriginationDate>#garbage#</OriginationDate>\r</ProblemReport>\r")
                .arg(n);
        };
        const QString numberLast = QStringLiteral("<ProblemReport>\r<OriginationDate>#garbage#</OriginationDate>\r"
                                                  "<Title>Not asked</Title>\r<Number>99</Number>\r</ProblemReport>\r");
        for (const bool newReport : {false, true}) {
            const QString action = newReport ? QStringLiteral("new report") : QStringLiteral("append");
            QTest::newRow(qPrintable(action + ", after the report asked"))
                << newReport << false << "</ProblemReport>\r" << "</ProblemReport>\r" + block(99) << QString() << 99;
            QTest::newRow(qPrintable(action + ", before it, its number after the line that fails"))
                << newReport << false << "<ProblemReport>\r" << numberLast + "<ProblemReport>\r" << QString() << 99;
            // Far from the numbers a lost new report's save is looked for among.
            QTest::newRow(qPrintable(action + ", the save's answer lost"))
                << newReport << true << "</ProblemReport>\r" << "</ProblemReport>\r" + block(99999)
                << "function=SaveProblemReport&kind=drop&when=after&count=1" << 99999;
        }
        QTest::newRow("append, the save's check only") << false << true << "</ProblemReport>\r"
                                                       << "</ProblemReport>\r" + block(99) << QString() << 99;
    }
    void anUnreadableBlockNotAskedForIsPassedOver()
    {
        QFETCH(bool, newReport);
        QFETCH(bool, atSaveOnly);
        QFETCH(QString, arg);
        QFETCH(QString, with);
        QFETCH(QString, answer);
        QFETCH(qint32, notAsked);
        const qint32 lastBefore = serverLastNumber();
        const qint32 number = newReport ? lastBefore + 1 : 5;
        const qint32 history = newReport ? 0 : serverReport(number)->Transactions.Count();
        const auto inject = [&] {
            if (!answer.isEmpty())
                server->injectFault(answer);
            server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=replace&arg=%1&with=%2")
                                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(arg)),
                                         QString::fromLatin1(QUrl::toPercentEncoding(with))));
        };
        if (!atSaveOnly)
            inject();
        prompt->asked.clear();
        // Each its own: an upload like an earlier one would be answered as that one.
        const QString mark = QStringLiteral(" PASSED-OVER-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        frmProblemReport* r = newReport ? originate(QStringLiteral("Beside a block not asked")) : startAction(T::Append, number);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(r);
        typeDetails(r, mark);
        if (atSaveOnly)
            inject();
        QVERIFY(save(r));
        server->clearFaults();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        // A lost answer may be told as a lost connection, never as a save not made.
        if (answer.isEmpty())
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        RunState().gstrConnectionState = ConnectionStates::Connected;
        QCOMPARE(serverLastNumber(), lastBefore + (newReport ? 1 : 0));
        const auto saved = serverReport(number);
        QVERIFY(saved);
        QCOMPARE(saved->Transactions.Count(), history + 1);
        QVERIFY(saved->Details.contains(mark));
        expectInStep(number);
        expectFree(number);
        QFile log(ErrorLog::LogFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLatin1(log.readAll())
                    .contains(QStringLiteral("not asked for, which were passed over: %1").arg(notAsked)));
    }

    // Two new reports of one user alike but for their origination: the
    // second is committed by the server, whose answer is replayed from the
    // first's save. The first keeps its number and its origination in the
    // cache; the second is known by its origination under its own number.
    void aReplayedAnswerDoesNotTakeAnEarlierNewReportsNumber()
    {
        const qint32 lastBefore = serverLastNumber();
        frmProblemReport* first = originate(QStringLiteral("Dup title"));
        QVERIFY(first);
        typeDetails(first, QStringLiteral("same text"));
        QVERIFY(save(first));
        const qint32 earlier = lastBefore + 1;
        QCOMPARE(serverLastNumber(), earlier);
        const auto stored = serverReport(earlier);
        QVERIFY(stored);
        const QString answer = stored->Transactions.Item(1)->Text();
        QVERIFY(answer.startsWith(u'#'));
        // The two are originated in seconds of their own.
        QTest::qWait(1100);
        frmProblemReport* second = originate(QStringLiteral("Dup title"));
        QVERIFY(second);
        typeDetails(second, QStringLiteral("same text"));
        server->injectFault("function=SaveProblemReport&kind=reply&when=after&count=1&arg="
                            + QString::fromLatin1(QUrl::toPercentEncoding(answer)));
        prompt->asked.clear();
        QVERIFY(save(second));
        server->clearFaults();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QCOMPARE(serverLastNumber(), earlier + 1);
        // As stored: to the second.
        const auto origination = [](const std::shared_ptr<clsProblemReport>& r) {
            return r ? DateTime::UniversalDateString(r->OrigDate) : QString();
        };
        QVERIFY(origination(serverReport(earlier + 1)) != origination(stored));
        QCOMPARE(origination(cachedReport(earlier)), origination(stored));
        expectInStep(earlier);
        expectInStep(earlier + 1);
        QCOMPARE(origination(cachedReport(earlier + 1)), origination(serverReport(earlier + 1)));
        QCOMPARE(w->lstProblems()->Row(), w->FindQxListIndex(earlier + 1));
    }

    // A sign or a separator alone typed into a number field is refused at
    // Save with its message; the edit goes on with the text as typed, and
    // the server keeps what it had.
    void aLoneSignIsNoNumber_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char* typed : {"-", "+", ".", ","})
            QTest::newRow(typed) << QString::fromLatin1(typed);
    }

    void aLoneSignIsNoNumber()
    {
        QFETCH(QString, typed);
        const qint32 number = 3;
        const auto effort = project().CustomFields.Item(QStringLiteral("Effort"));
        const auto storedValue = [&] {
            const auto report = serverReport(number);
            const auto* found = report ? report->Fields.find(QStringLiteral("Effort")) : nullptr;
            return found && *found ? (*found)->Value : QStringLiteral("<none>");
        };
        const QString before = storedValue();
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = startAction(T::Modify, number);
        QVERIFY(r);
        QLineEdit* box = r->txtField[size_t(ReportFieldLayout::TextComboIndex(effort->Position))];
        QCOMPARE(box->property("Tag").toString(), QStringLiteral("Effort"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), typed);
        prompt->asked.clear();
        QVERIFY(!pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, text(5545, {QStringLiteral("$FieldValue"), typed, QStringLiteral("$FieldLabel"),
                                                     effort->Label}));
        QVERIFY(inEditMode(r));
        QCOMPARE(box->text(), typed);
        QCOMPARE(r->focusWidget(), static_cast<QWidget*>(box));
        QCOMPARE(storedValue(), before);
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
    }

    // Two active fields at one position: the window shows the later one, and
    // a save keeps the value of the one it does not show.
    void twoFieldsAtOnePositionKeepBothValues()
    {
        const qint32 number = 9;
        const auto value = [](const clsProblemReport& report, const QString& name) {
            const auto* found = report.Fields.find(name);
            return found && *found ? (*found)->Value : QStringLiteral("<none>");
        };
        storeOnServer(number, [this](clsProblemReport& r) {
            for (const auto& [name, stored] : {std::pair{QStringLiteral("FoundIn"), QStringLiteral("5.20")},
                                               std::pair{QStringLiteral("Effort"), QStringLiteral("3")}}) {
                auto setting = std::make_shared<clsCustomFieldSetting>();
                setting->Name = name;
                setting->Value = stored;
                setting->DataType = project().CustomFields.Item(name)->DataType;
                if (auto* found = r.Fields.find(name))
                    *found = setting;
                else
                    r.Fields.Add(setting, name);
            }
        });
        project().CustomFields.Item(QStringLiteral("FoundIn"))->Position = QStringLiteral("5C");
        project().RebuildActiveCustomFields();
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        const size_t slot = size_t(ReportFieldLayout::TextComboIndex(QStringLiteral("5C")));
        QCOMPARE(r->txtField[slot]->property("Tag").toString(), QStringLiteral("Effort"));
        QCOMPARE(r->txtField[slot]->text(), QStringLiteral("3"));
        typeDetails(r, QStringLiteral("Beside two fields at one place."));
        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const auto saved = serverReport(number);
        QVERIFY(saved);
        QVERIFY(saved->Details.contains(QStringLiteral("Beside two fields at one place.")));
        QCOMPARE(value(*saved, QStringLiteral("FoundIn")), QStringLiteral("5.20"));
        QCOMPARE(value(*saved, QStringLiteral("Effort")), QStringLiteral("3"));
    }

    // Another user broke the lock, or saved the report after it was loaded:
    // the refusal is told, the window keeps what was typed, and Cancel
    // leaves the other user's lock alone.
    void anotherUsersLockInTheWay_data()
    {
        QTest::addColumn<bool>("lockBroken");
        QTest::newRow("lock broken and taken") << true;
        QTest::newRow("changed after it was loaded") << false;
    }

    void anotherUsersLockInTheWay()
    {
        QFETCH(bool, lockBroken);
        const qint32 number = 6;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral("kept after the refusal"));
        if (lockBroken) {
            server->get("UnlockDbFile", {{"filename", "DEMO\\6"}});
            QCOMPARE(server->get("LockDbFile", {{"filename", "DEMO\\6"}, {"user", "bob"}}).text(),
                     QStringLiteral("success"));
        } else {
            storeOnServer(number, [](clsProblemReport& report) { report.Title += QStringLiteral(" (changed)"); });
        }
        const qint32 history = serverReport(number)->Transactions.Count();
        prompt->asked.clear();
        QVERIFY(!save(r));
        const auto* told = askedWithTitle(text(9925));
        QVERIFY(told);
        const QString refusal = lockBroken ? QStringLiteral("Problem report 6 is locked by bob")
                                           : QStringLiteral("Problem report 6 was changed by admin");
        QVERIFY2(told->text.startsWith(refusal), qPrintable(told->text));
        QVERIFY(told->text.endsWith(text(9950)));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("kept after the refusal")));
        QVERIFY(!r->cmdSaveButton->isEnabled());
        QCOMPARE(r->LockedQxNumber(), 0);
        if (!lockBroken)
            QCOMPARE(lockHolder(number), QString());
        // Cancel gives nothing back: the lock is bob's, or nobody's until he takes it.
        if (!lockBroken)
            QCOMPARE(server->get("LockDbFile", {{"filename", "DEMO\\6"}, {"user", "bob"}}).text(),
                     QStringLiteral("success"));
        prompt->asked.clear();
        r->cmdCancel_Click();
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        QVERIFY(lockHolder(number).contains(QStringLiteral("bob")));
        server->get("UnlockDbFile", {{"filename", "DEMO\\6"}});
    }

    // A report whose checksum the server could not sum in 32 bits (a details
    // text of more than a megabyte) is refused before anything is sent, and
    // says why; the window keeps it, and a shorter text saves.
    void tooLargeForTheChecksum_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("existing report") << false;
        QTest::newRow("new report") << true;
    }

    void tooLargeForTheChecksum()
    {
        QFETCH(bool, isNew);
        const qint32 lastBefore = serverLastNumber();
        const qint32 number = isNew ? 0 : 10;
        const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
        frmProblemReport* r = isNew ? originate(QStringLiteral("Long log pasted")) : startAction(T::Append, number);
        QVERIFY(r);
        // 1.3 MB of the code page's highest letter, in lines.
        const QString line = QString(78, QChar(0xFF)) + QStringLiteral("\r\n");
        typeDetails(r, line.repeated(16000));
        const QString typed = r->txtInfo->Text();
        // Nothing may reach the server: any upload fails loudly.
        server->injectFault("function=PutFile&kind=error&arg=70 Permission denied");
        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!save(r));
        const auto* told = askedWithTitle(text(9925));
        QVERIFY(told);
        QCOMPARE(told->text, text(9953));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(r->txtInfo->Text(), typed);
        QVERIFY(r->cmdSaveButton->isEnabled());
        QCOMPARE(serverLastNumber(), lastBefore);
        if (!isNew) {
            QCOMPARE(serverReport(number)->Transactions.Count(), history);
            QCOMPARE(r->LockedQxNumber(), number);
        }
        server->clearFaults();
        // Shortened to its last 200 lines, it saves.
        const qint32 cut = r->txtInfo->Text().indexOf(line);
        r->txtInfo->setSelStart(cut);
        r->txtInfo->setSelLength(qint32(r->txtInfo->Text().size()) - cut - 200 * qint32(line.size()));
        r->txtInfo->setSelText(QString());
        QVERIFY(save(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const qint32 saved = isNew ? lastBefore + 1 : number;
        QVERIFY(serverReport(saved)->Details.contains(line.repeated(150).trimmed()));
        expectInStep(saved);
    }

    // Keys and clicks while a save waits on a slow server go nowhere: the
    // focus stays on Save (no jump into the title with its text selected),
    // and nothing typed then is saved or left on the screen.
    void typingDuringASlowSave_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("saved") << true;
        QTest::newRow("no answer") << false;
    }

    void typingDuringASlowSave()
    {
        QFETCH(bool, answered);
        const qint32 lastBefore = serverLastNumber();
        frmProblemReport* r = originate(QStringLiteral("Printer jams"));
        QVERIFY(r);
        typeDetails(r, QStringLiteral("typed before saving"));
        r->show();
        r->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r));
        server->injectFault("function=GetFileSize&kind=delay&arg=1500&count=1");
        if (!answered)
            server->injectFault("function=SaveProblemReport&kind=empty&count=1");
        // At the first moment the save lets events in: the validation's
        // look at the project's users, then the upload.
        bool ran = false;
        bool titleFocused = true;
        QString titleShown, detailsShown;
        QPointer<QTimer> poll = new QTimer(r);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, r, [&] {
            if (ran || !r->SaveRunning())
                return;
            ran = true;
            poll->stop();
            titleFocused = QApplication::focusWidget() == r->txtTitle;
            QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("x"));
            QTest::mouseClick(r->txtTitle, Qt::LeftButton);
            QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("y"));
            QTest::mouseClick(r->txtInfo->viewport(), Qt::LeftButton);
            QTest::keyClicks(r->txtInfo, QStringLiteral(" typed while saving"));
            titleShown = r->txtTitle->text();
            detailsShown = r->txtInfo->Text();
        });
        poll->start();
        QPointer<frmProblemReport> alive(r);
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        QTRY_VERIFY(!alive || !r->SaveRunning());
        delete poll;
        QVERIFY(ran);
        serverlist::deleteClosed();
        // Nothing went in while the save ran.
        QVERIFY(!titleFocused);
        QCOMPARE(titleShown, QStringLiteral("Printer jams"));
        QVERIFY(detailsShown.endsWith(QStringLiteral("typed before saving")));
        if (answered) {
            QVERIFY(!alive);
            const auto saved = serverReport(lastBefore + 1);
            QVERIFY(saved);
            QCOMPARE(saved->Title, QStringLiteral("Printer jams"));
            QVERIFY(saved->Details.endsWith(QStringLiteral("typed before saving")));
            return;
        }
        QVERIFY(alive);
        QCOMPARE(r->txtTitle->text(), QStringLiteral("Printer jams"));
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("typed before saving")));
        QVERIFY(r->cmdSaveButton->isEnabled());
        // Back in the box that had the focus before Save.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r->txtTitle));
        QCOMPARE(serverLastNumber(), lastBefore);
        // The window takes typing again.
        QTest::keyClicks(r->txtTitle, QStringLiteral(" again"));
        QCOMPARE(r->txtTitle->text(), QStringLiteral("Printer jams again"));
    }

    // Offline a report cannot be saved: closing one with typing in it asks
    // first, by its close box and by File > Exit, and No keeps it (and stops
    // the exit); one with nothing typed closes unasked.
    void closingOfflineAsksFirst_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("byExit");
        QTest::addColumn<int>("answer");
        for (const bool byExit : {false, true}) {
            const char* how = byExit ? "File > Exit" : "close box";
            QTest::newRow(qPrintable(QStringLiteral("%1, typed, No").arg(how))) << true << byExit << int(Vb::vbNo);
            QTest::newRow(qPrintable(QStringLiteral("%1, typed, Yes").arg(how))) << true << byExit << int(Vb::vbYes);
            QTest::newRow(qPrintable(QStringLiteral("%1, nothing typed").arg(how))) << false << byExit << 0;
        }
    }

    void closingOfflineAsksFirst()
    {
        QFETCH(bool, typed);
        QFETCH(bool, byExit);
        QFETCH(int, answer);
        RunState().gstrConnectionState = ConnectionStates::Offline;
        w->mnuNew_Click();
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QVERIFY(!r->cmdSaveButton->isEnabled());
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        if (typed) {
            r->txtTitle->setText(QStringLiteral("Written on the train"));
            typeDetails(r, QStringLiteral("Every second page."));
        }
        prompt->asked.clear();
        if (answer)
            prompt->msgBoxAnswers = {answer};
        QPointer<frmProblemReport> alive(r);
        if (byExit)
            w->mnuExit_Click();
        else
            r->CloseAsUser();
        serverlist::deleteClosed();
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(askedText(text(9952)), typed ? 1 : 0);
        QCOMPARE(prompt->asked.size(), typed ? 1 : 0);
        if (typed)
            QCOMPARE(prompt->asked.front().buttons, QString::number(Vb::vbYesNo | Vb::vbExclamation | Vb::vbDefaultButton2));
        if (answer == Vb::vbNo) {
            QVERIFY(alive);
            QVERIFY(r->isVisible());
            QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("Every second page.")));
            QCOMPARE(r->txtTitle->text(), QStringLiteral("Written on the train"));
            // The exit stopped there: the list window is back.
            QVERIFY(w->isVisible());
            QCOMPARE(FORMS().gcolForms.Count(), 2);
            return;
        }
        QVERIFY(!alive);
        QCOMPARE(FORMS().gcolForms.Count(), byExit ? 0 : 1);
    }

    // A Save that left the window open (refused by the checks, or whose
    // answer never came) has saved nothing: File > Exit asks about the
    // window as about any edit with typing in it. Cancel keeps the window,
    // its typing and its lock, and stops the exit; No gives the lock back.
    void exitAfterASaveThatDidNotEnd_data()
    {
        QTest::addColumn<bool>("unanswered");
        QTest::addColumn<int>("answer");
        for (const bool unanswered : {false, true}) {
            const char* how = unanswered ? "save unanswered" : "date refused";
            QTest::newRow(qPrintable(QStringLiteral("%1, Cancel").arg(how))) << unanswered << int(Vb::vbCancel);
            QTest::newRow(qPrintable(QStringLiteral("%1, No").arg(how))) << unanswered << int(Vb::vbNo);
        }
    }

    void exitAfterASaveThatDidNotEnd()
    {
        QFETCH(bool, unanswered);
        QFETCH(int, answer);
        const qint32 number = 9;
        const qint32 history = serverReport(number)->Transactions.Count();
        auto due = project().CustomFields.Item(QStringLiteral("DueDate"));
        due->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        project().RebuildActiveCustomFields();
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        typeDetails(r, QStringLiteral("IMPORTANT-TYPED-TEXT"));
        QLineEdit* dueBox = r->txtField[size_t(ReportFieldLayout::TextComboIndex(due->Position))];
        QVERIFY(dueBox->isEnabled());
        const QString dueTyped = unanswered ? dueBox->text() : QStringLiteral("notadate");
        if (!unanswered) {
            dueBox->setFocus();
            dueBox->selectAll();
            QTest::keyClicks(dueBox, dueTyped);
        } else
            server->injectFault("function=SaveProblemReport&kind=drop&count=1");
        prompt->asked.clear();
        prompt->errors.clear();
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        serverlist::deleteClosed();
        QVERIFY(inEditMode(r));
        QCOMPARE(askedText(text(unanswered ? 10004 : 8400)), 1);
        RunState().gstrConnectionState = ConnectionStates::Connected;

        prompt->asked.clear();
        prompt->msgBoxAnswers = {answer};
        QPointer<frmProblemReport> alive(r);
        w->itemNamed(QStringLiteral("mnuExit"))->trigger();
        serverlist::deleteClosed();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(text(5520)), 1);
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        if (answer == Vb::vbCancel) {
            QVERIFY(alive);
            QVERIFY(inEditMode(r));
            QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("IMPORTANT-TYPED-TEXT")));
            QCOMPARE(dueBox->text(), dueTyped);
            QCOMPARE(r->LockedQxNumber(), number);
            QVERIFY(lockHolder(number).contains(QStringLiteral("admin")));
            QVERIFY(w->isVisible());
            return;
        }
        QVERIFY(!alive);
        QCOMPARE(lockHolder(number), QString());
    }

    // A date typed with a year of one or three digits: what the check takes
    // is what the server stores, and the report shows it so.
    void typedDateSavedAsChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one-digit year") << "16-Jan-5" << "#2005-01-16 00:00:00#" << "16-Jan-2005";
        QTest::newRow("one-digit year, March") << "05-Mar-5" << "#2005-03-05 00:00:00#" << "05-Mar-2005";
        QTest::newRow("three-digit year") << "16-Jan-205" << "#0205-01-16 00:00:00#" << "16-Jan-0205";
    }

    void typedDateSavedAsChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const qint32 number = 7;
        auto due = project().CustomFields.Item(QStringLiteral("DueDate"));
        due->TransactionsEnabled = QStringLiteral("OAPIRVFC  AM");
        project().RebuildActiveCustomFields();
        select(number);
        emit w->menuNamed(QStringLiteral("mnuEditQx"))->aboutToShow();
        w->itemNamed(QStringLiteral("mnuAppend"))->trigger();
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        QLineEdit* dueBox = r->txtField[size_t(ReportFieldLayout::TextComboIndex(due->Position))];
        QVERIFY(dueBox->isEnabled());
        dueBox->setFocus();
        dueBox->selectAll();
        QTest::keyClicks(dueBox, typed);
        typeDetails(r, QStringLiteral("A due date typed short."));
        prompt->asked.clear();
        QPointer<frmProblemReport> alive(r);
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        serverlist::deleteClosed();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QVERIFY(!alive || !reportWindows().contains(r));
        const auto saved = serverReport(number);
        QVERIFY(saved);
        const auto* value = saved->Fields.find(QStringLiteral("DueDate"));
        QVERIFY(value && *value);
        QCOMPARE((*value)->Value, stored);
        QCOMPARE(cachedReport(number)->Fields.Item(QStringLiteral("DueDate"))->Value, stored);

        // Shown again as it was stored.
        w->ViewQX(number);
        r = onlyReportWindow();
        QVERIFY(r);
        dueBox = r->txtField[size_t(ReportFieldLayout::TextComboIndex(due->Position))];
        QCOMPARE(dueBox->text(), shown);
    }

    // Another command holds the transport: nothing is sent, the edit goes on.
    void transportBusy()
    {
        const qint32 number = 7;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        const qint32 history = serverReport(number)->Transactions.Count();
        QVERIFY(InetComm::ReserveInet());
        prompt->asked.clear();
        QVERIFY(!save(r));
        QVERIFY(inEditMode(r));
        QVERIFY(r->cmdSaveButton->isEnabled());
        QVERIFY(askedWithTitle(text(5551)));
        QCOMPARE(prompt->asked.front().text, text(3143));
        InetComm::ReleaseInet();
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QVERIFY(save(r));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
    }

    // A project database held by a synchronisation: the save still stands,
    // the window closes, the list row is rewritten; the next update brings it.
    void databaseHeldElsewhere()
    {
        const qint32 number = 8;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral("while synchronising"));
        QVERIFY(Mutex::MutexTryLock(project().MdbPathname()));
        QVERIFY(save(r));
        Mutex::MutexUnlock(project().MdbPathname());
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(serverReport(number)->Details.contains(QStringLiteral("while synchronising")));
        QVERIFY(!cachedReport(number)->Details.contains(QStringLiteral("while synchronising")));
    }

    // A new report saved while another program holds the project database
    // for the moment of the save: the save stands and is told as stored on
    // the server only; the list shows its row, current, and counts it in its
    // caption, though the database lacks it until the next update.
    void aNewReportWhoseLocalWriteFailedIsListed()
    {
        const qint32 listed = w->lstProblems()->Model().RowCount();
        const qint32 number = serverLastNumber() + 1;
        frmProblemReport* r = originate(QStringLiteral("saved while the cache is held"));
        QVERIFY(r);
        {
            QSqlDatabase held = JetSql::Open(QStringLiteral("held"), project().MdbPathname());
            QSqlQuery hold(held);
            QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(pressSave(r));
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("held"));
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(prompt->asked.size(), 1);
        const QString told = text(9933, {"$QxNumber", QString::number(number)});
        QVERIFY2(prompt->asked[0].text.startsWith(told.left(told.indexOf("$Error"))), qPrintable(prompt->asked[0].text));
        // Told as held by another program, not as a file that cannot be read.
        QVERIFY2(prompt->asked[0].text.contains(text(10797, {"$File", QDir::toNativeSeparators(project().MdbPathname()),
                                                             "$ProjectName", project().Name})),
                 qPrintable(prompt->asked[0].text));
        QCOMPARE(serverReport(number)->Title, QStringLiteral("saved while the cache is held"));
        {
            clsProjectDB db;
            db.OpenDb(project().MdbPathname(), dbReadShared);
            QSqlQuery q = db.DoQuery(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
            q.finish();
            db.CloseDb();
        }
        QCOMPARE(w->lstProblems()->Model().RowCount(), listed + 1);
        QCOMPARE(w->FindQxListIndex(number), listed + 1);
        QCOMPARE(w->lstProblems()->Row(), listed + 1);
        QCOMPARE(w->windowTitle(), ProblemListRows::Caption(project().Name, QRY().gobjListAllProblemsQuery->Name, listed + 1));
        // As the message says, the next update (F5) that can write the
        // database brings the report into it.
        prompt->asked.clear();
        w->itemNamed("mnuQueryRefresh")->trigger();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        {
            clsProjectDB db;
            db.OpenDb(project().MdbPathname(), dbReadShared);
            QSqlQuery q = db.DoQuery(QStringLiteral("SELECT COUNT(*) FROM [Problem Reports] WHERE Number = %1").arg(number));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            q.finish();
            db.CloseDb();
        }
    }

    // A new report saved while the project database is damaged in its
    // header: the save stands, and the message says how the database is
    // made again, which is what brings the report into it; it does not
    // promise that an update brings it.
    void aNewReportSavedOverADamagedDatabaseIsToldHowItIsMadeAgain()
    {
        const qint32 number = serverLastNumber() + 1;
        frmProblemReport* r = originate(QStringLiteral("saved over a damaged cache"));
        QVERIFY(r);
        const QString mdb = project().MdbPathname();
        QByteArray header;
        {
            QFile f(mdb);
            QVERIFY(f.open(QIODevice::ReadWrite));
            header = f.read(16);
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(QByteArray(16, '\x5a')), 16);
        }
        QVERIFY(pressSave(r));
        {
            // Mended again for the tests that follow.
            QFile f(mdb);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(header), 16);
        }
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(serverReport(number)->Title, QStringLiteral("saved over a damaged cache"));
        QCOMPARE(prompt->asked.size(), 1);
        const QString told = text(9933, {"$QxNumber", QString::number(number)});
        const QString how = text(10796, {"$Path", QDir::toNativeSeparators(mdb), "$ProjectName", project().Name,
                                         "$Cause", "CAUSE"});
        QVERIFY2(prompt->asked[0].text.startsWith(told.left(told.indexOf("$Error")) + how.section("CAUSE", 0, 0)),
                 qPrintable(prompt->asked[0].text));
        QVERIFY2(prompt->asked[0].text.contains(how.section("CAUSE", 1)), qPrintable(prompt->asked[0].text));
        QVERIFY2(prompt->asked[0].text.endsWith(told.mid(told.indexOf("$Error") + 6)), qPrintable(prompt->asked[0].text));
    }

    // Attachments added in the edit are copied into the cache and uploaded;
    // one that fails is named, the others still go up, the save stands.
    void attachments_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("told");
        // The sizes asked before the first attachment's read-back: the
        // privilege file's, what the server holds under each attachment's
        // name (recorded with the work the save owes), the report's upload.
        QTest::newRow("arrived short") << "function=GetFileSize&kind=reply&arg=3&after=4&count=1" << "";
        // The report's own upload is the first PutFile.
        QTest::newRow("refused by the server")
            << "function=PutFile&kind=error&arg=9013 No room for attachments&after=1&count=1"
            << "Error 9013 No room for attachments";
    }

    void attachments()
    {
        QFETCH(QString, rule);
        QFETCH(QString, told);
        const qint32 number = 9;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        QStringList paths;
        for (const QString& name : {QStringLiteral("first.log"), QStringLiteral("second.txt")}) {
            const QString path = files->filePath(name);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(15000, 'a') + name.toUtf8());
            f.close();
            paths << path;
            auto attachment = std::make_shared<clsAttachment>();
            attachment->setDisplayName(name);
            attachment->setFilename(name);
            attachment->setFilePathname(path);
            r->txtInfo->setSelStart(r->txtInfo->Text().size());
            attachment->setStart(r->txtInfo->Text().size());
            r->txtInfo->setSelText(QStringLiteral("\r\n") + name);
            attachment->setStart(attachment->Start() + 2);
            r->mcolAttachments().Add(attachment);
        }
        // The first attachment's upload fails.
        server->injectFault(rule);
        prompt->asked.clear();
        QVERIFY(save(r));
        QCOMPARE(prompt->asked.size(), 1);
        const auto* warned = askedWithTitle(text(9922));
        QVERIFY(warned);
        QVERIFY(warned->text.startsWith(text(9921)));
        QVERIFY(warned->text.contains(paths[0]));
        QVERIFY(warned->text.contains(told));
        const QString folder = "DEMO\\Attachments\\" + QString::number(number) + "\\";
        QCOMPARE(server->get("GetFileSize", {{"filename", folder + "second.txt"}}).text(), QStringLiteral("15010"));
        for (const QString& name : {QStringLiteral("first.log"), QStringLiteral("second.txt")})
            QVERIFY(QFile::exists(Paths::Resolve(project().DirPath(), "Attachments\\" + QString::number(number) + "\\" + name)));
        const auto saved = serverReport(number);
        QCOMPARE(saved->Attachments.Count() >= 2, true);
        expectInStep(number);
    }

    // Details that begin with blanks are stored as the server keeps them:
    // the blanks go, and a hyperlink and an attachment put in with the
    // window's commands stand on their texts in a second client's copy; the
    // author's cache holds the server's text and positions.
    void detailsBeginningWithBlanks()
    {
        const qint32 before = serverLastNumber();
        frmProblemReport* r = originate(QStringLiteral("Leading blanks"));
        QVERIFY(r);
        const QString path = files->filePath(QStringLiteral("notes.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("notes");
        f.close();
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        r->activateWindow();
        r->txtInfo->setFocus();
        QTRY_VERIFY(r->tlbEditButton("Insert Hyperlink")->isEnabled());
        r->txtInfo->setSelStart(0);
        r->txtInfo->setSelLength(r->txtInfo->Text().size());
        r->txtInfo->setSelText(QStringLiteral("    indented start: see "));
        whenModalShown<frmInsertHyperlink>([](frmInsertHyperlink* d) {
            d->txtURL->setText(QStringLiteral("http://example.com/"));
            d->txtLinkText->setText(QStringLiteral("http://example.com/"));
            d->cmdOK->click();
        });
        r->tlbEditButton("Insert Hyperlink")->trigger();
        typeDetails(r, QStringLiteral(" after "));
        prompt->fileAnswers = {path};
        r->tlbEditButton("Attach")->trigger();
        QCOMPARE(r->mcolHyperlinks().Count(), 1);
        QCOMPARE(r->mcolAttachments().Count(), 1);
        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const qint32 number = serverLastNumber();
        QCOMPARE(number, before + 1);
        const auto there = serverReport(number);
        QVERIFY(there);
        QCOMPARE(there->Details, QStringLiteral("indented start: see http://example.com/ after notes.txt"));
        const auto& link = there->Hyperlinks.Item(1);
        QCOMPARE(there->Details.mid(link->Start(), link->Length()), QStringLiteral("http://example.com/"));
        const auto& file = there->Attachments.Item(1);
        QCOMPARE(there->Details.mid(file->Start(), file->Length()), QStringLiteral("notes.txt"));
        expectInStep(number);
        const auto here = cachedReport(number);
        QCOMPARE(here->Hyperlinks.Item(1)->Start(), link->Start());
        QCOMPARE(here->Attachments.Item(1)->Start(), file->Start());
        QCOMPARE(server->get("GetFileSize", {{"filename", "DEMO\\Attachments\\" + QString::number(number) + "\\notes.txt"}})
                     .text(),
                 QStringLiteral("5"));
    }

    // Attachments copied from a stored report and pasted into another one
    // shown in the same window after Goto come in as plain text: the saved
    // report lists no attachment whose file the server does not hold.
    // Pasted back into their own report they are attachments again.
    void copiedAttachmentsPastedIntoAnotherReport()
    {
        qint32 source = 0;
        for (qint32 n = 2; n <= 12 && !source; ++n)
            if (serverReport(n)->Attachments.Count() > 0)
                source = n;
        QVERIFY(source);
        const qint32 target = 1;
        const auto kept = serverReport(source)->Attachments.Count();
        const auto listed = [&](qint32 number) {
            QStringList names;
            const auto report = serverReport(number);
            for (const auto& a : report->Attachments)
                names << a->Filename();
            return names;
        };
        const auto onServer = [&](qint32 number, const QString& name) {
            const QString reply = server->get("GetFileSize", {{"filename", "DEMO\\Attachments\\" + QString::number(number) + "\\" + name}}).text();
            return UTIL::IsNumber(reply) && reply.toLongLong() > 0;
        };

        for (const qint32 pastedIn : {target, source}) {
            select(source);
            w->ViewQX(source);
            frmProblemReport* r = onlyReportWindow();
            QVERIFY(r);
            r->show();
            QVERIFY(QTest::qWaitForWindowExposed(r));
            r->activateWindow();
            r->txtInfo->setFocus();
            QTest::keyClick(r->txtInfo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(r->txtInfo, Qt::Key_C, Qt::ControlModifier);
            prompt->inputAnswers.push_back(QString::number(pastedIn));
            r->itemNamed("mnuViewGoto")->trigger();
            QCOMPARE(Internals::mvntQxNumber(*r), std::optional<qint32>(pastedIn));
            r->itemNamed("mnuEditAppend")->trigger();
            QVERIFY(inEditMode(r));
            r->txtInfo->setFocus();
            r->txtInfo->setSelStart(r->txtInfo->Text().size());
            const auto before = r->mcolAttachments().Count();
            r->itemNamed("mnuPaste")->trigger();
            QVERIFY(save(r));
            QVERIFY(prompt->errors.isEmpty());
            for (const QString& name : listed(pastedIn))
                QVERIFY2(onServer(pastedIn, name), qPrintable(name));
            QCOMPARE(listed(pastedIn).size(), qsizetype(before + (pastedIn == source ? kept : 0)));
            expectInStep(pastedIn);
        }
    }

    // Files attached in this edit are checked before anything is sent: one
    // moved away or turned into a folder stops the save, named, with nothing
    // sent and the typing kept; once each is back, the save stores them all.
    void attachedFilesGoneBeforeTheSave()
    {
        const qint32 number = 11;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        r->activateWindow();
        r->txtInfo->setFocus();
        QTRY_VERIFY(r->tlbEditButton("Attach")->isEnabled());
        const auto write = [&](const QString& name) {
            QFile f(files->filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        };
        const QStringList names{QStringLiteral("gone.txt"), QStringLiteral("became-dir.txt"), QStringLiteral("kept.txt")};
        const auto attached = r->mcolAttachments().Count();
        for (const QString& name : names) {
            write(name);
            typeDetails(r, QStringLiteral("\r\n"));
            prompt->fileAnswers = {files->filePath(name)};
            r->tlbEditButton("Attach")->trigger();
        }
        QCOMPARE(r->mcolAttachments().Count(), attached + 3);
        typeDetails(r, QStringLiteral(" typed before saving"));
        const auto aside = [&](const QString& name) { return files->filePath(name + QStringLiteral(".aside")); };
        QVERIFY(QFile::rename(files->filePath(names[0]), aside(names[0])));
        QVERIFY(QFile::rename(files->filePath(names[1]), aside(names[1])));
        QVERIFY(QDir(files->path()).mkdir(names[1]));
        const auto history = serverReport(number)->Transactions.Count();

        for (const QString& name : {names[0], names[1]}) {
            prompt->asked.clear();
            QVERIFY(!save(r));
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].title, text(9925));
            QCOMPARE(prompt->asked[0].text,
                     text(10121, {"$AttachFilename", name, "$FilePath", files->filePath(name)}));
            QVERIFY(inEditMode(r));
            QVERIFY(r->cmdSaveButton->isEnabled());
            QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral(" typed before saving")));
            QCOMPARE(serverReport(number)->Transactions.Count(), history);
            QVERIFY(!InetComm::InetInUse());
            // Put back: the very file attached (a new one under its name is another file).
            QDir(files->filePath(name)).removeRecursively();
            QVERIFY(QFile::rename(aside(name), files->filePath(name)));
        }
        prompt->asked.clear();
        QVERIFY(save(r));
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        for (const QString& name : names)
            QCOMPARE(server->get("GetFileSize", {{"filename", "DEMO\\Attachments\\" + QString::number(number) + "\\" + name}})
                         .text(),
                     QString::number(name.size()));
        expectInStep(number);
    }

    // A file that goes while the save waits on the server: an edit of a
    // numbered report and a new report alike copied it before their request,
    // and that copy is stored whole, with nothing to tell.
    void attachedFileGoneDuringTheSave_data()
    {
        QTest::addColumn<bool>("newReport");
        QTest::newRow("an edit, copied before its request") << false;
        QTest::newRow("a new report, copied before its request") << true;
    }

    void attachedFileGoneDuringTheSave()
    {
        QFETCH(bool, newReport);
        const qint32 before = serverLastNumber();
        frmProblemReport* r = newReport ? originate(QStringLiteral("Gone while saving")) : startAction(T::Append, 12);
        QVERIFY(r);
        const QString path = files->filePath(QStringLiteral("brief.txt"));
        attachAtEnd(r, path, QStringLiteral("brief.txt"), "brief");
        if (QTest::currentTestFailed())
            return;
        server->injectFault("function=SaveProblemReport&kind=delay&arg=1000&count=1");
        prompt->asked.clear();
        // Gone while the save request itself waits, after the save's checks
        // (the privilege refresh before them holds the transport as well).
        bool saved = false;
        QVERIFY(whileRequestDelayed([&] { saved = save(r); }, [&] { QFile::remove(path); }));
        QVERIFY(saved);
        const qint32 number = newReport ? before + 1 : 12;
        const QString kept = Paths::Resolve(project().DirPath(), "Attachments\\" + QString::number(number) + "\\brief.txt");
        const QString name = "DEMO\\Attachments\\" + QString::number(number) + "\\brief.txt";
        QVERIFY(prompt->asked.isEmpty());
        QCOMPARE(server->get("GetFileSize", {{"filename", name}}).text(), QStringLiteral("5"));
        QVERIFY(QFile::exists(kept));
        QVERIFY(OwedWork::Read().isEmpty());
    }

    // A file attached from a folder another user can write, swapped after
    // the attach for a link to a private file of the user's (or for any
    // other file under its name), is not the file attached: found before
    // anything is sent, the save is refused and the edit goes on; swapped
    // while the save waits on the server, the copy the edit made before its
    // request, of the file attached, is what goes up. Nothing of the link's
    // target reaches the server either way.
    void attachedFileSwappedAfterTheAttach_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("duringTheSave");
        QTest::newRow("a link, before the save") << true << false;
        QTest::newRow("another file, before the save") << false << false;
        QTest::newRow("a link, during the save") << true << true;
    }
    void attachedFileSwappedAfterTheAttach()
    {
        QFETCH(bool, link);
        QFETCH(bool, duringTheSave);
        const qint32 number = 5;
        const QString secret = files->filePath(QStringLiteral("private.txt"));
        {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's secret");
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        const QString shared = files->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString path = shared + QStringLiteral("/notes2.txt");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("notes");
        }
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        r->activateWindow();
        r->txtInfo->setFocus();
        QTRY_VERIFY(r->tlbEditButton("Attach")->isEnabled());
        typeDetails(r, QStringLiteral("\r\n"));
        prompt->fileAnswers = {path};
        r->tlbEditButton("Attach")->trigger();
        QCOMPARE(r->mcolAttachments().Item(r->mcolAttachments().Count())->FilePathname(), path);
        const auto swap = [&] {
            QVERIFY(QFile::rename(path, shared + QStringLiteral("/notes2.old")));
            if (link) {
                QVERIFY(QFile::link(secret, path));
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("another file");
            }
        };
        const auto history = serverReport(number)->Transactions.Count();
        const QString onServer = server->dataPath("DEMO/Attachments/" + QString::number(number) + "/notes2.txt");
        prompt->asked.clear();
        if (!duringTheSave) {
            swap();
            QVERIFY(!save(r));
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].title, text(9925));
            QCOMPARE(prompt->asked[0].text, text(10121, {"$AttachFilename", "notes2.txt", "$FilePath", path}));
            QVERIFY(inEditMode(r));
            QCOMPARE(serverReport(number)->Transactions.Count(), history);
            QVERIFY(!InetComm::InetInUse());
        } else {
            server->injectFault("function=SaveProblemReport&kind=delay&arg=1000&count=1");
            // Swapped while the save request itself waits, after the save's
            // checks (the privilege refresh before them holds the transport too).
            bool saved = false;
            QVERIFY(whileRequestDelayed([&] { saved = save(r); }, swap));
            QVERIFY(saved);
            QVERIFY(prompt->asked.isEmpty());
            QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
            QFile stored(onServer);
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), QByteArray("notes"));
        }
        if (!duringTheSave)
            QVERIFY(!QFile::exists(onServer));
        QVERIFY(prompt->errors.isEmpty());
    }

    // A report's attachment folder that cannot be made or used at the save
    // (one another user made while the cache was shared, a file in its
    // place) is told for each attachment, as a failed copy is: the report is
    // saved and lists them, but their files are stored nowhere.
    void anAttachmentFolderThatCannotBeUsedIsTold_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::newRow("a file in the report's folder's place") << QStringLiteral("file");
        QTest::newRow("another user's attachment folder") << QStringLiteral("another user's");
    }
    void anAttachmentFolderThatCannotBeUsedIsTold()
    {
        QFETCH(QString, inTheWay);
        if (inTheWay == u"another user's" && ::geteuid() != 0)
            QSKIP("only root can make another user's folder");
        const qint32 number = 6;
        const QString attachments = Paths::Resolve(project().DirPath(), QStringLiteral("Attachments"));
        const QString folder = attachments + u'/' + QString::number(number);
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QVERIFY(QDir().mkpath(attachments));
        if (inTheWay == u"file") {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(::chmod(QFile::encodeName(attachments).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(attachments).constData(), 65534, 65534) == 0);
        }
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        QStringList paths;
        for (const QString& name : {QStringLiteral("notes.txt"), QStringLiteral("more.txt")}) {
            paths << files->filePath(name);
            typeDetails(r, QStringLiteral("\r\n"));
            attachAtEnd(r, paths.back(), name, name.toUtf8());
            if (QTest::currentTestFailed())
                return;
        }
        prompt->asked.clear();
        const bool closed = save(r);
        if (inTheWay != u"file") {
            QVERIFY(::chown(QFile::encodeName(attachments).constData(), ::geteuid(), ::getegid()) == 0);
            QVERIFY(::chmod(QFile::encodeName(attachments).constData(), 0700) == 0);
        }
        QVERIFY(closed);
        QCOMPARE(prompt->asked.size(), 2);
        for (qsizetype i = 0; i < 2; ++i) {
            QCOMPARE(prompt->asked[i].title, text(9922));
            QVERIFY2(prompt->asked[i].text.startsWith(text(10122) + QStringLiteral("\r\n") + paths[i]),
                     qPrintable(prompt->asked[i].text));
        }
        if (inTheWay != u"file")
            QVERIFY(prompt->asked[0].text.endsWith(text(10041, {"$Folder", QDir::toNativeSeparators(attachments)})));
        const auto saved = serverReport(number);
        QCOMPARE(saved->Attachments.Item(saved->Attachments.Count())->Filename(), QStringLiteral("more.txt"));
        for (const char* name : {"notes.txt", "more.txt"})
            QVERIFY(!QFile::exists(server->dataPath("DEMO/Attachments/" + QString::number(number) + "/" + name)));
        QVERIFY(prompt->errors.isEmpty());
        QFile::remove(folder);
    }

    // A number no single-precision column holds is refused in the window,
    // under the field's name, with the typing kept: a custom Number field
    // and an hours box alike. One that another client stored reaches this
    // client's cache as a refused value, never as infinity.
    void aNumberTooLargeForItsColumn()
    {
        const QString tooLarge(40, u'9');
        const qint32 lastBefore = serverLastNumber();
        frmProblemReport* r = originate(QStringLiteral("Effort beyond measure"));
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        r->activateWindow();
        QLineEdit* effort = nullptr;
        for (QLineEdit* box : r->txtField)
            if (box->property("Tag").toString() == u"Effort")
                effort = box;
        QVERIFY(effort);
        const struct {
            QLineEdit* box;
            QString label;
        } cases[] = {{effort, QStringLiteral("Effort (days)")},
                     {r->txtHours[1], text(5514) + QStringLiteral(" (") + text(5517).remove(u'&') + u')'}};
        for (const auto& c : cases) {
            c.box->setEnabled(true);
            c.box->setText(tooLarge);
            prompt->asked.clear();
            QVERIFY(!save(r));
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].title, text(5540));
            QCOMPARE(prompt->asked[0].text, text(10123, {"$FieldValue", tooLarge, "$FieldLabel", c.label}));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.box));
            QCOMPARE(c.box->text(), tooLarge);
            QCOMPARE(serverLastNumber(), lastBefore);
            c.box->setText(QStringLiteral("3"));
        }
        QVERIFY(save(r));
        QCOMPARE(serverLastNumber(), lastBefore + 1);

        const qint32 number = 3;
        storeOnServer(number, [&](clsProblemReport& report) {
            auto setting = std::make_shared<clsCustomFieldSetting>();
            setting->Name = QStringLiteral("Effort");
            setting->DataType = QStringLiteral("Number");
            setting->Value = tooLarge;
            if (report.Fields.Exists(setting->Name))
                report.Fields.Remove(setting->Name);
            report.Fields.Add(setting, setting->Name);
        });
        ManageCache::UpdateMdbFile(project().DbFilenameMdb(), project());
        clsProjectDB db;
        db.OpenDb(project().MdbPathname(), dbReadShared);
        QSqlQuery q(db.Connection());
        QVERIFY(q.exec(QStringLiteral("SELECT Effort FROM [Problem Reports] WHERE Number = 3")) && q.next());
        QVERIFY2(q.value(0).isNull(), qPrintable(q.value(0).toString()));
        db.CloseDb();
        QVERIFY(prompt->errors.isEmpty());
    }

    // Link texts given with blanks at their ends, at both ends of empty
    // details: each link is taken without them (blanks alone are no text),
    // so that it stands on its own text in a second client's copy.
    void hyperlinkTextsWithBlanksAtTheirEnds()
    {
        const qint32 before = serverLastNumber();
        frmProblemReport* r = originate(QStringLiteral("Blank-ended links"));
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        r->activateWindow();
        r->txtInfo->setFocus();
        QTRY_VERIFY(r->tlbEditButton("Insert Hyperlink")->isEnabled());
        r->txtInfo->setSelStart(0);
        r->txtInfo->setSelLength(r->txtInfo->Text().size());
        r->txtInfo->setSelText(QString());
        const auto insertLink = [&](const QString& linkText, const QString& url) {
            whenModalShown<frmInsertHyperlink>([=](frmInsertHyperlink* d) {
                d->txtURL->setText(url);
                d->txtLinkText->setText(QStringLiteral("   "));
                whenModalShown<frmInsertHyperlink>([=](frmInsertHyperlink* again) {
                    again->txtLinkText->setText(linkText);
                    again->cmdOK->click();
                });
                d->cmdOK->click();
            });
            r->tlbEditButton("Insert Hyperlink")->trigger();
        };
        insertLink(QStringLiteral("  LEAD"), QStringLiteral("http://example.com/lead"));
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked.last().text, text(5603));
        typeDetails(r, QStringLiteral(" rest "));
        insertLink(QStringLiteral("TRAIL  "), QStringLiteral("http://example.com/trail"));
        QCOMPARE(r->txtInfo->Text(), QStringLiteral("LEAD rest TRAIL"));
        QCOMPARE(r->mcolHyperlinks().Count(), 2);
        QVERIFY(save(r));
        QVERIFY(prompt->errors.isEmpty());
        const qint32 number = serverLastNumber();
        QCOMPARE(number, before + 1);
        const auto there = serverReport(number);
        QVERIFY(there);
        QCOMPARE(there->Details, QStringLiteral("LEAD rest TRAIL"));
        QCOMPARE(there->Hyperlinks.Count(), 2);
        const QStringList texts{QStringLiteral("LEAD"), QStringLiteral("TRAIL")};
        for (qint32 i = 1; i <= 2; ++i) {
            const auto& link = there->Hyperlinks.Item(i);
            QCOMPARE(link->LinkText(), texts.at(i - 1));
            QCOMPARE(there->Details.mid(link->Start(), link->Length()), link->LinkText());
        }
        expectInStep(number);
    }

    // An attachment named to leave its folder is not stored anywhere.
    void attachmentNameConfined()
    {
        const qint32 number = 10;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        const QString path = files->filePath(QStringLiteral("evil.txt"));
        attachAtEnd(r, path, QStringLiteral("..\\..\\evil.txt"), "x");
        if (QTest::currentTestFailed())
            return;
        prompt->asked.clear();
        QVERIFY(save(r));
        QVERIFY(askedWithTitle(text(9922)));
        QVERIFY(!QFile::exists(Paths::Join(cache->path(), QStringLiteral("evil.txt"))));
        QVERIFY(!QFile::exists(server->dataPath(QStringLiteral("evil.txt"))));
    }

    // The close question's Yes validates and saves; a refused validation keeps the window.
    void closeQuestionSaves()
    {
        frmProblemReport* r = originate(QString());
        QVERIFY(r);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        prompt->msgBoxAnswers = {Vb::vbYes, Vb::vbOK};
        QVERIFY(!r->close());
        QVERIFY(askedWithTitle(text(5540)));
        QCOMPARE(prompt->asked.back().text, text(5585));
        const qint32 lastBefore = serverLastNumber();
        r->txtTitle->setText(QStringLiteral("Saved on closing"));
        prompt->msgBoxAnswers = {Vb::vbYes};
        QVERIFY(r->close());
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());
        QCOMPARE(serverLastNumber(), lastBefore + 1);
        QCOMPARE(serverReport(lastBefore + 1)->Title, QStringLiteral("Saved on closing"));
    }
    // One user saves at the same moment on two computers, both under one
    // upload name (a new report's is the user's, a report's its number): the
    // request that stored an upload tells the truth to its own save only.
    // This save's request may store the other's upload (it is not taken as
    // saved, and the window keeps its typing), or the other's request may
    // store this one's (this save finds itself stored); nothing is stored
    // twice.
    void oneUsersTwoSavesAtOnce_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("storedByTheOther");
        QTest::newRow("new, this request stores the other's upload") << true << false;
        QTest::newRow("new, the other's request stores this upload") << true << true;
        QTest::newRow("report, this request stores the other's upload") << false << false;
        QTest::newRow("report, the other's request stores this upload") << false << true;
    }

    void oneUsersTwoSavesAtOnce()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, storedByTheOther);
        const qint32 lastBefore = serverLastNumber();
        const qint32 number = isNew ? lastBefore + 1 : storedByTheOther ? 8 : 7;
        if (!isNew)
            setOnServer(number, S::Assigned);
        const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
        const QString name = isNew ? QStringLiteral("DEMO\\admin.qxx") : QStringLiteral("DEMO\\%1.qxx").arg(number);
        const qint16 code = isNew ? T::Originate : T::Append;
        frmProblemReport* r = isNew ? originate(QStringLiteral("CLIENT-A title")) : startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" CLIENT-A-TEXT"));
        // The other computer's report, as its save uploads it.
        clsProblemReport other;
        if (isNew) {
            other.Title = QStringLiteral("CLIENT-B title");
            other.Details = QStringLiteral("CLIENT-B-TEXT");
            other.Originator = QStringLiteral("admin");
            other.Priority = 1;
            other.Status = S::New;
        } else {
            other = *serverReport(number);
            other.Details += QStringLiteral("\r\n CLIENT-B-TEXT");
        }
        QString otherReply;
        if (storedByTheOther)
            otherUpload(name, other);
        server->injectFault("function=SaveProblemReport&kind=delay&arg=1500&count=1");
        bool ran = false;
        onceSaveRequestSent(r, ran, [&] {
            if (storedByTheOther)
                otherReply = otherSaveRequest(name, code);
            else
                otherUpload(name, other);
        });
        prompt->asked.clear();
        const bool closed = pressSave(r);
        QVERIFY(ran);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        if (!storedByTheOther)
            otherReply = otherSaveRequest(name, code);
        const auto stored = serverReport(number);
        QVERIFY(stored);
        QCOMPARE(serverLastNumber(), isNew ? lastBefore + 1 : lastBefore);
        QCOMPARE(stored->Transactions.Count(), history + 1);
        // One upload was stored; the request that came second found none.
        QVERIFY2(otherReply.startsWith(storedByTheOther ? QStringLiteral("#") : QStringLiteral("Error 9013")),
                 qPrintable(otherReply));
        if (storedByTheOther) {
            // This save's text is what the server holds: saved, as told.
            QVERIFY(closed);
            QVERIFY(stored->Details.contains(QStringLiteral("CLIENT-A-TEXT")));
            QVERIFY(!stored->Details.contains(QStringLiteral("CLIENT-B-TEXT")));
            expectInStep(number);
            QVERIFY(prompt->asked.isEmpty());
        } else {
            // The other's text is what the server holds: not saved, the
            // typing kept, and the cache does not take this text for it.
            QVERIFY(!closed);
            QVERIFY(stored->Details.contains(QStringLiteral("CLIENT-B-TEXT")));
            QVERIFY(!stored->Details.contains(QStringLiteral("CLIENT-A-TEXT")));
            std::shared_ptr<clsProblemReport> cached;
            try {
                cached = cachedReport(number);
            } catch (const VanError&) {
                // Not in the cache: the next update brings it.
            }
            QVERIFY(!cached || !cached->Details.contains(QStringLiteral("CLIENT-A-TEXT")));
            QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral(" CLIENT-A-TEXT")));
            QCOMPARE(askedText(text(isNew ? 10181 : 10182, {QStringLiteral("$QxNumber"), QString::number(number),
                                                             QStringLiteral("$Title"), stored->Title})),
                     1);
            if (isNew) {
                // Saved again, it is stored once, under a number of its own.
                QVERIFY(inEditMode(r));
                QVERIFY(r->cmdSaveButton->isEnabled());
                prompt->asked.clear();
                QVERIFY(pressSave(r));
                QCOMPARE(serverLastNumber(), lastBefore + 2);
                QCOMPARE(serverReport(lastBefore + 2)->Title, QStringLiteral("CLIENT-A title"));
                QVERIFY(serverReport(lastBefore + 2)->Details.contains(QStringLiteral("CLIENT-A-TEXT")));
                QCOMPARE(serverReport(lastBefore + 1)->Title, QStringLiteral("CLIENT-B title"));
                expectInStep(lastBefore + 2);
            } else {
                // The report's lock went with that commit: no more saves here.
                QVERIFY(!r->cmdSaveButton->isEnabled());
                QCOMPARE(r->LockedQxNumber(), 0);
                QCOMPARE(lockHolder(number), QString());
            }
        }
        QCOMPARE(lockHolder(name), QString());
    }

    // A save answered with an earlier save's answer, the request never
    // reaching the server (a cache on the way gives the answer of the same
    // request again): no commit of this request took the report's lock
    // with it. Nothing of the edit is taken as saved, the lock goes back to
    // the server, and the user is told what is true; no lock is left for
    // other users to meet.
    void aSaveAnsweredWithAnEarlierSavesAnswerGivesTheLockBack()
    {
        const qint32 number = 6;
        setOnServer(number, S::Assigned);
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" FIRST-APPEND"));
        QVERIFY(pressSave(r));
        const auto first = serverReport(number);
        QVERIFY(first);
        const QString answer = first->Transactions.Item(first->Transactions.Count())->Text();
        QVERIFY2(answer.startsWith(u'#') && answer.endsWith(QStringLiteral(";6;10;2;admin")), qPrintable(answer));

        r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" SECOND-APPEND"));
        QVERIFY(lockHolder(number).contains(QStringLiteral("admin")));
        server->injectFault(QStringLiteral("function=SaveProblemReport&kind=reply&count=1&arg=")
                            + QString::fromLatin1(QUrl::toPercentEncoding(answer)));
        prompt->asked.clear();
        QVERIFY(!pressSave(r));
        server->clearFaults();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(text(10790, {QStringLiteral("$QxNumber"), QString::number(number)})), 1);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(r->LockedQxNumber(), 0);
        QVERIFY(!r->cmdSaveButton->isEnabled());
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral(" SECOND-APPEND")));
        QCOMPARE(serverReport(number)->Transactions.Count(), first->Transactions.Count());
        // The window goes; nothing is left owed, nor held.
        QPointer<frmProblemReport> alive(r);
        QTest::mouseClick(r->cmdCancel, Qt::LeftButton);
        serverlist::deleteClosed();
        QVERIFY(!alive || !reportWindows().contains(r));
        QCOMPARE(lockHolder(number), QString());
        for (const OwedWork::Entry& e : OwedWork::ReadAll())
            QVERIFY2(e.What != OwedWork::Entry::Kind::Unlock, qPrintable(e.Name));
    }

    // One user on two computers saves a new report each, at once: both go
    // up as "admin.qxx", whose lock lets the same user in twice. The other
    // computer's save request commits this computer's upload, once it is
    // swapped in but before that swap is answered (this save's request then
    // finds no upload), or while this save's request waits (which then
    // commits the other's upload). This report is
    // stored once, under the number the other's request gave it, and this
    // window is told it is saved; the other's report is stored once too.
    void oneUsersTwoNewReportsAtOnce_data()
    {
        QTest::addColumn<bool>("beforeTheSwapIsAnswered");
        QTest::newRow("stored before its swap is answered") << true;
        QTest::newRow("stored while its request waits") << false;
    }

    void oneUsersTwoNewReportsAtOnce()
    {
        QFETCH(bool, beforeTheSwapIsAnswered);
        const qint32 lastBefore = serverLastNumber();
        const QString name = QStringLiteral("DEMO\\admin.qxx");
        frmProblemReport* r = originate(QStringLiteral("THIS-NEW title"));
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" THIS-NEW-TEXT"));
        clsProblemReport other;
        other.Title = QStringLiteral("OTHER-NEW title");
        other.Details = QStringLiteral("OTHER-NEW-TEXT");
        other.Originator = QStringLiteral("admin");
        other.Priority = 1;
        other.Status = S::New;
        QString otherReply;
        bool ran = false;
        if (beforeTheSwapIsAnswered) {
            // The upload is swapped in under its name, the swap's answer on the way.
            server->injectFault("function=ReplaceFile&kind=delay&arg=1500&count=1&when=after");
            auto* poll = new QTimer(r);
            connect(poll, &QTimer::timeout, r, [&, poll] {
                if (ran || QFileInfo(server->dataPath(name)).size() == 0)
                    return;
                ran = true;
                poll->stop();
                otherReply = otherSaveRequest(name, T::Originate);
            });
            poll->start(5);
        } else {
            server->injectFault("function=SaveProblemReport&kind=delay&arg=1500&count=1");
            onceSaveRequestSent(r, ran, [&] {
                otherReply = otherSaveRequest(name, T::Originate);
                otherUpload(name, other);
            });
        }
        prompt->asked.clear();
        const bool closed = pressSave(r);
        QVERIFY(ran);
        server->clearFaults();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QVERIFY(closed);
        QVERIFY2(otherReply.startsWith(QStringLiteral("#")), qPrintable(otherReply));
        QCOMPARE(serverLastNumber(), lastBefore + (beforeTheSwapIsAnswered ? 1 : 2));
        const auto stored = serverReport(lastBefore + 1);
        QVERIFY(stored);
        QCOMPARE(stored->Title, QStringLiteral("THIS-NEW title"));
        QVERIFY(stored->Details.contains(QStringLiteral("THIS-NEW-TEXT")));
        if (!beforeTheSwapIsAnswered)
            QCOMPARE(serverReport(lastBefore + 2)->Title, QStringLiteral("OTHER-NEW title"));
        expectInStep(lastBefore + 1);
        QCOMPARE(w->lstProblems()->Row(), w->FindQxListIndex(lastBefore + 1));
        QCOMPARE(lockHolder(name), QString());
    }

    // One user on two computers starts two actions on one report at once
    // (the record lock lets one user's computers in alike), and both saves
    // wait on the server. The other computer's request, carried out first,
    // stores this computer's upload (their upload name is one) under its own
    // action: this window is told its text is stored, under that action, and
    // shows the report as stored, also when another user saved the report
    // before this request came back; nothing is stored twice.
    void oneUsersTwoActionsOnOneReportAtOnce_data()
    {
        QTest::addColumn<qint16>("here");
        QTest::addColumn<qint16>("there");
        QTest::addColumn<bool>("savedOverSince");
        QTest::newRow("resolve here, append there") << T::Resolve << T::Append << false;
        QTest::newRow("append here, resolve there") << T::Append << T::Resolve << false;
        QTest::newRow("resolve here, append there, then bob's save") << T::Resolve << T::Append << true;
    }

    void oneUsersTwoActionsOnOneReportAtOnce()
    {
        QFETCH(qint16, here);
        QFETCH(qint16, there);
        QFETCH(bool, savedOverSince);
        const qint32 number = 11;
        setOnServer(number, S::Assigned);
        const qint32 history = serverReport(number)->Transactions.Count();
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(number);
        frmProblemReport* r = startAction(here, number);
        QVERIFY(r);
        // Marks of this row's own: the rows save one report.
        const QString hereMark = QStringLiteral("HERE-%1").arg(QTest::currentDataTag()).replace(u' ', u'-');
        const QString thereMark = QStringLiteral("THERE-%1").arg(QTest::currentDataTag()).replace(u' ', u'-');
        typeDetails(r, u' ' + hereMark);
        // The other computer's action uploads first.
        clsProblemReport other = *serverReport(number);
        other.Details += QStringLiteral("\r\n ") + thereMark;
        otherUpload(name, other);
        // This save's request waits longer on the server than the other's,
        // which goes out once this one has (this upload has replaced the other's).
        server->injectFault("function=SaveProblemReport&kind=delay&arg=3000&count=1");
        server->injectFault("function=SaveProblemReport&kind=delay&arg=300&count=1");
        QNetworkAccessManager otherComputer;
        QNetworkReply* otherSave = nullptr;
        bool ran = false;
        onceSaveRequestSent(r, ran, [&] {
            otherSave = otherComputer.get(QNetworkRequest(QUrl(
                server->url()
                + QString::fromLatin1(ServerProcess::query(
                    "SaveProblemReport",
                    {{"filename", name}, {"user", "admin"}, {"transaction", QString::number(there)}})))));
            if (savedOverSince)
                connect(otherSave, &QNetworkReply::finished, this, [&] {
                    storeOnServer(number, [](clsProblemReport& report) { report.Details += QStringLiteral(" BOB-TEXT-11"); },
                                  QStringLiteral("bob"));
                });
        });
        prompt->asked.clear();
        const bool closed = pressSave(r);
        QVERIFY(ran);
        QVERIFY(otherSave);
        QTRY_VERIFY(otherSave->isFinished());
        const QString otherReply = QString::fromLatin1(otherSave->readAll());
        server->get("UnlockDbFile", {{"filename", name}});
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));

        // The server holds this computer's text under the other's action.
        QVERIFY2(otherReply.startsWith(u'#') && otherReply.section(u';', 2, 2) == QString::number(there),
                 qPrintable(otherReply));
        const auto stored = serverReport(number);
        QVERIFY(stored);
        QCOMPARE(stored->Transactions.Count(), history + (savedOverSince ? 2 : 1));
        QCOMPARE(stored->Transactions.Item(history + 1)->Transaction.number(), std::optional<qint32>(there));
        QCOMPARE(count(stored->Details, hereMark), 1);
        QVERIFY(!stored->Details.contains(thereMark));
        QCOMPARE(stored->Status, here == T::Resolve ? S::Resolved : S::Assigned);

        // Told so; the window closed as saved, and the list and the cache
        // show the report as the server holds it.
        QVERIFY(closed);
        QCOMPARE(askedText(text(10241, {QStringLiteral("$QxNumber"), QString::number(number), QStringLiteral("$Action"),
                                        text(T::TextNumbers[there]), QStringLiteral("$ThisAction"),
                                        text(T::TextNumbers[here])})),
                 1);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(w->lstProblems()->TextMatrix(w->FindQxListIndex(number), 1), QString::number(stored->Status));
        expectInStep(number);
        QCOMPARE(lockHolder(number), QString());
        QCOMPARE(lockHolder(name), QString());
    }

    // The upload's lock could not be given back after the commit (the unlock
    // refused, or the server stopped before it): it goes back at the next
    // request that reaches the server, so another user's save of the report
    // is not told the upload's name is locked.
    void anUploadLockLeftOnTheServerGoesBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("serverStops");
        QTest::newRow("unlock refused") << "function=UnlockDbFile&kind=error&count=1" << false;
        QTest::newRow("server stopped before the unlock") << "function=UnlockDbFile&kind=crash&count=1" << true;
    }

    void anUploadLockLeftOnTheServerGoesBack()
    {
        QFETCH(QString, fault);
        QFETCH(bool, serverStops);
        const qint32 number = 2;
        setOnServer(number, S::Assigned);
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(number);
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        const QString mark = QStringLiteral("UNLOCK-LOST-%1").arg(serverStops ? 2 : 1);
        typeDetails(r, u' ' + mark);
        server->injectFault(fault);
        prompt->asked.clear();
        const bool closed = pressSave(r);
        if (serverStops) {
            // Committed, its upload's lock kept on the server as it went;
            // the save is found at the next Save.
            QVERIFY(!closed);
            QVERIFY(server->waitForExit(10000));
            server->startOnSamePort();
            QVERIFY(lockHolder(name).contains(QStringLiteral("admin")));
            RunState().gstrConnectionState = ConnectionStates::Connected;
            prompt->asked.clear();
            prompt->errors.clear();
            QVERIFY(pressSave(r));
        }
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(closed || serverStops, qPrintable(prompt->asked.value(0).text));
        QCOMPARE(count(serverReport(number)->Details, mark), 1);
        // Another user's save of the report takes the upload's name at once.
        QCOMPARE(server->get("LockDbFile", {{"filename", name}, {"user", "alice"}}).text(), QStringLiteral("success"));
        server->get("UnlockDbFile", {{"filename", name}});
    }

    // A save whose request was lost before the server saw it, then the same
    // user's save of the report from another window: the first window's
    // next Save does not take the other window's save for its own; it sends
    // its edit again and is told what the server says of it.
    void aLostSaveIsNotTakenForTheUsersOtherSave()
    {
        const qint32 number = 10;
        setOnServer(number, S::Assigned);
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* first = startAction(T::Append, number);
        QVERIFY(first);
        typeDetails(first, QStringLiteral(" W1-TEXT-10"));
        server->injectFault("function=SaveProblemReport&kind=drop&when=before&count=1");
        QVERIFY(!pressSave(first));
        QVERIFY(first->UnansweredSave().Pending);
        RunState().gstrConnectionState = ConnectionStates::Connected;

        select(number);
        runFromList(T::Append);
        frmProblemReport* second = nullptr;
        for (frmProblemReport* r : reportWindows())
            if (r != first)
                second = r;
        QVERIFY(inEditMode(second));
        typeDetails(second, QStringLiteral(" W2-TEXT-10"));
        QVERIFY(pressSave(second));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);

        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!pressSave(first));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(text(9934, {QStringLiteral("$QxNumber"), QString::number(number)})), 0);
        QCOMPARE(askedText(text(9935, {QStringLiteral("$QxNumber"), QString::number(number)})), 0);
        // The server refuses an edit of a copy older than its own, and the
        // window keeps the text, its lock given back.
        const auto* told = askedWithTitle(text(9925));
        QVERIFY(told);
        QVERIFY2(told->text.startsWith(QStringLiteral("Problem report 10 was changed by admin")), qPrintable(told->text));
        QVERIFY(told->text.endsWith(text(9950)));
        QVERIFY(first->txtInfo->Text().endsWith(QStringLiteral(" W1-TEXT-10")));
        const auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 1);
        QCOMPARE(count(saved->Details, QStringLiteral("W2-TEXT-10")), 1);
        QVERIFY(!saved->Details.contains(QStringLiteral("W1-TEXT-10")));
        QCOMPARE(lockHolder(number), QString());
    }

    // One user at three computers on one report: the other two save an
    // Append each within one second, the second from a copy holding the
    // first, and this window's Append was loaded between them. The server
    // knows both saves by one date, code and user; this window's copy holds
    // that once and would undo the second's text: its save is refused, told,
    // and the server keeps that text.
    void anOlderCopyIsRefusedAfterTwoSavesOfOneUserInOneSecond()
    {
        const qint32 number = 9;
        setOnServer(number, S::Assigned);
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(number);
        const auto otherSave = [&](const QString& line) {
            auto copy = serverReport(number);
            copy->Details += QStringLiteral("\r\n") + line;
            otherUpload(name, *copy);
            return otherSaveRequest(name, T::Append);
        };
        frmProblemReport* r = nullptr;
        QString second;
        QString secondLine;
        // The server's clock decides the second; saves that straddle one are made again.
        for (int attempt = 1; attempt <= 20 && !r; ++attempt) {
            const QString first = otherSave(QStringLiteral("W1-%1").arg(attempt));
            frmProblemReport* loaded = startAction(T::Append, number);
            QVERIFY(loaded);
            secondLine = QStringLiteral("W2-%1").arg(attempt);
            second = otherSave(secondLine);
            QVERIFY2(second.startsWith(u'#'), qPrintable(second));
            if (first.section(u';', 0, 0) == second.section(u';', 0, 0)) {
                r = loaded;
            } else {
                loaded->cmdCancel_Click();
                serverlist::deleteClosed();
            }
        }
        QVERIFY2(r, "no two saves fell in one second");
        typeDetails(r, QStringLiteral(" W3-TEXT"));
        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const auto* told = askedWithTitle(text(9925));
        QVERIFY(told);
        QVERIFY2(told->text.startsWith(QStringLiteral("Problem report 9 was changed by admin")), qPrintable(told->text));
        const auto stored = serverReport(number);
        QCOMPARE(stored->Transactions.Item(stored->Transactions.Count())->Text(), second);
        QVERIFY(stored->Details.endsWith(QStringLiteral("\r\n") + secondLine));
        QVERIFY(!stored->Details.contains(QStringLiteral("W3-TEXT")));
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral(" W3-TEXT")));
        QCOMPARE(lockHolder(number), QString());
    }

    // The lock is won on its first try while another user saved the report
    // during the wait for it (a slow answer): the window shows the report
    // as saved, so the edit starts from it and its save goes through.
    void aReportSavedWhileItsLockWasWaitedForIsShownAgain()
    {
        const qint32 number = 5;
        setOnServer(number, S::Assigned);
        const qint32 history = serverReport(number)->Transactions.Count();
        select(number);
        server->injectFault("function=LockDbFile&kind=delay&arg=1500&count=1");
        bool ran = false;
        // The report fetched for the action: the lock is asked for next.
        onceAnswered(w, {"function=GetProblemReportsXml&"}, ran, [&] {
            storeOnServer(number, [](clsProblemReport& report) { report.Details += QStringLiteral(" BOB-TEXT-5"); },
                          QStringLiteral("bob"));
        });
        runFromList(T::Resolve);
        QVERIFY(ran);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(inEditMode(r));
        QVERIFY(r->txtInfo->Text().contains(QStringLiteral("BOB-TEXT-5")));
        typeDetails(r, QStringLiteral(" RESOLVED-5"));
        prompt->asked.clear();
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(!askedWithTitle(text(9925)));
        const auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 2);
        QVERIFY(saved->Details.contains(QStringLiteral("BOB-TEXT-5")));
        QVERIFY(saved->Details.contains(QStringLiteral("RESOLVED-5")));
        QCOMPARE(lockHolder(number), QString());
    }

    // A refused save gives back the lock the window holds before the user
    // is told it is gone: also when the refusal is the one another user's
    // lock gets too. When the server cannot let it go, the user is told
    // that it is still held.
    void aRefusedSaveGivesBackItsOwnLock_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("unlockRefused");
        const QString stale = QStringLiteral("9012 Problem report 4 was changed by bob after it was loaded.");
        QTest::newRow("changed after it was loaded") << stale << false;
        QTest::newRow("changed after it was loaded, the unlock refused") << stale << true;
        QTest::newRow("not valid, the unlock refused") << QStringLiteral("9014 Not a valid save.") << true;
    }

    void aRefusedSaveGivesBackItsOwnLock()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, unlockRefused);
        const qint32 number = 4;
        frmProblemReport* r = startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral("kept after the refusal"));
        server->injectFault("function=SaveProblemReport&kind=error&count=1&arg=" + refusal);
        if (unlockRefused)
            // The first unlock gives back the upload's name.
            server->injectFault("function=UnlockDbFile&kind=error&after=1&count=1&arg=57 The disk is full.");
        prompt->asked.clear();
        QVERIFY(!pressSave(r));
        const auto* told = askedWithTitle(text(9925));
        QVERIFY(told);
        QVERIFY2(told->text.startsWith(refusal.mid(5)), qPrintable(told->text));
        QVERIFY(r->txtInfo->Text().endsWith(QStringLiteral("kept after the refusal")));
        QVERIFY(!r->cmdSaveButton->isEnabled());
        if (unlockRefused) {
            QVERIFY2(told->text.endsWith(text(10180)), qPrintable(told->text));
            QVERIFY(lockHolder(number).contains(QStringLiteral("admin")));
            QCOMPARE(r->LockedQxNumber(), number);
        } else {
            QVERIFY2(told->text.endsWith(text(9950)), qPrintable(told->text));
            QCOMPARE(lockHolder(number), QString());
            QCOMPARE(r->LockedQxNumber(), 0);
        }
        server->get("UnlockDbFile", {{"filename", "DEMO\\4"}});
    }

    // The upload's name is locked from the upload to the request that reads
    // it: another holder is asked about (Abort sends nothing), and the lock
    // is given back however the save ends.
    void theUploadsNameIsLockedAcrossTheSave_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("closes");
        QTest::newRow("held by another user") << QString() << false;
        QTest::newRow("saved") << QString() << true;
        QTest::newRow("refused") << "function=SaveProblemReport&kind=error&arg=9014 Not valid.&count=1" << false;
        QTest::newRow("answer lost") << "function=SaveProblemReport&kind=drop&when=after&count=1" << true;
        QTest::newRow("upload refused") << "function=PutFile&kind=error&arg=70 Permission denied&count=1" << false;
    }

    void theUploadsNameIsLockedAcrossTheSave()
    {
        QFETCH(QString, fault);
        QFETCH(bool, closes);
        const bool heldByAnother = QByteArray(QTest::currentDataTag()) == "held by another user";
        const QString name = QStringLiteral("DEMO\\admin.qxx");
        server->get("UnlockDbFile", {{"filename", name}});
        const qint32 lastBefore = serverLastNumber();
        // Each row's upload is its own: the server answers an upload the same
        // to the byte as one it stored (same title, same second) as a resend.
        frmProblemReport* r = originate(QStringLiteral("Under the upload's lock, ") + QTest::currentDataTag());
        QVERIFY(r);
        if (heldByAnother) {
            QCOMPARE(server->get("LockDbFile", {{"filename", name}, {"user", "alice"}}).text(), QStringLiteral("success"));
            prompt->msgBoxAnswers = {Vb::vbAbort};
        }
        if (!fault.isEmpty())
            server->injectFault(fault);
        prompt->asked.clear();
        QCOMPARE(pressSave(r), closes);
        if (heldByAnother) {
            const auto* asked = askedWithTitle(text(10006, {QStringLiteral("$Filename"), name}));
            QVERIFY(asked);
            QVERIFY(asked->text.contains(QStringLiteral("alice")));
            QCOMPARE(serverLastNumber(), lastBefore);
            QVERIFY(inEditMode(r));
            QVERIFY(r->cmdSaveButton->isEnabled());
            QVERIFY(lockHolder(name).contains(QStringLiteral("alice")));
            server->get("UnlockDbFile", {{"filename", name}});
            return;
        }
        QCOMPARE(lockHolder(name), QString());
        QVERIFY(!InetComm::InetInUse());
    }
};

QTEST_MAIN(ReportSaveTest)
#include "qtest_report_save.moc"
