/*
 * Builds the problem list window and takes it from loading to closing. The constructor makes the
 * menus, toolbar, status bar and grid and files most of them by name in hash maps; Form_Load then
 * fills them in for the project that was set before it. Closing runs through closeEvent, which
 * waits for a running command by way of m_hold, is refused while the File menu is disabled, or
 * goes on to Form_Unload. File > Exit closes the other windows first and starts itself again after
 * it had to wait for a command. Most handlers run their steps inside ErrorLog::EndOfChain, so what
 * stands after such a block still runs when a step fails.
 */
#include "ui/list/frmProblemList.h"

#include "cache/clsProjectDB.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/Paths.h"
#include "core/VanError.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/ClientSubs_Forms.h"
#include "model/ProblemReportWindow.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/query/View.h"
#include "model/system/Privileges.h"
#include "output/CustomReport.h"
#include "output/WindowPrinter.h"
#include "startup/INIT.h"
#include "ui/report/frmProblemReport.h"
#include "core/gui/frmIconHolder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The toolbar's items in order: a key and its image, "" for a separator,
// "|" for the search box's place.
struct ToolbarItem {
    // Serves as the button's text, its object name and its key in m_buttons, so two buttons must
    // not share one.
    const char* Key;
    // Counted from 1, as frmIconHolder::Image counts; 0 marks the entries that are no button.
    int Image;
};
// The keyed entries number their images 1 to 21 from left to right, matching
// frmIconHolder::ImageCount. A new button therefore needs a picture as well as an entry here.
constexpr ToolbarItem ToolbarItems[] = {
    {"NewProject", 1},  {"OpenProject", 2}, {"PrintList", 3},      {"PrintProblemReport", 4}, {"", 0},
    {"NewProblemReport", 5}, {"Assign", 6}, {"Postpone", 7},        {"Investigate", 8},        {"Resolve", 9},
    {"Verify", 10},     {"Fail", 11},       {"Close", 12},          {"", 0},                   {"Append", 13},
    {"Modify", 14},     {"Goto", 15},       {"", 0},                {"SearchText", 16},        {"SearchResults", 17},
    {"|", 0},           {"NewQuery", 18},   {"StartupQuery", 19},   {"AssignmentQuery", 20},   {"RefreshQuery", 21},
};

// Measured in twips, 1440 to the inch, like the lengths below up to the toolbar's height. At 96
// pixels to the inch one pixel is 15 twips, so the window is designed for 640 by 480 pixels.
constexpr double DesignWidth = 9600;
constexpr double DesignHeight = 7200;
constexpr double SearchBoxWidth = 1695;
constexpr double ToolbarHeight = 420;
// The 21 buttons take 441 pixels and the search box 113 at 96 pixels to the inch, which leaves 86
// of the 640 for the separators and margins.
constexpr int ToolButtonSize = 21; // pixels

} // namespace

// Makes the controls but reads no project data; the view, icons and privileges arrive with
// Form_Load. The build steps come before the connect steps, which need the controls to exist.
frmProblemList::frmProblemList(QWidget* parent) : PlacedMainWindow(parent)
{
    setObjectName(QStringLiteral("frmProblemList"));
    setWindowTitle(QStringLiteral("Problem List"));
    m_lstProblems = new ProblemListGrid(this);
    setCentralWidget(m_lstProblems);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    connectGridEvents();
    connectSearch();
    connectQueryViewCommands();
    connectGotoAndDelete();
    connectPrintCommands();
    connectProjectCommands();
    connectReportEvents();
    connectSetupCommands();
    connectToolbar();
    connectCopyCommands();
    connectHelpCommands();
    connectWorkflowCommands();
    connectTextCommands();
    connectReportCommands();
    // Only the commands built so far answer; the others wait for their windows.
    EnableDisableButtons();
}

frmProblemList::~frmProblemList()
{
    // A window destroyed without closing must not stay in the registry.
    FormsState& forms = FORMS();
    // After a normal close Form_Unload has already asked for the window's removal, so the tag may
    // find nothing here. The entry goes only when it still points to this window, so another
    // window's entry is left alone.
    if (const auto* entry = forms.gcolForms.find(Tag); entry && *entry == this)
        forms.gcolForms.Remove(Tag);
    if (forms.gfrmProblemList == this)
        forms.gfrmProblemList = nullptr;
}

// The project must be set before Form_Load, which raises an error without one. Form_Load ends its
// errors itself, so the caller gets a window back even when a load step failed. The window is not
// shown yet; that is left to ShowForm.
IProblemListWindow* frmProblemList::NewProblemList(std::shared_ptr<clsProjectConfiguration> project)
{
    auto* window = new frmProblemList;
    // The window deletes itself once a close is accepted. A plain pointer kept by a caller is
    // dangling from then on.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetProjectConfiguration(std::move(project));
    window->Form_Load();
    return window;
}

void frmProblemList::InstallFactory()
{
    FORMS().NewProblemList = &frmProblemList::NewProblemList;
}

// ---------------------------------------------------------------- controls

QMenu* frmProblemList::addMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(name);
    // A menu is enabled, disabled and hidden through its menu action, which is why the action and
    // not the menu is wrapped for m_menuItems. Form_QueryUnload reads the enabled state of the
    // same action.
    menu->menuAction()->setObjectName(name);
    m_menus.insert(name, menu);
    m_menuItems.insert(name, std::make_shared<ActionMenuItem>(menu->menuAction()));
    return menu;
}

// Files the item under its name twice: the bare action in m_items for itemNamed, and a wrapper in
// m_menuItems for code that knows just MenuItem. A name used a second time would replace the first
// entry in both maps.
QAction* frmProblemList::addItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_items.insert(name, action);
    m_menuItems.insert(name, std::make_shared<ActionMenuItem>(action));
    // Off until the code that connects its command turns it on.
    action->setEnabled(false);
    return action;
}

// Separators go into m_items alone, so menuItem raises an error for their names.
void frmProblemList::addSeparator(QMenu* menu, const QString& name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    m_items.insert(name, separator);
}

MenuItem& frmProblemList::menuItem(const char* name)
{
    // An unknown name gives an empty pointer, which raises an error below instead of being
    // dereferenced. The reference handed out stays valid because the map keeps its own share of
    // the wrapper.
    const auto item = m_menuItems.value(QString::fromLatin1(name));
    if (!item)
        Raise(VbErr::InvalidProcedureCall);
    return *item;
}

MenuItem& frmProblemList::mnuReportSaved(int index)
{
    // The index counts from 1 while the array counts from 0: item 1 is in slot 0, and item
    // SavedItemCount is in the last slot.
    if (index < 1 || index > SavedItemCount)
        Raise(VbErr::SubscriptOutOfRange);
    return *m_reportSaved[size_t(index - 1)];
}

void frmProblemList::buildMenus()
{
    QMenu* file = addMenu(nullptr, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("mnuNewProject"), QStringLiteral("&New Project"));
    addItem(file, QStringLiteral("mnuOpenProject"), QStringLiteral("&Open Project..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    addSeparator(file, QStringLiteral("mnuFileSep0"));
    addItem(file, QStringLiteral("mnuFileCopyProblem"), QStringLiteral("Copy Problem To Project ..."));
    addItem(file, QStringLiteral("mnuFileCopyProblems"), QStringLiteral("Copy Problems To Project ..."));
    addSeparator(file, QStringLiteral("mnuFileSep1"));
    addItem(file, QStringLiteral("mnuSaveProblemAsText"), QStringLiteral("Save Problem &As Text..."),
            QKeySequence(Qt::CTRL | Qt::Key_T));
    addItem(file, QStringLiteral("mnuSaveProblemsAsText"), QStringLiteral("Save Problems As &Text..."));
    addSeparator(file, QStringLiteral("mnuFileSep2"));
    addItem(file, QStringLiteral("mnuPrinterSetup"), QStringLiteral("Printer &Setup..."));
    addItem(file, QStringLiteral("mnuPrintProblem"), QStringLiteral("&Print Problem"), QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(file, QStringLiteral("mnuPrintProblemsInList"), QStringLiteral("Print Problems In List"));
    addItem(file, QStringLiteral("mnuPrintList"), QStringLiteral("Print &List"));
    addSeparator(file, QStringLiteral("mnuFileSep3"));
    addItem(file, QStringLiteral("mnuFileConnect"), QStringLiteral("Connect ..."));
    QAction* exit = addItem(file, QStringLiteral("mnuExit"), QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_X));
    // This command is connected on the spot, so the item can be switched on at once.
    exit->setEnabled(true);
    connect(exit, &QAction::triggered, this, [this] { mnuExit_Click(); });

    QMenu* edit = addMenu(nullptr, QStringLiteral("mnuEditQx"), QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("mnuNew"), QStringLiteral("&New"));
    addSeparator(edit, QStringLiteral("mnuSep1"));
    addItem(edit, QStringLiteral("mnuAssign"), QStringLiteral("&Assign"));
    addItem(edit, QStringLiteral("mnuPostpone"), QStringLiteral("&Postpone"));
    addItem(edit, QStringLiteral("mnuInvestigate"), QStringLiteral("&Investigate"));
    addItem(edit, QStringLiteral("mnuResolve"), QStringLiteral("&Resolve"));
    addItem(edit, QStringLiteral("mnuVerify"), QStringLiteral("&Verify"));
    addItem(edit, QStringLiteral("mnuFail"), QStringLiteral("&Fail"));
    addItem(edit, QStringLiteral("mnuClose"), QStringLiteral("&Close"));
    addSeparator(edit, QStringLiteral("mnuSep2"));
    addItem(edit, QStringLiteral("mnuAppend"), QStringLiteral("Append"));
    addItem(edit, QStringLiteral("mnuModify"), QStringLiteral("&Modify"));
    addItem(edit, QStringLiteral("mnuDelete"), QStringLiteral("&Delete"));
    addItem(edit, QStringLiteral("mnuViewGoto"), QStringLiteral("&Goto Problem..."), QKeySequence(Qt::CTRL | Qt::Key_G));

    QMenu* view = addMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("&View"));
    addItem(view, QStringLiteral("mnuViewNew"), QStringLiteral("New &View"));
    QAction* manageViews = addItem(view, QStringLiteral("mnuViewManage"), QStringLiteral("&Manage Views"));
    addItem(view, QStringLiteral("mnuViewOptions"), QStringLiteral("View Options"));
    addSeparator(view, QStringLiteral("mnuViewSep2"));
    addItem(view, QStringLiteral("mnuViewDefault"), QStringLiteral("Default View"), QKeySequence(Qt::Key_F2));
    // The menu object also takes the manage item, which mnuViewManage() later reads back from it.
    // The choice is handled inside EndOfChain because an exception must not travel through Qt's
    // signal delivery.
    m_views = new SavedItemsMenu(
        view, SavedItemsMenu::Kind::Views,
        [this](int i) {
            ErrorLog::EndOfChain("frmProblemList:mnuViewSaved_Click ", [&] { ProblemList::ViewSavedChosen(*this, i); });
        },
        {}, manageViews);

    QMenu* query = addMenu(nullptr, QStringLiteral("mnuQuery"), QStringLiteral("&Query"));
    addItem(query, QStringLiteral("mnuQueryNew"), QStringLiteral("&New Query..."), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QAction* manageQueries = addItem(query, QStringLiteral("mnuQueryManage"), QStringLiteral("&Manage Queries"));
    addSeparator(query, QStringLiteral("menuQuerySep1"));
    addItem(query, QStringLiteral("mnuQueryRefresh"), QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5));
    addItem(query, QStringLiteral("mnuQueryListAll"), QStringLiteral("&List All Problems"), QKeySequence(Qt::Key_F4));
    m_queries = new SavedItemsMenu(
        query, SavedItemsMenu::Kind::Queries,
        [this](int i) {
            ErrorLog::EndOfChain("frmProblemList:mnuQuerySaved_Click ", [&] { ProblemList::QuerySavedChosen(*this, i); });
        },
        {}, manageQueries);
    // These two separators are made by SavedItemsMenu and not by addSeparator, so they are filed
    // here for itemNamed to find. The casts hold only while SavedItemsMenu wraps its separators in
    // ActionMenuItem.
    m_items.insert(QStringLiteral("mnuQuerySep2"), static_cast<ActionMenuItem&>(m_queries->separator()).action());
    m_items.insert(QStringLiteral("mnuViewSep3"), static_cast<ActionMenuItem&>(m_views->separator()).action());

    QMenu* reports = addMenu(nullptr, QStringLiteral("mnuReports"), QStringLiteral("&Reports"));
    addItem(reports, QStringLiteral("mnuManageReports"), QStringLiteral("Manage Reports"));
    addSeparator(reports, QStringLiteral("mnuReportSep"));
    // addSeparator makes no wrapper, and mnuReportSep() dereferences this pointer unchecked, so it
    // has to be made here. It starts hidden along with the empty report items below.
    m_reportSep = std::make_unique<ActionMenuItem>(m_items.value(QStringLiteral("mnuReportSep")));
    m_reportSep->setVisible(false);
    // The full number of report items is made up front, without text and hidden. Filling the menu
    // later means setting text and visibility on mnuReportSaved(1) and up, not adding actions.
    for (int i = 1; i <= SavedItemCount; ++i) {
        QAction* a = reports->addAction(QString());
        a->setObjectName(QStringLiteral("mnuReportSaved%1").arg(i));
        a->setVisible(false);
        m_reportSaved[size_t(i - 1)] = std::make_unique<ActionMenuItem>(a);
    }

    QMenu* tools = addMenu(nullptr, QStringLiteral("mnuTools"), QStringLiteral("&Tools"));
    addItem(tools, QStringLiteral("mnuHtmlReportGenerator"), QStringLiteral("&HTML Report Generator"));
    addItem(tools, QStringLiteral("mnuDatabaseRepairUtility"), QStringLiteral("&Database Repair Utility"));

    QMenu* setup = addMenu(nullptr, QStringLiteral("mnuSetup"), QStringLiteral("&Setup"));
    addItem(setup, QStringLiteral("mnuSetupUsers"), QStringLiteral("Manage &Users"));
    addItem(setup, QStringLiteral("mnuSetupProjects"), QStringLiteral("&Manage Projects"));
    addItem(setup, QStringLiteral("mnuSetupEmailNotification"), QStringLiteral("&Email Notification"));
    addItem(setup, QStringLiteral("mnuAdministrator"), QStringLiteral("&Administrator Contact"));
    addSeparator(setup, QStringLiteral("mnuSetupSep1"));
    addItem(setup, QStringLiteral("mnuConfigureCurrentProject"), QStringLiteral("&Configure Current Project"));
    addItem(setup, QStringLiteral("mnuManageProjectUsers"), QStringLiteral("Manage Project Users"));
    addSeparator(setup, QStringLiteral("mnuSetupSep3"));
    addItem(setup, QStringLiteral("mnuClientSetupOptions"), QStringLiteral("Client &Setup Options"));

    QMenu* help = addMenu(nullptr, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    addItem(help, QStringLiteral("mnuHelpContents"), QStringLiteral("&Contents"));
    addSeparator(help, QStringLiteral("mnuHelpSep1"));
    addItem(help, QStringLiteral("mnuSupport"), QStringLiteral("&Technical Support"));
    addItem(help, QStringLiteral("mnuAbout"), QStringLiteral("&About"));

    // The grid's pop-up menu; never on the menu bar.
    m_popup = new QMenu(QStringLiteral("Edit Popup"), this);
    m_popup->setObjectName(QStringLiteral("mnuEditPopUp"));
    // These are actions of their own, not the Edit menu's, so enabling an Edit item does not
    // enable its twin here. Both sets must be kept in step.
    addItem(m_popup, QStringLiteral("mnuEditPopUpAssign"), QStringLiteral("&Assign"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpPostpone"), QStringLiteral("&Postpone"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpInvestigate"), QStringLiteral("&Investigate"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpResolve"), QStringLiteral("&Resolve"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpVerify"), QStringLiteral("&Verify"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpFail"), QStringLiteral("&Fail"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpClose"), QStringLiteral("Close"));
    addSeparator(m_popup, QStringLiteral("mnuEditPopUpSeparator"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpAppend"), QStringLiteral("Append"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpModify"), QStringLiteral("&Modify"));
    addItem(m_popup, QStringLiteral("mnuEditPopUpDelete"), QStringLiteral("&Delete"));
}

void frmProblemList::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // Keeps a right click from being passed on to the main window, whose standard context menu
    // would let the user hide the toolbar.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toolbarItem = std::make_unique<WidgetMenuItem>(m_toolbar);
    for (const ToolbarItem& item : ToolbarItems) {
        const QString key = QString::fromLatin1(item.Key);
        // The two marks are sorted out before the key is used as a name, so neither of them gets
        // into m_buttons.
        if (key.isEmpty()) {
            m_toolbar->addSeparator();
        } else if (key == u"|") {
            m_cmbSearchText = new ComboBox(m_toolbar);
            m_cmbSearchText->setObjectName(QStringLiteral("cmbSearchText"));
            m_cmbSearchText->setEditable(true);
            m_cmbSearchText->setFixedWidth(Twips::X(this, SearchBoxWidth));
            m_toolbar->addWidget(m_cmbSearchText);
        } else {
            QAction* button = m_toolbar->addAction(key);
            button->setObjectName(key);
            // Compact buttons: the whole toolbar fits the window's designed width.
            if (QWidget* widget = m_toolbar->widgetForAction(button))
                widget->setFixedSize(ToolButtonSize, ToolButtonSize);
            m_buttons.insert(key, button);
        }
    }
    m_toolbar->setMinimumHeight(Twips::Y(this, ToolbarHeight));
}

void frmProblemList::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // The "message" panel is the status bar's own message; "stop" stands at its right.
    m_stopPanel = new QToolButton(bar);
    m_stopPanel->setObjectName(QStringLiteral("stop"));
    m_stopPanel->setAutoRaise(true);
    m_stopPanel->setVisible(false);
    bar->addPermanentWidget(m_stopPanel);
    m_stopItem = std::make_unique<WidgetMenuItem>(m_stopPanel);
    // The panel is a plain button, so its key is passed by hand; "stop" is the one key
    // StatusBar_PanelClick acts on.
    connect(m_stopPanel, &QToolButton::clicked, this, [this] { StatusBar_PanelClick(QStringLiteral("stop")); });
}

QString frmProblemList::StatusMessage() const
{
    return statusBar()->currentMessage();
}

// ---------------------------------------------------------------- lifecycle

void frmProblemList::Form_Load()
{
    ErrorLog::EndOfChain("frmProblemList:Form_Load ", [&] {
        setWindowIcon(QApplication::windowIcon());
        resize(Twips::X(this, DesignWidth), Twips::Y(this, DesignHeight));
        LoadLocalStringForFormItems();
        UTIL::CenterForm(this);
        ClientSubs::AddForm(*this);
        m_cmbSearchText->setEditText(QString());
        // The view used last wins. Without one the default view is taken, and made first if it
        // does not exist yet. Form_Activate later writes this window's view back as the last used
        // one.
        m_currentView = VIEW().gobjLastUsedView;
        if (!m_currentView) {
            if (!VIEW().gobjDefaultView)
                View::MakeDefaultView();
            m_currentView = VIEW().gobjDefaultView;
        }
        FONTS::SetFonts(this);
        // Entries with image 0 have to be skipped: their keys have no button in m_buttons, so the
        // lookup would give a null pointer.
        for (const ToolbarItem& item : ToolbarItems)
            if (item.Image > 0)
                m_buttons.value(QString::fromLatin1(item.Key))->setIcon(frmIconHolder::Image(item.Image));
        // Any value other than exactly "yes", an empty one included, hides the toolbar.
        m_toolbar->setVisible(Settings().gstrShowToolbar == u"yes");
        if (RunState().gstrConnectionState == ConnectionStates::Offline) {
            // Disabling the menu's own action shuts the whole Edit menu, whatever state its items
            // have.
            mnuEditQx().setEnabled(false);
            mnuQueryRefresh().setEnabled(false);
            mnuManageReports().setEnabled(false);
        }
        m_items.value(QStringLiteral("mnuDatabaseRepairUtility"))->setVisible(false);
        // The privileges below are looked up by the project's folder. Without a project the load
        // ends here with an error, and the privileges, the report menu and the stop button's text
        // stay unset.
        if (!m_projectConfiguration)
            Raise(VbErr::ObjectNotSet);
        ProjectUserPrivileges = Privileges::GetProjectUserPrivileges(m_projectConfiguration->Subdir());
        // The report collection is shared by the program's windows, so it is emptied before the
        // list is read again. Otherwise entries from an earlier window's load could remain in it.
        CustomReport::gcolReports().Clear();
        CustomReport::ReadReportCfg(Paths::Join(Settings().gstrDatabaseHome, QString::fromLatin1(CustomReport::ReportListFile)));
        CustomReport::SetReportMenu();
        m_stopPanel->setText(QStringLiteral(" Stop Update "));
    });
    // Until this is set resizeEvent does no layout of its own. It is set after a failed load too,
    // so such a window still follows its size.
    m_loaded = true;
}

// May run twice for one activation, from ShowForm and again from the window system's event. That
// does no harm, since it assigns the same values both times.
void frmProblemList::Form_Activate()
{
    ErrorLog::EndOfChain("frmProblemList:Form_Activate ", [&] {
        FORMS().gfrmProblemList = this;
        gfrmActiveForm() = this;
        if (m_currentView)
            VIEW().gobjLastUsedView = m_currentView;
        FORMS().gblnProblemListActive = true;
    });
}

void frmProblemList::Form_Deactivate()
{
    // Only the flag drops; gfrmProblemList keeps pointing here, so the window remains the current
    // list while a report window is active.
    FORMS().gblnProblemListActive = false;
}

bool frmProblemList::Form_QueryUnload()
{
    // Starts as a refusal, so a check that fails with an error keeps the window open.
    bool mayClose = false;
    ErrorLog::EndOfChain("frmProblemList:Form_QueryUnload ", [&] {
        // A disabled File menu is the sign that a long operation is running. Code that disables
        // this menu for another reason would also block the close.
        mayClose = menuNamed(QStringLiteral("mnuFile"))->menuAction()->isEnabled();
        if (!mayClose) {
            // A long operation runs: the close becomes a request to stop it.
            RunState().gblnStopUpdate = true;
            ClientSubs::DisableStopButton();
        }
    });
    return mayClose;
}

void frmProblemList::Form_Resize()
{
    ErrorLog::EndOfChain("frmProblemList:Form_Resize ", [&] { AdjustFormSize(); });
    // Stands outside the error block, so the old message goes even when the layout failed. A text
    // set before a resize does not outlive it.
    statusBar()->clearMessage();
}

void frmProblemList::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the steps and not after them, so that a second close arriving while they run does
    // nothing. m_hold also asks for this flag.
    m_unloaded = true;
    ErrorLog::EndOfChain("frmProblemList:Form_Unload ", [&] {
        UpdateListViewDimensions();
        SaveViewSettings(m_currentView);
        // The folder must be in the settings before WriteSettings below, or it would miss the
        // file. A project whose database could not be opened is not remembered.
        if (m_projectConfiguration && !mblnForgetProject)
            Settings().gstrProjectSubdir = m_projectConfiguration->Subdir();
        if (!m_settingsRefused)
            INIT::WriteSettings();
        // DeleteChild takes the child out of mcolChildForms, so the loop that calls it runs over a
        // copy.
        QList<IMainWindow*> children;
        for (IMainWindow* child : mcolChildForms)
            children << child;
        for (IMainWindow* child : children)
            DeleteChild(*child);
    });
    // Cleared so that the global does not outlive the window, but only when it is this one:
    // another window may have become active meanwhile.
    if (gfrmActiveForm() == this)
        gfrmActiveForm() = nullptr;
    // The window leaves the registry even after a failed step, so that the
    // program still ends with its last window.
    ErrorLog::EndOfChain("frmProblemList:Form_Unload ", [&] { ClientSubs::DeleteForm(*this); });
}

// Closes the other windows one after another, writes the settings and then closes this window.
// When a command has to be waited for, the method returns and is called afresh afterwards. Windows
// that closed in the first pass have left the registry by then, so the new pass takes up the rest.
void frmProblemList::mnuExit_Click()
{
    // This window's own command waits on the server: it gives up what it has
    // not begun (its dialog), and the exit comes once it has ended.
    if (CommandRunning()) {
        // Tells CarryOutHeldClose to run the whole exit and not just close this window.
        m_exitAfterCommand = true;
        m_hold.Hold(HeldClose::Kind::FromCode);
        return;
    }
    // A return inside the block below leaves only the block, so this flag carries the decision to
    // stay open out to the method.
    bool keptOpen = false;
    ErrorLog::EndOfChain("frmProblemList:mnuExit_Click ", [&] {
        // Each path that gives up the exit must show the window again. While another window's
        // command is awaited it stays hidden until afterCommand decides.
        hide();
        // Collected first because closing windows changes gcolForms. The guarded pointers turn
        // null when a window is deleted before its turn, and the loop passes over those.
        QList<QPointer<QWidget>> others;
        for (IMainWindow* form : FORMS().gcolForms)
            if (form != this)
                if (auto* widget = dynamic_cast<QWidget*>(form))
                    others << widget;
        // Runs once the awaited window's command has ended. If that window closed, the exit starts
        // over with those that remain; if it stayed open, the exit is dropped and this window
        // returns.
        const auto afterCommand = [this](bool closed) {
            if (closed)
                mnuExit_Click();
            else
                show();
        };
        for (const QPointer<QWidget>& widget : others) {
            // A window whose command (a save, an action loading its report,
            // a Setup command holding its lock) waits on the server: the exit
            // goes on once that has ended and the window has closed; kept
            // open, it stops the exit.
            if (auto* report = qobject_cast<frmProblemReport*>(widget.data()); report && report->CommandRunning()) {
                report->CloseAfterCommand(this, afterCommand);
                keptOpen = true;
                return;
            }
            if (auto* list = qobject_cast<frmProblemList*>(widget.data()); list && list->CommandRunning()) {
                list->CloseAfterCommand(this, afterCommand);
                keptOpen = true;
                return;
            }
            // A report window whose user kept it open (its typing not to be
            // thrown away) stops the exit there.
            if (widget && !widget->close() && dynamic_cast<IProblemReportWindow*>(widget.data())) {
                show();
                keptOpen = true;
                return;
            }
        }
        UpdateListViewDimensions();
        // Set until written: a settings file the user has been told of is
        // not tried again at the unload.
        m_settingsRefused = true;
        INIT::WriteSettings();
        m_settingsRefused = false;
    });
    if (keptOpen)
        return;
    // A failed step has been shown; the window still goes, so the program
    // ends rather than running on with no window.
    close();
}

void frmProblemList::CloseAfterCommand(QObject* context, std::function<void(bool closed)> then)
{
    m_hold.CloseAfter(context, std::move(then));
}

void frmProblemList::CarryOutHeldClose()
{
    // The flag is reset before the exit runs, because mnuExit_Click may have to wait again and set
    // it anew.
    if (std::exchange(m_exitAfterCommand, false))
        mnuExit_Click();
    else
        close();
}

void frmProblemList::StatusBar_PanelClick(const QString& key)
{
    ErrorLog::EndOfChain("frmProblemList:StatusBar_PanelClick ", [&] {
        if (key != u"stop")
            return;
        // The same request that a refused close makes. The click does not wait for the operation
        // to end; it merely sets the flag.
        RunState().gblnStopUpdate = true;
        ClientSubs::DisableStopButton();
    });
}

bool frmProblemList::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        Form_Activate();
    } else if (event->type() == QEvent::WindowDeactivate) {
        // Only another window of this program deactivates the list; switching
        // to another program does not. The toolkit activates the new window
        // before it deactivates the old one: another list window that is
        // active by now keeps the idle time counting.
        QWidget* now = QApplication::activeWindow();
        // No active window means the user went to another program, and the flag stays. Going from
        // list A to list B, B's activation has already put B into gfrmProblemList, so A fails the
        // last test and the flag stays as well. Going from A to a report window, A is still there
        // and the flag drops.
        if (now && now != this && FORMS().gfrmProblemList == this)
            Form_Deactivate();
    }
    return QMainWindow::event(event);
}

void frmProblemList::closeEvent(QCloseEvent* event)
{
    // Closed once the running command has ended, after its handler has returned.
    if (CommandRunning()) {
        // Only noted here. When the command has ended, m_hold calls CarryOutHeldClose, which
        // closes the window again and comes back through this event.
        m_hold.Hold(HeldClose::Kind::FromCode);
        event->ignore();
        return;
    }
    // A window already unloaded is not asked again: its close is accepted, and Form_Unload returns
    // at once.
    if (!m_unloaded && !Form_QueryUnload()) {
        event->ignore();
        return;
    }
    // Must come before the event is accepted, since a window made by NewProblemList is deleted
    // after that and the unload still needs its grid, view and children.
    Form_Unload();
    event->accept();
}

void frmProblemList::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_loaded)
        Form_Resize();
}

// ---------------------------------------------------------------- IProblemListWindow

void frmProblemList::SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> project)
{
    m_projectConfiguration = std::move(project);
}

void frmProblemList::ShowForm()
{
    show();
    raise();
    activateWindow();
    // The window system activates the window only later, while the opening
    // runs events; until then its status texts would go to the window
    // active before.
    Form_Activate();
    // Paints at once instead of at the next return to the event loop, so the window does not stand
    // blank while the caller goes on working.
    repaint();
}

void frmProblemList::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

bool frmProblemList::isNormalState() const
{
    // The state is a set of flags, so the three unwanted ones are masked out. Comparing with
    // Qt::WindowNoState would fail for a normal window that carries the active flag.
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}
