// The server killed while the client saves, uploads and replaces files: after
// a restart, what the client was told and what the server holds agree. An
// answer of "success" means stored; a save whose answer never came is saved
// again with the same upload, as the report window does, and is then held
// exactly once.

#include "../support/CacheClient.h"
#include "../support/ProcessSignal.h"
#include "../support/ScriptedPrompt.h"
#include "../support/ServerProcess.h"

#include "core/Globals.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <random>
#include <thread>
#include <variant>

namespace {

// Only this test's client writes the server's files: the name holds what it read.
const Interface::ChangedMeanwhile NoOtherClient([] { return false; });

using Outcome = std::variant<QString, qint32>; // the answer, or the error when none came

// A reply that starts with "Error" counts as an answer too, so callers check the text separately.
bool answered(const Outcome& o)
{
    return std::holds_alternative<QString>(o);
}

// Runs a real server process on its own data folder, with the client's code in the test process
// working through a cache folder. A test builds an upload with edit, sends it with save, and calls
// restart once the server has died, before it sends anything else. The checks then read the
// reports back through onServer or open the server's files directly.
class ServerCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options o;
        o.reports = 12;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        prompt = std::make_unique<ScriptedPrompt>();
        UseServerWithCache(*server, cache.path(), program.path());
        Settings().gstrUserName = QStringLiteral("bob");
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
        // The configuration file is brought into the cache first, because the next line reads it
        // from there.
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(cache.filePath(KEY::SystemConfigurationFileName()));
        project = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
    }
    void TearDown() override
    {
        prompt.reset();
        server.reset();
    }

    // After the server died: the same data folder again, and the client
    // follows it to its new port.
    void restart()
    {
        // The death may still be under way when the client sees its error, so the old process gets
        // up to ten seconds to end before another one opens the same data.
        ASSERT_TRUE(server->waitForExit(10000));
        server->restart();
        Settings().gstrServerAddress = server->serverAddress();
        InetComm::ResetInet();
    }

    // Asks the server each time, so the result shows what is held there and not a local copy. It
    // throws VanError when the server is dead, which the random test relies on.
    std::shared_ptr<clsProblemReport> onServer(qint32 number)
    {
        return Interface::GetProblemReportFromServer(number, *project);
    }

    // The report window's edit: the server's version, a line of its own and
    // enough text for several upload chunks, written as the upload file.
    QString edit(qint32 number, const QString& mark)
    {
        auto report = onServer(number);
        // The mark stands between two line ends so that marksIn can find it as a whole line.
        report->Details += QStringLiteral("\r\n") + mark + QStringLiteral("\r\n") + QString(25000, u'x');
        const QString name = QStringLiteral("DEMO\\%1.qxx").arg(number);
        QXFILE::WriteQxFileXML(Paths::Resolve(Settings().gstrDatabaseHome, name), *report);
        return name;
    }

    // The save path's exchange: the upload in chunks with its size check,
    // then the save request.
    Outcome save(const QString& upload)
    {
        // A VanError becomes the error side of the Outcome, whether the upload or the save request
        // failed. Any other exception leaves this method and fails the test.
        try {
            WebInterfacePtr web;
            Interface::UploadDbFile(upload, web, Interface::UploadTarget::Whole,
                                    Interface::ChangedMeanwhile::OwnRequestFile());
            return web->SaveProblemReport(upload, Settings().gstrUserName, 10);
        } catch (const VanError& e) {
            return e.Number;
        }
    }

    static int marksIn(const clsProblemReport& report, const QString& mark)
    {
        // Compares whole lines, because a plain text search for "save 1" would also find "save
        // 10".
        return int(report.Details.split(QStringLiteral("\r\n")).count(mark));
    }

    QTemporaryDir cache;
    QTemporaryDir program;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ScriptedPrompt> prompt;
    std::shared_ptr<clsProjectConfiguration> project;
};

TEST_F(ServerCrash, ASaveInterruptedAnywhereIsHeldOnceWhenSavedAgain)
{
    // A rule is the text handed to injectFault. With "when=after" the server dies once the request
    // is carried out, otherwise before it. "after=1" lets one such request pass, so the second
    // AppendToFile, the last chunk, is the one hit.
    struct Case {
        const char* rule;
        const char* when;
    };
    // The upload is three chunks: PutFile, then two AppendToFile.
    const Case cases[] = {
        {"function=PutFile&kind=crash&when=after", "after the first chunk"},
        {"function=AppendToFile&kind=crash&after=1", "before the last chunk"},
        {"function=AppendToFile&kind=crash&when=after&after=1", "after the last chunk, before its answer"},
        {"function=GetFileSize&kind=crash", "before the size check"},
        {"function=SaveProblemReport&kind=crash", "before the save is carried out"},
        {"function=SaveProblemReport&kind=crash&when=after", "after the save, before its answer"},
    };
    qint32 number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Each case has a report to itself, numbers 1 to 6, so nothing left by one case can alter
        // the counts of another.
        ++number;
        const int before = onServer(number)->Transactions.Count();
        const QString mark = QStringLiteral("crash %1").arg(number);
        const QString upload = edit(number, mark);
        // The limit of one crash lets the second save go through.
        server->injectFault(QString::fromLatin1(c.rule) + QStringLiteral("&count=1"));

        const Outcome first = save(upload);
        EXPECT_FALSE(answered(first)) << "the server died before answering";
        restart();
        // The upload must not be built again. In the last case the report already holds the mark,
        // and a new edit would start from that version and add it a second time.
        const Outcome again = save(upload);
        ASSERT_TRUE(answered(again));
        const QString reply = std::get<QString>(again);
        ASSERT_FALSE(reply.startsWith(QStringLiteral("Error"))) << reply.toStdString();

        const auto held = onServer(number);
        // One more transaction in every case, even where the first save was carried out and only
        // its answer was lost. The second request must then find that save and not add to it.
        EXPECT_EQ(held->Transactions.Count(), before + 1);
        // Items count from 1, so Count() is the newest transaction.
        EXPECT_EQ(held->Transactions.Item(held->Transactions.Count())->Text(), reply);
        EXPECT_EQ(marksIn(*held, mark), 1);
        EXPECT_FALSE(QFile::exists(server->dataPath(QStringLiteral("DEMO")) + QStringLiteral("/%1.qxx").arg(number)));
    }
}

TEST_F(ServerCrash, AReplacedFileIsTheOldOrTheNewOneWhole)
{
    struct Case {
        const char* rule;
        const char* when;
    };
    const Case cases[] = {
        {"function=AppendToFile&kind=crash&after=1", "during the upload of the new content"},
        {"function=ReplaceFile&kind=crash", "before the swap"},
        {"function=ReplaceFile&kind=crash&when=after", "after the swap, before its answer"},
    };
    const QString name = QStringLiteral("DEMO\\notes.txt");
    // Gives 0 for success and the error number otherwise, so one call serves both the interrupted
    // and the repeated attempt.
    auto replace = [&] {
        WebInterfacePtr web;
        try {
            Interface::ReplaceDbFile(name, web, NoOtherClient);
            return 0;
        } catch (const VanError& e) {
            return int(e.Number);
        }
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ++round;
        // The two contents differ in length, 32001 and 36001 bytes in the first round, and the
        // round number at the end tells them from those of earlier rounds. The new one must need
        // at least two AppendToFile requests, or the first rule would never strike.
        const QByteArray old = QByteArray("old ").repeated(8000) + QByteArray::number(round);
        const QByteArray fresh = QByteArray("new ").repeated(9000) + QByteArray::number(round);
        ASSERT_EQ(server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "A" + old).text(),
                  QStringLiteral("success"));
        const QString local = Paths::Resolve(Settings().gstrDatabaseHome, name);
        QDir().mkpath(QFileInfo(local).path());
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fresh);
        // Closed before the upload, because buffered bytes might not be in the file yet.
        f.close();
        server->injectFault(QString::fromLatin1(c.rule) + QStringLiteral("&count=1"));

        EXPECT_NE(replace(), 0) << "the server died before answering";
        restart();
        QFile held(server->dataPath(name));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        const QByteArray content = held.readAll();
        // Either content will do, since a crash before the swap leaves the old file and one after
        // it the new. A mixture or a shortened file fails.
        EXPECT_TRUE(content == old || content == fresh) << "a file of " << content.size() << " bytes";

        // Replaced again: the new content, and no ".new" copy left on either side.
        EXPECT_EQ(replace(), 0);
        QFile now(server->dataPath(name));
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.readAll(), fresh);
        EXPECT_FALSE(QFile::exists(server->dataPath(QStringLiteral("DEMO")) + QStringLiteral("/notes.txt.new")));
        EXPECT_FALSE(QFile::exists(local + QStringLiteral(".new")));
    }
}

TEST_F(ServerCrash, KilledAtRandomWhileSavingLosesAndDoublesNothing)
{
    // A second thread kills the server (SIGKILL) at random moments; the client
    // saves on, restarting the server whenever it finds it dead, and saves
    // again with the same upload until it has an answer.
    struct Killer {
        // Zero means there is nothing to kill. The thread takes the number out as it uses it, so a
        // process is signalled once and a number the system has since given to another process is
        // left alone.
        std::atomic<qint64> pid{0};
        std::atomic<int> kills{0};
        std::mutex m;
        std::condition_variable wake;
        // Guarded by m and set under the lock, so the waiting thread cannot miss it.
        bool stop = false;
        std::thread thread;

        void start()
        {
            thread = std::thread([this] {
                // The fixed seed repeats the waits from run to run, but where they fall in a save
                // still varies.
                std::mt19937 rng(25);
                std::uniform_int_distribution<int> wait(150, 700);
                std::unique_lock lock(m);
                // After eight kills the thread ends by itself, and the remaining saves run
                // undisturbed.
                while (kills < 8) {
                    // True only when stop is set. A wait that runs out gives false and goes on to
                    // the kill.
                    if (wake.wait_for(lock, std::chrono::milliseconds(wait(rng)), [this] { return stop; }))
                        return;
                    if (const qint64 p = pid.exchange(0); p > 0) {
                        SignalProcess(p, SIGKILL);
                        ++kills;
                    }
                }
            });
        }
        void finish()
        {
            {
                std::lock_guard lock(m);
                stop = true;
            }
            wake.notify_all();
            if (thread.joinable())
                thread.join();
        }
        // A failed ASSERT leaves the test early, and destroying a thread that was not joined would
        // end the whole program. After a normal finish, the second call finds nothing to join.
        ~Killer() { finish(); }
    } killer;

    QHash<qint32, int> before;
    for (qint32 n = 1; n <= 4; ++n)
        before.insert(n, onServer(n)->Transactions.Count());
    // Set only after the starting counts are read, because those loads have no retry.
    killer.pid = server->pid();
    killer.start();
    struct Answer {
        qint32 number;
        QString reply;
        QString mark;
    };
    QList<Answer> answers;
    int attempts = 0;
    // Forty saves go round four reports, ten to each: save 0 goes to report 1 and save 5 to report
    // 2. The second limit stops a run in which hardly any save gets through.
    for (int i = 0; i < 40 && attempts < 400; ++i) {
        const qint32 number = 1 + i % 4;
        const QString mark = QStringLiteral("save %1").arg(i);
        QString upload;
        for (int tries = 0; upload.isEmpty(); ++tries) {
            ASSERT_LT(tries, 50);
            try {
                upload = edit(number, mark);
            } catch (const VanError&) {
                // The load found the server dead.
                if (server->waitForExit(100)) {
                    restart();
                    // Handing over the new process number is what allows the next kill.
                    killer.pid = server->pid();
                }
            }
        }
        // Repeats the same upload until an answer comes. An attempt that was stored but not
        // answered must therefore not be stored again.
        for (int tries = 0;; ++tries) {
            ASSERT_LT(tries, 50);
            ++attempts;
            const Outcome o = save(upload);
            if (answered(o)) {
                const QString reply = std::get<QString>(o);
                EXPECT_FALSE(reply.startsWith(QStringLiteral("Error"))) << reply.toStdString();
                answers.append({number, reply, mark});
                break;
            }
            // An error does not prove that the server is dead. If it has not ended within 100 ms,
            // the save is just tried again.
            if (server->waitForExit(100)) {
                restart();
                killer.pid = server->pid();
            }
        }
    }
    // The killer stops first, so that the server started for the checks stays up.
    killer.finish();
    if (server->waitForExit(0))
        restart();
    // Without a single kill the checks below would prove nothing.
    EXPECT_GT(killer.kills, 0);

    QHash<qint32, int> saved;
    for (const Answer& a : answers)
        ++saved[a.number];
    for (qint32 n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const auto held = onServer(n);
        // Fewer than this means an answered save was lost, more means one was stored twice. With
        // all forty answered, each report has gained ten.
        EXPECT_EQ(held->Transactions.Count(), before.value(n) + saved.value(n));
        QStringList texts;
        for (const auto& t : held->Transactions)
            texts << t->Text();
        for (const Answer& a : answers) {
            if (a.number != n)
                continue;
            EXPECT_TRUE(texts.contains(a.reply)) << a.mark.toStdString();
            EXPECT_EQ(marksIn(*held, a.mark), 1) << a.mark.toStdString();
        }
    }
}

} // namespace
