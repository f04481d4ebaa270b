#pragma once

#include "ui/query/rules/QueryBuilderRules.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class ComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class clsProjectConfiguration;
class clsQuery;

// The query builder: a name, a status rule (A), up to seven field rules (B to
// H), a condition over the letters and the view the results are shown with.
// Opened for a new query by the list window's New Query command and for a
// saved query by Manage Queries; the caption tells the two modes apart. The
// result is Tag: "OK" after an accepted OK, "Cancel" after Cancel, "" when
// OK found the query not valid for the project and closed the window.
class frmMakeQuery : public QDialog {
    Q_OBJECT
public:
    explicit frmMakeQuery(QWidget* parent = nullptr);
    ~frmMakeQuery() override;

    QString Tag;

    // ---- controls
    QLabel* Label3 = nullptr; // name label
    QLineEdit* txtQueryName = nullptr;
    QGroupBox* fraStatus = nullptr;
    QLabel* Label1 = nullptr;                  // "A"
    std::array<QCheckBox*, 9> chkStatus{};     // 1 to 8
    QPushButton* cmdInvert = nullptr;
    std::array<QLabel*, 7> Label2{};           // "B" to "H"
    std::array<ComboBox*, 7> cmbFieldName{};
    std::array<ComboBox*, 7> cmbFieldRelation{};
    std::array<ComboBox*, 7> cmbFieldValue{};
    QPushButton* cmdAdjust = nullptr;
    QLabel* Label4 = nullptr; // example condition
    QLabel* Label5 = nullptr; // condition label
    QLineEdit* txtCondition = nullptr;
    QPushButton* cmdOk = nullptr;
    QLabel* lblView = nullptr;
    ComboBox* cmbView = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Fills the window for a new query from the active list window's project.
    void Initialize();
    // Puts a saved query into the window for editing.
    void LoadQuery(const std::shared_ptr<clsQuery>& q);

    // Opens the builder for a new query over a list window, as the New Query
    // command does, and unloads it when it has been hidden.
    static void ShowForNewQuery(QWidget* over);

    // ---- handlers
    void cmbFieldName_GotFocus(int index);
    void cmbFieldName_LostFocus(int index);
    void cmbFieldName_Click(int index);
    void cmbFieldName_KeyUp(int index, int keyCode);
    void cmbFieldRelation_Click(int index);
    void cmbFieldRelation_KeyUp(int index, int keyCode);
    void cmdInvert_Click();
    void cmbView_Click();
    void txtCondition_Change();
    void cmdAdjust_Click();
    void cmdCancel_Click();
    void cmdOk_Click();

    // ---- the condition, over the window's controls
    bool VerifyConditionSyntax(const QString& condition);
    bool RulesAreUsedIffDefined();
    QString MakeDefaultCondition();
    void AdjustRuleSettings();

    // Whether a field box, or the view box, shows an entry that is no longer defined.
    bool FieldIsRed(int index) const { return m_fieldRed[size_t(index)]; }
    bool ViewIsRed() const { return m_viewRed; }
    // The old letter an adjustment wrote into a row.
    QString FieldTag(int index) const { return m_fieldTag[size_t(index)]; }
    bool ConditionIsProposed() const { return m_conditionProposed; }
    std::shared_ptr<clsQuery> EditedQuery() const { return mudtQuery; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void Form_Load();
    void Init_Field_Relation(int index, const QString& label);
    void Init_Field_Value(int index, const QString& label);
    void setCaptions();
    void setFieldRed(int index, bool red, qint32 at = -1);
    void setViewRed(bool red, qint32 at = -1);
    void setConditionProposed(bool proposed);
    bool isNewMode() const;
    QueryBuilderRules::Input readInput() const;
    void writeRows(const QueryBuilderCondition::RuleRows& rows);
    void showRefusal(const QueryBuilderRules::Refusal& refusal);
    // Runs the leaving of a field box that OK was pressed in by Enter.
    void settleFocusedFieldBox();

    std::shared_ptr<clsProjectConfiguration> mudtProjectConfiguration;
    std::shared_ptr<clsQuery> mudtQuery;
    std::array<QString, 7> mvntFieldOnEntry;
    std::array<bool, 7> m_fieldRed{};
    std::array<qint32, 7> m_fieldRedAt{};
    std::array<QString, 7> m_fieldTag;
    // Each row's value as the loaded query holds it; it moves with its row.
    std::array<std::optional<QString>, 7> m_savedValue;
    bool m_viewRed = false;
    qint32 m_viewRedAt = -1;
    bool m_conditionProposed = false;
};
