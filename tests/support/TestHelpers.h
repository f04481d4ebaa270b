#pragma once

#include "core/VanError.h"

#include <QApplication>
#include <QWidget>
#include <QTimer>

#include <functional>

// The number of the VanError that f raises, 0 when none; its source too when asked.
inline qint32 errorOf(const std::function<void()>& f, QString* source = nullptr)
{
    try {
        f();
    } catch (const VanError& e) {
        if (source)
            *source = e.Source;
        return e.Number;
    }
    return 0;
}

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
