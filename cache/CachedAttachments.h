#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class clsProjectConfiguration;
class clsProjectDB;

// A report's attachment files kept in the project's cache folder, named by
// the report's rows in the project database. They lie under "Attachments",
// in a folder named by the report number; an older layout wrote that number
// with at least four digits.
namespace CachedAttachments {

enum class Layout { Current, Older };

// The folder of a report's files: "7", or "0007" in the older layout.
QString ReportFolder(qint32 number, Layout layout);

// The local folder of a report's files below the project's cache folder.
QString LocalFolder(const QString& projectDir, qint32 number, Layout layout = Layout::Current);

// The folder of a report's files in the project's cache folder (current layout).
QString AttachmentFolder(const clsProjectConfiguration& project, qint32 number);

// A stored file name names one file in its report's folder: no folder part,
// no drive, nothing that leads out of the folder. Names from the server that
// are not are never turned into a path.
bool IsBareName(const QString& filename);

// The file names the open project database lists for the report's
// attachments; none for a report it does not hold.
QStringList FileNames(const clsProjectDB& db, qint32 number);

// Deletes the named files of the attachment folder, in order, then the folder
// when nothing else is left in it. Names that are not bare, and every
// failure, are passed over in silence.
void RemoveAttachmentFiles(const QString& folder, const QStringList& fileNames);

// The reports whose folders the project's cache holds, in either layout,
// from one listing of its attachment folder: a run over many reports asks
// it first, so that a report with no folder (most of them) costs no look at
// the disk, and thousands of folders are listed once, not once per report.
class ReportFolders {
public:
    explicit ReportFolders(const QString& projectDir);
    // The report's folders the listing held, the current layout's first.
    QStringList Of(qint32 number) const;

private:
    QString m_root;
    QHash<qint32, QStringList> m_names;
};

// The names the database lists for each noted report that has files in the
// cache, read before its rows are deleted or replaced; Remove then deletes
// those files in either layout's folder, so that the next opening of an
// attachment fetches it from the server again.
class Leaving {
public:
    Leaving(const clsProjectDB& db, const ReportFolders& folders) : m_db(db), m_folders(folders) {}
    void Note(qint32 number);
    // A report whose rows were kept after all.
    void Forget(qint32 number);
    // keep, when given, names the files that stay (number, file name).
    void Remove(const std::function<bool(qint32, const QString&)>& keep = {});

private:
    const clsProjectDB& m_db;
    const ReportFolders& m_folders;
    QList<std::pair<qint32, QStringList>> m_files;
};

} // namespace CachedAttachments
