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
// now and then, and a save not stored is saved again as a user would). Exit codes: 0 done (and the cache equals the server's),
// 3 the cache differs, 2 an error.
//
// The log has one tab-separated line per event:
//   hold N T0 T1       the lock of report N was held from T0 to at least T1
//                      (steady clock, ns, comparable between processes)
//   saved N MS TEXT MARK   a save answered with the transaction TEXT after MS
//   refused N REPLY    a save the server refused
//   unknown N MARK     a save whose outcome stayed unknown after retries
//   notsaved N MARK    a save the user was told was not stored (--one-user;
//                      N is 0 for a new report)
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
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"
#include "model/system/KEY.h"
#include "startup/INIT.h"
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
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <memory>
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

bool isUnknownOutcome(qint32 number)
{
    // No reply, a size check that failed, a time-out: the server may or may
    // not have the save; the report window stays open and the user saves again.
    return number == ProgramErrorNumbers::UploadSize || number == ProgramErrorNumbers::NoReply
           || number == InetTransfer::ErrTransferFailed || number == InetTransfer::ErrRequestTimedOut;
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

        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(Paths::Resolve(g.gstrDatabaseHome, KEY::SystemConfigurationFileName()));
        m_project = CONFIG::GetProjectConfiguration(m_o.project);
        KELD::PrepareCacheDb(m_project->MdbPathname(), *m_project);
        synchronise();
    }

    void synchronise() { ManageCache::UpdateMdbFile(m_project->DbFilenameMdb(), *m_project); }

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
                } catch (const VanError&) {
                    // Under the one-user run's faults a cut update is done again later.
                    if (!m_o.oneUser)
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
        const auto saved = [&](const clsProblemReport& sent) {
            const QString transaction = sent.Transactions.Item(sent.Transactions.Count())->Text();
            m_log.line({QStringLiteral("saved"), QString::number(sent.Number),
                        QString::number(double(took.nsecsElapsed()) / 1e6, 'f', 2), transaction, mark});
            return true;
        };
        const auto notSaved = [&](const QString& kind) {
            m_log.line({kind, QString::number(number), mark});
            return false;
        };
        // Save pressed again while the save is not told as stored, as a user does.
        ReportSave::Unanswered unanswered;
        for (int attempt = 1; attempt <= 6; ++attempt) {
            ReportSave save(*m_project, edit, unanswered);
            try {
                if (unanswered.Pending) {
                    const std::shared_ptr<clsProblemReport> earlier = unanswered.Report;
                    if (save.LookForUnansweredSave().Kind == ReportSave::Result::Saved)
                        return saved(*earlier);
                }
                const auto sent = report->Copy();
                const ReportSave::Outcome outcome = save.Save(sent);
                switch (outcome.Kind) {
                case ReportSave::Result::Saved:
                    return saved(*sent);
                case ReportSave::Result::Refused:
                    // The window gives the record lock back.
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
        }
        unlockQuietly();
        return notSaved(unanswered.Pending ? QStringLiteral("unknown") : QStringLiteral("notsaved"));
    }

    // One round on a report: true when a save was answered "success".
    bool workOn(qint32 number)
    {
        WebInterfacePtr server = Interface::MakeVantrelObjectInterface();
        const QString lockName = m_project->Subdir() + u'\\' + QString::number(number);
        const QString lock = server->LockDbFile(lockName, m_o.user);
        if (lock != QLatin1String("success")) {
            if (!ServerReplyForms::IsError(lock))
                m_log.line({QStringLiteral("conflict"), QString::number(number)});
            else
                m_log.line({QStringLiteral("lockerror"), QString::number(number), lock});
            return false;
        }
        const qint64 held = steadyNs();

        // Load and change: a line of its own in the details, so every save
        // can be found again in what the server holds.
        auto report = Interface::GetProblemReportFromServer(number, *m_project);
        const QString mark = QStringLiteral("%1-%2").arg(m_o.user).arg(++m_sequence);
        report->Details += QStringLiteral("\r\n") + mark;
        const QString uploadName = m_project->Subdir() + u'\\' + QString::number(number) + QStringLiteral(".qxx");
        const QString local = Paths::Resolve(Settings().gstrDatabaseHome, uploadName);
        QXFILE::WriteQxFileXML(local, *report);

        // Save: the upload and the save request, again with the same upload
        // while the outcome is unknown.
        QString reply;
        QElapsedTimer took;
        took.start();
        const qint64 released = steadyNs(); // the save frees the lock on the server
        for (int attempt = 1;; ++attempt) {
            try {
                Interface::UploadDbFile(uploadName, server);
                reply = server->SaveProblemReport(uploadName, m_o.user, 10);
                break;
            } catch (const VanError& e) {
                if (!isUnknownOutcome(e.Number) || attempt == 5) {
                    m_log.line({QStringLiteral("hold"), QString::number(number), QString::number(held), QString::number(released)});
                    m_log.line({QStringLiteral("unknown"), QString::number(number), mark});
                    QFile::remove(local);
                    return false;
                }
                pause(200);
            }
        }
        const double ms = double(took.nsecsElapsed()) / 1e6;
        QFile::remove(local);
        m_log.line({QStringLiteral("hold"), QString::number(number), QString::number(held), QString::number(released)});
        if (ServerReplyForms::IsError(reply) || reply.isEmpty()) {
            m_log.line({QStringLiteral("refused"), QString::number(number), reply});
            server->UnlockDbFile(lockName);
            return false;
        }
        m_log.line({QStringLiteral("saved"), QString::number(number), QString::number(ms, 'f', 2), reply, mark});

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
