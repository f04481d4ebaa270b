#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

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

// Runs f once on the modal dialog of that class when it comes up, for commands
// that talk to the server before they show it. Gives up after a while,
// closing whatever modal window is up, so a test fails instead of hanging.
// The watching timer belongs to owner.
template <class Dialog>
void whenShown(QObject* owner, std::function<void(Dialog*)> f)
{
    auto* timer = new QTimer(owner);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, f = std::move(f)] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            f(d);
        } else if (started->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(20);
}
