/*
 * Turns problem reports into Windows-1252 blocks and back, and works out the checksum that belongs
 * to a block. Both readers go through one helper that accepts exactly one report. StoredChecksum
 * starts from the block's bytes, so its report has been through the same reading, and
 * ChecksumBasis digests the configuration values.
 */
#include "server/ReportBlocks.h"

#include "core/Codec.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "model/report/QXFILE.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"

#include <QCryptographicHash>

namespace {

std::shared_ptr<clsProblemReport> readOne(const QString& text, const char* what)
{
    // Lines may end with CR LF (an upload file) or CR (a list): read them as
    // lines, then hand them on as a list.
    const auto reports = QXFILE::ImportReportList(Codec::splitLines(text).join(u'\r'));
    if (reports.size() != 1)
        Raise(ProgramErrorNumbers::SaveNoSuchReport,
              QStringLiteral("The %1 does not hold exactly one problem report.").arg(QLatin1String(what)));
    return reports.front();
}

} // namespace

std::shared_ptr<clsProblemReport> ReportBlocks::ReadUpload(const QByteArray& bytes)
{
    return readOne(Codec::fromCp1252(bytes), "upload file");
}

std::shared_ptr<clsProblemReport> ReportBlocks::ReadBlock(const QByteArray& block)
{
    return readOne(Codec::fromCp1252(block), "stored report");
}

QByteArray ReportBlocks::ListBlock(clsProblemReport& report)
{
    QStringList lines = QXFILE::XmlLines(report);
    // No header comment in a list; the number follows the opening line.
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("<!")))
        lines.removeFirst();
    // Index 1 counts from the opening line, so the header comment must be gone by now; otherwise
    // the number would land in front of that line.
    lines.insert(1, QStringLiteral("<Number>%1</Number>").arg(report.Number));
    // The join puts a CR only between lines; the extra one ends the last line, so blocks can be
    // appended to one another.
    return Codec::toCp1252(lines.join(u'\r') + u'\r');
}

qint16 ReportBlocks::StoredChecksum(const QByteArray& block, const clsProjectConfiguration& configuration)
{
    const auto report = ReadBlock(block);
    // Cut first, then trim: a title whose 100th character is a blank loses that blank too.
    report->Title = UTIL::TrimBlanks(report->Title.left(100));
    report->Originator = UTIL::TrimBlanks(report->Originator.left(25));
    report->Investigator = UTIL::TrimBlanks(report->Investigator.left(25));
    report->Resolver = UTIL::TrimBlanks(report->Resolver.left(25));
    report->Verifier = UTIL::TrimBlanks(report->Verifier.left(25));
    // Replaces what the block said, and is worked out after the names are cut.
    report->AssignedTo = report->ComputeAssignedTo(configuration);
    return report->ComputeQxChecksum(configuration);
}

QByteArray ReportBlocks::ChecksumBasis(const clsProjectConfiguration& configuration)
{
    // The line feeds keep neighbouring values apart: "ab", "c" and "a", "bc" give different
    // digests. Field order counts; the case of field names does not.
    QString basis = configuration.Assigner + u'\n' + configuration.Closer + u'\n';
    for (const auto& field : configuration.CustomFields)
        basis += field->Name.toLower() + u'=' + field->DataType + u'\n';
    return QCryptographicHash::hash(basis.toUtf8(), QCryptographicHash::Sha1);
}
