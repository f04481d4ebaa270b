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
    const auto refusal = ViewBuilderRules::NameRefusal(name);
    return refusal ? Local::ResolveLocString(*refusal) : QString();
}

void frmSaveView::Save(const QString& name, bool startup)
{
    NewView->Name = name;
    if (startup) {
        VIEW().gstrStartupViewName = name;
        VIEW().gobjStartupView = NewView;
        SavedListRules::StartupViewChosen(name);
    }
    View::AddToViewList(NewView);
}
