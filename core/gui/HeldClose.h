#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

// A main window's command that waits on the server lets events run, and a
// close asked for meanwhile (the close box, File > Exit, the program's end)
// would take the window from under it, and the lock it holds with it. While
// one runs, the window's close event holds the close instead; once the last
// command has ended, the close is carried out after the handler that ran the
// command has returned, and what another window's command waits for then
// (File > Exit, the program's end) runs in its own context, told whether the
// window went.
class HeldClose {
public:
    // How a held close is carried out: as the program's close, or as the
    // user's (a window that asks before its typing goes asks then).
    enum class Kind { None, FromCode, AsUser };

    // carryOut closes the window as the kind says; closed tells whether it
    // has gone; alsoRunning, when given, names runs of the window's own
    // (counted apart from Run) that the close waits for too.
    HeldClose(QObject& window, std::function<void(Kind)> carryOut, std::function<bool()> closed,
              std::function<bool()> alsoRunning = {});

    // A command that waits, from its start to its end.
    class Run {
    public:
        explicit Run(HeldClose& hold);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        HeldClose& m_hold;
    };

    // Commands counted by Run.
    int Runs() const { return m_runs; }
    // Holds a close asked for now; the user's close wins over the program's.
    void Hold(Kind kind);
    // A close has been asked for and waits for the commands: a command that
    // has not yet shown what it is for gives up.
    bool Asked() const { return m_held != Kind::None; }
    // For another window's command: the window closes as from code once its
    // commands have ended (at once when none runs), then then runs in context.
    void CloseAfter(QObject* context, std::function<void(bool closed)> then);
    // At the end of each command; once none runs, the held close is queued.
    void Ended();
    // The window is destroyed: whoever waits for its close learns that it went.
    void Gone();

private:
    bool running() const;
    void carryOut();
    void runAfter(bool closed);

    QObject& m_window;
    std::function<void(Kind)> m_carryOut;
    std::function<bool()> m_closed;
    std::function<bool()> m_alsoRunning;
    int m_runs = 0;
    Kind m_held = Kind::None;
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> m_after;
};
