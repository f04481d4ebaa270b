#pragma once

// A run of the program driver, read as it goes: the lines it said, how it
// ended, and what it wrote on its error output.

#include <QDeadlineTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

struct ProgramRun {
    bool normalExit = false;
    int exitCode = -1;
    QStringList lines;
    QString errors;

    QString said() const { return lines.join(u'\n'); }
    QString joined() const { return said() + QStringLiteral("\n") + errors.right(2000); }
    // The messages the program showed ("message: ..." of the driver).
    QStringList messages() const
    {
        QStringList out;
        for (const QString& line : lines)
            if (line.startsWith(u"message: "))
                out << line.mid(9);
        return out;
    }
    // The report numbers of the list, each time the driver said them.
    QList<QList<qint32>> rows() const
    {
        QList<QList<qint32>> out;
        for (const QString& line : lines)
            if (line.startsWith(u"rows: ")) {
                QList<qint32> numbers;
                for (const QString& n : line.mid(6).split(u' ', Qt::SkipEmptyParts))
                    numbers << n.toInt();
                out << numbers;
            }
        return out;
    }
    qsizetype count(const QString& start) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }
};

// Follows a started driver to its end, handing each line to onLine as it
// comes; one that has not ended within ms is killed and counted a failure.
inline void FollowDriver(QProcess& p, ProgramRun& r, int ms, const std::function<void(const QString&)>& onLine = {})
{
    QByteArray pending;
    QDeadlineTimer deadline(ms);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        p.waitForReadyRead(50);
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            r.lines << line;
            if (onLine)
                onLine(line);
        }
    }
    if (p.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "the program did not end";
        p.kill();
    }
    p.waitForFinished(10000);
    r.normalExit = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.normalExit ? p.exitCode() : -1;
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    pending += p.readAllStandardOutput();
    r.lines << QString::fromUtf8(pending).split(u'\n', Qt::SkipEmptyParts);
}
