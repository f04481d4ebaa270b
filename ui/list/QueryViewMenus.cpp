/*
 * Fills a menu with a Manage item, a separator and hidden slots for saved items, and passes
 * choices to the given callbacks. The owner reaches the items through the accessors to name and
 * show them.
 */
#include "ui/list/QueryViewMenus.h"

#include "core/VanError.h"

#include <QKeySequence>
#include <QMenu>

SavedItemsMenu::SavedItemsMenu(QMenu* menu, Kind kind, std::function<void(int)> chosen, std::function<void()> manage,
                               QAction* manageAction)
    : QObject(menu)
{
    m_manage = std::make_unique<ActionMenuItem>(manageAction ? manageAction : menu->addAction(QString()));
    connect(m_manage->action(), &QAction::triggered, this, [manage] {
        if (manage)
            manage();
    });
    // The separator and slots go to the end of the menu, even when the Manage item given stands
    // elsewhere.
    m_separator = std::make_unique<ActionMenuItem>(menu->addSeparator());
    m_separator->setVisible(false);
    for (int i = 1; i <= IProblemListWindow::SavedItemCount; ++i) {
        QAction* a = menu->addAction(QString());
        a->setVisible(false);
        if (i == 1)
            a->setShortcut(kind == Kind::Queries ? QKeySequence(Qt::Key_F3) : QKeySequence(Qt::CTRL | Qt::Key_F8));
        // Captures i by value, so each slot reports its own number from 1.
        connect(a, &QAction::triggered, this, [chosen, i] {
            if (chosen)
                chosen(i);
        });
        m_saved.push_back(std::make_unique<ActionMenuItem>(a));
    }
}

MenuItem& SavedItemsMenu::saved(int index)
{
    if (index < 1 || index > int(m_saved.size()))
        Raise(VbErr::SubscriptOutOfRange);
    return *m_saved[size_t(index - 1)];
}

// Returns null for an index out of range, where saved() raises an error.
QAction* SavedItemsMenu::savedAction(int index) const
{
    if (index < 1 || index > int(m_saved.size()))
        return nullptr;
    return m_saved[size_t(index - 1)]->action();
}
