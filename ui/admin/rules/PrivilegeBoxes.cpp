/*
 * Ties twelve check boxes to their caption, grid position, letter place and privilege field in one
 * table, which the load and store loops walk. A dialog first ticks the boxes from a privilege
 * string, asks ConfirmOk, then copies the boxes into the fields.
 */
#include "ui/admin/rules/PrivilegeBoxes.h"

#include "core/Local.h"
#include "core/UserPrompt.h"

// The places are not consecutive: they jump from 8 to 11, so a place cannot be derived from the
// entry's index or from column and row.
const PrivilegeBoxes::Box PrivilegeBoxes::Boxes[12] = {
    {"chkOriginate", 4211, 0, 0, 1, &PrivilegeBoxes::chkOriginate, &PrivilegeFields::OriginatePrivilege},
    {"chkAssign", 3521, 0, 1, 2, &PrivilegeBoxes::chkAssign, &PrivilegeFields::AssignPrivilege},
    {"chkPostpone", 3522, 0, 2, 3, &PrivilegeBoxes::chkPostpone, &PrivilegeFields::PostponePrivilege},
    {"chkInvestigate", 3523, 0, 3, 4, &PrivilegeBoxes::chkInvestigate, &PrivilegeFields::InvestigatePrivilege},
    {"chkResolve", 3524, 1, 0, 5, &PrivilegeBoxes::chkResolve, &PrivilegeFields::ResolvePrivilege},
    {"chkVerify", 3525, 1, 1, 6, &PrivilegeBoxes::chkVerify, &PrivilegeFields::VerifyPrivilege},
    {"chkFail", 3526, 1, 2, 7, &PrivilegeBoxes::chkFail, &PrivilegeFields::FailPrivilege},
    {"chkClose", 3113, 1, 3, 8, &PrivilegeBoxes::chkClose, &PrivilegeFields::ClosePrivilege},
    {"chkAppend", 3614, 2, 0, 11, &PrivilegeBoxes::chkAppend, &PrivilegeFields::AppendPrivilege},
    {"chkModify", 3527, 2, 1, 12, &PrivilegeBoxes::chkModify, &PrivilegeFields::ModifyPrivilege},
    {"chkDelete", 4213, 2, 2, 13, &PrivilegeBoxes::chkDelete, &PrivilegeFields::DeletePrivilege},
    {"chkSetup", 5325, 2, 3, 14, &PrivilegeBoxes::chkSetup, &PrivilegeFields::SetupPrivilege},
};

void PrivilegeBoxes::CheckPrivilegeBoxes(const QString& privilegeString)
{
    const QString letters = QString::fromLatin1(PrivilegeString::AllPrivileges);
    for (const Box& box : Boxes) {
        // Places count from 1, string positions from 0: Append at place 11 is tested at index 10.
        // A string of 8 characters therefore leaves the last four boxes as they are.
        const int at = box.Place - 1;
        if (at < privilegeString.size() && privilegeString[at] == letters[at])
            this->*box.Ticked = true;
    }
}

void PrivilegeBoxes::CopyTo(PrivilegeFields& fields) const
{
    for (const Box& box : Boxes)
        fields.*box.Privilege = this->*box.Ticked;
}

bool PrivilegeBoxes::ConfirmOk(const QString& caption) const
{
    UserPrompt& prompt = UserPrompt::current();
    // Asks only when the two differ; both ticked or both empty pass. A No here ends the check
    // before the Delete question.
    if (chkVerify != chkFail &&
        prompt.msgBox(Local::ResolveLocString(5703), Vb::vbYesNo, caption) != Vb::vbYes)
        return false;
    if (chkDelete && prompt.msgBox(Local::ResolveLocString(5704), Vb::vbYesNo + Vb::vbQuestion,
                                   Local::ResolveLocString(5543)) != Vb::vbYes)
        return false;
    return true;
}
