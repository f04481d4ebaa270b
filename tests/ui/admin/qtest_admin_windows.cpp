// The windows of the project administration: their controls follow the
// rules of their models, the key filters and the keyboard.
#include "ScriptedPrompt.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "model/system/KEY.h"
#include "tests/support/ModalDialogs.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmSelProj.h"
#include "ui/admin/frmSetupUser.h"
#include "ui/admin/PrivilegeCheckBoxes.h"
#include "ui/admin/rules/SetupUserModel.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs the private slots as tests in the order they are declared, with init() before each
// and cleanup() after it. The windows read their projects, users and settings from program-wide
// state, so a test must put its changes there before it constructs a window.
class AdminWindowsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScriptedPrompt> prompt;
    // One temporary folder serves all the tests. pickerWithNothingToOpen() deletes it, and the
    // mkpath() calls in init() make it again, parents included.
    QTemporaryDir dir;

    static void addProject(ProjectList& list, const QString& name, const QString& subdir)
    {
        auto p = std::make_shared<clsProjectItem>();
        p->Name = name;
        p->Subdir = subdir;
        // The list is keyed by subdirectory, not by name; the tests identify the chosen project by
        // that key too.
        list.Add(p, subdir);
    }
    static void addUser(const QString& name, const QString& privileges)
    {
        auto u = std::make_shared<clsUser>();
        u->Name = name;
        u->setPrivileges(privileges);
        KEY::State().gcolUsers->Add(u, name);
    }
    static QPoint rowCentre(AdminGrid* grid, int row)
    {
        // Grid rows count the header as row 0, while the Qt model starts at the first project: row
        // 2 here is model row 1. The point is in viewport coordinates, so clicks have to go to
        // grid->viewport().
        return grid->visualRect(grid->model()->index(row - 1, 0)).center();
    }

private slots:
    void init()
    {
        // The resets come first because they would wipe the user, connection state and folder set
        // below.
        ResetSettings();
        ResetRunState();
        KEY::ResetState();
        prompt = std::make_unique<ScriptedPrompt>();
        Settings().gstrUserName = QStringLiteral("admin");
        RunState().gstrConnectionState = ConnectionStates::Offline;
        Settings().gstrDatabaseHome = dir.path();
        auto& key = KEY::State();
        key.gcolProjects = std::make_shared<ProjectList>();
        key.gcolDeletedProjects = std::make_shared<ProjectList>();
        key.gcolUsers = std::make_shared<UserList>();
        // Zeta goes in before Alpha so that a window listing Alpha first proves it sorts.
        addProject(*key.gcolProjects, "Zeta", "ZETA");
        addProject(*key.gcolProjects, "Alpha", "ALPHA");
        addUser("admin", "OAPIRVFC  AMDS");
        // Bob's privileges differ from admin's only in the last two characters, which is enough to
        // turn off the picker's full list for him.
        addUser("bob", "OAPIRVFC  AM..");
        // Offline, the picker lists a project only if its folder exists here; without these
        // folders its grid would hold just the header.
        for (const char* folder : {"ALPHA", "ZETA"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    }
    void cleanup()
    {
        prompt.reset();
        KEY::ResetState();
        ResetSettings();
        ResetRunState();
    }

    void inputBoxesFilterKeysAndFillTheSubdirectory()
    {
        frmManageProjects dialog;
        dialog.show();
        // The four characters ; & = / are dropped as they are typed, which leaves the 11
        // characters of "BigProject1".
        QTest::keyClicks(dialog.txtProjectName, "Big;Pro&j=ect/1");
        QCOMPARE(dialog.txtProjectName->text(), QStringLiteral("BigProject1"));
        // With 11 characters already in the box, only 53 of these 80 fit under the limit of 64.
        QTest::keyClicks(dialog.txtProjectName, QString(80, u'x'));
        QCOMPARE(dialog.txtProjectName->text().size(), 64);
        dialog.txtProjectName->setText(QStringLiteral("Widgets"));
        // Entering the empty subdirectory box copies the project name into it. The focus change
        // may arrive late, hence the retrying comparison.
        dialog.txtProjectDir->setFocus();
        QTRY_COMPARE(dialog.txtProjectDir->text(), QStringLiteral("Widgets"));
        // Focus has to leave the box first, or the later setFocus() would not count as entering it
        // again.
        dialog.txtProjectName->setFocus();
        dialog.txtProjectDir->setText(QStringLiteral("WIDG"));
        dialog.txtProjectDir->setFocus();
        // Waits until the box really has the focus; compared earlier, the text could pass before
        // the fill-in had its chance to overwrite "WIDG".
        QTRY_VERIFY(dialog.txtProjectDir->hasFocus());
        QCOMPARE(dialog.txtProjectDir->text(), QStringLiteral("WIDG"));
    }

    void projectButtonsFollowTheSelection()
    {
        // One entry on the deleted list is enough to enable Restore. It is added before the window
        // is built, which sets its buttons on loading.
        KEY::State().gcolDeletedProjects->Add(std::make_shared<clsProjectItem>(), QStringLiteral("OLD"));
        frmManageProjects dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Model.VSFlexGridProjects.TextMatrix(1, 0), QStringLiteral("Alpha"));
        QVERIFY(!dialog.cmdOpen->isEnabled());
        QVERIFY(!dialog.cmdRename->isEnabled());
        QVERIFY(dialog.cmdRestore->isEnabled());
        QVERIFY(dialog.cmdAdd->isEnabled() && dialog.cmdClose->isEnabled());

        // Grid row 2 is Zeta, the second project in sorted order, and so Qt row 1 in the check
        // below.
        QTest::mouseClick(dialog.VSFlexGridProjects->viewport(), Qt::LeftButton, {}, rowCentre(dialog.VSFlexGridProjects, 2));
        QCOMPARE(dialog.Model.mstrSelectedProjectSubdir, QStringLiteral("ZETA"));
        for (QPushButton* b : {dialog.cmdOpen, dialog.cmdSetup, dialog.cmdManageUsers, dialog.cmdDelete, dialog.cmdRename})
            QVERIFY(b->isEnabled());
        QCOMPARE(dialog.VSFlexGridProjects->currentIndex().row(), 1);

        // The header row: nothing selected, the five buttons off.
        QHeaderView* header = dialog.VSFlexGridProjects->horizontalHeader();
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
        QVERIFY(dialog.Model.mstrSelectedProjectSubdir.isEmpty());
        QVERIFY(!dialog.cmdOpen->isEnabled());
        QVERIFY(!dialog.VSFlexGridProjects->selectionModel()->hasSelection());

        // Down with nothing highlighted takes the first project.
        dialog.VSFlexGridProjects->setFocus();
        QTest::keyClick(dialog.VSFlexGridProjects, Qt::Key_Down);
        QCOMPARE(dialog.Model.mstrSelectedProjectName, QStringLiteral("Alpha"));
        QCOMPARE(dialog.VSFlexGridProjects->currentIndex().row(), 0);
        QTest::keyClick(dialog.VSFlexGridProjects, Qt::Key_Down);
        QCOMPARE(dialog.Model.mstrSelectedProjectName, QStringLiteral("Zeta"));
        QVERIFY(dialog.cmdDelete->isEnabled());
    }

    void pickerOffersTheFullListOnlyWithSetup()
    {
        for (const char* user : {"admin", "bob"}) {
            Settings().gstrUserName = QString::fromLatin1(user);
            frmSelProj picker;
            QCOMPARE(picker.optListAllProjects->isEnabled(), Settings().gstrUserName == u"admin");
            QVERIFY(picker.optListAccessibleProject->isChecked());
            // The header and two projects make three rows; the first project is already chosen, so
            // OK works without a click.
            QCOMPARE(picker.Model.VSFlexGridProjects.Rows(), 3);
            QVERIFY(picker.cmdOk->isEnabled());
            QCOMPARE(picker.ProjectSubdir(), QStringLiteral("ALPHA"));
        }
    }

    // The picker opens with the keyboard on its list, as Open Project shows
    // it: Down and Enter open the next project.
    void pickerOpensWithTheFocusOnItsList()
    {
        QObject watchers;
        QString focused;
        // The keys must come from a callback set up beforehand, because PickProject() returns only
        // when the picker has closed.
        whenShown<frmSelProj>(&watchers, [&](frmSelProj* picker) {
            QTRY_VERIFY(picker->isActiveWindow());
            QWidget* focus = QApplication::focusWidget();
            focused = focus ? focus->objectName() : QStringLiteral("(none)");
            // The keys go to whichever widget has the focus, not to the grid by name, so a picker
            // that opens with the focus elsewhere fails the test.
            QTest::keyClick(focus, Qt::Key_Down);
            QTest::keyClick(focus, Qt::Key_Return);
            // If Enter did not close the picker, rejecting it lets PickProject() return and the
            // checks below fail instead of the test hanging.
            if (picker->isVisible())
                picker->reject();
        });
        const auto choice = frmSelProj::PickProject(nullptr);
        QCOMPARE(focused, QStringLiteral("VSFlexGridProjects"));
        QVERIFY(choice);
        QCOMPARE(choice->ProjectSubdir, QStringLiteral("ZETA"));
    }

    // However the highlight moves, OK opens the highlighted project.
    void pickerChoiceFollowsTheHighlight()
    {
        auto& projects = *KEY::State().gcolProjects;
        addProject(projects, "Beta", "BETA");
        addProject(projects, "Gamma", "GAMMA");
        for (const char* folder : {"BETA", "GAMMA"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        const QStringList subdirs{"ALPHA", "BETA", "GAMMA", "ZETA"}; // in the grid's order

        frmSelProj picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        AdminGrid* grid = picker.VSFlexGridProjects;
        QCOMPARE(picker.Model.VSFlexGridProjects.Rows(), 5);
        grid->setFocus();
        // Each move starts where the one before ended. The four projects fit on one page, so Page
        // Down from ALPHA lands on ZETA; typing G from ALPHA finds GAMMA, Down then gives ZETA and
        // Up goes back to GAMMA.
        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
            const char* subdir;
        } moves[] = {
            {Qt::Key_PageDown, {}, "ZETA"},          {Qt::Key_Home, Qt::ControlModifier, "ALPHA"},
            {Qt::Key_End, Qt::ControlModifier, "ZETA"}, {Qt::Key_PageUp, {}, "ALPHA"},
            {Qt::Key_G, {}, "GAMMA"},                {Qt::Key_Down, {}, "ZETA"},
            {Qt::Key_Up, {}, "GAMMA"},               {Qt::Key_End, {}, "GAMMA"}, // along the row only
            {Qt::Key_PageUp, {}, "ALPHA"},           {Qt::Key_Down, {}, "BETA"},
        };
        for (const auto& m : moves) {
            QTest::keyClick(grid, Qt::Key(m.key), m.modifiers);
            QCOMPARE(subdirs.value(grid->currentIndex().row()), QString::fromLatin1(m.subdir));
            QCOMPARE(picker.ProjectSubdir(), QString::fromLatin1(m.subdir));
            // The highlight is a Qt row, so the model's row for it is one higher.
            QCOMPARE(picker.ProjectName(), picker.Model.VSFlexGridProjects.TextMatrix(grid->currentIndex().row() + 1, 0));
        }

        // The moves end on BETA, so OK returning ZETA shows that it takes the latest highlight and
        // not the project chosen on loading.
        QTest::keyClick(grid, Qt::Key_PageDown);
        picker.cmdOk->click();
        QCOMPARE(picker.Tag(), QStringLiteral("OK"));
        QCOMPARE(picker.ProjectSubdir(), QStringLiteral("ZETA"));
        QCOMPARE(picker.ProjectName(), QStringLiteral("Zeta"));
    }

    void pickerWithNothingToOpen()
    {
        // With the project folders gone nothing can be opened offline: only the header row is left
        // and OK is off.
        QDir(dir.path()).removeRecursively();
        frmSelProj picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.Model.VSFlexGridProjects.Rows(), 1);
        QVERIFY(!picker.cmdOk->isEnabled());
        QTest::keyClick(&picker, Qt::Key_Escape);
        QCOMPARE(picker.Tag(), QStringLiteral("Cancel"));
        QVERIFY(!picker.isVisible());
    }

    void userPropertiesByMode()
    {
        SetupUserModel change;
        change.Mode = SetupUserModel::Modes::Change;
        change.txtUserName = QStringLiteral("admin");
        // The caller decides what is locked; the window shows these flags as given. A locked Setup
        // box still shows its tick.
        change.txtUserNameEnabled = false;
        change.chkSetupEnabled = false;
        change.Boxes.CheckPrivilegeBoxes(QStringLiteral("OAPIRVFC  AMDS"));
        {
            frmSetupUser dialog(change);
            QVERIFY(!dialog.txtUserName->isEnabled());
            QVERIFY(dialog.fraPrivileges->Box("chkSetup")->isChecked());
            QVERIFY(!dialog.fraPrivileges->Box("chkSetup")->isEnabled());
            QVERIFY(dialog.fraPrivileges->Box("chkDelete")->isChecked());
            // This dialog is never shown, so isVisible() would be false for every child;
            // isVisibleTo() tells whether the label would appear with the dialog.
            QVERIFY(!dialog.lblDefault->isVisibleTo(&dialog));
        }
        // A stored name longer than new names may be is shown and kept whole.
        const QString longName = QStringLiteral("a-user-name-of-thirty-letters!");
        // The name has 30 characters, above the 25 that can be typed; text set from the model must
        // not be cut.
        change.txtUserName = longName;
        {
            frmSetupUser dialog(change);
            QCOMPARE(dialog.txtUserName->text(), longName);
        }

        SetupUserModel add;
        frmSetupUser dialog(add);
        dialog.show();
        QTest::keyClicks(dialog.txtUserName, QStringLiteral("jo;e;") + QString(30, u'x'));
        // The two semicolons are dropped, leaving "joe"; 22 of the 30 x's then fill the box to its
        // limit of 25.
        QCOMPARE(dialog.txtUserName->text(), QStringLiteral("joe") + QString(22, u'x'));
        QCOMPARE(dialog.windowTitle(), Local::ResolveLocString(6400));

        SetupUserModel defaults;
        // The defaults belong to no user, so the login name and its label give way to lblDefault.
        defaults.SetDefaultMode();
        frmSetupUser defaultsDialog(defaults);
        QVERIFY(!defaultsDialog.txtUserName->isVisibleTo(&defaultsDialog));
        QVERIFY(!defaultsDialog.lblLoginName->isVisibleTo(&defaultsDialog));
        QVERIFY(defaultsDialog.lblDefault->isVisibleTo(&defaultsDialog));
        QCOMPARE(defaultsDialog.windowTitle(), Local::ResolveLocString(3313));
    }
};

// The test class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(AdminWindowsTest)
#include "qtest_admin_windows.moc"
