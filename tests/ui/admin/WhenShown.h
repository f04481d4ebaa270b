#pragma once

// The admin windows' tests wait for dialogs that show only after requests to
// the server.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace fixtures {

// Runs f once on the dialog when it shows; the requests made before it pump
// events too, so the dialog is looked for until it is there. One that never
// shows is given up after 30 s, closing whatever modal window waits.
template <class Dialog>
void whenShown(std::function<void(Dialog*)> f)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, f = std::move(f)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                delete clock;
                f(dialog);
                return;
            }
        }
        if (clock->elapsed() > 30000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "the dialog did not show";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(10);
}

} // namespace fixtures
