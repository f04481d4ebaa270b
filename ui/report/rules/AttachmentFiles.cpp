/*
 * Applies the rules for a report's attached files: which names can be attached, where a file lies
 * on the server and in the cache, and whether a local file can still be opened. The path builders
 * raise an error for a name that is not bare, while AttachmentNameFault only returns what it
 * found. UnreadableNewAttachment tests with the same OpenAttachedFile that opens a file for
 * reading, so both judge alike. The size functions turn the server's reply into bytes and compare
 * these with the limit for asking.
 */
#include "ui/report/rules/AttachmentFiles.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "model/report/QXFILE.h"
#include "model/report/clsAttachment.h"
#include "startup/clsWebInterface.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

const QString Attachments = QStringLiteral("Attachments");

void requireBareName(const QString& filename)
{
    if (!AttachmentFiles::IsBareName(filename))
        Raise(VbErr::BadFileNameOrNumber, QStringLiteral("The attachment file name \"%1\" is not allowed.").arg(filename));
}

} // namespace

AttachmentFiles::NameFault AttachmentFiles::AttachmentNameFault(const QString& filename)
{
    // The first fault found is the one returned, so the order decides what the user is told:
    // "dir\a;b" gives ItemLine, although its folder part would also make it NotPlain.
    for (const QChar c : filename)
        if (c == u';' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return NameFault::ItemLine;
    if (!Paths::IsPlainFileName(filename))
        return NameFault::NotPlain;
    if (!Codec::Holds(filename))
        return NameFault::CodePage;
    clsAttachment item;
    item.setDisplayName(filename);
    item.setFilename(filename);
    if (!QXFILE::AttachmentReadsBack(item))
        return NameFault::ReadBack;
    return NameFault::None;
}

QString AttachmentFiles::ServerName(const QString& subdir, qint32 number, const QString& filename, Layout layout)
{
    // Checked before the parts are joined, since a name with a folder part could lead out of the
    // report's own folder.
    requireBareName(filename);
    return subdir + u'\\' + Attachments + u'\\' + ReportFolder(number, layout) + u'\\' + filename;
}

QString AttachmentFiles::LocalPath(const QString& projectDir, qint32 number, const QString& filename, Layout layout)
{
    requireBareName(filename);
    return Paths::Resolve(projectDir, Attachments + u'\\' + ReportFolder(number, layout) + u'\\' + filename);
}

QString AttachmentFiles::LocalFolder(const QString& projectDir, qint32 number)
{
    return CachedAttachments::LocalFolder(projectDir, number, Layout::Current);
}

bool AttachmentFiles::IsRegularFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

std::unique_ptr<QFile> AttachmentFiles::OpenAttachedFile(const clsAttachment& attachment)
{
    const QString path = attachment.FilePathname();
    const QString cannotRead = QStringLiteral("Can't read ") + path;
    // Opening a device or a named pipe could wait or do more than read.
    auto file = std::make_unique<QFile>();
    if (qint32 error = 0; !Paths::OpenRegularFile(*file, path, QIODevice::ReadOnly, error))
        Raise(error == VbErr::PathNotFound ? VbErr::FileNotFound : error, cannotRead);
    // Another file under the name (a link put in its place among them) is
    // not what the user attached.
    if (const auto expected = attachment.FileIdentity(); expected && Paths::IdentityOf(file->handle()) != expected)
        Raise(VbErr::PathFileAccessError, cannotRead + QStringLiteral(": it is no longer the file that was attached"));
    // The identity was read from the open handle, not from the path, so a file swapped in after
    // the opening changes nothing. An attachment without a recorded identity is not compared.
    return file;
}

std::shared_ptr<clsAttachment>
AttachmentFiles::UnreadableNewAttachment(const Collection<std::shared_ptr<clsAttachment>>& attachments)
{
    for (const auto& a : attachments) {
        if (!a || a->FilePathname().isEmpty())
            continue;
        try {
            OpenAttachedFile(*a);
        } catch (const VanError&) {
            return a;
        }
    }
    return nullptr;
}

bool AttachmentFiles::IsOwnCachedCopy(const QString& path)
{
    const QString root = Settings().gstrDatabaseHome;
    // Climbs from the file's folder until NameBelow gives nothing, which is at the root. For
    // "P/Attachments/7/a.txt" below the root it checks 7, then Attachments, then P.
    for (QString folder = QFileInfo(path).absolutePath(); !Paths::NameBelow(root, folder).isEmpty();
         folder = QFileInfo(folder).absolutePath())
        Paths::KeepOwnFolder(root, folder);
    return Paths::IsOwnFile(path);
}

qint64 AttachmentFiles::SizeInKB(qint64 bytes)
{
    return bytes / 1024;
}

bool AttachmentFiles::FetchAsks(qint64 bytes, qint32 alertKB)
{
    // Widened before the multiplication, which could overflow in 32 bits. The limit itself does
    // not ask: with 100 KB, 102400 bytes pass and 102401 ask.
    return bytes > qint64(alertKB) * 1024;
}

AttachmentFiles::ServerSize AttachmentFiles::ReadSizeReply(const QString& reply)
{
    ServerSize size;
    const QString text = UTIL::TrimBlanks(reply);
    // isDigit also accepts the digits of other scripts, hence the bound of 128. "1536" goes on to
    // be read as a size; "Error 53" ends here with Missing set and 0 bytes.
    if (text.isEmpty() || !text.at(0).isDigit() || text.at(0).unicode() >= 128) {
        const qint32 number = ServerReplyForms::IsError(text) ? ServerReplyForms::ErrorNumber(text) : 0;
        size.Missing = number == VbErr::FileNotFound || number == VbErr::PathNotFound;
        return size;
    }
    size.Exists = true;
    double value = 0;
    try {
        value = UTIL::Val(text);
    } catch (const VanError&) {
        value = std::numeric_limits<double>::infinity();
    }
    // Whole bytes; a size beyond what a file can have is asked about and then
    // refused by the download.
    if (!(value < 9.0e18))
        size.Bytes = std::numeric_limits<qint64>::max();
    else
        size.Bytes = std::llround(value);
    return size;
}
