#include "ui/list/rules/ProblemCopy.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/InetComm.h"
#include "startup/clsWebInterface.h"

#include <algorithm>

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

QString ProblemCopy::CopyBatch(WebInterfacePtr& server, const QString& source, const QString& destination,
                               const QString& copyMessage, const QString& user, const QList<qint32>& numbers,
                               const std::function<void()>& afterUpload)
{
    return withErrorTag("frmProblemList:CopyBatch ", [&] {
        // An empty list would leave the server the list of an earlier request.
        if (numbers.isEmpty())
            Raise(VbErr::InvalidProcedureCall, QStringLiteral("No problem report to copy."));
        if (!server)
            server = Interface::MakeVantrelObjectInterface();
        WriteCopyListFile(source, numbers);
        Interface::UploadDbFile(CopyListFile(source), server);
        if (afterUpload)
            afterUpload();
        return server->CopyProblems(source, destination, copyMessage, user);
    });
}

bool ProblemCopy::AnswerLost(bool requested, const VanError* error, const QString& reply)
{
    if (!requested)
        return false;
    if (error)
        return error->Source.contains(QLatin1String("clsWebInterface:CopyProblems ")) && InetComm::Inet().LastRequestSent();
    return reply.trimmed().isEmpty() || ServerReplyForms::IsPage(reply);
}

QList<clsProjectItem> ProblemCopy::OfferedProjects(const ProjectList& projects, const QString& currentName)
{
    QList<clsProjectItem> offered;
    for (const auto& project : projects)
        if (project && project->Name != currentName)
            offered.append(*project);
    std::stable_sort(offered.begin(), offered.end(),
                     [](const clsProjectItem& a, const clsProjectItem& b) { return a.Name < b.Name; });
    return offered;
}

QString ProblemCopy::NumberRuns(const QList<qint32>& numbers)
{
    QString text;
    qsizetype i = 0;
    while (i < numbers.size()) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && qint64(numbers[j + 1]) == qint64(numbers[j]) + 1)
            ++j;
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QString::number(numbers[i]);
        if (j > i)
            text += u'-' + QString::number(numbers[j]);
        i = j + 1;
    }
    return text;
}
