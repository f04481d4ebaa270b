#pragma once

#include "core/gui/MenuItems.h"
#include "model/query/ProblemListWindow.h"

#include <QAction>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

// The saved-query part of a Query menu, or the saved-view part of a View
// menu: the Manage item, a separator and 30 item slots, the first with its
// shortcut (F3 for queries, Ctrl+F8 for views). Choosing slot i calls back with i.
// The Manage item is the menu's own when one is given, else it is added.
class SavedItemsMenu : public QObject {
    Q_OBJECT
public:
    enum class Kind { Queries, Views };

    SavedItemsMenu(QMenu* menu, Kind kind, std::function<void(int)> chosen, std::function<void()> manage,
                   QAction* manageAction = nullptr);

    MenuItem& manage() { return *m_manage; }
    MenuItem& separator() { return *m_separator; }
    MenuItem& saved(int index); // 1 to 30
    QAction* manageAction() const { return m_manage->action(); }
    QAction* savedAction(int index) const;

private:
    std::unique_ptr<ActionMenuItem> m_manage;
    std::unique_ptr<ActionMenuItem> m_separator;
    std::vector<std::unique_ptr<ActionMenuItem>> m_saved;
};
