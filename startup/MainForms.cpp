/*
 * Holds the program's one window list and passes stop button and menu changes to the problem list
 * windows in it.
 */
#include "startup/MainForms.h"

namespace {
FormsState& instance()
{
    // Built on first use, so it is ready whenever first called.
    static FormsState s;
    return s;
}

template <class F>
void eachProblemList(F&& f)
{
    for (MainForm* form : FORMS().gcolForms)
        if (form && form->IsProblemList())
            f(*form);
}
} // namespace

FormsState& FORMS()
{
    return instance();
}

void ResetForms()
{
    // Assigned in place: references FORMS() returned earlier stay valid and now see no active
    // window.
    instance() = FormsState{};
}

void ClientSubs::ShowStopButton()
{
    eachProblemList([](MainForm& f) { f.SetStopButtonVisible(true); });
}

void ClientSubs::HideStopButton()
{
    eachProblemList([](MainForm& f) { f.SetStopButtonVisible(false); });
}

void ClientSubs::EnableProblemListMenus()
{
    eachProblemList([](MainForm& f) { f.SetMenusEnabled(true); });
}

void ClientSubs::disableProblemListMenus()
{
    eachProblemList([](MainForm& f) { f.SetMenusEnabled(false); });
}
