#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks whether something new from a builder goes into its menu, under which
// name, and whether it becomes the start-up choice. Yes saves it; No (also
// Enter and Esc) leaves it unsaved. It closes itself; the caller reads nothing
// back. The save query and save view dialogs are this dialog with their own
// names, texts and saved list.
class SaveToListDialog : public QDialog {
    Q_OBJECT
public:
    // As many as the menu has entries for.
    static constexpr int MaxSaved = 30;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdYes = nullptr;
    QPushButton* cmdNo = nullptr;

    void cmdYes_Click();
    void cmdNo_Click();

protected:
    // The dialog's language texts.
    struct Texts {
        int caption;
        int nameLabel;
        int startupBox;
        int question;
        int listFull; // takes "$MaxNum"
        int title;
        int emptyName;
        int nameTaken;
    };
    struct Names {
        const char* form;
        const char* nameBox;
        const char* startupBox;
    };

    SaveToListDialog(QWidget* parent, const Names& names, const Texts& texts);

    virtual int SavedCount() const = 0;
    virtual bool SavedExists(const QString& name) const = 0;
    // Why the entry cannot be saved under the name, told to the user; empty
    // when it can. The dialog then stays open with what was typed.
    virtual QString SaveRefusal(const QString& name) const = 0;
    // Names the new entry and adds it to the saved list, first when it
    // becomes the start-up choice. False, after the error is shown, when its
    // file could not be written: nothing is saved and the dialog stays open.
    virtual bool Save(const QString& name, bool startup) = 0;

    void showEvent(QShowEvent* event) override;
    void reject() override;

    QLineEdit* const m_nameBox;
    QCheckBox* const m_startupBox;

private:
    void Form_Load();
    QByteArray Tag(const char* handler) const;

    const Texts m_texts;
};
