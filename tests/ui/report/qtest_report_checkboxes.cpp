// The check boxes of a report saved after Configure Current Project changed
// the project's check boxes, without a restart: the report window shows each
// on its own place, and a save keeps every other box's value on the server.
#include "ScriptedPrompt.h"
#include "core/ProgramState.h"
#include "core/gui/ComboBox.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/Texts.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmFields.h"
#include "ui/config/rules/ConfigureProjectRules.h"
#include "ui/config/rules/CustomFieldGridModel.h"
#include "ui/config/rules/ProjectConfigurationSave.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <map>

namespace T = TransactionCodes;

// Drives the real dialogs through handlers registered with whenShown before the click that opens
// each one. Field values travel as maps from name to "1" or "0", read once from the report window
// and again from the server, then compared as text.
class ReportCheckboxesTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QObject> watchers;

    using Values = std::map<QString, QString>;

    // std::map iterates in key order, so equal maps always give equal text, and a failed QCOMPARE
    // prints every pair. Regression=1, Chk2=0, Chk3=1 comes out as "Chk2=0, Chk3=1, Regression=1".
    static QString described(const Values& values)
    {
        QStringList out;
        for (const auto& [name, value] : values)
            out << name + u'=' + value;
        return out.join(QStringLiteral(", "));
    }

    // An unknown name fails the test before the selection is touched. QVERIFY2 returns from this
    // helper only, not from the step that called it.
    void selectField(frmConfigureProject& d, const QString& name)
    {
        const int row = d.fieldGrid()->rowOfName(name);
        QVERIFY2(row >= 0, qPrintable(name));
        d.lstCustomFields->selectRow(row);
        d.lstCustomFields_Click();
    }

    void addCheckbox(frmConfigureProject& d, const QString& name)
    {
        // The handler has to be in place before cmdAddField is clicked below. It holds its own
        // copy of name, so it does not depend on the caller's string.
        whenShown<frmFields>(watchers.get(), [name](frmFields* f) {
            f->txtFieldName->setText(name);
            f->txtFieldLabel->setText(name);
            f->cmbFieldType->setListIndex(f->cmbFieldType->findText(text(4242), Qt::MatchExactly));
            // Setting the index from code moves no focus, so the handler for leaving the combo box
            // is called by hand.
            f->ccmbFieldType_LostFocus();
            f->cmdOK->click();
            // Still visible means OK did not accept the field; Cancel then closes the dialog so
            // that it is not left open.
            if (f->isVisible())
                f->cmdCancel->click();
        });
        d.cmdAddField->click();
    }

    // Setup > Configure Current Project: the steps on the custom fields tab, then OK.
    void configure(const std::function<void(frmConfigureProject&)>& steps)
    {
        // Turns true only if the dialog was shown and OK hid it, so a dialog that never opens
        // fails the same check as one that refuses to save.
        bool saved = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            d->SSTab1->setCurrentIndex(ConfigureProject::TabCustomFields);
            steps(*d);
            d->cmdOK->click();
            saved = !d->isVisible();
            if (d->isVisible())
                d->cmdCancel->click();
        });
        w->mnuConfigureCurrentProject_Click();
        QVERIFY(saved);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
    }

    // A setting already on the report is replaced in its slot; a name the report lacks is added.
    // Either way the entry is a new check box setting.
    void storeValues(qint32 number, const Values& values)
    {
        storeOnServer(number, [&](clsProblemReport& r) {
            for (const auto& [name, value] : values) {
                auto setting = std::make_shared<clsCustomFieldSetting>();
                setting->Name = name;
                setting->Value = value;
                setting->DataType = FieldDataTypes::Checkbox;
                if (auto* found = r.Fields.find(name))
                    *found = setting;
                else
                    r.Fields.Add(setting, name);
            }
        });
    }

    Values serverValues(qint32 number, const Values& wanted)
    {
        Values out;
        const auto report = serverReport(number);
        for (const auto& entry : wanted) {
            const auto* found = report ? report->Fields.find(entry.first) : nullptr;
            out[entry.first] = found && *found ? (*found)->Value : QStringLiteral("<none>");
        }
        return out;
    }

    // The window's check boxes by the field each shows.
    static Values shownValues(frmProblemReport& r)
    {
        Values out;
        // Keyed by the box's Tag: a field with no visible box is absent from the result, and two
        // boxes with the same Tag collapse into one entry. isVisibleTo ignores whether the window
        // itself is on screen.
        for (QCheckBox* box : r.chkField)
            if (box->isVisibleTo(&r))
                out[box->property("Tag").toString()] = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        return out;
    }

private slots:
    // A server of its own for each test: the dialog changes its project file.
    void init()
    {
        ServerProcess::Options options;
        options.reports = 12;
        startServer(options);
        QVERIFY(start());
        watchers = std::make_unique<QObject>();
        ProjectConfigurationSave::Wait() = {5, 0.05};
    }
    void cleanup()
    {
        // Goes first, before the session and the server are stopped, in the reverse order of init.
        watchers.reset();
        stop();
        stopServer();
    }

    // Boxes added, and one deactivated and reactivated, in the dialog; then
    // Append on a report holding a value in each.
    void appendKeepsEveryCheckboxValue_data()
    {
        QTest::addColumn<bool>("reactivate");
        QTest::newRow("two check boxes added") << false;
        QTest::newRow("a check box deactivated, then reactivated") << true;
    }

    void appendKeepsEveryCheckboxValue()
    {
        QFETCH(bool, reactivate);
        const qint32 number = 7;
        configure([this](frmConfigureProject& d) {
            addCheckbox(d, QStringLiteral("Chk2"));
            addCheckbox(d, QStringLiteral("Chk3"));
        });
        // Two separate dialog sessions, so the deactivated state is saved before the field is
        // reactivated.
        if (reactivate) {
            configure([this](frmConfigureProject& d) {
                selectField(d, QStringLiteral("Chk2"));
                d.cmdDeactivateField->click();
            });
            configure([this](frmConfigureProject& d) {
                selectField(d, QStringLiteral("Chk2"));
                d.cmdReactivateField->click();
            });
        }
        QVERIFY(prompt->asked.isEmpty());
        // Mixed values expose a mix-up: if Chk2 took over the value of Chk3, the text would read
        // "Chk2=1".
        const Values stored{{"Regression", "1"}, {"Chk2", "0"}, {"Chk3", "1"}};
        storeValues(number, stored);
        // Confirms the starting values on the server, so a later mismatch comes from the append.
        QCOMPARE(described(serverValues(number, stored)), described(stored));

        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
        runFromList(T::Append);
        frmProblemReport* r = onlyReportWindow();
        QVERIFY(r);
        // Taken now because the save below closes and deletes the window; the comparison itself
        // waits until the end.
        const Values shown = shownValues(*r);
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        r->txtInfo->setSelText(QStringLiteral("Appended beside three check boxes."));
        // Becomes null once the window is deleted, which proves that the save closed it. r must
        // not be used after that.
        QPointer<frmProblemReport> alive(r);
        r->cmdSave_Click();
        serverlist::deleteClosed();
        QVERIFY(!alive);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        // Shows that the save reached the server; without it, values left untouched by a save that
        // never happened would pass the next check.
        QVERIFY(serverReport(number)->Details.contains(QStringLiteral("Appended beside three check boxes.")));
        QCOMPARE(described(serverValues(number, stored)), described(stored));
        // Each box was shown on a place of its own, with its value.
        QCOMPARE(described(shown), described(stored));
    }
};

QTEST_MAIN(ReportCheckboxesTest)
#include "qtest_report_checkboxes.moc"
