// The project configuration dialog and the e-mail notification settings
// dialog as windows: the front tab, the copy into the controls, OK's checks,
// the save through the stand-in server and the commands that open them.
#include "CacheClient.h"
#include "FolderCopy.h"
#include "ReplaceFaults.h"
#include "ReplaceUpload.h"
#include "ScriptedPrompt.h"
#include "ServerProcess.h"
#include "TestHelpers.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Texts.h"

#include "../../model/SavedQueryFixtures.h"
#include "cache/JetCatalog.h"
#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/UTIL.h"
#include "core/gui/CodePageGuard.h"
#include "core/gui/ComboBox.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/InetComm.h"
#include "startup/ManageCache.h"
#include "ui/config/ConfigurationCommands.h"
#include "ui/config/rules/ConfigureProjectRules.h"
#include "ui/config/rules/CustomFieldGridModel.h"
#include "ui/config/rules/ProjectConfigurationSave.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmEmailNotificationSetup.h"
#include "ui/config/frmFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <iterator>
#include <memory>
#include <optional>
#include <tuple>

using namespace ConfigureProject;

// Client state lives in process-wide globals (Settings(), RunState(), KEY::State(), FORMS()), so
// init() rebuilds it for each test while one server process serves the whole suite. Tests that go
// through a command first register a whenShown watcher and then run the command, because the
// command returns only once its dialog has closed. The watcher therefore has to close the dialog
// on every path. What a test changes in the server's DEMO.cfg or locks is undone in cleanup().
class TestConfigureProject : public QObject {
    Q_OBJECT
private:
    // Lives from initTestCase to cleanupTestCase, so files, locks and injected faults on it
    // outlast a test unless cleanup() or init() removes them.
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<QTemporaryDir> cache;
    std::unique_ptr<QTemporaryDir> program;
    // Records what the program says: asked holds the message boxes, errors the reported errors,
    // and msgBoxAnswers the replies a test sets in advance. Tests compare the whole list of texts,
    // so an extra message fails them too.
    std::unique_ptr<ScriptedPrompt> prompt;
    // The configuration as init() read it. Tests edit a Copy() of it, or let a command read its
    // own, so that this one stays the baseline for comparisons.
    std::shared_ptr<clsProjectConfiguration> project;
    // Takes the place of the problem list window. FORMS() holds a plain pointer to it from init()
    // until cleanup() resets the forms, and a command that saves puts its configuration into
    // list.project.
    fixtures::FakeListWindow list;
    // The timers that wait for a dialog; a test's own go with it.
    std::unique_ptr<QObject> watchers;

    // The server's configuration file as the suite found it, put back after
    // each test that may have changed it.
    QByteArray serverCfgAtStart;
    // A second client of the server: its own cache folder and settings.
    std::unique_ptr<QTemporaryDir> otherCache;
    std::unique_ptr<QTemporaryDir> otherProgram;
    // Empty until the first asOtherClient() of a test; after that it holds the second client's
    // settings and run state as its last step left them.
    std::optional<std::pair<ProgramSettings, ProgramRun>> otherClient;

    // A file that cannot be opened gives "<missing>" and not an empty array, so a comparison tells
    // a missing file from an empty one.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Asks the database file itself for the columns of its report table, so a test sees whether a
    // design really arrived there and not just in the configuration. The connection is declared
    // first because the catalog works on its database.
    static QStringList columns(const clsProjectConfiguration& p)
    {
        ProjectDbConnection c(p.MdbPathname(), dbReadShared);
        JetCatalog cat(c.db());
        QStringList names;
        for (const auto& col : cat.Columns(QStringLiteral("Problem Reports")))
            names << col.Name;
        return names;
    }

    // The running client's project read through its cache and its database
    // brought in step with the server, as opening the project does.
    static std::shared_ptr<clsProjectConfiguration> synchronise()
    {
        auto p = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
        // The database is made from the configuration only when there is none yet. An existing one
        // keeps its old design until UpdateMdbFile brings it up, which is the step the version
        // tests are about.
        if (!QFile::exists(p->MdbPathname()))
            clsProjectDB().CreateDb(p->MdbPathname(), *p);
        ManageCache::UpdateMdbFile(p->DbFilenameMdb(), *p);
        return p;
    }

    // Runs a step as the second client, whose state is kept between steps.
    void asOtherClient(const std::function<void()>& step)
    {
        // Both clients share the same globals, so the running client's state is set aside here and
        // put back after the step. Steps must not be nested, since the inner one would start from
        // the outer one's stored state.
        const std::pair<ProgramSettings, ProgramRun> mine{Settings(), RunState()};
        if (otherClient) {
            std::tie(Settings(), RunState()) = *otherClient;
        } else {
            // On the first step Settings() still holds the running client's values. Its records of
            // file dates and field versions describe another cache folder, so they are emptied
            // before the globals are pointed at the second client's own folders.
            Settings().gcolDbFileDates.Clear();
            Settings().gcolCustomFieldsVersions.Clear();
            UseServerWithCache(*server, otherCache->path(), otherProgram->path());
            Settings().gstrKeyFilePath = otherCache->filePath("vantrel.key");
        }
        // A failing QVERIFY inside the step returns from the step alone, so the state is still
        // stored and swapped back below.
        step();
        otherClient.emplace(Settings(), RunState());
        std::tie(Settings(), RunState()) = mine;
    }

    // The columns of the second client's database after it synchronised.
    QStringList otherClientColumns()
    {
        QStringList names;
        asOtherClient([&] { names = columns(*synchronise()); });
        return names;
    }

    // Adds a Date field through the field dialog.
    void addDateField(frmConfigureProject& d, const QString& name)
    {
        // The watcher must be in place before cmdAddField is clicked, because that click does not
        // come back until the field dialog is closed.
        whenShown<frmFields>(watchers.get(), [name](frmFields* f) {
            f->txtFieldName->setText(name);
            f->txtFieldLabel->setText(name);
            // The type is looked up by its localised caption, exactly and with case, so the helper
            // does not depend on the order of the list.
            const int i = f->cmbFieldType->findText(text(4236), Qt::MatchExactly | Qt::MatchCaseSensitive);
            f->cmbFieldType->setListIndex(i);
            // Setting the index from code moves no focus, so the handler that normally runs when
            // the user leaves the box is called by hand.
            f->ccmbFieldType_LostFocus();
            f->cmdOK->click();
            // When OK refuses the field the dialog stays open. Cancel then closes it, so the test
            // fails at the check below and does not hang in the modal dialog.
            if (f->isVisible())
                f->cmdCancel->click();
        });
        d.cmdAddField->click();
        // In a helper this check returns from the helper only: the failure is recorded, but the
        // calling test runs on.
        QVERIFY2(d.ProjectConfiguration->CustomFields.Exists(name), qPrintable(name));
    }

    // The dialog works on the very object passed in, so a test that keeps the pointer sees what is
    // copied back from the controls. Pass project->Copy() to leave the baseline alone. The
    // configuration has to be set before Initialize().
    std::unique_ptr<frmConfigureProject> dialogFor(std::shared_ptr<clsProjectConfiguration> c)
    {
        auto d = std::make_unique<frmConfigureProject>();
        d->ProjectConfiguration = std::move(c);
        d->Initialize();
        return d;
    }

    // Another user takes the server lock on a file: true when it was free.
    bool lockAs(const QString& name, const QString& user)
    {
        // This is a probe with an effect: when it returns true, the named user now holds the lock.
        // A test that goes on to need the file must unlock it first; otherwise cleanup() does so.
        return server->get("LockDbFile", {{"filename", name}, {"user", user}}).text() == u"success";
    }
    void unlock(const QString& name) { server->get("UnlockDbFile", {{"filename", name}}); }

    // Reads the file through the server and not from its disk, in one request of length 100000
    // from position 1. This is what another client would get.
    QString serverFile(const QString& name)
    {
        return server->get("GetFileChunk", {{"filename", name}, {"start", "1"}, {"length", "100000"}}).text();
    }

    QStringList askedTexts() const
    {
        QStringList texts;
        for (const auto& a : prompt->asked)
            texts << a.text;
        return texts;
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        // Report 2 has to exist on the server: the test of the killed client gives it a value in a
        // new field.
        options.reports = 3;
        server = std::make_unique<ServerProcess>(options);
        server->start();
        // Taken as raw bytes from the server's disk, so that cleanup() can put the file back
        // exactly, line ends included.
        serverCfgAtStart = bytes(server->dataPath("DEMO\\DEMO.cfg"));
        QVERIFY(serverCfgAtStart.contains("custom_fields_version="));
    }
    void cleanupTestCase() { server.reset(); }

    // Runs before each test and each data row. The globals are reset first, then the folders are
    // made and the client is pointed at them, and only then are files fetched, since the fetch
    // uses those settings.
    void init()
    {
        ResetSettings();
        ResetRunState();
        ResetFormsState();
        ResetLinkServices();
        INIT::ResetIniState();
        KEY::ResetState();
        Mutex::ResetHeldLocks();
        InetComm::ResetInet();
        server->clearFaults();
        // Sets the save's waiting values for the tests; cleanup() puts the defaults back.
        ProjectConfigurationSave::Wait() = {5, 0.05};
        cache = std::make_unique<QTemporaryDir>();
        program = std::make_unique<QTemporaryDir>();
        prompt = std::make_unique<ScriptedPrompt>();
        watchers = std::make_unique<QObject>();
        otherCache = std::make_unique<QTemporaryDir>();
        otherProgram = std::make_unique<QTemporaryDir>();
        otherClient.reset();
        UseServerWithCache(*server, cache->path(), program->path());
        Settings().gstrKeyFilePath = cache->filePath("vantrel.key");
        // The services are set after ResetLinkServices(), so that file and privilege refreshes
        // asked for through Link() go to ManageCache and from there to the test server.
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        Link().UpdateUserPrivileges = [](const QString& subdir) { ManageCache::UpdateUserPrivileges(subdir); };
        // The system configuration is first fetched into the cache and then read from it. The key
        // file path has to be set before both steps.
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
        project = CONFIG::GetProjectConfiguration("DEMO");
        list.project = project;
        FORMS().gfrmProblemList = &list;
    }
    void cleanup()
    {
        // The watchers go first, so that a timer left over from a test whose dialog never opened
        // cannot act on a dialog of a later test.
        watchers.reset();
        server->clearFaults();
        // The file is rewritten only when its bytes differ. A file that is gone reads as
        // "<missing>" and is therefore put back too.
        if (bytes(server->dataPath("DEMO\\DEMO.cfg")) != serverCfgAtStart) {
            QFile f(server->dataPath("DEMO\\DEMO.cfg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(serverCfgAtStart);
        }
        // Both locks are given back whoever holds them, since many tests end with bob holding one
        // and a failed test may stop halfway. A lock left behind would keep the next test's
        // command from opening its dialog.
        unlock("DEMO\\DEMO.cfg");
        unlock("vantrel.key");
        ProjectConfigurationSave::Wait() = {};
        InetComm::ResetInet();
        prompt.reset();
        ResetFormsState();
        ResetLinkServices();
        KEY::ResetState();
        ResetSettings();
        ResetRunState();
    }

    void opensWithTheFirstTabInFront()
    {
        auto d = dialogFor(project->Copy());
        QCOMPARE(d->SSTab1->currentIndex(), int(TabCustomFields));
        QCOMPARE(d->windowTitle(), text(3500) + ": " + project->Name);
        QCOMPARE(d->SSTab1->tabText(TabDatabase), QString("Database"));
        QVERIFY(d->lstCustomFields->isEnabled());
        // The controls of the tabs behind are disabled, not just hidden. The next checks take one
        // control from each of these tabs.
        for (QLineEdit* box : d->txtPriority)
            QVERIFY(!box->isEnabled());
        QVERIFY(!d->txtTemplate->isEnabled());
        QVERIFY(!d->optAssignRequired->isEnabled());
        QVERIFY(!d->chkEmailNotificationEnabled->isEnabled());
        QVERIFY(!d->optAccess2000->isEnabled());
        QVERIFY(d->optTemplate[0]->isChecked());
        // The sample project's five fields, in layout order.
        QCOMPARE(d->fieldGrid()->rowCount(), project->CustomFields.Count());
        QVERIFY(!d->CustomFieldsChanged());
        // OK is neither the default nor an auto-default button, so Enter pressed elsewhere in the
        // dialog does not set off a save.
        QVERIFY(!d->cmdOK->autoDefault() && !d->cmdOK->isDefault());
    }

    void tabsEnableOnlyTheFrontTabsControls()
    {
        auto c = project->Copy();
        // With notification off, being on the front tab is not enough: subject and message stay
        // disabled until the check box is clicked, while the assigner box does not depend on it.
        c->NotificationEnabled = 0;
        auto d = dialogFor(c);
        d->SSTab1->setCurrentIndex(TabPriorities);
        QVERIFY(d->txtPriority[5]->isEnabled());
        QVERIFY(!d->lstCustomFields->isEnabled());
        d->SSTab1->setCurrentIndex(TabEmail);
        QVERIFY(!d->txtPriority[0]->isEnabled());
        QVERIFY(!d->lblPriority[0]->isEnabled());
        QVERIFY(d->chkEmailNotificationEnabled->isEnabled());
        QVERIFY(!d->txtEmailSubject->isEnabled());
        QVERIFY(!d->txtEmailMessage->isEnabled());
        QVERIFY(d->cmbAssigner->isEnabled());
        d->chkEmailNotificationEnabled->click();
        QVERIFY(d->txtEmailSubject->isEnabled());
        QVERIFY(d->txtEmailMessage->isEnabled());
        d->SSTab1->setCurrentIndex(TabDatabase);
        // The database type is shown but cannot be changed here, so its options stay disabled even
        // when their tab is in front.
        QVERIFY(!d->optAccess2000->isEnabled());
        QVERIFY(!d->optSqlServer->isEnabled());
        d->SSTab1->setCurrentIndex(TabCustomFields);
        QVERIFY(d->lstCustomFields->isEnabled());
        QVERIFY(!d->chkEmailNotificationEnabled->isEnabled());
    }

    // A caption that matches no tab is not passed over in silence: the message box shows the
    // caption itself as its text.
    void anUnknownTabCaptionIsReported()
    {
        auto d = dialogFor(project->Copy());
        d->EnableTabControls("Elsewhere");
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, QString("Elsewhere"));
        QCOMPARE(prompt->asked[0].title, text(3573));
    }

    void theControlsShowTheConfiguration()
    {
        auto c = project->Copy();
        // The numbers have a gap on purpose. The boxes fill in list order, so "1 Blocking;3 Low;"
        // gives Blocking in box 0, Low in box 1 and nothing in box 2, and the copy back writes "1
        // Blocking;2 Low;".
        c->PriorityList = "1 Blocking;3 Low;";
        c->WhenToClose = 0;
        c->PromptBeforeClose = 1;
        // A name that is no longer among the users must still be shown as stored, although the
        // list offers just the four system users.
        c->Assigner = "someone gone";
        c->Closer = "alice";
        // The marker stands for an empty subject: the box shows no text, and copying the empty box
        // back must give the marker again and not an empty string.
        c->EmailSubject = NothingMarker;
        c->EmailMessage = "Project: $P\r\nsecond line\r\n";
        c->DatabaseProvider = "SQLOLEDB";
        auto d = dialogFor(c);
        QCOMPARE(d->txtPriority[0]->text(), QString("Blocking"));
        QCOMPARE(d->txtPriority[1]->text(), QString("Low"));
        QCOMPARE(d->txtPriority[2]->text(), QString());
        QVERIFY(d->optRequireVC->isChecked());
        // The dialog is not shown in this test, so isVisible() would be false for every control.
        // isHidden() tells whether the box itself was hidden.
        QVERIFY(d->chkPrompt->isHidden());
        QCOMPARE(d->cmbAssigner->currentText(), QString("someone gone"));
        QCOMPARE(d->cmbCloser->currentText(), QString("alice"));
        // Every system user, sorted, when the project has no access list.
        QStringList users;
        for (int i = 0; i < d->cmbAssigner->count(); ++i)
            users << d->cmbAssigner->itemText(i);
        QCOMPARE(users, (QStringList{"admin", "alice", "bob", "carol"}));
        QCOMPARE(d->txtEmailSubject->text(), QString());
        QCOMPARE(d->txtEmailMessage->toPlainText(), QString("Project: $P\nsecond line\n"));
        QVERIFY(d->optSqlServer->isChecked());
        // The expected text comes from the same rule function, fed with the configuration's own
        // options, so the test checks which options the dialog passes on and not the wording.
        QCOMPARE(d->txtWorkflow->text(), WorkflowDescription(AssignOptionOf(c->WhenToAssign), c->AllowWork == 1,
                                                             CloseOption::RequireVC, true));

        // Choosing a closing option shows the prompt box again, and the
        // description follows every option but Modify's.
        d->SSTab1->setCurrentIndex(TabWorkflow);
        // The click works because the workflow tab was brought to the front just before; a
        // disabled button ignores click(). This option is the one stored as WhenToClose 4 below.
        d->optCloseResolved->click();
        QVERIFY(!d->chkPrompt->isHidden());
        const QString described = d->txtWorkflow->text();
        d->chkModifyStatus->click();
        QCOMPARE(d->txtWorkflow->text(), described);
        d->chkPrompt->click();
        QVERIFY(d->txtWorkflow->text() != described);

        // The copy back: renumbered priorities, the message with CR LF.
        d->Copy_Project_Configuration_From_Form();
        QCOMPARE(c->PriorityList, QString("1 Blocking;2 Low;"));
        QCOMPARE(c->EmailSubject, NothingMarker);
        QCOMPARE(c->EmailMessage, QString("Project: $P\r\nsecond line\r\n"));
        QCOMPARE(c->WhenToClose, qint16(4));
        QCOMPARE(c->DatabaseProvider, QString("SQLOLEDB"));
    }

    // One editor serves several templates. Changing the option has to put the text away under the
    // option being left and load the next one, so an edit to Resolve survives a visit to Assign.
    // The editor works with LF and the configuration with CR LF.
    void templateEditsFollowTheOptions()
    {
        auto c = project->Copy();
        auto d = dialogFor(c);
        d->SSTab1->setCurrentIndex(TabTemplates);
        d->templateOption("resolve")->click();
        d->txtTemplate->setPlainText("!Resolved\nedited");
        d->templateOption("assign")->click();
        QCOMPARE(d->txtTemplate->toPlainText(), toEditor(c->TemplateAssign));
        d->templateOption("resolve")->click();
        QCOMPARE(d->txtTemplate->toPlainText(), QString("!Resolved\nedited"));
        d->Copy_Project_Configuration_From_Form();
        QCOMPARE(c->TemplateResolve, QString("!Resolved\r\nedited"));
        // The copy leaves the New template in the editor.
        QVERIFY(d->optTemplate[0]->isChecked());
    }

    void okStopsAtTheFirstFailingCheck()
    {
        auto c = project->Copy();
        // Both templates hold the same line marked with "!", which OK refuses. The message must
        // come once, with the New template in front, so checking stops at the first failure.
        c->TemplateNew = "free\r\n!protected\r\n";
        c->TemplateAssign = "free\r\n!protected\r\n";
        auto d = dialogFor(c);
        d->show();
        d->cmdOK->click();
        QCOMPARE(d->SSTab1->currentIndex(), int(TabTemplates));
        QVERIFY(d->optTemplate[0]->isChecked());
        QCOMPARE(askedTexts(), QStringList{text(TextProtectedLines)});

        // The templates still fail here, yet only the priority message is expected. This pins the
        // order of the checks: priorities are looked at before templates.
        prompt->asked.clear();
        d->SSTab1->setCurrentIndex(TabPriorities);
        d->txtPriority[0]->setText("High");
        // An empty box between two filled ones is the gap. The focus must go to the empty box
        // itself, index 1, and not to the filled one after it.
        d->txtPriority[1]->setText("");
        d->txtPriority[2]->setText("Low");
        d->cmdOK->click();
        QCOMPARE(d->SSTab1->currentIndex(), int(TabPriorities));
        QCOMPARE(d->focusWidget(), static_cast<QWidget*>(d->txtPriority[1]));
        QCOMPARE(askedTexts(), QStringList{text(TextPriorityGap)});
        QVERIFY(d->isVisible());
        QVERIFY(d->cmdOK->isEnabled() && d->cmdCancel->isEnabled());
        // Nothing was copied.
        QCOMPARE(c->PriorityList, project->PriorityList);
    }

    // The assigner and closer boxes keep what is typed: a prefix of a user
    // stays a prefix, and a user's name typed in other capitals is refused
    // as typed.
    void typedAssignerAndCloserAreKeptAsTyped_data()
    {
        QTest::addColumn<bool>("closer");
        QTest::addColumn<QString>("typed");
        // Gives four rows, two typed texts for each of the two boxes. "ca" is the start of carol
        // and would show a box that completes names; "Carol" differs from the user's name in case
        // alone.
        for (const bool closer : {false, true}) {
            const char* box = closer ? "closer" : "assigner";
            QTest::newRow(qPrintable(QStringLiteral("%1, prefix").arg(box))) << closer << "ca";
            QTest::newRow(qPrintable(QStringLiteral("%1, other capitals").arg(box))) << closer << "Carol";
        }
    }

    void typedAssignerAndCloserAreKeptAsTyped()
    {
        QFETCH(bool, closer);
        QFETCH(QString, typed);
        auto c = project->Copy();
        // Both names are emptied so that typing starts in an empty box, and so that the name OK
        // complains about can only be the typed one.
        c->Assigner.clear();
        c->Closer.clear();
        auto d = dialogFor(c);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->SSTab1->setCurrentIndex(TabEmail);
        ComboBox* box = closer ? d->cmbCloser : d->cmbAssigner;
        ComboBox* other = closer ? d->cmbAssigner : d->cmbCloser;
        d->activateWindow();
        box->setFocus();
        QTest::keyClicks(box, typed);
        // Moving the focus away runs whatever the box does when it is left, which is where a
        // completion or a change of case would happen. The text is compared after that.
        other->setFocus();
        QCOMPARE(box->Text(), typed);
        d->cmdOK->click();
        QCOMPARE(askedTexts(), QStringList{text(TextNotAUser, {QStringLiteral("$UserName"), typed})});
        QCOMPARE(d->SSTab1->currentIndex(), int(TabEmail));
        QCOMPARE(box->Text(), typed);
        QVERIFY(d->isVisible());
    }

    // The control with the focus as a walk by the keys reports it: a box
    // inside a named control (a grid's viewport, a combo's line) counts as
    // that control; one of an array gets its index.
    static QString nameOf(const QWidget* w)
    {
        // Controls that belong to an array carry their number in an "Index" property, so the first
        // priority box reads "txtPriority(0)".
        const QVariant index = w->property("Index");
        return index.isValid() ? w->objectName() + u'(' + index.toString() + u')' : w->objectName();
    }
    // Stands among the slots but is not run as a test, because Qt Test runs only slots that return
    // void and take no arguments. It climbs from the focused widget to the nearest parent with a
    // name.
    static QString focusName()
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (!w->objectName().isEmpty())
                return nameOf(w);
        return QStringLiteral("<none>");
    }

    // Tab (or Shift+Tab) from the control with the focus until it comes back:
    // the controls met on the way; "<stuck>" when it does not come back.
    static QStringList walk(bool forward)
    {
        const QString start = focusName();
        QStringList met;
        // The bound ends the walk when the focus is caught in a control or a loop that leaves out
        // the start. Sixty steps are taken as more than any tab needs. The start itself is not in
        // the result.
        for (int i = 0; i < 60; ++i) {
            if (forward)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            if (focusName() == start)
                return met;
            met << focusName();
        }
        return met << QStringLiteral("<stuck>");
    }

    // Notification is switched on so that the subject and message boxes are enabled and take part
    // in the walk over the e-mail tab.
    std::unique_ptr<frmConfigureProject> shownDialog()
    {
        auto c = project->Copy();
        c->NotificationEnabled = 1;
        auto d = dialogFor(c);
        d->show();
        d->activateWindow();
        // QVERIFY ends in a plain return, which does not compile in a function that returns a
        // value, so it is wrapped in a lambda. A failure is recorded and the dialog is still
        // returned.
        [&] { QVERIFY(QTest::qWaitForWindowActive(d.get())); }();
        return d;
    }

    // From the custom fields grid Tab reaches OK and Cancel and comes round
    // to the grid again, Shift+Tab the other way; the arrows move the row,
    // and Deactivate and Reactivate follow it; Ctrl+Tab and Ctrl+Shift+Tab
    // change the tab.
    void theKeysLeaveTheCustomFieldsGrid()
    {
        auto c = project->Copy();
        // Without a position and marked as deactivated, this field is sorted to the top of the
        // grid. Rows 0 and 1 then differ in state, which lets the test see the two buttons change
        // over as the row moves.
        c->CustomFields.Item(1)->Position.clear();
        c->CustomFields.Item(1)->Deactivated = 1;
        auto d = dialogFor(c);
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QTableView* grid = d->lstCustomFields;
        QVERIFY(d->fieldGrid()->rowCount() >= 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(d->fieldGrid()->index(0, 0)).center());
        QTRY_COMPARE(focusName(), QStringLiteral("lstCustomFields"));
        QCOMPARE(grid->currentIndex().row(), 0);
        // The deactivated field stands first.
        QVERIFY(d->cmdReactivateField->isEnabled());
        QVERIFY(!d->cmdDeactivateField->isEnabled());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid->selectionModel()->selectedRows().first().row(), 1);
        QVERIFY(!d->cmdReactivateField->isEnabled());
        QVERIFY(d->cmdDeactivateField->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(d->cmdReactivateField->isEnabled());

        const QStringList forward = walk(true);
        QVERIFY2(!forward.contains("<stuck>"), qPrintable(forward.join(", ")));
        QVERIFY2(forward.contains("cmdOK") && forward.contains("cmdCancel"), qPrintable(forward.join(", ")));
        QCOMPARE(forward.mid(forward.indexOf("cmdOK"), 2), (QStringList{"cmdOK", "cmdCancel"}));
        const QStringList backward = walk(false);
        // Going back must meet the same controls in exactly the reverse order, so a control that
        // only one direction reaches fails the test.
        QCOMPARE(backward, QStringList(forward.crbegin(), forward.crend()));
        // The walks moved no row.
        QCOMPARE(grid->currentIndex().row(), 0);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(d->SSTab1->currentIndex(), int(TabPriorities));
        // Qt reports Shift+Tab as Key_Backtab, so Ctrl+Shift+Tab is sent as that key with both
        // modifiers.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d->SSTab1->currentIndex(), int(TabCustomFields));
        QVERIFY(d->isVisible());
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(askedTexts().join(", ")));
    }

    // On every tab Tab walks every control there to OK and Cancel and round
    // again, Shift+Tab the same way back; the template editor and the
    // e-mail message are left by Tab without taking a TAB.
    void everyTabIsWalkedByTheKeys_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("controls");
        // The last column names controls the walk must meet, not the full list. The start control
        // is left out because walk() does not report it, and OK and Cancel are added for every row
        // by the test.
        QTest::newRow("custom fields") << int(TabCustomFields) << "lstCustomFields"
                                       << QStringList{"cmdAddField", "cmdModifyField", "cmdReactivateField",
                                                      "cmdDeactivateField", "cmdDeleteField"};
        QTest::newRow("priorities") << int(TabPriorities) << "txtPriority(0)"
                                    << QStringList{"txtPriority(1)", "txtPriority(5)"};
        QTest::newRow("templates") << int(TabTemplates) << "txtTemplate" << QStringList{"optNew"};
        QTest::newRow("workflow") << int(TabWorkflow) << "chkModifyStatus"
                                  << QStringList{"chkAllowWork", "txtWorkflow"};
        QTest::newRow("e-mail") << int(TabEmail) << "txtEmailMessage"
                                << QStringList{"chkEmailNotificationEnabled", "cmbAssigner", "cmbCloser",
                                               "txtEmailSubject"};
    }

    void everyTabIsWalkedByTheKeys()
    {
        QFETCH(int, tab);
        QFETCH(QString, start);
        QFETCH(QStringList, controls);
        auto d = shownDialog();
        QVERIFY(d);
        QTest::keyClick(d.get(), Qt::Key_Tab); // the keys start somewhere in the window
        // The dialog opens on its first tab, so tab number n is reached with n presses of
        // Ctrl+Tab. The check that follows catches a press that was swallowed by a control.
        for (int i = 0; i < tab; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(d->SSTab1->currentIndex(), tab);
        QWidget* first = nullptr;
        // The search goes through nameOf() because a start such as "txtPriority(0)" includes the
        // index, which is not part of the object name.
        for (QWidget* w : d->findChildren<QWidget*>())
            if (nameOf(w) == start)
                first = w;
        QVERIFY2(first && first->isEnabled(), qPrintable(start));
        first->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(focusName(), start);
        const QString templateBefore = d->txtTemplate->toPlainText();
        const QString messageBefore = d->txtEmailMessage->toPlainText();

        const QStringList forward = walk(true);
        QVERIFY2(!forward.contains("<stuck>"), qPrintable(forward.join(", ")));
        for (const QString& name : controls + QStringList{"cmdOK", "cmdCancel"})
            QVERIFY2(forward.contains(name), qPrintable(name + ": " + forward.join(", ")));
        const QStringList backward = walk(false);
        QCOMPARE(backward, QStringList(forward.crbegin(), forward.crend()));
        QCOMPARE(d->txtTemplate->toPlainText(), templateBefore);
        QCOMPARE(d->txtEmailMessage->toPlainText(), messageBefore);
        QCOMPARE(d->SSTab1->currentIndex(), tab);
    }

    // close(), as from the window's close button, is ignored, while Escape ends the dialog with
    // the same result as a rejection. A watcher must therefore click Cancel and cannot rely on
    // close().
    void escapeCancelsButTheWindowCannotBeClosed()
    {
        auto d = dialogFor(project->Copy());
        d->show();
        d->close();
        QVERIFY(d->isVisible());
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    void configureCurrentProjectSavesAndReleasesTheLock()
    {
        // Holding the old configuration keeps its object alive, so a new one cannot get the same
        // address and the pointer comparison at the end means what it says.
        auto before = list.project;
        bool shown = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            shown = true;
            // The lock is held while the dialog is open.
            QVERIFY(!lockAs("DEMO\\DEMO.cfg", "bob"));
            d->SSTab1->setCurrentIndex(TabPriorities);
            d->txtPriority[0]->setText("Right now");
            d->cmdOK->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(shown);
        QVERIFY(prompt->errors.isEmpty());
        // The window has the dialog's saved configuration, not the copy it read.
        QVERIFY(list.project != before);
        QVERIFY(list.project->PriorityList.startsWith("1 Right now;"));
        QVERIFY(serverFile("DEMO\\DEMO.cfg").contains("priority=1 Right now"));
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
    }

    // A field name, a default and a priority longer than their boxes take
    // (from another tool or a hand edit) go back to the server whole after
    // Modify + OK + OK: the limits bind typing, not what the file holds.
    void modifyKeepsLongStoredTextsWhole()
    {
        const QString longName = QStringLiteral("ThisIsAVeryLongFieldNameXYZ");
        const QString longDefault = QStringLiteral("A default of forty-eight characters, kept whole.");
        const QString longPriority = QStringLiteral("Blocking every single user");
        QCOMPARE(longName.size(), 27);
        QCOMPARE(longDefault.size(), 48);
        QString cfg = QString::fromLatin1(serverCfgAtStart);
        // Finds the block of the field FoundIn by its name, label, type and default lines. The two
        // groups keep everything except the name and the default value, so the replacement changes
        // these two texts and nothing around them.
        const QRegularExpression fieldLines(
            QStringLiteral("(  name=)FoundIn(\r?\n  label=[^\r\n]*\r?\n  type=[^\r\n]*\r?\n  default_value=)[^\r\n]*"));
        QVERIFY(cfg.contains(fieldLines));
        cfg.replace(fieldLines, QStringLiteral("\\1") + longName + QStringLiteral("\\2") + longDefault);
        const QRegularExpression firstPriority(QStringLiteral("priority=1 [^\r\n]*"));
        QVERIFY(cfg.contains(firstPriority));
        cfg.replace(firstPriority, QStringLiteral("priority=1 ") + longPriority);
        {
            QFile f(server->dataPath("DEMO\\DEMO.cfg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(cfg.toLatin1());
            // The written bytes must reach the file before its time is set, because a later write
            // from the buffer would change the modification time again.
            f.flush();
            // Newer than the copy this client holds.
            f.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime);
        }
        bool shown = false;
        bool modified = false;
        QString priorityShown;
        QString nameShown;
        QString defaultShown;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            shown = true;
            priorityShown = d->txtPriority[0]->text();
            d->SSTab1->setCurrentIndex(TabCustomFields);
            const int row = d->fieldGrid()->rowOfName(longName);
            // A missing row skips the Modify step. The test then ends with "modified" still false
            // and does not act on some other field.
            if (row >= 0) {
                d->lstCustomFields->selectRow(row);
                // selectRow() sends no click, so the grid's click handler is called directly to
                // let the dialog follow the selection.
                d->lstCustomFields_Click();
            }
            // The inner watcher is registered while the outer dialog is open and before Modify is
            // clicked, since that click blocks until the field dialog closes.
            whenShown<frmFields>(watchers.get(), [&](frmFields* f) {
                modified = true;
                nameShown = f->txtFieldName->text();
                defaultShown = f->txtDefaultValue->text();
                f->cmdOK->click();
                if (f->isVisible())
                    f->cmdCancel->click();
            });
            if (row >= 0)
                d->cmdModifyField->click();
            d->cmdOK->click();
            if (d->isVisible())
                d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(shown);
        QCOMPARE(priorityShown, longPriority);
        QVERIFY(modified);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(nameShown, longName);
        QCOMPARE(defaultShown, longDefault);
        const QString saved = serverFile("DEMO\\DEMO.cfg");
        // The CR LF is part of the searched text, so a name that was cut or got something added
        // does not match.
        QVERIFY2(saved.contains(QStringLiteral("  name=") + longName + QStringLiteral("\r\n")), qPrintable(saved));
        QVERIFY(saved.contains(QStringLiteral("  default_value=") + longDefault + QStringLiteral("\r\n")));
        QVERIFY(saved.contains(QStringLiteral("priority=1 ") + longPriority + QStringLiteral("\r\n")));
        QVERIFY(list.project->CustomFields.Exists(longName));
    }

    // Typing stays bound by the limits, also in a box given a longer stored
    // text: that can be shortened, never lengthened.
    void typingIsBoundByTheLimits()
    {
        auto c = project->Copy();
        auto d = dialogFor(c);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->SSTab1->setCurrentIndex(TabPriorities);
        QLineEdit* box = d->txtPriority[1];
        box->clear();
        box->setFocus();
        // Twenty characters are typed and the box takes sixteen: everything after "f" is dropped.
        QTest::keyClicks(box, QStringLiteral("0123456789abcdefghij"));
        QCOMPARE(box->text(), QStringLiteral("0123456789abcdef"));
        // Puts in all twenty characters despite the limit. The typed "k" is then refused,
        // Backspace brings the text to nineteen, and "j" is refused as well, because nineteen is
        // still above sixteen.
        CodePageGuard::SetStoredText(box, QStringLiteral("0123456789abcdefghij"));
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("k"));
        QCOMPARE(box->text(), QStringLiteral("0123456789abcdefghij"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("0123456789abcdefghi"));
        QTest::keyClicks(box, QStringLiteral("j"));
        QCOMPARE(box->text(), QStringLiteral("0123456789abcdefghi"));
    }

    // Two OKs in one dialog fail in different ways. The first gets the server's reply "No room",
    // which is shown as a message; the second fails on the size check and is reported as error
    // 9001. After both, the dialog must be usable and the lock still held until Cancel.
    void aRefusedReplaceOrAnErrorKeepsTheDialogOpen()
    {
        server->injectFault("function=ReplaceFile&kind=reply&arg=No room&count=1");
        bool stayed = false;
        bool stayedAfterError = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            d->cmdOK->click();
            stayed = d->isVisible() && d->cmdOK->isEnabled() && d->cmdCancel->isEnabled();
            QVERIFY(!lockAs("DEMO\\DEMO.cfg", "bob"));
            // The upload's size is not confirmed: an error, and still open.
            // (The first size asked is the look at the server's bytes
            // before the upload.)
            server->injectFault("function=GetFileSize&kind=reply&arg=1&after=1&count=1");
            d->cmdOK->click();
            stayedAfterError = d->isVisible() && d->cmdOK->isEnabled() && d->cmdCancel->isEnabled();
            d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(stayed);
        QVERIFY(stayedAfterError);
        QCOMPARE(prompt->errors.size(), 1);
        QCOMPARE(prompt->errors[0].number, qint32(9001));
        QVERIFY(prompt->errors[0].source.startsWith("frmConfigureProject:cmdOk_Click Interface:ReplaceDbFile "));
        QCOMPARE(prompt->errors[0].title, QString());
        QCOMPARE(askedTexts(), QStringList{Local::ResolveLocString(7223, {"$FileName", "DEMO\\DEMO.cfg"}) + "\r\n\r\nNo room"});
        // Zero means that each wait begun during the two failed saves was also ended, on the error
        // path too.
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(!serverFile("DEMO\\DEMO.cfg").isEmpty());
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
    }

    // Whenever the server's copy was not replaced, the cached configuration
    // is the server's again: put back at once, so reopening the dialog and
    // the next synchronisation of this client agree with the server and with
    // another client.
    void aSaveTheServerDidNotTakeLeavesTheServersCopyInTheCache_data()
    {
        // The rows carry an index into the shared fault table, so the column stays a plain int and
        // a fault added to the table becomes a new row here by itself.
        QTest::addColumn<int>("fault");
        for (int i = 0; i < int(std::size(kReplaceFaults)); ++i)
            QTest::newRow(kReplaceFaults[i].name) << i;
    }
    void aSaveTheServerDidNotTakeLeavesTheServersCopyInTheCache()
    {
        QFETCH(int, fault);
        const ReplaceFault& f = kReplaceFaults[fault];
        // Gives this client a database with the old design first, so that a Budget column found
        // later can only have come from synchronising again.
        synchronise();
        const QString cached = project->mstrPathname;
        const QByteArray before = bytes(cached);
        QVERIFY(!before.contains("name=Budget"));
        bool stayed = false;
        QByteArray afterOk;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            addDateField(*d, "Budget");
            // Injected after the field was added, so that the fault meets the requests of the save
            // and not those made while opening the dialog. It is cleared straight after OK, before
            // the later reads.
            server->injectFault(f.rule);
            d->cmdOK->click();
            server->clearFaults();
            stayed = d->isVisible() && d->cmdOK->isEnabled();
            // Read before Cancel, which shows that the failed save itself put the old bytes back
            // and not the closing of the dialog.
            afterOk = bytes(cached);
            d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(stayed);
        QCOMPARE(afterOk, before);
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
        unlock("DEMO\\DEMO.cfg");

        const bool onServer = serverFile("DEMO\\DEMO.cfg").contains("name=Budget");
        // Some faults strike after the server has already swapped the file in. The table says
        // which, and from here on the server's state decides: the configuration, this client's
        // database and the second client's database must all agree with it.
        QCOMPARE(onServer, f.serverReplaced);
        // What reopening the dialog reads, and what synchronising adds.
        auto again = synchronise();
        QCOMPARE(again->CustomFields.Exists("Budget"), onServer);
        QCOMPARE(columns(*again).contains("Budget"), onServer);
        QCOMPARE(otherClientColumns().contains("Budget"), onServer);
    }

    // A second OK after a failed one raises the custom-fields version again,
    // so a client that synchronised in between adopts the second design too
    // instead of dropping the new field's values.
    void aSecondOkAfterAFailedOneRaisesTheVersionAgain()
    {
        synchronise();
        const qint16 before = project->CustomFieldsVersion;
        // This also creates the second client and its database in the old design. Later it can
        // learn of a new field only through a raised version.
        QVERIFY(!otherClientColumns().contains("First"));
        auto d = dialogFor(project->Copy());
        d->show();
        addDateField(*d, "First");
        // The design update comes after the configuration was replaced. So OK fails while the
        // server already has the first design under version before + 1, and another client can
        // pick it up.
        server->injectFault("function=UpdateDatabaseDesign&kind=error&arg=9024%20Busy&count=1");
        d->cmdOK->click();
        server->clearFaults();
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(d->isVisible());
        QCOMPARE(d->ProjectConfiguration->CustomFieldsVersion, qint16(before + 1));
        // Meanwhile the other client synchronises with the first design.
        QVERIFY(otherClientColumns().contains("First"));

        addDateField(*d, "Second");
        d->cmdOK->click();
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(!d->isVisible());
        // Had the second save kept before + 1, the other client, already at that number, would see
        // nothing new and miss the field Second.
        QCOMPARE(d->ProjectConfiguration->CustomFieldsVersion, qint16(before + 2));
        QVERIFY(serverFile("DEMO\\DEMO.cfg").contains(QString("custom_fields_version=%1").arg(before + 2)));
        const QStringList other = otherClientColumns();
        QVERIFY(other.contains("First"));
        QVERIFY(other.contains("Second"));
    }

    // The server's answer to the design update lost, empty or a web
    // server's page: the configuration is saved, so OK says what is not
    // known and ends as a save that went through; the list window takes the
    // new fields.
    void aLostDesignUpdateAnswerEndsTheSaveAsSaved_data()
    {
        QTest::addColumn<QString>("fault");
        // With when=after the server carries the update out and only its answer is lost, so the
        // client cannot tell this from an update that was not done.
        QTest::newRow("dropped") << "function=UpdateDatabaseDesign&kind=drop&when=after&count=1";
        QTest::newRow("empty") << "function=UpdateDatabaseDesign&kind=empty&count=1";
        QTest::newRow("page") << "function=UpdateDatabaseDesign&kind=html&when=after&count=1";
    }
    void aLostDesignUpdateAnswerEndsTheSaveAsSaved()
    {
        QFETCH(QString, fault);
        synchronise();
        bool closed = false;
        std::shared_ptr<clsProjectConfiguration> edited;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            addDateField(*d, "Budget");
            edited = d->ProjectConfiguration;
            server->injectFault(fault);
            d->cmdOK->click();
            server->clearFaults();
            closed = !d->isVisible();
            if (!closed)
                d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(closed);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(askedTexts(), QStringList{Local::ResolveLocString(9993, {"$ProjectName", project->Name})});
        // Compares pointers: the list window must take the object the dialog edited, not a copy
        // read again.
        QCOMPARE(list.project, edited);
        QVERIFY(list.project->CustomFields.Exists("Budget"));
        QVERIFY(serverFile("DEMO\\DEMO.cfg").contains("name=Budget"));
        QVERIFY(columns(*list.project).contains("Budget"));
        // The lock is given back as after any save.
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
    }

    // A cached copy cut short under the server's date is never offered: the
    // dialog shows the server's whole file, and OK without a change leaves
    // the server's file whole.
    void aCutCachedCopyIsFetchedAgainBeforeTheDialog_data()
    {
        QTest::addColumn<int>("length");
        const int inside = 300;
        QVERIFY(serverCfgAtStart.mid(inside - 2, 2) != "\r\n");
        QTest::newRow("cut inside a line") << inside;
        // Takes the last line end that starts at or before the cut and keeps it whole: one
        // starting at 290 gives a length of 292. Such a copy ends in a complete line, so a missing
        // line end cannot give the cut away.
        QTest::newRow("cut at a line end") << int(serverCfgAtStart.lastIndexOf("\r\n", inside) + 2);
    }
    void aCutCachedCopyIsFetchedAgainBeforeTheDialog()
    {
        QFETCH(int, length);
        const QString cached = project->mstrPathname;
        QCOMPARE(bytes(cached), serverCfgAtStart);
        {
            QFile f(cached);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(serverCfgAtStart.left(length));
        }
        // Minus one means the dialog never opened, which differs from a dialog that opened with no
        // fields.
        int fields = -1;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            fields = d->fieldGrid()->rowCount();
            d->cmdOK->click();
            if (d->isVisible())
                d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(fields, project->CustomFields.Count());
        QCOMPARE(list.project->CustomFields.Count(), project->CustomFields.Count());
        const QByteArray onServer = bytes(server->dataPath("DEMO\\DEMO.cfg"));
        // Field ends and lines are counted because the save writes the file anew and its bytes
        // need not be the same. A field or line lost with the cut copy would lower a count.
        QCOMPARE(onServer.count("\r\nendfield\r\n"), serverCfgAtStart.count("\r\nendfield\r\n"));
        QCOMPARE(onServer.split('\n').size(), serverCfgAtStart.split('\n').size());
        QVERIFY(onServer.contains("\r\ncloser=alice\r\n"));
        QCOMPARE(bytes(cached), onServer);
    }

    // alice lacks the privilege, so the command stops with a single message. That bob gets the
    // lock afterwards shows that none was left behind.
    void withoutTheSetupPrivilegeNothingOpens()
    {
        Settings().gstrUserName = "alice";
        bool shown = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            shown = true;
            d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(!shown);
        QCOMPARE(askedTexts(), QStringList{text(5382)});
        QCOMPARE(prompt->asked[0].title, text(3142));
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
    }

    void aLockHeldByAnotherUserIsNotTaken()
    {
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
        // The command asks what to do about the lock bob holds; Abort makes it give up, so it ends
        // without a dialog and without a reported error.
        prompt->msgBoxAnswers = {Vb::vbAbort};
        bool shown = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            shown = true;
            d->cmdCancel->click();
        });
        auto before = list.project;
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        QVERIFY(!shown);
        QVERIFY(prompt->errors.isEmpty());
        // Not read again without the lock.
        QCOMPARE(list.project, before);
    }

    // The title uses the name passed in, not the one in the configuration. The lock probe after
    // the first call leaves the file locked by bob, and that lock is what makes the second call
    // return false.
    void setupOfManageProjectsShowsAnyProject()
    {
        bool shown = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            shown = d->windowTitle().endsWith(": Shown Name");
            d->cmdCancel->click();
        });
        QVERIFY(ConfigurationCommands::ConfigureProject("DEMO", "Shown Name", nullptr));
        QVERIFY(shown);
        QVERIFY(lockAs("DEMO\\DEMO.cfg", "bob"));
        prompt->msgBoxAnswers = {Vb::vbAbort};
        QVERIFY(!ConfigurationCommands::ConfigureProject("DEMO", "Shown Name", nullptr));
    }

    // Offline nothing can be fetched: a cached copy cut inside its last line
    // (here after the second field) is refused by Setup as by Configure
    // Current Project, not offered without the fields it lost.
    void setupOfManageProjectsRefusesACutCopyItCannotFetch()
    {
        const qsizetype second = serverCfgAtStart.indexOf("endfield", serverCfgAtStart.indexOf("endfield") + 1);
        QVERIFY(second > 0);
        {
            QFile f(project->mstrPathname);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // "endfield" is eight characters long, so the copy ends right after the word and
            // before its line end. The last line reads as if complete, which makes this the
            // hardest cut to notice.
            f.write(serverCfgAtStart.left(second + 8));
        }
        RunState().gstrConnectionState = ConnectionStates::Offline;
        int fields = -1;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            fields = d->fieldGrid()->rowCount();
            d->cmdCancel->click();
        });
        qint32 error = 0;
        // Here the failure reaches the caller as an exception and not as a message box, so the
        // test takes the number from it. The field count must still be -1, as no dialog may open.
        try {
            ConfigurationCommands::ConfigureProject("DEMO", "Demo", nullptr);
        } catch (const VanError& e) {
            error = e.Number;
        }
        QCOMPARE(fields, -1);
        QCOMPARE(error, ProgramErrorNumbers::NoProjectConfiguration);
    }

    void emailSettingsAreShownNeverTheirPassword()
    {
        // A reference to the global state, filled before the dialog is constructed because the
        // constructor copies it into the controls.
        KeyState& s = KEY::State();
        s.gstrEmailSystem = "SMTP";
        s.gstrEmailHost = "mail.example.com";
        s.gstrFromEmailAddress = "tracker@example.com";
        s.gstrEmailLogonName = "tracker";
        s.gstrEmailPassword = "s3cret";
        s.gstrEmailUsername = "Outlook";
        s.gstrReadEmail = "yes";
        s.gstrEmailComputer = UTIL::GetLocalComputerName();
        s.gstrEmailService = "yes";
        frmEmailNotificationSetup d;
        QVERIFY(d.optEmailSystem[1]->isChecked());
        QCOMPARE(d.txtHost->text(), QString("mail.example.com"));
        QVERIFY(d.txtEmailPassword->text() != "s3cret");
        QCOMPARE(d.txtEmailPassword->echoMode(), QLineEdit::Password);
        QVERIFY(d.chkReadEmail->isChecked());
        QVERIFY(!d.chkReadEmail->isEnabled());
        // The profile belongs to MAPI, so under SMTP its box shows the placeholder and is
        // disabled. Choosing option 0 turns this round: the profile comes back and the host,
        // address, logon and password boxes show the placeholder.
        QCOMPARE(d.cmbEmailProfile->currentText(), QString("(Not Applicable)"));
        QVERIFY(!d.cmbEmailProfile->isEnabled());
        QCOMPARE(d.cmdInstallEmailNotifier->text(), text(4109));
        QCOMPARE(d.lblEmailComputer->text(), Local::ResolveLocString(4115, {"$EmailComputer", s.gstrEmailComputer}));

        d.optEmailSystem[0]->click();
        QCOMPARE(d.cmbEmailProfile->currentText(), QString("Outlook"));
        QCOMPARE(d.txtHost->text(), QString("(Not Applicable)"));
        QCOMPARE(d.txtEmailPassword->text(), QString("(Not Applicable)"));
        QVERIFY(!d.txtHost->isEnabled());
        d.optEmailSystem[2]->click();
        QCOMPARE(d.txtLogon->text(), QString("tracker"));
        QVERIFY(d.txtEmailPassword->text() != "s3cret");
        // In SMTP and Extended SMTP the four boxes take what is typed.
        const auto typedInto = [&d](int option) {
            // Switches to the given option and returns the names of the boxes that took the typed
            // "x". The old text is selected first so that the letter replaces it, and disabled
            // boxes are skipped, which is why option 0 gives an empty list.
            d.optEmailSystem[size_t(option)]->click();
            QStringList typed;
            for (QLineEdit* e : {d.txtHost, d.txtFromAddress, d.txtLogon, d.txtEmailPassword}) {
                if (!e->isEnabled())
                    continue;
                e->selectAll();
                QTest::keyClicks(e, "x");
                if (e->text() == "x")
                    typed << e->objectName();
            }
            return typed;
        };
        const QStringList all{"txtHost", "txtFromAddress", "txtLogon", "txtEmailPassword"};
        QCOMPARE(typedInto(1), all);
        QCOMPARE(typedInto(2), all);
        QCOMPARE(typedInto(0), QStringList());
        // MAPI's placeholder in the password box shows as "*" too.
        QCOMPARE(d.txtEmailPassword->text(), QString("(Not Applicable)"));
        QCOMPARE(d.txtEmailPassword->echoMode(), QLineEdit::Password);

        d.show();
        d.cmdOK->click();
        QCOMPARE(askedTexts(), QStringList{text(4107)});
        QVERIFY(!d.isVisible());
        // OK was clicked with MAPI chosen, when the host box held the placeholder and had held an
        // "x" before. Neither may end up in the stored host.
        QCOMPARE(s.gstrEmailHost, QString("mail.example.com"));
    }

    void setupEmailNotificationReleasesTheLockOnce()
    {
        // The count of transport reservations is compared before and after, so one that was not
        // given back, or was given back twice, shows up.
        const int reserved = RunState().gintInetInUse;
        bool shown = false;
        whenShown<frmEmailNotificationSetup>(watchers.get(), [&](frmEmailNotificationSetup* d) {
            shown = true;
            QVERIFY(!lockAs("vantrel.key", "bob"));
            d->cmdCancel->click();
        });
        ConfigurationCommands::SetupEmailNotification(nullptr);
        QVERIFY(shown);
        QVERIFY(prompt->errors.isEmpty());
        QCOMPARE(RunState().gintInetInUse, reserved);
        QCOMPARE(prompt->waitDepth, 0);
        QVERIFY(lockAs("vantrel.key", "bob"));
        // bob's probe took the lock; it is returned so that the refusal below can come only from
        // alice's missing privilege.
        unlock("vantrel.key");

        Settings().gstrUserName = "alice";
        prompt->asked.clear();
        ConfigurationCommands::SetupEmailNotification(nullptr);
        QCOMPARE(askedTexts(), QStringList{text(5334)});
        QCOMPARE(prompt->asked[0].title, text(4108));
    }

    // A client killed while its new configuration travels (written into its
    // cache, not yet swapped in on the server) starts next from the server's
    // configuration, not from its own unsent copy: its database never takes
    // the field only that copy had, and the design another administrator
    // makes later, which brings the server to the same version number,
    // reaches it with its values.
    void aClientKilledBeforeTheSwapTakesTheServersDesignAtItsNextStart()
    {
        synchronise();
        const qint16 version = project->CustomFieldsVersion;
        // These folders receive a snapshot of the cache and program folders taken during the
        // upload: the disk as the killed process would leave it.
        QTemporaryDir endedCache;
        QTemporaryDir endedProgram;
        bool stayed = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            addDateField(*d, "KX1");
            prompt->statusTexts.clear();
            // The upload is held up for a while so that the snapshot is taken while the new
            // configuration is already in this client's cache but not yet swapped in on the
            // server.
            server->injectFault("function=PutFile&kind=delay&arg=2000&count=1");
            whileReplaceUploads(watchers.get(), *prompt, project->DbFilenameCfg(), [&] {
                QVERIFY(CopyFolder(cache->path(), endedCache.path()));
                QVERIFY(CopyFolder(program->path(), endedProgram.path()));
                // The process ends here: its swap never reaches the server.
                server->injectFault("function=ReplaceFile&kind=error&arg=70%20Gone&count=1");
            });
            d->cmdOK->click();
            stayed = d->isVisible();
            d->cmdCancel->click();
        });
        ConfigurationCommands::ConfigureCurrentProject(list, nullptr);
        server->clearFaults();
        QVERIFY(stayed);
        QVERIFY(!serverFile("DEMO\\DEMO.cfg").contains("name=KX1"));

        // The next start, from what the disk held when the process ended.
        const std::pair<ProgramSettings, ProgramRun> running{Settings(), RunState()};
        ResetSettings();
        ResetRunState();
        INIT::ResetIniState();
        // The program directory has to point at the snapshot before the ini file is read, since
        // everything the next start knows must come from that disk and not from memory.
        Settings().gstrProgramDirectory = endedProgram.path();
        INIT::ReadVantermIni();
        UseServerWithCache(*server, endedCache.path(), endedProgram.path());
        Settings().gstrKeyFilePath = endedCache.filePath("vantrel.key");
        auto killed = synchronise();
        QVERIFY(!killed->CustomFields.Exists("KX1"));
        QCOMPARE(killed->CustomFieldsVersion, version);
        QVERIFY(!columns(*killed).contains("KX1"));
        const std::pair<ProgramSettings, ProgramRun> killedClient{Settings(), RunState()};

        // Another administrator adds a field of its own, which takes the
        // server to the version the unsent copy had, and gives report 2 a
        // value in it.
        std::tie(Settings(), RunState()) = running;
        const QString value = QStringLiteral("#2025-07-07 00:00:00#");
        asOtherClient([&] {
            auto d = dialogFor(synchronise()->Copy());
            d->show();
            addDateField(*d, "KY");
            d->cmdOK->click();
            QVERIFY(!d->isVisible());
            const auto saved = d->ProjectConfiguration;
            // The same number the unsent KX1 design carried. A client that had kept that design
            // would consider itself up to date and never take KY.
            QCOMPARE(saved->CustomFieldsVersion, qint16(version + 1));
            auto report = Interface::GetProblemReportFromServer(2, *saved);
            auto setting = std::make_shared<clsCustomFieldSetting>();
            setting->Name = "KY";
            setting->Value = value;
            // The type is asked of the saved configuration, so the setting matches the field as
            // the server now knows it.
            setting->DataType = saved->DataType("KY");
            report->Fields.Add(setting, setting->Name);
            const QString upload = otherCache->filePath("2.qxx");
            QXFILE::WriteQxFileXML(upload, *report);
            QFile f(upload);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The report is saved in two requests: the file is uploaded first, then
            // SaveProblemReport makes the server take it in under the given user.
            QCOMPARE(server->post("PutFile", {{"filename", "DEMO\\2.qxx"}}, "A" + f.readAll()).text(), QString("success"));
            const QString reply =
                server->get("SaveProblemReport", {{"filename", "DEMO\\2.qxx"}, {"user", "admin"}, {"transaction", "10"}}).text();
            QVERIFY2(!reply.startsWith("Error"), qPrintable(reply));
        });

        // The killed client takes that design and the value.
        std::tie(Settings(), RunState()) = killedClient;
        auto again = synchronise();
        const QStringList names = columns(*again);
        QString stored;
        {
            // The value is read from the killed client's own database and not from the server,
            // which proves that synchronising brought the contents along with the column.
            clsProjectDB db;
            db.OpenDb(again->MdbPathname(), dbReadShared);
            const auto report = db.GetQxData(2, *again);
            db.CloseDb();
            if (report->Fields.Exists("KY"))
                stored = report->Fields.Item("KY")->Value;
        }
        // The running client is put back before the first check, because a failing QVERIFY leaves
        // the test at once and the snapshot folders are removed with it.
        std::tie(Settings(), RunState()) = running;
        QVERIFY(again->CustomFields.Exists("KY"));
        QVERIFY(names.contains("KY"));
        QVERIFY(!names.contains("KX1"));
        QVERIFY2(stored.contains("2025-07-07"), qPrintable(stored));
    }

private:
    // The editor hands out its text with LF line ends while the templates are stored with CR LF,
    // so expected texts are converted before comparing. The argument is taken by value because
    // replace() changes it in place.
    static QString toEditor(QString t) { return t.replace("\r\n", "\n"); }
};

// Runs the void slots in the order of their declaration, with init() and cleanup() around each run
// and the matching _data slot supplying the rows. The class is declared in a source file, so its
// generated moc code has to be included below it.
QTEST_MAIN(TestConfigureProject)
#include "qtest_configure_project.moc"
