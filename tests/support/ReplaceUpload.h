#pragma once

#include "ScriptedPrompt.h"

#include "core/Local.h"
#include "startup/InetTransfer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Runs a step once while a replace of a shared file waits for the upload of
// its ".new" copy, which a delay rule on PutFile holds at the server: the lock
// on the ".new" name has been asked for and answered (its status text came and
// was cleared) and the transport is busy. The step runs inside the client's
// wait, as anything else the user or another computer does meanwhile.
inline void whileReplaceUploads(QObject* owner, const ScriptedPrompt& prompt, const QString& dbFilename,
                                std::function<void()> step)
{
    const QString locking = Local::ResolveLocString(10007, {QStringLiteral("$Filename"), dbFilename + QStringLiteral(".new")});
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &prompt, locking, step = std::move(step)] {
        qsizetype at = prompt.statusTexts.size() - 1;
        while (at >= 0 && prompt.statusTexts[at].compare(locking, Qt::CaseInsensitive) != 0)
            --at;
        if (at < 0 || at == prompt.statusTexts.size() - 1 || !InetComm::Inet().StillExecuting())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start(10);
}
