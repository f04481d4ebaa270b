#pragma once

// A run of the program driver, read as it goes: the lines it said, how it
// ended, and what it wrote on its error output.

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// The settings file of a run as admin in DEMO against the stand-in at
// address: no timed update unless its minutes are given.
inline bool WriteDriverSettings(const QString& path, const QString& address, int updateMinutes = 0)
{
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QStringLiteral("user=admin\r\nproject=DEMO\r\nvantrel_asp=%1\r\nupdate_interval=%2\r\n"
                                           "update_option=%3\r\nlogin_required=no\r\nhttp=http://\r\n\r\n")
                                .arg(address)
                                .arg(updateMinutes > 0 ? updateMinutes : 10)
                                .arg(updateMinutes > 0 ? QStringLiteral("ActiveProject") : QStringLiteral("OpenRefresh"))
                                .toLatin1();
    return ini.write(text) == text.size();
}

// The environment of a run whose home is home: its own settings and
// configuration, no screen.
inline QProcessEnvironment DriverEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), home.path());
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return e;
}
