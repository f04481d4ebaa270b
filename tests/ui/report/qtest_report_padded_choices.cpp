// A choice with blanks at its ends, against the stand-in server: the field
// dialog takes a new choice without them, and a configuration another client
// wrote with them keeps every report saveable once the padded choice was
// picked and saved (the report's line gives the value back trimmed).
#include "ScriptedPrompt.h"
#include "core/Mutex.h"
#include "core/clsStringList.h"
#include "core/gui/ComboBox.h"
#include "core/gui/ListBox.h"
#include "model/StatusCodes.h"
#include "model/config/clsCustomFieldDefinition.h"
#include "model/config/clsProjectConfiguration.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/Texts.h"
#include "tests/ui/report/ReportWindowInternals.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/frmFields.h"
#include "ui/config/rules/ConfigureProjectRules.h"
#include "ui/config/rules/CustomFieldGridModel.h"
#include "ui/config/rules/ProjectConfigurationSave.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/report/rules/ReportFieldLayout.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace T = TransactionCodes;

class ReportPaddedChoicesTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QObject> watchers;
    QByteArray configurationBefore; // the server's, put back after a test that changed it
    static constexpr qint32 Number = 7;

    QString serverFile(const QString& name) const
    {
        QFile f(server->dataPath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // Project DEMO's Component field as another client stores it: with one
    // more choice, given with blanks at its ends.
    void addChoiceOnServer(const QString& choice)
    {
        const QString path = server->dataPath("DEMO\\DEMO.cfg");
        configurationBefore = serverFile("DEMO\\DEMO.cfg").toLatin1();
        clsProjectConfiguration c;
        c.GetProjectConfiguration(path);
        c.CustomFields.Item(QStringLiteral("Component"))->Choices->Add(choice, choice);
        c.SaveProjectConfiguration(path);
    }

    // The Component field's choice list of the report window, picked from as
    // a user picks one.
    void pickComponent(frmProblemReport* r, const QString& choice)
    {
        ComboBox* combo = r->cmbField[size_t(ReportFieldLayout::TextComboIndex(QStringLiteral("1")))];
        const int i = combo->findText(choice, Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY2(i >= 0, qPrintable(choice));
        combo->setListIndex(i);
        QCOMPARE(combo->Text(), choice);
    }

    // Starts the list's command on report 7 from its menu; the window in
    // edit mode, or null.
    frmProblemReport* startFromMenu(const char* item)
    {
        const qint32 row = w->FindQxListIndex(Number);
        if (row <= 0)
            return nullptr;
        w->lstProblems()->SetRow(row);
        // The Edit menu sets its items as it opens.
        emit w->menuNamed(QStringLiteral("mnuEditQx"))->aboutToShow();
        QAction* command = w->itemNamed(QString::fromLatin1(item));
        if (!command || !command->isEnabled())
            return nullptr;
        command->trigger();
        frmProblemReport* r = onlyReportWindow();
        return r && r->isVisible() && !ReportWindowInternals::mblnViewMode(*r) ? r : nullptr;
    }

    // Saves with the Save button; true when the window closed.
    bool save(frmProblemReport* r)
    {
        QPointer<frmProblemReport> alive(r);
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        serverlist::deleteClosed();
        return !alive || !reportWindows().contains(r);
    }

    QString storedComponent() { return serverReport(Number)->Fields.Item(QStringLiteral("Component"))->Value; }

    // Modify picks the choice and saves it; then Append and Modify again
    // (leaving the field as loaded) each save, with nothing asked.
    void pickThenSaveEveryLaterAction(const QString& choice, const QString& stored)
    {
        frmProblemReport* r = startFromMenu("mnuModify");
        QVERIFY(r);
        pickComponent(r, choice);
        QVERIFY(save(r));
        QCOMPARE(storedComponent(), stored);
        for (const char* item : {"mnuAppend", "mnuModify"}) {
            const qint32 history = serverReport(Number)->Transactions.Count();
            prompt->asked.clear();
            r = startFromMenu(item);
            QVERIFY2(r, item);
            const bool closed = save(r);
            QVERIFY2(prompt->asked.isEmpty(), qPrintable(item + (": " + prompt->asked.value(0).text)));
            QVERIFY2(closed, item);
            QCOMPARE(serverReport(Number)->Transactions.Count(), history + 1);
            QCOMPARE(storedComponent(), stored);
        }
        QVERIFY(prompt->errors.isEmpty());
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init() { watchers = std::make_unique<QObject>(); }

    void cleanup()
    {
        watchers.reset();
        ProjectConfigurationSave::Wait() = {};
        stop();
        if (!configurationBefore.isEmpty()) {
            QFile f(server->dataPath("DEMO\\DEMO.cfg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(configurationBefore);
            configurationBefore.clear();
        }
    }

    // Configure Current Project > Custom Fields > Component > Modify, New
    // Choice "  Lead", Add, OK: stored as "Lead", which the reports then hold.
    void aNewChoiceIsTakenWithoutItsEndBlanks()
    {
        QVERIFY(start());
        ProjectConfigurationSave::Wait() = {5, 0.05};
        QStringList offered;
        bool saved = false;
        whenShown<frmConfigureProject>(watchers.get(), [&](frmConfigureProject* d) {
            d->SSTab1->setCurrentIndex(ConfigureProject::TabCustomFields);
            const int row = d->fieldGrid()->rowOfName(QStringLiteral("Component"));
            QVERIFY(row >= 0);
            d->lstCustomFields->selectRow(row);
            d->lstCustomFields_Click();
            whenShown<frmFields>(watchers.get(), [&](frmFields* f) {
                f->txtNewChoice->setText(QStringLiteral("  Lead"));
                f->cmdAdd->click();
                for (int i = 0; i < f->lstChoices->ListCount(); ++i)
                    offered << f->lstChoices->List(i);
                f->cmdOK->click();
                if (f->isVisible())
                    f->cmdCancel->click();
            });
            d->cmdModifyField->click();
            d->cmdOK->click();
            saved = !d->isVisible();
            if (!saved)
                d->cmdCancel->click();
        });
        w->itemNamed(QStringLiteral("mnuConfigureCurrentProject"))->trigger();
        QVERIFY(saved);
        QVERIFY(prompt->errors.isEmpty());
        QVERIFY2(offered.contains(QStringLiteral("Lead")), qPrintable(offered.join(u'|')));
        const QString cfg = serverFile("DEMO\\DEMO.cfg");
        QVERIFY2(cfg.contains(QStringLiteral(";Lead;")) || cfg.contains(QStringLiteral("choices=Lead;")), qPrintable(cfg));
        QVERIFY(!cfg.contains(QStringLiteral(" Lead;")));
        pickThenSaveEveryLaterAction(QStringLiteral("Lead"), QStringLiteral("Lead"));
    }

    // A configuration another client wrote with a choice padded at either
    // end: the value stored trimmed is still that choice at every later save.
    void aPaddedChoiceAnotherClientStoredKeepsReportsSaveable_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("blank before") << QStringLiteral(" Padded");
        QTest::newRow("blanks at both ends") << QStringLiteral("  Padded  ");
    }
    void aPaddedChoiceAnotherClientStoredKeepsReportsSaveable()
    {
        QFETCH(QString, choice);
        addChoiceOnServer(choice);
        QVERIFY(serverFile("DEMO\\DEMO.cfg").contains(";" + choice + ";"));
        QVERIFY(start());
        pickThenSaveEveryLaterAction(choice, QStringLiteral("Padded"));
    }
};

QTEST_MAIN(ReportPaddedChoicesTest)
#include "qtest_report_padded_choices.moc"
