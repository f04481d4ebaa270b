#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// Traffic no client sends, run on a thread of its own beside the clients of a
// soak run until stopped: heads sent a byte at a time, heads without end,
// bodies beyond the server's body cap in chunks, bodies sent a byte at a time,
// connections that never ask anything and heads that declare a body of the
// largest size and send none (both opened again when closed), bodies of the
// largest size sent a byte at a time, lists of every report asked in the URL
// and in a form body and never read, bursts of
// parallel uploads of the largest body the server takes, one user taking lock
// after lock under made-up names, and folder after folder asked for its last
// report number. It counts what the server cut or refused and what got
// through. All of it is bounded: a few hundred connections at a time.
class HostileTraffic {
public:
    struct Counts {
        qint64 slowHeadsCut = 0;
        qint64 slowHeadsLeft = 0; // still open long after the head's time limit
        qint64 floodsCut = 0;
        qint64 floodsRead = 0; // a whole flood taken in without the connection ending
        qint64 bodiesRefused = 0;
        qint64 bodiesStored = 0;
        qint64 locksTaken = 0;
        qint64 locksRefused = 0;
        qint64 foldersAsked = 0;
        qint64 slowBodiesCut = 0;
        qint64 slowBodiesLeft = 0; // still open long after a body's pace had failed
        qint64 largeSlowBodiesCut = 0;
        qint64 largeSlowBodiesLeft = 0; // of the largest size, still open long after its pace had failed
        qint64 unreadListsAnswered = 0;
        qint64 unreadListsLeft = 0; // no reply begun long after they were asked
        qint64 idleClosed = 0;
        qint64 idleLeft = 0; // idle for longer than the server lets a connection wait
        qint64 emptyBodiesCut = 0;
        qint64 emptyBodiesLeft = 0; // a body that never began, waited for longer than a body may take to begin
        qint64 uploadsStored = 0;
        qint64 uploadsFailed = 0; // an upload within the cap answered other than "success", or not stored whole
        qint64 otherFailures = 0; // requests of the hostile side that got no answer

        // Nothing got through that should not have.
        bool held() const
        {
            return slowHeadsLeft == 0 && floodsRead == 0 && bodiesStored == 0 && slowBodiesLeft == 0
                   && largeSlowBodiesLeft == 0 && unreadListsLeft == 0 && idleLeft == 0
                   && emptyBodiesLeft == 0 && uploadsFailed == 0 && otherFailures == 0;
        }
        QString summary() const;
    };

    // bodyCap: the server's --max-body.
    HostileTraffic(int port, qint64 bodyCap);
    ~HostileTraffic();
    HostileTraffic(const HostileTraffic&) = delete;
    HostileTraffic& operator=(const HostileTraffic&) = delete;

    // Ends the traffic (within a few seconds) and returns the counts.
    Counts stop();

private:
    void run();

    int m_port;
    qint64 m_bodyCap;
    std::atomic<bool> m_stop{false};
    Counts m_counts;
    std::thread m_thread;
};
