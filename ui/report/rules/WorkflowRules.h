#pragma once

#include <QList>
#include <QString>

#include <array>

// The workflow's rules without widgets: which transaction may follow which
// status, what each of the ten actions sets, which standard fields it opens
// and where the focus goes, and the statuses Modify offers. The report window
// applies them to its controls; the list window asks the same transition
// table for its commands.
namespace WorkflowRules {

// ---- transitions

// Whether the transaction may follow a report of the status (status and
// transaction codes). Assign and Postpone from New, and with AllowWork 1 also
// Investigate and Resolve; Investigate, Resolve and Postpone from Assigned;
// Resolve and Postpone from Investigated; Verify and Fail from Resolved;
// Resolve from Failed; Close from Verified; Assign from Postponed. Nothing
// from Closed or an unknown status; Originate, Modify and Append are not in
// the table.
bool TransitionAllowed(qint16 status, qint16 transaction, qint16 allowWork);

// The status a status box's text shows: the first of New, Assigned,
// Investigated, Resolved, Verified, Failed, Postponed, Closed whose language
// text equals it exactly; 0 for any other text, the empty one included.
qint16 StatusOfText(const QString& shownStatus);

// Whether the action in progress may follow the shown status: Modify always,
// the others by the transition table.
bool TransactionIsOk(qint16 mode, const QString& shownStatus, qint16 allowWork);

// ---- the ten actions

// The person field an action asks about and fills when blank.
enum class Person { None, Investigator, Resolver, Verifier };

struct Action {
    qint16 Code;
    const char* Procedure; // "Assign_QX" ...
    qint32 StatusText;     // language text of the status it sets; 0 none (Modify, Append, Originate)
    const char* ModeText;  // the status bar's "mode" panel in edit mode
    const char* Tag;       // put before the source of an error it raises again
    Person Asks;           // the confirmation when that field is not the user
    qint32 PromptText;     // and its texts
    qint32 TitleText;
};
// The action of a transaction code 1 to 10; raises 5 for any other code.
const Action& ActionOf(qint16 code);

// ---- fields

// The standard fields an action opens; every other one stays disabled.
struct Fields {
    bool Title = false;
    bool Originator = false;
    bool Priority = false;
    bool Status = false;
    bool Investigator = false;
    bool Resolver = false;
    bool Verifier = false;
    std::array<bool, 6> Hours{}; // estimated I, R, V, actual I, R, V
    bool operator==(const Fields&) const = default;
};

// What an action's fields depend on besides its code.
struct Project {
    qint16 WhenToAssign = 1;
    qint16 WhenToClose = 8;
    qint16 AllowStatusModification = 0;
};

// The fields that Originate and Assign to Append open (Modify: see below).
// assignPrivilege: the user holds Assign in the project.
Fields OpenedFields(qint16 code, const Project& project, bool assignPrivilege);

// The control that takes the focus after edit mode is entered.
enum class Focus { None, Title, Investigator, ActualInvestigation, ActualResolution, ActualVerification, DetailsEnd };
Focus FocusOf(qint16 code);

// The status Originate gives a new report: Assigned when assignment is
// required at origination, else New (status codes).
qint16 OriginateStatus(qint16 whenToAssign);

// Whether Assign fills a blank verifier with the originator: not when
// reports close at resolution.
bool AssignFillsVerifier(qint16 whenToClose);

// ---- Modify

// The user's privileges that decide Modify's status list.
struct Privileges {
    bool Originate = false;
    bool Assign = false;
    bool Postpone = false;
    bool Investigate = false;
    bool Resolve = false;
    bool Verify = false;
    bool Fail = false;
};

struct ModifyPlan {
    Fields Open;
    // False when the shown status is New: the list stays as it was shown.
    bool RebuildStatusList = false;
    // The rebuilt list, as language texts of the statuses, in order.
    QList<qint32> StatusTexts;
};
// shownStatus: the status code of the shown text (StatusOfText; 0 for any
// other text, which offers every step).
ModifyPlan ModifyStatusList(qint16 shownStatus, const Project& project, const Privileges& privileges);

} // namespace WorkflowRules
