#pragma once

#include <QByteArray>

#include <memory>

class clsProblemReport;
class clsProjectConfiguration;

// Reports as the server keeps and sends them: each one a block of line-XML
// lines ended by CR (the form of the server's report lists), with the number
// element that upload files lack.
namespace ReportBlocks {

// The one report of an upload file (lines ended by CR LF or CR); error 9013
// when the file holds no complete report.
std::shared_ptr<clsProblemReport> ReadUpload(const QByteArray& bytes);

// The block of a report, in Windows-1252. Normalises the report's custom-field
// values as the line-XML writer does.
QByteArray ListBlock(clsProblemReport& report);

// The report a client reads from a block.
std::shared_ptr<clsProblemReport> ReadBlock(const QByteArray& block);

// The checksum a client stores for the report of a block: read as the client
// reads a list, cut and trimmed as its database writer stores it, waiting on
// whom the project's configuration says.
qint16 StoredChecksum(const QByteArray& block, const clsProjectConfiguration& configuration);

// A digest of what StoredChecksum takes from a configuration: the assigner,
// the closer and the data type of every custom field. Two configurations with
// the same basis give every report the same checksum.
QByteArray ChecksumBasis(const clsProjectConfiguration& configuration);

} // namespace ReportBlocks
