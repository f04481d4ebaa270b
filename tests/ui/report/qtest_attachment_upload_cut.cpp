// An attachment whose upload is cut short at the save (the client's transfer
// cut while a chunk is held, a chunk the server refuses, the server killed at
// a chunk and started again) never stands cut on the server under its name,
// where every other client would fetch it: the name holds nothing until the
// whole file is swapped in. The save stands, and the user is told.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "model/StatusCodes.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "tests/support/DelayedRequest.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace T = TransactionCodes;

class AttachmentUploadCutTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> files;
    static constexpr qint32 Number = 7;

    // Four chunks: PutFile and three AppendToFile.
    static QByteArray content()
    {
        QByteArray bytes(31200, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 253) & 0xFF);
        return bytes;
    }

    QString serverPath(const QString& name) const
    {
        return server->dataPath("DEMO\\Attachments\\" + QString::number(Number) + "\\" + name);
    }
    QStringList serverFolder() const
    {
        return QDir(server->dataPath("DEMO\\Attachments\\" + QString::number(Number))).entryList(QDir::Files);
    }

    // Append on the report from the list, the file attached with the Attach
    // command at the end of the details; the window in edit mode.
    frmProblemReport* appendWithAttachment(const QString& path)
    {
        const qint32 row = w->FindQxListIndex(Number);
        if (row <= 0)
            return nullptr;
        w->lstProblems()->SetRow(row);
        runFromList(T::Append);
        frmProblemReport* r = onlyReportWindow();
        if (!r || !r->isVisible())
            return nullptr;
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        r->txtInfo->setSelText(QStringLiteral("\r\nthe trace: "));
        prompt->fileAnswers.push_back(path);
        r->itemNamed("mnuEditAttach")->trigger();
        return r;
    }

    // The Save button; true when the window closed (the save was committed).
    bool clickSave(frmProblemReport* r)
    {
        QPointer<frmProblemReport> alive(r);
        r->cmdSaveButton->click();
        serverlist::deleteClosed();
        return !alive || !reportWindows().contains(r);
    }

private slots:
    void initTestCase()
    {
        ServerProcess::Options options;
        options.reports = 12;
        startServer(options);
    }

    void cleanupTestCase() { stopServer(); }

    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        if (!start())
            return;
        for (const auto& field : project().CustomFields)
            field->EntryRequired = 0;
    }

    void cleanup()
    {
        if (!server->running())
            server->startOnSamePort();
        stop();
    }

    void aCutUploadLeavesNothingUnderTheName_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("cut");
        // The report's own upload is a single PutFile.
        QTest::newRow("client's transfer cut") << "function=AppendToFile&kind=delay&arg=4000&count=1" << "client";
        QTest::newRow("chunk refused") << "function=AppendToFile&kind=error&arg=9013 No room&after=1&count=1" << "";
        QTest::newRow("server killed") << "function=AppendToFile&kind=crash&count=1" << "server";
    }

    void aCutUploadLeavesNothingUnderTheName()
    {
        QFETCH(QString, rule);
        QFETCH(QString, cut);
        // Each row attaches to the same report under a name of its own.
        static int row = 0;
        const QString name = QStringLiteral("trace %1.bin").arg(++row);
        const QString path = files->filePath(name);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content());
        }
        frmProblemReport* r = appendWithAttachment(path);
        QVERIFY(r);
        QCOMPARE(r->mcolAttachments().Item(r->mcolAttachments().Count())->FilePathname(), path);
        server->injectFault(rule);
        prompt->asked.clear();
        bool held = false;
        bool underTheNameWhileHeld = true;
        bool saved = false;
        const auto save = [&] { saved = clickSave(r); };
        if (cut == u"client") {
            held = whileRequestDelayed(save, [&] {
                underTheNameWhileHeld = QFile::exists(serverPath(name));
                InetComm::Inet().Abort();
            });
            QVERIFY(held);
            QVERIFY(!underTheNameWhileHeld);
        } else {
            save();
        }
        if (cut == u"server") {
            QVERIFY(server->waitForExit(10000));
            QVERIFY(!QFile::exists(serverPath(name)));
            server->startOnSamePort();
        }
        server->clearFaults();
        QVERIFY(saved);
        // The save was committed before the attachment went up.
        const auto stored = serverReport(Number);
        QVERIFY(stored);
        QVERIFY(stored->Attachments.Count() >= 1);
        QCOMPARE(stored->Attachments.Item(stored->Attachments.Count())->Filename(), name);
        // Nothing stands under the name: another client's fetch finds no file
        // rather than a cut one.
        QVERIFY(!QFile::exists(serverPath(name)));
        QCOMPARE(server->get("GetFileSize", {{"filename", "DEMO\\Attachments\\" + QString::number(Number) + "\\" + name}})
                     .text()
                     .left(8),
                 QStringLiteral("Error 53"));
        // A temporary file the server answered for is gone.
        if (cut.isEmpty())
            QVERIFY2(serverFolder().filter(name).isEmpty(), qPrintable(serverFolder().join('|')));
        // Told, and the copy kept whole.
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(9922));
        QVERIFY(prompt->asked[0].text.startsWith(text(9921)));
        QVERIFY(prompt->asked[0].text.contains(path));
        QFile kept(Paths::Resolve(project().DirPath(), "Attachments\\" + QString::number(Number) + "\\" + name));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content());
    }

    // Sent whole, the file takes its name in one step and nothing else of it
    // stays on the server.
    void aWholeUploadTakesItsName()
    {
        const QString name = QStringLiteral("whole trace.bin");
        const QString path = files->filePath(name);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content());
        }
        frmProblemReport* r = appendWithAttachment(path);
        QVERIFY(r);
        prompt->asked.clear();
        QVERIFY(clickSave(r));
        QVERIFY(prompt->asked.isEmpty());
        QVERIFY(prompt->errors.isEmpty());
        QFile there(serverPath(name));
        QVERIFY(there.open(QIODevice::ReadOnly));
        QCOMPARE(there.readAll(), content());
        QCOMPARE(serverFolder().filter(name), QStringList{name});
    }
};

QTEST_MAIN(AttachmentUploadCutTest)
#include "qtest_attachment_upload_cut.moc"
