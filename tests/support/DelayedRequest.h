#pragma once

#include "startup/InetTransfer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs act, what the user does; during runs once, when one request has been
// under way for underWayMs: the one the stand-in server delays, not the
// quick ones before it. True when during ran.
inline bool whileRequestDelayed(const std::function<void()>& act, const std::function<void()>& during,
                                int underWayMs = 700)
{
    bool done = false;
    QElapsedTimer underWay;
    QTimer watch;
    const QMetaObject::Connection ended =
        QObject::connect(&InetComm::Inet(), &InetTransfer::RequestEnded, &watch, [&underWay] { underWay.invalidate(); });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (done)
            return;
        if (!InetComm::Inet().StillExecuting()) {
            underWay.invalidate();
            return;
        }
        if (!underWay.isValid()) {
            underWay.start();
            return;
        }
        if (underWay.elapsed() < underWayMs)
            return;
        done = true;
        during();
    });
    watch.start(5);
    act();
    watch.stop();
    QObject::disconnect(ended);
    return done;
}
