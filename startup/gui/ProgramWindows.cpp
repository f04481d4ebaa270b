#include "startup/gui/ProgramWindows.h"

#include "core/gui/QtUserPrompt.h"
#include "model/LinkServices.h"
#include "startup/ClientSetupOptions.h"
#include "startup/ClientSubs.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/gui/OrderlyEnd.h"
#include "startup/gui/frmConnect.h"
#include "startup/gui/frmSplash.h"
#include "startup/gui/frmSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

void ProgramWindows::Install()
{
    QtUserPrompt::installForProgram();
    frmConnect::installForProgram();
    frmSupport::installForProgram();
    OrderlyEnd::Install();

    LinkServices& link = Link();
    link.UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };
    link.UpdateUserPrivileges = [](const QString& subdir) { ManageCache::UpdateUserPrivileges(subdir); };
    link.NotifyServerNotResponding = [] { ClientSubs::NotifyServerNotResponding(); };
    link.ReadClientSetupOptions = [] { ClientSetupOptions::ReadClientSetupOptions(); };
    link.OpenUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)); };

    // The splash stays loaded, hidden, after start-up.
    static QPointer<frmSplash> splash;
    KELD::StartupWindows& windows = KELD::Windows();
    windows.ShowSplash = [] {
        if (!splash)
            splash = new frmSplash;
        splash->show();
        QApplication::processEvents();
    };
    windows.HideSplash = [] {
        if (splash)
            splash->hide();
    };
}
