#pragma once

#include <QDialog>
#include <QPointer>

class ListBox;
class QLabel;
class QPushButton;
class frmManageReports;

// Offers the report files (".rpt") of the cache folder and adds the chosen
// one to the Manage Reports dialog's list, which uploads it at once.
class frmAddReport : public QDialog {
    Q_OBJECT
public:
    explicit frmAddReport(frmManageReports* manager, QWidget* parent = nullptr);

    QLabel* lblReportFiles = nullptr;
    ListBox* lstReportFiles = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    void Form_Load();
    void cmdAdd_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void lstReportFiles_DblClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AddSelectedReport();
    // Closing by other means than Add and Cancel asks first.
    bool mayClose();

    QPointer<frmManageReports> m_manager;
    bool mblnHandled = false;
    bool m_closing = false;
};
