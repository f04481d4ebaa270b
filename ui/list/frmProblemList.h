#pragma once

#include "core/Collection.h"
#include "core/gui/HeldClose.h"
#include "core/gui/PlacedMainWindow.h"
#include "model/ParentListWindow.h"
#include "model/query/ProblemListWindow.h"
#include "model/system/clsUserPrivileges.h"
#include "ui/list/rules/CommandAvailability.h"
#include "ui/list/ProblemListGrid.h"
#include "ui/list/QueryViewMenus.h"

#include <QHash>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>

class ComboBox;
class PrintControl;
class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class clsProblemReport;
class clsProjectConfiguration;
class clsProjectDB;
class WindowPrinter;
class frmProblemReport;
struct ListWorkflowCommand;

// The problem list window: the main window of one open project. It shows the
// project's reports that a query selects, laid out by a view, and carries the
// menus, the toolbar, the search box and the status bar from which every list
// command starts. Its report windows see it only as their IParentListWindow.
class frmProblemList : public PlacedMainWindow<IProblemListWindow>, public IParentListWindow {
    Q_OBJECT
public:
    explicit frmProblemList(QWidget* parent = nullptr);
    ~frmProblemList() override;

    // Creates a window for the project and loads it; the project opener's way in.
    static IProblemListWindow* NewProblemList(std::shared_ptr<clsProjectConfiguration> project);
    // Makes NewProblemList the program's way to open a list window.
    static void InstallFactory();

    // ---- public fields
    qint32 mlngQxNumber = 0; // the selected report; 0 for none
    UserPrivilegesList ProjectUserPrivileges;

    // ---- load and lifecycle
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    // False when the close is refused (a long operation runs).
    bool Form_QueryUnload();
    void Form_Resize();
    void Form_Unload();
    void mnuExit_Click();
    void StatusBar_PanelClick(const QString& key);

    // ---- texts and layout
    void LoadLocalStringForFormItems();
    void AdjustFormSize() override;
    void UpdateListViewDimensions();
    void Init_ProbListView_Settings() override;

    // ---- running a query and a view
    void DoQuery(std::shared_ptr<clsQuery> udtQuery) override;
    bool DatabaseFailed() const override { return mblnForgetProject; }
    void DoQueryView(std::shared_ptr<clsQuery> udtQuery, std::shared_ptr<clsView> udtView) override;

    // ---- rows and columns
    void InitializeProblemList(const std::shared_ptr<clsView>& udtView);
    QString MakeListItem(const clsProblemReport& udtQX) const;
    void AddQxToList(const clsProblemReport& udtQX) override;
    void RewriteReportRow(const clsProblemReport& udtQX) override;
    qint32 FindQxListIndex(qint32 lngQxNumber) const override;
    void SaveViewSettings(const std::shared_ptr<clsView>& udtView);
    void SaveViewSettings() override;

    // ---- grid events
    void lstProblems_AfterSelChange();
    void lstProblems_AfterUserResize();
    void lstProblems_Click();
    // Button and Shift as ProblemListGrid gives them; X and Y in twips from
    // the grid's top left corner.
    void lstProblems_MouseUp(int Button, int Shift, double X, double Y);
    // The Edit pop-up over the row under the last mouse release.
    void EditPopUp();

    // ---- search
    void cmbSearchText_KeyPress(int KeyAscii);
    void SearchText(const QString& strSearch);
    void SearchResults(const QString& strSearch);
    void UpdateSearchChoices();

    // ---- Query and View menus
    void NewQuery();
    void mnuQuery_Click();
    void mnuView_Click();
    void mnuQueryManage_Click();
    void mnuQueryRefresh_Click();
    void mnuQueryListAll_Click();
    void mnuViewNew_Click();
    void mnuViewManage_Click();
    void mnuViewOptions_Click();
    void mnuViewDefault_Click();

    // ---- Goto and Delete
    void mnuViewGoto_Click();
    void mnuDelete_Click();
    void DeleteProblemReport(qint32 number);

    // ---- project commands (File > New Project, Open Project; Setup > Manage Projects)
    void mnuNewProject_Click();
    void mnuOpenProject_Click();
    void mnuSetupProjects_Click();
    // The picker, then the chosen project in a new list window.
    void OpenProjectCommand();
    // The Manage Projects dialog under the server lock on "vantrel.key".
    void ManageProjects();
    void CleanupDeletedProjectsList();

    // ---- Setup menu commands
    // The Setup menu opens: idle time restarts; a busy transport or working
    // offline is told before the items show.
    void mnuSetup_Click();
    void mnuSetupUsers_Click();
    void mnuSetupEmailNotification_Click();
    void mnuAdministrator_Click();
    void mnuConfigureCurrentProject_Click();
    void mnuManageProjectUsers_Click();
    void mnuClientSetupOptions_Click();

    // ---- workflow commands on the selected report, and which commands the
    // list offers (frmProblemList_Workflow.cpp)
    // The toolbar buttons that follow the selected report, the rows and the connection.
    void EnableDisableButtons() override;
    // Each checks the user's privilege, then starts its action on a new child
    // report window with the selected report's number.
    void mnuNew_Click();
    void mnuAssign_Click();
    void mnuPostpone_Click();
    void mnuInvestigate_Click();
    void mnuResolve_Click();
    void mnuVerify_Click();
    void mnuFail_Click();
    void mnuClose_Click();
    void mnuAppend_Click();
    void mnuModify_Click();
    // A new report in a new child window.
    void OriginateProblemReport();

    // ---- report windows: viewing a report, the child windows (frmProblemList_Report.cpp)
    // Opens the report in view mode in a new child window; 0 does nothing.
    // The number is the one chosen when the command started: the waits on
    // the server run events, and the selection may move meanwhile.
    void ViewQX(qint32 lngQxNumber);
    // Makes a new, not yet loaded report window a child of this list and
    // loads it; when the list closes during the load's waits, the report
    // window goes on by itself.
    void AddChild(frmProblemReport& child);
    // A report window leaves the children of this list: it goes on without a parent.
    void DeleteChild(IMainWindow& child) override;
    void lstProblems_DblClick();
    void lstProblems_KeyPress(int KeyAscii);

    // ---- printing (frmProblemList_Print.cpp)
    // The window's print control and where its documents go.
    WindowPrinter& Printing();
    PrintControl& VSPrinter1();
    void mnuPrinterSetup_Click();
    void mnuPrintProblem_Click();
    void mnuPrintProblemsInList_Click();
    void mnuPrintList_Click();
    // Prints the grid under the window's caption.
    void PrintProblemList();
    // The printing and the text export of the listed reports let events run
    // while they work on this window's grid and print control. A close asked
    // for meanwhile waits for them: it ends a run over the list at its next
    // report, and the window closes when the command has ended.
    class OutputRun {
    public:
        explicit OutputRun(frmProblemList& window) : m_run(window.m_hold) {}

    private:
        HeldClose::Run m_run;
    };
    // True once a close has been asked for during such a command.
    bool OutputStopped() const override { return m_hold.Asked(); }
    // A command that holds a server lock or opens a dialog after waiting on
    // the server runs (a Setup command, Manage Reports, a copy), or one whose
    // server request the cache must follow (Delete): a close asked for
    // meanwhile, File > Exit included, waits until it has ended, and the
    // command opens no dialog after it. The commands that go on without the
    // window (viewing, the workflow commands) do not hold it.
    bool CommandRunning() const { return m_hold.Runs() > 0; }
    // For a close asked by another window's command (File > Exit, the
    // program's end): the window closes once its running command has ended,
    // then then runs in context, told whether the window went.
    void CloseAfterCommand(QObject* context, std::function<void(bool closed)> then);
    qint32 ListedRows() const override;
    QString ListedNumberText(qint32 row) const override;

    // ---- toolbar, copying, File menu opening, Connect, Help and Tools
    // (frmProblemList_Toolbar.cpp, frmProblemList_Copy.cpp, frmProblemList_Help.cpp)
    // The toolbar's click: runs the command of the button's key.
    void Toolbar_ButtonClick(const QString& key);
    void mnuFileCopyProblem_Click();
    void mnuFileCopyProblems_Click();
    // The selected report into another project ...
    void CopyProblemToAnotherProject();
    // ... and the batches of every listed report; the caller holds the transport.
    void CopyProblemsToAnotherProject(const clsProjectConfiguration& udtTargetConfig, const QString& strTemplate);
    void mnuFile_Click();
    void mnuFileConnect_Click();
    void mnuHelpContents_Click();
    void mnuSupport_Click();
    void mnuAbout_Click();
    void mnuHtmlReportGenerator_Click();
    // ---- text export (frmProblemList_Text.cpp) and the Reports menu (frmProblemList_Reports.cpp)
    void mnuSaveProblemAsText_Click();
    void mnuSaveProblemsAsText_Click();
    void mnuReports_Click();
    void mnuReportSaved_Click(int index);
    void mnuManageReports_Click();

    // ---- IProblemListWindow
    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const override { return m_projectConfiguration; }
    void SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> project) override;
    std::shared_ptr<clsQuery> CurrentQuery() const override { return m_currentQuery; }
    void setCurrentQuery(std::shared_ptr<clsQuery> query) override { m_currentQuery = std::move(query); }
    std::shared_ptr<clsView> CurrentView() const override { return m_currentView; }
    void ShowForm() override;
    void SetCaption(const QString& caption) override;

    MenuItem& mnuQuerySep2() override { return m_queries->separator(); }
    MenuItem& mnuQueryManage() override { return m_queries->manage(); }
    MenuItem& mnuQuerySaved(int index) override { return m_queries->saved(index); }
    MenuItem& mnuViewManage() override { return m_views->manage(); }
    MenuItem& mnuViewSep3() override { return m_views->separator(); }
    MenuItem& mnuViewSaved(int index) override { return m_views->saved(index); }
    MenuItem& mnuReportSep() override { return *m_reportSep; }
    MenuItem& mnuReportSaved(int index) override;
    MenuItem& mnuFile() override { return menuItem("mnuFile"); }
    MenuItem& mnuEditQx() override { return menuItem("mnuEditQx"); }
    MenuItem& mnuView() override { return menuItem("mnuView"); }
    MenuItem& mnuQuery() override { return menuItem("mnuQuery"); }
    MenuItem& mnuReports() override { return menuItem("mnuReports"); }
    MenuItem& mnuTools() override { return menuItem("mnuTools"); }
    MenuItem& mnuSetup() override { return menuItem("mnuSetup"); }
    MenuItem& mnuHelp() override { return menuItem("mnuHelp"); }
    MenuItem& Toolbar() override { return *m_toolbarItem; }
    MenuItem& mnuQueryRefresh() override { return menuItem("mnuQueryRefresh"); }
    MenuItem& mnuManageReports() override { return menuItem("mnuManageReports"); }
    MenuItem& StopPanel() override { return *m_stopItem; }

    // ---- controls, by the names the window's code uses
    ProblemListGrid* lstProblems() const { return m_lstProblems; }
    ComboBox* cmbSearchText() const { return m_cmbSearchText; }
    QToolBar* toolbar() const { return m_toolbar; }
    QToolButton* stopPanel() const { return m_stopPanel; }
    // A menu bar menu or a menu item by its name ("mnuFile", "mnuExit" ...).
    QMenu* menuNamed(const QString& name) const { return m_menus.value(name); }
    QAction* itemNamed(const QString& name) const { return m_items.value(name); }
    // A toolbar button by its key ("NewProject" ...).
    QAction* Buttons(const QString& key) const { return m_buttons.value(key); }
    QMenu* mnuEditPopUp() const { return m_popup; }
    // The "message" panel's text.
    QString StatusMessage() const;

signals:
    // The first rows of a run are on the screen; the rest is still being read.
    void FirstRowsShown();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- IParentListWindow: what only the report windows ask of the list
    // (frmProblemList_Report.cpp)
    qint32 CurrentRow() const override;
    qint32 SelectedRow() const override;
    void SelectRow(qint32 row) override;
    bool SelectGotoRow(qint32 number) override;
    void ShowGotoRow(const clsProblemReport& report, bool listed) override;
    void ActivateList() override;
    void CascadeChild(IMainWindow& child) const override;
    const UserPrivilegesList& UserPrivileges() const override { return ProjectUserPrivileges; }

    // The check marks of a report's custom check-box cells in its row.
    void MakeCheckboxListItem(const clsProblemReport& udtQX, qint32 lngIndex);

    void connectProjectCommands();
    void connectSetupCommands();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void connectReportEvents();
    QMenu* addMenu(QMenu* parent, const QString& name, const QString& caption);
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    void addSeparator(QMenu* menu, const QString& name);
    MenuItem& menuItem(const char* name);
    bool isNormalState() const;
    void fillList(clsProjectDB& db, const QString& sql, const QVariantList& binds);
    // Puts a row text's TAB-separated cells into the grid row, as far as the grid has columns.
    void writeRowCells(qint32 row, const QString& text);
    void connectPrintCommands();
    void connectTextCommands();
    void connectReportCommands();
    void showGridNow();
    // The run behind DoQueryView; one that ends early leaves the list as
    // it was.
    void runQueryView(const std::shared_ptr<clsQuery>& udtQuery, std::shared_ptr<clsView> udtView);

    // The commands' connections to their menu items and controls.
    void connectGridEvents();
    void connectSearch();
    void connectQueryViewCommands();
    void connectGotoAndDelete();
    void SortByHeader(double X);
    // The header's arrow on the column the view sorts by first, none where
    // that field is not shown.
    void MarkSortOf(const clsView& view);
    // Whether a height (twips from the grid's top) lies on the header row as
    // shown: the release and the double-click judge by the one rule.
    bool OnHeaderRow(double Y) const;
    void popUpAtCurrentRow();
    // The Edit menu's and the pop-up's item states.
    void EditQXMenu();
    void connectWorkflowCommands();
    void RunWorkflowCommand(const ListWorkflowCommand& command);
    CommandAvailability::ListState WorkflowListState() const;
    void mnuEditQx_Click();
    // Goto's steps after the report is read: its row and its window.
    void showGotoReport(const clsProblemReport& report, bool listed);
    // The report windows' opener (frmProblemList_Report.cpp): a new report
    // window made this list's child (AddChild) and handed to open. When
    // anything raises, the window, when still there, is unloaded, so that no
    // hidden window stays registered.
    void OpenReportWindow(const std::function<void(frmProblemReport&)>& open);

    void connectToolbar();
    void connectCopyCommands();
    void connectHelpCommands();
    void runToolbarCommand(const QString& key);
    void toolbarOpenProject();
    void toolbarRefreshQuery();

    std::shared_ptr<clsProjectConfiguration> m_projectConfiguration;
    std::shared_ptr<clsQuery> m_currentQuery;
    std::shared_ptr<clsView> m_currentView;
    // The name of the query the rows were listed by, for the caption; empty
    // after a run that failed, whose caption names the project alone.
    QString m_listedQueryName;
    // The query's rows and the new reports saved since; a row Goto added is
    // no result of the query and is not counted.
    qint32 m_listedCount = 0;
    void showRowCount();

    // Private state of the window.
    Collection<IMainWindow*> mcolChildForms; // keyed by the child's registry tag
    std::unique_ptr<clsProjectDB> mudtProjectDB;
    bool mblnListInitializing = false;
    QString mstrLastGridEvent;
    float msngLastMouseUpY = 0;

    // Set when the window closes because its database cannot be opened.
    bool mblnForgetProject = false;
    bool m_loaded = false;
    bool m_unloaded = false;
    // File > Exit could not write the settings file (the user has been told).
    bool m_settingsRefused = false;

    ProblemListGrid* m_lstProblems = nullptr;
    QToolBar* m_toolbar = nullptr;
    ComboBox* m_cmbSearchText = nullptr;
    QToolButton* m_stopPanel = nullptr;
    QMenu* m_popup = nullptr;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
    QHash<QString, QAction*> m_buttons;
    QHash<QString, std::shared_ptr<ActionMenuItem>> m_menuItems;
    std::unique_ptr<WidgetMenuItem> m_toolbarItem;
    std::unique_ptr<WidgetMenuItem> m_stopItem;
    std::unique_ptr<ActionMenuItem> m_reportSep;
    std::array<std::unique_ptr<ActionMenuItem>, IProblemListWindow::SavedItemCount> m_reportSaved;
    SavedItemsMenu* m_queries = nullptr;
    SavedItemsMenu* m_views = nullptr;
    std::unique_ptr<WindowPrinter> m_printing;

    // The commands that hold the window's close while they wait (OutputRun,
    // CommandRun); a File > Exit chosen here meanwhile comes after them.
    class CommandRun {
    public:
        explicit CommandRun(frmProblemList& window) : m_run(window.m_hold) {}

    private:
        HeldClose::Run m_run;
    };
    HeldClose m_hold{*this, [this](HeldClose::Kind) { CarryOutHeldClose(); }, [this] { return m_unloaded; }};
    bool m_exitAfterCommand = false;
    void CarryOutHeldClose();
    // The window's close was asked for while the command waited: it opens no dialog.
    bool CloseAsked() const { return m_hold.Asked(); }
};
