#pragma once

#include "core/Collection.h"
#include "ui/config/rules/FieldDialogRules.h"

#include <QDialog>

#include <array>
#include <memory>

class ComboBox;
class ListBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class clsCustomFieldDefinition;
class clsProjectConfiguration;
class clsString;
class clsStringList;

// The custom-field dialog: one field added or modified. It offers the free
// layout slots of the field's kind, switches its controls by type, keeps
// copies of the choices and subchoice lists until OK, and on OK checks the
// entries and writes them into mudtCustomField. The caller reads Tag ("OK"
// or "Cancel") after it has closed.
class frmFields : public QDialog {
    Q_OBJECT
public:
    // The dialog works on the configuration, which must be given first.
    explicit frmFields(std::shared_ptr<clsProjectConfiguration> configuration, QWidget* parent = nullptr);
    ~frmFields() override;

    // ---- public fields
    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration;
    QString FieldEditOperation = QStringLiteral("Add");
    QString UsedFieldNames;
    // For Add: the names deleted since the configuration dialog opened, each followed by ";".
    QString DeletedFieldNames;
    std::shared_ptr<clsCustomFieldDefinition> mudtCustomField;
    Collection<std::shared_ptr<clsString>> mcolParentChoices;
    Collection<std::shared_ptr<clsStringList>> mcolSubchoices;
    QString Tag;

    // ---- operations
    void CopyFieldToForm(std::shared_ptr<clsCustomFieldDefinition> field);
    bool Field_Is_Valid();
    void HandleChangeInParentField();
    void DisableSubChoiceControls();
    void EnableSubchoiceControls();
    void DisableCheckboxControls();
    void EnableCheckboxControls();
    // Offers only the check-box type, selected: no other slot is free.
    void OfferOnlyCheckbox();

    // ---- events
    void CmbFieldType_Click();
    void ccmbFieldType_LostFocus();
    void cmbParentField_Click();
    void ParentFieldChoice_Click();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void txtFieldLabel_GotFocus();
    // Ctrl+Alt+T fills a sample field, for trying the dialog out; the key
    // code is then 0, so the box does not take the key.
    void txtFieldName_KeyDown(int& keyCode, Qt::KeyboardModifiers shift);

    // ---- controls
    QLabel* Label1 = nullptr;
    QLineEdit* txtFieldName = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtFieldLabel = nullptr;
    QLabel* Label3 = nullptr;
    ComboBox* cmbFieldType = nullptr;
    QLabel* lblParentField = nullptr;
    ComboBox* cmbParentField = nullptr;
    QLabel* Label4 = nullptr;
    ComboBox* cmbFieldLength = nullptr;
    QLabel* Label5 = nullptr;
    ComboBox* cmbPosition = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtDefaultValue = nullptr;
    QCheckBox* chkEntryRequired = nullptr;
    QCheckBox* chkIndexForSorting = nullptr;
    QGroupBox* fraChoices = nullptr;
    ListBox* lstChoices = nullptr;
    QPushButton* cmdDelete = nullptr;
    QLabel* lblParentFieldChoice = nullptr;
    ComboBox* cmbParentFieldChoice = nullptr;
    QLabel* lblNewChoice = nullptr;
    QLineEdit* txtNewChoice = nullptr;
    QPushButton* cmdAdd = nullptr;
    QGroupBox* fraTransactions = nullptr;
    std::array<QCheckBox*, FieldDialog::TransactionCount> chkTransaction{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The check box of a transaction box's name ("chkOriginate" ...).
    QCheckBox* transactionBox(const char* name) const;
    // The choice list's entries in order.
    QStringList choiceEntries() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void fillTypeList(const QStringList& englishTypes);
    void setChoiceListHeight(double twips);
    void showSubchoicesOfSelectedParentChoice();
    FieldDialog::Input readInput() const;
    void focusOn(FieldDialog::Focus focus);
    void selectText(ComboBox* combo, const QString& text);
    void fillSampleField();

    bool mblnLoadingField = false;
    qint16 mintFieldDeactivated = 0;
    QString strPreviousParentField;
    // Set while a refused parent change puts the previous parent back.
    bool m_restoringParent = false;
};
