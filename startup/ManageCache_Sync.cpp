#include "startup/ManageCache.h"

#include "cache/CachedAttachments.h"
#include "cache/DbErr.h"
#include "cache/DbTransaction.h"
#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/QXFILE.h"
#include "startup/ClientSubs_Status.h"
#include "startup/INIT.h"
#include "startup/IdleTimer.h"
#include "startup/InetComm.h"
#include "startup/Interface.h"
#include "startup/OwedUnlocks.h"
#include "startup/OwedUploads.h"
#include "startup/ProgramEnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// The files a synchronisation removes with a report it writes again or
// deletes spare the kept copies of its attachments still owed to the
// server: they are sent from there. Where the store of owed work cannot be
// read, none is taken for a file that is not owed: all stay.
std::function<bool(qint32, const QString&)> owedCopies(const QString& subdir)
{
    return [subdir, owed = std::optional<QSet<QString>>(), known = true](qint32 number, const QString& file) mutable {
        if (!owed && known) {
            try {
                owed = OwedUploads::OwedNames();
            } catch (const VanError&) {
                known = false; // logged
            }
        }
        return !known
            || owed->contains(
                (subdir + QStringLiteral("\\Attachments\\") + QString::number(number) + u'\\' + file).toCaseFolded());
    };
}

// Reports a synchronisation left out that the user has been told of, per
// cached database: each is told once, not at every synchronisation, until it
// has been written.
QHash<QString, QSet<qint32>>& toldLeftOut()
{
    static QHash<QString, QSet<qint32>> told;
    return told;
}
const bool registered = ProgramState::AddReset([] { toldLeftOut().clear(); });

QString toldKey(const clsProjectConfiguration& project)
{
    return project.MdbPathname().toLower();
}

// Tells the user of the reports left out that have not been told of yet.
void tellLeftOut(const clsProjectConfiguration& project, const QList<qint32>& leftOut)
{
    QSet<qint32>& told = toldLeftOut()[toldKey(project)];
    QList<qint32> news;
    for (const qint32 n : leftOut)
        if (!told.contains(n) && !news.contains(n))
            news << n;
    if (news.isEmpty())
        return;
    std::sort(news.begin(), news.end());
    for (const qint32 n : news)
        told.insert(n);
    UserPrompt::current().msgBox(Local::ResolveLocString(7240, {QStringLiteral("$ProjectName"), project.Name,
                                                                QStringLiteral("$QxNumbers"), ManageCache::NumberRuns(news)}),
                                 Vb::vbOKOnly | Vb::vbExclamation, Local::ResolveLocString(7241));
}

void takeLock(Mutex::MutexGuard& guard, const QString& name)
{
    Mutex::MutexLock(name);
    guard.adopt(name);
}

// Lets window events run; true when the user asked the synchronisation to
// stop. Within a long comparison the events run every few milliseconds, which
// keeps the windows as responsive as running them at every report, at a
// fraction of the cost.
bool stopRequested(bool always = false)
{
    static QElapsedTimer lastRun;
    if (always || !lastRun.isValid() || lastRun.elapsed() >= 10) {
        QCoreApplication::processEvents();
        // Run from a command or the timer, the synchronisation is inside a
        // window event: what its requests leave to be freed later (each
        // finished reply) would wait for that event to end, and a fill of the
        // whole cache would hold every reply of it until then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lastRun.start();
    }
    return RunState().gblnStopUpdate;
}

bool isQuietEnd(qint32 number)
{
    return number == ProgramErrorNumbers::ChecksumLength || number == InetComm::ErrInetInUse
           || number == Mutex::ErrLockTaken;
}

QString groupText(const QString& text, qint32 group)
{
    return text.mid(qsizetype(group) * 4, 4);
}

// One synchronisation: the state it holds, given back on every way out.
class Synchronisation {
public:
    explicit Synchronisation(const clsProjectConfiguration& project) : m_project(project), m_path(project.MdbPathname()) {}

    void run()
    {
        updateDesign();
        if (stopRequested(true))
            return;

        m_inet.take(InetComm::Reservation::Ask::OrRaise);
        m_server = Interface::MakeVantrelObjectInterface();
        const qint32 last = Interface::GetLastQxNumber(m_project.Subdir(), m_server);
        if (last == 0) {
            // Nothing to compare against: a server that answers 0 for a
            // project the cache holds reports of may be wrong or broken, and
            // the cache may hold the last copy of them.
            m_inet.release();
            return;
        }
        const auto [size, groups] = ManageCache::GroupLayoutFor(last);

        ClientSubs::StatusBarMessage(Local::ResolveLocString(7218));
        m_db.OpenDb(m_path, dbReadWriteExclusive);
        // A last number below the cache's would delete the reports above it:
        // a cut answer must not do that, so it is asked once more and only a
        // second answer that agrees is taken.
        if (last < m_db.LastQxNumber() && Interface::GetLastQxNumber(m_project.Subdir(), m_server) != last) {
            m_db.CloseDb();
            m_inet.release();
            return;
        }
        const QString local = m_db.GetGroupChecksums(1, size, groups);
        const QString remote = m_server->GetChecksums(m_project.Subdir(), 1, size, groups);
        m_inet.release();

        for (qint32 g = 0; g < groups; ++g) {
            IDLE().glngIdleSeconds = 0;
            if (stopRequested())
                return;
            if (groupText(local, g) == groupText(remote, g))
                continue;
            if (!compareGroup(g * size + 1, size))
                return;
        }
        if (!m_batch.isEmpty())
            sendBatch();
        deleteOutside(last);
    }

    // The reports left out so far.
    const QList<qint32>& leftOut() const { return m_leftOut; }

private:
    void updateDesign()
    {
        const QString key = m_project.DbFilenameCfg().toLower();
        if (INIT::GetCustomFieldsVersion(key) == m_project.CustomFieldsVersion)
            return;
        ClientSubs::StatusBarMessage(Local::ResolveLocString(7220));
        takeLock(m_lock, m_path);
        clsProjectDB().UpdateDatabaseDesign(m_project);
        INIT::SetCustomFieldsVersion(key, m_project.CustomFieldsVersion);
        INIT::WriteSettings();
        m_lock.release();
    }

    // The reports of one group whose checksums differ; false when stopped.
    bool compareGroup(qint32 first, qint32 size)
    {
        const QString local = m_db.GetGroupChecksums(first, 1, size);
        m_inet.take(InetComm::Reservation::Ask::OrRaise);
        const QString remote = m_server->GetChecksums(m_project.Subdir(), first, 1, size);
        m_inet.release();
        for (qint32 k = 0; k < size; ++k) {
            if (stopRequested())
                return false;
            if (groupText(local, k) == groupText(remote, k))
                continue;
            if (groupText(remote, k) == u"0000") {
                takeLock(m_lock, m_path);
                deleteReport(first + k);
                m_lock.release();
            } else {
                m_batch.Add(first + k);
                if (m_batch.Count() == ManageCache::BatchSize)
                    sendBatch();
            }
        }
        return true;
    }

    void sendBatch()
    {
        for (const qint32 n : ManageCache::UpdateProblemSet(m_batch, m_project, m_server, &m_db, &folders()))
            m_leftOut << n;
        m_batch.Clear();
    }

    // Local reports the server cannot have: numbered above its last one, or
    // not above 0 (a number no report is given). Only the rows the cache
    // holds are gone through, so a row far above the last costs one step,
    // not one per number below it; the user's Stop and the program's end
    // end the pass.
    void deleteOutside(qint32 last)
    {
        takeLock(m_lock, m_path);
        for (const qint32 n : m_db.NumbersOutside(1, last)) {
            if (stopRequested() || ProgramEnd::Ending()) {
                m_db.CloseDb();
                m_lock.release();
                return;
            }
            deleteReport(n);
            ClientSubs::StatusBarMessage(QStringLiteral("Deleting problem report ") + QString::number(n));
        }
        // Made once the reports are written: building an index whole is
        // cheaper than keeping it up through a first synchronisation.
        m_db.AddSortIndexes();
        m_db.CloseDb();
        m_lock.release();
    }

    // A report gone from the server goes with its cached attachment files: a
    // new report given the same number later must not open them.
    void deleteReport(qint32 number)
    {
        CachedAttachments::Leaving files(m_db, folders());
        files.Note(number);
        m_db.DeleteProblemReport(number);
        files.Remove(owedCopies(m_project.Subdir()));
    }

    // Listed once, when the first report is written or deleted: a listing
    // per report would grow with the square of the reports.
    const CachedAttachments::ReportFolders& folders()
    {
        if (!m_folders)
            m_folders.emplace(m_project.DirPath());
        return *m_folders;
    }

    const clsProjectConfiguration& m_project;
    const QString m_path;
    std::optional<CachedAttachments::ReportFolders> m_folders;
    // Declared in this order so the database closes before its lock goes
    // and the reservation is given back last.
    InetComm::Reservation m_inet{InetComm::Reservation::Later{}};
    Mutex::MutexGuard m_lock;
    clsProjectDB m_db;
    std::shared_ptr<clsWebInterface> m_server;
    ManageCache::NumberList m_batch;
    QList<qint32> m_leftOut;
};

} // namespace

ManageCache::GroupLayout ManageCache::GroupLayoutFor(qint32 lngLastQxNumber)
{
    if (lngLastQxNumber <= 0)
        return {};
    if (lngLastQxNumber <= GroupSize)
        return {lngLastQxNumber, 1};
    return {GroupSize, lngLastQxNumber / GroupSize + 1};
}

void ManageCache::UpdateMdbFile(const QString&, const clsProjectConfiguration& project)
{
    if (RunState().gstrConnectionState == ConnectionStates::Offline)
        return;
    IDLE().glngIdleSeconds = 0;
    RunState().gblnStopUpdate = false;
    ClientSubs::ShowStopButton();
    try {
        withErrorTag("ManageCache:UpdateMdbFile ", [&] {
            // What a save of this workstation still owes goes up first, and
            // the locks a run that ended since left go back at the requests.
            OwedUnlocks::TakeUpEnded();
            OwedUploads::SendOwed();
            QList<qint32> leftOut;
            {
                Synchronisation sync(project);
                sync.run();
                leftOut = sync.leftOut();
            }
            // Told once the transport and the database are free again.
            tellLeftOut(project, leftOut);
        });
    } catch (VanError& e) {
        ClientSubs::HideStopButton();
        if (!isQuietEnd(e.Number)) {
            // A damaged cache is told with how it is made again, or every
            // synchronisation would meet it with the engine's words alone.
            DbErr::TellDamage(e, project.MdbPathname(), project.Name);
            throw;
        }
    }
    ClientSubs::HideStopButton();
    ClientSubs::StatusBarMessage(QString());
}

ManageCache::NumberList ManageCache::UpdateProblemSet(const NumberList& colProblemSet, const clsProjectConfiguration& project,
                                                      const std::shared_ptr<clsWebInterface>& server, clsProjectDB* through,
                                                      const CachedAttachments::ReportFolders* folders)
{
    static const char tag[] = "ManageCache:UpdateProblemSet ";
    return withErrorTag(tag, [&] {
        InetComm::Reservation inet{InetComm::Reservation::Later{}};
        Mutex::MutexGuard lock;
        clsProjectDB second;
        inet.take(InetComm::Reservation::Ask::OrRaise);
        ClientSubs::StatusBarMessage(ProblemUpdateMessage(colProblemSet));
        std::vector<QXFILE::UnreadReport> leftOut;
        // Only what was asked is written, each under the number asked: a
        // block under another number would put a report where it does not
        // belong, or above the server's last number, where the next
        // synchronisation would delete it again.
        const ProblemReportList reports = GetAskedReports(*server, project.Subdir(), colProblemSet, &leftOut);
        inet.release();

        const QString path = project.MdbPathname();
        takeLock(lock, path);
        if (!through) {
            second.OpenDb(path, dbReadWriteExclusive);
            through = &second;
        }
        // The attachment files the rows being replaced name may be another
        // report's now (a deleted number given out again) or changed: they
        // are fetched again when next opened.
        std::optional<CachedAttachments::ReportFolders> listed;
        if (!folders)
            folders = &listed.emplace(project.DirPath());
        CachedAttachments::Leaving files(*through, *folders);
        for (const auto& report : reports)
            files.Note(report->Number);
        WriteProblemSet(reports, project, *through, &leftOut);
        second.CloseDb();
        lock.release();

        NumberList numbers;
        QSet<qint32> left;
        for (const auto& report : leftOut) {
            ErrorLog::LogError(report.Error.Number, QLatin1String(tag) + report.Error.Source,
                               report.Error.Description + QStringLiteral("\r\nQxNumber=") + QString::number(report.Number));
            if (!left.contains(report.Number))
                numbers.Add(report.Number);
            left.insert(report.Number);
            // Its row stays as it was, and so do its files.
            files.Forget(report.Number);
        }
        files.Remove(owedCopies(project.Subdir()));
        // A report written is told of again should it be left out later.
        if (auto told = toldLeftOut().find(toldKey(project)); told != toldLeftOut().end())
            for (const auto& report : reports)
                if (!left.contains(report->Number))
                    told->remove(report->Number);
        ClientSubs::StatusBarMessage(QString());
        return numbers;
    });
}

ProblemReportList ManageCache::GetAskedReports(clsWebInterface& server, const QString& subdir, const Collection<qint32>& numbers,
                                               std::vector<QXFILE::UnreadReport>* unread, QList<qint32>* notAsked)
{
    static const char tag[] = "ManageCache:GetAskedReports ";
    return withErrorTag(tag, [&] {
        QList<qint32> asked;
        QSet<qint32> askedSet;
        for (const qint32 n : numbers)
            if (!askedSet.contains(n)) {
                asked.append(n);
                askedSet.insert(n);
            }
        // Every block is read on its own: one the caller did not ask for,
        // readable or not, costs nothing of the reports asked.
        std::vector<QXFILE::UnreadReport> unreadHere;
        const ProblemReportList reply = GetProblemReports(server, subdir, numbers, &unreadHere);

        // How often each number asked is answered, readable or not.
        QHash<qint32, int> answers;
        for (const auto& report : reply)
            if (askedSet.contains(report->Number))
                ++answers[report->Number];
        for (const auto& u : unreadHere)
            if (askedSet.contains(u.Number))
                ++answers[u.Number];

        ProblemReportList result;
        QList<qint32> twice;
        QList<qint32> passedOver;
        const auto passOver = [&](qint32 n) {
            if (!passedOver.contains(n))
                passedOver.append(n);
        };
        for (const auto& report : reply) {
            const qint32 n = report->Number;
            if (!askedSet.contains(n)) {
                passOver(n);
            } else if (answers.value(n) > 1) {
                if (!twice.contains(n))
                    twice.append(n);
            } else {
                result.Add(report);
            }
        }
        // A block that cannot be read and whose number can, not asked for,
        // is another report's, whatever else the reply holds. One whose
        // number cannot be read either (it has none, or it does not read)
        // is no report asked that came: the first one's error says why.
        qint32 numberless = 0;
        std::optional<VanError> unplaced;
        for (const auto& u : unreadHere) {
            if (u.Number == 0) {
                ++numberless;
                if (!unplaced)
                    unplaced = u.Error;
            } else if (!askedSet.contains(u.Number)) {
                passOver(u.Number);
            }
        }
        if (!passedOver.isEmpty() || numberless > 0) {
            if (notAsked)
                notAsked->append(passedOver);
            std::sort(passedOver.begin(), passedOver.end());
            QStringList told;
            if (!passedOver.isEmpty())
                told << QStringLiteral("The server's reply to a request for problem reports %1 also holds problem "
                                       "reports that were not asked for, which were passed over: %2")
                            .arg(NumberRuns(numbers), NumberRuns(passedOver, 20));
            if (numberless > 0)
                told << QStringLiteral("The server's reply to a request for problem reports %1 holds problem "
                                       "reports whose number cannot be read, which were passed over (%2 of them). "
                                       "The first could not be read: %3")
                            .arg(NumberRuns(numbers))
                            .arg(numberless)
                            .arg(unplaced->Description);
            ErrorLog::LogError(ProgramErrorNumbers::ProblemReports, QLatin1String(tag), told.join(QStringLiteral("\r\n")));
        }

        // A number answered by more than one block: which is its report
        // cannot be told.
        const auto twiceError = [&](qint32 n, const QString& source) {
            return VanError(ProgramErrorNumbers::ProblemReports,
                            QStringLiteral("Error retrieving problem reports from server.\r\n\r\nThe server's reply holds "
                                           "problem report %1 more than once.")
                                .arg(n),
                            source);
        };
        for (const auto& u : unreadHere)
            if (askedSet.contains(u.Number) && answers.value(u.Number) > 1 && !twice.contains(u.Number))
                twice.append(u.Number);
        std::vector<QXFILE::UnreadReport> own;
        for (const auto& u : unreadHere)
            if (askedSet.contains(u.Number) && answers.value(u.Number) == 1)
                own.push_back(u);
        if (!unread) {
            if (!twice.isEmpty())
                throw twiceError(twice.first(), {});
            if (!own.empty())
                throw own.front().Error;
            // A block whose number cannot be read may be a report asked that
            // came without a block of its own, or none of them: what was
            // found is found, and a number asked that did not come is not
            // there for this caller.
            return result;
        }
        // Set apart with this step in their source, as they would be raised.
        for (const qint32 n : twice)
            unread->push_back({n, twiceError(n, QLatin1String(tag))});
        for (auto& u : own) {
            u.Error.prependSource(QLatin1String(tag));
            unread->push_back(u);
        }
        // The caller that sets reports apart (the synchronisation) does not
        // take a number asked that came without a block for one gone while
        // such a block may be its report.
        if (unplaced) {
            unplaced->prependSource(QLatin1String(tag));
            for (const qint32 n : asked)
                if (!answers.contains(n))
                    unread->push_back({n, *unplaced});
        }
        return result;
    });
}

void ManageCache::WriteProblemSet(const Collection<std::shared_ptr<clsProblemReport>>& reports,
                                  const clsProjectConfiguration& project, clsProjectDB& db,
                                  std::vector<QXFILE::UnreadReport>* leftOut)
{
    DbTransaction batch(db.Connection());
    try {
        for (const auto& report : reports) {
            try {
                db.UpdateProblemReport(*report, project);
            } catch (const VanError& e) {
                if (!leftOut || !clsProjectDB::IsUnconvertibleValue(e))
                    throw;
                leftOut->push_back({report->Number, e});
            }
        }
    } catch (...) {
        try {
            batch.commit();
        } catch (...) {
        }
        throw;
    }
    batch.commit();
}

QString ManageCache::NumberRuns(const QList<qint32>& numbers, qsizetype maxRuns)
{
    QString text;
    qsizetype runs = 0;
    qsizetype i = 0;
    while (i < numbers.size()) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && qint64(numbers[j + 1]) == qint64(numbers[j]) + 1)
            ++j;
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        if (maxRuns > 0 && runs == maxRuns)
            return text + QStringLiteral("...");
        text += QString::number(numbers[i]);
        if (j > i)
            text += u'-' + QString::number(numbers[j]);
        ++runs;
        i = j + 1;
    }
    return text;
}

QString ManageCache::NumberRuns(const NumberList& numbers, qsizetype maxRuns)
{
    QList<qint32> list;
    for (const qint32 n : numbers)
        list.append(n);
    return NumberRuns(list, maxRuns);
}

QString ManageCache::ProblemUpdateMessage(const NumberList& colProblemSet)
{
    return withErrorTag("ManageCache:ProblemUpdateMessage ", [&] {
        return Local::ResolveLocString(colProblemSet.Count() == 1 ? 7226 : 7227,
                                       {QStringLiteral("$ProblemSet"), NumberRuns(colProblemSet)});
    });
}

void ManageCache::UpdateUsersTable(const QString& strSubdir)
{
    if (RunState().gstrConnectionState == ConnectionStates::Offline)
        return;
    clsProjectDB db;
    try {
        withErrorTag("ManageCache:UpdateUsersTable ", [&] {
            db.OpenDb(Paths::Resolve(Settings().gstrDatabaseHome, Paths::ProjectFileName(strSubdir, QStringLiteral(".mdb"))),
                      dbReadWriteShared);
            const QString checksum = db.UserTableChecksum();
            const QString reply = Interface::MakeVantrelObjectInterface()->UpdateUsersTable(strSubdir, checksum);
            if (reply == u"OK") {
                // The table is current.
            } else if (ServerReplyForms::IsError(reply)) {
                Raise(ProgramErrorNumbers::ServerError,
                      QStringLiteral("Error returned from server.\r\n\r\n") + InetComm::HtmlToText(reply));
            } else {
                db.UpdateUsersTable(reply);
            }
            db.CloseDb();
        });
    } catch (...) {
        try {
            db.CloseDb();
        } catch (...) {
        }
        throw;
    }
}

ProblemReportList ManageCache::GetProblemReports(clsWebInterface& server, const QString& subdir,
                                                 const Collection<qint32>& numbers,
                                                 std::vector<QXFILE::UnreadReport>* unread)
{
    static const char tag[] = "ManageCache:GetProblemReports ";
    return withErrorTag(tag, [&] {
        QString list;
        for (qint32 n : numbers)
            list += QString::number(n) + u';';
        QString reply = server.GetProblemReportsXml(subdir, list);
        if (ServerReplyForms::IsError(reply))
            Raise(ProgramErrorNumbers::ProblemReports,
                  QStringLiteral("Error retrieving problem reports from server.") + QStringLiteral("\r\n\r\n") + UTIL::TrimCRLFs(reply));
        ProblemReportList result;
        const std::size_t before = unread ? unread->size() : 0;
        for (const auto& report : QXFILE::ImportReportList(reply, unread))
            result.Add(report);
        if (unread)
            for (std::size_t i = before; i < unread->size(); ++i)
                (*unread)[i].Error.prependSource(QLatin1String(tag));
        return result;
    });
}
