#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class clsView;

// Asks whether a new view from the view builder goes into the View menu,
// under which name, and whether it becomes the start-up view. Yes saves it;
// No (also Enter and Esc) leaves it unsaved. It closes itself; the caller
// reads nothing back and shows the list with NewView, which Yes has renamed.
class frmSaveView : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveView(QWidget* parent = nullptr);

    static constexpr int MaxSavedViews = 30;

    std::shared_ptr<clsView> NewView;

    QLabel* Label1 = nullptr;
    QLineEdit* txtViewName = nullptr;
    QCheckBox* chkStartupView = nullptr;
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
