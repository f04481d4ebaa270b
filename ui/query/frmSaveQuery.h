#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class clsQuery;

// Asks whether a new query from the builder goes into the Query menu, under
// which name, and whether it becomes the start-up query. Yes saves it; No
// (also Enter and Esc) leaves it unsaved. It closes itself; the caller reads
// nothing back and runs NewQuery, which Yes has renamed.
class frmSaveQuery : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveQuery(QWidget* parent = nullptr);

    static constexpr int MaxSavedQueries = 30;

    std::shared_ptr<clsQuery> NewQuery;

    QLabel* Label1 = nullptr;
    QLineEdit* txtQueryName = nullptr;
    QCheckBox* chkStartupQuery = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;

    void cmdYes_Click();
    void cmdNo_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Form_Load();
};
