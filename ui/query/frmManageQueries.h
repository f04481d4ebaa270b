#pragma once

#include <QDialog>

class ListBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits, deletes and reorders the saved queries and chooses the start-up
// query. Edits and deletions take effect at once; the order and the start-up
// choice when the dialog is closed, which is its only way out.
class frmManageQueries : public QDialog {
    Q_OBJECT
public:
    explicit frmManageQueries(QWidget* parent = nullptr);

    ListBox* lstQueries = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdSetStartupQuery = nullptr;
    QPushButton* cmdClearStartupQuery = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtStartupQuery = nullptr;
    QPushButton* cmdClose = nullptr;

    // Opens the dialog modally over a list window, as the Manage Queries command does.
    static void ShowManageQueries(QWidget* over);

    void EditQuery();
    void lstQueries_Click();
    void lstQueries_DblClick();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdSetStartupQuery_Click();
    void cmdClearStartupQuery_Click();
    void cmdClose_Click();

    // The start-up query chosen in the dialog; empty for none.
    QString StartupChoice() const { return m_startup; }

protected:
    void reject() override;

private:
    void Form_Load();
    void setStartup(const QString& name);
    void move(int by);

    QString m_startup;
};
