// A client of the server without windows, built from the program's own
// libraries, for the multi-client test, the soak run and the crash tests.
//
//   vt-load-client MODE --server ADDRESS --user NAME --home DIR [options]
//
//   work     opens the project, then for --seconds locks, loads, changes and
//            saves random reports among the first --reports (a refused save
//            unlocks its report), synchronising now and then as the timed
//            update does; then waits for the --go file, synchronises and
//            compares its cache with the server
//   sync     opens the project (its cached database checked, and made or
//            remade) and synchronises it; compares its cache with the server
//   compact  opens the project, then compacts its cached database over and over
//
// Options: --project SUBDIR (DEMO), --reports N (50), --seconds S (10),
// --seed N, --log FILE (default standard output), --go FILE, --status (print
// every status text), --one-user (one of one user's several computers: the
// record lock lets each of them in, so saves go through the report window's
// own save, which tells whether each was stored; a round makes a new report
// now and then, and a save not stored is saved again as a user would). A
// refused connection or a lost answer (the server restarted) is waited out
// and the work goes on. Exit codes: 0 done (and the cache equals the
// server's), 3 the cache differs, 2 an error.
//
// The log has one tab-separated line per event:
//   hold N T0 T1       the lock of report N was held from T0 to at least T1
//                      (steady clock, ns, comparable between processes)
//   saved N MS TEXT MARK [asked]   a save answered with the transaction TEXT
//                      after MS; "asked": its answer was lost, and the server,
//                      asked, holds it under TEXT
//   refused N [REPLY] MARK   a save the server refused
//   lost N MARK        a save whose answer was lost: its outcome is unknown
//                      until the server is asked, which the next line tells
//   asked N held|notheld MARK   what the server, asked, holds of it
//   unknown N MARK     a save whose outcome stayed unknown: its answer lost
//                      and the server not asked (it did not come back, or
//                      the report window's save gave up)
//   notsaved N MARK    a save known not stored, given up
//                      (--one-user: told to the user; N is 0 for a new report)
//   conflict N         the lock was held by someone else
//   done               the work is over
//   final equal|differ DETAIL
//   integrity TEXT

#include "cache/clsProjectDB.h"
#include "core/DateTime.h"
#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/INIT.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/Interface.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/clsWebInterface.h"
#include "ui/report/rules/ReportSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>

namespace {

struct Options {
    QString mode;
    QString server;
    QString user;
    QString home;
    QString project = QStringLiteral("DEMO");
    int reports = 50;
    int seconds = 10;
    quint32 seed = 1;
    QString log;
    QString go;
    bool status = false;
    bool oneUser = false;
};

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Log {
public:
    explicit Log(const QString& path)
    {
        if (path.isEmpty()) {
            m_file.open(stdout, QIODevice::WriteOnly);
        } else {
            m_file.setFileName(path);
            m_file.open(QIODevice::WriteOnly | QIODevice::Append);
        }
    }
    void line(const QStringList& fields)
    {
        m_file.write((fields.join(u'\t') + u'\n').toUtf8());
        m_file.flush();
    }

private:
    QFile m_file;
};

// Questions take their default answers; status texts are printed when asked for.
class ConsolePrompt : public UserPrompt {
public:
    bool print = false;
    void statusText(const QString& text) override
    {
        if (print && !text.isEmpty()) {
            std::printf("status\t%s\n", qPrintable(text));
            std::fflush(stdout);
        }
    }
};

bool noAnswer(qint32 number)
{
    // No reply, a refused connection, a size check that failed, a time-out:
    // the server may or may not have carried the request out; the report
    // window stays open and the user tries again.
    return number == ProgramErrorNumbers::UploadSize || number == ProgramErrorNumbers::NoReply
           || number == InetTransfer::ErrTransferFailed || number == InetTransfer::ErrRequestTimedOut;
}

// Waits until the server answers again (it was restarted, say): false when
// it does not within a minute.
bool waitForServer()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            Interface::MakeVantrelObjectInterface()->VanthostVersion();
            return true;
        } catch (const VanError& e) {
            if (!noAnswer(e.Number))
                throw;
        }
        if (waited.elapsed() > 60000)
            return false;
        pause(200);
    }
}

// Runs a step that may be done again, again after a lost connection, once
// the server answers.
template <typename Step>
void reconnecting(Step step)
{
    for (;;) {
        try {
            step();
            return;
        } catch (const VanError& e) {
            if (!noAnswer(e.Number) || !waitForServer())
                throw;
        }
    }
}

class Client {
public:
    explicit Client(const Options& o) : m_o(o), m_log(o.log), m_rng(o.seed) {}

    void open()
    {
        ProgramSettings& g = Settings();
        g.gstrProgramDirectory = m_o.home;
        g.gstrDatabaseHome = Paths::Join(m_o.home, QStringLiteral("VANTRELDB"));
        QDir().mkpath(g.gstrDatabaseHome);
        INIT::ReadVantermIni();
        g.gstrHttp = QStringLiteral("http://");
        g.gstrServerAddress = m_o.server;
        g.gstrUserName = m_o.user;
        g.gstrLoginRequired = QStringLiteral("no");
        RunState().gstrConnectionState = ConnectionStates::Connected;
        KELD::InstallLinkServices();

        reconnecting([&] {
            ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
            KEY::Get_System_Configuration_32(Paths::Resolve(g.gstrDatabaseHome, KEY::SystemConfigurationFileName()));
            m_project = CONFIG::GetProjectConfiguration(m_o.project);
            KELD::PrepareCacheDb(m_project->MdbPathname(), *m_project);
        });
        synchronise();
    }

    void synchronise()
    {
        reconnecting([&] { ManageCache::UpdateMdbFile(m_project->DbFilenameMdb(), *m_project); });
    }

    void work()
    {
        QElapsedTimer clock;
        clock.start();
        int saves = 0;
        std::uniform_int_distribution<int> pick(1, m_o.reports);
        std::uniform_int_distribution<int> newOne(1, 4);
        while (clock.elapsed() < qint64(m_o.seconds) * 1000) {
            const bool saved = !m_o.oneUser          ? workOn(pick(m_rng))
                               : newOne(m_rng) == 1 ? deskRound(0)
                                                    : deskRound(pick(m_rng));
            if (saved && ++saves % 25 == 0) {
                try {
                    synchronise();
                } catch (const VanError& e) {
                    // Under the one-user run's faults, or a server gone
                    // longer than waited for, a cut update is done again later.
                    if (!m_o.oneUser && !noAnswer(e.Number))
                        throw;
                }
            }
        }
        m_log.line({QStringLiteral("done")});
    }

    void compactForever()
    {
        for (;;) {
            std::printf("compacting\n");
            std::fflush(stdout);
            clsProjectDB().CompactDatabase(m_project->Subdir());
        }
    }

    void waitFor(const QString& file)
    {
        while (!file.isEmpty() && !QFileInfo::exists(file))
            pause(50);
    }

    // True when the cache equals the server: the same last number, the same
    // checksum for every report, and the same users table checksum.
    bool compare()
    {
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
        const qint32 last = Interface::GetLastQxNumber(m_project->Subdir(), server);
        const QString remote = last > 0 ? server->GetChecksums(m_project->Subdir(), 1, 1, last) : QString();
        clsProjectDB db;
        db.OpenDb(m_project->MdbPathname(), dbReadShared);
        const QString local = last > 0 ? db.GetGroupChecksums(1, 1, last) : QString();
        const qint32 localLast = db.LastQxNumber();
        QString integrity;
        {
            QSqlQuery q = db.DoQuery(QStringLiteral("PRAGMA integrity_check"));
            while (q.next())
                integrity += (integrity.isEmpty() ? QString() : QStringLiteral("; ")) + q.value(0).toString();
        }
        db.CloseDb();
        QStringList differ;
        if (localLast != last)
            differ << QStringLiteral("last %1 (server %2)").arg(localLast).arg(last);
        for (qint32 n = 1; n <= last; ++n)
            if (local.mid((n - 1) * 4, 4) != remote.mid((n - 1) * 4, 4))
                differ << QString::number(n);
        m_log.line({QStringLiteral("integrity"), integrity});
        const bool equal = differ.isEmpty() && integrity == QLatin1String("ok");
        m_log.line({QStringLiteral("final"), equal ? QStringLiteral("equal") : QStringLiteral("differ"),
                    differ.mid(0, 20).join(u' ')});
        return equal;
    }

private:
    // One round of one user's computer on a report (0: a new one) through
    // the report window's save: true when it was told the save is stored.
    bool deskRound(qint32 number)
    {
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
        const QString lockName = m_project->Subdir() + u'\\' + QString::number(number);
        const auto unlockQuietly = [&] {
            try {
                if (number)
                    server->UnlockDbFile(lockName);
            } catch (const VanError&) {
            }
        };
        ReportSave::Edit edit;
        std::shared_ptr<clsProblemReport> report;
        const QString mark = QStringLiteral("%1-%2-%3").arg(m_o.user).arg(m_o.seed).arg(++m_sequence);
        if (number) {
            // A request the server's faults cut here starts nothing: the
            // user starts the action again.
            try {
                const QString lock = server->LockDbFile(lockName, m_o.user);
                if (lock != QLatin1String("success")) {
                    m_log.line({QStringLiteral("lockerror"), QString::number(number), lock});
                    return false;
                }
                report = Interface::GetProblemReportFromServer(number, *m_project);
            } catch (const VanError&) {
                unlockQuietly();
                waitForServer();
                return false;
            }
            edit.Mode = 10;
            edit.CurrentQxNumber = number;
            edit.LoadedTransactions = report->Transactions.Count();
            edit.LoadedModDate = report->ModDate;
            edit.LoadedDetails = report->Details;
            report->Details += QStringLiteral("\r\n") + mark;
        } else {
            report = std::make_shared<clsProblemReport>();
            edit.Mode = 1;
            report->Title = QStringLiteral("New ") + mark;
            report->Details = mark;
            report->Originator = m_o.user;
            report->Priority = 1;
            report->Status = 1;
            report->OrigDate = DateTime::Now();
        }
        QElapsedTimer took;
        took.start();
        const auto saved = [&](const clsProblemReport& sent, bool asked = false) {
            const QString transaction = sent.Transactions.Item(sent.Transactions.Count())->Text();
            QStringList line{QStringLiteral("saved"), QString::number(sent.Number),
                             QString::number(double(took.nsecsElapsed()) / 1e6, 'f', 2), transaction, mark};
            if (asked)
                line << QStringLiteral("asked");
            m_log.line(line);
            return true;
        };
        const auto asked = [&](bool held) {
            m_log.line({QStringLiteral("asked"), QString::number(number),
                        held ? QStringLiteral("held") : QStringLiteral("notheld"), mark});
        };
        const auto notSaved = [&](const QString& kind) {
            m_log.line({kind, QString::number(number), mark});
            return false;
        };
        // Save pressed again while the save is not told as stored, as a user does.
        ReportSave::Unanswered unanswered;
        for (int attempt = 1; attempt <= 6; ++attempt) {
            ReportSave save(*m_project, edit, unanswered);
            bool pendingBefore = unanswered.Pending;
            try {
                if (unanswered.Pending) {
                    const std::shared_ptr<clsProblemReport> earlier = unanswered.Report;
                    const ReportSave::Result look = save.LookForUnansweredSave().Kind;
                    if (look == ReportSave::Result::Saved) {
                        asked(true);
                        return saved(*earlier, true);
                    }
                    if (look == ReportSave::Result::NotFound)
                        asked(false);
                }
                pendingBefore = unanswered.Pending;
                const auto sent = report->Copy();
                const auto lostAnswer = qScopeGuard([&] {
                    // Its outcome is unknown until the server is asked, at the next try.
                    if (!pendingBefore && unanswered.Pending)
                        m_log.line({QStringLiteral("lost"), QString::number(number), mark});
                });
                const ReportSave::Outcome outcome = save.Save(sent);
                switch (outcome.Kind) {
                case ReportSave::Result::Saved:
                    return saved(*sent);
                case ReportSave::Result::Refused:
                    // The window gives the record lock back.
                    unlockQuietly();
                    return notSaved(QStringLiteral("refused"));
                case ReportSave::Result::AnsweredBefore:
                    // An earlier save's answer: the window gives the record lock back.
                    unlockQuietly();
                    return notSaved(QStringLiteral("refused"));
                case ReportSave::Result::StoredAnother:
                    // The report's lock went with that commit.
                    if (number)
                        return notSaved(QStringLiteral("notsaved"));
                    break;
                default:
                    break;
                }
            } catch (const VanError&) {
                // Told as not answered, or as an error: the edit goes on.
            }
            pause(100);
            // A server that went away is waited for, as a user waits before
            // pressing Save again.
            waitForServer();
        }
        unlockQuietly();
        return notSaved(unanswered.Pending ? QStringLiteral("unknown") : QStringLiteral("notsaved"));
    }

    // One round on a report: true when a save was answered "success", or
    // was found stored after its answer was lost.
    bool workOn(qint32 number)
    {
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
        const QString lockName = m_project->Subdir() + u'\\' + QString::number(number);
        QString lock;
        try {
            lock = server->LockDbFile(lockName, m_o.user);
        } catch (const VanError& e) {
            if (!noAnswer(e.Number))
                throw;
            // Granted, perhaps, with its answer lost: given back once the
            // server answers, unless someone else holds it.
            reconnecting([&] { server->GiveBackOwnLock(lockName); });
            return false;
        }
        if (lock != QLatin1String("success")) {
            if (!ServerReplyForms::IsError(lock))
                m_log.line({QStringLiteral("conflict"), QString::number(number)});
            else
                m_log.line({QStringLiteral("lockerror"), QString::number(number), lock});
            return false;
        }
        const qint64 held = steadyNs();
        const auto logHold = [&](qint64 until) {
            m_log.line({QStringLiteral("hold"), QString::number(number), QString::number(held), QString::number(until)});
        };
        const auto unlock = [&] { reconnecting([&] { server->UnlockDbFile(lockName); }); };

        // Load and change: a line of its own in the details, so every save
        // can be found again in what the server holds.
        std::shared_ptr<clsProblemReport> report;
        try {
            report = Interface::GetProblemReportFromServer(number, *m_project);
        } catch (const VanError& e) {
            if (!noAnswer(e.Number))
                throw;
            logHold(steadyNs());
            unlock();
            return false;
        }
        const qint32 loaded = report->Transactions.Count();
        const QString mark = QStringLiteral("%1-%2").arg(m_o.user).arg(++m_sequence);
        report->Details += QStringLiteral("\r\n") + mark;
        const QString uploadName = m_project->Subdir() + u'\\' + QString::number(number) + QStringLiteral(".qxx");
        const QString local = Paths::Resolve(Settings().gstrDatabaseHome, uploadName);
        QXFILE::WriteQxFileXML(local, *report);

        // Save: the upload and the save request, again while the save is
        // known not stored. One whose answer was lost is unknown until the
        // server is asked.
        QString reply;
        bool asked = false;
        QElapsedTimer took;
        took.start();
        const qint64 released = steadyNs(); // the save frees the lock on the server
        for (int attempt = 1;; ++attempt) {
            bool saveSent = false;
            try {
                Interface::UploadDbFile(uploadName, server, Interface::UploadTarget::Whole,
                                        Interface::ChangedMeanwhile::OwnRequestFile());
                try {
                    reply = server->SaveProblemReport(uploadName, m_o.user, 10);
                } catch (const VanError&) {
                    saveSent = InetComm::Inet().LastRequestSent();
                    throw;
                }
                break;
            } catch (const VanError& e) {
                const bool connectionLost = noAnswer(e.Number);
                const bool answers = !connectionLost || waitForServer();
                if (saveSent && answers) {
                    m_log.line({QStringLiteral("lost"), QString::number(number), mark});
                    if (const auto transaction = heldOnTheServer(number, loaded, mark)) {
                        m_log.line({QStringLiteral("asked"), QString::number(number), QStringLiteral("held"), mark});
                        reply = *transaction;
                        asked = true;
                        break;
                    }
                    m_log.line({QStringLiteral("asked"), QString::number(number), QStringLiteral("notheld"), mark});
                }
                if (!connectionLost || !answers || attempt == 5) {
                    logHold(released);
                    if (saveSent && !answers)
                        m_log.line({QStringLiteral("unknown"), QString::number(number), mark});
                    else
                        m_log.line({QStringLiteral("notsaved"), QString::number(number), mark});
                    QFile::remove(local);
                    if (answers)
                        unlock();
                    return false;
                }
                pause(200);
            }
        }
        const double ms = double(took.nsecsElapsed()) / 1e6;
        QFile::remove(local);
        logHold(released);
        if (ServerReplyForms::IsError(reply) || reply.isEmpty()) {
            m_log.line({QStringLiteral("refused"), QString::number(number), reply, mark});
            unlock();
            return false;
        }
        QStringList saved{QStringLiteral("saved"), QString::number(number), QString::number(ms, 'f', 2), reply, mark};
        if (asked)
            saved << QStringLiteral("asked");
        m_log.line(saved);

        // The report as the server confirmed it goes into the cache when its
        // database is free.
        auto t = std::make_shared<clsTransaction>();
        t->setText(reply + u';');
        report->Number = t->QxNumber.toInt();
        report->Transactions.Add(t);
        report->ModDate = t->DateTime;
        const QString path = m_project->MdbPathname();
        if (Mutex::MutexTryLock(path)) {
            Mutex::MutexGuard guard(path);
            clsProjectDB db;
            db.OpenDb(path, dbReadWriteExclusive);
            db.UpdateProblemReport(*report, *m_project);
            db.AddToUsersTable(m_o.user);
            db.CloseDb();
        }
        return true;
    }

    // Whether the server holds the save that added the line mark to a report
    // loaded with that many transactions: its transaction (the first after
    // those loaded that is this user's: the lock kept others out), or none.
    std::optional<QString> heldOnTheServer(qint32 number, qint32 loaded, const QString& mark)
    {
        std::shared_ptr<clsProblemReport> report;
        reconnecting([&] { report = Interface::GetProblemReportFromServer(number, *m_project); });
        if (!report->Details.split(QStringLiteral("\r\n")).contains(mark))
            return std::nullopt;
        for (qint32 i = loaded + 1; i <= report->Transactions.Count(); ++i) {
            const auto& t = report->Transactions.Item(i);
            if (UTIL::TrimBlanks(t->Modifier).compare(m_o.user, Qt::CaseInsensitive) == 0)
                return t->Text();
        }
        return std::nullopt;
    }

    Options m_o;
    Log m_log;
    std::mt19937 m_rng;
    std::shared_ptr<clsProjectConfiguration> m_project;
    int m_sequence = 0;
};

int usage()
{
    std::fputs("usage: vt-load-client work|sync|compact --server ADDRESS --user NAME --home DIR\n"
               "       [--project SUBDIR] [--reports N] [--seconds S] [--seed N] [--log FILE] [--go FILE] [--status]\n"
               "       [--one-user]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    Options o;
    o.mode = args.takeFirst();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--status")) {
            o.status = true;
            continue;
        }
        if (a == QLatin1String("--one-user")) {
            o.oneUser = true;
            continue;
        }
        ++i;
        if (a == QLatin1String("--server"))
            o.server = value;
        else if (a == QLatin1String("--user"))
            o.user = value;
        else if (a == QLatin1String("--home"))
            o.home = value;
        else if (a == QLatin1String("--project"))
            o.project = value;
        else if (a == QLatin1String("--reports"))
            o.reports = value.toInt();
        else if (a == QLatin1String("--seconds"))
            o.seconds = value.toInt();
        else if (a == QLatin1String("--seed"))
            o.seed = value.toUInt();
        else if (a == QLatin1String("--log"))
            o.log = value;
        else if (a == QLatin1String("--go"))
            o.go = value;
        else
            return usage();
    }
    if (o.server.isEmpty() || o.user.isEmpty() || o.home.isEmpty() || o.reports < 1)
        return usage();

    ConsolePrompt prompt;
    prompt.print = o.status;
    UserPrompt::install(&prompt);
    try {
        Client client(o);
        client.open();
        if (o.mode == QLatin1String("work")) {
            client.work();
            client.waitFor(o.go);
            client.synchronise();
            return client.compare() ? 0 : 3;
        }
        if (o.mode == QLatin1String("sync"))
            return client.compare() ? 0 : 3;
        if (o.mode == QLatin1String("compact"))
            client.compactForever();
        return usage();
    } catch (const VanError& e) {
        std::fprintf(stderr, "vt-load-client: error %d in %s: %s\n", int(e.Number), qPrintable(e.Source),
                     qPrintable(e.Description));
        return 2;
    }
}
