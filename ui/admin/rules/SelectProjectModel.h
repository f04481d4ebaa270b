#pragma once

#include "ui/admin/rules/AdminGridRows.h"

#include <QString>

// What the open-project picker does, without its window: the list of the
// projects the user may open or of every project, the chosen project, and the
// access test that OK and a double-click apply whichever list is shown.
class SelectProjectModel {
public:
    // ---- results, read by the caller
    QString ProjectName;
    QString ProjectSubdir;
    QString Tag; // "OK" or "Cancel"

    // ---- what the window shows
    AdminGridRows VSFlexGridProjects;
    bool optListAllProjectsEnabled = false;
    bool cmdOkEnabled = false;

    // Load: the accessible list, and the full-list option only for a user
    // with the system-wide Setup privilege. Errors are passed on.
    void Form_Load();
    // The projects the user may open, with the access list fetched again.
    void ListProjects();
    // Every project, whether or not the user may open it.
    void ListAllProjects();

    // The highlighted row became the chosen project (a click, or any key
    // that moved the highlight).
    void ChooseRow(qint32 row);
    // Up and Down as they go down: the neighbouring row is chosen and highlighted.
    void KeyDown(int keyCode);

    // Whether the chosen project is among those the user may open; the
    // comparison is exact, letter case included.
    bool AccessTest() const;
    // True when accepted (Tag "OK"); else the refusal 5360 has been shown.
    bool cmdOk_Click();
    // Nothing without a highlighted row; else as OK.
    bool DblClick();
    void cmdCancel_Click() { Tag = QStringLiteral("Cancel"); }

    const QString& AccessibleProjects() const { return mstrAccessibleProjects; }

private:
    void resetGrid();
    void finishList();

    QString mstrAccessibleProjects;
    // Hostile entries are named once per showing.
    bool m_refusalsShown = false;
};
