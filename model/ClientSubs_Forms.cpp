/*
 * Keeps the registry of open main windows, places new ones clear of the others and switches the
 * menus and the stop panel of the problem list windows. AddForm stores a window under a key that
 * it also writes to the window's Tag, and DeleteForm removes it by that Tag, so the Tag must not
 * change in between. When the registry becomes empty, DeleteForm ends the program.
 */
#include "model/ClientSubs_Forms.h"

#include "core/Globals.h"
#include "core/VanError.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/View.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>

namespace {

constexpr double CascadeOffset = 300;
// Smaller than CascadeOffset, so one step is enough to clear the window that was in the way.
constexpr double SamePlaceDistance = 150;

template <class F>
void eachListWindow(F&& f)
{
    for (IProblemListWindow* w : ProblemListWindows())
        f(*w);
}

} // namespace

void ClientSubs::AddForm(IMainWindow& form)
{
    withErrorTag("ClientSubs:AddForm ", [&] {
        FormsState& forms = FORMS();
        // Tested before counting up, so 32767 is the last number given out. DeleteForm does not
        // lower the counter, which keeps the tag of a closed window from being used again.
        if (forms.FormCounter == std::numeric_limits<qint16>::max())
            Raise(VbErr::Overflow);
        ++forms.FormCounter;
        const QString tag = QStringLiteral("Tag") + QString::number(forms.FormCounter);
        forms.gcolForms.Add(&form, tag);
        form.Tag = tag;
    });
}

void ClientSubs::DeleteForm(IMainWindow& form)
{
    withErrorTag("ClientSubs:DeleteForm ", [&] {
        FormsState& forms = FORMS();
        forms.gcolForms.Remove(form.Tag);
        // The active list window is forgotten along with its registration, so that gfrmProblemList
        // does not point to a window that has gone.
        if (forms.gfrmProblemList == &form) {
            forms.gfrmProblemList = nullptr;
            forms.gblnProblemListActive = false;
        }
    });
    if (FORMS().gcolForms.Count() > 0)
        return;
    // The last window has gone: keep the view it showed, then end at once.
    View::SaveLastUsedView();
    if (!Settings().gstrProgramDirectory.isEmpty())
        QDir::setCurrent(Settings().gstrProgramDirectory);
    // A QuitProgram that has been set takes the place of the plain exit with code 0.
    if (FORMS().QuitProgram)
        FORMS().QuitProgram();
    else
        QCoreApplication::exit(0);
}

void ClientSubs::CascadeForm(IMainWindow& form, const IMainWindow& other)
{
    withErrorTag("ClientSubs:CascadeForm ", [&] {
        form.Move(other.Left() + CascadeOffset, other.Top() + CascadeOffset);
        CheckFormPosition(form);
    });
}

void ClientSubs::CheckFormPosition(IMainWindow& form)
{
    withErrorTag("ClientSubs:CheckFormPosition ", [&] {
        // One pass that compares each window with the place reached so far. With others at (0, 0)
        // and then (300, 300), a window at (0, 0) moves to (300, 300) and then to (600, 600).
        // Windows already passed are not compared again.
        for (IMainWindow* other : FORMS().gcolForms) {
            if (other == &form)
                continue;
            if (std::abs(other->Top() - form.Top()) < SamePlaceDistance
                && std::abs(other->Left() - form.Left()) < SamePlaceDistance)
                form.Move(form.Left() + CascadeOffset, form.Top() + CascadeOffset);
        }
    });
}

void ClientSubs::disableProblemListMenus()
{
    withErrorTag("ClientSubs:disableProblemListMenus ", [] {
        eachListWindow([](IProblemListWindow& w) {
            for (MenuItem* m : {&w.mnuFile(), &w.mnuEditQx(), &w.mnuView(), &w.mnuQuery(), &w.mnuReports(),
                                &w.mnuTools(), &w.mnuSetup(), &w.mnuHelp(), &w.Toolbar()})
                m->setEnabled(false);
        });
    });
}

void ClientSubs::EnableProblemListMenus()
{
    withErrorTag("ClientSubs:EnableProblemListMenus ", [] {
        // Offline, the Edit menu is left as it is, not switched off, so after
        // disableProblemListMenus it stays disabled.
        const bool offline = RunState().gstrConnectionState == u"Offline";
        eachListWindow([offline](IProblemListWindow& w) {
            for (MenuItem* m : {&w.mnuFile(), &w.mnuView(), &w.mnuQuery(), &w.mnuReports(), &w.mnuTools(),
                                &w.mnuSetup(), &w.mnuHelp(), &w.Toolbar()})
                m->setEnabled(true);
            if (!offline)
                w.mnuEditQx().setEnabled(true);
        });
    });
}

// Enables the panel as well as showing it, because DisableStopButton may have left it disabled
// after an earlier run.
void ClientSubs::ShowStopButton()
{
    withErrorTag("ClientSubs:ShowStopButton ", [] {
        eachListWindow([](IProblemListWindow& w) {
            w.StopPanel().setVisible(true);
            w.StopPanel().setEnabled(true);
        });
    });
}

void ClientSubs::DisableStopButton()
{
    withErrorTag("ClientSubs:DisableStopButton ", [] {
        eachListWindow([](IProblemListWindow& w) { w.StopPanel().setEnabled(false); });
    });
}

void ClientSubs::HideStopButton()
{
    withErrorTag("ClientSubs:HideStopButton ", [] {
        eachListWindow([](IProblemListWindow& w) { w.StopPanel().setVisible(false); });
    });
}
