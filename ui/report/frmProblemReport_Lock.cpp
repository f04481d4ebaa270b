// The report's lock on the server, named by the project subdirectory and
// the report number.
#include "ui/report/frmProblemReport.h"

#include "core/Local.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/ClientSubs.h"
#include "startup/Interface.h"

QString frmProblemReport::RecordLockName(qint32 lngQxNumber) const
{
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet);
    return m_projectConfiguration->Subdir() + u'\\' + QString::number(lngQxNumber);
}

void frmProblemReport::UnlockQxFile(qint32 vntQxNumber, std::shared_ptr<clsWebInterface> svr)
{
    withErrorTag("frmProbRpt:UnlockQxFile ", [&] {
        // A new report was never locked.
        if (vntQxNumber == 0)
            return;
        const QString name = RecordLockName(vntQxNumber);
        ClientSubs::StatusBarMessage(Local::ResolveLocString(9924));
        if (!svr)
            svr = Interface::MakeVantrelObjectInterface();
        // The reply is not looked at.
        svr->UnlockDbFile(name);
        ClientSubs::StatusBarMessage(QString());
    });
}
