#pragma once

#include <QString>

// The reservation of the one HTTP transport. A caller that sends a series of
// requests takes it first and gives it back on every way out, so a user command
// cannot slip requests into a background series while its waits pump events.
// Kept here, below the network code, so every layer can take it.
namespace InetComm {

// Raised by ReserveInetOrRaise when the transport is reserved.
constexpr qint32 ErrInetInUse = 9021;

// Counter 0 becomes 1 and the result is True; otherwise False and nothing changes.
bool ReserveInet();
// As ReserveInet; raises 9021 when the transport is reserved.
bool ReserveInetOrRaise();
// Counter minus 1, never below 0.
void ReleaseInet();
// True while the counter is above 0.
bool InetInUse();
// For user commands: True when the reservation was taken; otherwise asks a
// running synchronisation to stop, tells the user to try again (message 3143
// under the caller's title) and returns False.
bool ReserveWithTryAgainMessage(const QString& title);
// For user commands that only look: True when the transport is reserved, after
// the same answer as ReserveWithTryAgainMessage; nothing is reserved either way.
bool RefusedWhileInUse(const QString& title);
// Tells the user to try again (message 3143, exclamation icon, under the
// title) and nothing more: a running synchronisation goes on.
void ShowTryAgainMessage(const QString& title);

// A reservation held for a scope: taken (or not) when made or by take(),
// given back when the scope ends or on release(), and only when this object
// took it, so a reservation another caller holds is never given back here.
class Reservation {
public:
    // WithTryAgainMessage tells the user to try again (3143 under the title)
    // when the transport is reserved; OrRaise raises 9021 instead.
    enum class Ask { Quietly, WithTryAgainMessage, OrRaise };
    // For a scope that takes the reservation later, perhaps more than once.
    struct Later {};

    explicit Reservation(Ask ask = Ask::Quietly, const QString& title = {});
    explicit Reservation(Later) {}
    ~Reservation() { release(); }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // Takes the reservation unless this object holds it; true when held.
    bool take(Ask ask, const QString& title = {});
    bool held() const { return m_held; }
    void release();
    // Leaves the reservation to a callee that gives one back itself (the
    // notices of a silent server): taken first when free, so that the one
    // given back is this scope's; this scope then holds nothing.
    void handOver();

private:
    bool m_held = false;
};

} // namespace InetComm
