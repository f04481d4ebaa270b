#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs f on the modal dialog once it is up; call it just before the code that
// shows the dialog and waits.
template <class Dialog>
void whenModalShown(std::function<void(Dialog*)> f)
{
    QTimer::singleShot(0, [f = std::move(f)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog)
            f(dialog);
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close(); // not the dialog expected: let the test go on and fail
    });
}
