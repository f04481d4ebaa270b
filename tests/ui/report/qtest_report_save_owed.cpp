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
#include "ModalDialogs.h"
#include "ScriptedPrompt.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/gui/ComboBox.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UserPrompt.h"
#include "model/ClientSubs_Forms.h"
#include "model/StatusCodes.h"
#include "model/report/QXFILE.h"
#include "startup/ManageCache.h"
#include "startup/OwedWork.h"
#include "tests/support/Account.h"
#include "tests/support/DelayedRequest.h"
#include "tests/support/DemoListSession.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OtherRun.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/ServerListWindow.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/StoppedStoreHolder.h"
#include "tests/support/Texts.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/frmCopyProblems.h"
#include "ui/list/frmProblemList.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/frmProblemReport.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace T = TransactionCodes;

namespace {

constexpr qint64 AttachmentSize = 31200;
const char* const ChildVariable = "VT_OWED_CHILD";

QByteArray attachmentContent(char seed, qint64 size = AttachmentSize)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) % 251);
    return bytes;
}

// The record keeps the SHA-256 of each kept copy, in hex.
QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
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

    // Edit > New titled so, the files attached with the Attach button; not saved.
    frmProblemReport* newReportWith(const QString& title, const QStringList& files)
    {
        for (const auto& field : project().CustomFields)
            field->EntryRequired = 0;
        emit w->menuNamed(QStringLiteral("mnuEditQx"))->aboutToShow();
        w->itemNamed("mnuNew")->trigger();
        frmProblemReport* r = onlyReportWindow();
        if (!r)
            return nullptr;
        r->show();
        if (!QTest::qWaitForWindowExposed(r))
            return nullptr;
        r->txtTitle->setText(title);
        r->cmbPriority->setListIndex(1);
        // Into the details, as a click there takes the focus from the title.
        r->activateWindow();
        r->txtInfo->setFocus();
        typeDetails(r, u' ' + title + u' ');
        if (!QTest::qWaitFor([&] { return r->tlbEditButton("Attach")->isEnabled(); }))
            return nullptr;
        for (const QString& file : files) {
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

    QList<OwedWork::Entry> deskRecord() const { return OwedWork::ReadAllIn(deskCache()); }

    // The entries with the save each awaiting one waits for taken off, once
    // checked to be there (an entry without one compares as no entry).
    static QList<OwedWork::Entry> savesChecked(QList<OwedWork::Entry> entries)
    {
        for (auto& e : entries)
            if (e.What == OwedWork::Entry::Kind::Awaiting) {
                if (!e.Save.Known())
                    e.Size = -1;
                e.Save = {};
            }
        return entries;
    }

    // This run's uploads owed or awaiting their save (savesChecked).
    static QList<OwedWork::Entry> uploadsOwed()
    {
        QList<OwedWork::Entry> uploads;
        for (const auto& e : savesChecked(OwedWork::ReadAll()))
            if (e.What != OwedWork::Entry::Kind::Unlock)
                uploads << e;
        return uploads;
    }

    // Where the desk keeps a file awaiting its save, apart from the report's
    // attachments until the save is known.
    QString awaitingOnDesk(qint32 number, const QString& file) const
    {
        return deskCache() + QStringLiteral("/DEMO/Awaiting Save/%1/%2").arg(number).arg(file);
    }

    // This program again as another client on the desk's folders (see
    // childSaves): it does the action to the report with the files (none:
    // nothing attached) and presses Save; it is killed once killNow says so.
    // True when killed; false when it ended on its own first (no killNow:
    // true when it ended having saved).
    bool runChild(const QString& action, qint32 number, const QStringList& files,
                  const std::function<bool()>& killNow = {}, const QString& user = {})
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildVariable, "1");
        env.insert("VT_OWED_SERVER", server->serverAddress());
        env.insert("VT_OWED_CACHE", deskCache());
        env.insert("VT_OWED_PROGRAM", deskProgram());
        env.insert("VT_OWED_ACTION", action);
        env.insert("VT_OWED_NUMBER", QString::number(number));
        env.insert("VT_OWED_FILES", files.join(u'|'));
        env.insert("VT_OWED_USER", user);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"childSaves"});
        if (!child.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(180000);
        while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            if (killNow && killNow()) {
                child.kill();
                child.waitForFinished(10000);
                return true;
            }
            child.waitForFinished(20);
        }
        const QByteArray output = child.readAllStandardOutput();
        if (!killNow && child.state() == QProcess::NotRunning && child.exitCode() == 0 && output.contains("the save ended"))
            return true;
        qWarning("%s", output.constData());
        child.kill();
        child.waitForFinished(10000);
        return false;
    }

    // The killed client: it appends to the report with the file attached.
    bool killedClient(qint32 number, const QString& file, const std::function<bool()>& killNow)
    {
        return runChild(QStringLiteral("append"), number, file.isEmpty() ? QStringList() : QStringList{file}, killNow);
    }

    // The stand-in killed as well, so that a request it held is never
    // carried out, and started again.
    void killAndRestartServer()
    {
        QVERIFY(SignalProcess(server->pid(), SIGKILL));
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

    // The user told once that the file was sent late, and the server holds it.
    void toldSentOnce(qint32 number, const QString& file, const QByteArray& content)
    {
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
        QVERIFY(onServer(attachmentName(number, file)) == content);
    }

    // Whether a request logged since the log's length was from holds every part.
    bool logHas(const QStringList& parts, qsizetype from) const
    {
        const QStringList lines = serverlist::logText(logPath()).mid(from).split(u'\n');
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return line.contains(p); });
        });
    }

    // The report modified in its window: the attachment of the file's name
    // deleted from the details (Delete in front of it, Yes) and the file
    // attached in its place; the window in edit mode, not saved.
    frmProblemReport* replaceAttachment(qint32 number, const QString& path)
    {
        select(number);
        // Edit > Modify: the menu turns its items on as it opens.
        emit w->menuNamed(QStringLiteral("mnuEditQx"))->aboutToShow();
        w->itemNamed("mnuModify")->trigger();
        frmProblemReport* r = onlyReportWindow();
        if (!r)
            return nullptr;
        r->show();
        if (!QTest::qWaitForWindowExposed(r))
            return nullptr;
        const QString name = QFileInfo(path).fileName();
        std::shared_ptr<clsAttachment> item;
        for (const auto& a : r->mcolAttachments())
            if (a && a->Filename() == name)
                item = a;
        if (!item)
            return nullptr;
        r->activateWindow();
        r->txtInfo->setFocus();
        r->txtInfo->setSelStart(item->Start());
        prompt->msgBoxAnswers = {Vb::vbYes};
        QTest::keyClick(r->txtInfo, Qt::Key_Delete);
        for (const auto& a : r->mcolAttachments())
            if (a && a->Filename() == name)
                return nullptr;
        prompt->fileAnswers = {path};
        if (!QTest::qWaitFor([&] { return r->tlbEditButton("Attach")->isEnabled(); }))
            return nullptr;
        r->tlbEditButton("Attach")->trigger();
        return r;
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(content), content.size());
    }

    static QByteArray fileContent(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Where this client keeps a report's attachment, and where a copy that
    // is not sent any more goes.
    QString keptCopy(qint32 number, const QString& file)
    {
        return Paths::Resolve(project().DirPath(), QStringLiteral("Attachments\\%1\\%2").arg(number).arg(file));
    }
    QString awaitingCopy(qint32 number, const QString& file)
    {
        return Paths::Resolve(project().DirPath(), QStringLiteral("Awaiting Save\\%1\\%2").arg(number).arg(file));
    }
    QString notSentCopy(qint32 number, const QString& file)
    {
        return Paths::Resolve(project().DirPath(), QStringLiteral("Not Sent\\%1\\%2").arg(number).arg(file));
    }

    // Append with the file attached, its second chunk refused: the save
    // stands, the user is told the file is sent later, and it is owed.
    QString owedThroughARefusedChunk(qint32 number, const QString& file, const QByteArray& content)
    {
        const QString source = program->filePath(file);
        writeFile(source, content);
        frmProblemReport* r = appendAndAttach(number, "REFUSED-" + file, source);
        if (!r)
            return {};
        server->injectFault("function=AppendToFile&kind=error&arg=57 The disk is full.&count=1");
        if (!pressSave(r) || !prompt->errors.isEmpty())
            return {};
        const auto owed = OwedWork::Read();
        if (owed.size() != 1 || owed[0].Name != attachmentName(number, file))
            return {};
        prompt->asked.clear();
        return source;
    }

    // The list's Refresh, as F5 runs it.
    void refresh()
    {
        prompt->asked.clear();
        w->itemNamed("mnuQueryRefresh")->trigger();
    }

    // Edit > Modify on the report from the list, in a window of its own
    // beside any other; the window, shown.
    frmProblemReport* modifyInANewWindow(qint32 number)
    {
        const QList<frmProblemReport*> before = reportWindows();
        select(number);
        emit w->menuNamed(QStringLiteral("mnuEditQx"))->aboutToShow();
        w->itemNamed("mnuModify")->trigger();
        for (frmProblemReport* r : reportWindows())
            if (!before.contains(r)) {
                r->show();
                return QTest::qWaitForWindowExposed(r) ? r : nullptr;
            }
        return nullptr;
    }

    // Two files of one name, a/FILE and b/FILE, and report number in Modify
    // in a new window that attaches the first; the second is the caller's.
    frmProblemReport* firstOfTwoFilesOfOneName(qint32 number, const QString& file, const QByteArray& first,
                                               const QByteArray& second)
    {
        if (!QDir().mkpath(program->filePath("a")) || !QDir().mkpath(program->filePath("b")))
            return nullptr;
        writeFile(program->filePath("a/" + file), first);
        writeFile(program->filePath("b/" + file), second);
        frmProblemReport* a = modifyInANewWindow(number);
        if (a)
            typeAndAttach(a, QStringLiteral("FIRST-WINDOW"), program->filePath("a/" + file));
        return a;
    }

    // Text typed at the end of the details and the file attached with the
    // Attach button.
    void typeAndAttach(frmProblemReport* r, const QString& mark, const QString& file)
    {
        r->activateWindow();
        r->txtInfo->setFocus();
        typeDetails(r, u' ' + mark + u' ');
        prompt->fileAnswers = {file};
        QVERIFY(QTest::qWaitFor([&] { return r->tlbEditButton("Attach")->isEnabled(); }));
        r->tlbEditButton("Attach")->trigger();
    }

    // This client's next start on the same cache and program folders, DEMO open.
    bool startAgain()
    {
        serverlist::deleteAllWindows();
        w = nullptr;
        ProgramState::Reset();
        // The one before goes first: it takes its place as the prompt with it.
        prompt.reset();
        prompt = std::make_unique<ScriptedPrompt>();
        serverlist::startClient(*server, cache->path(), program->path());
        return openDemoList();
    }

    // Another run of the program on this cache folder (a second start on the
    // same settings file), its mark held while it runs.
    std::unique_ptr<OtherRun> m_otherRun;
    void otherRunStarts()
    {
        m_otherRun = std::make_unique<OtherRun>(cache->path(), QStringLiteral("0123456789abcdef"));
        QVERIFY(m_otherRun->Running());
    }
    void otherRunEnds() { m_otherRun.reset(); }

private slots:
    void initTestCase()
    {
        if (isChild())
            return;
        work = std::make_unique<QTemporaryDir>();
        ServerProcess::Options options;
        options.reports = 27;
        // A second project to copy reports to.
        options.projects = 2;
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
        otherRunEnds();
        if (!server->running())
            server->startOnSamePort();
        stop();
    }

    // The other client's part (see runChild): "append" appends to the report
    // with the files attached; "new" makes a new report with them through
    // Edit > New; "replace" modifies the report, deletes the attachment of
    // the file's name from the details and attaches the file in its place.
    void childSaves()
    {
        if (!isChild())
            QSKIP("the other client of the tests below, run in a process of its own");
        prompt = std::make_unique<ScriptedPrompt>();
        serverlist::startClient(qEnvironmentVariable("VT_OWED_SERVER"), qEnvironmentVariable("VT_OWED_CACHE"),
                                qEnvironmentVariable("VT_OWED_PROGRAM"));
        // Another user at another computer, when one is named.
        if (const QString user = qEnvironmentVariable("VT_OWED_USER"); !user.isEmpty())
            Settings().gstrUserName = user;
        serverlist::openDemo();
        w = serverlist::firstListWindow();
        QVERIFY(w);
        const QString action = qEnvironmentVariable("VT_OWED_ACTION");
        const qint32 number = qEnvironmentVariableIntValue("VT_OWED_NUMBER");
        const QStringList files = qEnvironmentVariable("VT_OWED_FILES").split(u'|', Qt::SkipEmptyParts);
        frmProblemReport* r = nullptr;
        if (action == u"new") {
            r = newReportWith(QStringLiteral("KILLED-NEW"), files);
        } else if (action == u"replace") {
            r = replaceAttachment(number, files.value(0));
        } else {
            r = appendAndAttach(number, "KILLED-SAVE", files.value(0));
        }
        QVERIFY(r);
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        std::printf("the save ended\n");
        std::fflush(stdout);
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
            if (!deskRecord().contains(OwedWork::Upload(name, AttachmentSize, digest(content), QString()))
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
                                                       OwedWork::Upload(name, AttachmentSize, digest(content), QString())}));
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
            if (!savesChecked(deskRecord()).contains(OwedWork::Awaiting(name, AttachmentSize, digest(content), QString()))
                || onServer(upload).isEmpty())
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
        QVERIFY(savesChecked(deskRecord()).contains(OwedWork::Awaiting(name, AttachmentSize, digest(content), QString())));
        QCOMPARE(QFileInfo(awaitingOnDesk(number, file)).size(), AttachmentSize);
        QVERIFY(!QFileInfo::exists(copy));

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
            QVERIFY(!QFileInfo::exists(awaitingOnDesk(number, file)));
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

    // Edit > New with two attachments, killed once the first one's first
    // chunk has landed and its second is held (the stand-in killed too, so
    // that chunk never lands):
    // the report lists both, each has its kept copy and is owed, and the
    // next start sends both whole and says so once.
    void aNewReportKilledDuringItsFirstUploadSendsBothAttachmentsAtTheNextStart()
    {
        const QString alpha = desk->filePath("alpha.txt");
        const QString beta = desk->filePath("beta.txt");
        const QByteArray alphaContent = attachmentContent(17, 34800);
        const QByteArray betaContent = attachmentContent(19, 28500);
        writeFile(alpha, alphaContent);
        writeFile(beta, betaContent);
        const qint32 number = server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt() + 1;
        // The report's own upload is one chunk: the first AppendToFile is alpha's.
        server->injectFault("function=AppendToFile&kind=delay&arg=60000&count=1");
        const qsizetype logged = serverlist::logText(logPath()).size();
        const bool killed = runChild(QStringLiteral("new"), 0, {alpha, beta},
                                     [&] { return logHas({"function=PutFile", "alpha.txt"}, logged); });
        QVERIFY2(killed, "the client's save ended before it was killed");
        killAndRestartServer();
        const auto report = serverReport(number);
        QVERIFY(report);
        QCOMPARE(report->Title, QStringLiteral("KILLED-NEW"));
        QCOMPARE(report->Attachments.Count(), 2);
        QVERIFY(onServer(attachmentName(number, "alpha.txt")).isEmpty());
        QVERIFY(onServer(attachmentName(number, "beta.txt")).isEmpty());
        const QList<OwedWork::Entry> owed{
            OwedWork::Upload(attachmentName(number, "alpha.txt"), 34800, digest(alphaContent), QString()),
            OwedWork::Upload(attachmentName(number, "beta.txt"), 28500, digest(betaContent), QString())};
        QCOMPARE(deskRecord(), owed);

        nextStartOnTheDesk();
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, "alpha.txt") + "\r\n" + described(number, "beta.txt"));
        QVERIFY(onServer(attachmentName(number, "alpha.txt")) == alphaContent);
        QVERIFY(onServer(attachmentName(number, "beta.txt")) == betaContent);
        QVERIFY(deskRecord().isEmpty());
    }

    // Edit > New with two attachments, killed while the server holds its
    // save: after the commit, with the answer held; before the commit, the
    // request carried out once the client is gone; or never carried out
    // (the stand-in killed too). Both files were kept and recorded before
    // the request went out: a stored report has both whole on the server
    // after the next start, told once; a report never stored leaves nothing
    // owed and no kept copy, and nothing is told.
    void aNewReportKilledBeforeItsSaveIsAnsweredSettlesBothAttachmentsAtTheNextStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("killed after the commit, its answer held")
            << "function=SaveProblemReport&kind=delay&arg=8000&when=after&count=1" << true;
        QTest::newRow("killed while the request is held, carried out after")
            << "function=SaveProblemReport&kind=delay&arg=4000&count=1" << true;
        QTest::newRow("killed while the request is held, never carried out")
            << "function=SaveProblemReport&kind=delay&arg=60000&count=1" << false;
    }

    void aNewReportKilledBeforeItsSaveIsAnsweredSettlesBothAttachmentsAtTheNextStart()
    {
        QFETCH(QString, fault);
        QFETCH(bool, carriedOut);
        const bool afterTheCommit = fault.contains("when=after");
        // Names of each row's own: the stand-in answers a second upload of
        // the same content by the same user as the first one's answer again.
        static int row = 0;
        ++row;
        const QStringList files{QStringLiteral("att35-%1.txt").arg(row), QStringLiteral("att28-%1.txt").arg(row)};
        const QList<QByteArray> contents{attachmentContent(53, 35 * 1024), attachmentContent(59, 28 * 1024)};
        QStringList sources;
        for (qsizetype i = 0; i < files.size(); ++i) {
            sources << desk->filePath(files[i]);
            writeFile(sources[i], contents[i]);
        }
        const qint32 number = server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt() + 1;
        QList<OwedWork::Entry> awaiting;
        for (qsizetype i = 0; i < files.size(); ++i)
            awaiting << OwedWork::Awaiting(attachmentName(number, files[i]), contents[i].size(), digest(contents[i]),
                                           QString());
        const auto keptCopy = [&](qsizetype i) {
            return deskCache() + QStringLiteral("/DEMO/Attachments/%1/%2").arg(number).arg(files[i]);
        };
        const auto awaitingCopy = [&](qsizetype i) { return awaitingOnDesk(number, files[i]); };
        server->injectFault(fault);
        const qsizetype logged = serverlist::logText(logPath()).size();
        const bool killed = runChild(QStringLiteral("new"), 0, sources, [&] {
            if (afterTheCommit)
                return bool(serverReport(number));
            // Both kept and recorded, and the report's upload swapped in,
            // which the save request follows at once: it is on its way and held.
            const QList<OwedWork::Entry> record = savesChecked(deskRecord());
            for (const auto& e : awaiting)
                if (!record.contains(e))
                    return false;
            if (!logHas({"function=ReplaceFile", ".qxx"}, logged))
                return false;
            QTest::qWait(300);
            return true;
        });
        QVERIFY2(killed, "the client's save ended before it was killed");
        if (carriedOut) {
            QTRY_VERIFY_WITH_TIMEOUT(serverReport(number) != nullptr, 15000);
            QCOMPARE(serverReport(number)->Attachments.Count(), 2);
        } else {
            killAndRestartServer();
            QVERIFY(!serverReport(number));
        }
        for (qsizetype i = 0; i < files.size(); ++i) {
            QVERIFY(onServer(attachmentName(number, files[i])).isEmpty());
            QVERIFY(fileContent(awaitingCopy(i)) == contents[i]);
            QVERIFY(!QFileInfo::exists(keptCopy(i)));
        }
        QList<OwedWork::Entry> recorded;
        for (const auto& e : savesChecked(deskRecord()))
            if (e.What != OwedWork::Entry::Kind::Unlock)
                recorded << e;
        QCOMPARE(recorded, awaiting);

        nextStartOnTheDesk();
        const auto told = toldLate();
        if (carriedOut) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told[0].text,
                     text(10321) + "\r\n" + described(number, files[0]) + "\r\n" + described(number, files[1]));
            for (qsizetype i = 0; i < files.size(); ++i)
                QVERIFY(onServer(attachmentName(number, files[i])) == contents[i]);
        } else {
            QVERIFY(told.isEmpty());
            for (qsizetype i = 0; i < files.size(); ++i)
                QVERIFY(!QFileInfo::exists(keptCopy(i)) && !QFileInfo::exists(awaitingCopy(i)));
        }
        QVERIFY(deskRecord().isEmpty());
    }

    // Edit > New with two attachments, its save refused by the server: no
    // kept copy and nothing owed is left. Saved again, stored with its answer
    // lost and the server's copy not to be looked at: both files are kept
    // and awaiting their save, once each. The next Save finds the report
    // stored and sends both whole, and nothing is left owed.
    void aNewReportsRefusedAndUnansweredSavesLeaveNothingStale()
    {
        QVERIFY(start());
        const QStringList files{"tried35.txt", "tried28.txt"};
        const QList<QByteArray> contents{attachmentContent(61, 35 * 1024), attachmentContent(67, 28 * 1024)};
        QStringList sources;
        for (qsizetype i = 0; i < files.size(); ++i) {
            sources << program->filePath(files[i]);
            writeFile(sources[i], contents[i]);
        }
        const qint32 number = server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt() + 1;
        const auto owed = [] {
            QList<OwedWork::Entry> entries;
            for (const auto& e : savesChecked(OwedWork::Read()))
                if (e.What != OwedWork::Entry::Kind::Unlock)
                    entries << e;
            return entries;
        };
        frmProblemReport* r = newReportWith(QStringLiteral("TRIED-NEW"), sources);
        QVERIFY(r);

        server->injectFault("function=SaveProblemReport&kind=error&arg=9013%20Not%20now.&count=1");
        QVERIFY(!pressSave(r));
        QVERIFY(!serverReport(number));
        QVERIFY(owed().isEmpty());
        for (const QString& file : files)
            QVERIFY(!QFileInfo::exists(keptCopy(number, file)) && !QFileInfo::exists(awaitingCopy(number, file)));

        server->injectFault("function=SaveProblemReport&kind=empty&when=after&count=1");
        server->injectFault("function=GetLastQxNumber&kind=error&after=1&count=1");
        QVERIFY(!pressSave(r));
        QVERIFY(r->UnansweredSave().Pending);
        QVERIFY(serverReport(number));
        QList<OwedWork::Entry> awaiting;
        for (qsizetype i = 0; i < files.size(); ++i) {
            awaiting << OwedWork::Awaiting(attachmentName(number, files[i]), contents[i].size(), digest(contents[i]),
                                           QString());
            QVERIFY(fileContent(awaitingCopy(number, files[i])) == contents[i]);
        }
        QCOMPARE(owed(), awaiting);

        QVERIFY(pressSave(r));
        for (qsizetype i = 0; i < files.size(); ++i)
            QVERIFY(onServer(attachmentName(number, files[i])) == contents[i]);
        QVERIFY(owed().isEmpty());
        QCOMPARE(serverReport(number)->Attachments.Count(), 2);
        QCOMPARE(server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt(), number);
    }

    // A new report's try that the server never stored, its answer lost;
    // another user's new report takes the number its file was kept under;
    // the next Save stores it under the number after: the file is sent whole
    // there, and nothing the first try kept stays under the other report.
    void aNewReportStoredUnderTheNumberAfterItsFirstTryKeepsNothingUnderTheOther()
    {
        QVERIFY(start());
        const QString file = QStringLiteral("moved.txt");
        const QByteArray content = attachmentContent(71, 12 * 1024);
        const QString source = program->filePath(file);
        writeFile(source, content);
        const qint32 number = server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt() + 1;
        frmProblemReport* r = newReportWith(QStringLiteral("MOVED-NEW"), {source});
        QVERIFY(r);
        server->injectFault("function=SaveProblemReport&kind=empty&count=1");
        QVERIFY(!pressSave(r));
        QVERIFY(r->UnansweredSave().Pending);
        QVERIFY(!serverReport(number));
        QCOMPARE(savesChecked(OwedWork::Read()),
                 QList<OwedWork::Entry>{OwedWork::Awaiting(attachmentName(number, file), content.size(), digest(content),
                                                           QString())});

        auto other = serverReport(1);
        QVERIFY(other);
        other->Title = QStringLiteral("ALICE-NEW");
        const QString path = program->filePath(QStringLiteral("alice.qxx"));
        QXFILE::WriteQxFileXML(path, *other);
        QCOMPARE(server->post("PutFile", {{"filename", "DEMO\\alice.qxx"}}, "A" + fileContent(path)).text(),
                 QStringLiteral("success"));
        QVERIFY(server->get("SaveProblemReport", {{"filename", "DEMO\\alice.qxx"}, {"user", "alice"}, {"transaction", "1"}})
                    .text()
                    .startsWith(u'#'));
        QCOMPARE(serverReport(number)->Title, QStringLiteral("ALICE-NEW"));

        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverReport(number + 1)->Title, QStringLiteral("MOVED-NEW"));
        QVERIFY(onServer(attachmentName(number + 1, file)) == content);
        QVERIFY(OwedWork::Read().isEmpty());
        QVERIFY(!QFileInfo::exists(keptCopy(number, file)) && !QFileInfo::exists(awaitingCopy(number, file)));
        QVERIFY(fileContent(keptCopy(number + 1, file)) == content);
    }

    // An owed file whose kept copy is gone cannot be sent, and the user is
    // told how to send it: Modify on its report, the attachment deleted from
    // the details and the file attached again. That way stores it whole.
    void aFileWhoseCopyIsGoneIsSentTheWayTheMessageSays()
    {
        QVERIFY(start());
        const qint32 number = 8;
        const QString file = QStringLiteral("gone.bin");
        const QByteArray content = attachmentContent(23);
        const QString source = owedThroughARefusedChunk(number, file, content);
        QVERIFY(!source.isEmpty());
        QVERIFY(QFile::remove(keptCopy(number, file)));
        refresh();
        auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10322) + "\r\n" + described(number, file));
        QVERIFY(onServer(attachmentName(number, file)).isEmpty());

        frmProblemReport* r = replaceAttachment(number, source);
        QVERIFY(r);
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(onServer(attachmentName(number, file)) == content);
        qint32 listed = 0;
        const auto stored = serverReport(number);
        QVERIFY(stored);
        for (const auto& a : stored->Attachments)
            listed += a && a->Filename() == file ? 1 : 0;
        QCOMPARE(listed, 1);
        QVERIFY(OwedWork::Read().isEmpty());
        refresh();
        QVERIFY(toldLate().isEmpty());
    }

    // Owed on this workstation, the file is stored in the report anew by
    // another workstation (Modify: the attachment deleted, another file of
    // the same name attached and saved), before the late send or while it
    // reads its upload back: the late send leaves the other file, and the
    // user is told, with the place the kept copy went to.
    void aLateSendLeavesTheFileAnotherWorkstationStored_data()
    {
        QTest::addColumn<bool>("duringTheSend");
        QTest::newRow("stored before the late send") << false;
        QTest::newRow("stored while the late send reads its upload back") << true;
    }

    void aLateSendLeavesTheFileAnotherWorkstationStored()
    {
        QFETCH(bool, duringTheSend);
        QVERIFY(start());
        const qint32 number = duringTheSend ? 10 : 9;
        const QString file = QStringLiteral("att-S.txt");
        const QString name = attachmentName(number, file);
        const QByteArray versionA = attachmentContent(29);
        const QByteArray versionB = attachmentContent(31, 30000);
        QVERIFY(!owedThroughARefusedChunk(number, file, versionA).isEmpty());
        const QString other = desk->filePath(file);
        writeFile(other, versionB);
        bool stored = false;
        const auto otherWorkstationSaves = [&] { stored = runChild(QStringLiteral("replace"), number, {other}); };
        if (duringTheSend) {
            // Held while this workstation reads back the upload it is
            // about to swap in.
            server->injectFault("function=GetFileChunk&kind=delay&arg=20000&count=1");
            QVERIFY(whileRequestDelayed([&] { refresh(); }, otherWorkstationSaves, 1500));
        } else {
            otherWorkstationSaves();
            refresh();
        }
        QVERIFY2(stored, "the other workstation's save");
        QVERIFY(onServer(name) == versionB);
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10500) + "\r\n"
                                   + text(10501, {"$Attachment", described(number, file), "$Path",
                                                  QDir::toNativeSeparators(notSentCopy(number, file))}));
        QVERIFY(fileContent(notSentCopy(number, file)) == versionA);
        QVERIFY(!QFileInfo::exists(keptCopy(number, file)));
        QVERIFY(OwedWork::Read().isEmpty());
        refresh();
        QVERIFY(toldLate().isEmpty());
        QVERIFY(onServer(name) == versionB);
    }

    // A save's own upload of its attachment is slow (the server holds a
    // chunk), and meanwhile another save stores a file of the same name in
    // the report: this user's other workstation, or another user, Modify,
    // the attachment deleted and its own file attached. The slow upload's
    // swap would put the earlier save's file over the later one unseen: it
    // is not made, the later file stays, and the user is told which file
    // was not sent and where its copy is kept. The same for a new report.
    void aSlowAttachmentUploadLeavesTheFileALaterSaveStored_data()
    {
        QTest::addColumn<qint32>("appendTo"); // 0: a new report
        QTest::addColumn<QString>("otherUser"); // empty: the same user's other workstation
        QTest::newRow("Append, the other workstation") << 6 << QString();
        QTest::newRow("Append, another user") << 2 << QStringLiteral("alice");
        QTest::newRow("a new report, the other workstation") << 0 << QString();
        QTest::newRow("a new report, another user") << 0 << QStringLiteral("alice");
    }

    void aSlowAttachmentUploadLeavesTheFileALaterSaveStored()
    {
        QFETCH(qint32, appendTo);
        QFETCH(QString, otherUser);
        const bool newReport = appendTo == 0;
        QVERIFY(startWithNothingRequired());
        const QString file = QStringLiteral("v.txt");
        const QByteArray versionA = attachmentContent(37, 40000);
        const QByteArray versionB = attachmentContent(41, 30000);
        const QString source = program->filePath(file);
        writeFile(source, versionA);
        const QString other = desk->filePath(file);
        writeFile(other, versionB);
        qint32 number = appendTo;
        frmProblemReport* r = newReport ? newReportWith(QStringLiteral("SLOW-NEW"), {source})
                                        : appendAndAttach(number, QStringLiteral("SLOW-APPEND"), source);
        QVERIFY(r);
        // The report's own upload is one chunk: the first AppendToFile is the attachment's.
        server->injectFault("function=AppendToFile&kind=delay&arg=2000&count=1");
        bool stored = false;
        bool closed = false;
        QVERIFY(whileRequestDelayed([&] { closed = pressSave(r); },
                                    [&] {
                                        if (newReport)
                                            number = server->get("GetLastQxNumber", {{"project", "DEMO"}}).text().toInt();
                                        stored = runChild(QStringLiteral("replace"), number, {other}, {}, otherUser);
                                    }));
        QVERIFY(closed);
        QVERIFY2(stored, "the other save");
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const QString name = attachmentName(number, file);
        QVERIFY(onServer(name) == versionB);
        const auto report = serverReport(number);
        QVERIFY(report);
        QCOMPARE(report->Transactions.Item(report->Transactions.Count())->Modifier,
                 otherUser.isEmpty() ? QStringLiteral("admin") : otherUser);
        QStringList told;
        for (const auto& a : prompt->asked)
            if (a.title == text(9922))
                told << a.text;
        QCOMPARE(told, QStringList{text(10500) + "\r\n"
                                   + text(10501, {"$Attachment", described(number, file), "$Path",
                                                  QDir::toNativeSeparators(notSentCopy(number, file))})});
        QVERIFY(fileContent(notSentCopy(number, file)) == versionA);
        QVERIFY(OwedWork::Read().isEmpty());
        // Nothing is owed: a synchronisation sends nothing over it.
        refresh();
        QVERIFY(toldLate().isEmpty());
        QVERIFY(onServer(name) == versionB);
    }

    // The record sends only what it says: a kept copy edited at its size
    // (a double click on the attachment opens it) is told as changed, not
    // sent; a line naming a shared file replaces nothing and is logged; a
    // file of a report deleted meanwhile is not sent and is told; a record
    // larger than any the program writes is set aside unread.
    void whatTheRecordSendsIsWhatItSays_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a kept copy edited at its size") << "edited";
        QTest::newRow("a shared file named in the record") << "shared";
        QTest::newRow("a report deleted meanwhile") << "deleted";
        QTest::newRow("a record larger than any written") << "huge";
    }

    void whatTheRecordSendsIsWhatItSays()
    {
        QFETCH(QString, fault);
        QVERIFY(start());
        const QString log = ErrorLog::LogFilePath();
        QString expected; // what the user is told; nothing when empty
        std::function<void()> afterwards;
        if (fault == u"edited" || fault == u"deleted") {
            const qint32 number = fault == u"edited" ? 11 : 12;
            const QString file = fault + QStringLiteral(".bin");
            const QByteArray content = attachmentContent(37);
            QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
            QByteArray edited = content;
            if (fault == u"edited") {
                edited[100] = char(edited[100] ^ 0x55);
                writeFile(keptCopy(number, file), edited);
            } else {
                QCOMPARE(server->get("DeleteProblemReport", {{"ProjectSubdir", "DEMO"}, {"QxNumber", QString::number(number)}})
                             .text(),
                         QStringLiteral("success"));
            }
            expected = text(fault == u"edited" ? 10322 : 10502) + "\r\n"
                + text(10501, {"$Attachment", described(number, file), "$Path",
                               QDir::toNativeSeparators(notSentCopy(number, file))});
            afterwards = [=, this] {
                QVERIFY(onServer(attachmentName(number, file)).isEmpty());
                QVERIFY(fileContent(notSentCopy(number, file)) == edited);
            };
        } else if (fault == u"shared") {
            // The cached copy differs from the server's, at the same size.
            const QString cfg = QStringLiteral("DEMO\\DEMO.cfg");
            const QByteArray before = onServer(cfg);
            QVERIFY(!before.isEmpty());
            writeFile(Paths::Resolve(Settings().gstrDatabaseHome, cfg), QByteArray(before.size(), 'x'));
            const QByteArray line = "upload;" + QByteArray::number(before.size()) + ";DEMO\\DEMO.cfg";
            writeFile(OwedWork::Pathname(), line + "\r\n");
            afterwards = [=, this] {
                QVERIFY(onServer(cfg) == before);
                QVERIFY(fileContent(log).contains(line));
            };
        } else {
            QByteArray junk;
            while (junk.size() < 3 * OwedWork::MaxRecordBytes)
                junk += "upload;31200;DEMO\\Attachments\\3\\trace.bin\r\n\x01 junk ";
            writeFile(OwedWork::Pathname(), junk);
            afterwards = [=] {
                QCOMPARE(QFileInfo(OwedWork::DamagedPathname()).size(), junk.size());
                QVERIFY(fileContent(log).contains(OwedWork::DamagedPathname().toUtf8()));
            };
        }
        refresh();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const auto told = toldLate();
        QCOMPARE(told.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(told[0].text, expected);
        afterwards();
        QVERIFY(!QFileInfo::exists(OwedWork::Pathname()));
        refresh();
        QVERIFY(toldLate().isEmpty());
    }

    // A save whose attachment's upload lost the server (the stand-in killed
    // at its second chunk), then a timed update that found no server: the
    // client is told and disconnected. The first synchronisation the server
    // answers again, Refresh or the timed update, sends the file.
    void owedWorkIsSentAtTheFirstSynchronisationAfterALostConnection_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::newRow("Refresh") << false;
        QTest::newRow("the timed update") << true;
    }

    void owedWorkIsSentAtTheFirstSynchronisationAfterALostConnection()
    {
        QFETCH(bool, timed);
        QVERIFY(start());
        Settings().gstrUpdateOption = QStringLiteral("OpenProjects");
        const qint32 number = 13;
        const QString file = QStringLiteral("outage-%1.bin").arg(timed ? 't' : 'r');
        const QByteArray content = attachmentContent(timed ? 41 : 47);
        const QString source = program->filePath(file);
        writeFile(source, content);
        frmProblemReport* r = appendAndAttach(number, "OUTAGE", source);
        QVERIFY(r);
        server->injectFault("function=AppendToFile&kind=crash&count=1");
        QVERIFY(pressSave(r));
        QVERIFY(server->waitForExit(10000));
        ManageCache::DoTimedUpdateOfMdbFiles();
        QCOMPARE(RunState().gstrConnectionState, ConnectionStates::Disconnected);
        server->startOnSamePort();
        QVERIFY(onServer(attachmentName(number, file)).isEmpty());
        if (timed) {
            prompt->asked.clear();
            ManageCache::DoTimedUpdateOfMdbFiles();
        } else {
            refresh();
        }
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
        QVERIFY(onServer(attachmentName(number, file)) == content);
        QVERIFY(OwedWork::Read().isEmpty());
    }

    // The late send refused again while another user changed the report:
    // the synchronisation writes the report anew and leaves the kept copy of
    // the file still owed, which the next Refresh sends.
    void anOwedCopyOutlivesTheRefreshOfItsReport()
    {
        QVERIFY(start());
        const qint32 number = 14;
        const QString file = QStringLiteral("outlives.bin");
        const QByteArray content = attachmentContent(43);
        QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
        storeOnServer(number, [](clsProblemReport& report) { report.Details += QStringLiteral(" ALICE-WAS-HERE"); },
                      QStringLiteral("alice"));
        server->injectFault("function=AppendToFile&kind=error&arg=57 The disk is full.&count=1");
        refresh();
        QVERIFY(toldLate().isEmpty());
        QVERIFY(fileContent(keptCopy(number, file)) == content);
        QCOMPARE(OwedWork::Read().size(), 1);
        refresh();
        const auto told = toldLate();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
        QVERIFY(onServer(attachmentName(number, file)) == content);
    }

    // Modify: the attachment deleted from the details and another file of
    // the same name attached; the save's request dropped by the server, so
    // the report is unchanged there; Cancel. The next synchronisation sends
    // nothing of the discarded edit and tells nothing: the report listed
    // the name before the edit, which does not make the edit's file its own.
    void aDiscardedEditsFileNeverReachesTheServer_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("no copy of the listed file cached") << false;
        QTest::newRow("the listed file's copy cached") << true;
    }

    void aDiscardedEditsFileNeverReachesTheServer()
    {
        QFETCH(bool, cached);
        QVERIFY(start());
        const qint32 number = 15;
        const QString file = QStringLiteral("notes-%1.txt").arg(cached ? 'c' : 'n');
        const QString name = attachmentName(number, file);
        // Of one size: a check by size alone tells them apart no more than by name.
        const QByteArray stored = attachmentContent(cached ? 83 : 89, 9000);
        const QByteArray discarded = attachmentContent(cached ? 97 : 101, 9000);
        const QString first = program->filePath(file);
        writeFile(first, stored);
        frmProblemReport* r = appendAndAttach(number, "STORED-" + file, first);
        QVERIFY(r);
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(onServer(name) == stored);
        if (!cached)
            QVERIFY(QFile::remove(keptCopy(number, file)));
        const qint32 history = serverReport(number)->Transactions.Count();

        const QString again = desk->filePath(file);
        writeFile(again, discarded);
        r = replaceAttachment(number, again);
        QVERIFY(r);
        server->injectFault("function=SaveProblemReport&kind=drop&count=1");
        QVERIFY(!pressSave(r));
        QVERIFY(r->UnansweredSave().Pending);
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QPointer<frmProblemReport> window(r);
        r->cmdCancel_Click();
        serverlist::deleteClosed();
        QVERIFY(!window || !reportWindows().contains(r));

        refresh();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY2(toldLate().isEmpty(), qPrintable(toldLate().value(0).text));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QVERIFY(onServer(name) == stored);
        QVERIFY(OwedWork::Read().isEmpty());
        QVERIFY(!QFileInfo::exists(awaitingCopy(number, file)));
        QCOMPARE(QFileInfo::exists(keptCopy(number, file)), cached);
        if (cached)
            QVERIFY(fileContent(keptCopy(number, file)) == stored);
        refresh();
        QVERIFY(toldLate().isEmpty());
        QVERIFY(onServer(name) == stored);
    }

    // The desk saved a file with a report (its cache keeps a copy, or the
    // copy is gone); then Modify deletes it from the details and attaches
    // another file of the name, and the client is killed before the save's
    // answer. The new file is kept apart and recorded with its save before
    // the request goes out: carried out, the next start sends it whole and
    // says so; never carried out, nothing is sent or told and the stored
    // file and its cached copy stay.
    void aFileAttachedAgainUnderAListedNameIsSettledByItsSaveAfterAKill_data()
    {
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("cached");
        QTest::newRow("carried out, the listed file's copy cached") << true << true;
        QTest::newRow("carried out, no copy cached") << true << false;
        QTest::newRow("never carried out, the listed file's copy cached") << false << true;
        QTest::newRow("never carried out, no copy cached") << false << false;
    }

    void aFileAttachedAgainUnderAListedNameIsSettledByItsSaveAfterAKill()
    {
        QFETCH(bool, carriedOut);
        QFETCH(bool, cached);
        const qint32 number = 16;
        const QString file = QStringLiteral("again-%1%2.txt").arg(carriedOut ? 's' : 'n').arg(cached ? 'c' : 'n');
        const QString name = attachmentName(number, file);
        const QByteArray first = attachmentContent(char((carriedOut ? 103 : 107) + (cached ? 1 : 0)), 20000);
        const QByteArray second = attachmentContent(char((carriedOut ? 109 : 113) + (cached ? 1 : 0)), 20000);
        const QString firstPath = desk->filePath(file);
        writeFile(firstPath, first);
        QVERIFY(QDir().mkpath(desk->filePath("again")));
        const QString secondPath = desk->filePath("again/" + file);
        writeFile(secondPath, second);
        const QString deskCopy = deskCache() + QStringLiteral("/DEMO/Attachments/%1/%2").arg(number).arg(file);

        QVERIFY2(runChild(QStringLiteral("append"), number, {firstPath}), "the desk's first save");
        QVERIFY(onServer(name) == first);
        QVERIFY(fileContent(deskCopy) == first);
        if (!cached)
            QVERIFY(QFile::remove(deskCopy));
        const qint32 history = serverReport(number)->Transactions.Count();
        const auto awaitsItsSave = [&] {
            const auto record = deskRecord();
            return std::any_of(record.begin(), record.end(), [&](const OwedWork::Entry& e) {
                return e.What == OwedWork::Entry::Kind::Awaiting && e.Name == name && e.Digest == digest(second)
                    && e.Save.Known();
            });
        };
        server->injectFault(QStringLiteral("function=SaveProblemReport&kind=delay&count=1&")
                            + (carriedOut ? "arg=15000&when=after" : "arg=60000&when=before"));
        const bool killed = runChild(QStringLiteral("replace"), number, {secondPath}, [&] {
            if (carriedOut) {
                const auto report = serverReport(number);
                return report && report->Transactions.Count() > history;
            }
            if (!awaitsItsSave() || onServer(QStringLiteral("DEMO\\%1.qxx").arg(number)).isEmpty())
                return false;
            QTest::qWait(300);
            return true;
        });
        QVERIFY2(killed, "the client's save ended before it was killed");
        if (!carriedOut)
            killAndRestartServer();
        QCOMPARE(serverReport(number)->Transactions.Count(), history + (carriedOut ? 1 : 0));
        QVERIFY(onServer(name) == first);
        QVERIFY(awaitsItsSave());
        QVERIFY(fileContent(awaitingOnDesk(number, file)) == second);
        QCOMPARE(QFileInfo::exists(deskCopy), cached);

        nextStartOnTheDesk();
        const auto told = toldLate();
        if (carriedOut) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
            QVERIFY(onServer(name) == second);
            // No stale copy of the file the save replaced opens in its place.
            QVERIFY(fileContent(deskCopy) != first);
        } else {
            QVERIFY2(told.isEmpty(), qPrintable(told.value(0).text));
            QVERIFY(onServer(name) == first);
            QCOMPARE(QFileInfo::exists(deskCopy), cached);
            if (cached)
                QVERIFY(fileContent(deskCopy) == first);
        }
        QVERIFY(!QFileInfo::exists(awaitingOnDesk(number, file)));
        QVERIFY(deskRecord().isEmpty());
    }

    // File > Copy Problem To Project while a file of the report is owed:
    // the file goes up first, as a synchronisation sends it, and the copy
    // holds it; when it cannot go up, nothing is copied and the message
    // names the file.
    void aCopyMadeWhileAnUploadIsOwedHoldsTheFile_data()
    {
        QTest::addColumn<bool>("sendFails");
        QTest::newRow("sent first") << false;
        QTest::newRow("not sent") << true;
    }

    void aCopyMadeWhileAnUploadIsOwedHoldsTheFile()
    {
        QFETCH(bool, sendFails);
        QVERIFY(start());
        const qint32 number = 1;
        const QString file = QStringLiteral("copyme-%1.txt").arg(sendFails ? 'f' : 's');
        const QByteArray content = attachmentContent(sendFails ? 71 : 79);
        QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
        const auto last = [&] { return server->get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt(); };
        const qint32 before = last();
        select(number);
        if (sendFails)
            server->injectFault("function=AppendToFile&kind=error&arg=57 The disk is full.&count=1");
        whenModalShown<frmCopyProblems>([](frmCopyProblems* d) {
            const auto& rows = d->Projects().rows();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].Subdir == u"PROJ2")
                    d->SetRow(i + 1);
            d->cmdOk->click();
        });
        prompt->asked.clear();
        w->itemNamed("mnuFileCopyProblem")->trigger();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        if (sendFails) {
            QCOMPARE(last(), before);
            QCOMPARE(prompt->asked.size(), 1);
            QCOMPARE(prompt->asked[0].text, text(10680) + "\r\n" + described(number, file));
            QCOMPARE(prompt->asked[0].title, text(5359));
            QCOMPARE(OwedWork::Read().size(), 1);
        } else {
            QCOMPARE(last(), before + 1);
            const auto told = toldLate();
            QCOMPARE(told.size(), 1);
            QCOMPARE(told[0].text, text(10321) + "\r\n" + described(number, file));
            QVERIFY(onServer(attachmentName(number, file)) == content);
            QVERIFY(onServer(QStringLiteral("PROJ2\\Attachments\\%1\\%2").arg(before + 1).arg(file)) == content);
            QVERIFY(OwedWork::Read().isEmpty());
        }
    }

    // The desk saves x.txt with report 17, its swap refused: owed. Before
    // any synchronisation sends it (the start's own fails), Modify deletes
    // it from the details, attaches another x.txt and saves, and the client
    // is killed while the commit's answer is held. The later save's file is
    // what the server ends with, and only it is told as sent.
    void aNewerFileOfAnOwedNameIsWhatTheServerEndsWith()
    {
        const qint32 number = 17;
        const QString file = QStringLiteral("x.txt");
        const QString name = attachmentName(number, file);
        const QByteArray older = attachmentContent(127, 21);
        const QByteArray newer = attachmentContent(131, 40537);
        const QString olderPath = desk->filePath(file);
        writeFile(olderPath, older);
        QVERIFY(QDir().mkpath(desk->filePath("b")));
        const QString newerPath = desk->filePath("b/" + file);
        writeFile(newerPath, newer);
        // The report's own upload is swapped in first.
        server->injectFault("function=ReplaceFile&kind=error&arg=70%20Permission%20denied&after=1&count=1");
        QVERIFY2(runChild(QStringLiteral("append"), number, {olderPath}), "the desk's first save");
        QVERIFY(deskRecord().contains(OwedWork::Upload(name, older.size(), digest(older), QString())));
        QVERIFY(onServer(name).isEmpty());
        const qint32 history = serverReport(number)->Transactions.Count();
        server->injectFault("function=ReplaceFile&kind=error&arg=70%20Permission%20denied&count=1");
        server->injectFault("function=SaveProblemReport&kind=delay&arg=15000&when=after&count=1");
        const bool killed = runChild(QStringLiteral("replace"), number, {newerPath}, [&] {
            const auto report = serverReport(number);
            return report && report->Transactions.Count() > history;
        });
        QVERIFY2(killed, "the client's save ended before it was killed");

        nextStartOnTheDesk();
        toldSentOnce(number, file, newer);
        QVERIFY(deskRecord().isEmpty());
    }

    // Report 18 in Modify in two windows, each attaching an x.txt of its
    // own: the first's save is stored, its answer lost and the server's copy
    // not to be read; the second's is refused. That refusal takes back only
    // the second's work: the next synchronisation finds the first's save
    // stored and sends its file, and says so.
    void aSecondWindowsRefusalLeavesTheFirstWindowsFile()
    {
        QVERIFY(start());
        const qint32 number = 18;
        const QString file = QStringLiteral("x.txt");
        const QString name = attachmentName(number, file);
        const QByteArray first = attachmentContent(137, 3000);
        const QByteArray second = attachmentContent(139, 5000);
        frmProblemReport* a = firstOfTwoFilesOfOneName(number, file, first, second);
        QVERIFY(a);
        frmProblemReport* b = modifyInANewWindow(number);
        QVERIFY(b && b != a);
        typeAndAttach(b, QStringLiteral("SECOND-WINDOW"), program->filePath("b/" + file));
        const qint32 history = serverReport(number)->Transactions.Count();

        server->injectFault("function=SaveProblemReport&kind=drop&when=after&count=1");
        server->injectFault("function=GetProblemReportsXml&kind=error&count=1");
        QVERIFY(!pressSave(a));
        QVERIFY(a->UnansweredSave().Pending);
        server->clearFaults();
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        server->injectFault("function=SaveProblemReport&kind=error&arg=9012%20The%20report%20was%20saved%20meanwhile.&count=1");
        QVERIFY(!pressSave(b));
        QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(),
                            [](const ScriptedPrompt::Asked& asked) { return asked.text.endsWith(text(9950)); }));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QCOMPARE(uploadsOwed(), QList<OwedWork::Entry>{OwedWork::Awaiting(name, first.size(), digest(first), QString())});

        for (frmProblemReport* r : {a, b}) {
            QPointer<frmProblemReport> window(r);
            r->cmdCancel_Click();
            serverlist::deleteClosed();
            QVERIFY(!window || !reportWindows().contains(r));
        }
        refresh();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        toldSentOnce(number, file, first);
        QVERIFY(OwedWork::ReadAll().isEmpty());
    }

    // Report 24 in Modify in a window that attaches an x.txt: its save is
    // stored, its answer lost and the server's copy not to be read; a second
    // save of another x.txt in its place is saved whole, in a second window
    // or on another computer. A Refresh between gives up the first's file
    // for the second's, which the server keeps; without it, the first's file
    // is left owed and the next Refresh gives it up alike. The first
    // window's Save again finds its save stored and sends nothing of it.
    void aSaveFoundStoredSendsNoFileSettledSinceItsTry_data()
    {
        QTest::addColumn<bool>("refreshedBetween");
        QTest::newRow("in a second window, a Refresh between") << true;
        QTest::newRow("on another computer, nothing settled yet") << false;
    }

    void aSaveFoundStoredSendsNoFileSettledSinceItsTry()
    {
        QFETCH(bool, refreshedBetween);
        QVERIFY(start());
        const qint32 number = 24;
        const QString file = QStringLiteral("x.txt");
        const QString name = attachmentName(number, file);
        const QByteArray first = attachmentContent(163, 21);
        const QByteArray second = attachmentContent(167, 40537);
        frmProblemReport* a = firstOfTwoFilesOfOneName(number, file, first, second);
        QVERIFY(a);

        server->injectFault("function=SaveProblemReport&kind=drop&when=after&count=1");
        server->injectFault("function=GetProblemReportsXml&kind=drop&count=6");
        QVERIFY(!pressSave(a));
        QVERIFY(a->UnansweredSave().Pending);
        server->clearFaults();
        if (refreshedBetween) {
            // The second window loads the report as stored, deletes the
            // first's x.txt from the details and attaches its own.
            frmProblemReport* b = modifyInANewWindow(number);
            QVERIFY(b && b != a);
            std::shared_ptr<clsAttachment> listed;
            for (const auto& item : b->mcolAttachments())
                if (item && item->Filename() == file)
                    listed = item;
            QVERIFY(listed);
            b->activateWindow();
            b->txtInfo->setFocus();
            b->txtInfo->setSelStart(listed->Start());
            prompt->msgBoxAnswers = {Vb::vbYes};
            QTest::keyClick(b->txtInfo, Qt::Key_Delete);
            typeAndAttach(b, QStringLiteral("SECOND-WINDOW"), program->filePath("b/" + file));
            prompt->asked.clear();
            QVERIFY2(pressSave(b), qPrintable(prompt->asked.value(0).text));
            QVERIFY(onServer(name) == second);
            refresh();
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        } else {
            QVERIFY(runChild(QStringLiteral("replace"), number, {program->filePath("b/" + file)}));
        }
        QVERIFY(onServer(name) == second);

        const qsizetype from = serverlist::logText(logPath()).size();
        prompt->asked.clear();
        QVERIFY2(pressSave(a), qPrintable(prompt->asked.value(0).text));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QVERIFY(!logHas({"function=PutFile", "x.txt"}, from));
        QVERIFY(onServer(name) == second);
        if (!refreshedBetween) {
            QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(), [&](const ScriptedPrompt::Asked& asked) {
                return asked.text == text(10186, {"$QxNumber", QString::number(number)});
            }));
            refresh();
            QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
            QVERIFY(!logHas({"function=PutFile", "x.txt"}, from));
            QVERIFY(onServer(name) == second);
        }
        QVERIFY(uploadsOwed().isEmpty());
    }

    // The swap of an attachment refused after its report's commit: the user
    // is told the file goes later, not that the change was not saved.
    void aRefusedSwapOfASavedReportsAttachmentIsToldAsSentLater()
    {
        QVERIFY(start());
        const qint32 number = 25;
        const QString file = QStringLiteral("swap.txt");
        const QString source = program->filePath(file);
        writeFile(source, attachmentContent(173));
        frmProblemReport* r = appendAndAttach(number, "REFUSED-SWAP", source);
        QVERIFY(r);
        const qint32 history = serverReport(number)->Transactions.Count();
        // The report's own upload is swapped in first.
        server->injectFault("function=ReplaceFile&kind=error&arg=70%20Permission%20denied&after=1&count=10");
        QVERIFY(pressSave(r));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        const QString notReplaced = text(7223, {"$FileName", attachmentName(number, file)});
        QVERIFY(std::none_of(prompt->asked.begin(), prompt->asked.end(),
                             [&](const ScriptedPrompt::Asked& a) { return a.text.contains(notReplaced); }));
        QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(),
                            [&](const ScriptedPrompt::Asked& a) { return a.text.startsWith(text(9921)); }));
        QCOMPARE(uploadsOwed().size(), 1);
    }

    // A save whose answer was lost and whose report another user saved
    // over since (rewriting its details): Save again sends the very same
    // upload, which the server answers with that first commit. The user is
    // told it was saved and saved over since, not that nothing was saved.
    void aLostAnswerSavedOverSinceIsToldAsSaved()
    {
        QVERIFY(start());
        const qint32 number = 26;
        frmProblemReport* r = appendAndAttach(number, "SAVED-FIRST", QString());
        QVERIFY(r);
        const qint32 history = serverReport(number)->Transactions.Count();
        server->injectFault("function=SaveProblemReport&kind=drop&when=after&count=1");
        server->injectFault("function=GetProblemReportsXml&kind=drop&count=6");
        QVERIFY(!pressSave(r));
        QVERIFY(r->UnansweredSave().Pending);
        server->clearFaults();
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);

        // alice's save after it, with details of her own.
        clsProblemReport other = *serverReport(number);
        other.Details = QStringLiteral("ALICE-REWROTE-THE-DETAILS");
        const QString upload = QStringLiteral("DEMO\\%1.qxx").arg(number);
        QCOMPARE(server->get("LockDbFile", {{"filename", upload}, {"user", "alice"}}).text(), QStringLiteral("success"));
        const QString path = program->filePath(QStringLiteral("other.qxx"));
        QXFILE::WriteQxFileXML(path, other);
        QCOMPARE(server->post("PutFile", {{"filename", upload}}, "A" + fileContent(path)).text(), QStringLiteral("success"));
        QVERIFY(server->get("SaveProblemReport", {{"filename", upload}, {"user", "alice"}, {"transaction", QString::number(T::Append)}})
                    .text()
                    .startsWith(u'#'));
        server->get("UnlockDbFile", {{"filename", upload}});
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 2);

        prompt->asked.clear();
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 2);
        const QString told = text(10186, {"$QxNumber", QString::number(number)});
        QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(),
                            [&](const ScriptedPrompt::Asked& a) { return a.text == told; }));
    }

    // A file of report 19 owed by another run on the same cache folder (a
    // second start on the same settings file), still running: File > Copy
    // Problem To Project sends it first, as it does this run's own, and the
    // copy holds it.
    void aCopyBesideAnotherRunSendsThatRunsOwedFileFirst()
    {
        QVERIFY(start());
        const qint32 number = 19;
        const QString file = QStringLiteral("v.txt");
        const QByteArray content = attachmentContent(149);
        QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
        // The other run's work: its record as it stood before this run read it.
        OwedWork::Entry owed = OwedWork::Read().value(0);
        QVERIFY(OwedWork::RemoveRecorded({owed}));
        otherRunStarts();
        owed.Owner = m_otherRun->Tag;
        writeFile(OwedWork::Pathname(), OwedWork::Format({owed}));
        QVERIFY(OwedWork::Read().isEmpty());
        QCOMPARE(OwedWork::ReadAll(), QList<OwedWork::Entry>{owed});

        const auto last = [&] { return server->get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt(); };
        const qint32 before = last();
        select(number);
        whenModalShown<frmCopyProblems>([](frmCopyProblems* d) {
            const auto& rows = d->Projects().rows();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].Subdir == u"PROJ2")
                    d->SetRow(i + 1);
            d->cmdOk->click();
        });
        prompt->asked.clear();
        w->itemNamed("mnuFileCopyProblem")->trigger();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(last(), before + 1);
        toldSentOnce(number, file, content);
        QVERIFY(onServer(QStringLiteral("PROJ2\\Attachments\\%1\\%2").arg(before + 1).arg(file)) == content);
        QVERIFY(OwedWork::ReadAll().isEmpty());
    }

    // One reply that says nothing of an owed file's report (an empty one),
    // or one odd size and date of the file's name that the server does not
    // serve, gives nothing up: the file stays owed, nothing is told, and the
    // next Refresh sends it. So for a save still awaiting its answer whose
    // report one reply leaves out: its kept copy stays.
    void aFileIsNotGivenUpOnOneReplyThatSaysNothing_data()
    {
        QTest::addColumn<qint32>("number");
        QTest::addColumn<bool>("awaiting");
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("its report left out of an empty reply")
            << 20 << false << QStringList{"function=GetProblemReportsXml&kind=empty&count=1"};
        // The first file date and size a Refresh asks are its project
        // configuration's.
        QTest::newRow("an odd size and date under its name")
            << 21 << false
            << QStringList{"function=GetFileSize&kind=reply&arg=77&after=1&count=1",
                           "function=GetFileDate&kind=reply&arg=%232026-12-17%2010:00:00%23&after=1&count=1"};
        QTest::newRow("its awaited save's report left out of an empty reply")
            << 22 << true << QStringList{"function=GetProblemReportsXml&kind=empty&count=1"};
    }

    void aFileIsNotGivenUpOnOneReplyThatSaysNothing()
    {
        QFETCH(qint32, number);
        QFETCH(bool, awaiting);
        QFETCH(QStringList, faults);
        QVERIFY(start());
        const QString file = QStringLiteral("kept-%1.bin").arg(number);
        const QString name = attachmentName(number, file);
        const QByteArray content = attachmentContent(char(151 + number));
        QString copy;
        if (awaiting) {
            const QString source = program->filePath(file);
            writeFile(source, content);
            frmProblemReport* r = appendAndAttach(number, "UNANSWERED-" + file, source);
            QVERIFY(r);
            // Stored, its answer empty and the server's copy not to be read.
            server->injectFault("function=SaveProblemReport&kind=empty&when=after&count=1");
            server->injectFault("function=GetProblemReportsXml&kind=error&count=1");
            QVERIFY(!pressSave(r));
            QVERIFY(r->UnansweredSave().Pending);
            QPointer<frmProblemReport> window(r);
            r->cmdCancel_Click();
            serverlist::deleteClosed();
            QVERIFY(!window || !reportWindows().contains(r));
            copy = awaitingCopy(number, file);
        } else {
            QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
            copy = keptCopy(number, file);
        }
        const QList<OwedWork::Entry> owed = savesChecked(OwedWork::Read());
        QCOMPARE(owed.size(), 1);
        QVERIFY(fileContent(copy) == content);
        for (const QString& fault : faults)
            server->injectFault(fault);
        refresh();
        QVERIFY2(toldLate().isEmpty(), qPrintable(toldLate().value(0).text));
        QCOMPARE(savesChecked(OwedWork::Read()), owed);
        QVERIFY(fileContent(copy) == content);
        QVERIFY(onServer(name).isEmpty());

        refresh();
        toldSentOnce(number, file, content);
        QVERIFY(OwedWork::ReadAll().isEmpty());
    }

    // File > Copy Problem To Project of report 24, whose file is owed (the
    // start's own send refused), once the client has been started again
    // while another run, stopped in the middle of a change, holds the store
    // of owed work: neither the start nor the copy waits on it. The file
    // would go up now and, its entry not taken off, again at the next start
    // with the user told twice: the copy asks to wait for that run, Cancel
    // copies nothing; once the run has let the store go the copy sends the
    // file first, holds it, and nothing is told again.
    void aCopyWhileTheStoreIsHeldHoldsTheFile()
    {
        QVERIFY(start());
        const qint32 number = 24;
        const QString file = QStringLiteral("held.txt");
        const QByteArray content = attachmentContent(163);
        QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
        StoppedStoreHolder holder(OwedWork::StorePathname());
        QVERIFY(holder.Held());
        // The start sends nothing while the store cannot take the entry off.
        QVERIFY(startAgain());
        QVERIFY(onServer(attachmentName(number, file)).isEmpty());
        const auto last = [&] { return server->get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt(); };
        const qint32 before = last();
        select(number);
        const auto copyToProj2 = [&] {
            whenModalShown<frmCopyProblems>([](frmCopyProblems* d) {
                const auto& rows = d->Projects().rows();
                for (int i = 0; i < rows.size(); ++i)
                    if (rows[i].Subdir == u"PROJ2")
                        d->SetRow(i + 1);
                d->cmdOk->click();
            });
            w->itemNamed("mnuFileCopyProblem")->trigger();
        };
        prompt->asked.clear();
        prompt->msgBoxAnswers.push_back(Vb::vbCancel);
        copyToProj2();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(last(), before);
        QVERIFY(onServer(attachmentName(number, file)).isEmpty());
        QVERIFY(!prompt->asked.isEmpty());
        QCOMPARE(prompt->asked[0].text, text(10820, {"$File", QDir::toNativeSeparators(OwedWork::StorePathname())})
                                            + "\r\n\r\n" + text(10822));

        holder.Ends();
        prompt->asked.clear();
        copyToProj2();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(last(), before + 1);
        toldSentOnce(number, file, content);
        QVERIFY(onServer(QStringLiteral("PROJ2\\Attachments\\%1\\%2").arg(before + 1).arg(file)) == content);
        QVERIFY(uploadsOwed().isEmpty());

        refresh();
        QVERIFY2(toldLate().isEmpty(), qPrintable(toldLate().value(0).text));
    }

    // File > Copy Problem To Project of report 27, whose file is owed, once
    // the client has been started again while what the store of owed work
    // holds cannot be read: another run stopped in the middle of a change
    // holds it so that no reader gets in (the user is asked whether to wait
    // for it; Cancel), or it is damaged and cannot be set aside (the user is
    // told why). Either way nothing is copied: a copy made now could be
    // without the file.
    void aCopyIsNotMadeWhileWhatIsOwedCannotBeRead_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("held, readers kept out") << true;
        QTest::newRow("damaged, no name left to set it aside under") << false;
    }

    void aCopyIsNotMadeWhileWhatIsOwedCannotBeRead()
    {
        QFETCH(bool, held);
        QVERIFY(start());
        const qint32 number = 27;
        const QString file = QStringLiteral("unread-%1.txt").arg(held ? 'h' : 'd');
        const QByteArray content = attachmentContent(held ? 181 : 191);
        QVERIFY(!owedThroughARefusedChunk(number, file, content).isEmpty());
        const QString store = OwedWork::StorePathname();
        // Closed here, as at the program's end.
        serverlist::deleteAllWindows();
        w = nullptr;
        ProgramState::Reset();
        std::unique_ptr<StoppedStoreHolder> holder;
        if (held) {
            holder = std::make_unique<StoppedStoreHolder>(store, true);
            QVERIFY(holder->Held());
        } else {
            writeFile(store, attachmentContent(193, 8192));
            for (int n = 1; n <= 100; ++n)
                writeFile(store + QStringLiteral(".damaged") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString()), "taken");
        }
        QVERIFY(startAgain());
        const auto last = [&] { return server->get("GetLastQxNumber", {{"project", "PROJ2"}}).text().toInt(); };
        const qint32 before = last();
        select(number);
        whenModalShown<frmCopyProblems>([](frmCopyProblems* d) {
            const auto& rows = d->Projects().rows();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].Subdir == u"PROJ2")
                    d->SetRow(i + 1);
            d->cmdOk->click();
        });
        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbCancel};
        w->itemNamed("mnuFileCopyProblem")->trigger();
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(last(), before);
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(prompt->asked[0].title, text(5359));
        const QString shownStore = QDir::toNativeSeparators(store);
        if (held) {
            QCOMPARE(prompt->asked[0].text, text(10820, {"$File", shownStore}) + "\r\n\r\n" + text(10822));
        } else {
            const QString refused = text(10830, {"$File", shownStore, "$Reason", "file is not a database", "$Error",
                                                 "every name it could take beside it is taken", "$Folder",
                                                 QDir::toNativeSeparators(QFileInfo(store).absolutePath())});
            QCOMPARE(prompt->asked[0].text, text(10823, {"$File", shownStore, "$Error", refused}));
        }
    }

    // Save with a file attached while another run, stopped in the middle of
    // a change, holds the store of owed work: the user is asked at once
    // whether to wait for it, naming the store; Retry asks again while it
    // is held, Cancel leaves the edit as typed with nothing sent. With the
    // store let go, the same edit is saved with its file.
    void aSaveWhileTheStoreIsHeldKeepsTheEdit()
    {
        QVERIFY(start());
        const qint32 number = 25;
        const QString file = QStringLiteral("while-held.txt");
        const QString name = attachmentName(number, file);
        const QByteArray content = attachmentContent(167);
        const QString source = program->filePath(file);
        writeFile(source, content);
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = appendAndAttach(number, "TYPED-WHILE-HELD", source);
        QVERIFY(r);
        StoppedStoreHolder holder(OwedWork::StorePathname());
        QVERIFY(holder.Held());
        prompt->asked.clear();
        prompt->msgBoxAnswers = {Vb::vbRetry, Vb::vbCancel};
        QVERIFY(!pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        const QString asked = text(10820, {"$File", QDir::toNativeSeparators(OwedWork::StorePathname())}) + "\r\n\r\n"
                              + text(10821);
        QCOMPARE(prompt->asked.size(), 2);
        for (const auto& a : prompt->asked) {
            QCOMPARE(a.text, asked);
            QCOMPARE(a.title, text(9925));
        }
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QVERIFY(onServer(name).isEmpty());
        QVERIFY(r->txtInfo->Text().contains(QStringLiteral("TYPED-WHILE-HELD")));
        bool listed = false;
        for (const auto& a : r->mcolAttachments())
            listed = listed || (a && a->Filename() == file);
        QVERIFY(listed);
        QVERIFY(r->cmdSaveButton->isEnabled());
        QVERIFY(!r->UnansweredSave().Pending);

        holder.Ends();
        prompt->asked.clear();
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QVERIFY(serverReport(number)->Details.contains(QStringLiteral("TYPED-WHILE-HELD")));
        QVERIFY(onServer(name) == content);
        QVERIFY(uploadsOwed().isEmpty());
    }

    // Save with a file attached on report 9, its answer lost and the
    // server's copy not to be read; before the next Save, another run
    // stopped in the middle of a change holds the store of owed work while
    // a record of the earlier kind waits to be carried over into it, so what
    // the store owes cannot be read. The next Save finds the first stored:
    // no file is taken as settled for want of a reading, and the file goes up.
    void aSaveFoundStoredWhileTheStoreCannotBeReadSendsItsFile()
    {
        QVERIFY(start());
        const qint32 number = 9;
        const QString file = QStringLiteral("found-unread.txt");
        const QString name = attachmentName(number, file);
        const QByteArray content = attachmentContent(197);
        const QString source = program->filePath(file);
        writeFile(source, content);
        frmProblemReport* r = appendAndAttach(number, "FOUND-UNREAD", source);
        QVERIFY(r);
        const qint32 history = serverReport(number)->Transactions.Count();
        server->injectFault("function=SaveProblemReport&kind=empty&when=after&count=1");
        server->injectFault("function=GetProblemReportsXml&kind=error&count=1");
        QVERIFY(!pressSave(r));
        QVERIFY(r->UnansweredSave().Pending);
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QVERIFY(onServer(name).isEmpty());

        writeFile(OwedWork::Pathname(), "unlock;DEMO\\99.qxx\r\n");
        StoppedStoreHolder holder(OwedWork::StorePathname());
        QVERIFY(holder.Held());
        prompt->asked.clear();
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QVERIFY(onServer(name) == content);
    }

    // A store of owed work that can never be used stands in its place when
    // the client starts: the first use sets it aside and begins a new one,
    // the user is told once why and where it lies, and Save with a file
    // attached goes on with the file. One that another account owns is no
    // store of the user's: it is set aside, nothing of it taken over.
    void aStoreThatCanNeverBeUsedIsSetAsideAndTheSaveGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("aside");
        QTest::addColumn<qint32>("number");
        QTest::newRow("random bytes") << "random bytes" << "damaged" << 2;
        QTest::newRow("another layout") << "another layout" << "damaged" << 3;
        QTest::newRow("a link") << "a link" << "not-a-file" << 4;
        QTest::newRow("a folder") << "a folder" << "not-a-file" << 5;
        QTest::newRow("another account's") << "another account's" << "another-account" << 6;
    }

    void aStoreThatCanNeverBeUsedIsSetAsideAndTheSaveGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, aside);
        QFETCH(qint32, number);
        std::unique_ptr<Account> other;
        if (kind == u"another account's") {
            if (::geteuid() != 0)
                QSKIP("only root can make an account for the test");
            other = std::make_unique<Account>(QStringLiteral("vto%1").arg(::getpid()));
            if (!other->Made())
                QSKIP("useradd could not make an account for the test");
        }
        QVERIFY(start());
        const QString store = OwedWork::StorePathname();
        const QString elsewhere = program->filePath("elsewhere.db");
        if (kind == u"random bytes") {
            writeFile(store, attachmentContent(171, 8192));
        } else if (kind == u"another layout") {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other-layout");
                db.setDatabaseName(store);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec("CREATE TABLE Entries (Id INTEGER PRIMARY KEY, Kind TEXT, Name TEXT)"));
                QVERIFY(q.exec("INSERT INTO Entries (Kind, Name) VALUES ('upload', 'DEMO\\Attachments\\8\\second.txt')"));
                db.close();
            }
            QSqlDatabase::removeDatabase("other-layout");
        } else if (kind == u"a link") {
            writeFile(elsewhere, attachmentContent(173, 4096));
            QVERIFY(QFile::link(elsewhere, store));
        } else if (kind == u"a folder") {
            QVERIFY(QDir().mkpath(store));
        } else {
            // A file of that account's, open to it and to everyone.
            writeFile(store, attachmentContent(179, 8192));
            QVERIFY(::chown(QFile::encodeName(store).constData(), other->Uid(), other->Gid()) == 0);
            QVERIFY(::chmod(QFile::encodeName(store).constData(), 0666) == 0);
        }
        const QString file = QStringLiteral("after-%1.txt").arg(aside);
        const QString name = attachmentName(number, file);
        const QByteArray content = attachmentContent(char(177 + number));
        const QString source = program->filePath(file);
        writeFile(source, content);
        const qint32 history = serverReport(number)->Transactions.Count();
        frmProblemReport* r = appendAndAttach(number, "AFTER-" + aside, source);
        QVERIFY(r);
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QList<ScriptedPrompt::Asked> told;
        for (const auto& a : prompt->asked)
            if (a.title == text(10831))
                told << a;
        QCOMPARE(told.size(), 1);
        const QString setAside = OwedWork::AsideName(aside);
        QVERIFY2(told[0].text.contains(QDir::toNativeSeparators(setAside)), qPrintable(told[0].text));
        QVERIFY(QFileInfo(setAside).exists() || QFileInfo(setAside).isSymLink());
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QVERIFY(onServer(name) == content);
        QVERIFY(uploadsOwed().isEmpty());
        if (other) {
            // The new store, and the files the engine keeps beside it, are
            // the user's alone.
            QVERIFY(told[0].text.contains(other->Name()));
            for (const char* suffix : {"", "-wal", "-shm"}) {
                struct stat info {};
                if (::stat(QFile::encodeName(store + suffix).constData(), &info) != 0)
                    continue;
                QCOMPARE(info.st_uid, ::geteuid());
                QCOMPARE(info.st_mode & 0777, mode_t(0600));
            }
        }
    }

    // Save with a file attached when the file cannot be recorded or kept for
    // a cause other than room: the store is damaged and cannot be set aside
    // (every name beside it taken), or the folder its copy is kept in cannot
    // be made (a file in its place). Nothing is sent, the user is told the
    // real reason, and room is not asked for.
    void aFileNotRecordedOrKeptForAnotherCauseIsToldSo_data()
    {
        QTest::addColumn<bool>("store");
        QTest::newRow("the store cannot be set aside") << true;
        QTest::newRow("the copy's folder cannot be made") << false;
    }

    void aFileNotRecordedOrKeptForAnotherCauseIsToldSo()
    {
        QFETCH(bool, store);
        QVERIFY(start());
        const qint32 number = 28;
        const QString file = QStringLiteral("not-kept-%1.txt").arg(store ? 's' : 'c');
        const QString source = program->filePath(file);
        writeFile(source, attachmentContent(char(199 + store)));
        const qint32 history = serverReport(number)->Transactions.Count();
        const QString storePath = OwedWork::StorePathname();
        // Before the first use of the store.
        QVERIFY(!QFileInfo::exists(storePath));
        if (store) {
            writeFile(storePath, attachmentContent(201, 8192));
            for (int n = 1; n <= 100; ++n)
                writeFile(storePath + QStringLiteral(".damaged") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString()), "taken");
        } else {
            writeFile(Paths::Resolve(project().DirPath(), QStringLiteral("Awaiting Save")), "a file in the folder's place");
        }
        frmProblemReport* r = appendAndAttach(number, "NOT-KEPT", source);
        QVERIFY(r);
        prompt->asked.clear();
        QVERIFY(!pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        const QStringList toldTexts = [&] {
            QStringList texts;
            for (const auto& a : prompt->asked)
                if (a.title == text(9925))
                    texts << a.text;
            return texts;
        }();
        QCOMPARE(toldTexts.size(), 1);
        const QString told = toldTexts[0];
        QVERIFY2(!told.contains(text(10825)) && !told.contains(QStringLiteral("Free space")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("..")), qPrintable(told));
        if (store) {
            const QString refused = text(10830, {"$File", QDir::toNativeSeparators(storePath), "$Reason",
                                                 "file is not a database", "$Error",
                                                 "every name it could take beside it is taken", "$Folder",
                                                 QDir::toNativeSeparators(QFileInfo(storePath).absolutePath())});
            QCOMPARE(told, text(10824, {"$AttachFilename", file, "$File", QDir::toNativeSeparators(storePath), "$Error",
                                        refused})
                               + " " + text(10826));
        } else {
            const QStringList parts =
                text(10827, {"$AttachFilename", file, "$Folder", QDir::toNativeSeparators(project().DirPath()), "$Error", "\n"})
                    .split(u'\n');
            QCOMPARE(parts.size(), 2);
            QVERIFY2(told.startsWith(parts[0]) && told.endsWith(parts[1]) && told.size() > parts[0].size() + parts[1].size(),
                     qPrintable(told));
        }
        QVERIFY(r->txtInfo->Text().contains(QStringLiteral("NOT-KEPT")));
        QVERIFY(r->cmdSaveButton->isEnabled());
    }

    // A cache disk too full to keep the copy of a file attached in this
    // edit: the save is not sent and says why, the edit stays in the window
    // with nothing owed or kept; with room again, it is saved with the file.
    void aFileWhoseCopyCannotBeKeptIsNotSaved()
    {
        QVERIFY(start());
        Settings().glngAttachmentAlertSize = 4096;
        const qint32 number = 23;
        const QString file = QStringLiteral("big.bin");
        const QString name = attachmentName(number, file);
        const QByteArray content = attachmentContent(157, 1536 * 1024);
        const QString source = program->filePath(file);
        writeFile(source, content);
        frmProblemReport* r = appendAndAttach(number, "FULL-DISK", source);
        QVERIFY(r);
        const qint32 history = serverReport(number)->Transactions.Count();
        {
            // No file of the cache grows past a megabyte: the disk is full.
            FileSizeLimit full(1 << 20);
            QVERIFY(!pressSave(r));
        }
        // Told as the copy that could not be written, with the system's
        // reason, not as a file attached that can no longer be read.
        const QStringList refused =
            text(10124, {"$AttachFilename", file, "$Folder", QDir::toNativeSeparators(project().DirPath()), "$Error", "\n"})
                .split(u'\n');
        QCOMPARE(refused.size(), 2);
        QVERIFY(std::any_of(prompt->asked.begin(), prompt->asked.end(), [&](const ScriptedPrompt::Asked& a) {
            return a.text.startsWith(refused[0]) && a.text.endsWith(refused[1])
                && a.text.size() > refused[0].size() + refused[1].size();
        }));
        QVERIFY(std::none_of(prompt->asked.begin(), prompt->asked.end(), [&](const ScriptedPrompt::Asked& a) {
            return a.text.contains(text(10121, {"$AttachFilename", file, "$FilePath", source}));
        }));
        QCOMPARE(serverReport(number)->Transactions.Count(), history);
        QVERIFY(!r->UnansweredSave().Pending);
        QVERIFY(uploadsOwed().isEmpty());
        QVERIFY(!QFileInfo::exists(awaitingCopy(number, file)) && !QFileInfo::exists(keptCopy(number, file)));

        prompt->asked.clear();
        QVERIFY(pressSave(r));
        QVERIFY2(prompt->errors.isEmpty(), qPrintable(prompt->errors.value(0).description));
        QCOMPARE(serverReport(number)->Transactions.Count(), history + 1);
        QVERIFY(onServer(name) == content);
        QVERIFY(OwedWork::ReadAll().isEmpty());
    }
};

QTEST_MAIN(OwedWorkTest)
#include "qtest_report_save_owed.moc"
