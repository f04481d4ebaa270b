#pragma once

#include "tests/support/ProcessSignal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <csignal>

// Another run of the program stopped in the middle of a change to a
// database (vt-store-holder): from Held() on it holds the database's write
// lock (exclusive: readers are kept out too) and changes nothing, until it
// is killed as the holder goes.
class StoppedStoreHolder {
public:
    explicit StoppedStoreHolder(const QString& database, bool exclusive = false)
    {
        QStringList arguments{database};
        if (exclusive)
            arguments << QStringLiteral("exclusive");
        m_process.start(QStringLiteral(VT_STORE_HOLDER_EXE), arguments);
        if (!m_process.waitForStarted(10000))
            return;
        QDeadlineTimer deadline(30000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        if (m_process.readLine().trimmed() != "held")
            return;
        // Stopped: its lock stays taken and nothing of it moves.
        while (!stopped() && !deadline.hasExpired())
            QThread::msleep(10);
        m_held = stopped();
    }
    ~StoppedStoreHolder() { Ends(); }
    StoppedStoreHolder(const StoppedStoreHolder&) = delete;
    StoppedStoreHolder& operator=(const StoppedStoreHolder&) = delete;

    bool Held() const { return m_held; }
    // Killed: the engine's locks go with the process.
    void Ends()
    {
        if (m_process.state() != QProcess::NotRunning) {
            SignalProcess(m_process.processId(), SIGKILL);
            m_process.waitForFinished(10000);
        }
        m_held = false;
    }

private:
    bool stopped() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        return end > 0 && line.mid(end + 2, 1) == "T";
    }

    QProcess m_process;
    bool m_held = false;
};
