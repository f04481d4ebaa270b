/*
 * Fills the hooks through which the rest of the program reaches its windows, the browser and the
 * orderly end. It has to run before KELD::Main, since start-up already uses the windows set here.
 */
#include "startup/gui/ProgramWindows.h"

#include "core/gui/CodePageGuard.h"
#include "core/gui/QtUserPrompt.h"
#include "model/LinkServices.h"
#include "startup/KELD.h"
#include "startup/gui/OrderlyEnd.h"
#include "startup/gui/frmConnect.h"
#include "startup/gui/frmSplash.h"
#include "startup/gui/frmSupport.h"
#include "ui/admin/frmSelProj.h"
#include "ui/list/frmProblemList.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

void ProgramWindows::Install()
{
    QtUserPrompt::installForProgram();
    CodePageGuard::Install();
    frmConnect::installForProgram();
    frmSupport::installForProgram();
    OrderlyEnd::Install();

    KELD::InstallLinkServices();
    frmProblemList::InstallFactory();
    // StrictMode makes a malformed address an invalid QUrl instead of a silently corrected one;
    // the caller gets openUrl's result.
    Link().OpenUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)); };

    // The splash stays loaded, hidden, after start-up.
    static QPointer<frmSplash> splash;
    KELD::StartupWindows& windows = KELD::Windows();
    windows.ShowSplash = [] {
        // Created at the first call and reused afterwards; the QPointer turns null if the splash
        // is ever deleted, so a later call makes a new one.
        if (!splash)
            splash = new frmSplash;
        splash->show();
        // Start-up runs before app.exec(), so pending events are handled here to let the splash
        // paint.
        QApplication::processEvents();
    };
    windows.HideSplash = [] {
        if (splash)
            splash->hide();
    };
    // A start-up project that is missing or refused: the user picks another.
    windows.SelectProject = [] { return frmSelProj::PickProject(nullptr); };
}
