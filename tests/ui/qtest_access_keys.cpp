// The access keys of every window: no two controls that a window shows at
// one time (on one tab page, with its menu bar) share a key, and no two
// items of one menu do, so Alt and the letter always reaches the one control.
#include "ListFixture.h"
#include "ModalDialogs.h"
#include "ScriptedPrompt.h"

#include "core/gui/frmDisplayError.h"
#include "core/gui/frmPath.h"
#include "model/system/KEY.h"
#include "output/frmAddReport.h"
#include "output/frmManageReports.h"
#include "output/frmSaveProblemsAsText.h"
#include "startup/gui/frmAbout.h"
#include "startup/gui/frmClientSetupOptions.h"
#include "startup/gui/frmConnect.h"
#include "startup/gui/frmSupport.h"
#include "startup/gui/frmViewOptions.h"
#include "ui/admin/frmAddUsersToProject.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmManageUsers.h"
#include "ui/admin/frmProjectPrivileges.h"
#include "ui/admin/frmRestoreProject.h"
#include "ui/admin/frmSelProj.h"
#include "ui/admin/frmSetupAdmin.h"
#include "ui/admin/frmSetupUser.h"
#include "ui/admin/frmUserSecurity.h"
#include "ui/admin/rules/ManageProjectsModel.h"
#include "ui/admin/rules/ProjectUsersModel.h"
#include "ui/admin/rules/SetupUserModel.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmEmailNotificationSetup.h"
#include "ui/config/frmFields.h"
#include "ui/list/frmCopyProblems.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmMakeView.h"
#include "ui/query/frmManageQueries.h"
#include "ui/query/frmManageViews.h"
#include "ui/query/frmSaveQuery.h"
#include "ui/query/frmSaveView.h"
#include "ui/report/frmInsertHyperlink.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace fixtures;

namespace {

// The letter after a single "&"; none when the text has no access key.
QChar accessKey(const QString& text)
{
    // Stopping one short of the end means a lone "&" as the last character is not read past, and
    // an empty text goes straight to the null result.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        // A doubled "&" is a literal ampersand in Qt texts, so both characters are passed over. In
        // "Save && &Close" the pair at 5 and 6 is skipped, the single "&" at 8 is found and the
        // result is 'c'.
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        // Lower case makes "&Save" and "&save" count as the same key, since Alt shortcuts do not
        // depend on case.
        return text.at(i + 1).toLower();
    }
    return {};
}

// Adds a text's key under its owner's name.
void note(QMultiMap<QChar, QString>& keys, const QString& text, const QString& owner)
{
    const QChar key = accessKey(text);
    // Texts without a key stay out of the map; otherwise they would all meet under the null
    // character and be reported as sharing it.
    if (!key.isNull())
        keys.insert(key, owner + QStringLiteral(" \"") + text + u'"');
}

// The keys shared by two or more owners, as lines.
QStringList shared(const QMultiMap<QChar, QString>& keys, const QString& where)
{
    QStringList out;
    // uniqueKeys() gives a key once however many owners it has, so a clash of three controls makes
    // one line naming all three, not three lines.
    for (const QChar key : keys.uniqueKeys())
        if (keys.count(key) > 1)
            out << where + QStringLiteral(": Alt+") + key + QStringLiteral(" for ") + QStringList(keys.values(key)).join(", ");
    return out;
}

// The keys of what the window shows now: its menu bar, its buttons, the
// labels that lead to a control, group boxes and the tabs of tab controls.
QMultiMap<QChar, QString> keysShown(QWidget* window)
{
    QMultiMap<QChar, QString> keys;
    // menuWidget() is asked first because QMainWindow::menuBar() creates an empty menu bar when
    // there is none, which would change the window under test.
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget())
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible())
                note(keys, a->text(), QStringLiteral("menu"));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo() tells whether a widget would show if the window did, so windows that were
        // never shown can be checked too. Widgets on a tab page that is not current fail it. The
        // second test drops children that are windows of their own, such as menus and dialogs,
        // whose keys do not compete with this window's.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        // A label counts only with a buddy, because without one its "&" is plain text and moves no
        // focus. A tab control gives the titles of its pages, current or not, since the tabs can
        // be reached from whichever page is open.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            note(keys, b->text(), b->objectName());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            note(keys, l->text(), l->objectName());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            note(keys, g->title(), g->objectName());
        else if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                note(keys, t->tabText(i), t->objectName());
    }
    return keys;
}

// Appends the clashes of one menu and, by recursion, of its submenus to out. Each menu gets a map
// of its own, because a letter is looked up only in the menu that is open: "&Copy" in a menu and
// "&Close" in its submenu do not clash. Submenu lines come before those of the menu that holds
// them.
void menuKeys(QMenu* menu, const QString& path, QStringList& out)
{
    QMultiMap<QChar, QString> keys;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        // An item that opens a submenu is noted here as well, since its title competes with the
        // other items at this level.
        note(keys, a->text(), a->objectName());
        if (a->menu())
            menuKeys(a->menu(), path + u'>' + a->text(), out);
    }
    out << shared(keys, path);
}

// Every key shared in the window: on each page of each tab control, and in
// each menu of its menu bar.
QStringList sharedKeys(QWidget* window, const QString& name)
{
    QStringList out;
    const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
    // Without tab controls one pass covers the window. With them, the passes below also take in
    // the controls outside the pages, so a clash between two of those is reported once per page
    // under different labels.
    if (tabs.isEmpty())
        out << shared(keysShown(window), name);
    // One tab control is stepped through while the others stay on the page they are on: two
    // controls of three and two pages give five passes, not six combinations.
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            // The page has to be made current before keysShown() runs, which sees only the
            // controls of the current page. The control is left on its last page.
            t->setCurrentIndex(i);
            out << shared(keysShown(window), name + u'/' + t->tabText(i));
        }
    // The titles in the menu bar were already compared with the window's controls by keysShown();
    // this step looks inside the menus.
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget())
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible() && a->menu())
                menuKeys(a->menu(), name + u'>' + a->text(), out);
    // Equal lines can arise when two tab controls have pages of the same title and the same clash
    // shows on both.
    out.removeDuplicates();
    return out;
}

} // namespace

class AccessKeysTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ListProject> p;
    std::unique_ptr<ScriptedPrompt> prompt;

private slots:
    void init()
    {
        p = std::make_unique<ListProject>();
        prompt = std::make_unique<ScriptedPrompt>();
        auto admin = std::make_shared<clsUser>();
        admin->Name = QStringLiteral("pat");
        admin->setPrivileges(QStringLiteral("OAPIRVFC  AMDS"));
        // The user list is replaced before any window is built, so windows that read it find just
        // the one user, whose name is also the one given to the privileges model in the test.
        KEY::State().gcolUsers = std::make_shared<UserList>();
        KEY::State().gcolUsers->Add(admin, admin->Name);
    }

    void cleanup()
    {
        // The windows go before the project fixture, as the list window was opened on that
        // project.
        deleteOpenWindows();
        p.reset();
    }

    // Clashes from all the windows are gathered in found and checked once at the end, so one run
    // lists every clash instead of stopping at the first window.
    void noWindowSharesAnAccessKey()
    {
        frmProblemList* list = openListWindow(p->project);
        // These models are locals of the test and so outlive the dialogs built on them, which the
        // loop deletes.
        ProjectUsersModel projectUsers;
        AddUsersModel addUsers(projectUsers);
        ProjectPrivilegesModel privileges;
        privileges.UserPrivileges = std::make_shared<clsUserPrivileges>();
        privileges.UserPrivileges->Name = QStringLiteral("pat");
        SetupUserModel setupUser;
        ManageProjectsModel manageProjects;
        frmManageReports reportsManager;
        // Each entry holds a function instead of a window, so a window is built only when its turn
        // comes and is normally gone before the next one is made.
        struct Window {
            const char* name;
            std::function<QWidget*()> make;
        } windows[] = {
            {"list window", [&] { return list; }},
            {"report window",
             [&] {
                 auto* w = new frmProblemReport;
                 w->SetProjectConfiguration(p->project);
                 w->Form_Load();
                 return w;
             }},
            {"error window", [] { return new frmDisplayError; }},
            {"folder chooser", [] { return new frmPath; }},
            {"Manage Reports", [] { return new frmManageReports; }},
            {"Add Report", [&] { return new frmAddReport(&reportsManager); }},
            {"Save as text", [] { return new frmSaveProblemsAsText; }},
            {"About", [] { return new frmAbout; }},
            {"Client set-up options", [] { return new frmClientSetupOptions; }},
            {"Support", [] { return new frmSupport; }},
            {"View Options", [] { return new frmViewOptions; }},
            {"connection", [] { return &frmConnect::Instance(); }},
            {"Add users to project", [&] { return new frmAddUsersToProject(addUsers); }},
            {"Manage Project Users", [] { return new frmManageProjectUsers; }},
            {"Manage Projects", [] { return new frmManageProjects; }},
            {"Manage Users", [] { return new frmManageUsers; }},
            {"project privileges", [&] { return new frmProjectPrivileges(privileges); }},
            {"Restore Project", [&] { return new frmRestoreProject(manageProjects); }},
            {"Open Project", [] { return new frmSelProj; }},
            {"administrator", [] { return new frmSetupAdmin; }},
            {"user properties", [&] { return new frmSetupUser(setupUser); }},
            {"login-name security", [] { return new frmUserSecurity; }},
            {"Configure Project",
             [&] {
                 auto* d = new frmConfigureProject;
                 d->ProjectConfiguration = p->project->Copy();
                 d->Initialize();
                 return d;
             }},
            {"e-mail notification", [] { return new frmEmailNotificationSetup; }},
            {"custom field", [&] { return new frmFields(p->project->Copy()); }},
            {"Copy problems", [] { return new frmCopyProblems; }},
            {"query builder", [&] { return new frmMakeQuery(list); }},
            {"view builder", [&] { return new frmMakeView(list); }},
            {"Manage Queries", [] { return new frmManageQueries; }},
            {"Manage Views", [] { return new frmManageViews; }},
            {"Save Query", [] { return new frmSaveQuery; }},
            {"Save View", [] { return new frmSaveView; }},
            {"hyperlink", [] { return new frmInsertHyperlink; }},
        };
        QStringList found;
        for (const Window& w : windows) {
            QWidget* window = w.make();
            found << sharedKeys(window, QString::fromLatin1(w.name));
            // The connection window is a shared instance that was not created here with new, so it
            // is unloaded, not deleted. The list window must survive the loop because the query
            // and view builders are made from it; it is left to cleanup().
            if (auto* connect = qobject_cast<frmConnect*>(window))
                connect->Unload();
            else if (window != list)
                delete window;
        }
        // The font dialog of View Options, opened by its first Select button.
        frmViewOptions options;
        // Its two boxes, the font name and the size, each have a label with a key.
        bool fontsShown = false;
        // The callback is registered before the click, because a modal dialog keeps click() from
        // returning until it is closed.
        whenModalShown<QDialog>([&](QDialog* fonts) {
            fontsShown = true;
            found << sharedKeys(fonts, QStringLiteral("Fonts"));
            const QList<QComboBox*> boxes = fonts->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly);
            // Without the count, a dialog in which no boxes were found would pass the loop below
            // unchecked.
            if (boxes.size() != 2)
                found << QStringLiteral("Fonts: %1 boxes").arg(boxes.size());
            for (QComboBox* box : boxes) {
                const auto labels = fonts->findChildren<QLabel*>();
                // Any label will do as long as the box is its buddy and its text has a key; a key
                // on a label that leads elsewhere does not help this box.
                const bool labelled = std::any_of(labels.begin(), labels.end(), [box](QLabel* l) {
                    return l->buddy() == box && !accessKey(l->text()).isNull();
                });
                if (!labelled)
                    found << QStringLiteral("Fonts: ") + box->objectName() + QStringLiteral(" has no label with a key");
            }
            // Closes the dialog so that click() can return and the test go on.
            fonts->reject();
        });
        options.findChild<QPushButton*>(QStringLiteral("cmdProblemListFont"))->click();
        // Had the dialog not appeared, the callback would have added nothing to found and the test
        // would pass without looking at it.
        QVERIFY(fontsShown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }
};

QTEST_MAIN(AccessKeysTest)
#include "qtest_access_keys.moc"
