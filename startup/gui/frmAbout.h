#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: the client's version and, when the server answers at
// once, its component's version.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblVantrel = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblLegal = nullptr;
    QLabel* lblWarning = nullptr;
    QPushButton* cmdWWW = nullptr;
    QPushButton* cmdEscape = nullptr;

    // The maker's web site.
    static constexpr const char* WebSite = "https://www.vantrel.example/";

    // The version line: text 3005 with the client's version, and the server
    // component's version when the reply is a version.
    static QString VersionLine(const QString& serverReply);

    // Shown modally over the given window, as the About command does.
    static void ShowAbout(QWidget* over);

private:
    void Form_Load();
    void cmdWWW_Click();
};
