#pragma once

#include "ui/query/ManageListDialog.h"

// Edits, deletes and reorders the saved views and chooses or clears the
// start-up view; the View menus are rebuilt when the dialog is closed.
class frmManageViews : public ManageListDialog {
    Q_OBJECT
public:
    explicit frmManageViews(QWidget* parent = nullptr);

    ListBox* const lstViews = m_list;
    QPushButton* const cmdSetStartupView = m_setStartup;
    QPushButton* const Command1 = m_clearStartup; // clear start-up view
    QLineEdit* const txtStartupView = m_startupBox;

    // Opens the dialog modally over a list window, as the Manage Views command does.
    static void ShowManageViews(QWidget* over);

    void EditView();
    void lstViews_Click() { ListClick(); }
    void cmdSetStartupView_Click() { SetStartupClick(); }
    void Command1_Click() { ClearStartupClick(); }

protected:
    QStringList SavedNames() const override;
    QString SavedStartup() const override;
    void Edit() override { EditView(); }
    // Saved queries that show their results with the view ask first.
    bool ConfirmDelete(const QString& name) override;
    QString RemoveSaved(const QString& name) override;
    void CloseSaved(const QStringList& order, const QString& startup) override;
};
