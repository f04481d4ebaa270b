#pragma once

#include <QDialog>

class ListBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits, deletes and reorders the saved views and chooses or clears the
// start-up view. Edits and deletions take effect at once; the order, the
// start-up choice and the View menus when the dialog is closed, which is its
// only way out.
class frmManageViews : public QDialog {
    Q_OBJECT
public:
    explicit frmManageViews(QWidget* parent = nullptr);

    ListBox* lstViews = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdSetStartupView = nullptr;
    QPushButton* Command1 = nullptr; // clear start-up view
    QPushButton* cmdClose = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtStartupView = nullptr;

    // Opens the dialog modally over a list window, as the Manage Views command does.
    static void ShowManageViews(QWidget* over);

    void EditView();
    void lstViews_Click();
    void cmdDelete_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdSetStartupView_Click();
    void Command1_Click();
    void cmdClose_Click();

    // The start-up view chosen in the dialog; empty for none.
    QString StartupChoice() const { return m_startup; }

protected:
    void reject() override;

private:
    void Form_Load();
    void setStartup(const QString& name);
    void move(int by);

    QString m_startup;
};
