#pragma once

// What the query and view code needs of the main windows: the open-window
// registry and the members of a problem list window that the Query and View
// menus fill. The windows implement these interfaces; the menu logic here
// runs without them.

#include "core/Collection.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class clsProblemReport;
class clsProjectConfiguration;
class clsQuery;
class clsView;

// One item of a window's menu.
class MenuItem {
public:
    virtual ~MenuItem() = default;
    virtual void setVisible(bool visible) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setCaption(const QString& caption) = 0;
};

// A main window: a problem list window or a problem report window. Each
// registers in the open-window registry while it is loaded.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;

    // The registry tag: "Tag" and the registration number; empty until registered.
    QString Tag;

    // The window's place on the screen, in twips.
    virtual double Top() const = 0;
    virtual double Left() const = 0;
    virtual void Move(double left, double top) = 0;
    // Whether this is the main window activated last (gfrmActiveForm).
    virtual bool IsActiveForm() const = 0;
    // Applies the user's three fonts to the window's controls.
    virtual void SetFonts() = 0;
};

class IProblemListWindow : public IMainWindow {
public:
    static constexpr int SavedItemCount = 30;

    virtual std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const = 0;
    virtual void SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> project) = 0;
    virtual std::shared_ptr<clsQuery> CurrentQuery() const = 0;
    virtual void setCurrentQuery(std::shared_ptr<clsQuery> query) = 0;
    virtual std::shared_ptr<clsView> CurrentView() const = 0;

    virtual MenuItem& mnuQuerySep2() = 0;
    virtual MenuItem& mnuQueryManage() = 0;
    virtual MenuItem& mnuQuerySaved(int index) = 0; // 1 to 30
    virtual MenuItem& mnuViewManage() = 0;
    virtual MenuItem& mnuViewSep3() = 0;
    virtual MenuItem& mnuViewSaved(int index) = 0; // 1 to 30
    virtual MenuItem& mnuReportSep() = 0;
    virtual MenuItem& mnuReportSaved(int index) = 0; // 1 to 30

    // The eight menus of the menu bar and the toolbar: switched off together
    // while a long operation runs.
    virtual MenuItem& mnuFile() = 0;
    virtual MenuItem& mnuEditQx() = 0;
    virtual MenuItem& mnuView() = 0;
    virtual MenuItem& mnuQuery() = 0;
    virtual MenuItem& mnuReports() = 0;
    virtual MenuItem& mnuTools() = 0;
    virtual MenuItem& mnuSetup() = 0;
    virtual MenuItem& mnuHelp() = 0;
    virtual MenuItem& Toolbar() = 0;
    virtual MenuItem& mnuQueryRefresh() = 0;
    virtual MenuItem& mnuManageReports() = 0;
    // The status-bar panel with which the user asks a running update to stop.
    virtual MenuItem& StopPanel() = 0;

    // Runs a query with the view it names into the list.
    virtual void DoQuery(std::shared_ptr<clsQuery> query) = 0;
    // True once a query found that the project's database cannot be opened:
    // the failure has been shown and the window closes itself as soon as
    // its caller is done, so an opening of the project stops there.
    virtual bool DatabaseFailed() const = 0;
    // Runs a query with a view into the list.
    virtual void DoQueryView(std::shared_ptr<clsQuery> query, std::shared_ptr<clsView> view) = 0;
    // Stores the shown view's column widths and window width.
    virtual void SaveViewSettings() = 0;
    // Brings the toolbar's command buttons in step with the selected report.
    virtual void EnableDisableButtons() = 0;
    // A report window shows a report anew: the report's row becomes the
    // current row (-1, none, when the list does not show the report) and, when
    // there is one, is rewritten from the report, the list font put over every
    // cell and the row scrolled into view. The list never gains a row here.
    virtual void RewriteReportRow(const clsProblemReport& report) = 0;
    // What printing or saving the listed reports reads of the list: the rows
    // of its grid (the header row included) and the report number text of a
    // row. Such a run lets events run between reports; a close asked for
    // meanwhile waits for it and sets OutputStopped.
    virtual qint32 ListedRows() const = 0;
    virtual QString ListedNumberText(qint32 row) const = 0;
    virtual bool OutputStopped() const = 0;
    // Lays the window out again after the list display settings changed.
    virtual void AdjustFormSize() = 0;
    // Restores the stored window geometry and lays out the grid's columns
    // for the current view; right after a new window has loaded.
    virtual void Init_ProbListView_Settings() = 0;
    // Shows the window, draws it and makes it the active main window at
    // once, so that the status texts of the opening that follows reach it.
    virtual void ShowForm() = 0;
    virtual void SetCaption(const QString& caption) = 0;
};

// The open-window registry and the active problem list window. The active
// main window of either kind is the one gfrmActiveForm of the window layer
// names; IMainWindow::IsActiveForm answers for it here.
struct FormsState {
    Collection<IMainWindow*> gcolForms; // keyed by each window's tag, in the order of registration
    // The active problem list window; none while a report window is active.
    IProblemListWindow* gfrmProblemList = nullptr;
    // True while a problem list window is the active window of the program.
    bool gblnProblemListActive = false;
    // The registration counter of AddForm: 16 bits, never reset within a run.
    qint16 FormCounter = 0;
    // Ends the program when the last window has left the registry; the
    // application's event loop is told to quit when none is installed.
    std::function<void()> QuitProgram;
    // Makes a new problem list window for a project: created, given the
    // configuration and loaded. The window layer installs it.
    std::function<IProblemListWindow*(std::shared_ptr<clsProjectConfiguration>)> NewProblemList;
};

FormsState& FORMS();
void ResetFormsState();

// The problem list windows of the registry, in its order.
QList<IProblemListWindow*> ProblemListWindows();
// The registered window activated last; none before the first activation.
IMainWindow* ActiveMainWindow();

namespace ProblemList {

// Fills the saved-item part of a menu: slot i shows item i when it fits the
// window's project, the separator shows when any does, Manage is enabled
// while anything is saved, and slots past the list are hidden. Items beyond
// the 30 slots are not shown.
void FillSavedItems(MenuItem& manage, MenuItem& separator, const std::function<MenuItem&(int)>& slot, qint32 count,
                    const std::function<QString(int)>& caption, const std::function<bool(int)>& fits);

// The statement DoQueryView runs: nullopt when the query is refused (the user
// has been told why). An invalid view is replaced by the default view. With
// binds given, the patterns of "contains" rules go there instead of the text.
std::optional<QString> QueryViewStatement(const clsQuery& query, std::shared_ptr<clsView>& view,
                                          const clsProjectConfiguration& project, QVariantList* binds = nullptr);

// The view a query is shown with: the start-up view for "Startup View", the
// window's current view for the current view's name, else the saved view of
// that name, or the current view when there is none.
std::shared_ptr<clsView> ViewOfQuery(const clsQuery& query, const std::shared_ptr<clsView>& currentView);

// Choosing saved query i of the Query menu.
void QuerySavedChosen(IProblemListWindow& window, int index);
// Choosing saved view i of the View menu.
void ViewSavedChosen(IProblemListWindow& window, int index);

} // namespace ProblemList
