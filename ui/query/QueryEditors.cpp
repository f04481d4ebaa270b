/*
 * Fills the four shared hooks behind the list window's query and view menus with lambdas that open
 * the matching dialog over that window. A hook can open its dialog only once Install has assigned
 * it.
 */
#include "ui/query/QueryEditors.h"

#include "ui/list/rules/QueryViewEditors.h"
#include "ui/list/frmProblemList.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmMakeView.h"
#include "ui/query/frmManageQueries.h"
#include "ui/query/frmManageViews.h"

void QueryEditors::Install()
{
    QueryViewEditors& editors = QVEDITORS();
    editors.NewQuery = [](frmProblemList& list) { frmMakeQuery::ShowForNewQuery(&list); };
    editors.ManageQueries = [](frmProblemList& list) { frmManageQueries::ShowManageQueries(&list); };
    editors.NewView = [](frmProblemList& list, std::shared_ptr<clsView> layout) {
        frmMakeView::ShowForNewView(&list, layout);
    };
    editors.ManageViews = [](frmProblemList& list) { frmManageViews::ShowManageViews(&list); };
}
