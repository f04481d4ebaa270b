/*
 * Puts one server under load from many client processes and checks that no save was lost, doubled
 * or wrongly reported. RunSoak() notes how many transactions each report has, starts the clients
 * and, while they work, may kill the server, inject faults or send hostile traffic. Once the
 * clients have logged "done" or ended, or time is up, it creates a "go" file for their final
 * synchronisation and waits for them to exit. Their tab-separated logs are then held against the
 * server's reports by SoakCheck, and the counts and problems end in a SoakResult, which judges
 * itself in ok() and prints itself in table().
 */
#include "tests/support/SoakRun.h"

#include "tests/support/HostileTraffic.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/ServerProcess.h"

#include "core/Codec.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <sys/types.h>

namespace {

QString clientExecutable()
{
#ifdef VT_LOAD_CLIENT_EXE
    return QStringLiteral(VT_LOAD_CLIENT_EXE);
#else
    // With an empty path no client runs and no save is logged, so ok() is false.
    return QString();
#endif
}

// Waits in an event loop rather than a plain sleep, so the QProcess objects still notice when
// their clients end and state() stays current.
void pauseMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads the reports from 1 up to the given count or the server's last number, whichever is higher.
// If that number can't be read it counts as 0 and the given count stands.
std::vector<std::shared_ptr<clsProblemReport>> fetchAll(const ServerProcess& server, int reports)
{
    // New reports too.
    reports = std::max(reports, server.get(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}})
                                    .text()
                                    .toInt());
    std::vector<std::shared_ptr<clsProblemReport>> all;
    // Asks for ten at a time: 25 reports make three requests, the last with the list
    // "21;22;23;24;25;".
    for (int first = 1; first <= reports; first += 10) {
        QString list;
        for (int n = first; n < first + 10 && n <= reports; ++n)
            list += QString::number(n) + u';';
        const auto reply = server.get(QStringLiteral("GetProblemReportsXml"),
                                      {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                       {QStringLiteral("ProblemList"), list}});
        for (auto& r : QXFILE::ImportReportList(reply.text()))
            all.push_back(r);
    }
    return all;
}

// Takes the value at the rank rounded down, without interpolating. With ten values, p = 0.99 gives
// 0.99 * 9 = 8.91, so index 8, the ninth smallest. The list is passed by value, so sorting leaves
// the caller's order alone.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

// A log that can't be opened gives an empty list. Blank lines are dropped, so an entry has at
// least one field and its last() may be taken.
QList<QStringList> readLog(const QString& path)
{
    QList<QStringList> out;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.append(QString::fromUtf8(line).split(u'\t'));
    return out;
}

// The log's last line, read from its end: the logs grow long in a long run.
bool lastLineIs(const QString& path, const QByteArray& line)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < line.size() + 1)
        return false;
    // Starts one byte before the wanted line. For "done" the last six bytes are read, which must
    // be "\ndone\n"; the leading line break keeps a line such as "undone" from matching.
    f.seek(std::max<qint64>(0, f.size() - line.size() - 2));
    const QByteArray tail = f.readAll();
    // The second test is for a file that holds just this line and so has no line break before it.
    // A line still being written lacks its closing break and does not count yet.
    return tail.endsWith('\n' + line + '\n') || tail == line + '\n';
}

} // namespace

// Counts the pairs of holds in which two different clients held the same report at the same time.
// With client 1 on report 7 from 100 to 200, a hold by client 2 from 150 counts as one, and a hold
// from 200 on counts as none. Overlaps within one client are passed over.
qint64 SoakCheck::TwoHolders(std::vector<Hold> holds)
{
    std::sort(holds.begin(), holds.end(), [](const Hold& a, const Hold& b) {
        return a.number != b.number ? a.number < b.number : a.from < b.from;
    });
    qint64 overlaps = 0;
    for (size_t i = 0; i < holds.size(); ++i) {
        // The inner loop may stop at the first hold that starts too late, because the sort puts
        // holds of one report in order of their start and those after it start no earlier.
        for (size_t j = i + 1; j < holds.size() && holds[j].number == holds[i].number && holds[j].from < holds[i].to; ++j)
            if (holds[j].client != holds[i].client)
                ++overlaps;
    }
    return overlaps;
}

// Checks the clients' account of their saves against the reports the server holds at the end. A
// save is known by its mark, a whole line in Details, so marks must differ between saves. A number
// missing from transactionsBefore is taken as a report made during the run. The lists are worked
// through in turn, and the last loop needs the per-report sums that the loops over saves and
// unknown leave behind.
SoakCheck::Tally SoakCheck::Compare(const QHash<qint32, int>& transactionsBefore, const std::vector<Save>& saves,
                                    const std::vector<std::shared_ptr<clsProblemReport>>& after, const QStringList& unsaved,
                                    const std::vector<Save>& unknown)
{
    Tally t;
    // The reports holding a line.
    const auto holders = [&](const QString& mark) {
        qint64 n = 0;
        // Adds one for a report however often the line stands in it, as contains() gives a bool.
        // Repeats within one report are gathered in extraMarks instead. The whole line must match,
        // so "a1" is not found in "a12".
        for (const auto& r : after)
            n += r->Details.split(QStringLiteral("\r\n")).contains(mark);
        return n;
    };
    for (const QString& mark : unsaved) {
        if (const qint64 n = holders(mark); n > 0) {
            t.hidden += n;
            t.problems << QStringLiteral("the save %1, told as not stored, is held").arg(mark);
        }
    }
    QHash<qint32, std::shared_ptr<clsProblemReport>> byNumber;
    for (const auto& r : after)
        byNumber.insert(r->Number, r);
    // Saves known to be stored, by report; each is expected to have added one transaction.
    QHash<qint32, int> savesOf;
    // Marks beyond the first in a report, a sign that one save was carried out more than once.
    QHash<qint32, qint64> extraMarks;
    for (const Save& s : saves) {
        ++savesOf[s.number];
        const auto r = byNumber.value(s.number);
        if (!r) {
            ++t.lost;
            t.problems << QStringLiteral("report %1 is gone").arg(s.number);
            continue;
        }
        bool present = false;
        for (const auto& tr : r->Transactions)
            present = present || tr->Text() == s.transaction;
        const qsizetype marks = r->Details.split(QStringLiteral("\r\n")).count(s.mark);
        // Both traces must be there: the transaction's text and the mark in Details. One without
        // the other counts as lost.
        if (!present || marks == 0) {
            ++t.lost;
            t.problems << QStringLiteral("the save %1 of report %2 (%3) is not held").arg(s.mark).arg(s.number).arg(s.transaction);
        }
        if (marks > 1)
            extraMarks[s.number] += marks - 1;
        // A new report stored again is another report.
        if (!transactionsBefore.contains(s.number)) {
            // The save's own report is taken off if it holds the mark. A mark saved as report 26
            // and also found in 27 gives 2 - 1 = 1 doubled.
            if (const qint64 others = holders(s.mark) - (marks > 0 ? 1 : 0); others > 0) {
                t.doubled += others;
                t.problems << QStringLiteral("the new report %1 (%2) is stored %3 more times").arg(s.number).arg(s.mark).arg(others);
            }
        }
    }
    // For these saves the client never learned the outcome, so stored and not stored are both
    // right. What counts as a fault is a mark held more often than one save explains.
    for (const Save& s : unknown) {
        const auto r = byNumber.value(s.number);
        const qsizetype marks = r ? r->Details.split(QStringLiteral("\r\n")).count(s.mark) : 0;
        const qint64 holding = holders(s.mark);
        if (holding == 0) {
            ++t.unknownNotHeld;
            continue;
        }
        ++t.unknownHeld;
        if (marks > 0) {
            // A save found in its report added a transaction like an answered one. Left out of the
            // sum, it would look like a doubled save in the last loop.
            ++savesOf[s.number];
            if (marks > 1)
                extraMarks[s.number] += marks - 1;
        }
        // Held in another report as well, or a new report held twice.
        const qint64 expected = marks > 0 || !transactionsBefore.contains(s.number) ? 1 : 0;
        // If an old report lacks the mark, nothing is expected elsewhere either, so each report
        // holding it counts as doubled. For a new report one holder is accepted, even under
        // another number than the client logged.
        if (const qint64 others = holding - expected; others > 0) {
            t.doubled += others;
            t.problems << QStringLiteral("the save %1, its outcome unknown, is held %2 more times").arg(s.mark).arg(others);
        }
    }
    // Goes over the reports that were there before the run; new ones have no earlier count to
    // compare with.
    for (auto it = transactionsBefore.constBegin(); it != transactionsBefore.constEnd(); ++it) {
        const auto r = byNumber.value(it.key());
        if (!r)
            continue;
        // A report with 4 transactions before and 2 stored saves should have 6; if it has 7, one
        // change is extra.
        const qint64 expected = it.value() + savesOf.value(it.key());
        const qint64 actual = r->Transactions.Count();
        // The larger of the two and not their sum, because a save carried out twice may show both
        // as an extra transaction and as an extra mark.
        const qint64 extra = std::max<qint64>(actual - expected, extraMarks.value(it.key()));
        if (extra > 0) {
            t.doubled += extra;
            t.problems << QStringLiteral("report %1 holds %2 changes more than were answered").arg(it.key()).arg(extra);
        }
        // Too few transactions add a problem line but leave the lost count alone, which is kept
        // for saves that can be named. The line is enough to make ok() false.
        if (actual < expected)
            t.problems << QStringLiteral("report %1 has %2 transactions, %3 expected").arg(it.key()).arg(actual).arg(expected);
    }
    return t;
}

// A run without saves has shown nothing and so does not pass. Any problem line fails the run even
// if all counters are in order.
bool SoakResult::ok() const
{
    // One user's computers meet on one report and are told so, and a server
    // restart cuts saves short; nothing else is refused or left unknown.
    return saves > 0 && lost == 0 && doubled == 0 && hidden == 0 && twoHolders == 0
           && (oneUser || restarts > 0 || (refused == 0 && unknown == 0)) && cachesEqual == clients && problems.isEmpty();
}

QString SoakResult::table() const
{
    const QStringList head{QStringLiteral("clients"), QStringLiteral("seconds"), QStringLiteral("restarts"),
                           QStringLiteral("saves"), QStringLiteral("conflicts met"), QStringLiteral("refused"),
                           QStringLiteral("unknown"), QStringLiteral("asked: held"), QStringLiteral("asked: not held"),
                           QStringLiteral("not saved"), QStringLiteral("new reports"), QStringLiteral("lost"),
                           QStringLiteral("doubled"), QStringLiteral("hidden"), QStringLiteral("two holders"),
                           QStringLiteral("caches equal"), QStringLiteral("p50 save ms"), QStringLiteral("p99 save ms"),
                           QStringLiteral("server MB start"), QStringLiteral("server MB end")};
    // The values must stand in the order of the headings above; nothing ties the two lists
    // together but their position.
    const QStringList row{QString::number(clients), QString::number(seconds), QString::number(restarts),
                          QString::number(saves), QString::number(conflicts), QString::number(refused),
                          QString::number(unknown), QString::number(askedHeld), QString::number(askedNotHeld),
                          QString::number(notSaved), QString::number(created), QString::number(lost),
                          QString::number(doubled), QString::number(hidden), QString::number(twoHolders),
                          QStringLiteral("%1/%2").arg(cachesEqual).arg(clients), QString::number(p50Ms, 'f', 1),
                          QString::number(p99Ms, 'f', 1), QString::number(serverMbStart, 'f', 1),
                          QString::number(serverMbEnd, 'f', 1)};
    QString out = QStringLiteral("| ") + head.join(QStringLiteral(" | ")) + QStringLiteral(" |\n|");
    for (qsizetype i = 0; i < head.size(); ++i)
        out += QStringLiteral("---|");
    out += QStringLiteral("\n| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    if (!hostile.isEmpty())
        out += QStringLiteral("hostile traffic: ") + hostile + u'\n';
    // Prints at most 30 problems to keep the output readable; ok() goes by the whole list.
    for (const QString& p : problems.mid(0, 30))
        out += QStringLiteral("problem: ") + p + u'\n';
    return out;
}

// Runs one soak from the server's start to the verdict's figures. Failures of the server's own
// start or of a refused fault rule come out as exceptions from ServerProcess; what the clients did
// wrong is gathered in the result's problems.
SoakResult RunSoak(const SoakOptions& o)
{
    SoakResult result;
    result.oneUser = o.oneUser;
    result.clients = o.clients;
    result.seconds = o.seconds;

    ServerProcess::Options serverOptions;
    serverOptions.reports = o.reports;
    serverOptions.seed = o.seed;
    constexpr qint64 hostileBodyCap = 1024 * 1024; // far above any upload chunk
    // Room for eight of the largest bodies at once, and fewer threads than
    // the hostile side opens connections, so both bounds are met.
    constexpr qint64 hostileMemory = 8 * hostileBodyCap;
    constexpr int hostileConnections = 256;
    if (o.hostile)
        serverOptions.serveArgs << QStringLiteral("--max-body") << QString::number(hostileBodyCap) << QStringLiteral("--max-memory")
                                << QString::number(hostileMemory) << QStringLiteral("--max-connections")
                                << QString::number(hostileConnections);
    ServerProcess server(serverOptions);
    server.start();
    std::unique_ptr<HostileTraffic> hostile;
    if (o.hostile)
        hostile = std::make_unique<HostileTraffic>(server.port(), hostileBodyCap);
    result.serverMbStart = server.residentMb();

    // Must be read before the first client starts. The counts are the base for the comparison, and
    // the keys later tell old reports from new ones.
    QHash<qint32, int> before;
    for (const auto& r : fetchAll(server, o.reports))
        before.insert(r->Number, r->Transactions.Count());

    QTemporaryDir run;
    const QString go = run.filePath(QStringLiteral("go"));
    // Declared after the server and the run folder and so destroyed before them: if something
    // throws, the clients are killed while their folder and server still exist.
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 1; i <= o.clients; ++i) {
        const QString home = run.filePath(QStringLiteral("client%1").arg(i));
        QDir().mkpath(home);
        auto p = std::make_unique<QProcess>();
        // Kept in a file so that its end can be quoted if the client fails.
        p->setStandardErrorFile(home + QStringLiteral("/stderr.txt"));
        p->setStandardOutputFile(QProcess::nullDevice());
        // The seed differs by client and repeats from run to run: with seed 1, client 3 gets 1003.
        // Unless all act as one user, each client also has a user name of its own.
        QStringList args{QStringLiteral("work"), QStringLiteral("--server"), server.serverAddress(),
                         QStringLiteral("--user"), o.oneUser ? QStringLiteral("admin") : QStringLiteral("load%1").arg(i),
                         QStringLiteral("--home"), home, QStringLiteral("--reports"), QString::number(o.reports),
                         QStringLiteral("--seconds"), QString::number(o.seconds), QStringLiteral("--seed"),
                         QString::number(o.seed * 1000 + quint32(i)), QStringLiteral("--log"),
                         home + QStringLiteral("/log.txt"), QStringLiteral("--go"), go};
        if (o.oneUser)
            args << QStringLiteral("--one-user");
        p->start(clientExecutable(), args);
        clients.push_back(std::move(p));
    }

    // Every client works, then waits; the comparison starts when none saves any more.
    QElapsedTimer clock;
    clock.start();
    // One user's run meets a slow server and lost connections: now and then
    // one request of the save's road is held or dropped, before the server
    // carries it out or after (its answer lost).
    const QStringList faults{
        QStringLiteral("function=PutFile&kind=delay&arg=400&count=1"),
        QStringLiteral("function=GetFileSize&kind=delay&arg=400&count=1"),
        QStringLiteral("function=SaveProblemReport&kind=delay&arg=600&count=1"),
        QStringLiteral("function=SaveProblemReport&kind=delay&arg=600&count=1&when=after"),
        QStringLiteral("function=PutFile&kind=drop&count=1"),
        QStringLiteral("function=GetFileSize&kind=drop&count=1"),
        QStringLiteral("function=SaveProblemReport&kind=drop&count=1"),
        QStringLiteral("function=SaveProblemReport&kind=drop&count=1&when=after"),
    };
    // Starts from the run's seed, so the same options give the same sequence of faults.
    quint32 nextFault = o.seed;
    qint64 faultAt = 0;
    // The server killed as a crash or a power cut would, and started again
    // where its clients look for it.
    quint32 nextRestart = o.seed;
    // Gives the next wait in milliseconds, both ends included: from 20 to 40 seconds makes a span
    // of 20, a remainder of 0 to 20 and so 20000 to 40000. The arithmetic is unsigned, where
    // overflow simply wraps, and the upper bits are used because the low bits of such a generator
    // repeat quickly. A restartTo below restartFrom makes the span 0.
    const auto restartDelay = [&] {
        nextRestart = nextRestart * 1103515245u + 12345u;
        const int span = std::max(0, o.restartTo - o.restartFrom);
        return qint64(o.restartFrom + int((nextRestart >> 16) % quint32(span + 1))) * 1000;
    };
    // A negative time turns restarts off, which is what a restartFrom of 0 asks for.
    qint64 restartAt = o.restartFrom > 0 ? restartDelay() : -1;
    for (;;) {
        // No restart is begun once the working time is over, so the clients can finish their last
        // saves against a running server.
        if (restartAt >= 0 && clock.elapsed() >= restartAt && clock.elapsed() < qint64(o.seconds) * 1000) {
            // A server that ended by itself is a fault of its own; it is not
            // killed again, only started.
            if (!server.running())
                result.problems << QStringLiteral("the server ended by itself (exit code %1) before a planned restart")
                                       .arg(server.exitCode());
            else
                SignalProcess(server.pid(), SIGKILL);
            // The wait is needed after the kill: until QProcess has seen the end, running() stays
            // true and startOnSamePort() would return without starting anything.
            server.waitForExit(10000);
            server.startOnSamePort();
            ++result.restarts;
            // Counted from when the server is listening again, so a slow start does not eat into
            // the next interval.
            restartAt = clock.elapsed() + restartDelay();
        }
        // One fault about every 300 ms within the working time; the first comes at once, as
        // faultAt begins at 0.
        if (o.oneUser && clock.elapsed() >= faultAt && clock.elapsed() < qint64(o.seconds) * 1000) {
            nextFault = nextFault * 1103515245u + 12345u;
            server.injectFault(faults[qsizetype((nextFault >> 16) % quint32(faults.size()))]);
            faultAt = clock.elapsed() + 300;
        }
        int waiting = 0;
        for (int i = 1; i <= o.clients; ++i) {
            const bool done = lastLineIs(run.filePath(QStringLiteral("client%1/log.txt").arg(i)), "done");
            // A client that ended without writing "done" counts too, or a crashed one would hold
            // the loop until the time limit.
            waiting += done || clients[size_t(i - 1)]->state() == QProcess::NotRunning;
        }
        // Clients get 300 seconds beyond the working time to settle. After that the run goes on
        // without them, and the wait below kills those that still don't end.
        if (waiting == o.clients || clock.elapsed() > (qint64(o.seconds) + 300) * 1000)
            break;
        // The shorter pause in one user's run keeps the faults close to their 300 ms spacing.
        pauseMs(o.oneUser ? 50 : 200);
    }
    // Faults not yet fired would meet the final synchronisation.
    if (o.oneUser)
        server.clearFaults();
    // Ended before the "go" file appears, so the final synchronisation and the reading of the
    // reports run without it.
    if (hostile) {
        const HostileTraffic::Counts counts = hostile->stop();
        result.hostile = counts.summary();
        if (!counts.held())
            result.problems << QStringLiteral("hostile traffic got through: ") + result.hostile;
    }
    // Its existence is the signal, so nothing is written; the temporary QFile closes it at the end
    // of the statement.
    QFile(go).open(QIODevice::WriteOnly);
    for (auto& p : clients) {
        // Also false for a client that had already ended, for which the kill does nothing. One
        // that is really killed shows up below as not having exited normally.
        if (!p->waitForFinished(300000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    // Measures the process now running. After a restart that is not the one measured at the start,
    // so the two figures don't show one process growing.
    result.serverMbEnd = server.residentMb();

    std::vector<SoakCheck::Hold> holds;
    std::vector<SoakCheck::Save> saves;
    std::vector<SoakCheck::Save> unknown;
    QStringList unsaved;
    // Refusals and unknown outcomes are what one user's computers and a
    // server restart bring; elsewhere they are faults.
    const bool expected = o.oneUser || result.restarts > 0;
    std::vector<double> times;
    for (int i = 1; i <= o.clients; ++i) {
        const QString home = run.filePath(QStringLiteral("client%1").arg(i));
        const QProcess& p = *clients[size_t(i - 1)];
        // Exit code 3 is let through like 0; a differing cache is judged by the log's "final" line
        // instead.
        if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 3)) {
            QFile err(home + QStringLiteral("/stderr.txt"));
            err.open(QIODevice::ReadOnly);
            result.problems << QStringLiteral("client %1 ended with %2: %3")
                                   .arg(i)
                                   .arg(p.exitCode())
                                   .arg(QString::fromLocal8Bit(err.readAll().right(400)).trimmed());
        }
        // Made anew for each client, so a lost answer is matched with an unknown outcome from the
        // same log.
        QSet<QString> lostMarks;
        // Fields are read with value(), which gives an empty string for a missing one, so a line
        // cut short by a kill can't lead past the end of the list.
        for (const QStringList& f : readLog(home + QStringLiteral("/log.txt"))) {
            const QString& kind = f.value(0);
            if (kind == u"hold") {
                holds.push_back({f.value(1).toInt(), f.value(2).toLongLong(), f.value(3).toLongLong(), i});
            } else if (kind == u"saved") {
                ++result.saves;
                // A save found by asking took the wait for the server too.
                if (f.value(5) != u"asked")
                    times.push_back(f.value(2).toDouble());
                saves.push_back({f.value(1).toInt(), f.value(3), f.value(4)});
                // The reports made by "init" are taken to be numbered from 1 to o.reports, so with
                // 25 of them a save of number 26 counts as a new report.
                result.created += f.value(1).toInt() > o.reports;
            } else if (kind == u"conflict") {
                ++result.conflicts;
            } else if (kind == u"refused" || kind == u"notsaved") {
                // The mark is the last field in both kinds of line, and goes to Compare(), which
                // counts it as hidden if a report holds it after all.
                ++(kind == u"refused" ? result.refused : result.notSaved);
                // Known not stored: its line must be nowhere.
                unsaved << f.last();
                if (!expected)
                    result.problems << QStringLiteral("client %1: a save of report %2 was %3: %4")
                                           .arg(i)
                                           .arg(f.value(1), kind == u"refused" ? QStringLiteral("refused") : QStringLiteral("not stored"),
                                                f.value(2));
            } else if (kind == u"lost" || kind == u"unknown") {
                // One unknown once: a lost answer the client could not ask about ends as unknown.
                if (kind == u"lost")
                    lostMarks << f.value(2);
                // A "lost" line followed by an "unknown" one with the same mark adds one, and an
                // "unknown" line alone adds one as well. This relies on the log naming the lost
                // answer first.
                if (kind == u"lost" || !lostMarks.contains(f.value(2)))
                    ++result.unknown;
                // One the client could not ask about is settled by what the server holds at the end.
                if (kind == u"unknown")
                    unknown.push_back({f.value(1).toInt(), {}, f.value(2)});
                if (!expected)
                    result.problems << QStringLiteral("client %1: the answer of a save of report %2 was lost").arg(i).arg(f.value(1));
            } else if (kind == u"asked") {
                ++(f.value(2) == u"held" ? result.askedHeld : result.askedNotHeld);
            } else if (kind == u"lockerror") {
                result.problems << QStringLiteral("client %1: %2 on report %3").arg(i).arg(kind, f.value(1));
            } else if (kind == u"final") {
                // A client that never wrote this line adds no problem here, but cachesEqual then
                // falls short of the number of clients and ok() is false.
                if (f.value(1) == u"equal")
                    ++result.cachesEqual;
                else
                    result.problems << QStringLiteral("client %1: its cache differs from the server: %2").arg(i).arg(f.value(2));
            }
        }
    }
    result.twoHolders = SoakCheck::TwoHolders(holds);
    // The reports are read again now that the clients have ended, so no save can change them
    // during the comparison.
    const SoakCheck::Tally tally = SoakCheck::Compare(before, saves, fetchAll(server, o.reports), unsaved, unknown);
    // Saves the clients could not ask about are settled here by what the server holds, and join
    // those the clients asked about themselves.
    result.askedHeld += tally.unknownHeld;
    result.askedNotHeld += tally.unknownNotHeld;
    result.lost = tally.lost;
    result.doubled = tally.doubled;
    result.hidden = tally.hidden;
    result.problems << tally.problems;
    if (result.twoHolders > 0)
        result.problems << QStringLiteral("%1 holds of a lock overlapped another client's").arg(result.twoHolders);
    // The times come from saves answered directly; with none, both figures are 0.
    result.p50Ms = percentile(times, 0.50);
    result.p99Ms = percentile(times, 0.99);
    return result;
}
