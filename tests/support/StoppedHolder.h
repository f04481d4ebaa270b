#pragma once

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process that holds a database file so that no reader gets in, and
// is stopped there: what a run of the program stopped with Ctrl+Z in the
// middle of a change, or another program that took the file for itself,
// leaves ("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", then SIGSTOP).
// Killed when it goes out of scope, or by Let(). forWriting: it holds only
// the write lock ("BEGIN IMMEDIATE"), so that readers still get in.
class StoppedHolder {
public:
    explicit StoppedHolder(const QString& path, bool forWriting = false)
    {
        const char* const hold = forWriting
            ? "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_master;"
            : "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master;";
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            sqlite3* db = nullptr;
            char held = '0';
            if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                && sqlite3_exec(db, hold, nullptr, nullptr, nullptr) == SQLITE_OK)
                held = '1';
            (void)!::write(ready[1], &held, 1);
            ::raise(SIGSTOP);
            // Let go on only to end.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = '0';
        if (m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == '1') {
            int status = 0;
            m_holding = ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
        }
        ::close(ready[0]);
    }
    ~StoppedHolder() { Let(); }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;

    // It holds the file, stopped.
    bool Holding() const { return m_holding; }
    // Ends it: the file is free again.
    void Let()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};
