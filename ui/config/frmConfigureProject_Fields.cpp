// The custom fields tab of the project configuration dialog.
#include "ui/config/frmConfigureProject.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "ui/config/CustomFieldGridModel.h"
#include "ui/config/CustomFieldsTab.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

bool frmConfigureProject::FieldCommandsBuilt()
{
    // The field commands come with the field dialog.
    return false;
}

void frmConfigureProject::UpdateCustomFieldTab()
{
    withErrorTag("frmConfigureProject:UpdateCustomFieldTab ", [&] {
        m_fields->setHeaders({CustomFieldsTab::HeaderText(0), CustomFieldsTab::HeaderText(1),
                              CustomFieldsTab::HeaderText(2), CustomFieldsTab::HeaderText(3),
                              CustomFieldsTab::HeaderText(4)});
        m_fields->setRows(CustomFieldsTab::Rows(*ProjectConfiguration));
        lstCustomFields->setColumnHidden(CustomFieldsTab::ColSort, true);
        lstCustomFields->clearSelection();
        lstCustomFields->setCurrentIndex({});
        UTIL::SetGridFont(lstCustomFields, false);
        lstCustomFields->verticalHeader()->setDefaultSectionSize(lstCustomFields->fontMetrics().height() + 6);
        lstCustomFields->resizeColumnsToContents();
    });
}

QString frmConfigureProject::selectedFieldName() const
{
    const QModelIndexList rows = lstCustomFields->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    return m_fields->text(rows.first().row(), CustomFieldsTab::ColName);
}

void frmConfigureProject::ReselectItemInFieldList(const QString& fieldName)
{
    const int row = m_fields->rowOfName(fieldName);
    if (row < 0) {
        cmdDeactivateField->setEnabled(true);
        cmdReactivateField->setEnabled(true);
    } else {
        lstCustomFields->selectRow(row);
        const bool deactivated =
            m_fields->text(row, CustomFieldsTab::ColState) == CustomFieldsTab::StateText(false);
        cmdDeactivateField->setEnabled(!deactivated && FieldCommandsBuilt());
        cmdReactivateField->setEnabled(deactivated && FieldCommandsBuilt());
    }
    UTIL::SetGridFont(lstCustomFields, false);
}

void frmConfigureProject::lstCustomFields_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:lstCustomFields_Click ", [&] {
        const QString name = selectedFieldName();
        if (!name.isEmpty())
            ReselectItemInFieldList(name);
    });
}

void frmConfigureProject::lstCustomFields_DblClick() {}
void frmConfigureProject::ModifyField(clsCustomFieldDefinition&) {}
void frmConfigureProject::cmdAddField_Click() {}
void frmConfigureProject::cmdModifyField_Click() {}
void frmConfigureProject::cmdDeactivateField_Click() {}
void frmConfigureProject::cmdReactivateField_Click() {}
void frmConfigureProject::cmdDeleteField_Click() {}
