/*
 * Drives the view options, about and support dialogs by clicking their widgets and reading them
 * back, mostly without showing them. Each test starts from reset program state with a new
 * temporary folder as the program directory, so the settings file that OK writes lands there and
 * can be read as bytes. Settings are put in place before a dialog is constructed, because it fills
 * its boxes from them at that point. Errors and messages go to the scripted prompt, where the
 * tests count them.
 */
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "core/Version.h"
#include "model/query/ProblemListWindow.h"
#include "model/system/KEY.h"
#include "startup/INIT.h"
#include "startup/gui/frmAbout.h"
#include "startup/gui/frmSupport.h"
#include "startup/gui/frmViewOptions.h"

#include "../../model/SavedQueryFixtures.h"
#include "ScriptedPrompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class TestStartupDialogs : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPrompt> prompt;

    // A file that is missing or cannot be opened reads as empty, which is how a test sees that
    // nothing has been written.
    QByteArray settingsFile() const
    {
        QFile f(dir->filePath("VANTERM.INI"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        ProgramState::Reset();
        dir = std::make_unique<QTemporaryDir>();
        // Follows the reset, which would otherwise put the directory back to its default.
        Settings().gstrProgramDirectory = dir->path();
        prompt = std::make_unique<ScriptedPrompt>();
    }
    void cleanup()
    {
        prompt.reset();
        ProgramState::Reset();
    }

    void viewOptionsShowTheSettings()
    {
        Settings().gstrProblemListFontName = QStringLiteral("Courier New");
        Settings().gvntProblemListFontSize = QStringLiteral("9");
        Settings().gstrShowToolbar = QStringLiteral("no");
        // Neither first nor last: the dialog shows such a value as last, and OK then stores "last"
        // in its place.
        Settings().gstrProblemSelectedAfterQuery = QStringLiteral("middle");
        frmViewOptions dialog;
        QCOMPARE(dialog.txtProblemListFont->text(), QStringLiteral("Courier New"));
        QCOMPARE(dialog.txtProblemListFontSize->text(), QStringLiteral("9"));
        QVERIFY(dialog.txtProblemListFont->isReadOnly());
        QVERIFY(dialog.chkShowColumnHeaders->isChecked());
        QVERIFY(!dialog.chkShowToolbar->isChecked());
        QVERIFY(dialog.optSelectLast->isChecked());
        dialog.cmdOK->click();
        QCOMPARE(Settings().gstrProblemSelectedAfterQuery, QStringLiteral("last"));
        QVERIFY(settingsFile().contains("problem_list_font=Courier New;9;"));
    }

    void presetsChangeOnlyTheBoxesUntilOk()
    {
        // Two fakes that count the calls they get; registered among the open forms, they show
        // whether OK reaches windows already open.
        fixtures::FakeListWindow list;
        fixtures::FakeReportWindow report;
        FORMS().gcolForms.Add(&list, QStringLiteral("Tag1"));
        FORMS().gcolForms.Add(&report, QStringLiteral("Tag2"));

        frmViewOptions cancelled;
        cancelled.cmdVantrelFonts->click();
        QCOMPARE(cancelled.txtProblemListFont->text(), QStringLiteral("Courier New"));
        QCOMPARE(cancelled.txtFontSize->text(), QStringLiteral("8"));
        cancelled.cmdCancel->click();
        QCOMPARE(Settings().gstrProblemListFontName, QStringLiteral("MS Sans Serif"));
        // Cancel leaves no trace in either place: the settings keep their defaults and no file has
        // been made.
        QVERIFY(settingsFile().isEmpty());

        frmViewOptions dialog;
        // The second preset overwrites the boxes filled by the first, so OK must save MS Sans
        // Serif and nothing of Courier New.
        dialog.cmdVantrelFonts->click();
        dialog.cmdRecommendedFonts->click();
        dialog.chkShowToolbar->setChecked(false);
        dialog.cmdOK->click();
        for (const char* line : {"font=MS Sans Serif;8;", "problem_list_font=MS Sans Serif;8;",
                                 "problem_description_font=MS Sans Serif;8;", "show_toolbar=no"})
            QVERIFY2(settingsFile().contains(line), line);
        // One OK sets the fonts once in each window, however many rows changed; the list is also
        // laid out again.
        QCOMPARE(list.fontsSet, 1);
        QCOMPARE(list.laidOut, 1);
        QCOMPARE(report.fontsSet, 1);
    }

    // A settings file that cannot be written: the error is shown, the dialog
    // stays open and the settings are as before, so neither Cancel nor a
    // later write of the settings keeps the choices.
    void aFailedOkLeavesTheSettingsAsTheyWere()
    {
        // Each value set here differs from what the dialog is about to choose (yes against no,
        // last against first), so a choice that leaks into the settings shows.
        Settings().gstrProblemListFontName = QStringLiteral("Courier New");
        Settings().gvntProblemListFontSize = QStringLiteral("9");
        Settings().gstrShowToolbar = QStringLiteral("yes");
        Settings().gstrProblemSelectedAfterQuery = QStringLiteral("last");
        // A copy, not a reference, so it keeps the values from before OK.
        const ProgramSettings before = Settings();
        // A folder with the settings file's name makes opening it for writing fail, even for root,
        // whom file permissions would not stop.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("VANTERM.INI")));
        frmViewOptions dialog;
        dialog.show();
        dialog.cmdRecommendedFonts->click();
        dialog.chkShowToolbar->setChecked(false);
        dialog.optSelectFirst->setChecked(true);
        dialog.cmdOK->click();
        QCOMPARE(prompt->errors.size(), 1);
        QVERIFY(prompt->errors[0].source.startsWith(QStringLiteral("frmViewOptions:cmdOK_Click ")));
        QVERIFY(dialog.isVisible());
        // Gathers the nine settings the dialog can change into one list, so a single comparison
        // covers them.
        const auto chosen = [](const ProgramSettings& g) {
            return QStringList{g.gstrProblemListFontName, g.gvntProblemListFontSize, g.gstrDescriptionFontName,
                               g.gvntDescriptionFontSize, g.gstrFontName,            g.gvntFontSize,
                               g.gstrShowColumnHeaders,   g.gstrShowToolbar,         g.gstrProblemSelectedAfterQuery};
        };
        QCOMPARE(chosen(Settings()), chosen(before));
        dialog.cmdCancel->click();
        QCOMPARE(chosen(Settings()), chosen(before));

        // With the folder gone the file can be written, and what lands in it is whatever the
        // settings in memory now hold: the old font and toolbar choice.
        QVERIFY(QDir(dir->path()).rmdir(QStringLiteral("VANTERM.INI")));
        INIT::WriteSettings();
        QVERIFY(settingsFile().contains("problem_list_font=Courier New;9;"));
        QVERIFY(settingsFile().contains("show_toolbar=yes"));
    }

    void fontDialogSetsOneRow()
    {
        double askedSize = 0;
        // Replaces the font dialog for the whole class, not for one instance, so it stays in force
        // until the next call. It is given the row's present font and size, here "9" turned into
        // 9.0, and returns the choice.
        frmViewOptions::setFontDialog([&](const QString&, double size) -> std::optional<frmViewOptions::FontChoice> {
            askedSize = size;
            return frmViewOptions::FontChoice{QStringLiteral("Arial"), QStringLiteral("10")};
        });
        Settings().gvntDescriptionFontSize = QStringLiteral("9");
        frmViewOptions dialog;
        dialog.cmdProblemDescriptionFont->click();
        QCOMPARE(askedSize, 9.0);
        QCOMPARE(dialog.txtProblemDescriptionFont->text(), QStringLiteral("Arial"));
        QCOMPARE(dialog.txtProblemDescriptionFontSize->text(), QStringLiteral("10"));
        QCOMPARE(dialog.txtFont->text(), QStringLiteral("MS Sans Serif"));

        // An empty optional stands for a cancelled font dialog, which must leave the row alone.
        frmViewOptions::setFontDialog([](const QString&, double) { return std::optional<frmViewOptions::FontChoice>(); });
        dialog.cmdFont->click();
        QCOMPARE(dialog.txtFont->text(), QStringLiteral("MS Sans Serif"));
    }

    // The font dialog itself: a family typed is not completed from the
    // list, and only an installed font is taken, in its own spelling; a name
    // no font has is told and the dialog stays open.
    void fontDialogTakesOnlyAnInstalledFont()
    {
        // An empty function brings the real font dialog back after the replacements of other
        // tests.
        frmViewOptions::setFontDialog({});
        frmViewOptions dialog;
        dialog.show();
        // A font of the dialog's list whose first letters name none.
        QString installed;
        // The three lists grow in step, one entry per attempt: what is typed, what the box then
        // shows, and whether the dialog was still open after OK.
        QStringList typed;
        QStringList shownWhileTyped;
        QList<bool> stayedOpen;
        // Works the modal dialog from inside its own event loop. It has to be queued before the
        // click that opens the dialog, since that click returns only when the dialog closes.
        std::function<void()> act = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* box = modal ? modal->findChild<QFontComboBox*>() : nullptr;
            if (!box) {
                // The font dialog is not up yet, so look again in 10 ms.
                QTimer::singleShot(10, act);
                return;
            }
            if (typed.isEmpty()) {
                // Takes the first family whose first three letters are not a family themselves,
                // ignoring case. "Courier New" would do if no font is called "Cou".
                for (int i = 0; i < box->count() && installed.isEmpty(); ++i)
                    if (box->findText(box->itemText(i).left(3), Qt::MatchFixedString) < 0)
                        installed = box->itemText(i);
                // In order: a beginning that completion could extend, a name no font has, and the
                // real name in the wrong case.
                typed = QStringList{installed.left(3), QStringLiteral("Zzqfont"), installed.toLower()};
            }
            box->lineEdit()->selectAll();
            // The number of attempts already recorded is the index of the next text: 0, 1, then 2.
            // Selecting everything first makes the typing replace the previous attempt.
            QTest::keyClicks(box->lineEdit(), typed[shownWhileTyped.size()]);
            // Read before OK is clicked, so a completed name would show up as longer than the text
            // typed.
            shownWhileTyped << box->currentText();
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            stayedOpen << modal->isVisible();
            // Goes on only while the dialog has refused the text and another is left; the accepted
            // third one ends the chain.
            if (stayedOpen.back() && shownWhileTyped.size() < typed.size())
                QTimer::singleShot(0, act);
        };
        QTimer::singleShot(0, act);
        dialog.cmdProblemListFont->click();
        QVERIFY(!installed.isEmpty());
        QCOMPARE(shownWhileTyped, typed);
        QCOMPARE(stayedOpen, (QList<bool>{true, true, false}));
        // One message for each refusal and none for the accepted name.
        QCOMPARE(prompt->asked.size(), 2);
        QCOMPARE(prompt->asked[0].text, Local::ResolveLocString(10140, {"$FontName", installed.left(3)}));
        QCOMPARE(prompt->asked[1].text, Local::ResolveLocString(10140, {"$FontName", "Zzqfont"}));
        QCOMPARE(dialog.txtProblemListFont->text(), installed);
    }

    void aboutShowsTheVersion()
    {
        QCOMPARE(frmAbout::VersionLine(QString()), Local::ResolveLocString(3005, {"$VerNum", "5.30.0106"}));
        QCOMPARE(frmAbout::VersionLine(QStringLiteral("5.30.0021")),
                 Local::ResolveLocString(3005, {"$VerNum", "5.30.0106"}) + "  (VANTHOST 5.30.0021)");
        // A host answer that is not a version, such as an error text, is left out of the line.
        QCOMPARE(frmAbout::VersionLine(QStringLiteral("Error 70 Permission denied")),
                 Local::ResolveLocString(3005, {"$VerNum", "5.30.0106"}));
        // The minor number is padded to two digits and the last to four: 3 becomes 03 and 106
        // becomes 0106.
        QCOMPARE(App::VersionText(5, 3, 106), QStringLiteral("5.03.0106"));

        // Offline no request is sent.
        RunState().gstrConnectionState = QStringLiteral("Offline");
        frmAbout about;
        QCOMPARE(about.windowTitle(), Local::ResolveLocString(3000));
        QCOMPARE(about.lblVersion->text(), frmAbout::VersionLine(QString()));
        QCOMPARE(about.lblWarning->text(), Local::ResolveLocString(3004));
        QCOMPARE(RunState().gintInetInUse, qint16(0));
    }

    void supportShowsTheContactLines()
    {
        // Three cases: no list at all gives an empty text, an empty list gives message 6501, and a
        // filled list gives its lines.
        QCOMPARE(frmSupport::AdminInfoText(), QString());
        KEY::State().gcolAdminInfo = std::make_shared<AdminInfoList>();
        QCOMPARE(frmSupport::AdminInfoText(), Local::ResolveLocString(6501));
        KEY::State().gcolAdminInfo->Add(QStringLiteral("Ada Admin"));
        KEY::State().gcolAdminInfo->Add(QStringLiteral("Phone 123"));
        frmSupport support;
        QCOMPARE(support.windowTitle(), Local::ResolveLocString(6502));
        // Every line ends with a line break, the last one included.
        QCOMPARE(support.txtAdminInfo->toPlainText(), QStringLiteral("Ada Admin\nPhone 123\n"));
        QVERIFY(support.txtAdminInfo->isReadOnly());
        QVERIFY(support.cmdClose->isDefault());
    }
};

QTEST_MAIN(TestStartupDialogs)
#include "qtest_startup_dialogs.moc"
