#pragma once

#include <QDialog>

class ComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The folder chooser: a folder tree, a list of places to start from (the file
// system's root and the home folder) and the path as text. The folder passes
// in and out through RunState().gstrSelectedPath; OK takes the text as typed, Cancel
// leaves it alone.
class frmPath : public QDialog {
    Q_OBJECT
public:
    explicit frmPath(QWidget* parent = nullptr);

    QLabel* lblDir;
    QLineEdit* txtPath;
    QTreeView* Dir1;
    ComboBox* Drive1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QString Tag; // "OK" or "Cancel"

    // The folder the tree shows as chosen.
    QString Dir1Path() const;
    // Moves the tree to a folder; false (and no move) when it is no folder.
    bool setDir1Path(const QString& path);
    // The place ("drive") a folder lies in.
    static QString PlaceOf(const QString& path);
    // Chooses a place as the user would, running its change handler.
    void chooseDrive(const QString& place);

    void done(int result) override;

private:
    void Form_Load();
    void Dir1_Change();
    void Drive1_Change();
    void cmdOK_Click();

    QFileSystemModel* m_folders;
    QString m_dir1Path;
    QString m_startFolder;
    QString m_lastGoodDrive;
    bool m_quiet = false;
};
