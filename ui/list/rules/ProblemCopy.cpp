#include "ui/list/rules/ProblemCopy.h"

#include "core/Codec.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"
#include "startup/InetComm.h"
#include "startup/ManageCache.h"
#include "startup/ServerLocks.h"
#include "startup/clsWebInterface.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {
// Reports asked of the server in one request while the copies are read.
constexpr qint32 LookupBatch = 100;

// The reports of the numbers, every one and only those: an answer that
// leaves one out (empty, cut, a web server's page) cannot tell a report the
// server lacks from one the answer lost, and is no list to check against; a
// block under a number not asked would be taken for a copy made elsewhere.
ProblemReportList everyReport(clsWebInterface& server, const QString& subdir, const Collection<qint32>& numbers)
{
    const ProblemReportList reports = ManageCache::GetAskedReports(server, subdir, numbers);
    for (qint32 n : numbers) {
        bool there = false;
        for (const auto& report : reports)
            there = there || (report && report->Number == n);
        if (!there)
            Raise(ProgramErrorNumbers::ProblemReports,
                  QStringLiteral("The server's list of problem reports lacks problem report %1.").arg(n));
    }
    return reports;
}

// A text as the server reads it from the request: in the code page.
QString asSent(const QString& text)
{
    return Codec::fromCp1252(Codec::toCp1252(text));
}

// The target's reports after a number, as a copy's check finds them.
struct Target {
    ProblemReportList Made;
    // Every number up to the last one answered came, and every block read:
    // a copy not among them is not there.
    bool Whole = true;
};

// The target's reports after lastBefore, read a lookup's worth at a time up
// to where its numbers end: past the last number answered, until a lookup
// comes back empty, since that number may be stale.
Target readTarget(clsWebInterface& server, const QString& subdir, qint32 lastBefore, qint32 lastNow)
{
    Target target;
    for (qint64 from = qint64(lastBefore) + 1; from <= ProblemCopy::MaxQxNumber; from += LookupBatch) {
        Collection<qint32> numbers;
        for (qint64 n = from; n <= ProblemCopy::MaxQxNumber && n - from < LookupBatch; ++n)
            numbers.Add(qint32(n));
        std::vector<QXFILE::UnreadReport> unread;
        const ProblemReportList found = ManageCache::GetAskedReports(server, subdir, numbers, &unread);
        QSet<qint32> came;
        for (const auto& report : found) {
            target.Made.Add(report);
            came.insert(report->Number);
        }
        // A block that cannot be read may be a copy; a number below the last
        // one answered that did not come may have been cut from the reply.
        if (!unread.empty())
            target.Whole = false;
        for (qint32 n : numbers)
            if (n <= lastNow && !came.contains(n))
                target.Whole = false;
        if (from > lastNow && found.Count() == 0 && unread.empty())
            break;
    }
    return target;
}

// Whether the server's copy list is another than the one sent: another
// copy of this user's replaced it. An answer that cannot say shows nothing.
bool listReplaced(WebInterfacePtr& server, const QString& source, const QList<qint32>& numbers)
{
    QBuffer sent;
    sent.setData(ProblemCopy::CopyListContent(numbers));
    if (!sent.open(QIODevice::ReadOnly))
        return false;
    try {
        return !ManageCache::ServerHolds(ProblemCopy::CopyListFile(source), sent, server);
    } catch (const VanError&) {
        return false;
    }
}
} // namespace

bool ProblemCopy::VerifyProjectsAreSimilar(const clsProjectConfiguration& source, const clsProjectConfiguration& target,
                                           QString& unmatchedFields)
{
    return withErrorTag("frmProblemList:VerifyProjectsAreSimilar ", [&] {
        bool similar = true;
        for (const auto& field : source.ActiveCustomFields) {
            if (target.DataType(field->Name) == field->DataType)
                continue;
            similar = false;
            if (!unmatchedFields.isEmpty())
                unmatchedFields += QStringLiteral(", ");
            unmatchedFields += field->Name;
        }
        return similar;
    });
}

QList<ProblemCopy::Batch> ProblemCopy::Batches(qint32 count)
{
    QList<Batch> batches;
    for (qint32 first = 1; first <= count; first += BatchSize)
        batches.append({first, first + std::min(BatchSize, count - first + 1) - 1});
    return batches;
}

bool ProblemCopy::PassesMaxNumber(qint32 lastNumber, qint64 count)
{
    return qint64(lastNumber) + count > MaxQxNumber;
}

QByteArray ProblemCopy::CopyListContent(const QList<qint32>& numbers)
{
    QByteArray bytes;
    for (qint32 n : numbers)
        bytes += QByteArray::number(n) + "\r\n";
    return bytes;
}

QString ProblemCopy::CopyListFile(const QString& subdir)
{
    return subdir + u'\\' + QLatin1String(CopyListFileName);
}

void ProblemCopy::WriteCopyListFile(const QString& subdir, const QList<qint32>& numbers)
{
    withErrorTag("frmProblemList:WriteCopyListFile ", [&] {
        const auto file = SaveFile::Open(Paths::Resolve(Settings().gstrDatabaseHome, CopyListFile(subdir)));
        SaveFile::Write(*file, CopyListContent(numbers));
        SaveFile::Commit(*file);
    });
}

void ProblemCopy::CopyBatch(WebInterfacePtr& server, const QString& source, const QString& destination,
                            const QString& copyMessage, const QString& user, const QList<qint32>& numbers, BatchRun& run,
                            const std::function<void()>& afterUpload)
{
    withErrorTag("frmProblemList:CopyBatch ", [&] {
        run = {};
        // An empty list would leave the server the list of an earlier request.
        if (numbers.isEmpty())
            Raise(VbErr::InvalidProcedureCall, QStringLiteral("No problem report to copy."));
        if (!server)
            server = Interface::MakeVantrelObjectInterface();
        qint32 lastBefore = 0;
        {
            ServerFileLock listLock = ServerFileLock::File(CopyListFile(source), server);
            if (!listLock.Held())
                return;
            run.Locked = true;
            // Copies of this list are made after this number, whoever's request made them.
            lastBefore = Interface::GetLastQxNumber(destination, server);
            WriteCopyListFile(source, numbers);
            Interface::UploadDbFile(CopyListFile(source), server, Interface::UploadTarget::Whole,
                                    Interface::ChangedMeanwhile::OwnRequestFile());
            if (afterUpload)
                afterUpload();
            run.Requested = true;
            try {
                run.Reply = server->CopyProblems(source, destination, copyMessage, user);
            } catch (const VanError&) {
                // Asked before the unlock sends a request of its own.
                run.Sent = InetComm::Inet().LastRequestSent();
                throw;
            }
            run.Sent = true;
            // Under the lock only this user's other copies can have put
            // another list in its place: what the server holds now says.
            if (run.Reply == u"success")
                run.ListReplaced = listReplaced(server, source, numbers);
        }
        if (run.Reply != u"success")
            return;
        try {
            // The copies are made all or none, under the numbers after the
            // last one before the request; the last number now may be stale,
            // so they are looked for up to where the numbers really end.
            const qint32 lastNow = Interface::GetLastQxNumber(destination, server);
            const Target target = readTarget(*server, destination, lastBefore, lastNow);
            Collection<qint32> asked;
            for (qint32 n : numbers)
                asked.Add(n);
            // A note that names its source's number says of each copy what
            // it was made from, also of a source deleted since; otherwise
            // every source is read to compare the histories.
            const CopyNote note{copyMessage, user};
            const ProblemReportList sources = NoteNamesTheSource(note)
                ? ManageCache::GetAskedReports(*server, source, asked)
                : everyReport(*server, source, asked);
            run.NotCopied = NotCopied(numbers, sources, target.Made, run.Others, note);
            // A copy not found is not made only when the target's numbers
            // agree with "success" and were read whole up to their end.
            const bool room = qint64(lastNow) >= qint64(lastBefore) + numbers.size();
            if (!run.NotCopied.isEmpty() && (!room || !target.Whole)) {
                ErrorLog::LogError(ProgramErrorNumbers::ProblemReports, QStringLiteral("frmProblemList:CopyBatch "),
                                   QStringLiteral("The server answered \"success\" to the copy of problem reports %1 to "
                                                  "%2, and no copy of problem reports %3 was found after %4; its last "
                                                  "number there is %5%6.")
                                       .arg(NumberRuns(numbers), destination, NumberRuns(run.NotCopied))
                                       .arg(lastBefore)
                                       .arg(lastNow)
                                       .arg(!room ? QStringLiteral(", which leaves no room for the copies")
                                                  : QStringLiteral(", and its reports could not all be read")));
                run.NotCopied.clear();
                run.Others.clear();
                run.Unchecked = true;
            }
        } catch (const VanError& e) {
            // A check not made: the copies may or may not be there.
            ErrorLog::LogError(e.Number, QStringLiteral("frmProblemList:CopyBatch ") + e.Source, e.Description);
            run.NotCopied.clear();
            run.Others.clear();
            run.Unchecked = true;
        }
    });
}

bool ProblemCopy::AnswerLost(const BatchRun& run, const VanError* error)
{
    if (!run.Requested)
        return false;
    if (error)
        return error->Source.contains(QLatin1String("clsWebInterface:CopyProblems ")) && run.Sent;
    return run.Reply.trimmed().isEmpty() || ServerReplyForms::IsPage(run.Reply);
}

bool ProblemCopy::NoteNamesTheSource(const CopyNote& note)
{
    return asSent(note.Template).contains(QLatin1String("$N"));
}

bool ProblemCopy::CarriesNote(const clsProblemReport& copy, qint32 sourceNumber, const CopyNote& note)
{
    // Blanks at the ends of the note and of the details are not kept by
    // every reader on the way.
    const QString typed = asSent(note.Template).trimmed();
    if (typed.isEmpty())
        return true;
    const QString user = asSent(note.User).trimmed();
    // Any text of one line where the server puts a date, a time or the
    // project's name; the number and the user as asked.
    const QString anyText = QStringLiteral("[^\\r\\n]*?");
    QString pattern = QStringLiteral("\\A");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar code = i + 1 < typed.size() && typed[i] == u'$' ? typed[i + 1] : QChar();
        if (code == u'D' || code == u'T' || code == u'P')
            pattern += anyText;
        else if (code == u'N')
            pattern += QStringLiteral("(?<![0-9])%1(?![0-9])").arg(sourceNumber);
        else if (code == u'U')
            pattern += QRegularExpression::escape(user);
        else {
            pattern += QRegularExpression::escape(QString(typed[i]));
            continue;
        }
        ++i;
    }
    const QRegularExpression carried(pattern, QRegularExpression::CaseInsensitiveOption);
    qsizetype from = 0;
    while (from < copy.Details.size() && copy.Details[from].isSpace())
        ++from;
    return carried.match(copy.Details.mid(from)).hasMatch();
}

bool ProblemCopy::IsCopyOf(const clsProblemReport& copy, const clsProblemReport& source, const CopyNote& note)
{
    if (!CarriesNote(copy, source.Number, note)
        || DateTime::UniversalDateString(copy.OrigDate) != DateTime::UniversalDateString(source.OrigDate)
        || copy.Transactions.Count() > source.Transactions.Count())
        return false;
    // A report without a history has not been saved since.
    if (copy.Transactions.Count() == 0)
        return source.Transactions.Count() == 0 && UTIL::TrimBlanks(copy.Title) == UTIL::TrimBlanks(source.Title);
    for (qint32 i = 1; i <= copy.Transactions.Count(); ++i) {
        const clsTransaction& a = *copy.Transactions.Item(i);
        const clsTransaction& b = *source.Transactions.Item(i);
        if (DateTime::UniversalDateString(a.DateTime) != DateTime::UniversalDateString(b.DateTime)
            || a.Transaction.text() != b.Transaction.text() || a.EndingStatus.text() != b.EndingStatus.text()
            || UTIL::TrimBlanks(a.Modifier).compare(UTIL::TrimBlanks(b.Modifier), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QList<qint32> ProblemCopy::NotCopied(const QList<qint32>& asked, const ProblemReportList& sources,
                                     const ProblemReportList& made, QList<qint32>& others, const CopyNote& note)
{
    QList<bool> used(made.Count(), false);
    QList<qint32> missing;
    const bool named = NoteNamesTheSource(note);
    for (qint32 n : asked) {
        std::shared_ptr<clsProblemReport> source;
        for (const auto& s : sources)
            if (s && s->Number == n)
                source = s;
        const auto copyOfIt = [&](const clsProblemReport& report) {
            return source ? IsCopyOf(report, *source, note) : named && CarriesNote(report, n, note);
        };
        bool found = false;
        for (qint32 i = 1; (source || named) && !found && i <= made.Count(); ++i)
            if (!used[i - 1] && made.Item(i) && copyOfIt(*made.Item(i)))
                found = used[i - 1] = true;
        if (!found)
            missing.append(n);
    }
    others.clear();
    for (qint32 i = 1; i <= made.Count(); ++i)
        if (!used[i - 1] && made.Item(i))
            others.append(made.Item(i)->Number);
    return missing;
}

QList<clsProjectItem> ProblemCopy::OfferedProjects(const ProjectList& projects, const QString& currentSubdir)
{
    // By the subdirectory: a rename changes the display name in the project
    // list while an open window keeps the name it opened with.
    QList<clsProjectItem> offered;
    for (const auto& project : projects)
        if (project && project->Subdir.compare(currentSubdir, Qt::CaseInsensitive) != 0)
            offered.append(*project);
    std::stable_sort(offered.begin(), offered.end(),
                     [](const clsProjectItem& a, const clsProjectItem& b) { return a.Name < b.Name; });
    return offered;
}

QString ProblemCopy::NumberRuns(const QList<qint32>& numbers)
{
    return ManageCache::NumberRuns(numbers);
}
