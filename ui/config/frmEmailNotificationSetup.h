/*
 * Declares a dialog whose widgets are plain pointers, set in the constructor and owned by Qt's
 * parent tree, so they must not be deleted by hand.
 */
#pragma once

#include <QDialog>

#include <array>

class ComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Shows the e-mail notification settings of the system configuration. It
// changes nothing: OK and Install tell the user so and close it.
class frmEmailNotificationSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmEmailNotificationSetup(QWidget* parent = nullptr);

    // Run by the constructor once the widgets exist.
    void Form_Load();
    void SetEmailComputerMessage();
    void optEmailSystem_Click(int index);
    void cmdOK_Click();
    void cmdInstallEmailNotifier_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

    QGroupBox* fraEmailSystem = nullptr;
    // Indexed by the number of the e-mail system, the same number optEmailSystem_Click and
    // applyOption take.
    std::array<QRadioButton*, 3> optEmailSystem{};
    QLabel* lblProfile = nullptr;
    ComboBox* cmbEmailProfile = nullptr;
    QLabel* lblHost = nullptr;
    QLineEdit* txtHost = nullptr;
    QLabel* lblFromAddress = nullptr;
    QLineEdit* txtFromAddress = nullptr;
    QLabel* lblLogon = nullptr;
    QLineEdit* txtLogon = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtEmailPassword = nullptr;
    QCheckBox* chkReadEmail = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdInstallEmailNotifier = nullptr;
    QLabel* lblEmailComputer = nullptr;

private:
    // Shared by Form_Load and the click handler. It overwrites the boxes with stored values and
    // sets which of them are enabled.
    void applyOption(int index);
};
