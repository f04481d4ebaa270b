// The custom-field dialog and the custom fields tab as windows, and new
// fields of every kind saved through the configuration dialog into the
// stand-in server and the cached database, with a report that holds values
// in each.
#include "CacheClient.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Texts.h"
#include "tests/ui/config/rules/ConfigTestSupport.h"
#include "ScriptedPrompt.h"
#include "ServerProcess.h"

#include "../../model/ConfigFixtures.h"
#include "../../model/SavedQueryFixtures.h"
#include "cache/JetCatalog.h"
#include "cache/clsProjectDB.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/clsString.h"
#include "core/gui/ComboBox.h"
#include "core/gui/ListBox.h"
#include "model/LinkServices.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/INIT.h"
#include "startup/InetComm.h"
#include "startup/ManageCache.h"
#include "ui/config/rules/CustomFieldGridModel.h"
#include "ui/config/rules/CustomFieldsTab.h"
#include "ui/config/rules/ProjectConfigurationSave.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FieldDialog;
using fixtures::add;
using fixtures::field;

namespace {

// Copies the rows in display order, so that a test can compare a whole list, its order included,
// in one QCOMPARE. A list with no rows gives an empty QStringList.
QStringList entries(const ListControl& l)
{
    QStringList out;
    for (int i = 0; i < l.ListCount(); ++i)
        out << l.List(i);
    return out;
}

// Chooses an entry of a list-style combo box as a user would.
void choose(ComboBox* combo, const QString& text)
{
    // The match is exact in letter case too, so an entry differing only in case counts as absent
    // and findText gives -1.
    const int i = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A failed QVERIFY2 returns from this helper only. The test is marked as failed, but its body
    // goes on after the call with the combo box unchanged.
    QVERIFY2(i >= 0, qPrintable(text));
    // The tests count on this also running what the dialog does on a new choice, such as putting
    // +0 into the default value when the date type is picked.
    combo->setListIndex(i);
}

} // namespace

// Each test slot runs between init() and cleanup(), so it starts from a new sample configuration,
// prompt and temporary folder. The tests of the dialog and of the tab work on that sample in
// memory. The end-to-end tests call useDemo(), which puts DEMO's configuration, as read from a
// running server process, in its place.
class TestCustomFields : public QObject {
    Q_OBJECT
private:
    // Stands in for the message boxes: asked collects the boxes that came up, errors the reported
    // errors, and msgBoxAnswers holds the replies, which must be set before the click that brings
    // the box up.
    std::unique_ptr<ScriptedPrompt> prompt;
    // The object handed to whenShown() with each watcher. It is made new for each test and is the
    // first thing cleanup() lets go.
    std::unique_ptr<QObject> watchers;
    // The configuration under test. modifyDialog() and configureDialog() hand it to their dialogs
    // uncopied, so a test can read the effect of a button here; openConfiguration() works on a
    // copy instead.
    std::shared_ptr<clsProjectConfiguration> config;
    // The database home of the current test. The folder is removed from disk when the next init()
    // replaces the pointer or the test object goes.
    std::unique_ptr<QTemporaryDir> home;

    // A project with a choice field and its subchoice field, a date, a
    // check box and a deactivated field.
    std::shared_ptr<clsProjectConfiguration> sample()
    {
        // The active fields take positions 1, 2, 3, 5A and 5C, which leaves 4 free. Several tests
        // below rely on that gap, for example when Old is reactivated and receives 4.
        auto c = std::make_shared<clsProjectConfiguration>();
        auto area = field("Area", FieldTypes::TextChoiceRestricted, "1");
        area->Choices = fixtures::list({"hw", "sw"});
        add(*c, area);
        auto part = field("Part", FieldTypes::SubchoiceRestricted, "2");
        part->ParentField = "Area";
        // ParentChoices and Subchoices share their keys, the choices of the parent field. Picking
        // hw therefore leads to disk and fan, picking sw to ui, and a key present in only one of
        // the two would break that lookup.
        part->ParentChoices.Add(std::make_shared<clsString>("hw"), "hw");
        part->ParentChoices.Add(std::make_shared<clsString>("sw"), "sw");
        part->Subchoices.Add(fixtures::list({"disk", "fan"}), "hw");
        part->Subchoices.Add(fixtures::list({"ui"}), "sw");
        add(*c, part);
        auto due = field("Due", FieldTypes::Date, "5A");
        due->DefaultValue = "(none)";
        due->Length = 11;
        add(*c, due);
        auto box = field("Urgent", FieldTypes::Checkbox, "5C");
        add(*c, box);
        // The empty position and the last argument of 1 belong together: a deactivated field holds
        // no place on the form.
        auto old = field("Old", FieldTypes::Text, "", 1);
        old->Length = 10;
        add(*c, old);
        // A second active choice field, so that Part has another parent it can be moved to and the
        // parent list has two entries to check.
        auto kind = field("Kind", FieldTypes::TextChoiceUnrestricted, "3");
        kind->Choices = fixtures::list({"bug", "wish"});
        add(*c, kind);
        return c;
    }

    std::unique_ptr<frmFields> modifyDialog(const QString& name)
    {
        // The dialog is filled but not shown, which is enough for tests that work the controls
        // directly. Those that need focus or key presses call show() themselves.
        auto d = std::make_unique<frmFields>(config);
        d->FieldEditOperation = "Modify";
        d->CopyFieldToForm(config->CustomFields.Item(name));
        return d;
    }

    std::unique_ptr<frmConfigureProject> configureDialog()
    {
        auto d = std::make_unique<frmConfigureProject>();
        // The dialog shares config here, so a field deleted or changed on the tab is at once
        // deleted or changed in config. Initialize() takes no argument, hence the configuration
        // has to be set before it.
        d->ProjectConfiguration = config;
        d->Initialize();
        return d;
    }

    void selectField(frmConfigureProject& d, const QString& name)
    {
        // The row is looked up by name because the grid sorts its rows, so their order is not that
        // of the configuration.
        const int row = d.fieldGrid()->rowOfName(name);
        QVERIFY(row >= 0);
        d.lstCustomFields->selectRow(row);
        // Selecting a row from code is no mouse click and sends no click signal, so the handler is
        // called by hand. The buttons are set for the selected field only after it has run.
        d.lstCustomFields_Click();
    }

    QStringList askedTexts() const
    {
        // Gives the texts in the order the boxes came up, since the start of the test or the last
        // prompt->asked.clear(). Tests clear the list between steps so that each comparison covers
        // one step.
        QStringList texts;
        for (const auto& a : prompt->asked)
            texts << a.text;
        return texts;
    }

    // A client of the server with its cache, DEMO's configuration read and
    // its cached database in step: config.
    void useDemo(const ServerProcess& server, const QTemporaryDir& cache, const QTemporaryDir& program)
    {
        // The order of the steps matters. The client is pointed at the server and the cache first,
        // and state kept from earlier use is reset before the first file is fetched. The system
        // configuration is then brought in and read, then the project's, whose MdbPathname() says
        // where the cached database is created and filled.
        UseServerWithCache(server, cache.path(), program.path());
        Settings().gstrKeyFilePath = cache.filePath("vantrel.key");
        INIT::ResetIniState();
        Mutex::ResetHeldLocks();
        InetComm::ResetInet();
        // Stays in force beyond this method, so the end-to-end tests set it back to {} as one of
        // their last steps.
        ProjectConfigurationSave::Wait() = {30, 0.05};
        // init() has reset the link services, so the real cache update has to be hooked in again
        // for code that asks for a file through Link().
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
        // From here on config is DEMO's and the sample built by init() is gone.
        config = CONFIG::GetProjectConfiguration("DEMO");
        // CreateDb makes the database with DEMO's design, and the update after it brings in the
        // server's reports. Only then do inCache() and onServer() agree.
        clsProjectDB().CreateDb(config->MdbPathname(), *config);
        ManageCache::UpdateMdbFile(config->DbFilenameMdb(), *config);
    }

    static ServerProcess::Options demoOptions()
    {
        // The server gets as many reports as onServer() and inCache() walk through, so that
        // neither misses a report.
        ServerProcess::Options options;
        options.reports = DemoReports;
        return options;
    }
    // Reports are read by number from 1 up to this one, so both helpers rely on the server
    // numbering its reports without gaps.
    static constexpr int DemoReports = 12;

    // The values the server holds of a field: "number:value" of every report with one.
    static QStringList onServer(const ServerProcess& server, const QString& name)
    {
        // Builds the list the request takes, with a semicolon after the last number as well:
        // 1;2;3; and so on up to 12;.
        QString numbers;
        for (int n = 1; n <= DemoReports; ++n)
            numbers += QString::number(n) + u';';
        // Asks the server directly and not through the cache, so that the answer shows what the
        // server itself holds.
        const QString reply =
            server.get("GetProblemReportsXml", {{"ProjectSubdir", "DEMO"}, {"ProblemList", numbers}}).text();
        // A field that no report has and a field that is blank everywhere both give an empty list.
        // An empty result therefore means no values, not that the field is gone.
        QStringList values;
        for (const auto& r : QXFILE::ImportReportList(reply))
            if (const auto* v = r->Fields.find(name); v && !(*v)->Value.isEmpty())
                values << QStringLiteral("%1:%2").arg(r->Number).arg((*v)->Value);
        return values;
    }

    // The same of the cached database, read with a design.
    static QStringList inCache(const clsProjectConfiguration& design, const QString& name)
    {
        // Builds the same number:value entries in the same order as onServer(), so the two lists
        // can be compared as they are.
        QStringList values;
        clsProjectDB db;
        db.OpenDb(design.MdbPathname(), dbReadShared);
        for (int n = 1; n <= DemoReports; ++n) {
            const auto r = db.GetQxData(n, design);
            if (const auto* v = r->Fields.find(name); v && !(*v)->Value.isEmpty())
                values << QStringLiteral("%1:%2").arg(n).arg((*v)->Value);
        }
        // Closed before returning, so that no connection of this helper is still open when the
        // test next saves a design or synchronises the database.
        db.CloseDb();
        return values;
    }

    // The configuration dialog on a copy of the configuration, as Configure Current Project opens it.
    static std::unique_ptr<frmConfigureProject> openConfiguration(const std::shared_ptr<clsProjectConfiguration>& from)
    {
        // Working on a copy leaves the caller's configuration as it was before the visit. After OK
        // the result is to be read from the dialog's ProjectConfiguration. The window is really
        // shown, so a later check that it is no longer visible means that OK closed it.
        auto d = std::make_unique<frmConfigureProject>();
        d->ProjectConfiguration = from->Copy();
        d->Initialize();
        d->show();
        return d;
    }

    void deleteField(frmConfigureProject& d, const QString& name)
    {
        selectField(d, name);
        // The click runs the whole question and answer before it returns, so the Yes has to be
        // waiting beforehand.
        prompt->msgBoxAnswers = {Vb::vbYes};
        d.cmdDeleteField->click();
        QVERIFY(!d.ProjectConfiguration->CustomFields.Exists(name));
    }

    // Add with a name, a label and a type; true when the field dialog's OK closed it.
    bool addField(frmConfigureProject& d, const QString& name, qint32 type)
    {
        // The lambda may keep a reference to this local because the click on cmdAddField returns
        // only once the field dialog has closed, and by then the lambda has run.
        bool closed = false;
        whenShown<frmFields>(watchers.get(), [&closed, name, type](frmFields* f) {
            f->txtFieldName->setText(name);
            f->txtFieldLabel->setText(name + " (new)");
            choose(f->cmbFieldType, text(type));
            // Called by hand because no focus moves here. It fills the position list for the
            // chosen type and picks the next free place.
            f->ccmbFieldType_LostFocus();
            f->cmdOK->click();
            // A refused OK leaves the dialog open. It then has to be cancelled, or the click on
            // cmdAddField below would not return.
            closed = !f->isVisible();
            if (!closed)
                f->cmdCancel->click();
        });
        d.cmdAddField->click();
        return closed;
    }

private slots:
    // The resets come first, since the settings and the system users set further down would
    // otherwise be lost again. The sample gets a path inside the temporary folder, so nothing is
    // written outside it.
    void init()
    {
        ResetSettings();
        ResetRunState();
        ResetFormsState();
        ResetLinkServices();
        KEY::ResetState();
        prompt = std::make_unique<ScriptedPrompt>();
        watchers = std::make_unique<QObject>();
        home = std::make_unique<QTemporaryDir>();
        Settings().gstrDatabaseHome = home->path();
        fixtures::setSystemUsers({"admin", "alice"});
        config = sample();
        config->SetPathname(home->filePath("DEMO/DEMO.cfg"));
        config->Name = "Demo";
    }
    // Drops the watchers and the prompt before resetting the shared state, so that the next test
    // class or run finds settings, forms and link services as at the start.
    void cleanup()
    {
        watchers.reset();
        prompt.reset();
        ResetFormsState();
        ResetLinkServices();
        KEY::ResetState();
        ResetSettings();
        ResetRunState();
    }

    // ---------------------------------------------------------------- the field dialog

    void aNewFieldStartsEmpty()
    {
        // No operation is set and no field is copied in, so this is the state a user meets on Add:
        // no type, no position, and the parent and choice controls out of use until a type calls
        // for them.
        frmFields d(config);
        QCOMPARE(d.windowTitle(), text(4200));
        QCOMPARE(d.cmbFieldType->ListIndex(), -1);
        QCOMPARE(entries(*d.cmbFieldType).size(), 8);
        QCOMPARE(d.cmbFieldLength->Text(), QString("18"));
        // The dialog offers the places config still has free, so the expected list is asked from
        // config and not written out.
        QCOMPARE(entries(*d.cmbPosition), config->AvailableFieldPositions()->values());
        QCOMPARE(d.cmbPosition->ListIndex(), -1);
        QCOMPARE(d.txtDefaultValue->text(), NoDefaultText());
        QCOMPARE(d.cmbParentField->Text(), NotApplicableText());
        QVERIFY(!d.cmbParentField->isEnabled());
        QVERIFY(!d.cmdAdd->isEnabled() && !d.cmdDelete->isEnabled());
        QVERIFY(d.cmbParentFieldChoice->isHidden());
        QCOMPARE(d.lblNewChoice->text(), NewChoiceCaption);
        QVERIFY(d.transactionBox("chkOriginate")->isChecked());
        QVERIFY(d.transactionBox("chkModify")->isChecked());
        QVERIFY(!d.transactionBox("chkAssign")->isChecked());
    }

    void typeChangesSwitchTheControls()
    {
        // One dialog goes through date, check box, text and subchoice in turn. Each step thereby
        // also checks that what the previous type left in the controls is cleared or replaced.
        frmFields d(config);
        choose(d.cmbFieldType, text(4236));
        QCOMPARE(d.txtDefaultValue->text(), QString("+0"));
        QCOMPARE(entries(*d.lstChoices), QStringList{NotApplicableText()});

        // A check box: no width, no default, no flags, a quarter.
        choose(d.cmbPosition, "4");
        // The position and this tick are set only to give the change to a check box something to
        // clear.
        d.chkEntryRequired->setChecked(true);
        choose(d.cmbFieldType, text(4242));
        QVERIFY(!d.cmbFieldLength->isEnabled());
        QCOMPARE(d.cmbFieldLength->Text(), NotApplicableText());
        QCOMPARE(d.txtDefaultValue->text(), NotApplicableText());
        QVERIFY(!d.txtDefaultValue->isEnabled());
        QVERIFY(!d.chkEntryRequired->isChecked() && !d.chkEntryRequired->isEnabled());
        QVERIFY(!d.chkIndexForSorting->isEnabled());
        QCOMPARE(d.cmbPosition->ListIndex(), -1);
        // Choosing the type only cleared the position. The new list of places, and the next free
        // one as a proposal, come when the type box loses the focus.
        d.ccmbFieldType_LostFocus();
        QCOMPARE(entries(*d.cmbPosition), config->AvailableCheckboxPositions()->values());
        QCOMPARE(d.cmbPosition->Text(), config->NextAvailableCheckboxPosition());

        // Back to text: widths and the no-default text return.
        choose(d.cmbPosition, "6B");
        choose(d.cmbFieldType, text(4237));
        // The check box had switched the width off and shown it as not applicable; a text field
        // needs the full list back, with 18 chosen as for a new field.
        QVERIFY(d.cmbFieldLength->isEnabled());
        QCOMPARE(entries(*d.cmbFieldLength), Widths());
        QCOMPARE(d.cmbFieldLength->Text(), QString("18"));
        QCOMPARE(d.txtDefaultValue->text(), NoDefaultText());
        // A quarter B does not suit a field.
        QCOMPARE(d.cmbPosition->ListIndex(), -1);
        d.ccmbFieldType_LostFocus();
        QCOMPARE(d.cmbPosition->Text(), config->NextAvailableFieldPosition());

        // A subchoice field lists the active choice fields as parents.
        choose(d.cmbFieldType, text(4240));
        QVERIFY(d.cmbParentField->isEnabled());
        // Part is absent because a subchoice field is no parent here, and Old is a plain text
        // field.
        QCOMPARE(entries(*d.cmbParentField), (QStringList{"Area", "Kind"}));
        QVERIFY(!d.cmbParentFieldChoice->isHidden());
        QCOMPARE(d.lblNewChoice->text(), text(4245));
        QCOMPARE(d.txtDefaultValue->text(), NotApplicableText());
        QVERIFY(!d.txtDefaultValue->isEnabled());
    }

    void modifyOffersTypesByTheStoredOne()
    {
        // The stored type limits what it may be changed to: a choice field has two types to pick
        // from, a date or a check box only its own, the text field five. Each temporary dialog
        // lives until the end of its statement, long enough for entries() to copy the list.
        QCOMPARE(entries(*modifyDialog("Area")->cmbFieldType), (QStringList{text(4238), text(4239)}));
        QCOMPARE(entries(*modifyDialog("Due")->cmbFieldType), QStringList{text(4236)});
        QCOMPARE(entries(*modifyDialog("Urgent")->cmbFieldType), QStringList{text(4242)});
        QCOMPARE(entries(*modifyDialog("Old")->cmbFieldType).size(), 5);
    }

    void loadingAFieldShowsItAsStored()
    {
        // Due was stored without a default. Loading sets the type in code, and that must not have
        // the effect of a user picking the date type, or Modify followed by OK would change the
        // default.
        auto d = modifyDialog("Due");
        QVERIFY(!d->txtFieldName->isEnabled());
        QCOMPARE(d->txtFieldName->text(), QString("Due"));
        // No +0 while loading.
        QCOMPARE(d->txtDefaultValue->text(), NoDefaultText());
        QCOMPARE(d->cmbPosition->Text(), QString("5A"));
        QCOMPARE(d->cmbFieldLength->Text(), QString("11"));

        // A deactivated field keeps no position.
        auto old = modifyDialog("Old");
        QVERIFY(!old->cmbPosition->isEnabled());
        QCOMPARE(old->cmbPosition->ListIndex(), -1);
        // For an active field this handler proposes the next free place. A deactivated one must
        // come through it, and through OK, still without a position.
        old->ccmbFieldType_LostFocus();
        QCOMPARE(old->cmbPosition->ListIndex(), -1);
        old->cmdOK->click();
        QCOMPARE(old->Tag, QString("OK"));
        QCOMPARE(config->CustomFields.Item("Old")->Position, QString());
        QCOMPARE(config->CustomFields.Item("Old")->Deactivated, qint16(1));
    }

    void subchoicesFollowTheParentChoice()
    {
        // Loading selects the parent's first choice, hw, so its subchoices are on view without a
        // click.
        auto d = modifyDialog("Part");
        QCOMPARE(d->cmbParentField->Text(), QString("Area"));
        QCOMPARE(entries(*d->cmbParentFieldChoice), (QStringList{"hw", "sw"}));
        QCOMPARE(d->cmbParentFieldChoice->Text(), QString("hw"));
        QCOMPARE(entries(*d->lstChoices), (QStringList{"disk", "fan"}));
        // Only the view changes: the list shows the subchoices kept under sw, while those of hw
        // stay in mcolSubchoices.
        choose(d->cmbParentFieldChoice, "sw");
        QCOMPARE(entries(*d->lstChoices), QStringList{"ui"});

        // Another parent: asked; No keeps everything.
        prompt->msgBoxAnswers = {Vb::vbNo};
        // The combo box already stands on Kind when the question comes up, so No has to set it
        // back to Area as well as leave the lists alone.
        choose(d->cmbParentField, "Kind");
        QCOMPARE(askedTexts(), QStringList{text(4250)});
        QCOMPARE(d->cmbParentField->Text(), QString("Area"));
        QCOMPARE(entries(*d->cmbParentFieldChoice), (QStringList{"hw", "sw"}));
        // DelimitedList() puts a semicolon after every entry, the last included, so disk and fan
        // read as disk;fan;.
        QCOMPARE(d->mcolSubchoices.Item("hw")->DelimitedList(), QString("disk;fan;"));

        // Yes: the lists start empty for the new parent's choices.
        prompt->msgBoxAnswers = {Vb::vbYes};
        choose(d->cmbParentField, "Kind");
        QCOMPARE(entries(*d->cmbParentFieldChoice), (QStringList{"bug", "wish"}));
        // No choice of the new parent is selected yet, which is what makes the refused Add further
        // down possible.
        QCOMPARE(d->cmbParentFieldChoice->ListIndex(), -1);
        // Each choice of the new parent already has a list of its own, empty but present, so that
        // the first subchoice has somewhere to go.
        QCOMPARE(d->mcolSubchoices.Item("bug")->Count(), 0);
        QVERIFY(entries(*d->lstChoices).isEmpty());

        // No parent choice selected: adding a subchoice is refused plainly.
        prompt->asked.clear();
        // The refused text stays in the box. The second Add below, made after a parent choice is
        // picked, therefore adds crash without it being typed again.
        d->txtNewChoice->setText("crash");
        d->cmdAdd->click();
        QCOMPARE(askedTexts(), QStringList{text(TextNoParentChoice)});
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(entries(*d->lstChoices).isEmpty());

        choose(d->cmbParentFieldChoice, "bug");
        d->cmdAdd->click();
        QCOMPARE(d->mcolSubchoices.Item("bug")->DelimitedList(), QString("crash;"));

        // Cancel leaves the stored definition as it was.
        d->cmdCancel->click();
        QCOMPARE(d->Tag, QString("Cancel"));
        QCOMPARE(config->CustomFields.Item("Part")->ParentField, QString("Area"));
        QCOMPARE(config->CustomFields.Item("Part")->Subchoices.Item("hw")->DelimitedList(), QString("disk;fan;"));
    }

    void choicesAreAddedOnceAndDeleted()
    {
        frmFields d(config);
        choose(d.cmbFieldType, text(4238));
        QVERIFY(entries(*d.lstChoices).isEmpty());
        // The three entries cover sorting and duplicates at once: Alpha goes in front of beta, and
        // BETA counts as the beta already there.
        for (const char* text : {"beta", "Alpha", "BETA"}) {
            d.txtNewChoice->setText(text);
            d.cmdAdd->click();
        }
        QCOMPARE(entries(*d.lstChoices), (QStringList{"Alpha", "beta"}));
        // Adding the duplicate selects the existing entry. No message is shown for it, as the two
        // texts compared below come only from the next loop.
        QCOMPARE(d.lstChoices->Text(), QString("beta"));
        // The first of these is told as an empty choice, with the same text a blank box gets. The
        // second has a semicolon between letters, which would split it in two in the delimited
        // list, and has a message of its own.
        for (const char* text : {" ; ", "a;b"}) {
            d.txtNewChoice->setText(text);
            d.cmdAdd->click();
        }
        QCOMPARE(askedTexts(), (QStringList{text(4230), text(TextSemicolonInChoice)}));
        QCOMPARE(entries(*d.lstChoices).size(), 2);
        d.cmdDelete->click();
        QCOMPARE(entries(*d.lstChoices), QStringList{"Alpha"});
        prompt->asked.clear();
        // A second click with no entry chosen in between brings a message and does not go on to
        // delete Alpha.
        d.cmdDelete->click();
        QCOMPARE(askedTexts(), QStringList{text(4232)});
    }

    void typingRefusesCharactersAndTheWindowStaysOpen()
    {
        frmFields d(config);
        d.show();
        d.txtFieldName->setFocus();
        // The semicolon is dropped as it is typed, with no message, and the letters around it
        // stay.
        QTest::keyClicks(d.txtFieldName, "a;b");
        QCOMPARE(d.txtFieldName->text(), QString("ab"));
        QTest::keyClicks(d.txtFieldLabel, "x[y]");
        QCOMPARE(d.txtFieldLabel->text(), QString("xy"));
        // Closing the window is ignored, so the dialog can be left only by its buttons, which set
        // Tag.
        d.close();
        QVERIFY(d.isVisible());
        // An empty label takes the name when it gets the focus.
        d.txtFieldLabel->clear();
        d.txtFieldLabel_GotFocus();
        QCOMPARE(d.txtFieldLabel->text(), QString("ab"));
    }

    // A click into the empty label box puts the name in, all of it
    // selected: what is typed then replaces it.
    void aClickIntoTheEmptyLabelSelectsTheName()
    {
        frmFields d(config);
        d.show();
        d.activateWindow();
        // The box gets its focus event, which puts the name in, only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.txtFieldName->setFocus();
        QTest::keyClicks(d.txtFieldName, "SubArea");
        d.txtFieldLabel->clear();
        QTest::mouseClick(d.txtFieldLabel, Qt::LeftButton, {}, QPoint(4, d.txtFieldLabel->height() / 2));
        // Lets anything the click has queued run, so that the checks see the final text and
        // selection.
        QCoreApplication::processEvents();
        QCOMPARE(d.txtFieldLabel->text(), QString("SubArea"));
        QCOMPARE(d.txtFieldLabel->selectedText(), QString("SubArea"));
        // The typed text takes the place of the selected name. Without the selection the box would
        // end up holding both.
        QTest::keyClicks(d.txtFieldLabel, "Sub area");
        QCOMPARE(d.txtFieldLabel->text(), QString("Sub area"));
    }

    // Ctrl+Alt+T in the name box fills a sample choice field at the chosen
    // place; the field passes the checks as it is.
    void ctrlAltTFillsASampleField()
    {
        frmFields d(config);
        // The names already taken, each followed by a semicolon. OK checks a new name against this
        // list.
        d.UsedFieldNames = "Area;Part;Due;Urgent;Old;Kind;";
        // OK writes into this definition. It is given to the dialog from outside, so the test
        // holds it empty and can see afterwards whether anything was written.
        d.mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        d.show();
        choose(d.cmbPosition, "4");
        d.txtFieldName->setFocus();
        // T with other modifiers fills nothing.
        QTest::keyClick(d.txtFieldName, Qt::Key_T, Qt::ControlModifier);
        // Ctrl alone and Ctrl+Alt+Shift are both tried, so the shortcut has to match its modifiers
        // exactly and not merely contain them.
        QTest::keyClick(d.txtFieldName, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(!d.txtFieldName->text().startsWith("Field"));
        QCOMPARE(d.cmbFieldType->ListIndex(), -1);

        QTest::keyClick(d.txtFieldName, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        // The number comes from the chosen position: with 4 the name is Field4 and the label Field
        // #4. With no position chosen, as in the second dialog below, the name is just Field.
        QCOMPARE(d.txtFieldName->text(), QString("Field4"));
        QCOMPARE(d.txtFieldLabel->text(), QString("Field #4"));
        QCOMPARE(d.cmbFieldType->Text(), text(4238));
        QVERIFY(d.cmdAdd->isEnabled() && d.cmdDelete->isEnabled());
        QCOMPARE(d.cmbFieldLength->Text(), QString("18"));
        // The default is one of the four sample choices, which lets the field pass OK without a
        // message.
        QCOMPARE(d.txtDefaultValue->text(), QString("abc"));
        QCOMPARE(entries(*d.lstChoices), (QStringList{"abc", "abcd", "abcde", "abcdef"}));
        QCOMPARE(d.cmbPosition->Text(), QString("4"));
        d.cmdOK->click();
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(askedTexts().join('|')));
        QCOMPARE(d.Tag, QString("OK"));
        QCOMPARE(d.mudtCustomField->Name, QString("Field4"));
        QCOMPARE(d.mudtCustomField->FieldType, FieldTypes::TextChoiceRestricted);
        QCOMPARE(d.mudtCustomField->DefaultValue, QString("abc"));

        // Pressed again, the choices are added once more, unchecked.
        frmFields again(config);
        again.mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        again.show();
        again.txtFieldName->setFocus();
        QTest::keyClick(again.txtFieldName, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(again.txtFieldName, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(again.txtFieldName->text(), QString("Field"));
        // Two fills of four choices each give eight rows, since the shortcut does not go through
        // the duplicate check of the Add button.
        QCOMPARE(entries(*again.lstChoices).size(), 8);

        // OK keeps each choice once, letter case ignored, the first of its
        // kind, and the list shows what is stored.
        again.lstChoices->AddItem("ABCD");
        // The shortcut was pressed here without a position, so one is chosen now, before OK.
        choose(again.cmbPosition, "4");
        prompt->asked.clear();
        again.cmdOK->click();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(askedTexts().join('|')));
        QCOMPARE(again.Tag, QString("OK"));
        // Nine rows, twice four and the added ABCD, come down to four. ABCD counts as abcd and is
        // dropped because it stands after it.
        QCOMPARE(again.mudtCustomField->Choices->DelimitedList(), QString("abc;abcd;abcde;abcdef;"));
        QCOMPARE(entries(*again.lstChoices), (QStringList{"abc", "abcd", "abcde", "abcdef"}));
    }

    // A line break pasted into the label, the default or a new choice would
    // be a line of the configuration file of its own: refused, naming the
    // box, and nothing is written.
    void aPastedLineBreakIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("pasted");
        // Tells whether the row needs a choice field. The new-choice box can be used only for such
        // a type, while the label row makes do with a plain text field.
        QTest::addColumn<bool>("choice");
        QTest::newRow("label") << "txtFieldLabel" << "Label" << QStringLiteral("Found\r\n  position=9A") << false;
        QTest::newRow("default") << "txtDefaultValue" << "Default value" << QStringLiteral("x\nchoices=a;b;") << true;
        QTest::newRow("new choice") << "txtNewChoice" << "New Choice" << QStringLiteral("b\r\nposition=9A") << true;
    }
    void aPastedLineBreakIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, boxName);
        QFETCH(QString, pasted);
        QFETCH(bool, choice);
        frmFields d(config);
        d.UsedFieldNames = "Area;Part;Due;Urgent;Old;Kind;";
        d.mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.txtFieldName->setText("Found");
        d.txtFieldLabel->setText("Found");
        choose(d.cmbFieldType, text(choice ? 4238 : 4237));
        d.ccmbFieldType_LostFocus();
        if (choice) {
            // Puts one valid choice in first, so that the list can be seen to hold that one and
            // nothing else after the refusal.
            d.txtNewChoice->setText("a");
            d.cmdAdd->click();
        }
        auto* edit = d.findChild<QLineEdit*>(box);
        QVERIFY(edit && edit->isEnabled());
        edit->setFocus();
        edit->selectAll();
        // The text goes through the clipboard and the paste shortcut, as it would for a user, and
        // replaces all that was in the box.
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit, QKeySequence::Paste);
        // Makes sure the box really took the line break in. Had it been dropped on the way, the
        // refusal below would prove nothing.
        QCOMPARE(edit->text(), pasted);
        prompt->asked.clear();
        // A new choice is checked when it is added, the label and the default only on OK, so each
        // row presses the button that does its check.
        if (box == u"txtNewChoice")
            d.cmdAdd->click();
        else
            d.cmdOK->click();
        QCOMPARE(askedTexts(), QStringList{text(10100, {"$BoxName", boxName})});
        QVERIFY(d.isVisible());
        QVERIFY(d.Tag.isEmpty());
        // The checks come before any writing, so one refused box leaves the whole definition
        // untouched.
        QVERIFY(d.mudtCustomField->Name.isEmpty());
        if (choice)
            QCOMPARE(entries(*d.lstChoices), QStringList{"a"});
        // After a refusal on OK the focus goes back to the box at fault, ready for correction.
        if (box != u"txtNewChoice")
            QCOMPARE(QApplication::focusWidget(), edit);
    }

    // Return in the new-choice box adds the choice and the dialog stays
    // open, in Add and in Modify, with either Return key; a refused choice
    // is told and the dialog stays too. Return anywhere else is OK.
    void returnInNewChoiceAddsAndStays_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<int>("key");
        QTest::newRow("add, Return") << false << int(Qt::Key_Return);
        QTest::newRow("add, keypad Enter") << false << int(Qt::Key_Enter);
        QTest::newRow("modify, Return") << true << int(Qt::Key_Return);
    }
    void returnInNewChoiceAddsAndStays()
    {
        QFETCH(bool, modify);
        QFETCH(int, key);
        // Kind already holds bug and wish, so Modify starts from a filled list while Add starts
        // from an empty one.
        std::unique_ptr<frmFields> d = modify ? modifyDialog("Kind") : std::make_unique<frmFields>(config);
        // Modify takes the name, the type and the definition from the stored field. For Add the
        // test supplies them, so that the OK at the end can succeed.
        if (!modify) {
            d->UsedFieldNames = "Area;Part;Due;Urgent;Old;Kind;";
            d->mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
            d->txtFieldName->setText("Severity");
            d->txtFieldLabel->setText("Severity");
            choose(d->cmbFieldType, text(4238));
            d->ccmbFieldType_LostFocus();
        }
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // The count is taken relative to this: Add goes from none to two choices, Modify from two
        // to four.
        const QStringList before = entries(*d->lstChoices);
        // Qt marks keys of the number pad with a modifier, so the Enter row sends it along as a
        // real keyboard would.
        const Qt::KeyboardModifiers keypad = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        for (const char* choice : {"Minor", "Major"}) {
            d->txtNewChoice->setFocus();
            QTest::keyClicks(d->txtNewChoice, choice);
            QTest::keyClick(d->txtNewChoice, Qt::Key(key), keypad);
            QVERIFY2(d->isVisible(), choice);
            QVERIFY(d->Tag.isEmpty());
            // An empty box that still has the focus lets the user type the next choice straight
            // away, which the second turn of the loop does.
            QVERIFY(d->txtNewChoice->text().isEmpty());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d->txtNewChoice));
        }
        QCOMPARE(entries(*d->lstChoices).size(), before.size() + 2);
        QVERIFY(entries(*d->lstChoices).contains("Minor") && entries(*d->lstChoices).contains("Major"));
        QVERIFY(prompt->asked.isEmpty());
        // An empty choice is told, and the dialog stays.
        QTest::keyClick(d->txtNewChoice, Qt::Key(key), keypad);
        QCOMPARE(askedTexts(), QStringList{text(4230)});
        QVERIFY(d->isVisible());
        QVERIFY(d->Tag.isEmpty());

        prompt->asked.clear();
        // The same key in another box is OK: the dialog closes, and the choices added with Return
        // are in the definition.
        d->txtFieldLabel->setFocus();
        QTest::keyClick(d->txtFieldLabel, Qt::Key(key), keypad);
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(d->Tag, QString("OK"));
        QVERIFY(!d->isVisible());
        const QStringList kept = d->mudtCustomField->Choices->values();
        QVERIFY(kept.contains("Minor") && kept.contains("Major"));
    }

    void okWritesANewFieldAndReportsAFailedCheck()
    {
        frmFields d(config);
        d.UsedFieldNames = "Area;Part;Due;Urgent;Old;Kind;";
        d.mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        // The blanks at the ends are removed before the check, and the name is compared without
        // regard to case, so this clashes with Old. The message shows the name as cleaned up.
        d.txtFieldName->setText("  old ");
        d.txtFieldLabel->setText("Label");
        choose(d.cmbFieldType, text(4236));
        d.ccmbFieldType_LostFocus();
        d.cmdOK->click();
        QCOMPARE(d.txtFieldName->text(), QString("old"));
        QCOMPARE(askedTexts(), QStringList{Local::ResolveLocString(4226, {"$FieldName", "old"})});
        QVERIFY(d.Tag.isEmpty());
        // Only the name and the default change. The type and position chosen before the refusal
        // are still in place for the second OK.
        d.txtFieldName->setText("Found");
        d.txtDefaultValue->setText(" 7 ");
        d.cmdOK->click();
        QCOMPARE(d.Tag, QString("OK"));
        const clsCustomFieldDefinition& f = *d.mudtCustomField;
        QCOMPARE(f.Name, QString("Found"));
        QCOMPARE(f.FieldType, QString("Date"));
        // The blanks are dropped and a plus sign is put in front: a bare 7 as the default of a
        // date is stored as +7.
        QCOMPARE(f.DefaultValue, QString("+7"));
        // The new definition is not part of config, so config still names the same next free place
        // that the dialog proposed.
        QCOMPARE(f.Position, config->NextAvailableFieldPosition());
        // No transaction box was touched, so this is how the starting state is stored, in which
        // Originate and Modify are ticked and Assign is not.
        QCOMPARE(f.TransactionsEnabled, QString("O.......  .M"));
    }

    // A name the saved reports or the view files would not give back is
    // refused on OK, as the characters the database refuses are.
    void okRefusesANameThatWouldNotReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refused");
        QTest::newRow("greater-than sign") << "a>b" << ">";
        QTest::newRow("full stop") << "a.b" << ".";
    }

    void okRefusesANameThatWouldNotReadBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        frmFields d(config);
        d.mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.txtFieldName->setFocus();
        // Unlike the semicolon, these characters get into the box while typing, so the check on OK
        // is what has to stop them.
        QTest::keyClicks(d.txtFieldName, name);
        QCOMPARE(d.txtFieldName->text(), name);
        d.txtFieldLabel->setText("Label");
        choose(d.cmbFieldType, text(4237));
        d.ccmbFieldType_LostFocus();
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(4224, {"$InvalidCharacter", refused}));
        QCOMPARE(prompt->asked[0].title, text(4225));
        QVERIFY(d.Tag.isEmpty());
        QVERIFY(d.isVisible());
        QVERIFY(d.mudtCustomField->Name.isEmpty());
        // The focus returns to the name box, since the name is what has to change.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.txtFieldName));
    }

    // ---------------------------------------------------------------- the tab

    void theTabListsFieldsAndRefusesWithoutASelection()
    {
        auto d = configureDialog();
        QStringList names;
        for (const auto& r : d->fieldGrid()->rows())
            names << r.Name;
        // The deactivated field comes first, having no position. The others follow by position: 1,
        // 2, 3, 5A, 5C.
        QCOMPARE(names, (QStringList{"Old", "Area", "Part", "Kind", "Due", "Urgent"}));
        QVERIFY(d->lstCustomFields->isColumnHidden(CustomFieldsTab::ColSort));
        // With no row selected the four buttons can still be clicked, and each tells the user why
        // nothing happens. The texts compared below stand in the order of this list.
        for (QPushButton* b : {d->cmdModifyField, d->cmdDeactivateField, d->cmdReactivateField, d->cmdDeleteField})
            b->click();
        QCOMPARE(askedTexts(), (QStringList{text(3598), text(3588), text(3605), text(3589)}));
        QVERIFY(!d->CustomFieldsChanged());
    }

    void deactivateReactivateAndDelete()
    {
        auto d = configureDialog();
        // Area is the parent of Part, which is active, so deactivating it is refused with a
        // message naming Part.
        selectField(*d, "Area");
        QVERIFY(d->cmdDeactivateField->isEnabled());
        QVERIFY(!d->cmdReactivateField->isEnabled());
        d->cmdDeactivateField->click();
        QCOMPARE(askedTexts(), QStringList{Local::ResolveLocString(3617, {"$ActiveChildFields", "Part"})});
        QVERIFY(!d->CustomFieldsChanged());

        selectField(*d, "Old");
        QVERIFY(d->cmdReactivateField->isEnabled());
        d->cmdReactivateField->click();
        QVERIFY(d->CustomFieldsChanged());
        // The field is still selected after the grid has changed, so the next click can act on it
        // without a new selection.
        QCOMPARE(d->selectedFieldName(), QString("Old"));
        // Old had no position while deactivated and is given 4, the gap the sample leaves between
        // 3 and 5A.
        QCOMPARE(config->CustomFields.Item("Old")->Position, QString("4"));
        QVERIFY(!d->cmdReactivateField->isEnabled());

        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbNo};
        d->cmdDeleteField->click();
        QCOMPARE(askedTexts(), QStringList{text(3591)});
        QVERIFY(config->CustomFields.Exists("Old"));
        prompt->msgBoxAnswers = {Vb::vbYes};
        d->cmdDeleteField->click();
        QVERIFY(!config->CustomFields.Exists("Old"));
        // The selection goes with the deleted field. Both buttons are then enabled, as they are
        // whenever nothing is selected, and a click would bring the message checked in the test
        // before.
        QCOMPARE(d->selectedFieldName(), QString());
        QVERIFY(d->cmdDeactivateField->isEnabled() && d->cmdReactivateField->isEnabled());
    }

    void modifyMarksTheChangeOnlyForANewIndex()
    {
        auto d = configureDialog();
        selectField(*d, "Due");
        // The watcher has to be in place before the click, because the click does not return while
        // the field dialog is open.
        whenShown<frmFields>(watchers.get(), [](frmFields* f) {
            f->txtFieldLabel->setText("Due by");
            f->cmdOK->click();
        });
        d->cmdModifyField->click();
        QCOMPARE(config->CustomFields.Item("Due")->Label, QString("Due by"));
        // The new label is already in config, yet the change flag stays down: a label alone does
        // not count as a change of the fields. Indexing the field does, as the second half shows.
        QVERIFY(!d->CustomFieldsChanged());
        QCOMPARE(d->selectedFieldName(), QString("Due"));

        // The dialog is opened a second time, and that opening needs a watcher of its own.
        whenShown<frmFields>(watchers.get(), [](frmFields* f) {
            f->chkIndexForSorting->setChecked(true);
            f->cmdOK->click();
        });
        d->cmdModifyField->click();
        QVERIFY(d->CustomFieldsChanged());
    }

    void addThatIsCancelledChangesNothing()
    {
        auto d = configureDialog();
        const int before = config->CustomFields.Count();
        whenShown<frmFields>(watchers.get(), [](frmFields* f) {
            // Something is typed before Cancel so that there is a field the dialog could have
            // added.
            f->txtFieldName->setText("Temp");
            f->cmdCancel->click();
        });
        d->cmdAddField->click();
        QCOMPARE(config->CustomFields.Count(), before);
        QVERIFY(!d->CustomFieldsChanged());
    }

    // ---------------------------------------------------------------- end to end

    void newFieldsOfEveryKindReachBothDatabasesAndHoldValues()
    {
        ServerProcess::Options options;
        options.reports = 2;
        ServerProcess server(options);
        server.start();
        QTemporaryDir cache, program;
        useDemo(server, cache, program);

        auto d = std::make_unique<frmConfigureProject>();
        d->ProjectConfiguration = config->Copy();
        d->Initialize();
        d->show();
        // One field to add: its name, the text number of its type, and what else to fill in once
        // the type is chosen. An empty fill means that the type needs nothing more.
        struct NewField {
            QString name;
            qint32 type;
            std::function<void(frmFields*)> fill;
        };
        // The order counts: Member chooses Team as its parent, so Team has to be in the
        // configuration already when Member's dialog opens.
        const QList<NewField> fields = {
            {"Started", 4236, {}},
            {"Cost", 4235, [](frmFields* f) { f->txtDefaultValue->setText("0"); }},
            {"Team",
             4238,
             [](frmFields* f) {
                 for (const char* c : {"core", "web"}) {
                     f->txtNewChoice->setText(c);
                     f->cmdAdd->click();
                 }
             }},
            {"Member",
             4240,
             [](frmFields* f) {
                 // The parent comes first, then its choice, then the subchoice, since adding a
                 // subchoice without a selected parent choice is refused.
                 choose(f->cmbParentField, "Team");
                 choose(f->cmbParentFieldChoice, "core");
                 f->txtNewChoice->setText("ann");
                 f->cmdAdd->click();
             }},
            {"Approved", 4242, {}},
        };
        for (const NewField& nf : fields) {
            // The field is captured by value, so the watcher holds its own copy of the name and
            // the fill function.
            whenShown<frmFields>(watchers.get(), [nf](frmFields* f) {
                f->txtFieldName->setText(nf.name);
                f->txtFieldLabel->setText(nf.name + " label");
                choose(f->cmbFieldType, text(nf.type));
                f->ccmbFieldType_LostFocus();
                if (nf.fill)
                    nf.fill(f);
                // If OK is refused, Cancel ends the dialog so that the test can go on. The check
                // after the click then fails and names the field.
                f->cmdOK->click();
                if (f->isVisible())
                    f->cmdCancel->click();
            });
            d->cmdAddField->click();
            QVERIFY2(d->ProjectConfiguration->CustomFields.Exists(nf.name), qPrintable(nf.name));
        }
        QVERIFY(d->CustomFieldsChanged());
        QVERIFY(prompt->errors.isEmpty());
        // Read from the configuration as it was before the visit, which the copy given to the
        // dialog leaves unchanged.
        const qint16 before = config->CustomFieldsVersion;
        d->cmdOK->click();
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY(!d->isVisible());
        auto saved = d->ProjectConfiguration;
        // Five added fields raise the version by one only, because they are saved together by a
        // single OK.
        QCOMPARE(saved->CustomFieldsVersion, qint16(before + 1));

        // The cached database has a column of the right type for each.
        {
            // The braces close this connection before the cached database is updated further down.
            ProjectDbConnection c(saved->MdbPathname(), dbReadShared);
            JetCatalog cat(c.db());
            QHash<QString, qint16> types;
            for (const auto& col : cat.Columns("Problem Reports"))
                types.insert(col.Name, col.Type);
            // value() gives 0 for a column that is not there, so a missing column fails here as
            // well as a wrong type.
            QCOMPARE(types.value("Started"), AdoType::adDBTimeStamp);
            QCOMPARE(types.value("Cost"), AdoType::adSingle);
            QCOMPARE(types.value("Team"), AdoType::adVarWChar);
            QCOMPARE(types.value("Member"), AdoType::adVarWChar);
            QCOMPARE(types.value("Approved"), AdoType::adBoolean);
        }
        // The server has the new configuration.
        const QString onServer =
            server.get("GetFileChunk", {{"filename", "DEMO\\DEMO.cfg"}, {"start", "1"}, {"length", "100000"}}).text();
        // Looks for the whole line, from its indent to the line end, so that a name that is only
        // part of a longer one does not count.
        for (const NewField& nf : fields)
            QVERIFY2(onServer.contains("  name=" + nf.name + "\r\n"), qPrintable(nf.name));

        // A report saved on the server with a value in each new field comes
        // back into the cached database with them.
        auto report = std::make_shared<clsProblemReport>();
        report->Title = "With values";
        report->Priority = 1;
        report->Status = 1;
        report->Originator = "admin";
        // The data type is taken from the saved configuration, so each value is written into the
        // report as the kind of field it now belongs to.
        auto value = [&](const QString& name, const QString& v) {
            auto s = std::make_shared<clsCustomFieldSetting>();
            s->Name = name;
            s->Value = v;
            s->DataType = saved->DataType(name);
            report->Fields.Add(s, name);
        };
        value("Started", "#2025-03-04 00:00:00#");
        value("Cost", "12.5");
        value("Team", "core");
        value("Member", "ann");
        value("Approved", "1");
        const QString upload = cache.filePath("upload.qxx");
        // Goes to the server as a file of its own, without the cache, so that the values can reach
        // the cached database only by way of the server.
        QXFILE::WriteQxFileXML(upload, *report);
        QFile f(upload);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(server.post("PutFile", {{"filename", "DEMO\\admin.qxx"}}, "A" + f.readAll()).text(), QString("success"));
        // The upload only places the file on the server; this second request makes a report of it.
        const QString reply =
            server.get("SaveProblemReport", {{"filename", "DEMO\\admin.qxx"}, {"user", "admin"}, {"transaction", "1"}}).text();
        QVERIFY2(!reply.startsWith("Error"), qPrintable(reply));
        // Sections are counted from 0, so this takes the second part of the reply, the number the
        // server gave the new report.
        const qint32 number = reply.section(u';', 1, 1).toInt();
        // Brings the new report into the cached database. Reading it back before this would not
        // find it.
        ManageCache::UpdateMdbFile(saved->DbFilenameMdb(), *saved);
        clsProjectDB db;
        db.OpenDb(saved->MdbPathname(), dbReadShared);
        const auto back = db.GetQxData(number, *saved);
        db.CloseDb();
        QCOMPARE(back->Fields.Item("Team")->Value, QString("core"));
        QCOMPARE(back->Fields.Item("Member")->Value, QString("ann"));
        QCOMPARE(back->Fields.Item("Approved")->Value, QString("1"));
        QCOMPARE(back->Fields.Item("Cost")->Value, QString("12.5"));
        // Only the date is compared, as the text around it may differ from what was sent.
        QVERIFY(back->Fields.Item("Started")->Value.contains("2025-03-04"));
        ProjectConfigurationSave::Wait() = {};
        InetComm::ResetInet();
    }

    // A field deleted in a visit of the dialog and added again under its
    // name is refused until OK has saved the deletion: the design update
    // knows only the saved names and types, and would keep the deleted
    // field's values for the new field, on the server and in the cache. In
    // the next visit the field is made anew and starts empty on both sides.
    void aFieldDeletedIsNotAddedAgainBeforeTheDeletionIsSaved()
    {
        ServerProcess server(demoOptions());
        server.start();
        QTemporaryDir cache, program;
        useDemo(server, cache, program);
        // The later checks look for empty lists, which would prove nothing if the fields had no
        // values to begin with.
        QVERIFY(!onServer(server, "Effort").isEmpty());
        QVERIFY(!onServer(server, "FoundIn").isEmpty());
        QCOMPARE(inCache(*config, "Effort"), onServer(server, "Effort"));

        auto d = openConfiguration(config);
        // Both deletions are made in the open dialog only. Until its OK they are not saved, and
        // that is the stretch in which the names must stay blocked.
        for (const char* name : {"Effort", "FoundIn"})
            deleteField(*d, name);
        // Under the same name and type, or in other letters: refused, the field dialog stays open.
        const struct {
            const char* name;
            qint32 type;
        } again[] = {{"Effort", 4235}, {"FOUNDIN", 4237}, {"effort", 4237}};
        for (const auto& a : again) {
            prompt->asked.clear();
            // addField() gives false because OK left the field dialog open; it has then cancelled
            // that dialog, so the next row can open a new one.
            QVERIFY2(!addField(*d, a.name, a.type), a.name);
            QCOMPARE(askedTexts(), QStringList{Local::ResolveLocString(10810, {"$FieldName", a.name})});
            QVERIFY(!d->ProjectConfiguration->CustomFields.Exists(a.name));
        }
        prompt->asked.clear();
        d->cmdOK->click();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(!d->isVisible());
        auto saved = d->ProjectConfiguration;
        QCOMPARE(onServer(server, "Effort"), QStringList());
        QCOMPARE(onServer(server, "FoundIn"), QStringList());
        {
            // Looks at the columns themselves, because an empty list from inCache() could also
            // mean that a column is still there without values. The connection closes with the
            // block, before the next visit changes the design.
            ProjectDbConnection c(saved->MdbPathname(), dbReadShared);
            JetCatalog cat(c.db());
            for (const auto& col : cat.Columns("Problem Reports"))
                QVERIFY2(col.Name.compare("Effort", Qt::CaseInsensitive) != 0 &&
                             col.Name.compare("FoundIn", Qt::CaseInsensitive) != 0,
                         qPrintable(col.Name));
        }

        // The next visit makes the fields anew: empty on both sides.
        d = openConfiguration(saved);
        // The same name and type as refused above are accepted now, since the deletion has been
        // saved and this visit starts from the saved configuration.
        QVERIFY(addField(*d, "Effort", 4235));
        QVERIFY(addField(*d, "FoundIn", 4237));
        d->cmdOK->click();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        saved = d->ProjectConfiguration;
        QVERIFY(saved->CustomFields.Exists("Effort") && saved->CustomFields.Exists("FoundIn"));
        // Both sides are asked, because values kept from the deleted field could turn up in either
        // one.
        for (const char* name : {"Effort", "FoundIn"}) {
            QCOMPARE(onServer(server, name), QStringList());
            QCOMPARE(inCache(*saved, name), QStringList());
        }
        ProjectConfigurationSave::Wait() = {};
        InetComm::ResetInet();
    }

    // Deleted in one visit while the cached database was in use (its design
    // left for later) and made again in the next: the server dropped the
    // values, the cached database kept the column, and its rows are brought
    // in step by the next synchronisation, which empties them.
    void aFieldDeletedAndMadeAgainInTwoVisitsIsEmptyInTheCacheAfterTheNextSync()
    {
        ServerProcess server(demoOptions());
        server.start();
        QTemporaryDir cache, program;
        useDemo(server, cache, program);
        // Makes sure the cached database has values of the field that a kept column could bring
        // back.
        QVERIFY(!inCache(*config, "Effort").isEmpty());

        auto d = openConfiguration(config);
        deleteField(*d, "Effort");
        // The test holds the lock on the cached database itself while OK runs, which makes the
        // database look in use to the save.
        QVERIFY(Mutex::MutexLock(config->MdbPathname()));
        prompt->asked.clear();
        d->cmdOK->click();
        // Released before the checks, because a failing check leaves the test at once and the lock
        // would stay held.
        Mutex::MutexUnlock(config->MdbPathname());
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(prompt->asked.size(), 1); // the database in use: its design is left for later
        // The server side does not depend on the lock, so the values are gone there although the
        // cached design was left as it was.
        QCOMPARE(onServer(server, "Effort"), QStringList());

        // The second visit continues from the result of the first, in which Effort is already
        // deleted, so adding it is not refused.
        d = openConfiguration(d->ProjectConfiguration);
        QVERIFY(addField(*d, "Effort", 4235));
        d->cmdOK->click();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const auto saved = d->ProjectConfiguration;
        QCOMPARE(onServer(server, "Effort"), QStringList());
        // The server holds no values for the field any more, so this synchronisation is what
        // empties the rows behind the kept column.
        ManageCache::UpdateMdbFile(saved->DbFilenameMdb(), *saved);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(inCache(*saved, "Effort"), QStringList());
        ProjectConfigurationSave::Wait() = {};
        InetComm::ResetInet();
    }
};

// Makes the main function, with a QApplication because the tests use widgets, and runs the private
// slots in the order they are declared. The moc file is included after it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCustomFields)
#include "qtest_custom_fields.moc"
