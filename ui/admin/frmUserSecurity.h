#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;

// The login-name security option: whether each user name may be used only
// from the login name stored with it.
class frmUserSecurity : public QDialog {
    Q_OBJECT
public:
    explicit frmUserSecurity(QWidget* parent = nullptr);

    QRadioButton* optCheckLoginName = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* optDontCheckLoginName = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Shown modally over the window with the option given; the option chosen,
    // or nothing on Cancel.
    static std::optional<bool> Ask(bool checkLoginName, QWidget* over);
};
