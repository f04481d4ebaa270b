// The client killed (SIGKILL) during a synchronisation, a compaction and a
// design update of its cached database, and caches damaged on disk: the next
// start opens a sound database, or moves a damaged one aside and fills a new
// one from the server, and ends equal to the server.

#include "tests/support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

struct ClientRun {
    bool killed = false;
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

class ClientCrash : public ::testing::Test {
protected:
    void startServer(int reports)
    {
        ServerProcess::Options o;
        o.reports = reports;
        server = std::make_unique<ServerProcess>(o);
        server->start();
    }

    // Runs the client; when kill says so of a line it printed, it is killed
    // after delayMs.
    ClientRun client(const QString& mode, const std::function<bool(const QString&)>& kill = {}, int delayMs = 0)
    {
        ClientRun run;
        QProcess p;
        p.start(QStringLiteral(VT_LOAD_CLIENT_EXE),
                {mode, QStringLiteral("--server"), server->serverAddress(), QStringLiteral("--user"), QStringLiteral("pat"),
                 QStringLiteral("--home"), home.path(), QStringLiteral("--status")});
        if (!p.waitForStarted(10000)) {
            ADD_FAILURE() << "the client did not start";
            return run;
        }
        QByteArray pending;
        QDeadlineTimer deadline(300000);
        std::optional<QDeadlineTimer> killAt;
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            p.waitForReadyRead(10);
            pending += p.readAllStandardOutput();
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
                run.lines << line;
                if (!killAt && kill && kill(line))
                    killAt = QDeadlineTimer(delayMs);
            }
            if (killAt && killAt->hasExpired()) {
                p.kill();
                p.waitForFinished(10000);
                run.killed = true;
                return run;
            }
        }
        p.waitForFinished(10000);
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.errors = QString::fromLocal8Bit(p.readAllStandardError());
        pending += p.readAllStandardOutput();
        run.lines << QString::fromUtf8(pending).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    // The next start: a sound database, synchronised and equal to the server.
    void expectSoundAndEqual()
    {
        const ClientRun next = client(QStringLiteral("sync"));
        EXPECT_EQ(next.exitCode, 0) << qPrintable(next.errors) << qPrintable(next.lines.filter(QStringLiteral("final")).join(u' '));
        EXPECT_TRUE(next.lines.contains(QStringLiteral("integrity\tok"))) << qPrintable(next.lines.join(u'\n').right(500));
        EXPECT_TRUE(next.lines.filter(QStringLiteral("final\tequal")).size() == 1);
    }

    QString database() const { return home.filePath(QStringLiteral("VANTRELDB/DEMO/DEMO.mdb")); }
    bool movedAside() const { return QFileInfo::exists(database() + QStringLiteral(".old")); }

    static bool startsWith(const QString& line, const char* text) { return line.startsWith(QLatin1String(text)); }

    std::unique_ptr<ServerProcess> server;
    QTemporaryDir home;
    std::mt19937 rng{25};
};

TEST_F(ClientCrash, KilledTwiceDuringAFirstSynchronisation)
{
    startServer(1500);
    // 150 batches of ten reports: killed after a batch early in the first
    // run, then again part-way through the second.
    auto afterBatch = [](int n) {
        return [n, seen = 0](const QString& l) mutable {
            return l.contains(QLatin1String("Updating problem reports")) && ++seen == n;
        };
    };
    std::uniform_int_distribution<int> early(3, 60);
    std::uniform_int_distribution<int> later(10, 80);
    std::uniform_int_distribution<int> delay(0, 20);
    const ClientRun first = client(QStringLiteral("sync"), afterBatch(early(rng)), delay(rng));
    ASSERT_TRUE(first.killed) << "the synchronisation ended before the kill";
    const ClientRun second = client(QStringLiteral("sync"), afterBatch(later(rng)), delay(rng));
    ASSERT_TRUE(second.killed);
    EXPECT_TRUE(QFileInfo::exists(database()));
    expectSoundAndEqual();
    EXPECT_FALSE(movedAside()) << "a killed synchronisation leaves a sound database";
}

TEST_F(ClientCrash, KilledDuringCompactions)
{
    startServer(300);
    ASSERT_EQ(client(QStringLiteral("sync")).exitCode, 0);
    std::uniform_int_distribution<int> delay(0, 60);
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        int compactions = 0;
        const ClientRun r = client(QStringLiteral("compact"),
                             [&](const QString& l) { return l == QLatin1String("compacting") && ++compactions == round; }, delay(rng));
        ASSERT_TRUE(r.killed);
    }
    expectSoundAndEqual();
    EXPECT_FALSE(movedAside()) << "a killed compaction leaves a sound database";
}

TEST_F(ClientCrash, KilledDuringADesignUpdate)
{
    startServer(1500);
    ASSERT_EQ(client(QStringLiteral("sync")).exitCode, 0);
    // A custom field changes its type: the next synchronisation updates the
    // cached database's design first, counting every checksum again.
    const QString cfgName = QStringLiteral("DEMO\\DEMO.cfg");
    QFile f(server->dataPath(cfgName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray cfg = f.readAll();
    f.close();
    ASSERT_TRUE(cfg.contains("type=Checkbox") && cfg.contains("custom_fields_version=1"));
    cfg.replace("type=Checkbox", "type=Text");
    cfg.replace("custom_fields_version=1", "custom_fields_version=2");
    ASSERT_EQ(server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), cfgName}}, "A" + cfg).text(),
              QStringLiteral("success"));

    std::uniform_int_distribution<int> delay(0, 500);
    const ClientRun r = client(QStringLiteral("sync"), [](const QString& l) { return l.contains(QLatin1String("database design")); },
                         delay(rng));
    ASSERT_TRUE(r.killed);
    expectSoundAndEqual();
    EXPECT_FALSE(movedAside());
    QFile ini(home.filePath(QStringLiteral("VANTERM.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("custom_fields_version=demo\\demo.cfg;2;")) << "the update was done and recorded";
}

TEST_F(ClientCrash, ADamagedCacheIsMovedAsideAndFilledAgain)
{
    struct Case {
        const char* what;
        std::function<void(QFile&)> damage;
    };
    const Case cases[] = {
        {"cut to half", [](QFile& f) { f.resize(f.size() / 2); }},
        {"cut after its first pages", [](QFile& f) { f.resize(3 * 4096 + 100); }},
        {"pages overwritten",
         [](QFile& f) {
             const qint64 pages = f.size() / 4096;
             for (qint64 page : {pages / 3, pages / 2, 2 * pages / 3}) {
                 f.seek(page * 4096);
                 QByteArray junk(4096, '\0');
                 for (char& c : junk)
                     c = char(QRandomGenerator::global()->bounded(256));
                 f.write(junk);
             }
         }},
        {"header overwritten", [](QFile& f) { f.write(QByteArray(100, 'x')); }},
    };
    startServer(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(database() + QStringLiteral(".old"));
        ASSERT_EQ(client(QStringLiteral("sync")).exitCode, 0);
        {
            QFile f(database());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.damage(f);
        }
        expectSoundAndEqual();
        EXPECT_TRUE(movedAside()) << "the damaged file is kept aside, never used";
    }
}

TEST_F(ClientCrash, KilledWithItsJournalLeftAndTheFileCutShort)
{
    startServer(1500);
    // A client killed in the middle of writing leaves its journal (the
    // write-ahead log) beside the database; then the file itself is cut.
    // Whether the journal still makes a sound database of it or it is put
    // aside, the next start ends sound and equal to the server.
    int batches = 0;
    const ClientRun r = client(QStringLiteral("sync"),
                         [&](const QString& l) { return l.contains(QLatin1String("Updating problem reports")) && ++batches == 30; },
                         0);
    ASSERT_TRUE(r.killed);
    ASSERT_TRUE(QFileInfo(database() + QStringLiteral("-wal")).size() > 0) << "a journal is left";
    {
        QFile f(database());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() / 2);
    }
    expectSoundAndEqual();
}

} // namespace
