#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The administrator contact editor: the lines the support window shows.
// OK saves them and replaces "vantrel.key" on the server.
class frmSetupAdmin : public QDialog {
    Q_OBJECT
public:
    explicit frmSetupAdmin(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPlainTextEdit* txtAdminInfo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();

    // Modal over the window; returns when it has closed.
    static void ShowSetupAdmin(QWidget* over);
};
