#pragma once

// The open-window registry of the main windows and the procedures that act on
// every problem list window at once.

class IMainWindow;

namespace ClientSubs {

// Gives the window its tag ("Tag" and the next registration number) and adds
// it to the registry. The 16-bit counter overflows (error 6) rather than
// reuse a tag.
void AddForm(IMainWindow& form);
// Removes the window; when none is left, saves the last used view as
// "Current View.qxv" and ends the program. A window that is not registered
// is error 5.
void DeleteForm(IMainWindow& form);
// Places the window 300 twips right of and below the other one, then
// CheckFormPosition.
void CascadeForm(IMainWindow& form, const IMainWindow& other);
// Moves the window 300 twips right and down for each registered window (in
// registry order) that lies less than 150 twips from it on both axes.
void CheckFormPosition(IMainWindow& form);

// The eight menus and the toolbar of every problem list window off ...
void disableProblemListMenus();
// ... and on again; the Edit menu only while not working offline.
void EnableProblemListMenus();

// The "stop" panel of every problem list window.
void ShowStopButton();
void DisableStopButton();
void HideStopButton();

} // namespace ClientSubs
