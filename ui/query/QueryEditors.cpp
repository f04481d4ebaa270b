#include "ui/query/QueryEditors.h"

#include "ui/list/QueryViewEditors.h"
#include "ui/list/frmProblemList.h"
#include "ui/query/frmMakeQuery.h"
#include "ui/query/frmManageQueries.h"

void QueryEditors::Install()
{
    QueryViewEditors& editors = QVEDITORS();
    editors.NewQuery = [](frmProblemList& list) { frmMakeQuery::ShowForNewQuery(&list); };
    editors.ManageQueries = [](frmProblemList& list) { frmManageQueries::ShowManageQueries(&list); };
}
