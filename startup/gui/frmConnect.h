#pragma once

#include "startup/ConnectWindow.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShortcut;
class QStatusBar;
class QTabWidget;

// The connection dialog: the server page address, the login, the user name,
// the timed-update option and interval and the attachment alert size. One
// instance stays loaded, hidden, for the whole run: its status line shows the
// transfer's states and the program's status texts.
class frmConnect : public QDialog, public ConnectWindow {
    Q_OBJECT
public:
    // The one instance; loaded (hidden) on first use.
    static frmConnect& Instance();
    static bool IsLoaded();
    // Installs the window for the handshake and the status line.
    static void installForProgram();

    // ConnectWindow
    ConnectForm& Form() override { return m_form; }
    void ShowForm() override;
    void WaitForTag() override;
    void Unload() override;
    void Hide() override;

    QTabWidget* tabConnect = nullptr;
    QLineEdit* txtVantrelAsp = nullptr;
    QLabel* lblVantrelAsp = nullptr;
    QCheckBox* chkDontLogin = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtLoginName = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* Label5 = nullptr;
    QCheckBox* chkRememberPassword = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdWorkOffline = nullptr;
    QPushButton* cmdCancel = nullptr;
    QRadioButton* optUpdateActive = nullptr;
    QRadioButton* optUpdateOpen = nullptr;
    QRadioButton* optUpdateRefresh = nullptr;
    QLineEdit* txtUpdateInterval = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtAttachmentAlertSize = nullptr;
    QLabel* Label6 = nullptr;
    QStatusBar* StatusBar = nullptr;

    // Copies the fields into the settings and writes the settings file.
    void SaveConnectionSettings();
    // The status texts and flags of one state of the transfer component,
    // during the connect probe and during a download or design update.
    void InetConnect(qint16 intState);
    void CheckInetState(qint16 intState);

    void chkDontLogin_Click();
    void cmdConnect_Click();
    void cmdWorkOffline_Click();
    void cmdCancel_Click();
    void optUpdate_Click();
    void Inet_StateChanged(int state);

signals:
    void tagChanged();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmConnect();
    ~frmConnect() override;
    void Form_Load();
    void toControls();
    void focusFirstEmptyBox();
    void fromControls();
    void refuse(const ConnectForm::Refusal& refusal);
    void setTag(const QString& tag);
    void makeButtonKeys();
    void buttonKeysFollowTab();

    ConnectForm m_form;
    bool m_unloading = false;
    // The access keys of the buttons while their tab is not shown.
    QList<QShortcut*> m_buttonKeys;
};
