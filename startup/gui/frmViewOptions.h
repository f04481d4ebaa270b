#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The view options: the three fonts of the client, the list's column
// headers and toolbar, and which row is selected after a query. OK stores
// them, writes the settings file and applies them to every open main window.
class frmViewOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmViewOptions(QWidget* parent = nullptr);

    QGroupBox* fraFonts = nullptr;
    QLineEdit* txtProblemListFont = nullptr;
    QLineEdit* txtProblemListFontSize = nullptr;
    QPushButton* cmdProblemListFont = nullptr;
    QLineEdit* txtProblemDescriptionFont = nullptr;
    QLineEdit* txtProblemDescriptionFontSize = nullptr;
    QPushButton* cmdProblemDescriptionFont = nullptr;
    QLineEdit* txtFont = nullptr;
    QLineEdit* txtFontSize = nullptr;
    QPushButton* cmdFont = nullptr;
    QPushButton* cmdRecommendedFonts = nullptr;
    QPushButton* cmdVantrelFonts = nullptr;
    QCheckBox* chkShowColumnHeaders = nullptr;
    QCheckBox* chkShowToolbar = nullptr;
    QRadioButton* optSelectFirst = nullptr;
    QRadioButton* optSelectLast = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The font dialog's limits.
    static constexpr int SmallestSize = 8;
    static constexpr int LargestSize = 10;

    // The font dialog of a row: the name and size chosen, or nothing when cancelled.
    struct FontChoice {
        QString name;
        QString size;
    };
    using FontDialog = std::function<std::optional<FontChoice>(const QString& name, double size)>;
    // Tests put their own font dialog here; empty restores the real one.
    static void setFontDialog(FontDialog dialog);

    void cmdProblemListFont_Click();
    void cmdProblemDescriptionFont_Click();
    void cmdFont_Click();
    void cmdRecommendedFonts_Click();
    void cmdVantrelFonts_Click();
    void cmdOK_Click();

    // Shown modally over the active list window, as the View Options command does.
    static void ShowViewOptions(QWidget* over);

private:
    void Form_Load();
    void selectFont(QLineEdit* name, QLineEdit* size);
    void setRows(const QString (&names)[3], const QString (&sizes)[3]);
};
