#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The client set-up options: where the set-up files lie and where this client
// may be downloaded. OK writes the shared file and puts it on the server.
class frmClientSetupOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmClientSetupOptions(QWidget* parent = nullptr);

    QLabel* lblNetwork = nullptr;
    QLineEdit* txtNetworkSetup = nullptr;
    QLabel* lblWebClientSetupFiles = nullptr;
    QLineEdit* txtWebClientSetup = nullptr;
    QLabel* lblInternetAddress = nullptr;
    QLineEdit* txtDownloadLocation = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    void cmdOk_Click();
    void cmdHelp_Click();

    // Shown modally over the active list window.
    static void ShowClientSetupOptions(QWidget* over);

private:
    void Form_Load();

    // The file was there but could not be read: OK saves nothing.
    bool m_unread = false;
    // What could not be read was the server's file itself, fetched whole but
    // empty or unreadable: OK offers to replace it.
    bool m_serverCopyUnreadable = false;
};
