#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class clsProblemReport;

// Several client processes (vt-load-client, built from the program's own
// libraries) on one stand-in server, each locking, loading, changing and
// saving random reports of a shared set; then every client synchronises and
// compares its cache with the server. The run's logs and what the server
// holds at the end are checked against each other.
struct SoakOptions {
    int clients = 8;
    int seconds = 10;
    int reports = 50;
    quint32 seed = 1;
    // Traffic no client sends beside the clients (HostileTraffic).
    bool hostile = false;
    // Every client is one user's computer (the record lock lets each in),
    // saving through the report window's save, new reports among them,
    // beside the server's delay and drop faults. Saves refused as stale are
    // told and expected; none told stored may be lost or doubled, and none
    // told not stored may be there.
    bool oneUser = false;
    // The server is killed and started again on its port every so many
    // seconds, a random time from the first to the second (0: never).
    int restartFrom = 0;
    int restartTo = 0;
};

struct SoakResult {
    bool oneUser = false;
    int clients = 0;
    int seconds = 0;
    qint64 saves = 0;      // answered "success"
    qint64 conflicts = 0;  // lock requests that found another holder
    qint64 refused = 0;    // saves the server refused
    qint64 notSaved = 0;   // saves told as not stored otherwise (one user)
    qint64 unknown = 0;    // saves whose answer was lost, unknown until the server is asked
    qint64 askedHeld = 0;  // of them, those the server held when asked
    qint64 askedNotHeld = 0;
    qint64 restarts = 0;   // of the server, killed and started again
    qint64 lost = 0;       // answered saves the server does not hold
    qint64 doubled = 0;    // changes the server holds more than once
    qint64 hidden = 0;     // saves told as not stored that the server holds
    qint64 created = 0;    // of the saves, new reports
    qint64 twoHolders = 0; // holds of one lock by two clients at once
    int cachesEqual = 0;   // clients whose cache equals the server's at the end
    double p50Ms = 0;      // save time (upload and save request)
    double p99Ms = 0;
    double serverMbStart = 0; // resident memory of the server
    double serverMbEnd = 0;
    QString hostile;      // what the hostile traffic met, when there was some
    QStringList problems; // what went wrong, in words

    bool ok() const;
    QString table() const;
};

SoakResult RunSoak(const SoakOptions& options);

// The checks, apart from the processes, so they can be shown to find faults.
namespace SoakCheck {

struct Hold {
    qint32 number = 0;
    qint64 from = 0; // the lock was granted before this
    qint64 to = 0;   // and held at least until this
    int client = 0;
};
// Holds of one report by different clients that overlap in time.
qint64 TwoHolders(std::vector<Hold> holds);

struct Save {
    qint32 number = 0;
    QString transaction; // the server's answer
    QString mark;        // the line the save added to the details
};
struct Tally {
    qint64 lost = 0;
    qint64 doubled = 0;
    qint64 hidden = 0;
    qint64 unknownHeld = 0;
    qint64 unknownNotHeld = 0;
    QStringList problems;
};
// Every answered save must be held once: its transaction in the report's
// history and its line in the details, and each report's history grown by
// exactly its saves; a new report's line in no other report. The lines of
// saves told as not stored (unsaved) must be nowhere. A save whose outcome
// is unknown (number and mark given, number 0 for a new report) is settled
// by what the server holds: once, or not at all.
Tally Compare(const QHash<qint32, int>& transactionsBefore, const std::vector<Save>& saves,
              const std::vector<std::shared_ptr<clsProblemReport>>& after, const QStringList& unsaved = {},
              const std::vector<Save>& unknown = {});

} // namespace SoakCheck
