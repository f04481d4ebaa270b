// Two attachments of one report never share a name for two different files:
// the server keeps one file a name in the report's folder, so the second
// would overwrite the first and both items would open it. An attachment
// pasted back after another file was attached under its name is refused with
// Attach's message, its name left as plain text; the same file pasted again
// is a second item of that one file. Driven from the list against the
// stand-in server, with the window's keys and its Attach command.
#include "ScriptedPrompt.h"
#include "core/Local.h"
#include "model/StatusCodes.h"
#include "model/report/clsAttachment.h"
#include "model/report/clsProblemReport.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace T = TransactionCodes;

class AttachmentNamesTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> files;
    static constexpr qint32 Number = 14;

    // A file of its own folder: "fa/log.txt" holding "AAAA…".
    QString makeFile(const QString& folder, const QString& name, char fill)
    {
        QDir(files->path()).mkpath(folder);
        const QString path = files->filePath(folder + u'/' + name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QByteArray(2000, fill));
        return path;
    }

    // The window's attachments of that name, in any letter case.
    static QList<std::shared_ptr<clsAttachment>> named(frmProblemReport* r, const QString& name)
    {
        QList<std::shared_ptr<clsAttachment>> found;
        for (const auto& a : r->mcolAttachments())
            if (a->Filename().compare(name, Qt::CaseInsensitive) == 0)
                found << a;
        return found;
    }

    QString serverFile(const QString& name) const
    {
        QFile f(server->dataPath("DEMO\\Attachments\\" + QString::number(Number) + "\\" + name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().left(4)) : QString();
    }

    // Types at the end of the details and attaches the file there.
    static void typeAndAttach(frmProblemReport* r, ScriptedPrompt& prompt, const QString& text, const QString& path)
    {
        DetailsBox* box = r->txtInfo;
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        prompt.fileAnswers.push_back(path);
        r->itemNamed("mnuEditAttach")->trigger();
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = Number;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        if (startWithNothingRequired())
            QApplication::clipboard()->clear();
    }

    void cleanup() { stop(); }

    void aPastedAttachmentNeverTakesAnotherFilesName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<bool>("refused");
        // Cut, then another file attached under the freed name: the paste
        // would give both items one name for two files.
        QTest::newRow("cut, another file of the name attached") << "log.txt" << true << "log.txt" << true;
        QTest::newRow("cut, another file of the name in other letters") << "trace.txt" << true << "TRACE.TXT" << true;
        // Copied: the same file pasted again is a second item of it.
        QTest::newRow("copied, the same file pasted") << "note.txt" << false << "" << false;
    }

    void aPastedAttachmentNeverTakesAnotherFilesName()
    {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        QFETCH(QString, secondName);
        QFETCH(bool, refused);
        const QString first = makeFile(QStringLiteral("fa"), name, 'A');
        const QString second = secondName.isEmpty() ? QString() : makeFile(QStringLiteral("fb"), secondName, 'B');

        const qint32 row = w->FindQxListIndex(Number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
        runFromList(T::Append);
        QPointer<frmProblemReport> r = onlyReportWindow();
        QVERIFY(r && r->isVisible());
        DetailsBox* box = r->txtInfo;
        box->setFocus();

        typeAndAttach(r, *prompt, QStringLiteral("Log one: "), first);
        QCOMPARE(named(r, name).size(), 1);
        const QString logOne = QStringLiteral("Log one: ") + name;
        const qint32 at = qint32(box->Text().lastIndexOf(logOne));
        QVERIFY(at >= 0);
        box->setSelStart(at);
        box->setSelLength(qint32(logOne.size()));
        if (cut) {
            prompt->msgBoxAnswers.push_back(Vb::vbYes); // "Delete Attachments"
            QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(named(r, name).size(), 0);
        } else {
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        }
        QCOMPARE(QApplication::clipboard()->text(), logOne);
        if (!second.isEmpty()) {
            typeAndAttach(r, *prompt, QStringLiteral("Log two: "), second);
            QCOMPARE(named(r, name).size(), 1);
        }
        prompt->asked.clear();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(box->Text().endsWith(logOne));

        if (refused) {
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text, text(5521, {"$AttachFilename", name}));
            QCOMPARE(prompt->asked[0].title, text(5522));
            QCOMPARE(named(r, name).size(), 1);
            QCOMPARE(named(r, name).front()->FilePathname(), second);
        } else {
            QVERIFY(prompt->asked.isEmpty());
            QCOMPARE(named(r, name).size(), 2);
            for (const auto& a : named(r, name))
                QCOMPARE(a->FilePathname(), first);
        }

        prompt->asked.clear();
        r->cmdSaveButton->click();
        serverlist::deleteClosed();
        QVERIFY2(!r, "the save was not committed");
        QVERIFY(prompt->errors.isEmpty());

        // The server holds every item's own file under its name.
        const auto stored = serverReport(Number);
        QVERIFY(stored);
        QVERIFY(stored->Details.endsWith(logOne));
        QStringList names;
        for (const auto& a : stored->Attachments)
            if (a->Filename().compare(name, Qt::CaseInsensitive) == 0)
                names << a->Filename();
        if (refused) {
            QCOMPARE(names, QStringList{secondName});
            QCOMPARE(serverFile(secondName), QStringLiteral("BBBB"));
        } else {
            QCOMPARE(names, (QStringList{name, name}));
            QCOMPARE(serverFile(name), QStringLiteral("AAAA"));
        }
    }
};

QTEST_MAIN(AttachmentNamesTest)
#include "qtest_attachment_names.moc"
