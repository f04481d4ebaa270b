#include "startup/OwedUnlocks.h"

#include "core/Globals.h"
#include "core/ProgramState.h"
#include "core/VanError.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/InetComm.h"
#include "startup/InetTransfer.h"
#include "startup/OwedWork.h"
#include "startup/OwedWorkRuns.h"
#include "startup/clsWebInterface.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Tries of one owed lock that the server answered with an error: a lock
// the server will not give back is not asked about at every request from
// then on. A try that got no answer is none: the server said nothing.
constexpr int MaxTries = 3;

struct Owed {
    QString Name;
    int Tries = 0;
    // Given back while a lock request without an answer may still be
    // carried out: again at the next synchronisation, not at every request.
    bool GivenEarly = false;
};

struct OwedState {
    QList<Owed> Owing;
    QList<QString> Held; // one entry per step that holds the name
    QHash<QString, qint64> Unanswered; // by the name, case folded: when its last unanswered lock request was cut
    bool GivingBack = false;
    bool Loaded = false;
    QString LoadedFrom; // the cache folder whose record was read
};

OwedState& state()
{
    static OwedState s;
    return s;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qsizetype owedAt(const QString& name)
{
    const QList<Owed>& owing = state().Owing;
    for (qsizetype i = 0; i < owing.size(); ++i)
        if (sameName(owing[i].Name, name))
            return i;
    return -1;
}

bool held(const QString& name)
{
    for (const QString& h : state().Held)
        if (sameName(h, name))
            return true;
    return false;
}

qint64 unansweredSince(const QString& name)
{
    return state().Unanswered.value(name.toCaseFolded());
}

// Whether a lock request of the name that got no answer may still be
// carried out. The transport gives up on a request after a time of its
// own, which says nothing of how long the server takes over it: the server
// may grant the lock at any time later. Only the server read not to hold
// the lock for this user ends that (GiveBack).
bool mayBeGrantedLate(const QString& name)
{
    return unansweredSince(name) > 0;
}

// The name on the record, with its unanswered lock request.
void record(const QString& name)
{
    OwedWork::Add(OwedWork::Unlock(name, unansweredSince(name)));
}

// The locks runs that ended left in the cache's store (this run's own,
// when it is new there, are none yet); another running run's are its own.
void takeUp(bool ownToo)
{
    OwedState& s = state();
    const QString own = OwedWorkRuns::OwnTag();
    QList<OwedWork::Entry> entries;
    try {
        entries = OwedWork::Read();
    } catch (const VanError&) {
        // Not read (logged): the next synchronisation takes them up.
        return;
    }
    for (const OwedWork::Entry& e : entries) {
        if (e.What != OwedWork::Entry::Kind::Unlock || (!ownToo && !own.isEmpty() && e.Owner == own))
            continue;
        if (owedAt(e.Name) < 0)
            s.Owing.append({e.Name, 0});
        if (e.Unanswered > unansweredSince(e.Name))
            s.Unanswered.insert(e.Name.toCaseFolded(), e.Unanswered);
    }
}

void load()
{
    OwedState& s = state();
    const QString home = Settings().gstrDatabaseHome;
    if (s.Loaded && s.LoadedFrom == home)
        return;
    s.Loaded = true;
    s.LoadedFrom = home;
    takeUp(true);
}

// Off the record once no step holds the name and it is not owed, unless a
// lock request of it may still be granted late: then it stays owed, given
// back already by the step, or never granted to it.
void settled(const QString& name)
{
    OwedState& s = state();
    if (held(name) || owedAt(name) >= 0)
        return;
    if (mayBeGrantedLate(name)) {
        s.Owing.append({name, 0, true});
        record(name);
        return;
    }
    s.Unanswered.remove(name.toCaseFolded());
    OwedWork::Remove(OwedWork::Unlock(name));
}

const bool registered = ProgramState::AddReset([] { state() = {}; });

// A step holds the name from now on: on disk before its lock request goes
// out, with the request's time while it is under way, so a run killed while
// the lock is held, or while its request is, gives it back at its next start
// (or another run at its next synchronisation), and again once the request
// can no longer be carried out.
bool holding(const QString& name, bool requesting)
{
    load();
    if (requesting)
        OwedWork::Add(OwedWork::Unlock(name, std::max(unansweredSince(name), QDateTime::currentSecsSinceEpoch())));
    else
        record(name);
    state().Held.append(name);
    const qsizetype i = owedAt(name);
    if (i >= 0)
        state().Owing.removeAt(i);
    return i >= 0;
}

} // namespace

void OwedUnlocks::Owe(const QString& name)
{
    load();
    if (owedAt(name) < 0)
        state().Owing.append({name, 0});
    record(name);
}

void OwedUnlocks::Unanswered(const QString& name)
{
    load();
    OwedState& s = state();
    s.Unanswered.insert(name.toCaseFolded(), QDateTime::currentSecsSinceEpoch());
    if (const qsizetype i = owedAt(name); i >= 0)
        s.Owing[i].GivenEarly = false;
    else
        s.Owing.append({name, 0});
    record(name);
}

bool OwedUnlocks::Request(const QString& name, const std::function<bool()>& lock)
{
    const bool owed = holding(name, true);
    bool granted = false;
    try {
        granted = lock();
    } catch (const VanError& e) {
        // Owed before it is released, so the record never lacks it.
        if (owed || (e.Number != InetTransfer::ErrStillExecuting && InetComm::Inet().LastRequestSent()))
            Owe(name);
        Released(name);
        throw;
    }
    if (!granted) {
        if (owed)
            Owe(name);
        Released(name);
    } else {
        // Answered: only a request of it cut earlier may still be carried out.
        record(name);
    }
    return granted;
}

bool OwedUnlocks::Holding(const QString& name)
{
    return holding(name, false);
}

void OwedUnlocks::Released(const QString& name)
{
    QList<QString>& h = state().Held;
    for (qsizetype i = 0; i < h.size(); ++i)
        if (sameName(h[i], name)) {
            h.removeAt(i);
            settled(name);
            return;
        }
}

void OwedUnlocks::TakeUpEnded()
{
    load();
    takeUp(false);
    // A lock that may still be granted late is given back once more at
    // every synchronisation: one the server granted since goes back then.
    for (auto& owed : state().Owing)
        if (mayBeGrantedLate(owed.Name))
            owed.GivenEarly = false;
}

QStringList OwedUnlocks::Owed()
{
    load();
    QStringList names;
    for (const auto& owed : state().Owing)
        names << owed.Name;
    return names;
}

void OwedUnlocks::GiveBack()
{
    load();
    OwedState& s = state();
    if (s.Owing.isEmpty() || s.GivingBack)
        return;
    s.GivingBack = true;
    // The caller of the request that came before reads how it went after this.
    InetTransfer& inet = InetComm::Inet();
    const InetTransfer::Outcome before = inet.LastOutcome();
    const auto done = qScopeGuard([&s, &inet, &before] {
        s.GivingBack = false;
        inet.RestoreOutcome(before);
    });
    // The waits run events: the list is looked up again after each.
    for (const QString& name : Owed()) {
        if (held(name) || owedAt(name) < 0)
            continue;
        if (mayBeGrantedLate(name) && s.Owing[owedAt(name)].GivenEarly)
            continue;
        bool answered = false;
        bool given = false;
        bool another = false;
        try {
            clsWebInterface server;
            given = server.GiveBackOwnLock(name, &another);
            answered = true;
        } catch (const VanError& e) {
            // Not given back this time: it stays owed.
            if (e.Number == ProgramErrorNumbers::ProgramEnding)
                throw;
            // A web server's page in place of the answer is an answer all
            // the same; a request that got none is no try.
            answered = e.Number == ProgramErrorNumbers::ServerError;
        }
        const qsizetype i = owedAt(name);
        if (i < 0 || !answered)
            continue;
        // Its own lock request may have gone unanswered just now.
        if (mayBeGrantedLate(name)) {
            // Held by another user, the lock is not this user's: a request
            // of it carried out now is refused. Given back, it may be
            // granted again late: owed until read so.
            if (given && another) {
                s.Unanswered.remove(name.toCaseFolded());
                s.Owing.removeAt(i);
                settled(name);
            } else if (given || ++s.Owing[i].Tries >= MaxTries) {
                s.Owing[i].GivenEarly = true;
                s.Owing[i].Tries = 0;
            }
            continue;
        }
        if (given || ++s.Owing[i].Tries >= MaxTries) {
            s.Owing.removeAt(i);
            settled(name);
        }
    }
}
