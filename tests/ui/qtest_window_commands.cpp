// Every toolbar button and menu item of the list window and of the report
// window leads to a command: whatever state turns one on, choosing it runs
// something.
#include "ListFixture.h"

#include "ScriptedPrompt.h"
#include "model/ClientSubs_Forms.h"
#include "model/system/KEY.h"
#include "tests/support/ReportRows.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/frmProblemReport.h"

#include <QAbstractButton>
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>
#include <QtTest>

using namespace fixtures;

namespace {

// Whether the window answers a signal: the window itself, or an object of
// it that is no widget (the widgets that show an action listen to it for
// themselves). Finding out takes those connections apart, so the walk comes
// last.
bool answered(const QObject& sender, const char* signal, const QObject& window)
{
    QList<const QObject*> own{&window};
    for (const QObject* object : window.findChildren<QObject*>())
        if (!object->isWidgetType())
            own << object;
    bool found = false;
    for (const QObject* receiver : own)
        found = QObject::disconnect(&sender, signal, receiver, nullptr) || found;
    return found;
}

// The list window's Database Repair Utility item runs nothing: hidden at
// load, it stays hidden and off.
const QStringList RunNothing = {QStringLiteral("mnuDatabaseRepairUtility")};

// "container > name" of each menu item, toolbar button and button on a
// toolbar that the window does not answer; and how many were looked at.
QStringList withoutCommand(const QMainWindow& window, int& seen)
{
    QStringList missing;
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        for (const QAction* item : menu->actions()) {
            // A submenu's item opens the submenu.
            if (item->isSeparator() || item->menu())
                continue;
            ++seen;
            if (RunNothing.contains(item->objectName())) {
                if (item->isVisible() || item->isEnabled())
                    missing << menu->objectName() + " > " + item->objectName() + " (shown or on)";
                continue;
            }
            if (!answered(*item, SIGNAL(triggered(bool)), window))
                missing << menu->objectName() + " > " + item->objectName();
        }
    }
    for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
        for (QAction* button : bar->actions()) {
            if (button->isSeparator())
                continue;
            // A widget on the toolbar: its push buttons answer their clicks.
            if (auto* holder = qobject_cast<QWidgetAction*>(button)) {
                for (const QAbstractButton* pushed : holder->defaultWidget()->findChildren<QAbstractButton*>()) {
                    ++seen;
                    if (!answered(*pushed, SIGNAL(clicked(bool)), window))
                        missing << bar->objectName() + " > " + pushed->objectName();
                }
                continue;
            }
            ++seen;
            if (!answered(*button, SIGNAL(triggered(bool)), window))
                missing << bar->objectName() + " > " + button->objectName();
        }
    }
    return missing;
}

} // namespace

class WindowCommandsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        // The report window lists the system's users.
        KEY::State().gcolUsers = std::make_shared<UserList>();
        for (const char* name : {"pat", "bob"}) {
            auto u = std::make_shared<clsUser>();
            u->Name = QString::fromLatin1(name);
            KEY::State().gcolUsers->Add(u, u->Name);
        }
        ReportRows::InsertGenerated(p->project->MdbPathname(), *p->project, 3);
    }

    void cleanup()
    {
        deleteOpenWindows();
        KEY::ResetState();
        prompt.reset();
        p.reset();
    }

    void everyButtonAndItemHasItsCommand_data()
    {
        QTest::addColumn<bool>("report");
        // The list window with its saved-item slots, the grid's pop-up menu
        // and the search box on its toolbar.
        QTest::newRow("list window") << false;
        // A report window opened from the list: both toolbars, the Save and
        // Cancel buttons on the edit toolbar, and the menus of both modes.
        QTest::newRow("report window") << true;
    }

    void everyButtonAndItemHasItsCommand()
    {
        QFETCH(bool, report);
        frmProblemList* list = openListWindow(p->project);
        QMainWindow* w = list;
        if (report) {
            qint32 number = 2;
            list->ViewQX(number);
            w = lastReportWindow();
        }
        QVERIFY(w);
        int seen = 0;
        const QStringList missing = withoutCommand(*w, seen);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
        // The walk reached the window's menus and toolbars.
        QVERIFY(seen > 30);
        QVERIFY(prompt->errors.isEmpty());
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "qtest_window_commands.moc"
