#include "startup/MainForms.h"

#include "core/Globals.h"

namespace {
MainForms::Provider& provider()
{
    static MainForms::Provider p;
    return p;
}

const char* const kListMenus[] = {"mnuFile", "mnuEditQx", "mnuView", "mnuQuery", "mnuReports", "mnuTools", "mnuSetup", "mnuHelp"};
} // namespace

void MainForms::SetProvider(Provider p)
{
    provider() = std::move(p);
}

QList<IMainForm*> MainForms::gcolForms()
{
    return provider() ? provider()() : QList<IMainForm*>{};
}

void ClientSubs::disableProblemListMenus()
{
    for (IMainForm* form : MainForms::gcolForms()) {
        if (!form->IsProblemList())
            continue;
        for (const char* menu : kListMenus)
            form->SetMenuEnabled(QString::fromLatin1(menu), false);
        form->SetToolbarEnabled(false);
    }
}

void ClientSubs::EnableProblemListMenus()
{
    const bool offline = G().gstrConnectionState == u"Offline";
    for (IMainForm* form : MainForms::gcolForms()) {
        if (!form->IsProblemList())
            continue;
        for (const char* menu : kListMenus) {
            const QString name = QString::fromLatin1(menu);
            form->SetMenuEnabled(name, !(offline && name == u"mnuEditQx"));
        }
        form->SetToolbarEnabled(true);
    }
}
