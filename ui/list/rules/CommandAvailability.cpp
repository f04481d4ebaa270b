/*
 * Works out, from a snapshot of the list's state, the keys of the toolbar buttons and Edit menu
 * items that are to be on; the list window applies the answer to its widgets. Workflow actions are
 * put to WorkflowRules with the report's status and allowWork. Being offline takes them from the
 * buttons and the pop-up, but not from the menu.
 */
#include "ui/list/rules/CommandAvailability.h"

#include "model/StatusCodes.h"
#include "ui/report/rules/WorkflowRules.h"

namespace CommandAvailability {

namespace {

namespace T = TransactionCodes;

struct Workflow {
    const char* Key;
    qint16 Transaction;
};
constexpr Workflow Actions[] = {
    {"Assign", T::Assign},   {"Postpone", T::Postpone}, {"Investigate", T::Investigate}, {"Resolve", T::Resolve},
    {"Verify", T::Verify},   {"Fail", T::Fail},         {"Close", T::Close},
};

} // namespace

const QStringList& WorkflowKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const Workflow& a : Actions)
            k << QString::fromLatin1(a.Key);
        return k;
    }();
    return keys;
}

const QStringList& EditItemKeys()
{
    static const QStringList keys =
        WorkflowKeys() + QStringList{QStringLiteral("Append"), QStringLiteral("Modify"), QStringLiteral("Delete")};
    return keys;
}

QStringList WorkflowActions(qint32 status, qint16 allowWork)
{
    QStringList on;
    // Keeps the cast to qint16 in range: 40000 would otherwise become -25536 and be judged as
    // another status.
    if (status < 0 || status > 0x7fff)
        return on;
    for (const Workflow& a : Actions)
        if (WorkflowRules::TransitionAllowed(qint16(status), a.Transaction, allowWork))
            on << QString::fromLatin1(a.Key);
    return on;
}

// EnableDisableButtons keeps a button missing from this list always on, so a key that
// EnabledButtons decides must be named here too.
const QStringList& SelectionButtons()
{
    static const QStringList keys = WorkflowKeys()
        + QStringList{QStringLiteral("Append"), QStringLiteral("Modify"), QStringLiteral("PrintProblemReport"),
                      QStringLiteral("PrintList")};
    return keys;
}

QStringList EnabledButtons(const ListState& state)
{
    QStringList on;
    if (state.rowSelected)
        on << QStringLiteral("PrintProblemReport");
    if (state.dataRows > 0)
        on << QStringLiteral("PrintList");
    if (state.offline || !state.rowSelected)
        return on;
    on << QStringLiteral("Append") << QStringLiteral("Modify");
    on << WorkflowActions(state.status, state.allowWork);
    return on;
}

EditMenuStates EditMenu(const ListState& state)
{
    EditMenuStates s;
    if (state.dataRows <= 0)
        return s;
    s.menu << QStringLiteral("Append") << QStringLiteral("Modify") << QStringLiteral("Delete");
    if (state.rowSelected)
        s.menu << WorkflowActions(state.status, state.allowWork);
    s.popupSet = true;
    // Offline the pop-up set stays empty while popupSet is true, so EditQXMenu turns the pop-up
    // items off instead of leaving them as they were.
    if (!state.offline)
        s.popup = s.menu;
    return s;
}

} // namespace CommandAvailability
