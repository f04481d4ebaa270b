#pragma once

#include <QList>
#include <QString>

#include <functional>

// What start-up and the server link use of the main windows (problem list and
// problem report windows). The windows implement IMainForm; the window layer
// installs the provider of the open windows, in the order of opening. Until
// it does, there are none.
class IMainForm {
public:
    virtual ~IMainForm() = default;

    virtual bool IsProblemList() const = 0;
    // Applies the three font settings to the window.
    virtual void SetFonts() = 0;

    // Problem list windows: a menu of the menu bar by name ("mnuFile",
    // "mnuEditQx", "mnuQueryRefresh" ...), the toolbar, the toolbar buttons'
    // states, and the layout after a change of the list options.
    virtual void SetMenuEnabled(const QString& menuName, bool enabled) {}
    virtual void SetToolbarEnabled(bool enabled) {}
    virtual void EnableDisableButtons() {}
    virtual void AdjustFormSize() {}

    // Problem report windows: the Save button and the workflow buttons.
    virtual void SetSaveEnabled(bool enabled) {}
    virtual void EnableToolbarButtons() {}
};

namespace MainForms {

using Provider = std::function<QList<IMainForm*>()>;
void SetProvider(Provider provider);
// The open main windows (gcolForms), in the order of opening.
QList<IMainForm*> gcolForms();

} // namespace MainForms

namespace ClientSubs {

// The menus mnuFile, mnuEditQx, mnuView, mnuQuery, mnuReports, mnuTools,
// mnuSetup, mnuHelp and the toolbar of every problem list window.
void disableProblemListMenus();
// The same enabled again; mnuEditQx only when not working offline.
void EnableProblemListMenus();

} // namespace ClientSubs
