#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The support window: the installation administrator's contact lines and
// links to the maker's support pages.
class frmSupport : public QDialog {
    Q_OBJECT
public:
    explicit frmSupport(QWidget* parent = nullptr);

    QLabel* Label6 = nullptr;
    QPlainTextEdit* txtAdminInfo = nullptr;
    QLabel* lblWWW = nullptr;
    QLabel* lblKnowledgeBase = nullptr;
    QPushButton* cmdClose = nullptr;

    static constexpr const char* SupportPage = "https://www.vantrel.example/support";
    static constexpr const char* KnowledgeBase = "https://www.vantrel.example/kb";

    // The text of the contact box from the system configuration's lines.
    static QString AdminInfoText();

    // Shown modally, centred over the window (on the screen without one).
    static void ShowSupport(QWidget* over);
    // Makes this the program's support window for the error window and start-up.
    static void installForProgram();

private:
    void Form_Load();
};
