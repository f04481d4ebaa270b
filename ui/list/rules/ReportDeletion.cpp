#include "ui/list/rules/ReportDeletion.h"

#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"

QStringList ReportDeletion::DeleteFromProjectDb(const clsProjectConfiguration& project, qint32 number)
{
    std::shared_ptr<clsProblemReport> report;
    try {
        clsProjectDB db; // its connection closes on every way out
        db.OpenDb(project.MdbPathname(), dbReadWriteExclusive);
        report = db.GetQxData(number, project);
        db.DeleteProblemReport(number);
        db.CloseDb();
    } catch (VanError& e) {
        // A damaged database is told with how it is made again.
        DbErr::TellDamage(e, project.MdbPathname(), project.Name);
        throw;
    }
    QStringList files;
    for (const auto& attachment : report->Attachments)
        files << attachment->Filename();
    return files;
}
