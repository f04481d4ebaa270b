#pragma once

// The menu items of the windows' menus, toolbars and status bars, as the
// window logic switches them (MenuItem).

#include "model/query/ProblemListWindow.h"

#include <QAction>

class QWidget;

// A menu item backed by a QAction.
class ActionMenuItem : public MenuItem {
public:
    explicit ActionMenuItem(QAction* action) : m_action(action) {}
    void setVisible(bool visible) override { m_action->setVisible(visible); }
    void setEnabled(bool enabled) override { m_action->setEnabled(enabled); }
    void setCaption(const QString& caption) override;
    QAction* action() const { return m_action; }

private:
    QAction* m_action;
};

// A control that is switched as a whole (the toolbar, a status-bar panel);
// its caption is the text it shows.
class WidgetMenuItem : public MenuItem {
public:
    explicit WidgetMenuItem(QWidget* widget) : m_widget(widget) {}
    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    void setCaption(const QString& caption) override;

private:
    QWidget* m_widget;
};
