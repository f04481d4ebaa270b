#pragma once

#include "ui/query/ManageListDialog.h"

// Edits, deletes and reorders the saved queries and chooses the start-up
// query.
class frmManageQueries : public ManageListDialog {
    Q_OBJECT
public:
    explicit frmManageQueries(QWidget* parent = nullptr);

    ListBox* const lstQueries = m_list;
    QPushButton* const cmdSetStartupQuery = m_setStartup;
    QPushButton* const cmdClearStartupQuery = m_clearStartup;
    QLineEdit* const txtStartupQuery = m_startupBox;

    // Opens the dialog modally over a list window, as the Manage Queries command does.
    static void ShowManageQueries(QWidget* over);

    void EditQuery();
    void lstQueries_Click() { ListClick(); }
    void lstQueries_DblClick();
    void cmdSetStartupQuery_Click() { SetStartupClick(); }
    void cmdClearStartupQuery_Click() { ClearStartupClick(); }

protected:
    QStringList SavedNames() const override;
    QString SavedStartup() const override;
    void Edit() override { EditQuery(); }
    QString RemoveSaved(const QString& name) override;
    void CloseSaved(const QStringList& order, const QString& startup) override;
};
