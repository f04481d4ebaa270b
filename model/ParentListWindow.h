#pragma once

// What a problem report window needs of the list window that opened it: the
// list's rows, which the window keeps in step with the report it shows, its
// place for cascading, its project's users and its register of children. The
// list window implements it; the report window knows no more of the list.

#include "model/system/clsUserPrivileges.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <cstddef>

class IMainWindow;
class clsProblemReport;

class IParentListWindow {
public:
    virtual ~IParentListWindow() = default;

    // ---- the rows. Row 0 is the header; -1 is no row.
    virtual qint32 ListedRows() const = 0;
    // The report number text of a row.
    virtual QString ListedNumberText(qint32 row) const = 0;
    // The current row and the end of the selection.
    virtual qint32 CurrentRow() const = 0;
    virtual qint32 SelectedRow() const = 0;
    // Makes a row the current one.
    virtual void SelectRow(qint32 row) = 0;
    // The row of a report; -1 when the list does not show it.
    virtual qint32 FindQxListIndex(qint32 number) const = 0;
    // Rewrites the report's row when there is one, and selects it (see
    // IProblemListWindow::RewriteReportRow).
    virtual void RewriteReportRow(const clsProblemReport& report) = 0;
    // Rewrites the report's row, or adds one when the list does not show it.
    virtual void AddQxToList(const clsProblemReport& report) = 0;
    // Goto: selects the report's row before the report is read; false when
    // the list does not show it. After the read the report gets its row
    // when it had none, and the row is scrolled into view.
    virtual bool SelectGotoRow(qint32 number) = 0;
    virtual void ShowGotoRow(const clsProblemReport& report, bool listed) = 0;

    // ---- the window
    // Makes the list the active window, with the focus.
    virtual void ActivateList() = 0;
    // Places a new child window a step below and right of the list.
    virtual void CascadeChild(IMainWindow& child) const = 0;
    // A child window leaves the list: it goes on without a parent.
    virtual void DeleteChild(IMainWindow& child) = 0;
    // The project's users, read when the list opened the project.
    virtual const UserPrivilegesList& UserPrivileges() const = 0;
};

// A report window's hold on its list: empty once the list window is gone.
class ParentListPointer {
public:
    ParentListPointer() = default;
    ParentListPointer(std::nullptr_t) {}
    template <class Window>
        requires std::derived_from<Window, QObject> && std::derived_from<Window, IParentListWindow>
    ParentListPointer(Window* window) : m_window(window), m_list(window)
    {
    }

    IParentListWindow* data() const { return m_window ? m_list : nullptr; }
    bool isNull() const { return data() == nullptr; }
    operator IParentListWindow*() const { return data(); }
    IParentListWindow* operator->() const { return data(); }
    IParentListWindow& operator*() const { return *data(); }

private:
    QPointer<QObject> m_window;
    IParentListWindow* m_list = nullptr;
};
