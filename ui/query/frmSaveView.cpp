/*
 * Connects the shared save dialog to the saved views in VIEW(). Save names the view, sets the
 * start-up choice if asked, then adds the view to the list, and takes the start-up choice back if
 * the add fails. NewView must be set by then.
 */
#include "ui/query/frmSaveView.h"

#include "core/Local.h"
#include "model/query/View.h"
#include "model/query/clsView.h"
#include "ui/query/rules/SavedListRules.h"
#include "ui/query/rules/ViewBuilderRules.h"

frmSaveView::frmSaveView(QWidget* parent)
    : SaveToListDialog(parent, {"frmSaveView", "txtViewName", "chkStartupView"},
                       {6000, 4601, 6001, 6002, 6003, 6004, 6006, 6005})
{
}

int frmSaveView::SavedCount() const
{
    return VIEW().gcolSavedViews.Count();
}

bool frmSaveView::SavedExists(const QString& name) const
{
    return View::ViewExists(name);
}

QString frmSaveView::SaveRefusal(const QString& name) const
{
    // NameRefusal gives a text number or nothing; nothing becomes the empty string, meaning no
    // refusal.
    const auto refusal = ViewBuilderRules::NameRefusal(name);
    return refusal ? Local::ResolveLocString(*refusal) : QString();
}

bool frmSaveView::Save(const QString& name, bool startup)
{
    NewView->Name = name;
    auto& v = VIEW();
    const QString startupName = v.gstrStartupViewName;
    const auto startupView = v.gobjStartupView;
    if (startup) {
        v.gstrStartupViewName = name;
        v.gobjStartupView = NewView;
    }
    if (!View::AddToViewList(NewView)) {
        v.gstrStartupViewName = startupName;
        v.gobjStartupView = startupView;
        return false;
    }
    // Runs only after the add has succeeded, when the choice will no longer be taken back here.
    if (startup)
        SavedListRules::StartupViewChosen(name);
    return true;
}
