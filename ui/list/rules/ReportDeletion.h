#pragma once

#include "cache/CachedAttachments.h"

#include <QString>
#include <QStringList>

class clsProjectConfiguration;

// Deleting a report from the project's cached copy once the server has
// deleted it: its rows in the project database and its attachment files.
namespace ReportDeletion {

using CachedAttachments::AttachmentFolder;
using CachedAttachments::RemoveAttachmentFiles;
inline bool IsBareFileName(const QString& name)
{
    return CachedAttachments::IsBareName(name);
}

// Deletes the report with its transactions, attachment and hyperlink rows
// from the project database, opened exclusively; the caller holds the
// database's in-process lock. Returns the file names of its attachments.
QStringList DeleteFromProjectDb(const clsProjectConfiguration& project, qint32 number);

} // namespace ReportDeletion
