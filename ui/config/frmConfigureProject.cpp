/*
 * Edits one project configuration in a modal dialog of six tabs and saves it on OK. ShowFor loads
 * the captions, the user lists and then the values; showValues spreads a FormValues over the
 * widgets, and readValues collects one again for the checks and the copy back. The templates share
 * one editor while m_templates holds their texts, so SelectTemplate must store the editor's text
 * before readValues serves a save. Controls are enabled tab by tab, with m_frontTab remembering
 * the tab in front. OK checks, copies into ProjectConfiguration, saves and then hands the object
 * on.
 */
#include "ui/config/frmConfigureProject.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/CodePageGuard.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/ComboBox.h"
#include "core/gui/FONTS.h"
#include "core/gui/FormUtil.h"
#include "model/ClientSubs_Users.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/Privileges.h"
#include "startup/Interface.h"
#include "ui/config/rules/CustomFieldGridModel.h"
#include "ui/config/rules/ProjectConfigurationSave.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>

using namespace ConfigureProject;

namespace {

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* label(const char* name, QWidget* buddy = nullptr)
{
    // Created without a parent; the page whose layout takes the label becomes its parent and
    // deletes it with itself.
    auto* l = named(new QLabel, name);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QPushButton* button(const char* name)
{
    auto* b = named(new QPushButton, name);
    // The dialog has no default button: Enter presses nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// The editors show lines ending in LF; the configuration keeps CR LF.
QString toEditor(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

QString fromEditor(const QString& text)
{
    QString t = text;
    // Pairs are reduced to LF first, so that a CR LF already in the text does not end up as CR CR
    // LF: "a\r\nb" becomes "a\nb" and then "a\r\nb" again.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

void setComboText(ComboBox* combo, const QString& text)
{
    // A stored name that is no longer in the list gives -1. Setting that index clears the edit
    // field, so the text is put in afterwards; the name then survives an OK that did not touch it.
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(text);
}

} // namespace

frmConfigureProject::frmConfigureProject(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmConfigureProject"));
    setModal(true);
    SSTab1 = named(new QTabWidget, "SSTab1");
    // Each call appends its page, so the order of these six calls fixes the tab numbers. It must
    // agree with the Tab constants, which are used as indexes into SSTab1.
    buildCustomFieldsTab();
    buildPrioritiesTab();
    buildTemplatesTab();
    buildWorkflowTab();
    buildEmailTab();
    buildDatabaseTab();

    cmdOK = button("cmdOK");
    cmdCancel = button("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addLayout(buttons);
    // The window takes its size from the layout and cannot be resized, so longer captions or
    // larger fonts enlarge it by themselves.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmConfigureProject::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConfigureProject::cmdCancel_Click);
    // The signal carries only the new tab, so m_frontTab supplies the one being left. It is
    // connected after the pages were added, because adding the first page already emits the
    // signal, at a time when the tabs have no captions to look up.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) {
        const int left = m_frontTab;
        m_frontTab = tab;
        SSTab1_Click(left);
    });
}

frmConfigureProject::~frmConfigureProject() = default;

// ---------------------------------------------------------------- building

void frmConfigureProject::buildCustomFieldsTab()
{
    auto* page = new QWidget;
    lstCustomFields = named(new QTableView, "lstCustomFields");
    m_fields = new CustomFieldGridModel(this);
    // Setting the model creates the selection model connected at the end of this method, and gives
    // the header the sections that the resize and hide calls below refer to.
    lstCustomFields->setModel(m_fields);
    lstCustomFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstCustomFields->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCustomFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows move within the grid; Tab leaves it, as in the program's other grids.
    lstCustomFields->setTabKeyNavigation(false);
    lstCustomFields->verticalHeader()->setVisible(false);
    lstCustomFields->horizontalHeader()->setStretchLastSection(false);
    lstCustomFields->horizontalHeader()->setSectionResizeMode(CustomFieldsTab::ColLabel, QHeaderView::Stretch);
    lstCustomFields->setColumnHidden(CustomFieldsTab::ColSort, true);
    lstCustomFields->setMinimumSize(420, 260);
    cmdAddField = button("cmdAddField");
    cmdModifyField = button("cmdModifyField");
    cmdReactivateField = button("cmdReactivateField");
    cmdDeactivateField = button("cmdDeactivateField");
    cmdDeleteField = button("cmdDeleteField");
    Label19 = label("Label19");
    Label18 = label("Label18");
    for (QLabel* l : {Label19, Label18}) {
        // A wrapped label has no natural width of its own; the minimum keeps the two explanations
        // from becoming tall, narrow columns.
        l->setWordWrap(true);
        l->setMinimumWidth(200);
    }

    auto* side = new QGridLayout;
    side->addWidget(cmdAddField, 0, 0);
    side->addWidget(cmdModifyField, 1, 0);
    side->addWidget(cmdReactivateField, 2, 0);
    side->addWidget(cmdDeactivateField, 3, 0);
    side->addWidget(Label18, 3, 1, Qt::AlignTop);
    side->addWidget(cmdDeleteField, 4, 0);
    side->addWidget(Label19, 4, 1, Qt::AlignTop);
    side->setRowStretch(5, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(lstCustomFields, 1);
    layout->addLayout(side);
    SSTab1->addTab(page, QString());

    connect(cmdAddField, &QPushButton::clicked, this, &frmConfigureProject::cmdAddField_Click);
    connect(cmdModifyField, &QPushButton::clicked, this, &frmConfigureProject::cmdModifyField_Click);
    connect(cmdReactivateField, &QPushButton::clicked, this, &frmConfigureProject::cmdReactivateField_Click);
    connect(cmdDeactivateField, &QPushButton::clicked, this, &frmConfigureProject::cmdDeactivateField_Click);
    connect(cmdDeleteField, &QPushButton::clicked, this, &frmConfigureProject::cmdDeleteField_Click);
    // The lambdas drop the index that the signals carry, since the handlers take none. A press and
    // an activation, such as by Enter, both choose the row; a double-click has a handler of its
    // own.
    connect(lstCustomFields, &QTableView::pressed, this, [this] { lstCustomFields_Click(); });
    connect(lstCustomFields, &QTableView::doubleClicked, this, [this] { lstCustomFields_DblClick(); });
    connect(lstCustomFields, &QTableView::activated, this, [this] { lstCustomFields_Click(); });
    // A row reached by the arrow keys is chosen as a clicked one is, so that
    // Deactivate and Reactivate follow it.
    connect(lstCustomFields->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Without the focus the current row was moved by code, for instance when the rows are
        // refilled after a button was pressed, and that is not a choice made by the user.
        if (lstCustomFields->hasFocus())
            lstCustomFields_Click();
    });
}

// Box i and label i belong together and stand for priority i of FormValues; the same index is kept
// in the "Index" property, as all boxes share one object name.
void frmConfigureProject::buildPrioritiesTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < PriorityBoxCount; ++i) {
        auto* box = named(new QLineEdit, "txtPriority");
        box->setProperty("Index", i);
        // A longer priority stored in the file is kept unless the user changes it.
        CodePageGuard::SetMaxLength(box, PriorityMaxLength);
        box->setMinimumWidth(200);
        // The digit is the accelerator: i = 0 gives "&1", so Alt+1 goes to the first box through
        // the buddy set below.
        auto* l = named(new QLabel(QStringLiteral("&%1").arg(i + 1)), "lblPriority");
        l->setProperty("Index", i);
        l->setBuddy(box);
        txtPriority[size_t(i)] = box;
        lblPriority[size_t(i)] = l;
        grid->addWidget(l, i, 0, Qt::AlignRight);
        grid->addWidget(box, i, 1);
    }
    // Column 2 and the row after the last box are empty and take the spare room, which keeps the
    // boxes together at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(PriorityBoxCount, 1);
    SSTab1->addTab(page, QString());
}

// The index i means the same template in TemplateSlots, optTemplate and m_templates.Slots, so the
// three must keep one order.
void frmConfigureProject::buildTemplatesTab()
{
    auto* page = new QWidget;
    auto* options = new QVBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < TemplateCount; ++i) {
        const TemplateSlot& slot = TemplateSlots[size_t(i)];
        auto* option = named(new QRadioButton, slot.Option);
        group->addButton(option);
        optTemplate[size_t(i)] = option;
        options->addWidget(option);
        const QString key = QString::fromLatin1(slot.Key);
        // The clicked signal comes only from the user. setChecked in showValues, SelectTemplate
        // and showCheckFailure does not emit it, so choosing a template from code does not run the
        // swap a second time. The key is captured by value because the loop's variable is gone by
        // then.
        connect(option, &QRadioButton::clicked, this, [this, key] { SelectTemplate(key); });
    }
    options->addStretch();
    txtTemplate = named(new QPlainTextEdit, "txtTemplate");
    txtTemplate->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, a line on the screen is a line of the template, which matters because a
    // leading "!" protects a whole line.
    txtTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtTemplate->setTabChangesFocus(true);
    txtTemplate->setMinimumSize(360, 180);
    Label5_1 = label("Label5_1");
    Label5_1->setWordWrap(true);
    Label4_1 = label("Label4_1");
    Label13 = label("Label13");
    Label14 = label("Label14");
    lblProtectedText = label("lblProtectedText");
    lblProtectedText->setWordWrap(true);
    lblProtectedText->setText(QStringLiteral("Lines that begin with character ! are protected from modification "
                                             "during the transaction. Protected lines must be at the beginning of "
                                             "the template and must be consecutive."));
    auto* notes = new QHBoxLayout;
    notes->addWidget(Label4_1);
    notes->addWidget(Label13);
    notes->addWidget(Label14);
    notes->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(Label5_1);
    right->addLayout(notes);
    right->addWidget(txtTemplate, 1);
    right->addWidget(lblProtectedText);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(options);
    layout->addLayout(right, 1);
    SSTab1->addTab(page, QString());
}

void frmConfigureProject::buildWorkflowTab()
{
    auto* page = new QWidget;
    // Radio buttons exclude each other within one parent. The two frames therefore keep the assign
    // choice and the close choice independent; moving a button out of its frame would join it to
    // another set.
    fraAssign = named(new QGroupBox, "fraAssign");
    optAssignRequired = named(new QRadioButton, "optAssignRequired");
    optAssignAllow = named(new QRadioButton, "optAssignAllow");
    optAssignSeparate = named(new QRadioButton, "optAssignSeparate");
    chkAllowWork = named(new QCheckBox, "chkAllowWork");
    auto* assign = new QVBoxLayout(fraAssign);
    for (QWidget* w : std::initializer_list<QWidget*>{optAssignRequired, optAssignAllow, optAssignSeparate, chkAllowWork})
        assign->addWidget(w);

    fraClose = named(new QGroupBox, "fraClose");
    optCloseResolved = named(new QRadioButton, "optCloseResolved");
    optCloseVerified = named(new QRadioButton, "optCloseVerified");
    optRequireVC = named(new QRadioButton, "optRequireVC");
    chkPrompt = named(new QCheckBox, "chkPrompt");
    auto* close = new QVBoxLayout(fraClose);
    for (QWidget* w : std::initializer_list<QWidget*>{optCloseResolved, optCloseVerified, optRequireVC, chkPrompt})
        close->addWidget(w);
    // A hidden check box keeps its place, so the frame does not jump.
    QSizePolicy keep = chkPrompt->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    chkPrompt->setSizePolicy(keep);

    chkModifyStatus = named(new QCheckBox, "chkModifyStatus");
    Label15 = label("Label15");
    txtWorkflow = named(new QLineEdit, "txtWorkflow");
    // The text is produced by Make_Workflow_Description from the options above, so the user may
    // select and copy it but not edit it.
    txtWorkflow->setReadOnly(true);
    Label15->setBuddy(txtWorkflow);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(fraAssign);
    layout->addWidget(fraClose);
    layout->addWidget(chkModifyStatus);
    layout->addWidget(Label15);
    layout->addWidget(txtWorkflow);
    layout->addStretch();
    SSTab1->addTab(page, QString());

    // Each option that goes into the workflow description is connected to one handler.
    // chkModifyStatus is left out because WorkflowDescription does not take it. Loading does not
    // emit clicked, so showValues builds the description and sets the prompt's visibility itself.
    for (QRadioButton* o : {optAssignRequired, optAssignAllow, optAssignSeparate})
        connect(o, &QRadioButton::clicked, this, &frmConfigureProject::workflowOptionClicked);
    connect(chkAllowWork, &QCheckBox::clicked, this, &frmConfigureProject::workflowOptionClicked);
    connect(chkPrompt, &QCheckBox::clicked, this, &frmConfigureProject::workflowOptionClicked);
    for (QRadioButton* o : {optCloseResolved, optCloseVerified, optRequireVC})
        connect(o, &QRadioButton::clicked, this, &frmConfigureProject::workflowOptionClicked);
}

void frmConfigureProject::buildEmailTab()
{
    auto* page = new QWidget;
    chkEmailNotificationEnabled = named(new QCheckBox, "chkEmailNotificationEnabled");
    auto combo = [](const char* name) {
        auto* c = named(new ComboBox, name);
        // Editable, so that a name outside the project's user list can be shown and kept;
        // setComboText depends on it.
        c->setEditable(true);
        c->Sorted = true;
        c->setMinimumWidth(220);
        return c;
    };
    cmbAssigner = combo("cmbAssigner");
    cmbCloser = combo("cmbCloser");
    Label1 = label("Label1", cmbAssigner);
    Label2 = label("Label2", cmbCloser);
    txtEmailSubject = named(new QLineEdit, "txtEmailSubject");
    lblEmailSubject = label("lblEmailSubject", txtEmailSubject);
    txtEmailMessage = named(new QPlainTextEdit, "txtEmailMessage");
    txtEmailMessage->setMinimumHeight(100);
    txtEmailMessage->setTabChangesFocus(true);
    lblEmailMessage = label("lblEmailMessage", txtEmailMessage);
    lblSubstitutions = label("lblSubstitutions");
    lblSubstitutions->setWordWrap(true);

    auto* grid = new QGridLayout(page);
    grid->addWidget(chkEmailNotificationEnabled, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cmbAssigner, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(cmbCloser, 2, 1);
    grid->addWidget(lblEmailSubject, 3, 0);
    grid->addWidget(txtEmailSubject, 3, 1);
    grid->addWidget(lblEmailMessage, 4, 0, Qt::AlignTop);
    grid->addWidget(txtEmailMessage, 4, 1);
    grid->addWidget(lblSubstitutions, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    SSTab1->addTab(page, QString());

    connect(chkEmailNotificationEnabled, &QCheckBox::clicked, this,
            &frmConfigureProject::chkEmailNotificationEnabled_Click);
}

void frmConfigureProject::buildDatabaseTab()
{
    auto* page = new QWidget;
    // Neither option has a handler: setTabControlsEnabled keeps both disabled, and they only show
    // the stored provider, which readValues hands back unchanged.
    optAccess2000 = named(new QRadioButton(QStringLiteral("&Access 2000")), "optAccess2000");
    optSqlServer = named(new QRadioButton(QStringLiteral("&SQL Server")), "optSqlServer");
    lblDatabaseNote = label("lblDatabaseNote");
    lblDatabaseNote->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(optAccess2000);
    layout->addWidget(optSqlServer);
    layout->addWidget(lblDatabaseNote);
    layout->addStretch();
    SSTab1->addTab(page, QString());
}

// ---------------------------------------------------------------- loading

void frmConfigureProject::ShowFor(std::shared_ptr<clsProjectConfiguration> configuration, QWidget* over)
{
    frmConfigureProject dialog(over);
    // The dialog edits the very object it is given. A caller that must keep its own values until
    // the save succeeds passes a copy, as ConfigureCurrentProject does.
    dialog.ProjectConfiguration = std::move(configuration);
    dialog.Initialize();
    // Centred after Initialize, because the fonts and captions set there decide the size of the
    // window.
    UTIL::CenterFormOnForm(&dialog, over);
    dialog.exec();
}

void frmConfigureProject::Initialize()
{
    // Form_Load goes first: it refuses a null configuration, which the second step dereferences,
    // and loads the user privileges from which that step fills the two user lists.
    Form_Load();
    CopyProjectConfigurationToForm();
}

void frmConfigureProject::Form_Load()
{
    withErrorTag("frmConfigureProject:CopyProjectConfigurationToForm ", [&] {
        // Checked before the widgets are filled, since the subdirectory is read from the
        // configuration further down.
        if (!ProjectConfiguration)
            Raise(VbErr::ObjectNotSet);
        FONTS::SetFonts(this);
        setWindowTitle(T(3500));
        cmdOK->setText(T(714));
        cmdCancel->setText(T(705));
        for (int i = 0; i < TemplateCount; ++i)
            optTemplate[size_t(i)]->setText(T(TemplateSlots[size_t(i)].Caption));
        Label5_1->setText(T(3540));
        Label4_1->setText(T(3537));
        Label13->setText(T(3538));
        Label14->setText(T(3539));
        fraAssign->setTitle(T(3542));
        optAssignRequired->setText(T(3543));
        optAssignAllow->setText(T(3544));
        optAssignSeparate->setText(T(3545));
        chkAllowWork->setText(T(3546));
        fraClose->setTitle(T(3547));
        optCloseResolved->setText(T(3548));
        optCloseVerified->setText(T(3549));
        optRequireVC->setText(T(3550));
        chkPrompt->setText(T(3551));
        chkModifyStatus->setText(T(3552));
        Label15->setText(T(3553));
        cmdAddField->setText(T(3555));
        cmdModifyField->setText(T(3556));
        cmdReactivateField->setText(T(3557));
        cmdDeactivateField->setText(T(3558));
        cmdDeleteField->setText(T(3110));
        Label19->setText(T(3559));
        Label18->setText(T(3560));
        chkEmailNotificationEnabled->setText(T(3564));
        Label1->setText(T(3565));
        Label2->setText(T(3566));
        lblEmailSubject->setText(T(TextEmailSubjectCaption));
        lblEmailMessage->setText(T(3568));

        m_fields->setHeaders({T(3612), T(3610), T(3611)});
        m_fields->setRows({});
        lblSubstitutions->setText(QStringList{T(3569), T(3570), T(3571), T(3572)}.join(QStringLiteral("  ")));
        // SSTab1_Click finds a tab again by its text, so the text must be exactly what TabCaption
        // returns for that number.
        for (int tab = 0; tab < TabCount; ++tab)
            SSTab1->setTabText(tab, TabCaption(tab));
        lblDatabaseNote->setText(QStringLiteral("NOTE: The database provider may only be changed if you have opened Vantrel")
                                 + QStringLiteral(" on the server. You have opened Vantrel from a client workstation."));
        // From here on only the front tab's controls are enabled. The five other tabs are disabled
        // now, and SSTab1_Click moves the enabled state along whenever the front tab changes.
        for (int tab : {TabPriorities, TabTemplates, TabWorkflow, TabEmail, TabDatabase})
            DisableTabControls(TabCaption(tab));
        {
            // Blocked so that this first selection does not run SSTab1_Click; m_frontTab and the
            // enabling, which that path would have handled, follow by hand.
            const QSignalBlocker quiet(SSTab1);
            SSTab1->setCurrentIndex(TabCustomFields);
        }
        m_frontTab = TabCustomFields;
        EnableTabControls(TabCaption(TabCustomFields));
        // Starts each showing at false. On OK it is passed both to the copy back and to the save,
        // which is how these learn that the fields were edited.
        mblnCustomFieldsChanged = false;
        ProjectUserPrivileges = Privileges::GetProjectUserPrivileges(ProjectConfiguration->Subdir());
    });
}

void frmConfigureProject::CopyProjectConfigurationToForm()
{
    withErrorTag("frmConfigureProject:CopyProjectConfigurationToForm ", [&] {
        const clsProjectConfiguration& c = *ProjectConfiguration;
        // Everything is read from the configuration before a widget is touched; the widgets are
        // then filled from this one set of values.
        const FormValues values = CopyIn(c);
        setWindowTitle(T(3500) + QStringLiteral(": ") + c.Name);
        UpdateCustomFieldTab();
        // Both lists are filled before showValues runs, because setComboText looks the stored
        // names up in them.
        ClientSubs::SetUserList(ProjectUserPrivileges, *cmbAssigner);
        ClientSubs::SetUserList(ProjectUserPrivileges, *cmbCloser);
        showValues(values);
    });
}

void frmConfigureProject::showValues(const FormValues& v)
{
    for (int i = 0; i < PriorityBoxCount; ++i)
        CodePageGuard::SetStoredText(txtPriority[size_t(i)], v.Priorities[size_t(i)]);

    // Slot 0 is shown by filling the editor directly. SelectTemplate would first take the text now
    // in the editor as an edit of the template shown so far.
    m_templates = v.Templates;
    optTemplate[0]->setChecked(true);
    txtTemplate->setPlainText(toEditor(m_templates.Slots[0]));

    chkAllowWork->setChecked(v.AllowWork);
    chkModifyStatus->setChecked(v.ModifyStatus);
    chkPrompt->setChecked(v.Prompt);
    switch (v.Close) {
    case CloseOption::Resolved:
        optCloseResolved->setChecked(true);
        break;
    case CloseOption::Verified:
        optCloseVerified->setChecked(true);
        break;
    case CloseOption::RequireVC:
        optRequireVC->setChecked(true);
        break;
    }
    // The same rule as in workflowOptionClicked, repeated here because checking a button from code
    // does not emit clicked.
    chkPrompt->setVisible(v.Close != CloseOption::RequireVC);
    switch (v.Assign) {
    case AssignOption::Required:
        optAssignRequired->setChecked(true);
        break;
    case AssignOption::Allow:
        optAssignAllow->setChecked(true);
        break;
    case AssignOption::Separate:
        optAssignSeparate->setChecked(true);
        break;
    }
    // Reads the options back from the widgets, so it must come after all the workflow options have
    // been set.
    Make_Workflow_Description();

    // This does not enable or disable the subject and the message; they follow the check box when
    // the e-mail tab comes to the front.
    chkEmailNotificationEnabled->setChecked(v.NotificationEnabled);
    setComboText(cmbCloser, v.Closer);
    setComboText(cmbAssigner, v.Assigner);
    txtEmailSubject->setText(v.EmailSubject);
    txtEmailMessage->setPlainText(toEditor(v.EmailMessage));

    // Both are set, so whichever is to be on gets checked and the other one goes off.
    optAccess2000->setChecked(v.Access2000);
    optSqlServer->setChecked(!v.Access2000);
}

// ---------------------------------------------------------------- copy back

FormValues frmConfigureProject::readValues() const
{
    // Takes a snapshot of the widgets and changes nothing. Template texts come from m_templates,
    // not from the editor, so text typed since the last SelectTemplate is missing from it.
    FormValues v;
    for (int i = 0; i < PriorityBoxCount; ++i)
        v.Priorities[size_t(i)] = txtPriority[size_t(i)]->text();
    v.Templates = m_templates;
    // Separate is what remains when neither of the first two is checked; RequireVC below is chosen
    // in the same way.
    v.Assign = optAssignRequired->isChecked() ? AssignOption::Required
        : optAssignAllow->isChecked()         ? AssignOption::Allow
                                              : AssignOption::Separate;
    v.AllowWork = chkAllowWork->isChecked();
    v.Close = optCloseResolved->isChecked() ? CloseOption::Resolved
        : optCloseVerified->isChecked()     ? CloseOption::Verified
                                            : CloseOption::RequireVC;
    v.Prompt = chkPrompt->isChecked();
    v.ModifyStatus = chkModifyStatus->isChecked();
    v.NotificationEnabled = chkEmailNotificationEnabled->isChecked();
    v.Assigner = cmbAssigner->currentText();
    v.Closer = cmbCloser->currentText();
    v.EmailSubject = txtEmailSubject->text();
    // Only the multi-line message needs its line ends turned back to CR LF; the subject is a
    // single line.
    v.EmailMessage = fromEditor(txtEmailMessage->toPlainText());
    v.Access2000 = optAccess2000->isChecked();
    return v;
}

void frmConfigureProject::Copy_Project_Configuration_From_Form()
{
    withErrorTag("frmConfigureProject:Copy_Project_Configuration_From_Form ", [&] {
        // The editor's text goes into its slot, and the New template is shown.
        SelectTemplate(QStringLiteral("new"));
        // readValues must run after SelectTemplate, or the last template edit would be lost. From
        // here the configuration holds the edits, even if the save that follows is refused.
        CopyOut(readValues(), mblnCustomFieldsChanged, *ProjectConfiguration);
    });
}

// ---------------------------------------------------------------- templates and workflow

QRadioButton* frmConfigureProject::templateOption(const QString& key) const
{
    // An unknown key gives a negative slot and so a null button, which SelectTemplate tests for.
    const int slot = TemplateSlotOfKey(key);
    return slot < 0 ? nullptr : optTemplate[size_t(slot)];
}

// Hands the editor's text to m_templates and shows the template asked for, so one call both stores
// and switches. cmdOK_Click passes an empty key to store without switching.
void frmConfigureProject::SelectTemplate(const QString& key)
{
    const auto shown = m_templates.SelectTemplate(key, fromEditor(txtTemplate->toPlainText()));
    // Without a text to show, the editor and the options stay as they are.
    if (shown) {
        // After a click the option is checked already; this serves the calls from code, such as
        // the switch to "new" before saving.
        if (QRadioButton* option = templateOption(key); option && !option->isChecked())
            option->setChecked(true);
        txtTemplate->setPlainText(toEditor(*shown));
    }
    // The editor may not take the focus (its tab is not in front): no matter.
    if (txtTemplate->isEnabled() && txtTemplate->isVisible())
        txtTemplate->setFocus();
}

bool frmConfigureProject::ProtectedTextIsConsecutive(const QString& text)
{
    // The namespace is needed: inside the class the bare name means this method, which would call
    // itself without end.
    return ConfigureProject::ProtectedTextIsConsecutive(text);
}

bool frmConfigureProject::VerifyTemplate(qint16 code)
{
    // Only the templates are filled in; the other values keep their defaults. The text in the
    // editor counts only once SelectTemplate has stored it.
    FormValues v;
    v.Templates = m_templates;
    const auto failure = ConfigureProject::VerifyTemplate(v, code);
    if (failure)
        showCheckFailure(*failure);
    return !failure;
}

void frmConfigureProject::workflowOptionClicked()
{
    Make_Workflow_Description();
    // The prompt belongs to the Resolved and Verified choices. Hiding it leaves its check mark
    // alone, so going back to one of them shows the earlier setting again.
    if (optCloseResolved->isChecked() || optCloseVerified->isChecked())
        chkPrompt->setVisible(true);
    else
        chkPrompt->setVisible(false);
}

void frmConfigureProject::Make_Workflow_Description()
{
    const FormValues v = readValues();
    txtWorkflow->setText(WorkflowDescription(v.Assign, v.AllowWork, v.Close, v.Prompt));
    // Puts the start of the sentence in view; otherwise a long text would be shown scrolled to its
    // end.
    txtWorkflow->setCursorPosition(0);
}

// ---------------------------------------------------------------- tabs

void frmConfigureProject::setTabControlsEnabled(int tab, bool enabled)
{
    // Works by tab number, and a number without a case changes nothing. A widget added to a tab
    // needs an entry here to follow the tab's enabled state.
    switch (tab) {
    case TabPriorities:
        for (int i = 0; i < PriorityBoxCount; ++i) {
            lblPriority[size_t(i)]->setEnabled(enabled);
            txtPriority[size_t(i)]->setEnabled(enabled);
        }
        break;
    case TabTemplates:
        for (QRadioButton* o : optTemplate)
            o->setEnabled(enabled);
        txtTemplate->setEnabled(enabled);
        break;
    case TabWorkflow:
        // chkPrompt is included even while hidden, so it is ready when a close option makes it
        // visible.
        for (QWidget* w : std::initializer_list<QWidget*>{optAssignRequired, optAssignAllow, optAssignSeparate,
                                                          chkAllowWork, optCloseResolved, optCloseVerified,
                                                          optRequireVC, chkPrompt, chkModifyStatus, txtWorkflow})
            w->setEnabled(enabled);
        break;
    case TabCustomFields:
        lstCustomFields->setEnabled(enabled);
        for (QWidget* w : std::initializer_list<QWidget*>{cmdAddField, cmdModifyField, cmdReactivateField,
                                                          cmdDeactivateField, cmdDeleteField})
            w->setEnabled(enabled);
        break;
    case TabEmail:
        chkEmailNotificationEnabled->setEnabled(enabled);
        // Both conditions must hold: with the tab in front but notification unchecked, the subject
        // and the message stay disabled.
        txtEmailSubject->setEnabled(enabled && chkEmailNotificationEnabled->isChecked());
        txtEmailMessage->setEnabled(enabled && chkEmailNotificationEnabled->isChecked());
        break;
    case TabDatabase:
        // Nothing on it can be changed here.
        optAccess2000->setEnabled(false);
        optSqlServer->setEnabled(false);
        break;
    default:
        break;
    }
}

void frmConfigureProject::DisableTabControls(const QString& tabName)
{
    const int tab = TabOfCaption(tabName);
    // A caption that matches no tab is reported with the caption as the message, and no control
    // changes.
    if (tab < 0) {
        UserPrompt::current().msgBox(tabName, Vb::vbCritical, T(3573));
        return;
    }
    setTabControlsEnabled(tab, false);
}

void frmConfigureProject::EnableTabControls(const QString& tabName)
{
    const int tab = TabOfCaption(tabName);
    // Handled as in DisableTabControls; the tab meant to be enabled then stays disabled.
    if (tab < 0) {
        UserPrompt::current().msgBox(tabName, Vb::vbCritical, T(3573));
        return;
    }
    setTabControlsEnabled(tab, true);
}

void frmConfigureProject::SSTab1_Click(int previousTab)
{
    ErrorLog::EndOfChain("frmConfigureProject:SSTab1_Click ", [&] {
        // The tab being left is disabled before the new one is enabled: going from Workflow to
        // Email switches off the workflow options, then switches on the e-mail boxes. Both are
        // looked up by caption.
        DisableTabControls(SSTab1->tabText(previousTab));
        EnableTabControls(SSTab1->tabText(SSTab1->currentIndex()));
    });
}

void frmConfigureProject::chkEmailNotificationEnabled_Click()
{
    // A click can only happen while this tab is in front, so the check box alone decides here. The
    // same rule is applied in setTabControlsEnabled when the tab is entered again.
    const bool on = chkEmailNotificationEnabled->isChecked();
    txtEmailSubject->setEnabled(on);
    txtEmailMessage->setEnabled(on);
}

// ---------------------------------------------------------------- OK and Cancel

void frmConfigureProject::showCheckFailure(const CheckFailure& f)
{
    // Brought to the front first, because the change of tab enables the controls on it, and a
    // disabled box could not take the focus below. A negative tab means that the failure belongs
    // to none.
    if (f.Tab >= 0 && SSTab1->currentIndex() != f.Tab)
        SSTab1->setCurrentIndex(f.Tab);
    // Code 0 means that no template is concerned. For other codes the slot is used as an index
    // without a test, so a check must report only codes that TemplateSlots contains.
    if (f.TemplateCode != 0) {
        const int slot = TemplateSlotOfCode(f.TemplateCode);
        optTemplate[size_t(slot)]->setChecked(true);
        SelectTemplate(QString::fromLatin1(TemplateSlots[size_t(slot)].Key));
    }
    // The focus is set before the message, so the user is back in the offending box once the
    // message is closed.
    if (f.PriorityBox >= 0)
        txtPriority[size_t(f.PriorityBox)]->setFocus();
    UserPrompt::current().msgBox(Local::ResolveLocString(f.Text, f.Pairs), Vb::vbExclamation, T(f.Title));
}

bool frmConfigureProject::Verify_Project_Configuration_Settings()
{
    // Checks a snapshot, so a failure leaves ProjectConfiguration untouched. The editor's text
    // must have been stored before, as cmdOK_Click does.
    FormValues v = readValues();
    const auto failure = VerifyProjectConfigurationSettings(v);
    if (failure)
        showCheckFailure(*failure);
    return !failure;
}

void frmConfigureProject::setButtonsEnabled(bool enabled)
{
    // Disabling Cancel also switches off Esc, because reject() tests this button; the dialog
    // therefore cannot be left in the middle of a save.
    cmdOK->setEnabled(enabled);
    cmdCancel->setEnabled(enabled);
}

void frmConfigureProject::cmdOK_Click()
{
    // The editor's text is kept; the editor stays on its template.
    SelectTemplate(QString());
    if (!Verify_Project_Configuration_Settings())
        return;
    // Becomes true only at the end of the chain, so a refused save and an error caught by
    // EndOfChain both lead to the branch that keeps the dialog open.
    bool saved = false;
    // Declared outside the chain so that it is reset on each path out of it, before the dialog
    // closes or takes input again.
    std::optional<WaitPointer> pointer;
    ErrorLog::EndOfChain("frmConfigureProject:cmdOk_Click ", [&] {
        ProjectConfiguration->SynchronizeSubchoiceFields();
        pointer.emplace();
        setButtonsEnabled(false);
        Copy_Project_Configuration_From_Form();
        // A refused replace has been shown; the dialog stays open with the edits.
        if (!ProjectConfigurationSave::SaveAndUpdateDesign(*ProjectConfiguration, mblnCustomFieldsChanged))
            return;
        // Comes after the save, so a configuration whose save was refused is not handed on.
        ProjectConfigurationSave::HandToActiveList(ProjectConfiguration);
        saved = true;
    });
    pointer.reset();
    if (saved) {
        // Set before accept(), because closeEvent ignores a close while this is false.
        m_closing = true;
        Form_Unload();
        accept();
        return;
    }
    // Reached after a refusal or an error: the user can correct the values and try again, or
    // cancel.
    setButtonsEnabled(true);
}

void frmConfigureProject::cmdCancel_Click()
{
    m_closing = true;
    Form_Unload();
    // The base class is named because this class's own reject() calls cmdCancel_Click, and the two
    // would call each other without end.
    QDialog::reject();
}

void frmConfigureProject::reject()
{
    // Esc acts as Cancel, and only while Cancel can be pressed.
    if (cmdCancel->isEnabled())
        cmdCancel_Click();
}

void frmConfigureProject::closeEvent(QCloseEvent* event)
{
    // The window has no close box: OK and Cancel are its only ways out.
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    // A close that reaches the window in some other way, for instance from the system, is refused,
    // so the dialog is not left halfway through a save.
    event->ignore();
}

void frmConfigureProject::Form_Unload()
{
    // Empties the grid. An error here ends in its own chain, so it does not stop OK or Cancel from
    // closing the dialog.
    ErrorLog::EndOfChain("frmConfigureProject ", [&] { m_fields->setRows({}); });
}
