// Saving a query or a view from a program folder whose name holds a line
// break: the settings file could not name the file on one line, so the save
// is refused with a message naming the folder, and the next start finds the
// settings file whole.
#include "core/Globals.h"
#include "core/Local.h"
#include "core/ProgramState.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "startup/INIT.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/Texts.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmMakeView.h"
#include "ui/query/frmSaveQuery.h"
#include "ui/query/frmSaveView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// One server serves all rows, while each row starts its own client in a folder of its own. The
// session base supplies the list window w, the recorded prompt and the program folder that the
// slots below work on.
class ProgramFolderLineBreakTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    QByteArray settingsFile() const
    {
        // A file that cannot be opened reads as empty, so callers must check for content first, or
        // two failed reads would compare equal.
        QFile f(INIT::VantermIniFilename());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Yes in the save dialog, then No once Yes was refused.
    template <class Dialog>
    void saveAs(const QString& name, bool& refused)
    {
        // The handler must be registered before the click that opens the dialog. It keeps its own
        // copy of name but writes through the reference to refused, so the caller's variable has
        // to outlive the dialog.
        whenModalShown<Dialog>([name, &refused](Dialog* save) {
            save->template findChild<QLineEdit*>()->setText(name);
            save->cmdYes->click();
            // Visibility is the sign of refusal: an accepted Yes closes the dialog. It has to be
            // read before No, which closes it either way.
            refused = save->isVisible();
            if (refused)
                save->cmdNo->click();
        });
    }

    static QStringList listedNames()
    {
        // The kind goes before the name, so a query and a view of the same name stay apart in the
        // comparison.
        QStringList names;
        for (const auto& q : QRY().gcolSavedQueries)
            names << QStringLiteral("query ") + q->Name;
        for (const auto& v : VIEW().gcolSavedViews)
            names << QStringLiteral("view ") + v->Name;
        return names;
    }

private slots:
    void initTestCase() { startServer({}); }
    void init() { ProgramState::Reset(); }
    void cleanupTestCase() { stopServer(); }
    void cleanup() { stop(); }

    void saveThenRestart_data()
    {
        QTest::addColumn<QString>("lineBreak");
        QTest::addColumn<bool>("view");
        // Two breaks times two kinds give four rows, such as "query, carriage return".
        for (const auto& [name, text] : {std::pair{"carriage return", "\r"}, std::pair{"line feed", "\n"}}) {
            QTest::newRow(qPrintable(QStringLiteral("query, %1").arg(QLatin1String(name)))) << QString::fromLatin1(text) << false;
            QTest::newRow(qPrintable(QStringLiteral("view, %1").arg(QLatin1String(name)))) << QString::fromLatin1(text) << true;
        }
    }

    void saveThenRestart()
    {
        QFETCH(QString, lineBreak);
        QFETCH(bool, view);
        ProgramState::Reset();
        // The break sits inside the folder name, not at its end, so trimming a line would not hide
        // it.
        startClient(QDir::tempPath() + QStringLiteral("/ru") + lineBreak + QStringLiteral("n6-XXXXXX"));
        QVERIFY(openDemoList());
        // Without this check a folder that lost its break on the way would turn the row into an
        // ordinary save.
        QVERIFY(Settings().gstrProgramDirectory.contains(lineBreak));

        bool refused = false;
        if (view) {
            whenModalShown<frmMakeView>([this, &refused](frmMakeView* builder) {
                builder->txtViewName->setText(QStringLiteral("crv"));
                // Registered from within the builder's handler, before OK is clicked, because that
                // click is what opens the save dialog.
                saveAs<frmSaveView>(QStringLiteral("crv"), refused);
                builder->cmdOK->click();
            });
            w->itemNamed(QStringLiteral("mnuViewNew"))->trigger();
        } else {
            whenModalShown<frmMakeQuery>([this, &refused](frmMakeQuery* builder) {
                // A checked status box defines rule A, which the condition "A" then uses;
                // otherwise the builder would refuse before any save.
                builder->chkStatus[1]->setChecked(true);
                builder->txtCondition->setText(QStringLiteral("A"));
                saveAs<frmSaveQuery>(QStringLiteral("crq"), refused);
                builder->cmdOk->click();
            });
            w->itemNamed(QStringLiteral("mnuQueryNew"))->trigger();
        }
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));

        // The list window's close writes the settings; the next start reads
        // them, and lists what was listed, without a word.
        const QStringList listed = listedNames();
        // Copied now, because the prompt is replaced below.
        const QList<ScriptedPrompt::Asked> asked = prompt->asked;
        INIT::WriteSettings();
        const QByteArray written = settingsFile();
        QVERIFY(!written.isEmpty());
        serverlist::deleteAllWindows();
        // The window was just deleted, so the pointer must not linger.
        w = nullptr;
        // Reset clears the settings, so the folder is taken first and put back before the settings
        // file is looked up in it.
        const QString programFolder = Settings().gstrProgramDirectory;
        ProgramState::Reset();
        // Destroying the old prompt first keeps its destructor from running after the new one is
        // set up, as a plain assignment would have it.
        prompt.reset();
        prompt = std::make_unique<ScriptedPrompt>();
        Settings().gstrProgramDirectory = programFolder;
        fixtures::buildStandardFields();
        INIT::ReadVantermIni();
        Query::InitQuerySettings();
        View::InitViewSetting();
        QVERIFY2(prompt->asked.isEmpty(), qPrintable(prompt->asked.value(0).text));
        QCOMPARE(listedNames(), listed);
        // Writing again what was read must give the same bytes, so nothing was lost or cut at the
        // break.
        INIT::WriteSettings();
        QCOMPARE(settingsFile(), written);

        // The save was refused, naming the folder, and left no file behind.
        QVERIFY(refused);
        // Exactly one message may have appeared in the whole save.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, text(view ? 7305 : 7304));
        QVERIFY(asked[0].text.contains(
            text(10420, {QStringLiteral("$Folder"), QDir::toNativeSeparators(programFolder)})));
        QVERIFY(listed.isEmpty());
        // A folder that was never created also lists no files, so it passes as well.
        QVERIFY(QDir(program->filePath(view ? QStringLiteral("Views") : QStringLiteral("Queries")))
                    .entryList(QDir::Files)
                    .isEmpty());
    }
};

QTEST_MAIN(ProgramFolderLineBreakTest)
#include "qtest_program_folder_line_break.moc"
