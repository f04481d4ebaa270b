// Where the keyboard goes in a report window: the hour box an action puts
// the focus on, and the entry that takes it back after a save's message.
#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/gui/ComboBox.h"
#include "core/gui/QtUserPrompt.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace S = StatusCodes;
namespace T = TransactionCodes;

namespace {

// Shows the program's own message boxes and presses the scripted answer on
// each once it is up, so the windows go through what a user's click brings:
// the box takes the activation and gives it back when it closes.
class RealBoxPrompt : public ScriptedPrompt {
public:
    bool real = true;
    int msgBox(const QString& text, int style, const QString& title) override
    {
        const int answer = ScriptedPrompt::msgBox(text, style, title);
        if (!real)
            return answer;
        QTimer::singleShot(0, [answer] { press(answer); });
        return QtUserPrompt().msgBox(text, style, title);
    }

private:
    static void press(int answer)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [answer] { press(answer); });
            return;
        }
        const QMessageBox::StandardButton wanted = answer == Vb::vbYes ? QMessageBox::Yes
            : answer == Vb::vbNo                                       ? QMessageBox::No
            : answer == Vb::vbCancel                                   ? QMessageBox::Cancel
                                                                       : QMessageBox::Ok;
        if (QAbstractButton* b = box->button(wanted))
            QTest::mouseClick(b, Qt::LeftButton);
        else
            box->close();
    }
};

// Keys sent to no widget go where the keyboard's focus is.
QWidget* keyboard()
{
    return nullptr;
}

} // namespace

class ReportFocusTest : public QObject, private DemoListSession<RealBoxPrompt> {
    Q_OBJECT
private:
    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
    }

    // A report on the server in a status, with one person in every role
    // and every hour figure the same.
    void setOnServer(qint32 number, qint16 status, const QString& person, float hours = 0)
    {
        storeOnServer(number, [&](clsProblemReport& r) {
            r.Status = status;
            r.Investigator = r.Resolver = r.Verifier = person;
            r.Est_IHours = r.Est_RHours = r.Est_VHours = r.Act_IHours = r.Act_RHours = r.Act_VHours = hours;
        });
    }

    // A window the program shows becomes active as a window manager makes
    // it, or as the user's click does where there is none.
    static void activate(QWidget* window)
    {
        if (!window->isActiveWindow())
            window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 6;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        if (!start())
            return;
        for (const auto& field : project().CustomFields)
            field->EntryRequired = 0;
        project().WhenToClose = 8;
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void cleanup() { stop(); }

    // The hour box an action puts the focus on takes what is typed in place
    // of its figure, though the window only becomes active after the
    // action (and after its question): the figure is saved as typed.
    void hoursTypedReplaceTheFigure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("person");
        QTest::addColumn<int>("box");
        QTest::newRow("Fail, after Yes to the question") << int(S::Resolved) << int(T::Fail) << "carol" << 5;
        QTest::newRow("Verify") << int(S::Resolved) << int(T::Verify) << "admin" << 5;
        QTest::newRow("Resolve") << int(S::Assigned) << int(T::Resolve) << "admin" << 4;
        QTest::newRow("Investigate") << int(S::Assigned) << int(T::Investigate) << "admin" << 3;
    }

    void hoursTypedReplaceTheFigure()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, person);
        QFETCH(int, box);
        const qint32 number = 3;
        setOnServer(number, qint16(status), person, 1.5f);
        select(number);
        prompt->msgBoxAnswers = {Vb::vbYes};
        runFromList(qint16(code));
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        QCOMPARE(prompt->asked.size(), person == u"admin" ? 0 : 1);
        activate(r);
        QLineEdit* hours = r->txtHours[size_t(box)];
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(hours));
        QCOMPARE(hours->selectedText(), hours->text());
        QTest::keyClicks(keyboard(), QStringLiteral("2"));
        QCOMPARE(hours->text(), QStringLiteral("2"));
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        serverlist::deleteClosed();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(reportWindows().isEmpty());
        const auto saved = serverReport(number);
        const float figures[6] = {saved->Est_IHours, saved->Est_RHours, saved->Est_VHours,
                                  saved->Act_IHours, saved->Act_RHours, saved->Act_VHours};
        QCOMPARE(figures[box], 2.0f);
    }

    // Tab into an hour box selects its whole figure too.
    void tabIntoAnHourBox()
    {
        const qint32 number = 3;
        setOnServer(number, S::Assigned, QStringLiteral("admin"), 1.5f);
        select(number);
        runFromList(T::Investigate);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        activate(r);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r->txtHours[3]));
        QWidget* start = QApplication::focusWidget();
        QLineEdit* reached = nullptr;
        for (int i = 0; i < 40 && !reached; ++i) {
            QTest::keyClick(keyboard(), Qt::Key_Tab);
            for (QLineEdit* hours : r->txtHours)
                if (QApplication::focusWidget() == hours && hours != start)
                    reached = hours;
        }
        QVERIFY(reached);
        QVERIFY(!reached->text().isEmpty());
        QCOMPARE(reached->selectedText(), reached->text());
        QTest::keyClicks(keyboard(), QStringLiteral("3"));
        QCOMPARE(reached->text(), QStringLiteral("3"));
    }

    // After a save that keeps the window open and its message, the keys go
    // into the text box that had the focus before Save, the details when
    // none had; Tab goes on from there. Save may be off by then.
    void keysAfterASaveMessage_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("typedIn");
        const char* rules[][2] = {{"refused", "function=SaveProblemReport&kind=error&arg=9020 Cannot write"},
                                  {"answer lost", "function=SaveProblemReport&kind=drop"}};
        for (const auto& [name, rule] : rules)
            for (const char* box : {"details", "title", "none"})
                QTest::newRow(qPrintable(QStringLiteral("%1, typed in %2").arg(name, box)))
                    << QString::fromLatin1(rule) << QString::fromLatin1(box);
    }

    void keysAfterASaveMessage()
    {
        QFETCH(QString, rule);
        QFETCH(QString, typedIn);
        const qint32 number = 2;
        // Close opens no field and sets no focus.
        setOnServer(number, typedIn == u"none" ? S::Verified : S::Assigned, QStringLiteral("admin"));
        select(number);
        runFromList(typedIn == u"none" ? T::Close : T::Modify);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        activate(r);
        QWidget* box = typedIn == u"title" ? static_cast<QWidget*>(r->txtTitle) : static_cast<QWidget*>(r->txtInfo);
        if (typedIn != u"none") {
            QTest::mouseClick(typedIn == u"title" ? static_cast<QWidget*>(r->txtTitle) : r->txtInfo->viewport(),
                              Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), box);
            QTest::keyClicks(keyboard(), QStringLiteral("abc"));
        }
        server->injectFault(rule + "&count=1");
        prompt->asked.clear();
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        QVERIFY(!r->SaveRunning());
        QCOMPARE(prompt->asked.size(), 1);
        QVERIFY(r->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), box);
        const auto shown = [&] {
            return box == r->txtInfo ? r->txtInfo->Text() : r->txtTitle->text();
        };
        const QString before = shown();
        // The caret of an untouched details box stands in the history.
        if (typedIn == u"none")
            QTest::keyClick(keyboard(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(keyboard(), QStringLiteral("xyz"));
        QCOMPARE(shown().size(), before.size() + 3);
        QVERIFY(shown().contains(QStringLiteral("xyz")));
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != box);
        QVERIFY(r->isAncestorOf(QApplication::focusWidget()));
    }
};

QTEST_MAIN(ReportFocusTest)
#include "qtest_report_focus.moc"
