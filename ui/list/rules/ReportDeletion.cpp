#include "ui/list/rules/ReportDeletion.h"

#include "cache/clsProjectDB.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ReportDeletion::AttachmentFolder(const clsProjectConfiguration& project, qint32 number)
{
    return Paths::Resolve(project.DirPath(), QStringLiteral("Attachments\\") + QString::number(number));
}

bool ReportDeletion::IsBareFileName(const QString& name)
{
    if (name.contains(u'\\') || name.contains(u'/'))
        return false;
    return Paths::IsSafeName(name);
}

QStringList ReportDeletion::DeleteFromProjectDb(const clsProjectConfiguration& project, qint32 number)
{
    clsProjectDB db; // its connection closes on every way out
    db.OpenDb(project.MdbPathname(), dbReadWriteExclusive);
    const auto report = db.GetQxData(number, project);
    db.DeleteProblemReport(number);
    db.CloseDb();
    QStringList files;
    for (const auto& attachment : report->Attachments)
        files << attachment->Filename();
    return files;
}

void ReportDeletion::RemoveAttachmentFiles(const QString& folder, const QStringList& fileNames)
{
    const QFileInfo folderInfo(folder);
    // A folder that is a link could lead anywhere.
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return;
    for (const QString& name : fileNames) {
        if (!IsBareFileName(name))
            continue;
        try {
            const QString path = Paths::Resolve(folder, name);
            const QFileInfo file(path);
            if (file.absolutePath() == folderInfo.absoluteFilePath() && (file.isFile() || file.isSymLink()))
                QFile::remove(path);
        } catch (const VanError&) {
            // a name the folder cannot hold stays unheard of
        }
    }
    QDir().rmdir(folder);
}
