/*
 * Lists user names and hands the selected ones to an AddUsersModel. The button and a double click
 * both go through addSelected, which copies the selection into the model, runs one of two model
 * methods, fills the list again and emits UsersAdded. The model is held by reference and has to
 * outlive the dialog.
 */
#include "ui/admin/frmAddUsersToProject.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/gui/FONTS.h"
#include "core/gui/ListBox.h"
#include "ui/admin/rules/ProjectUsersModel.h"

#include <QGridLayout>
#include <QPushButton>

frmAddUsersToProject::frmAddUsersToProject(AddUsersModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_model(model)
{
    setObjectName(QStringLiteral("frmAddUsersToProject"));
    lstUsers = new ListBox(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    lstUsers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstUsers->setMinimumSize(220, 200);
    cmdAddUser = new QPushButton(this);
    cmdAddUser->setObjectName(QStringLiteral("cmdAddUser"));
    cmdAddUser->setDefault(true);
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Otherwise Close would become the default button while it has the focus, and Enter would
    // close the dialog instead of adding.
    cmdClose->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lstUsers, 0, 0, 3, 1);
    layout->addWidget(cmdAddUser, 0, 1);
    layout->addWidget(cmdClose, 1, 1);
    layout->setRowStretch(2, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cmdAddUser, &QPushButton::clicked, this, &frmAddUsersToProject::cmdAddUser_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstUsers, &QListWidget::itemDoubleClicked, this, [this] { addSelected(false); });

    ErrorLog::EndOfChain("frmAddUsersToProject:Form_Load ", [&] {
        FONTS::SetFonts(this);
        setWindowTitle(Local::ResolveLocString(3400));
        cmdAddUser->setText(Local::ResolveLocString(3301));
        cmdClose->setText(Local::ResolveLocString(10603));
    });
    showModel();
}

// Row i of the list is entry i of the model's list; addSelected relies on that when it copies the
// selection.
void frmAddUsersToProject::showModel()
{
    lstUsers->clear();
    for (const QString& name : m_model.lstUsers)
        lstUsers->addItem(name);
    lstUsers->setCurrentRow(-1);
}

void frmAddUsersToProject::cmdAddUser_Click()
{
    addSelected(true);
}

void frmAddUsersToProject::addSelected(bool onlyWithCurrentItem)
{
    ErrorLog::EndOfChain("frmAddUsersToProject:cmdAddUser_Click ", [&] {
        // The loop ends with the shorter of the two, so neither is read past its end.
        for (int i = 0; i < lstUsers->count() && i < m_model.Selected.size(); ++i)
            m_model.Selected[i] = lstUsers->item(i)->isSelected();
        // The current row can be one the user has just deselected, so it counts only while
        // something is selected; with nothing selected the model gets -1.
        m_model.ListIndex = lstUsers->selectedItems().isEmpty() ? -1 : lstUsers->currentRow();
        if (onlyWithCurrentItem)
            m_model.cmdAddUser_Click();
        else
            m_model.lstUsers_DblClick();
    });
    // The model's method may have changed the list, so it is filled again before the signal; that
    // also drops the old selection.
    showModel();
    emit UsersAdded();
}
