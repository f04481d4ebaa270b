#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The connection dialog's entries and rules without its widgets: what the
// fields start with, the checks of Connect and Work Offline, what Connect
// stores, and the status texts of the transfer component's states. The
// window (frmConnect) copies its controls into an instance and back.
class ConnectForm {
public:
    // The controls.
    QString txtVantrelAsp;
    bool chkDontLogin = false;
    QString txtUserName;
    QString txtLoginName;
    QString txtPassword;
    bool chkRememberPassword = false;
    bool optUpdateActive = true;
    bool optUpdateOpen = false;
    bool optUpdateRefresh = false;
    QString txtUpdateInterval;
    QString txtAttachmentAlertSize;

    // The result: "" while the user decides, "Connect", "Work Offline", or
    // "Cancel" when the dialog was closed with Cancel.
    QString Tag;
    // Whether the idle timer runs after the last Connect.
    bool TimerEnabled = false;

    // A refused entry: the message to show with its placeholders (title
    // 4520, information icon) and the control to put the focus in.
    struct Refusal {
        qint32 message = 0;
        QString control;
        QStringList pairs;
    };
    // The captions of the address, user name and login name boxes.
    static constexpr qint32 AddressCaption = 9801;
    static constexpr qint32 UserNameCaption = 9831;
    static constexpr qint32 LoginNameCaption = 6402;

    // Fills the fields from the settings.
    void FillFromSettings();
    // The interval box is enabled unless "OpenRefresh" is chosen.
    bool UpdateIntervalEnabled() const { return !optUpdateRefresh; }
    // The login boxes are enabled unless connecting without login.
    bool LoginEnabled() const { return !chkDontLogin; }

    // Connect: the first refused entry, or nothing after storing the
    // settings, deciding the timer and setting the Tag. A line break in the
    // address, the user name or the login name is refused: each is one line
    // of the settings file.
    std::optional<Refusal> Connect();
    // Work Offline: refuses an empty user name, else sets the Tag and the
    // state "Offline"; stores nothing.
    std::optional<Refusal> WorkOffline();
    // Copies the fields into the settings and writes the settings file.
    void SaveConnectionSettings();

    // The update option the selected button stands for.
    QString UpdateOption() const;
    // The leading number of a text rounded half to even (0 without one);
    // error 6 outside the 32-bit range.
    static qint32 WholeNumber(const QString& text);
    // Whether the address asks for HTTPS.
    static bool UsesHttps(const QString& address);

    // Status texts for one state of the transfer component: during the
    // connect probe, and during a chunk download or design update. The
    // empty text means that nothing is shown.
    static QString InetConnectText(qint16 state, const QString& url);
    static QString CheckInetStateText(qint16 state);
    // Shows the text of the state on the status line and sets the flags.
    static void InetConnect(qint16 state, const QString& url);
    static void CheckInetState(qint16 state);
};
