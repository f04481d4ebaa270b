#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Server locks this client took (for one step, around a dialog, or a
// report's record lock while it is edited) and may still hold after the
// step has ended: their unlock was refused, got no answer or was cut by the
// program's end, or the lock's own answer was lost after the server had
// granted it. The server keeps such a lock in this user's name, and every
// other user is told it is held.
//
// Each is given back at the client's next request that reaches the server,
// as a lost unlock is settled (clsWebInterface::GiveBackOwnLock: the lock is
// asked for first, so a lock another user took meanwhile stays), and only
// while no step of this client holds that name again. The server cannot
// tell this user's workstations apart: a lock the same user's other
// workstation took meanwhile under that name is given back too.
//
// Each name is on disk (OwedWork) from its lock request until it is given
// back, with the time of that request, so a lock a killed run held or owed
// (its request answered or not) is owed again at the next start on the same
// cache folder, or at the next synchronisation of another run on it; a lock
// given up after its tries is left to the lock prompt. Only this run's
// names and those an ended run left are taken from the store: a lock
// another running run on the same cache folder holds is its own.
//
// A lock request that went out and got no answer (cut by a time-out, a
// lost connection or the program's end) may still be carried out by the
// server later, however long after: the client's own time-out says nothing
// of the server's. The lock is given back at once as any other and stays
// owed, given back again at every synchronisation (and every start), so a
// lock the server grants late goes back at the next one, by this run or a
// later start. It is given up only when the server is read not to hold it
// for this user: the give-back finds it held by another user. A server
// grants the lock to its holder again, so "held by this user" and "free"
// read alike, and neither ends it.
namespace OwedUnlocks {

// The lock may still be held in this user's name on the server.
void Owe(const QString& name);
// A lock request of the name went out and got no answer: owed until the
// server is read not to hold it for this user.
void Unanswered(const QString& name);
// A step's lock request (lock: true when granted), the name on the record
// from the request on. Granted, the step holds the name until it gives the
// lock back (Released); otherwise its hold ends here, the lock owed when it
// may have been granted after all (an answer lost), or was owed before.
bool Request(const QString& name, const std::function<bool()>& lock);
// A step of this client holds the lock from now on (from its lock request
// on), and gives it back itself: it is no longer owed. True when it was.
// Released: that step is over.
bool Holding(const QString& name);
void Released(const QString& name);

// The locks runs that ended since this one started have left owed, taken
// up as this run's to give back: called at every synchronisation, so a
// second start does not wait for the next start to give back what the
// first, killed since, held. Every owed lock whose request may still be
// granted late is given back once more at the requests that follow.
void TakeUpEnded();

// The names still owed, in the order they were noted.
QStringList Owed();

// Gives back every owed lock that no step holds. Called after a request
// that reached the server; the requests it sends itself do not call it
// again. It raises nothing: a lock the server refuses to give back stays
// owed for a few more tries, and is then left to the lock prompt; a
// give-back that got no answer is no try.
void GiveBack();

} // namespace OwedUnlocks
