#include "ui/list/rules/ReportDeletion.h"

#include "cache/clsProjectDB.h"
#include "model/config/clsProjectConfiguration.h"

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
