#pragma once

#include "model/system/clsProjectItem.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The target projects of the copy picker: display name and subdirectory.
class CopyProjectsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<clsProjectItem> rows);
    const QList<clsProjectItem>& rows() const { return m_rows; }
    void setHeaders(const QString& name, const QString& subdir);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<clsProjectItem> m_rows;
    QString m_headers[2];
};

// The copy picker: the project to copy reports into and the text the server
// puts in front of each copy. Modal; the result is Tag ("OK" or "Cancel")
// with ProjectName and ProjectSubdir (both empty when no row was chosen); the
// caller reads the text from txtCopyTemplate. Grid rows are counted as the
// grid shows them: row 0 the header, rows 1 on the projects.
class frmCopyProblems : public QDialog {
    Q_OBJECT
public:
    explicit frmCopyProblems(QWidget* parent = nullptr);

    QString Tag;
    QString ProjectName;
    QString ProjectSubdir;

    QLabel* lblTextPrepended = nullptr;
    QLineEdit* txtCopyTemplate = nullptr;
    QLabel* lblSelectCopy = nullptr;
    QTableView* VSFlexGridProjects = nullptr;
    QLabel* lblNotes = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblNumber = nullptr;
    QLabel* lblProject = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblUser = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    const CopyProjectsModel& Projects() const { return m_projects; }
    // The grid's current row (0 for none) and making a row current.
    int Row() const;
    void SetRow(int row);

    void cmdOK_Click();
    void cmdCancel_Click();
    void VSFlexGridProjects_Click();
    void VSFlexGridProjects_DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Form_Load();
    void SelectProject();

    CopyProjectsModel m_projects;
};
