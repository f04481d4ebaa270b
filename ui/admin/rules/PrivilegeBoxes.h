#pragma once

#include "model/system/PrivilegeString.h"

#include <QString>

// The twelve privilege check boxes that the user properties dialog and the
// project privilege editor show, in three columns of four, and the two
// questions their OK asks.
struct PrivilegeBoxes {
    bool chkOriginate = false;
    bool chkAssign = false;
    bool chkPostpone = false;
    bool chkInvestigate = false;
    bool chkResolve = false;
    bool chkVerify = false;
    bool chkFail = false;
    bool chkClose = false;
    bool chkAppend = false;
    bool chkModify = false;
    bool chkDelete = false;
    bool chkSetup = false;

    // One box: its control name, caption text, column and row (from 0), and
    // its place in a privilege string (from 1).
    struct Box {
        const char* Name;
        qint32 Caption;
        int Column;
        int Row;
        int Place;
        bool PrivilegeBoxes::*Ticked;
        bool PrivilegeFields::*Privilege;
    };
    static const Box Boxes[12];

    // Ticks the box of every privilege whose letter stands at its place in
    // the string (letter case counts); boxes are never cleared here.
    void CheckPrivilegeBoxes(const QString& privilegeString);
    // Each privilege held exactly when its box is ticked.
    void CopyTo(PrivilegeFields& fields) const;

    // Verify without Fail, or the reverse, asks 5703 (titled with the
    // dialog's caption); a ticked Delete asks 5704. False when the user
    // answered No to either.
    bool ConfirmOk(const QString& caption) const;
};
