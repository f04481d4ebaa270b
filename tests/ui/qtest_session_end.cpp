// The desktop session's end with a report being edited, driven as Qt drives
// it: where the session manager lets the program ask, the report window asks
// its close question, Cancel keeping it open and cancelling the session's
// end, No closing it unsaved with its record lock given back; where it does
// not (the application's own session manager on a display without one),
// the request ends nothing (it may be a checkpoint), and the manager's quit
// that ends the session closes every edit unasked and unsaved, each lock
// given back.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "startup/ProgramEnd.h"
#include "startup/gui/OrderlyEnd.h"
#include "startup/gui/ProgramApplication.h"
#include "tests/support/DemoListSession.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QMenu>
#include <QSessionManager>
#include <QTimer>
#include <QtTest>

namespace {

// The session manager's request as a desktop's manager gives it.
struct DesktopRequest : OrderlyEnd::SessionEndRequest {
    bool interaction = true;
    int cancels = 0;
    bool allowsInteraction() override { return interaction; }
    void cancel() override { ++cancels; }
};

} // namespace

class SessionEndTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    int programEnds = 0;

    // The report in Modify from the list's Edit menu, something typed into its details.
    frmProblemReport* edit(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        if (row <= 0)
            return nullptr;
        w->lstProblems()->SetRow(row);
        w->lstProblems()->setFocus();
        // The item as its menu offers it once opened.
        QAction* modify = w->itemNamed(QStringLiteral("mnuModify"));
        for (QObject* holder : modify->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(holder))
                emit menu->aboutToShow();
        if (!modify->isEnabled())
            return nullptr;
        modify->trigger();
        for (frmProblemReport* r : reportWindows())
            if (ReportWindowInternals::mlngCurrentQxNumber(*r) == number && !ReportWindowInternals::mblnViewMode(*r)) {
                QTest::keyClick(r->txtInfo, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(r->txtInfo, QStringLiteral(" typed, never saved"));
                return r;
            }
        return nullptr;
    }

    // The program's end leaves the application's event loops; the next
    // test's waits need them again.
    static void eventLoopsBack()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    QString closeQuestion(const frmProblemReport* r) const { return Local::ResolveLocString(5520) + u'|' + r->windowTitle(); }

    QStringList questions() const
    {
        QStringList asked;
        for (const auto& a : prompt->asked)
            asked << a.text + u'|' + a.title;
        return asked;
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 15;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        programEnds = 0;
        if (!start())
            return;
        FORMS().QuitProgram = [this] { ++programEnds; };
        OrderlyEnd::Install();
        ProgramEnd::SetRunning(true);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup()
    {
        eventLoopsBack();
        stop();
    }

    void questionsWhereTheManagerAllowsThem_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(Vb::vbCancel);
        QTest::newRow("No") << int(Vb::vbNo);
    }

    void questionsWhereTheManagerAllowsThem()
    {
        QFETCH(int, answer);
        frmProblemReport* r = edit(10);
        QVERIFY(r);
        const QString question = closeQuestion(r);
        QVERIFY(lockHolder(10).contains(u"admin"));
        prompt->asked.clear();
        prompt->msgBoxAnswers.push_back(answer);
        DesktopRequest request;
        OrderlyEnd::SessionEnds(request);
        QCOMPARE(questions(), QStringList{question});
        if (answer == Vb::vbCancel) {
            QCOMPARE(request.cancels, 1);
            QVERIFY(!ProgramEnd::Ending());
            QCOMPARE(reportWindows(), QList<frmProblemReport*>{r});
            QVERIFY(r->isVisible());
            QVERIFY(!ReportWindowInternals::mblnViewMode(*r));
            QVERIFY(lockHolder(10).contains(u"admin"));
            QCOMPARE(programEnds, 0);
        } else {
            QCOMPARE(request.cancels, 0);
            QVERIFY(reportWindows().isEmpty());
            QCOMPARE(lockHolder(10), QString());
            QCOMPARE(programEnds, 1);
        }
        QVERIFY(prompt->errors.isEmpty());
    }

    // Qt's own request, from the application's session manager, which on
    // this display lets nobody be asked: the edits stay; then the manager's
    // quit, as Qt gives it: both go unasked, unsaved.
    void noQuestionWhereTheManagerAllowsNone()
    {
        OrderlyEnd::InstallSessionEnd(*qApp);
        QVERIFY(edit(10));
        QVERIFY(edit(13));
        QVERIFY(lockHolder(13).contains(u"admin"));
        prompt->asked.clear();
        auto* manager = qApp->findChild<QSessionManager*>();
        QVERIFY(manager);
        emit qApp->commitDataRequest(*manager);
        QCOMPARE(reportWindows().size(), 2);
        QVERIFY(lockHolder(10).contains(u"admin"));
        QCOMPARE(programEnds, 0);
        QEvent quit(QEvent::Quit);
        QGuiApplication::sendEvent(qApp, &quit);
        QTRY_COMPARE_WITH_TIMEOUT(programEnds, 1, 20000);
        QVERIFY(reportWindows().isEmpty());
        QCOMPARE(questions(), QStringList());
        QCOMPARE(lockHolder(10), QString());
        QCOMPARE(lockHolder(13), QString());
        QVERIFY(prompt->errors.isEmpty());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramApplication app(argc, argv);
    SessionEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_session_end.moc"
