#include "startup/KELD.h"

#include "core/VanError.h"
#include "model/ProblemReportWindow.h"
#include "model/query/ProblemListWindow.h"

void KELD::SetConnectedMenu()
{
    withErrorTag("Vantrelwc:SetConnectedMenu ", [] {
        for (IMainWindow* form : FORMS().gcolForms) {
            if (auto* list = dynamic_cast<IProblemListWindow*>(form)) {
                list->mnuEditQx().setEnabled(true);
                list->mnuQueryRefresh().setEnabled(true);
                list->EnableDisableButtons();
            } else if (auto* report = dynamic_cast<IProblemReportWindow*>(form)) {
                report->cmdSave().setEnabled(true);
                report->EnableToolbarButtons();
            }
        }
    });
}
