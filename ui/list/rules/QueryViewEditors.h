#pragma once

#include <functional>
#include <memory>

class clsView;
class frmProblemList;

// The query and view editors as the list window's Query and View menus open
// them. The program fills these where it installs its windows; a hook left
// empty keeps its menu item disabled. Each hook does the whole command: it
// makes its dialog, centres it over the list window, shows it modally and
// unloads it; saving and running what the user made is the dialog's own.
struct QueryViewEditors {
    // Query > New Query (also the toolbar): the query builder prepared for a
    // new query, with the caption text 4500.
    std::function<void(frmProblemList& list)> NewQuery;
    // Query > Manage Queries.
    std::function<void(frmProblemList& list)> ManageQueries;
    // View > New View: the view builder starting from the given layout (the
    // default view).
    std::function<void(frmProblemList& list, std::shared_ptr<clsView> layout)> NewView;
    // View > Manage Views.
    std::function<void(frmProblemList& list)> ManageViews;
};

QueryViewEditors& QVEDITORS();
// Empties every hook (tests start from none).
void ResetQueryViewEditors();
