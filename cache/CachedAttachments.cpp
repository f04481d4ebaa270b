/*
 * Finds the folders that hold a report's cached attachments and deletes the files of reports that
 * leave the cache. ReportFolders lists the Attachments folder once, when built, and answers later
 * lookups from that list. Leaving works in steps: Note reads a report's file names from the
 * database, Forget drops them again, and Remove deletes what is still noted. Note must therefore
 * run while the report's rows still exist.
 */
#include "cache/CachedAttachments.h"

#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString Attachments = QStringLiteral("Attachments");

} // namespace

// Report 42 is "0042" in the older layout and "42" in the current one. From 1000 up both give the
// same name, and negative numbers are never padded.
QString CachedAttachments::ReportFolder(qint32 number, Layout layout)
{
    if (layout == Layout::Older && number >= 0)
        return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    return QString::number(number);
}

QString CachedAttachments::LocalFolder(const QString& projectDir, qint32 number, Layout layout)
{
    return Paths::Resolve(projectDir, Attachments + u'\\' + ReportFolder(number, layout));
}

QString CachedAttachments::AttachmentFolder(const clsProjectConfiguration& project, qint32 number)
{
    return LocalFolder(project.DirPath(), number);
}

bool CachedAttachments::IsBareName(const QString& filename)
{
    if (filename.contains(u'\\') || filename.contains(u'/'))
        return false;
    // "." and ".." name folders, not files.
    if (!filename.isEmpty() && filename.count(u'.') == filename.size())
        return false;
    return Paths::IsSafeName(filename);
}

QStringList CachedAttachments::FileNames(const clsProjectDB& db, qint32 number)
{
    QSqlQuery query(db.Connection());
    query.prepare(QStringLiteral("SELECT Filename FROM Attachments WHERE QxNumber = ?"));
    query.addBindValue(number);
    // Raising here keeps a failed query from passing for a report without attachments, whose files
    // would then stay behind unnoticed.
    if (!query.exec())
        DbErr::RaiseSqlError(query.lastError());
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

void CachedAttachments::RemoveAttachmentFiles(const QString& folder, const QStringList& fileNames)
{
    const QFileInfo folderInfo(folder);
    // A folder that is a link could lead anywhere.
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return;
    for (const QString& name : fileNames) {
        if (!IsBareName(name))
            continue;
        try {
            const QString path = Paths::Resolve(folder, name);
            const QFileInfo file(path);
            // The parent must be the folder itself, so a name that resolves elsewhere deletes
            // nothing. isFile follows links and is false for a dangling one, hence the separate
            // link test; removing a link leaves its target alone.
            if (file.absolutePath() == folderInfo.absoluteFilePath() && (file.isFile() || file.isSymLink()))
                QFile::remove(path);
        } catch (const VanError&) {
            // a name the folder cannot hold stays unheard of
        }
    }
    // rmdir takes only an empty folder, so one that still holds kept or unlisted files stays.
    QDir().rmdir(folder);
}

CachedAttachments::ReportFolders::ReportFolders(const QString& projectDir)
    : m_root(Paths::Resolve(projectDir, Attachments))
{
    // A report's folder is named by its number alone: digits have no letter
    // case to look for, so names are matched exactly.
    QDirIterator it(m_root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        bool ok = false;
        const qint32 number = name.toInt(&ok);
        if (!ok)
            continue;
        // Only the exact spellings count: "007" parses as 7 but is neither "7" nor "0007", so it
        // is ignored. Prepending puts the current folder ahead of the older one, and a name that
        // fits both layouts is entered once.
        if (name == ReportFolder(number, Layout::Current))
            m_names[number].prepend(name);
        else if (name == ReportFolder(number, Layout::Older))
            m_names[number].append(name);
    }
}

QStringList CachedAttachments::ReportFolders::Of(qint32 number) const
{
    QStringList out;
    for (const QString& name : m_names.value(number))
        out << m_root + u'/' + name;
    return out;
}

void CachedAttachments::Leaving::Note(qint32 number)
{
    // Most reports have nothing cached: no folder, nothing to read.
    const QStringList where = m_folders.Of(number);
    // The list dates from construction, so a folder in it may have been deleted since.
    if (std::none_of(where.begin(), where.end(), [](const QString& f) { return QFileInfo(f).isDir(); }))
        return;
    QStringList names = FileNames(m_db, number);
    if (!names.isEmpty())
        m_files.append({number, std::move(names)});
}

void CachedAttachments::Leaving::Forget(qint32 number)
{
    // Drops every entry of the number, so a report noted twice is forgotten entirely.
    m_files.removeIf([number](const auto& entry) { return entry.first == number; });
}

void CachedAttachments::Leaving::Remove(const std::function<bool(qint32, const QString&)>& keep)
{
    for (const auto& [number, names] : m_files) {
        QStringList leaving = names;
        // keep returns true for a file that must stay; without a keep function all noted files go.
        if (keep)
            leaving.removeIf([&, n = number](const QString& name) { return keep(n, name); });
        for (const QString& folder : m_folders.Of(number))
            RemoveAttachmentFiles(folder, leaving);
    }
    // A second Remove does nothing until reports are noted again.
    m_files.clear();
}
