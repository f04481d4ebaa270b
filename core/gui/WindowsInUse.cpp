#include "core/gui/WindowsInUse.h"

#include <QHash>
#include <QWidget>

namespace {

struct Use {
    int events = 0;
    bool deletionAsked = false;
};

QHash<const QWidget*, Use>& uses()
{
    static QHash<const QWidget*, Use> u;
    return u;
}

} // namespace

WindowsInUse::Scope::Scope(QObject* receiver)
{
    // An action belongs to its menu, a menu to the window of its menu bar:
    // every window up the chain of parents is in use.
    for (QObject* o = receiver; o; o = o->parent()) {
        if (!o->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(o);
        if (!widget->isWindow())
            continue;
        m_windows.append({widget, widget});
        ++uses()[widget].events;
    }
}

WindowsInUse::Scope::~Scope()
{
    for (qsizetype i = m_windows.size() - 1; i >= 0; --i) {
        const Held& held = m_windows[i];
        const auto it = uses().find(held.window);
        if (it == uses().end())
            continue;
        if (!held.alive) {
            // Gone another way than a deferred deletion.
            uses().erase(it);
            continue;
        }
        if (--it->events > 0)
            continue;
        const bool deletionAsked = it->deletionAsked;
        uses().erase(it);
        if (deletionAsked)
            held.window->deleteLater();
    }
}

bool WindowsInUse::DeferDeletion(QObject* receiver)
{
    if (!receiver->isWidgetType())
        return false;
    const auto it = uses().find(static_cast<const QWidget*>(receiver));
    if (it == uses().end() || it->events <= 0)
        return false;
    it->deletionAsked = true;
    return true;
}

bool WindowsInUse::InUse(const QWidget* window)
{
    const auto it = uses().find(window);
    return it != uses().end() && it->events > 0;
}
