// What a committed save still owes the server when its client is killed or
// cut off: the attachments the report lists are sent whole by this
// workstation at its next start or synchronisation, from the copy it kept,
// and the user is told once; a copy gone is told as not sendable. The
// upload's lock a client killed before the save's answer left on the server
// is given back at its next start, and another user's lock of that name is
// left alone. An attachment of a save killed before its answer is sent when
// the server's report lists it and dropped unsent when it does not. A killed
// client is this program again, run as a child that presses Save and is
// killed while the server holds one of its requests.
#include "ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "model/ClientSubs_Forms.h"
#include "model/StatusCodes.h"
#include "startup/OwedWork.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace T = TransactionCodes;

namespace {

constexpr qint64 AttachmentSize = 31200;
const char* const ChildVariable = "VT_OWED_CHILD";

QByteArray attachmentContent(char seed)
{
    QByteArray bytes(AttachmentSize, '\0');
    for (qint64 i = 0; i < AttachmentSize; ++i)
        bytes[i] = char((i * 7 + seed) % 251);
    return bytes;
}

} // namespace

class OwedWorkTest : public QObject, private DemoListSession<> {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> work; // the server's request log
    std::unique_ptr<QTemporaryDir> desk; // the killed client's cache and program folders

    QString logPath() const { return work->path() + "/requests.log"; }
    QString deskCache() const { return desk->path() + "/cache"; }
    QString deskProgram() const { return desk->path() + "/program"; }
    static bool isChild() { return qEnvironmentVariableIsSet(ChildVariable); }

    void select(qint32 number)
    {
        const qint32 row = w->FindQxListIndex(number);
        QVERIFY(row > 0);
        w->lstProblems()->SetRow(row);
    }

    void typeDetails(frmProblemReport* r, const QString& more)
    {
        r->txtInfo->setSelStart(r->txtInfo->Text().size());
        r->txtInfo->setSelText(more);
    }

    // Append on the report from the list, a file attached with the Attach
    // button when one is given, and Save pressed.
    frmProblemReport* appendAndAttach(qint32 number, const QString& mark, const QString& file)
    {
        select(number);
        runFromList(T::Append);
        frmProblemReport* r = onlyReportWindow();
        if (!r)
            return nullptr;
        r->show();
        if (!QTest::qWaitForWindowExposed(r))
            return nullptr;
        typeDetails(r, u' ' + mark + u' ');
        if (!file.isEmpty()) {
            prompt->fileAnswers = {file};
            r->tlbEditButton("Attach")->trigger();
        }
        return r;
    }

    bool pressSave(frmProblemReport* r)
    {
        QPointer<frmProblemReport> alive(r);
        QTest::mouseClick(r->cmdSaveButton, Qt::LeftButton);
        serverlist::deleteClosed();
        return !alive || !reportWindows().contains(r);
    }

    QString attachmentName(qint32 number, const QString& file) const
    {
        return QStringLiteral("DEMO\\Attachments\\%1\\%2").arg(number).arg(file);
    }

    QByteArray onServer(const QString& name) const
    {
        QFile f(server->dataPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QList<OwedWork::Entry> deskRecord() const
    {
        QFile f(deskCache() + "/OwedWork.txt");
        return f.open(QIODevice::ReadOnly) ? OwedWork::Parse(f.readAll()) : QList<OwedWork::Entry>{};
    }

    // This program again as the killed client: it appends to the report on
    // the desk's folders, attaches the file (none: nothing attached) and
    // presses Save; it is killed once killNow says so. False when it ended
    // on its own first.
    bool killedClient(qint32 number, const QString& file, const std::function<bool()>& killNow)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildVariable, "1");
        env.insert("VT_OWED_SERVER", server->serverAddress());
        env.insert("VT_OWED_CACHE", deskCache());
        env.insert("VT_OWED_PROGRAM", deskProgram());
        env.insert("VT_OWED_NUMBER", QString::number(number));
        env.insert("VT_OWED_FILE", file);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"childSaves"});
        if (!child.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(180000);
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            if (killNow()) {
                child.kill();
                child.waitForFinished(10000);
                return true;
            }
            child.waitForFinished(20);
        }
        qWarning("%s", child.readAllStandardOutput().constData());
        child.kill();
        child.waitForFinished(10000);
        return false;
    }

    // The stand-in killed as well, so that a request it held is never
    // carried out, and started again.
    void killAndRestartServer()
    {
        ::kill(pid_t(server->pid()), SIGKILL);
        QVERIFY(server->waitForExit(10000));
        server->startOnSamePort();
    }

    // The desk's next start: its cache and program folders as the killed
    // client left them, DEMO opened.
    void nextStartOnTheDesk()
    {
        ProgramState::Reset();
        prompt = std::make_unique<ScriptedPrompt>();
        serverlist::startClient(*server, deskCache(), deskProgram());
        serverlist::openDemo();
        w = serverlist::firstListWindow();
        QVERIFY(w);
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
    }

    QList<ScriptedPrompt::Asked> toldLate() const
    {
        QList<ScriptedPrompt::Asked> told;
        for (const auto& a : prompt->asked)
            if (a.title == text(10320))
                told << a;
        return told;
    }

    QString described(qint32 number, const QString& file) const
    {
        return text(10323, {"$QxNumber", QString::number(number), "$Project", "DEMO", "$FileName", file});
    }

    // Whether a request logged since the log's length was from holds every part.
    bool logHas(const QStringList& parts, qsizetype from) const
    {
        const QStringList lines = serverlist::logText(logPath()).mid(from).split(u'\n');
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return line.contains(p); });
        });
    }

private slots:
    void initTestCase()
    {
        if (isChild())
            return;
        work = std::make_unique<QTemporaryDir>();
        ServerProcess::Options options;
        options.reports = 8;
        options.serveArgs = {"--log", logPath()};
        startServer(options);
    }

    void cleanupTestCase()
    {
        if (!isChild())
            stopServer();
    }

    void init()
    {
        if (isChild())
            return;
        desk = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(deskCache()));
        QVERIFY(QDir().mkpath(deskProgram()));
        server->clearFaults();
    }

    void cleanup()
    {
        if (isChild())
            return;
        if (!server->running())
            server->startOnSamePort();
        stop();
    }

    // The killed client's part (see killedClient).
    void childSaves()
    {
        if (!isChild())
            QSKIP("the killed client of the tests below, run in a process of its own");
        prompt = std::make_unique<ScriptedPrompt>();
        serverlist::startClient(qEnvironmentVariable("VT_OWED_SERVER"), qEnvironmentVariable("VT_OWED_CACHE"),
                                qEnvironmentVariable("VT_OWED_PROGRAM"));
        serverlist::openDemo();
        w = serverlist::firstListWindow();
        QVERIFY(w);
        frmProblemReport* r = appendAndAttach(qEnvironmentVariableIntValue("VT_OWED_NUMBER"), "KILLED-SAVE",
                                              qEnvironmentVariable("VT_OWED_FILE"));
        QVERIFY(r);
        pressSave(r);
        std::printf("the save ended\n");
    }

    // Killed after the commit, before the attachment's first chunk was
    // taken or between its chunks (the stand-in killed too, so the chunk
    // it held never lands): the next start sends the attachment whole from
    // the kept copy and says so once; with the copy gone it is told as not
    // sendable.
    void aKilledSaveSendsItsAttachmentAtTheNextStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("afterTheFirstChunk");
        QTest::addColumn<bool>("copyGone");
        const QString held = QStringLiteral("&kind=delay&arg=60000&count=1");
        // The report's own upload is the first PutFile.
        QTest::newRow("before the first chunk") << "function=PutFile&after=1" + held << false << false;
        QTest::newRow("between chunks") << "function=AppendToFile" + held << true << false;
        QTest::newRow("before the first chunk, the copy gone") << "function=PutFile&after=1" + held << false << true;
    }

    void aKilledSaveSendsItsAttachmentAtTheNextStart()
    {
        QFETCH(QString, fault);
        QFETCH(bool, afterTheFirstChunk);
        QFETCH(bool, copyGone);
        const qint32 number = 3;
        const QString file = QStringLiteral("trace-%1.bin").arg(afterTheFirstChunk ? 'b' : copyGone ? 'c' : 'a');
        const QString source = desk->filePath(file);
        const QByteArray content = attachmentContent(char(afterTheFirstChunk ? 3 : 5));
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString name = attachmentName(number, file);
        const QString copy = deskCache() + QStringLiteral("/DEMO/Attachments/%1/%2").arg(number).arg(file);
        const qint32 history = serverReport(number)->Transactions.Count();
        server->injectFault(fault);
        const qsizetype logged = serverlist::logText(logPath()).size();
        const bool killed = killedClient(number, source, [&] {
            if (afterTheFirstChunk)
                return logHas({"function=PutFile", "Attachments", file}, logged);
            // Owed on disk and copied: its first chunk is on its way and held.
            if (!deskRecord().contains(OwedWork::Upload(name, AttachmentSize))
                || QFileInfo(copy).size() != AttachmentSize)
                return false;
            QTest::qWait(300);
            return true;
        });
        QVERIFY2(killed, "the client's save ended before it was killed");
        killAndRestartServer();
        const auto committed = serverReport(number);
        QCOMPARE(committed->Transactions.Count(), history + 1);
        QVERIFY(committed->Details.contains("KILLED-SAVE"));
        QVERIFY(onServer(name) != content);
        // The edit's record lock is on the record too: the commit let it
        // go, which the killed client never learnt.
        QCOMPARE(deskRecord(), (QList<OwedWork::Entry>{OwedWork::Unlock(QStringLiteral("DEMO\\%1").arg(number)),
                                                       OwedWork::Upload(name, AttachmentSize)}));
        QCOMPARE(QFileInfo(copy).size(), AttachmentSize);
        if (copyGone)
            QVERIFY(QFile::remove(copy));

        nextStartOnTheDesk();
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        if (copyGone) {
            QCOMPARE(told[0].text, text(10322) + "\r\n" + described(number, file));
            QVERIFY(onServer(name) != content);
        } else {
            QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
            QCOMPARE(onServer(name).size(), AttachmentSize);
            QVERIFY(onServer(name) == content);
        }
        QVERIFY(deskRecord().isEmpty());

        // Told once: the next start has nothing to say.
        stop();
        nextStartOnTheDesk();
        QVERIFY(toldLate().isEmpty());
    }

    // A chunk the server refuses while it is up: the user is told the copy is
    // kept and sent later, and the list's Refresh (the next
    // synchronisation) sends it whole and says so once.
    void aRefusedChunkIsSentAtTheNextSynchronisation()
    {
        QVERIFY(start());
        const qint32 number = 5;
        const QString file = QStringLiteral("refused.bin");
        const QString source = program->filePath(file);
        const QByteArray content = attachmentContent(7);
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString name = attachmentName(number, file);
        frmProblemReport* r = appendAndAttach(number, "REFUSED-CHUNK", source);
        QVERIFY(r);
        server->injectFault("function=AppendToFile&kind=error&arg=57 The disk is full.&count=1");
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const ScriptedPrompt::Asked* warned = nullptr;
        for (const auto& a : prompt->asked)
            if (a.title == text(9922))
                warned = &a;
        QVERIFY(warned);
        QVERIFY2(warned->text.startsWith(text(9921) + "\r\n" + source + "\r\n" + text(10324)), qPrintable(warned->text));
        QVERIFY(onServer(name) != content);
        QVERIFY(toldLate().isEmpty());

        prompt->asked.clear();
        w->itemNamed("mnuQueryRefresh")->trigger();
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
        QVERIFY(onServer(name) == content);

        prompt->asked.clear();
        w->itemNamed("mnuQueryRefresh")->trigger();
        QVERIFY(toldLate().isEmpty());
    }

    // Killed while the server holds the save's request, the attachment copied
    // and recorded before it went out: carried out (its answer never comes),
    // the report lists the attachment and the next start sends it whole and
    // says so once; not carried out, the next start sends and tells nothing
    // and the kept copy goes.
    void aSaveKilledBeforeItsAnswerSettlesItsAttachmentAtTheNextStart_data()
    {
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("the save carried out") << true;
        QTest::newRow("the save not carried out") << false;
    }

    void aSaveKilledBeforeItsAnswerSettlesItsAttachmentAtTheNextStart()
    {
        QFETCH(bool, carriedOut);
        const qint32 number = carriedOut ? 2 : 4;
        const QString file = QStringLiteral("unanswered-%1.bin").arg(carriedOut ? 'a' : 'b');
        const QString source = desk->filePath(file);
        const QByteArray content = attachmentContent(char(carriedOut ? 11 : 13));
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString name = attachmentName(number, file);
        const QString copy = deskCache() + QStringLiteral("/DEMO/Attachments/%1/%2").arg(number).arg(file);
        const QString upload = QStringLiteral("DEMO\\%1.qxx").arg(number);
        const auto lists = [&](const std::shared_ptr<clsProblemReport>& report) {
            for (const auto& a : report->Attachments)
                if (a && a->Filename() == file)
                    return true;
            return false;
        };
        const qint32 history = serverReport(number)->Transactions.Count();
        server->injectFault(QStringLiteral("function=SaveProblemReport&kind=delay&count=1&")
                            + (carriedOut ? "arg=15000&when=after" : "arg=60000&when=before"));
        const bool killed = killedClient(number, source, [&] {
            if (carriedOut) {
                const auto report = serverReport(number);
                return report && report->Transactions.Count() > history;
            }
            // Recorded, and the report's upload is there: its request is on
            // its way and held.
            if (!deskRecord().contains(OwedWork::Awaiting(name, AttachmentSize)) || onServer(upload).isEmpty())
                return false;
            QTest::qWait(300);
            return true;
        });
        QVERIFY2(killed, "the client's save ended before it was killed");
        if (!carriedOut)
            killAndRestartServer();
        const auto report = serverReport(number);
        QCOMPARE(report->Transactions.Count(), history + (carriedOut ? 1 : 0));
        QCOMPARE(lists(report), carriedOut);
        QVERIFY(onServer(name).isEmpty());
        QVERIFY(deskRecord().contains(OwedWork::Awaiting(name, AttachmentSize)));
        QCOMPARE(QFileInfo(copy).size(), AttachmentSize);

        nextStartOnTheDesk();
        const auto told = toldLate();
        if (carriedOut) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
            QVERIFY(onServer(name) == content);
        } else {
            QVERIFY(told.isEmpty());
            QVERIFY(!QFileInfo::exists(server->dataPath(name)));
            QVERIFY(!QFileInfo::exists(copy));
        }
        QVERIFY(deskRecord().isEmpty());

        // Told once: the next start has nothing to say.
        stop();
        nextStartOnTheDesk();
        QVERIFY(toldLate().isEmpty());
    }

    // Killed while the save's answer is held (the save committed): the
    // upload's lock it left is given back at its next start, asked for
    // first, so another user's lock of that name stays.
    void aKilledSavesUploadLockGoesBackAtTheNextStart_data()
    {
        QTest::addColumn<bool>("anotherUserTookIt");
        QTest::newRow("its own lock") << false;
        QTest::newRow("another user's lock") << true;
    }

    void aKilledSavesUploadLockGoesBackAtTheNextStart()
    {
        QFETCH(bool, anotherUserTookIt);
        const qint32 number = anotherUserTookIt ? 6 : 7;
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(number);
        const qint32 history = serverReport(number)->Transactions.Count();
        server->injectFault("function=SaveProblemReport&kind=delay&arg=15000&when=after&count=1");
        const bool killed = killedClient(number, QString(), [&] {
            const auto report = serverReport(number);
            return report && report->Transactions.Count() > history;
        });
        QVERIFY2(killed, "the client's save ended before it was killed");
        QVERIFY(lockHolder(name).contains("admin"));
        if (anotherUserTookIt) {
            server->get("UnlockDbFile", {{"filename", name}});
            QCOMPARE(server->get("LockDbFile", {{"filename", name}, {"user", "alice"}}).text(), QStringLiteral("success"));
        }

        nextStartOnTheDesk();
        if (anotherUserTookIt) {
            QVERIFY(lockHolder(name).contains("alice"));
            server->get("UnlockDbFile", {{"filename", name}});
        } else {
            QCOMPARE(lockHolder(name), QString());
        }
        QVERIFY(deskRecord().isEmpty());
    }
};

QTEST_MAIN(OwedWorkTest)
#include "qtest_report_save_owed.moc"
