#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

// Turns the mouse wheel over the middle of the widget as the window system
// delivers it: what the widget leaves goes on to its parents, as a real
// wheel's does (Qt passes a wheel event from code to its receiver only).
// Positive notches turn it towards the user (down a list).
inline void wheelOver(QWidget* widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // Straight to notify: sendEvent would mark it as coming from code.
    QApplication::instance()->notify(widget, &wheel);
}
