/*
 * Checks the folder chooser, which takes its start folder from gstrSelectedPath in the run state
 * when it is constructed and writes the choice back there on OK. Tests therefore set that field
 * before creating the form. Some then call the form's methods directly, while others register a
 * callback and run it modally with exec(). The tests share one temporary folder, which is made the
 * current folder before each of them.
 */
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/ComboBox.h"
#include "core/gui/QtUserPrompt.h"
#include "core/gui/frmPath.h"

#include "ScriptedPrompt.h"
#include "ModalDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestFolderChooser : public QObject {
    Q_OBJECT
private slots:
    // mkpath also succeeds when the folders already exist, so this can run before every test on
    // the same temporary folder. The current folder is set because the chooser falls back to it.
    void init()
    {
        ProgramState::Reset();
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("start/sub")));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    // Leaves the temporary folder, since some systems refuse to delete a folder that is a
    // process's current one.
    void cleanup() { QDir::setCurrent(QDir::rootPath()); }

    // The text box, the tree and the place box must agree from the start, before the user touches
    // anything.
    void loadShowsTheStartFolder()
    {
        const QString start = m_dir.filePath(QStringLiteral("start"));
        RunState().gstrSelectedPath = start;
        frmPath form;
        QCOMPARE(form.txtPath->text(), start);
        QCOMPARE(form.Dir1Path(), start);
        QCOMPARE(form.windowTitle(), QStringLiteral("Choose a Folder"));
        QCOMPARE(form.cmdOK->text(), QStringLiteral("OK"));
        QCOMPARE(form.cmdCancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(form.Drive1->Text(), frmPath::PlaceOf(start));
    }

    // The current folder was set by init, so the fallback has a known value that differs from the
    // path asked for.
    void aStartPathThatIsNoFolderShowsTheCurrentFolder()
    {
        RunState().gstrSelectedPath = m_dir.filePath(QStringLiteral("missing"));
        frmPath form;
        QCOMPARE(form.Dir1Path(), QDir::currentPath());
        QCOMPARE(form.txtPath->text(), QDir::currentPath());
    }

    // setDir1Path reports success through its result. Moving the tree has to carry the text box
    // and the place box along with it.
    void choosingAFolderFillsThePathAndThePlace()
    {
        RunState().gstrSelectedPath = m_dir.filePath(QStringLiteral("start"));
        frmPath form;
        const QString sub = m_dir.filePath(QStringLiteral("start/sub"));
        QVERIFY(form.setDir1Path(sub));
        QCOMPARE(form.txtPath->text(), sub);
        QCOMPARE(form.Drive1->Text(), frmPath::PlaceOf(sub));
    }

    // The typed path is accepted although no such folder exists, so code that uses the chosen path
    // cannot take its existence for granted. Return in the text box counts as OK.
    void okTakesTheTypedTextAsItIs()
    {
        RunState().gstrSelectedPath = m_dir.filePath(QStringLiteral("start"));
        whenModalShown<frmPath>([](frmPath* form) {
            form->txtPath->setText(QStringLiteral("/no/such/folder"));
            QTest::keyClick(form->txtPath, Qt::Key_Return);
        });
        frmPath form;
        form.exec();
        QCOMPARE(form.Tag, QStringLiteral("OK"));
        QCOMPARE(RunState().gstrSelectedPath, QStringLiteral("/no/such/folder"));
    }

    void cancelAndCloseLeaveTheSelectedPath_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close box") << 2;
    }

    // A different path is typed before each way out, so the test would notice if leaving without
    // OK stored the typed text. The three ways must end alike, with "Cancel" in Tag and the
    // selected path as it was.
    void cancelAndCloseLeaveTheSelectedPath()
    {
        QFETCH(int, how);
        RunState().gstrSelectedPath = QStringLiteral("keep me");
        whenModalShown<frmPath>([how](frmPath* form) {
            form->txtPath->setText(QStringLiteral("/tmp"));
            if (how == 0)
                form->cmdCancel->click();
            else if (how == 1)
                QTest::keyClick(form, Qt::Key_Escape);
            else
                form->close();
        });
        frmPath form;
        form.exec();
        QCOMPARE(form.Tag, QStringLiteral("Cancel"));
        QCOMPARE(RunState().gstrSelectedPath, QStringLiteral("keep me"));
    }

    // The scripted prompt records the message in its list instead of showing it, so nothing
    // blocks. Place and folder are noted beforehand because a refused choice must put the place
    // box back and leave the tree alone.
    void aPlaceThatCannotBeReadIsRefused()
    {
        ScriptedPrompt prompt;
        RunState().gstrSelectedPath = m_dir.filePath(QStringLiteral("start"));
        frmPath form;
        const QString before = form.Drive1->Text();
        const QString folder = form.Dir1Path();
        form.chooseDrive(m_dir.filePath(QStringLiteral("gone")));
        QCOMPARE(prompt.asked.size(), 1);
        QCOMPARE(prompt.asked[0].kind, QStringLiteral("msgBox"));
        QCOMPARE(prompt.asked[0].icon, 48);
        QVERIFY(prompt.asked[0].text.contains(QStringLiteral("gone")));
        QCOMPARE(form.Drive1->Text(), before);
        QCOMPARE(form.Dir1Path(), folder);
    }

    // The root folder can be read, so the choice is accepted, and both the tree and the text box
    // move to it.
    void choosingAPlaceMovesTheTree()
    {
        RunState().gstrSelectedPath = m_dir.filePath(QStringLiteral("start"));
        frmPath form;
        form.chooseDrive(QDir::rootPath());
        QCOMPARE(form.Dir1Path(), QDir::rootPath());
        QCOMPARE(form.txtPath->text(), QDir::rootPath());
    }

    // The current folder is changed while the chooser is open, as browsing might do. exec() has to
    // put back the one that was current before it, even when the user leaves with OK.
    void theCurrentFolderComesBackAfterwards()
    {
        const QString before = QDir::currentPath();
        whenModalShown<frmPath>([this](frmPath* form) {
            QDir::setCurrent(m_dir.filePath(QStringLiteral("start/sub")));
            form->cmdOK->click();
        });
        frmPath form;
        form.exec();
        QCOMPARE(QDir::currentPath(), before);
    }

    // The prompt is called directly, without being installed. OK on an untouched chooser returns
    // the start folder, while Cancel returns an empty string, which is how a caller tells the two
    // apart. The callback is registered anew for the second run.
    void theProgramsPromptUsesTheChooser()
    {
        QtUserPrompt prompt;
        const QString start = m_dir.filePath(QStringLiteral("start"));
        whenModalShown<frmPath>([](frmPath* form) { form->cmdOK->click(); });
        QCOMPARE(prompt.folderName(QString(), start), start);
        whenModalShown<frmPath>([](frmPath* form) { form->cmdCancel->click(); });
        QCOMPARE(prompt.folderName(QString(), start), QString());
    }

    // Whatever text the caller gives, such as its Browse button's, the
    // chooser is captioned with its own.
    void theChooserKeepsItsCaption()
    {
        QtUserPrompt prompt;
        QString caption;
        whenModalShown<frmPath>([&](frmPath* form) {
            caption = form->windowTitle();
            form->cmdCancel->click();
        });
        prompt.folderName(QStringLiteral("&Browse..."), m_dir.path());
        QCOMPARE(caption, Local::ResolveLocString(5200));
    }

private:
    // It belongs to the fixture, so the folder lives through all the tests and is removed when the
    // fixture is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestFolderChooser)
#include "qtest_folder_chooser.moc"
