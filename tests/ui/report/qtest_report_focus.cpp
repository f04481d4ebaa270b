// Where the keyboard goes in a report window: the hour box an action puts
// the focus on, and the entry that takes it back after a save's message.
#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/gui/ComboBox.h"
#include "core/gui/QtUserPrompt.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "tests/model/ConfigFixtures.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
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

    // The field a widget of the window stands for: a custom field's name,
    // else the control's own name; an editable combo's line edit counts as
    // its combo box.
    static QString fieldOf(frmProblemReport* r, QWidget* focus)
    {
        for (QWidget* w = focus; w && w != r; w = w->parentWidget()) {
            const QString tag = w->property("Tag").toString();
            if (!tag.isEmpty() && (qobject_cast<ComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w)))
                return tag;
            if (qobject_cast<ComboBox*>(w) || w == r->txtInfo)
                return w->objectName();
        }
        return focus ? focus->objectName() : QStringLiteral("(none)");
    }

    // Adds fields to DEMO, as the configuration dialog's OK hands them to the list.
    void addFields(const QList<std::shared_ptr<clsCustomFieldDefinition>>& fields)
    {
        const QString transactions = project().CustomFields.Item("Component")->TransactionsEnabled;
        for (const auto& f : fields) {
            f->TransactionsEnabled = transactions;
            f->Length = 10;
            if (f->FieldType.contains(QLatin1String("Choice")))
                f->Choices = fixtures::list({"Low", "High"});
            project().CustomFields.Add(f, f->Name);
        }
        project().RebuildActiveCustomFields();
        project().NumberCheckboxes();
    }

    // Tab walks every open field of a new report in reading order, custom
    // fields of every kind and number, then the details and the buttons, and
    // round to the title; Shift+Tab walks it back. The sample projects'
    // layout, the same with a second choice field, and several choice fields
    // with a subchoice field and check boxes among them.
    void tabWalksEveryOpenField_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("order");
        const QStringList head = {"txtTitle", "txtOriginator", "cmbPriority"};
        const QStringList tail = {"txtInfo", "cmdSave", "cmdCancel", "txtTitle"};
        QTest::newRow("sample") << "sample"
                                << head + QStringList{"Component", "FoundIn", "DueDate", "Effort", "Regression"} + tail;
        QTest::newRow("a second choice field")
            << "severity" << head + QStringList{"Component", "FoundIn", "Severity", "DueDate", "Effort", "Regression"} + tail;
        QTest::newRow("several choice fields")
            << "several"
            << head + QStringList{"Component", "FoundIn", "Severity", "Area", "DueDate", "Effort", "Regression",
                                  "Kind", "Part", "Urgent", "Stage", "Flag"} + tail;
    }

    void tabWalksEveryOpenField()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, order);
        using fixtures::field;
        if (layout != u"sample")
            addFields({field("Severity", FieldTypes::TextChoiceRestricted, "3")});
        if (layout == u"several") {
            auto part = field("Part", FieldTypes::SubchoiceRestricted, "7A");
            part->ParentField = "Area";
            part->Subchoices.Add(fixtures::list({"a1", "a2"}), "Low");
            addFields({field("Area", FieldTypes::TextChoiceUnrestricted, "4"),
                       field("Kind", FieldTypes::TextChoiceUnrestricted, "6C"), part,
                       field("Urgent", FieldTypes::Checkbox, "7C"), field("Flag", FieldTypes::Checkbox, "8D"),
                       field("Stage", FieldTypes::TextChoiceRestricted, "8A")});
        }
        runFromList(T::Originate);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        activate(r);
        QTest::mouseClick(r->txtTitle, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r->txtTitle));
        QStringList reached;
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(keyboard(), Qt::Key_Tab);
            reached << fieldOf(r, QApplication::focusWidget());
        }
        QCOMPARE(reached, order.mid(1));
        QStringList back;
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
            back << fieldOf(r, QApplication::focusWidget());
        }
        QStringList reversed(order.crbegin() + 1, order.crend());
        QCOMPARE(back, reversed);
        QVERIFY(prompt->errors.isEmpty());
    }

    // Each person stands in a row with the estimated and the actual hours of
    // that step: Tab walks them row by row, Shift+Tab back. Modify of a
    // verified report opens them all.
    void tabWalksPeopleAndHoursRowByRow()
    {
        const qint32 number = 2;
        setOnServer(number, S::Verified, QStringLiteral("admin"), 1.0f);
        select(number);
        runFromList(T::Modify);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        activate(r);
        for (QWidget* box : {static_cast<QWidget*>(r->cmbInvestigator), static_cast<QWidget*>(r->txtHours[5])})
            QVERIFY(box->isEnabled());
        const QStringList rows = {"cmbInvestigator", "txtHours0", "txtHours3", "cmbResolver", "txtHours1",
                                  "txtHours4",       "cmbVerifier", "txtHours2", "txtHours5"};
        QTest::mouseClick(r->txtTitle, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r->txtTitle));
        const auto walk = [&](bool forward, const QString& until) {
            QStringList met;
            for (int i = 0; i < 40; ++i) {
                if (forward)
                    QTest::keyClick(keyboard(), Qt::Key_Tab);
                else
                    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
                const QString field = fieldOf(r, QApplication::focusWidget());
                if (field == until)
                    break;
                if (rows.contains(field))
                    met << field;
            }
            return met;
        };
        QCOMPARE(walk(true, QStringLiteral("txtInfo")), rows);
        QCOMPARE(walk(false, QStringLiteral("txtTitle")), QStringList(rows.crbegin(), rows.crend()));

        // An estimate typed after one Tab from the investigator goes beside it.
        r->cmbInvestigator->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(keyboard(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(r->txtHours[0]));
        QTest::keyClicks(keyboard(), QStringLiteral("4"));
        QCOMPARE(r->txtHours[0]->text(), QStringLiteral("4"));
        QVERIFY(prompt->errors.isEmpty());
    }

    // An action started from the list's Edit menu by its keys leaves the
    // focus where the same action from the report window's own Edit menu
    // does: never on Save, where a Space would save at once.
    void anActionFromTheListLeavesTheFocusAsFromTheWindow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("item");
        QTest::newRow("Close") << int(S::Verified) << QChar(u'C') << "mnuEditClose";
        QTest::newRow("Postpone") << int(S::Assigned) << QChar() << "mnuEditPostpone";
        QTest::newRow("Append") << int(S::Verified) << QChar() << "mnuEditAppend";
        QTest::newRow("Modify") << int(S::Assigned) << QChar(u'M') << "mnuEditModify";
        QTest::newRow("Investigate") << int(S::Assigned) << QChar(u'I') << "mnuEditInvestigate";
    }

    void anActionFromTheListLeavesTheFocusAsFromTheWindow()
    {
        QFETCH(int, status);
        QFETCH(QChar, key);
        QFETCH(QString, item);
        const qint32 number = 2;
        setOnServer(number, qint16(status), QStringLiteral("admin"), 1.0f);

        // From the report window: View, then its own Edit menu item.
        w->ViewQX(number);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        activate(r);
        QAction* own = r->itemNamed(item);
        QVERIFY(own);
        own->trigger();
        activate(r);
        QTRY_VERIFY(QApplication::focusWidget() && r->isAncestorOf(QApplication::focusWidget()));
        const QString fromWindow = fieldOf(r, QApplication::focusWidget());
        const qint32 caret = r->txtInfo->SelStart();
        QVERIFY(fromWindow != u"cmdSave");
        r->cmdCancel->click();
        serverlist::deleteClosed();
        QVERIFY(reportWindows().isEmpty());

        // From the list, brought up to date (F5): Alt+E, then the item's key.
        activate(w);
        w->itemNamed("mnuQueryRefresh")->trigger();
        select(number);
        QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // An item without an access key is chosen with the arrows.
        if (key.isNull()) {
            QAction* wanted = w->itemNamed(QStringLiteral("mnu") + item.mid(7));
            QVERIFY(wanted && wanted->isEnabled());
            for (int i = 0; i < 20 && menu->activeAction() != wanted; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QCOMPARE(menu->activeAction(), wanted);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, key.toLatin1());
        }
        r = onlyReportWindow();
        QVERIFY(r);
        activate(r);
        QTRY_VERIFY(QApplication::focusWidget() && r->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(fieldOf(r, QApplication::focusWidget()), fromWindow);
        QCOMPARE(r->txtInfo->SelStart(), caret);
        QVERIFY(prompt->errors.isEmpty());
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
