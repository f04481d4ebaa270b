#pragma once

#include "core/Collection.h"
#include "model/report/clsProblemReport.h"
#include "ui/report/rules/ReportForm.h"

#include <optional>

class clsProjectConfiguration;

// The edited window turned back into a report for the save, and the rules
// the save applies first: closing on resolve or verify, and assignment at
// origination. They change the form taken from the window, never the window,
// so a save tried again applies them once more to what the user left.
namespace ReportCollect {

// The window's own collections, which the collected report carries on.
struct Items {
    const Collection<std::shared_ptr<clsCustomFieldSetting>>* Fields = nullptr;
    const Collection<std::shared_ptr<clsTransaction>>* Transactions = nullptr;
    const Collection<std::shared_ptr<clsAttachment>>* Attachments = nullptr;
    const Collection<std::shared_ptr<clsHyperlink>>* Hyperlinks = nullptr;
};

// Fills the report from the form: the standard fields as stored (names cut to
// 25 characters, the priority's first digit, the status by its language
// text, hours as typed numbers, the details without trailing line breaks,
// with TABs as blanks and without blanks at either end, ModDate now), then
// the custom fields and the items. Items are moved back by the blanks taken
// from the front as copies of the window's own; a hyperlink whose text the
// trim cut keeps the part that is left, so it stands on its own text (an
// attachment's name is its stored file's name, kept whole).
void CopyQxFromForm(const ReportForm& form, const clsProjectConfiguration& project, const Items& items,
                    clsProblemReport& report);
// Writes each active custom field's value from its control into the report's
// setting of that name, made when missing. A field whose slot holds another
// field keeps its value.
void CopyCustomFieldsFromForm(const ReportForm& form, const clsProjectConfiguration& project, clsProblemReport& report);

// A custom-field value that cannot be stored as its type asks: a date that
// cannot be read, such as one another program stored. Slot is the text slot
// of an active field, -1 for a field no longer active (its stored value).
struct UnreadableValue {
    QString Label;
    QString Value;
    qint16 Slot = -1;
};
// The first such value the report would carry: the active date fields as
// the form shows them, then the stored values of the others.
std::optional<UnreadableValue> FindUnreadableValue(const ReportForm& form, const clsProjectConfiguration& project,
                                                   const Collection<std::shared_ptr<clsCustomFieldSetting>>* fields);

// Whether saving a transaction closes the report as well.
enum class Closing { No, Ask, Now };
// Resolve closes when reports close at resolution; Verify when the setting is
// at most closing at verification (no setting, resolution or verification);
// Ask when the project wants the question.
Closing ClosingOnSave(qint16 whenToClose, qint16 promptBeforeClose, qint16 mode);
// The closing itself: the status Closed and the Close template at the end of
// the details.
void ApplyClosing(ReportForm& form, const clsProjectConfiguration& project);

// Whether a new report with a resolver is saved as Assigned: when assignment
// is allowed at origination and either a verifier is named or reports close
// at resolution.
bool AssignsAtOrigination(qint16 whenToAssign, qint16 whenToClose, qint16 mode, const QString& resolver,
                          const QString& verifier);
void ApplyAssignment(ReportForm& form);

} // namespace ReportCollect
