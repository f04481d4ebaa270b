#pragma once

#include <QDialog>
#include <QStringList>

class ListBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits, deletes and reorders a saved list (queries or views) and chooses or
// clears its start-up entry. Edits and deletions take effect at once; the
// order and the start-up choice when the dialog is closed, which is its only
// way out (Enter and Esc both close). The manage queries and manage views
// dialogs are this dialog with their own names, texts and saved list.
class ManageListDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdClose_Click();

    // The start-up entry chosen in the dialog; empty for none.
    QString StartupChoice() const { return m_startup; }

protected:
    struct Names {
        const char* form;
        const char* list;
        const char* setStartup;
        const char* clearStartup;
        const char* startupBox;
    };

    // firstText and the seven after it are the caption and the texts of Edit,
    // Delete, Up, Down, Set start-up, Clear start-up and the start-up label.
    ManageListDialog(QWidget* parent, const Names& names, qint32 firstText);

    // Fills the dialog from the saved list; called once the dialog is whole.
    void Form_Load();

    virtual QStringList SavedNames() const = 0;
    // The saved start-up entry the dialog starts with; empty for none.
    virtual QString SavedStartup() const = 0;
    // Opens the builder on the selected entry.
    virtual void Edit() = 0;
    // False when the user keeps the entry.
    virtual bool ConfirmDelete(const QString& name);
    // Takes the entry out of the saved list; returns the path of its file.
    virtual QString RemoveSaved(const QString& name) = 0;
    // Takes over the order (the start-up entry first) and the start-up choice.
    virtual void CloseSaved(const QStringList& order, const QString& startup) = 0;

    void ListClick();
    void SetStartupClick();
    void ClearStartupClick();
    // After an edit that renamed the entry: the list and the start-up box follow.
    void Renamed(const QString& oldName, const QString& newName);
    QByteArray Tag(const QString& handler) const;

    void reject() override;

    ListBox* const m_list;
    QPushButton* const m_setStartup;
    QPushButton* const m_clearStartup;
    QLineEdit* const m_startupBox;

private:
    void setStartup(const QString& name);
    void move(int by);

    const qint32 m_firstText;
    QString m_startup;
};
