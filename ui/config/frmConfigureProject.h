#pragma once

#include "model/system/clsUserPrivileges.h"
#include "ui/config/rules/ConfigureProjectRules.h"

#include <QDialog>

#include <array>
#include <memory>

class ComboBox;
class CustomFieldGridModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class clsCustomFieldDefinition;
class clsProjectConfiguration;

// The project configuration dialog: custom fields, priorities, transaction
// templates, workflow options, e-mail notification and the database, on six
// tabs of which only the front one has enabled controls. It edits its own
// copy of the configuration; OK checks it, saves it through the server and
// updates the database design, Cancel drops it.
class frmConfigureProject : public QDialog {
    Q_OBJECT
public:
    explicit frmConfigureProject(QWidget* parent = nullptr);
    ~frmConfigureProject() override;

    // ---- public fields
    // The working copy; set by the opener before Initialize, with its name and paths.
    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration;
    // The project's own access list; empty: every system user has access.
    UserPrivilegesList ProjectUserPrivileges;

    // ---- interface
    // Loads the window for ProjectConfiguration and fills every tab.
    void Initialize();
    void CopyProjectConfigurationToForm();
    void Copy_Project_Configuration_From_Form();
    void DisableTabControls(const QString& tabName);
    void EnableTabControls(const QString& tabName);
    void SSTab1_Click(int previousTab);
    void chkEmailNotificationEnabled_Click();
    void Form_Unload();
    void cmdOK_Click();
    void cmdCancel_Click();
    bool Verify_Project_Configuration_Settings();

    // ---- templates and workflow
    bool VerifyTemplate(qint16 code);
    static bool ProtectedTextIsConsecutive(const QString& text);
    void Make_Workflow_Description();

    // ---- custom fields
    void UpdateCustomFieldTab();
    void ReselectItemInFieldList(const QString& fieldName);
    void ModifyField(clsCustomFieldDefinition& field);
    void cmdAddField_Click();
    void cmdModifyField_Click();
    void cmdDeactivateField_Click();
    void cmdReactivateField_Click();
    void cmdDeleteField_Click();
    void lstCustomFields_Click();
    void lstCustomFields_DblClick();
    bool CustomFieldsChanged() const { return mblnCustomFieldsChanged; }

    // ---- controls
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    // tab 0
    QTableView* lstCustomFields = nullptr;
    QPushButton* cmdAddField = nullptr;
    QPushButton* cmdModifyField = nullptr;
    QPushButton* cmdReactivateField = nullptr;
    QPushButton* cmdDeactivateField = nullptr;
    QPushButton* cmdDeleteField = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label18 = nullptr;
    // tab 1
    std::array<QLabel*, ConfigureProject::PriorityBoxCount> lblPriority{};
    std::array<QLineEdit*, ConfigureProject::PriorityBoxCount> txtPriority{};
    // tab 2, the options in the order of the template slots
    std::array<QRadioButton*, ConfigureProject::TemplateCount> optTemplate{};
    QPlainTextEdit* txtTemplate = nullptr;
    QLabel* Label5_1 = nullptr;
    QLabel* Label4_1 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* lblProtectedText = nullptr;
    // tab 3
    QGroupBox* fraAssign = nullptr;
    QRadioButton* optAssignRequired = nullptr;
    QRadioButton* optAssignAllow = nullptr;
    QRadioButton* optAssignSeparate = nullptr;
    QCheckBox* chkAllowWork = nullptr;
    QGroupBox* fraClose = nullptr;
    QRadioButton* optCloseResolved = nullptr;
    QRadioButton* optCloseVerified = nullptr;
    QRadioButton* optRequireVC = nullptr;
    QCheckBox* chkPrompt = nullptr;
    QCheckBox* chkModifyStatus = nullptr;
    QLabel* Label15 = nullptr;
    QLineEdit* txtWorkflow = nullptr;
    // tab 4
    QCheckBox* chkEmailNotificationEnabled = nullptr;
    QLabel* Label1 = nullptr;
    ComboBox* cmbAssigner = nullptr;
    QLabel* Label2 = nullptr;
    ComboBox* cmbCloser = nullptr;
    QLabel* lblEmailSubject = nullptr;
    QLineEdit* txtEmailSubject = nullptr;
    QLabel* lblEmailMessage = nullptr;
    QPlainTextEdit* txtEmailMessage = nullptr;
    QLabel* lblSubstitutions = nullptr;
    // tab 5
    QRadioButton* optAccess2000 = nullptr;
    QRadioButton* optSqlServer = nullptr;
    QLabel* lblDatabaseNote = nullptr;

    // The option of a template key ("new" ...); null for none.
    QRadioButton* templateOption(const QString& key) const;
    // The selected grid row's field name; empty when no row is selected.
    QString selectedFieldName() const;
    CustomFieldGridModel* fieldGrid() const { return m_fields; }

    // Shows the dialog modally for a configuration: a new dialog, given the
    // configuration, initialised and centred over the other window.
    static void ShowFor(std::shared_ptr<clsProjectConfiguration> configuration, QWidget* over);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildCustomFieldsTab();
    void buildPrioritiesTab();
    void buildTemplatesTab();
    void buildWorkflowTab();
    void buildEmailTab();
    void buildDatabaseTab();
    void Form_Load();
    void SelectTemplate(const QString& key);
    void setTabControlsEnabled(int tab, bool enabled);
    // The controls' values, and the values put into the controls.
    ConfigureProject::FormValues readValues() const;
    void showValues(const ConfigureProject::FormValues& values);
    void showCheckFailure(const ConfigureProject::CheckFailure& failure);
    void workflowOptionClicked();
    void fieldListChanged();
    void modifySelected(bool fromDoubleClick);
    void setButtonsEnabled(bool enabled);

    ConfigureProject::TemplateEditor m_templates;
    // Set by the custom fields tab whenever the field design changes.
    bool mblnCustomFieldsChanged = false;
    // The fields deleted since the dialog opened, each followed by ";": a
    // field of the same name is not added before OK has saved the deletion.
    QString m_deletedFieldNames;
    int m_frontTab = 0;
    CustomFieldGridModel* m_fields = nullptr;
    bool m_closing = false;
};
