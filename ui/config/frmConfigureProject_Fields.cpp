// The custom fields tab of the project configuration dialog.
#include "ui/config/frmConfigureProject.h"

#include "core/ErrorLog.h"
#include "core/Local.h"
#include "core/UserPrompt.h"
#include "core/VanError.h"
#include "core/gui/FormUtil.h"
#include "model/config/clsProjectConfiguration.h"
#include "ui/config/rules/CustomFieldGridModel.h"
#include "ui/config/rules/CustomFieldsTab.h"
#include "ui/config/frmFields.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

namespace {

QString T(qint32 number)
{
    return Local::ResolveLocString(number);
}

// Shows refusals and also the checkbox-only notice of an add, so showing it does not itself stop
// anything; the caller decides whether to return. Only the message text takes the substitution
// pairs, the title is resolved by number alone.
void warn(const CustomFieldsTab::Refusal& r)
{
    UserPrompt::current().msgBox(Local::ResolveLocString(r.Text, r.Pairs), Vb::vbExclamation, T(r.Title));
}

} // namespace

// Rebuilds the whole grid from the working copy and leaves no row selected. Callers that want a
// row kept must select it again afterwards, and must set the Deactivate and Reactivate buttons
// themselves.
void frmConfigureProject::UpdateCustomFieldTab()
{
    withErrorTag("frmConfigureProject:UpdateCustomFieldTab ", [&] {
        QStringList headers;
        for (int c = 0; c < CustomFieldsTab::ColumnCount; ++c)
            headers << CustomFieldsTab::HeaderText(c);
        m_fields->setHeaders(headers);
        m_fields->setRows(CustomFieldsTab::Rows(*ProjectConfiguration));
        // The column is hidden in the view only; it stays in the model, so the column numbers used
        // with the model's text lookups do not shift.
        lstCustomFields->setColumnHidden(CustomFieldsTab::ColSort, true);
        lstCustomFields->clearSelection();
        // Clearing the selection leaves the view's current index in place, so it is reset
        // separately.
        lstCustomFields->setCurrentIndex({});
        UTIL::SetGridFont(lstCustomFields, false);
        // Measured after the grid font call so that the row height fits the font then in force; a
        // font height of 15 gives rows of 21 pixels.
        lstCustomFields->verticalHeader()->setDefaultSectionSize(lstCustomFields->fontMetrics().height() + 6);
        lstCustomFields->resizeColumnsToContents();
    });
}

// An empty result means that no row is selected. Callers test for it before looking the name up in
// the configuration.
QString frmConfigureProject::selectedFieldName() const
{
    const QModelIndexList rows = lstCustomFields->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    return m_fields->text(rows.first().row(), CustomFieldsTab::ColName);
}

// Selects the field's row and enables only the button that would change its state. If the name is
// not in the grid, the selection stays as it is and both buttons are enabled.
void frmConfigureProject::ReselectItemInFieldList(const QString& fieldName)
{
    const int row = m_fields->rowOfName(fieldName);
    if (row < 0) {
        cmdDeactivateField->setEnabled(true);
        cmdReactivateField->setEnabled(true);
    } else {
        lstCustomFields->selectRow(row);
        // The state is read from the grid's displayed text, not from the configuration, so the
        // grid must be up to date before this runs.
        const bool deactivated = m_fields->text(row, CustomFieldsTab::ColState) == CustomFieldsTab::StateText(false);
        cmdDeactivateField->setEnabled(!deactivated);
        cmdReactivateField->setEnabled(deactivated);
    }
    UTIL::SetGridFont(lstCustomFields, false);
}

// After a change that leaves no row selected.
void frmConfigureProject::fieldListChanged()
{
    mblnCustomFieldsChanged = true;
    UpdateCustomFieldTab();
    // With no row selected there is no state to go by, so both buttons are enabled; their handlers
    // prompt when nothing is selected.
    cmdDeactivateField->setEnabled(true);
    cmdReactivateField->setEnabled(true);
}

void frmConfigureProject::lstCustomFields_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:lstCustomFields_Click ", [&] {
        const QString name = selectedFieldName();
        if (!name.isEmpty())
            ReselectItemInFieldList(name);
    });
}

void frmConfigureProject::cmdAddField_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:cmdAddField ", [&] {
        const CustomFieldsTab::AddCheck check = CustomFieldsTab::CheckAdd(*ProjectConfiguration);
        if (check.Refused) {
            warn(*check.Refused);
            return;
        }
        // Unlike a refusal, this lets the add go on, with the dialog told to offer only the
        // checkbox type.
        if (check.CheckboxOnlyWarning)
            warn(*check.CheckboxOnlyWarning);
        frmFields dialog(ProjectConfiguration, this);
        dialog.FieldEditOperation = QStringLiteral("Add");
        dialog.mudtCustomField = std::make_shared<clsCustomFieldDefinition>();
        if (check.CheckboxOnlyWarning)
            dialog.OfferOnlyCheckbox();
        // Uses the same form as m_deletedFieldNames, each name followed by a semicolon: fields A
        // and B give "A;B;".
        QString used;
        for (const auto& field : ProjectConfiguration->CustomFields)
            used += field->Name + u';';
        dialog.UsedFieldNames = used;
        dialog.DeletedFieldNames = m_deletedFieldNames;
        dialog.exec();
        // The dialog's Tag, not the result of exec, tells whether the new definition is kept.
        if (dialog.Tag != u"OK")
            return;
        // The name is read after the dialog has closed and becomes the key by which the other
        // handlers find the field.
        ProjectConfiguration->CustomFields.Add(dialog.mudtCustomField, dialog.mudtCustomField->Name);
        fieldListChanged();
    });
}

// Rebuilds the grid however the dialog was closed, so the selection is lost and modifySelected
// restores it.
void frmConfigureProject::ModifyField(clsCustomFieldDefinition& field)
{
    withErrorTag("frmConfigureProject:ModifyField ", [&] {
        frmFields dialog(ProjectConfiguration, this);
        dialog.setWindowTitle(T(3607));
        dialog.FieldEditOperation = QStringLiteral("Modify");
        dialog.CopyFieldToForm(ProjectConfiguration->CustomFields.Item(field.Name));
        dialog.exec();
        UpdateCustomFieldTab();
    });
}

// Serves the Modify button and the double-click. Without a selection only the button prompts;
// after the edit only the double-click also sets the Deactivate and Reactivate buttons.
void frmConfigureProject::modifySelected(bool fromDoubleClick)
{
    const QString name = selectedFieldName();
    if (name.isEmpty()) {
        if (!fromDoubleClick)
            UserPrompt::current().msgBox(T(3598), Vb::vbExclamation, T(3587));
        return;
    }
    clsCustomFieldDefinition& field = *ProjectConfiguration->CustomFields.Item(name);
    // Copied before the dialog opens, because the reference is read again afterwards for
    // comparison. Going from 0 to 1 sets the changed flag; an equal value leaves the flag as it
    // was and does not clear it.
    const qint16 index = field.IndexForSorting;
    ModifyField(field);
    if (fromDoubleClick) {
        ReselectItemInFieldList(name);
    } else if (const int row = m_fields->rowOfName(name); row >= 0) {
        lstCustomFields->selectRow(row);
    }
    // Only a new or dropped index changes the database's design.
    if (field.IndexForSorting != index)
        mblnCustomFieldsChanged = true;
}

void frmConfigureProject::cmdModifyField_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:cmdModifyField_Click ", [&] { modifySelected(false); });
}

void frmConfigureProject::lstCustomFields_DblClick()
{
    ErrorLog::EndOfChain("frmConfigureProject:lstCustomFields_DblClick ", [&] { modifySelected(true); });
}

void frmConfigureProject::cmdDeactivateField_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:cmdDeactivateField_Click ", [&] {
        const QString name = selectedFieldName();
        if (name.isEmpty()) {
            UserPrompt::current().msgBox(T(3588), Vb::vbExclamation, T(3587));
            return;
        }
        // Taken before the call, since afterwards the field's state no longer tells whether it was
        // changed just now.
        const bool wasActive = ProjectConfiguration->CustomFields.Item(name)->Deactivated == 0;
        const CustomFieldsTab::Outcome outcome = CustomFieldsTab::Deactivate(*ProjectConfiguration, name);
        if (outcome.Refused) {
            warn(*outcome.Refused);
            return;
        }
        mblnCustomFieldsChanged = true;
        // A field that was already inactive keeps the grid and its selection untouched.
        if (wasActive)
            fieldListChanged();
    });
}

void frmConfigureProject::cmdReactivateField_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:cmdReactivateField_Click ", [&] {
        const QString name = selectedFieldName();
        if (name.isEmpty()) {
            UserPrompt::current().msgBox(T(3605), Vb::vbExclamation, T(3587));
            return;
        }
        const bool wasDeactivated = ProjectConfiguration->CustomFields.Item(name)->Deactivated != 0;
        const CustomFieldsTab::Outcome outcome = CustomFieldsTab::Reactivate(*ProjectConfiguration, name);
        if (outcome.Refused) {
            warn(*outcome.Refused);
            return;
        }
        mblnCustomFieldsChanged = true;
        if (!wasDeactivated)
            return;
        UpdateCustomFieldTab();
        // The rebuild dropped the selection, so the row is found again by name rather than by its
        // former position.
        if (const int row = m_fields->rowOfName(name); row >= 0)
            lstCustomFields->selectRow(row);
        cmdDeactivateField->setEnabled(true);
        cmdReactivateField->setEnabled(false);
    });
}

void frmConfigureProject::cmdDeleteField_Click()
{
    ErrorLog::EndOfChain("frmConfigureProject:cmdDeleteField_Click ", [&] {
        const QString name = selectedFieldName();
        if (name.isEmpty()) {
            UserPrompt::current().msgBox(T(3589), Vb::vbExclamation, T(3587));
            return;
        }
        // Checked before the question, so the user is never asked to confirm a deletion that would
        // then be refused.
        if (const auto refused = CustomFieldsTab::CheckDelete(*ProjectConfiguration, name)) {
            warn(*refused);
            return;
        }
        if (UserPrompt::current().msgBox(T(3591), Vb::vbYesNo + Vb::vbQuestion, T(3590)) != Vb::vbYes)
            return;
        CustomFieldsTab::Delete(*ProjectConfiguration, name);
        // Deleting Color appends "Color;". The list is handed to the field dialog on the next add.
        m_deletedFieldNames += name + u';';
        fieldListChanged();
    });
}
