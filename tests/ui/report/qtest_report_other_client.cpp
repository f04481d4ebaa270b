// A report window whose report or project another client changes while it
// is being edited, against the stand-in server: the report deleted between
// the commit of a save and its answer, and a custom field deleted from the
// project (configuration saved, design updated) and brought in by F5. What
// the user is told is what happened, and the window is never left unable to
// save what was typed.
#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/gui/ComboBox.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"
#include "ui/report/rules/ReportFieldLayout.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QTimer>
#include <QtTest>

namespace T = TransactionCodes;

using Internals = ReportWindowInternals;

class ReportOtherClientTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    qint32 serverLastNumber() { return server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt(); }

    bool inEditMode(frmProblemReport* r) const
    {
        return r && r->isVisible() && r->tlbEdit->isVisibleTo(r) && !Internals::mblnViewMode(*r);
    }

    frmProblemReport* startAction(qint16 code, qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        if (row <= 0)
            return nullptr;
        w->lstProblems()->SetRow(row);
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

    // Runs what is given once, while the window's save waits on the server,
    // as soon as the test says the server has done what it waits for.
    void onceWhileSaving(frmProblemReport* r, const std::function<bool()>& ready, bool& ran, std::function<void()> act)
    {
        auto* poll = new QTimer(r);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, r, [r, poll, ready, &ran, act] {
            if (ran || !r->SaveRunning() || !InetComm::InetInUse() || !ready())
                return;
            ran = true;
            poll->stop();
            act();
        });
        poll->start();
    }

    // Another client deletes the report, as the list's Delete does.
    void deleteOnServer(qint32 number)
    {
        QCOMPARE(server->get("DeleteProblemReport", {{"ProjectSubdir", "DEMO"}, {"QxNumber", QString::number(number)}})
                     .text(),
                 QStringLiteral("success"));
    }

    // Another client deletes a custom field: the project's configuration
    // written without it, then the design update.
    void deleteFieldOnServer(const QString& name)
    {
        QFile cfg(server->dataPath(QStringLiteral("DEMO/DEMO.cfg")));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QString content = QString::fromLatin1(cfg.readAll());
        const QRegularExpression block(QStringLiteral("field\\r?\\n  name=%1\\r?\\n(.*\\r?\\n)*?endfield\\r?\\n").arg(name));
        QVERIFY(content.contains(block));
        content.remove(block);
        QCOMPARE(server->post("PutFile", {{"filename", "DEMO\\DEMO.cfg"}}, "A" + content.toLatin1()).text(),
                 QStringLiteral("success"));
        QCOMPARE(server->get("UpdateDatabaseDesign", {{"ProjectSubdir", "DEMO"}}).text(), QStringLiteral("success"));
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init() { QVERIFY(startWithNothingRequired()); }

    void cleanup() { stop(); }

    // The save is committed; another client deletes its report before the
    // answer is read. The user is told so, once, and the window keeps what
    // was typed, with nothing left to save: Save is off, the report is not
    // locked, and no second save goes out. So also when the answer was lost
    // and the report was deleted before the next Save.
    void aSaveWhoseReportWasDeletedMeanwhile_data()
    {
        // Each deletes a report of its own: the server serves the whole file.
        QTest::addColumn<qint32>("existing");
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("existing report") << 9 << false;
        QTest::newRow("new report") << 0 << false;
        QTest::newRow("answer lost, deleted before the next Save") << 8 << true;
    }

    void aSaveWhoseReportWasDeletedMeanwhile()
    {
        QFETCH(qint32, existing);
        QFETCH(bool, answerLost);
        const bool isNew = existing == 0;
        const qint32 lastBefore = serverLastNumber();
        const qint32 number = isNew ? lastBefore + 1 : existing;
        const qint32 history = isNew ? 0 : serverReport(number)->Transactions.Count();
        frmProblemReport* r = isNew ? originate(QStringLiteral("Deleted while saved")) : startAction(T::Append, number);
        QVERIFY(r);
        typeDetails(r, QStringLiteral(" MARK-d1"));
        const auto committed = [&] {
            const auto copy = serverReport(number);
            return copy && copy->Transactions.Count() > history;
        };
        bool deleted = false;
        if (answerLost) {
            // Committed, its answer lost, and the server's copy not readable then.
            server->injectFault("function=SaveProblemReport&kind=drop&when=after&count=1");
            server->injectFault("function=GetProblemReportsXml&kind=drop");
            QVERIFY(!pressSave(r));
            QVERIFY(r->UnansweredSave().Pending);
            server->clearFaults();
            QVERIFY(committed());
            deleteOnServer(number);
            RunState().gstrConnectionState = ConnectionStates::Connected;
            deleted = true;
        } else {
            // The answer comes 4 s after the commit; the deletion comes between.
            server->injectFault("function=SaveProblemReport&kind=delay&arg=4000&when=after&count=1");
            onceWhileSaving(r, committed, deleted, [&] { deleteOnServer(number); });
        }
        prompt->asked.clear();
        prompt->errors.clear();
        QVERIFY(!pressSave(r));
        QVERIFY(deleted);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const QString told = text(10900, {QStringLiteral("$QxNumber"), QString::number(number)});
        QCOMPARE(askedText(told), 1);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(5551));
        // The window keeps the text, and offers no second save.
        QVERIFY(r->isVisible());
        QVERIFY(r->txtInfo->Text().contains(QStringLiteral("MARK-d1")));
        QVERIFY(!r->cmdSaveButton->isEnabled());
        QCOMPARE(r->LockedQxNumber(), 0);
        QVERIFY(!r->UnansweredSave().Pending);
        QVERIFY(!serverReport(number));
        // A new report's number was the highest: gone, the last is the one before.
        QCOMPARE(serverLastNumber(), lastBefore);
        prompt->asked.clear();
        r->cmdSave_Click();
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!serverReport(number));
        QCOMPARE(serverLastNumber(), lastBefore);
        QVERIFY(!InetComm::InetInUse());
        QCOMPARE(lockHolder(number), QString());
    }

    // A custom field is deleted by another client while a window edits a
    // report; F5 in the list brings in the configuration without it. Save
    // asks whether to save without what was typed in that field (No keeps
    // the window for copying it, nothing sent), and Yes saves the rest.
    void aFieldDeletedMeanwhileIsSavedWithout()
    {
        const qint32 number = 3;
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = startAction(T::Modify, number);
        QVERIFY(r);
        const int slot = ReportFieldLayout::TextComboIndex(QStringLiteral("2"));
        QLineEdit* foundIn = r->txtField[size_t(slot)];
        QCOMPARE(foundIn->property("Tag").toString(), QStringLiteral("FoundIn"));
        QVERIFY(foundIn->isEnabled());
        foundIn->setFocus();
        foundIn->selectAll();
        QTest::keyClicks(foundIn, QStringLiteral("3.0 beta"));
        typeDetails(r, QStringLiteral(" MARK-f1"));

        deleteFieldOnServer(QStringLiteral("FoundIn"));
        // F5 brings the configuration into the cache; the list's next menu
        // reads it into the project the window shares.
        w->itemNamed(QStringLiteral("mnuQueryRefresh"))->trigger();
        emit w->menuNamed(QStringLiteral("mnuQuery"))->aboutToShow();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(!project().CustomFields.find(QStringLiteral("FoundIn")));
        QVERIFY(inEditMode(r));

        const QString asked = text(10901, {QStringLiteral("$FieldLabels"), QStringLiteral("Found in version")});
        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbNo};
        QVERIFY(!pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(asked), 1);
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY(inEditMode(r));
        QCOMPARE(foundIn->text(), QStringLiteral("3.0 beta"));
        QVERIFY(r->cmdSaveButton->isEnabled());
        QCOMPARE(serverReport(number)->Transactions.Count(), history);

        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbYes};
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(askedText(asked), 1);
        const auto saved = serverReport(number);
        QCOMPARE(saved->Transactions.Count(), history + 1);
        QVERIFY(saved->Details.contains(QStringLiteral("MARK-f1")));
        QVERIFY(!saved->Fields.Exists(QStringLiteral("FoundIn")));
        QCOMPARE(lockHolder(number), QString());
    }
};

QTEST_MAIN(ReportOtherClientTest)
#include "qtest_report_other_client.moc"
