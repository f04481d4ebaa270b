/*
 * Counts a window's running commands and puts off its close until none is left. Run raises and
 * lowers the count, Hold records the close wanted, and Ended queues carryOut on the window's event
 * loop, which closes the window and then tells the waiting callbacks the outcome.
 */
#include "core/gui/HeldClose.h"

#include <QMetaObject>

HeldClose::HeldClose(QObject& window, std::function<void(Kind)> carryOut, std::function<bool()> closed,
                     std::function<bool()> alsoRunning)
    : m_window(window), m_carryOut(std::move(carryOut)), m_closed(std::move(closed)), m_alsoRunning(std::move(alsoRunning))
{
}

HeldClose::Run::Run(HeldClose& hold) : m_hold(hold)
{
    ++m_hold.m_runs;
}

HeldClose::Run::~Run()
{
    --m_hold.m_runs;
    m_hold.Ended();
}

bool HeldClose::running() const
{
    return m_runs > 0 || (m_alsoRunning && m_alsoRunning());
}

void HeldClose::Hold(Kind kind)
{
    // AsUser replaces a held FromCode; FromCode is taken only when nothing is held.
    if (kind == Kind::AsUser || m_held == Kind::None)
        m_held = kind;
}

void HeldClose::CloseAfter(QObject* context, std::function<void(bool closed)> then)
{
    m_after.emplace_back(context, std::move(then));
    Hold(Kind::FromCode);
    if (!running())
        Ended();
}

void HeldClose::Ended()
{
    if (running())
        return;
    if (m_held == Kind::None && m_after.empty())
        return;
    QMetaObject::invokeMethod(&m_window, [this] { carryOut(); }, Qt::QueuedConnection);
}

void HeldClose::carryOut()
{
    // A command begun meanwhile comes back here when it ends.
    if (running())
        return;
    // Cleared before closing, so Asked is already false while m_carryOut runs and a Hold made
    // there is kept.
    const Kind held = std::exchange(m_held, Kind::None);
    if (held != Kind::None && !m_closed())
        m_carryOut(held);
    // Asked again, since m_carryOut may have left the window open.
    runAfter(m_closed());
}

void HeldClose::Gone()
{
    runAfter(true);
}

void HeldClose::runAfter(bool closed)
{
    // Each in its own context, after this window's handler has returned.
    for (auto& [context, then] : std::exchange(m_after, {}))
        if (context)
            QMetaObject::invokeMethod(context, [then = std::move(then), closed] { then(closed); }, Qt::QueuedConnection);
}
