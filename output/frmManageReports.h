#pragma once

#include <QDialog>

#include <memory>

class ListBox;
class QLabel;
class QPushButton;
class clsProjectConfiguration;

// The custom report list: adds reports (uploading their files at once),
// deletes and reorders them. Close writes "reports.cfg", replaces the
// server's copy when the list changed and rebuilds every Reports menu; it is
// the only way out. The caller holds the server lock of "reports.cfg".
class frmManageReports : public QDialog {
    Q_OBJECT
public:
    explicit frmManageReports(QWidget* parent = nullptr);

    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration;

    QLabel* Label1 = nullptr;
    ListBox* lstReportFiles = nullptr;
    // Below the list while it holds more reports than the menu shows.
    QLabel* lblMenuLimit = nullptr;
    QPushButton* cmdAddRpt = nullptr;
    QPushButton* cmdDeleteRpt = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdClose = nullptr;

    // Called by the add report dialog: uploads the report file and, once the
    // server holds it whole, appends the name and rebuilds the report list.
    // Errors are shown here, and the name is then not listed.
    void UpdatelstReportFiles(const QString& reportName);
    // Makes the list box's entries, in order, the shared report list.
    void UpdateReportListCollection();

    void Form_Load();
    void lstReportFiles_Click();
    void cmdAddRpt_Click();
    void cmdDeleteRpt_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdClose_Click();

    bool Changed() const { return mblnChanged; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void move(int by);
    // The server kept another computer's file of the report's name in place
    // of the one sent: the user is told, and the file sent is kept apart.
    void tellKeptOnServer(const QString& reportName, const QString& file);
    // The note below the list shown exactly while the menu cannot show every report.
    void showMenuLimit();

    bool mblnChanged = false;
    bool m_closing = false;
};
