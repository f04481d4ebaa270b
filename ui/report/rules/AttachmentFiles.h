#pragma once

#include "cache/CachedAttachments.h"
#include "core/Collection.h"

#include <QString>

#include <memory>

class QFile;
class clsAttachment;

// Where a report's attached files lie and the check made before one is
// fetched. A file lies under "Attachments", in a folder named by
// the report number, both in the project's cache folder and on the server;
// an older layout wrote that number with at least four digits.
namespace AttachmentFiles {

using CachedAttachments::IsBareName;
using CachedAttachments::Layout;
using CachedAttachments::ReportFolder;

// Why a file cannot be attached under its name; one rule for attaching and
// for the upload of the save, so that what is attached can be sent.
enum class NameFault {
    None,
    ItemLine, // ";" or a control character, which end or break the report's item line
    NotPlain, // not one plain file name in its folder (a folder part, ":", only dots)
    CodePage, // a character that reports cannot store
    ReadBack, // what the report's item line would not give back as it is (a blank at the end)
};
NameFault AttachmentNameFault(const QString& filename);

// Whether the path names a regular file (or a link to one), told without
// opening it: a named pipe would wait for a writer, and a folder or a
// device cannot be sent.
bool IsRegularFile(const QString& path);
// The file of an attachment added in this edit, opened for reading once, so
// that what is read is what was checked: a regular file, and the very file
// that was attached, not another one put under its name since. Raises 53
// when it is gone, 75 when it is no regular file or another file, 70 when
// it may not be read.
std::unique_ptr<QFile> OpenAttachedFile(const clsAttachment& attachment);
// The first attachment added in this edit whose file can no longer be sent:
// gone, no longer a regular file, another file now, or not readable. None
// when all can.
std::shared_ptr<clsAttachment> UnreadableNewAttachment(const Collection<std::shared_ptr<clsAttachment>>& attachments);

// "SUBDIR\Attachments\7\name", as the server's file requests name it. Raises
// 52 for a name that is not bare.
QString ServerName(const QString& subdir, qint32 number, const QString& filename, Layout layout);
// The local copy below the project's cache folder; raises 52 likewise.
QString LocalPath(const QString& projectDir, qint32 number, const QString& filename, Layout layout);
// The local folder of the report's files in the current layout.
QString LocalFolder(const QString& projectDir, qint32 number);

// Whether the cached copy of a stored attachment can be opened as it is:
// a regular file of the user's own. Every folder on the way to it below the
// cache folder is checked first: one another user owns (made while the
// cache was shared) is refused, 70 with a text that names it, and nothing
// in it is read. False for anything else there, which is fetched again.
bool IsOwnCachedCopy(const QString& path);

// Kilobytes as the questions show them: whole KB, rounded down.
qint64 SizeInKB(qint64 bytes);
// Fetching from the server asks first when the file is larger than it.
bool FetchAsks(qint64 bytes, qint32 alertKB);

// The server's answer to a size request. A reply that does not begin with a
// number counts as 0 bytes; among those, the server's own "Error 53" or
// "Error 76" says that the file or its folder is not there, while anything
// else (a web server's error page, another error) says nothing of the file.
struct ServerSize {
    bool Exists = false;
    qint64 Bytes = 0;
    bool Missing = false;
};
ServerSize ReadSizeReply(const QString& reply);

} // namespace AttachmentFiles
