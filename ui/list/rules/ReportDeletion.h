#pragma once

#include <QString>
#include <QStringList>

class clsProjectConfiguration;

// Deleting a report from the project's cached copy once the server has
// deleted it: its rows in the project database and its attachment files.
namespace ReportDeletion {

// The folder of a report's attachment files: the project's cache folder,
// "Attachments" and the report number.
QString AttachmentFolder(const clsProjectConfiguration& project, qint32 number);

// A stored attachment file name that names a file of the attachment folder
// itself: no folder part, no parent or drive, nothing a path could hide.
bool IsBareFileName(const QString& name);

// Deletes the report with its transactions, attachment and hyperlink rows
// from the project database, opened exclusively; the caller holds the
// database's in-process lock. Returns the file names of its attachments.
QStringList DeleteFromProjectDb(const clsProjectConfiguration& project, qint32 number);

// Deletes the named files of the attachment folder, in order, then the folder
// when nothing else is left in it. Names that are not bare, and every
// failure, are passed over in silence.
void RemoveAttachmentFiles(const QString& folder, const QStringList& fileNames);

} // namespace ReportDeletion
