#pragma once

#include <QPointer>
#include <QVarLengthArray>

class QObject;
class QWidget;

// Waiting on the server runs window events, and one of them may close a
// window (the user's close, or the program's end) whose own command is still
// running further down the stack. A window counts as in use while an event
// for it, for one of its widgets or for one of its menus' actions is being
// handled; a deletion asked for meanwhile waits until the last such event has
// returned. The application object applies this to every event it delivers.
namespace WindowsInUse {

// The windows an event's receiver belongs to stay in use while it lives.
class Scope {
public:
    explicit Scope(QObject* receiver);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    struct Held {
        QWidget* window;
        QPointer<QWidget> alive;
    };
    QVarLengthArray<Held, 4> m_windows;
};

// For a deferred deletion of a window in use: remembers it, to be asked again
// once the window's last event has returned; true when the deletion waits.
bool DeferDeletion(QObject* receiver);

// True while an event for the window, one of its widgets or actions is being handled.
bool InUse(const QWidget* window);

} // namespace WindowsInUse
