#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// Faults that tests ask for, by request name: a delay, an empty reply, a web
// server error page, a short reply, a dropped connection, a reply text of
// their choosing, the real reply with a text of it replaced (a report's block
// under another number), or the server process ending as if killed (also in
// the middle of a request, as it makes a new report store). A rule is written
// like a query string:
//   function=GetFileChunk&kind=short&arg=100&count=2&after=1&when=after
// (server/README.md describes every field).
struct FaultRule {
    enum class Kind { Delay, Empty, Html, Short, Drop, Error, Reply, Replace, Crash };

    QString function; // request name, "Probe" for the bare page, "*" for every request
    Kind kind = Kind::Error;
    QString arg;
    QString with; // what a replace puts in place of each `arg` found in the reply
    int count = -1; // how many times it fires; -1: until cleared
    int after = 0;  // matching requests let through first
    bool afterHandling = false; // the request runs, then the fault hits its reply
    bool atNewStore = false; // a crash as the request makes a new report store, before its files
    bool closes = false; // the reply ends its connection: the client keeps none idle to send on later

    // Parses a rule; raises error 5 with the reason when it is malformed.
    static FaultRule parse(const QString& spec);
    QString describe() const;
};

class FaultInjector {
public:
    void add(const FaultRule& rule);
    void clear();
    // The rule that fires for this request, if any; counts it as used.
    std::optional<FaultRule> take(const QString& function);

private:
    std::mutex m_mutex;
    QList<FaultRule> m_rules;
};
