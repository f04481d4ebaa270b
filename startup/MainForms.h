#pragma once

#include "core/Collection.h"

#include <memory>

class clsProjectConfiguration;

// What the cache updates need of the program's main windows (problem list and
// problem report windows). The windows implement it and register in
// FORMS().gcolForms, in the order they open; the active one is gfrmActiveForm.
class MainForm {
public:
    virtual ~MainForm() = default;

    virtual bool IsProblemList() const = 0;
    // The window's project configuration.
    virtual std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const = 0;

    // Problem list windows only: runs the window's current query again
    // (DoQuery with CurrentQuery), shows or hides the status bar's stop
    // button, enables or disables the menus and the toolbar.
    virtual void RunCurrentQuery() {}
    virtual void SetStopButtonVisible(bool) {}
    virtual void SetMenusEnabled(bool) {}
};

struct FormsState {
    Collection<MainForm*> gcolForms;
    MainForm* gfrmActiveForm = nullptr;
};

FormsState& FORMS();
void ResetForms();

namespace ClientSubs {
// In every problem list window: the stop button shown, or hidden.
void ShowStopButton();
void HideStopButton();
// The menus and toolbars of every problem list window.
void EnableProblemListMenus();
void disableProblemListMenus();
} // namespace ClientSubs
