// The report window's controls and its life: load, INIT, activation,
// resizing, the close question, unloading and Cancel.
#include "ui/report/frmProblemReport.h"

#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ActiveForm.h"
#include "core/gui/CodePageGuard.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "core/gui/MenuItems.h"
#include "model/ClientSubs_Forms.h"
#include "model/ClientSubs_Users.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "startup/ClientSubs_Status.h"
#include "startup/INIT.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/ReportFieldLayout.h"
#include "ui/report/rules/ReportModes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QScopedValueRollback>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmapCache>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>

namespace L = ReportFieldLayout;

namespace {

constexpr double DesignWidth = 9345;
constexpr double DesignHeight = 7410;

void place(QWidget* w, const L::Place& p)
{
    Twips::SetGeometry(w, p.Left, p.Top, p.Width, p.Height);
}

// The standard fields' labels: name, design caption, language text, and the
// control each stands before (a heading stands above its column).
struct LabelSpec {
    const char* Name;
    const char* Caption;
    qint32 Text;
    L::Place At;
    Qt::Alignment Align;
};
const LabelSpec Labels[] = {
    {"Label2", "&Title", 5506, {90, 600, 1050, 285}, Qt::AlignRight | Qt::AlignVCenter},
    {"lblOrignator", "&Originator", 5507, {90, 960, 1050, 285}, Qt::AlignRight | Qt::AlignVCenter},
    {"Label9", "Priorit&y", 5508, {3300, 960, 1080, 315}, Qt::AlignRight | Qt::AlignVCenter},
    {"Label8", "Status", 5511, {6300, 960, 960, 315}, Qt::AlignRight | Qt::AlignVCenter},
    {"Label14", "Assigned to", 5513, {1200, 1620, 2295, 255}, Qt::AlignLeft | Qt::AlignBottom},
    // Centred over their columns; the longer heading may reach over the gap.
    {"Label18", "Estimated Hours", 5514, {3480, 1380, 975, 510}, Qt::AlignHCenter | Qt::AlignBottom},
    {"Label16", "Actual Hours", 5515, {4530, 1380, 630, 510}, Qt::AlignHCenter | Qt::AlignBottom},
    {"lblAssign", "&Investigation", 5516, {30, 1920, 1110, 315}, Qt::AlignRight | Qt::AlignVCenter},
    {"Label12", "&Resolution", 5517, {30, 2280, 1110, 315}, Qt::AlignRight | Qt::AlignVCenter},
    {"Label4", "Verification", 5518, {30, 2640, 1110, 315}, Qt::AlignRight | Qt::AlignVCenter},
};

ComboBox* newCombo(QWidget* parent, const QString& name, bool editable, bool sorted)
{
    auto* combo = new ComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->Sorted = sorted;
    return combo;
}

QLineEdit* newText(QWidget* parent, const QString& name)
{
    auto* text = new QLineEdit(parent);
    text->setObjectName(name);
    return text;
}

} // namespace

frmProblemReport::frmProblemReport(QWidget* parent) : PlacedMainWindow(parent), m_details(std::make_unique<DetailsModel>())
{
    setObjectName(QStringLiteral("frmProblemReport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Problem Report"));
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    // Labels, check boxes and buttons keep the window's design font; the
    // user's fonts go to the fields at load.
    m_client->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // A report is read in disabled fields: their text stays dark enough to read.
    QPalette palette = m_client->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x50, 0x50, 0x50));
    m_client->setPalette(palette);
    setCentralWidget(m_client);
    m_client->installEventFilter(this);
    buildToolbars();
    buildControls();
    buildMenus();
    buildStatusBar();
    txtInfo->setModel(m_details.get());
    resize(Twips::X(this, DesignWidth), Twips::Y(this, DesignHeight));
    connectCommands();
    connectFieldEvents();
    connectDetailsEditor();
    connectItemOpening();
    connectEntryFocus();
}

frmProblemReport::~frmProblemReport()
{
    // A window destroyed without closing must not stay in the registry.
    FormsState& forms = FORMS();
    if (const auto* entry = forms.gcolForms.find(Tag); entry && *entry == this)
        forms.gcolForms.Remove(Tag);
    // Nor stay a child of its list.
    if (ParentForm)
        ParentForm->DeleteChild(*this);
    // A lock it still holds goes back later.
    OweRecordLock();
    // Whoever waits for the window's close learns that it went.
    m_unloaded = true;
    m_hold.Gone();
    // The base classes' destruction moves the focus, when the window is no
    // report window any more: what follows the focus stops here.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The style keeps what it drew by the palette's identity, and each
    // window's palette is its own: what was kept for this one goes with it
    // (the other windows draw theirs again as they need them).
    QPixmapCache::clear();
}

// ---------------------------------------------------------------- controls

void frmProblemReport::buildControls()
{
    Line1 = new QFrame(m_client);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::NoFrame);
    Line1->setAutoFillBackground(true);
    QPalette linePalette = Line1->palette();
    linePalette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    Line1->setPalette(linePalette);
    // As long as the narrowest window opens; a resize makes it the window's width.
    Twips::SetGeometry(Line1, 0, 0, ReportModes::MinimumWidth, 15);

    for (const LabelSpec& spec : Labels) {
        auto* label = new QLabel(QString::fromLatin1(spec.Caption), m_client);
        label->setObjectName(QString::fromLatin1(spec.Name));
        label->setAlignment(spec.Align);
        label->setWordWrap(spec.At.Height > 400);
        place(label, spec.At);
        m_labels.insert(label->objectName(), label);
    }

    txtTitle = newText(m_client, QStringLiteral("txtTitle"));
    place(txtTitle, L::txtTitle);
    txtOriginator = newText(m_client, QStringLiteral("txtOriginator"));
    place(txtOriginator, L::txtOriginator);
    cmbPriority = newCombo(m_client, QStringLiteral("cmbPriority"), false, true);
    place(cmbPriority, L::cmbPriority);
    cmbStatus = newCombo(m_client, QStringLiteral("cmbStatus"), false, false);
    place(cmbStatus, L::cmbStatus);
    cmbInvestigator = newCombo(m_client, QStringLiteral("cmbInvestigator"), true, true);
    place(cmbInvestigator, L::cmbInvestigator);
    cmbResolver = newCombo(m_client, QStringLiteral("cmbResolver"), true, true);
    place(cmbResolver, L::cmbResolver);
    cmbVerifier = newCombo(m_client, QStringLiteral("cmbVerifier"), true, true);
    place(cmbVerifier, L::cmbVerifier);
    for (int i = 0; i < 6; ++i) {
        txtHours[size_t(i)] = newText(m_client, QStringLiteral("txtHours%1").arg(i));
        place(txtHours[size_t(i)], L::HoursPlace(i));
    }
    // The buddies make the labels' access keys reach their fields.
    label(QStringLiteral("Label2"))->setBuddy(txtTitle);
    label(QStringLiteral("lblOrignator"))->setBuddy(txtOriginator);
    label(QStringLiteral("Label9"))->setBuddy(cmbPriority);
    label(QStringLiteral("Label8"))->setBuddy(cmbStatus);
    label(QStringLiteral("lblAssign"))->setBuddy(cmbInvestigator);
    label(QStringLiteral("Label12"))->setBuddy(cmbResolver);
    label(QStringLiteral("Label4"))->setBuddy(cmbVerifier);

    for (int i = 0; i < L::SlotCount; ++i) {
        const L::Slot& slot = L::SlotPlace(i);
        auto* label = new QLabel(m_client);
        label->setObjectName(QStringLiteral("lblField%1").arg(i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Twips::SetGeometry(label, slot.LabelLeft, slot.RowTop, slot.FieldLeft - slot.LabelLeft - 60, L::ComboFieldHeight);
        label->setVisible(false);
        lblField[size_t(i)] = label;
        // Made editable when the layout first shows it: most slots stay unused.
        auto* combo = newCombo(m_client, QStringLiteral("cmbField%1").arg(i), false, true);
        Twips::SetGeometry(combo, slot.FieldLeft, slot.RowTop, L::ComboFieldWidth, L::ComboFieldHeight);
        combo->setVisible(false);
        cmbField[size_t(i)] = combo;
        auto* text = newText(m_client, QStringLiteral("txtField%1").arg(i));
        Twips::SetGeometry(text, slot.FieldLeft + 1320, slot.RowTop, L::TextFieldWidth, L::TextFieldHeight);
        text->setVisible(false);
        txtField[size_t(i)] = text;
    }
    for (int i = 0; i < L::CheckboxCount; ++i) {
        auto* box = new QCheckBox(m_client);
        box->setObjectName(QStringLiteral("chkField%1").arg(i));
        place(box, L::CheckboxPlace(i));
        box->setVisible(false);
        chkField[size_t(i)] = box;
    }

    txtInfo = new DetailsBox(m_client);
    place(txtInfo, L::txtInfo);
}

void frmProblemReport::buildToolbars()
{
    auto makeBar = [this](const QString& name) {
        auto* bar = new QToolBar(m_client);
        bar->setObjectName(name);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(16, 16));
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        Twips::SetGeometry(bar, 0, 0, 9345, L::DesignToolbarHeight);
        bar->setVisible(false);
        return bar;
    };
    auto addButton = [](QToolBar* bar, QHash<QString, QAction*>& buttons, const QString& key) {
        QAction* button = bar->addAction(key);
        button->setObjectName(key);
        button->setToolTip(key);
        buttons.insert(key, button);
        if (QWidget* widget = bar->widgetForAction(button))
            widget->setFixedSize(23, 22);
    };

    tlbEdit = makeBar(QStringLiteral("tlbEdit"));
    auto* holder = new QWidget(tlbEdit);
    holder->setObjectName(QStringLiteral("Placeholder"));
    holder->setFixedSize(Twips::X(holder, 1840), Twips::Y(holder, 400));
    cmdSaveButton = new QPushButton(QStringLiteral("Save"), holder);
    cmdSaveButton->setObjectName(QStringLiteral("cmdSave"));
    Twips::SetGeometry(cmdSaveButton, 0, 35, 855, 330);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), holder);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    Twips::SetGeometry(cmdCancel, 880, 35, 855, 330);
    tlbEdit->addWidget(holder);
    m_cmdSaveItem = std::make_unique<WidgetMenuItem>(cmdSaveButton);
    for (const char* key : {"Cut", "Copy", "Paste", "Attach", "Insert Hyperlink", "Maximize Details", "Restore Details"})
        addButton(tlbEdit, m_editButtons, QString::fromLatin1(key));

    tlbView = makeBar(QStringLiteral("tlbView"));
    for (const char* key : {"Assign", "Postpone", "Investigate", "Resolve", "Verify", "Fail", "Close", "", "Append",
                            "Modify", "", "Print", "Previous", "Next", "Goto", "Maximize Details", "Restore Details"}) {
        if (*key == '\0')
            tlbView->addSeparator();
        else
            addButton(tlbView, m_viewButtons, QString::fromLatin1(key));
    }
}

QMenu* frmProblemReport::addMenu(QMenu* parent, const QString& name, const QString& caption)
{
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    m_menus.insert(name, menu);
    return menu;
}

QAction* frmProblemReport::addItem(QMenu* menu, const QString& name, const QString& caption,
                                   const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_items.insert(name, action);
    return action;
}

void frmProblemReport::addSeparator(QMenu* menu, const QString& name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    m_items.insert(name, separator);
}

void frmProblemReport::buildMenus()
{
    QMenu* file = addMenu(nullptr, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("mnuFilePrinterSetup"), QStringLiteral("Printer &Setup ..."));
    addItem(file, QStringLiteral("mnuFilePrintProblem"), QStringLiteral("&Print Problem"));

    QMenu* edit = addMenu(nullptr, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("mnuCopy"), QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(edit, QStringLiteral("mnuCut"), QStringLiteral("Cu&t"));
    addItem(edit, QStringLiteral("mnuPaste"), QStringLiteral("&Paste"));
    addItem(edit, QStringLiteral("mnuDelete"), QStringLiteral("&Delete"));
    addItem(edit, QStringLiteral("mnuEditSelectAll"), QStringLiteral("Select All"));
    addSeparator(edit, QStringLiteral("mnuEditSep1"));
    addItem(edit, QStringLiteral("mnuEditAttach"), QStringLiteral("&Attach Document"));
    addItem(edit, QStringLiteral("mnuEditInsertHyperlink"), QStringLiteral("&Insert Hyperlink"));
    addItem(edit, QStringLiteral("mnuEditEditHyperlink"), QStringLiteral("Edit Hyper&link"));

    QMenu* problem = addMenu(nullptr, QStringLiteral("mnuEditProblem"), QStringLiteral("&Edit"));
    addItem(problem, QStringLiteral("mnuEditAssign"), QStringLiteral("&Assign"));
    addItem(problem, QStringLiteral("mnuEditPostpone"), QStringLiteral("&Postpone"));
    addItem(problem, QStringLiteral("mnuEditInvestigate"), QStringLiteral("&Investigate"));
    addItem(problem, QStringLiteral("mnuEditResolve"), QStringLiteral("&Resolve"));
    addItem(problem, QStringLiteral("mnuEditVerify"), QStringLiteral("&Verify"));
    addItem(problem, QStringLiteral("mnuEditFail"), QStringLiteral("&Fail"));
    addItem(problem, QStringLiteral("mnuEditClose"), QStringLiteral("&Close"));
    addSeparator(problem, QStringLiteral("mnuEditProblemSep1"));
    addItem(problem, QStringLiteral("mnuEditAppend"), QStringLiteral("Append"));
    addItem(problem, QStringLiteral("mnuEditModify"), QStringLiteral("&Modify"));

    QMenu* view = addMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("&View"));
    addItem(view, QStringLiteral("mnuViewNext"), QStringLiteral("&Next"), QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(view, QStringLiteral("mnuViewPrevious"), QStringLiteral("&Previous"), QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(view, QStringLiteral("mnuViewGoto"), QStringLiteral("&Goto Problem"), QKeySequence(Qt::CTRL | Qt::Key_G));
    addSeparator(view, QStringLiteral("mnuViewSep1"));
    addItem(view, QStringLiteral("mnuEditMinMax"), Local::ResolveLocString(ReportModes::MinMaxCaption(1)));

    // The edit-mode Edit menu is hidden until edit mode.
    applyMode(true);
}

void frmProblemReport::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    m_protectedPanel = new QLabel(QStringLiteral("Protected Area"), bar);
    m_protectedPanel->setObjectName(QStringLiteral("protected"));
    m_protectedPanel->setVisible(false);
    bar->addPermanentWidget(m_protectedPanel);
    m_modePanel = new QLabel(bar);
    m_modePanel->setObjectName(QStringLiteral("mode"));
    bar->addPermanentWidget(m_modePanel);
}

QLabel* frmProblemReport::Panel(const QString& key) const
{
    if (key == u"protected")
        return m_protectedPanel;
    if (key == u"mode")
        return m_modePanel;
    return nullptr;
}

QString frmProblemReport::PanelText(const QString& key) const
{
    if (key == u"message")
        return statusBar()->currentMessage();
    if (QLabel* panel = Panel(key))
        return panel->text();
    Raise(VbErr::InvalidProcedureCall);
}

void frmProblemReport::SetPanelText(const QString& key, const QString& text)
{
    if (key == u"message") {
        statusBar()->showMessage(text);
        return;
    }
    QLabel* panel = Panel(key);
    if (!panel)
        Raise(VbErr::InvalidProcedureCall);
    panel->setText(text);
}

double frmProblemReport::StatusBarHeight() const
{
    return statusBar()->isVisibleTo(this) ? Twips::FromY(this, statusBar()->height()) : 0.0;
}

double frmProblemReport::ScaleHeight() const
{
    return Twips::FromY(this, m_client->height()) + StatusBarHeight();
}

// ---------------------------------------------------------------- load and INIT

void frmProblemReport::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    ErrorLog::EndOfChain("frmProblemReport:Form_Load ", [&] {
        setWindowIcon(QApplication::windowIcon());
        FONTS::SetFonts(this);
        const ProgramSettings& g = Settings();
        resize(Twips::X(this, ReportModes::StartWidth(g.glngProblemReportWidth)),
               Twips::Y(this, ReportModes::StartHeight(g.glngProblemReportHeight)));
        // A stored size larger than the screen (a damaged value) would
        // take the memory of a window that size.
        UTIL::FitOnScreen(this);
        if (ParentForm)
            ParentForm->CascadeChild(*this);
        else
            UTIL::CenterForm(this);
        // Placed beside a parent near the screen's edge, or by a stored size,
        // the window would run off the screen: it lies wholly on it.
        UTIL::KeepFormOnScreen(this, ReportModes::MinimumWidth, ReportModes::MinimumHeight);
        // The controls take their places now, so that a long details text
        // is laid out once, at the box's own width.
        if (layout())
            layout()->activate();

        applyCommandTexts();

        cmbStatus->Clear();
        for (const qint32 text : ReportModes::StatusListTexts())
            cmbStatus->AddItem(Local::ResolveLocString(text));
        for (const LabelSpec& spec : Labels)
            label(QString::fromLatin1(spec.Name))->setText(Local::ResolveLocString(spec.Text));

        const UserPrivilegesList& privileges = ParentForm ? ParentForm->UserPrivileges() : ProjectUserPrivileges;
        for (ComboBox* people : {cmbInvestigator, cmbResolver, cmbVerifier})
            ClientSubs::SetUserList(privileges, *people);

        // The limits count stored characters (a pasted text shrinks when made storable).
        CodePageGuard::SetMaxLength(txtTitle, 100);
        for (int i = 0; i < L::SlotCount; ++i) {
            CodePageGuard::SetMaxLength(txtField[size_t(i)], 40);
            txtField[size_t(i)]->clear();
            cmbField[size_t(i)]->setEditText(QString());
        }
        Disable_Controls();
        mlngToolbarHeight = qint32(std::lround(Twips::FromY(this, tlbEdit->height())));
        mlngMaximizedDetailsTop = mlngToolbarHeight;
        mintDetailsState = ReportModes::DetailsNormal;
        if (RunState().gstrConnectionState == ConnectionStates::Offline)
            cmdSaveButton->setEnabled(false);
        m_protectedPanel->setText(QString::fromLatin1(ReportModes::ProtectedText));
        txtInfo->raise();
        ClientSubs::AddForm(*this);
    });
}

void frmProblemReport::INIT(qint32 lngQxNumber)
{
    mlngCurrentQxNumber = lngQxNumber;
    if (!m_projectConfiguration)
        Raise(VbErr::ObjectNotSet, {}, QStringLiteral("frmProblemReport:INIT "));
    UTIL::FillListFromSemicolonString(m_projectConfiguration->PriorityList, *cmbPriority);
    InitCustomFieldProperties();
}

void frmProblemReport::SetProjectConfiguration(std::shared_ptr<clsProjectConfiguration> project)
{
    m_projectConfiguration = std::move(project);
}

// ---------------------------------------------------------------- activation and size

void frmProblemReport::Form_Activate()
{
    ErrorLog::EndOfChain(
        "frmProblemReport:Form_Activate ",
        [&] {
            if (ParentForm && mintTransaction != 1 && mudtQX) {
                const qint32 row = ParentForm->FindQxListIndex(mudtQX->Number);
                if (row != -1)
                    ParentForm->SelectRow(row);
            }
            FORMS().gfrmProblemList = nullptr;
            FORMS().gblnProblemListActive = false;
            gfrmActiveForm() = this;
        },
        Local::ResolveLocString(8000));
}

void frmProblemReport::Form_Resize()
{
    ErrorLog::EndOfChain("frmProbRpt:Form_Resize ", [&] {
        for (QToolBar* bar : {tlbEdit, tlbView})
            bar->resize(m_client->width(), bar->height());
        Line1->resize(m_client->width(), Line1->height());
        layoutDetailsBox();
    });
}

void frmProblemReport::layoutDetailsBox()
{
    const double top = Twips::FromY(this, txtInfo->y());
    const double height = ReportModes::NormalHeight(ScaleHeight(), top, StatusBarHeight());
    txtInfo->setGeometry(txtInfo->x(), txtInfo->y(), m_client->width() - txtInfo->x(),
                         std::max(1, Twips::Y(this, height)));
}

// ---------------------------------------------------------------- closing

bool frmProblemReport::Form_QueryUnload(bool fromCode)
{
    keepWindowSize();
    // After an earlier save went through, or was refused, nothing more can
    // be saved; the user has been told what stays unsaved.
    if (mblnViewMode || CanNoLongerSave())
        return true;
    if (fromCode) {
        // Cancel, or a Save that ended the edit, closes unasked. A Save that
        // left the window open (refused by the checks, or unanswered) keeps
        // the typing: a later close from code asks like any other.
        if (mstrCloseButton == QStringLiteral("Cancel") || SaveEnded())
            return true;
        // A window that was never shown cannot be asked about.
        if (!m_everShown || !isVisible())
            return true;
    }
    // Offline nothing can be saved and no lock is held: what the user typed
    // goes only when the user says so.
    if (RunState().gstrConnectionState == ConnectionStates::Offline) {
        if (!TypedSinceEntry())
            return true;
        try {
            if (fromCode) {
                activateWindow();
                raise();
            }
            // No is the default: Enter alone must not throw the typing away.
            return UserPrompt::current().msgBox(Local::ResolveLocString(9952),
                                                Vb::vbYesNo | Vb::vbExclamation | Vb::vbDefaultButton2, windowTitle())
                == Vb::vbYes;
        } catch (const VanError& e) {
            if (!fromCode)
                ErrorLog::DisplayError(e.Number, QStringLiteral("frmProbRpt:QueryUnload ") + e.Source, e.Description);
            return false;
        }
    }
    // From code an error before the save lets the close go on quietly; when
    // the user closes, it is shown.
    const auto report = [&](const VanError& e) {
        if (!fromCode)
            ErrorLog::DisplayError(e.Number, QStringLiteral("frmProbRpt:QueryUnload ") + e.Source, e.Description);
    };
    int answer = Vb::vbCancel;
    try {
        if (fromCode) {
            activateWindow();
            raise();
        }
        answer = UserPrompt::current().msgBox(Local::ResolveLocString(5520), Vb::vbYesNoCancel, windowTitle());
    } catch (const VanError& e) {
        report(e);
        return true;
    }
    if (answer == Vb::vbYes) {
        SaveRun run(*this);
        bool valid = false;
        try {
            valid = Data_Is_Valid();
        } catch (const VanError& e) {
            report(e);
            // Nothing typed is lost when the user closes.
            return fromCode;
        }
        if (!valid)
            return false;
        try {
            Save_QX();
        } catch (const VanError& e) {
            // Nothing is known to be saved: the window stays in edit mode. A
            // server that did not answer has been told about by the save.
            if (!ReportSave::ServerDidNotAnswer(e.Number))
                ErrorLog::DisplayError(e.Number, QStringLiteral("frmProbRpt:QueryUnload ") + e.Source, e.Description);
            return false;
        }
        // A busy transport sent nothing: the edit goes on.
        return SaveEnded();
    }
    if (answer == Vb::vbNo) {
        // Asked for the program's end, the lock goes back when the window
        // really closes: an end called off by another window leaves this
        // edit open, and it is never saved without its lock.
        if (m_agreeingToEnd) {
            m_unlockAtClose = true;
            return true;
        }
        try {
            // Under the transport's reservation: taken, the user is told to
            // try again and the window stays as it was, its lock held.
            InetComm::Reservation transport(InetComm::Reservation::Ask::WithTryAgainMessage, windowTitle());
            if (!transport.held())
                return false;
            UnlockQxFile(mlngCurrentQxNumber, nullptr);
        } catch (const VanError& e) {
            report(e);
        }
        return true;
    }
    return false;
}

void frmProblemReport::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (gfrmActiveForm() == this)
        gfrmActiveForm() = nullptr;
    ErrorLog::EndOfChain(
        "frmProblemReport:Form_Unload ",
        [&] {
            ClientSubs::DeleteForm(*this);
            // The last window ends the program from within the registry.
            if (FORMS().gcolForms.Count() == 0)
                return;
            if (ParentForm)
                ParentForm->DeleteChild(*this);
            INIT::WriteSettings();
        },
        Local::ResolveLocString(8000));
}

void frmProblemReport::cmdCancel_Click()
{
    // The running save or command decides how the edit ends: a second
    // Cancel meanwhile would free the window under the first.
    if (m_saveRuns > 0 || m_hold.Runs() > 0)
        return;
    // The lock is given back while events run; the window goes after it.
    const CommandRun run(*this);
    try {
        // A lock that went with an earlier save's commit or refusal may be
        // another user's now.
        if (mintTransaction != 1 && !CanNoLongerSave()) {
            // The unlock goes out under the transport's reservation: taken,
            // the user is told to try again and the edit stays as it was,
            // its lock held.
            InetComm::Reservation transport(InetComm::Reservation::Ask::WithTryAgainMessage, windowTitle());
            if (!transport.held())
                return;
            mstrCloseButton = QStringLiteral("Cancel");
            UnlockQxFile(mlngCurrentQxNumber, nullptr);
        }
    } catch (const VanError& e) {
        // The reservation went back with its scope.
        if (e.Number == ProgramErrorNumbers::NoReply)
            ClientSubs::TellServerNotResponding();
        else
            ErrorLog::DisplayError(e.Number, QStringLiteral("frmProbRpt:cmdCancel_Click ") + e.Source, e.Description);
    }
    mstrCloseButton = QStringLiteral("Cancel");
    Unload();
}

void frmProblemReport::CloseAsUser()
{
    if (m_unloaded)
        return;
    m_closeAsUser = true;
    close();
    m_closeAsUser = false;
}

void frmProblemReport::Unload()
{
    if (m_unloaded)
        return;
    // A window whose load never ran was never registered: there is nothing to
    // unload, only the object to free.
    if (!m_loaded) {
        m_unloaded = true;
        deleteLater();
        return;
    }
    m_ownClose = true;
    close();
    m_ownClose = false;
}

bool frmProblemReport::AgreeToEnd()
{
    // A running command decides at the close itself.
    if (m_unloaded || !isVisible() || CommandRunning())
        return true;
    const QScopedValueRollback<bool> agreeing(m_agreeingToEnd, true);
    m_endAgreed = Form_QueryUnload(true);
    return m_endAgreed;
}

void frmProblemReport::EndCalledOff()
{
    m_endAgreed = false;
    m_unlockAtClose = false;
    m_endUnasked = false;
}

void frmProblemReport::EndUnasked()
{
    if (m_unloaded)
        return;
    keepWindowSize();
    m_endAgreed = true;
    m_endUnasked = true;
}

void frmProblemReport::keepWindowSize()
{
    // The size is kept whatever happens next; the settings file is written on unload.
    Settings().glngProblemReportWidth = qint32(std::lround(Twips::FromX(this, width())));
    Settings().glngProblemReportHeight = qint32(std::lround(Twips::FromY(this, height())));
}

bool frmProblemReport::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_loaded && !m_unloaded)
        Form_Activate();
    return QMainWindow::event(event);
}

void frmProblemReport::showEvent(QShowEvent* event)
{
    m_everShown = true;
    QMainWindow::showEvent(event);
}

void frmProblemReport::closeEvent(QCloseEvent* event)
{
    const bool own = std::exchange(m_ownClose, false);
    if (!own && CommandRunning()) {
        m_hold.Hold(event->spontaneous() || m_closeAsUser ? HeldClose::Kind::AsUser : HeldClose::Kind::FromCode);
        event->ignore();
        return;
    }
    const QScopedValueRollback<bool> closing(m_closing, true);
    // The system's end that comes while the close question is up cancels
    // the question, and the window goes unasked all the same.
    if (!m_unloaded && !m_endAgreed && !Form_QueryUnload(!event->spontaneous() && !m_closeAsUser) && !m_endUnasked) {
        event->ignore();
        return;
    }
    // A record lock the close itself did not give back (an edit's Cancel,
    // No and Save see to theirs) goes back now: one kept after an unlock
    // that could not be sent, or the No answer given at the program's end.
    // An edit ended by the system gives its lock back as well: a save that
    // went through meanwhile has left no lock to give.
    if (!m_unloaded && (std::exchange(m_unlockAtClose, false) || m_endUnasked || !EditOwnsLock())
        && m_lockedQxNumber != 0) {
        // Another close asked while the unlock waits is held meanwhile.
        const CommandRun run(*this);
        GiveBackRecordLock();
    }
    if (!m_unloaded)
        OweRecordLock();
    Form_Unload();
    event->accept();
}

// ---------------------------------------------------------------- commands that wait

bool frmProblemReport::CommandRunning() const
{
    return m_hold.Runs() > 0 || SaveRunning() || PrintRunning();
}

void frmProblemReport::CloseAfterCommand(QObject* context, std::function<void(bool closed)> then)
{
    m_hold.CloseAfter(context, std::move(then));
}

void frmProblemReport::CarryOutHeldClose(HeldClose::Kind kind)
{
    m_ownClose = true;
    if (kind == HeldClose::Kind::AsUser)
        CloseAsUser();
    else
        close();
    m_ownClose = false;
}

bool frmProblemReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        Form_Resize();
    else if (m_loaded)
        fieldEvent(watched, event);
    return QMainWindow::eventFilter(watched, event);
}

