#include "startup/KELD.h"

#include "core/VanError.h"
#include "startup/MainForms.h"

void KELD::SetConnectedMenu()
{
    withErrorTag("Vantrelwc:SetConnectedMenu ", [] {
        for (IMainForm* form : MainForms::gcolForms()) {
            if (form->IsProblemList()) {
                form->SetMenuEnabled(QStringLiteral("mnuEditQx"), true);
                form->SetMenuEnabled(QStringLiteral("mnuQueryRefresh"), true);
                form->EnableDisableButtons();
            } else {
                form->SetSaveEnabled(true);
                form->EnableToolbarButtons();
            }
        }
    });
}
