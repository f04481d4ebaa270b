#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class IProblemListWindow;

// Saves every report listed in a problem list window as a text file of its
// own in a folder the user names.
class frmSaveProblemsAsText : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveProblemsAsText(QWidget* parent = nullptr);

    // The window whose list is saved; set before the dialog is shown.
    IProblemListWindow* ParentForm = nullptr;

    QLabel* Label1 = nullptr;
    QLineEdit* txtDir = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdBrowse = nullptr;

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();
};
