#pragma once

#include "model/system/clsUserPrivileges.h"
#include "ui/report/rules/ReportForm.h"

#include <functional>

class clsProjectConfiguration;
class clsStringList;

// The checks of an edited report before it is saved: the standard fields
// the action opened, the people named, and each custom-field slot. Each check
// tells the user itself (a warning, or a question whose No refuses), sends
// the focus to the field at fault and stops at the first failure. No widgets:
// the window reads itself into a ReportForm and moves the focus when asked.
class ReportValidation {
public:
    using Focus = std::function<void(ReportControl control, int slot)>;

    // mode: the transaction being saved (1 to 10).
    ReportValidation(const clsProjectConfiguration& project, qint16 mode, Focus focus);

    // True when the report may be saved. Refreshes the project's privilege
    // list into privileges on the way (the server's copy while connected).
    bool DataIsValid(const ReportForm& form, UserPrivilegesList& privileges);

    // One text-or-choice slot (0 to 15). A slot naming a field the project
    // no longer has (deleted since the window was laid out) passes: its value
    // is not saved, which DataIsValid asks the user about first.
    bool CustomFieldDataIsValid(const ReportForm& form, int slot);

private:
    bool checkPerson(const ReportForm::Box& box, ReportControl control, const UserPrivilegesList& privileges);
    bool checkInList(const QString& entered, const clsStringList& list, const QString& label, int slot);
    void focus(ReportControl control, int slot = -1) const;

    const clsProjectConfiguration& m_project;
    qint16 m_mode;
    Focus m_focus;
};
