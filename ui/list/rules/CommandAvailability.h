#pragma once

#include <QStringList>
#include <QtGlobal>

// Which commands on the selected report a list window offers: by the report's
// status, the project's AllowWork switch, the rows listed and the connection.
// Whether the user holds the privilege for an action is asked only when the
// action runs. Actions are named by their toolbar keys ("Assign" ...); the
// Edit menu's items add "mnu" ("mnuAssign"), the pop-up's "mnuEditPopUp".
namespace CommandAvailability {

// The seven workflow actions and Append, Modify, Delete, in menu order.
const QStringList& WorkflowKeys();
const QStringList& EditItemKeys();

// The workflow actions a report of the status may take next.
QStringList WorkflowActions(qint32 status, qint16 allowWork);

struct ListState {
    bool rowSelected = false;
    qint32 dataRows = 0; // the header row not counted
    qint32 status = 0;   // of the selected row
    qint16 allowWork = 0;
    bool offline = false;
};

// The toolbar buttons whose state follows the list and its selection ...
const QStringList& SelectionButtons();
// ... and those of them that are on. Offline no workflow action, Append or
// Modify is offered, but the report and the list can still be printed.
QStringList EnabledButtons(const ListState& state);

// The Edit menu and its pop-up, by key (WorkflowKeys and "Delete").
struct EditMenuStates {
    QStringList menu;
    // False when the list is empty: the pop-up (which never opens over an
    // empty list) keeps the states it had.
    bool popupSet = false;
    QStringList popup;
};
EditMenuStates EditMenu(const ListState& state);

} // namespace CommandAvailability
