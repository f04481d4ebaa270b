#include "ServerFixture.h"

#include "../support/TestHelpers.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/Interface.h"
#include "startup/OwedUnlocks.h"
#include "startup/OwedWork.h"
#include "startup/ServerLocks.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

namespace {

class LocksAgainstServer : public ServerFixture {
protected:
    // Another user's lock request, sent past the client.
    static QString lockAs(const QString& user, const QString& name)
    {
        return server->get("LockDbFile", {{"filename", name}, {"user", user}}).text();
    }
    static void unlock(const QString& name) { server->get("UnlockDbFile", {{"filename", name}}); }

    static void nextRequest()
    {
        std::shared_ptr<clsWebInterface> web;
        Interface::GetLastQxNumber(QStringLiteral("DEMO"), web);
    }
    // A synchronisation as far as the owed locks go: the requests after it
    // give back once more each lock whose request may still be granted late.
    static void nextSynchronisation()
    {
        OwedUnlocks::TakeUpEnded();
        nextRequest();
    }

    int holderQuestions() const
    {
        int n = 0;
        for (const auto& a : prompt->asked)
            if (a.kind == "msgBox" && a.buttons.toInt() == Vb::vbAbortRetryIgnore + Vb::vbQuestion)
                ++n;
        return n;
    }
};

// A lock held by another user: what each answer of the dialogue gives, and
// who holds the lock afterwards.
TEST_F(LocksAgainstServer, HeldByAnotherUser)
{
    struct Case {
        const char* name;
        std::deque<int> answers;
        bool locked;
        int holderQuestions;
        const char* holderAfter;
    } cases[] = {
        {"abort", {Vb::vbAbort}, false, 1, "kim"},
        {"retry then abort", {Vb::vbRetry, Vb::vbRetry, Vb::vbAbort}, false, 3, "kim"},
        {"ignore, confirmed", {Vb::vbIgnore, Vb::vbYes}, true, 1, "pat"},
        {"ignore, not confirmed", {Vb::vbIgnore, Vb::vbNo}, false, 1, "kim"},
    };
    const QString name = QStringLiteral("DEMO\\DEMO.cfg");
    for (const auto& c : cases) {
        unlock(name);
        ASSERT_EQ(lockAs("kim", name), "success");
        prompt->asked.clear();
        prompt->msgBoxAnswers = c.answers;
        std::shared_ptr<clsWebInterface> web;
        EXPECT_EQ(ClientSubs::LockDbFile(name, web), c.locked) << c.name;
        EXPECT_EQ(holderQuestions(), c.holderQuestions) << c.name;
        EXPECT_TRUE(prompt->msgBoxAnswers.empty()) << c.name;
        const QString other = lockAs("lee", name);
        EXPECT_TRUE(other.contains(QLatin1String(c.holderAfter))) << c.name << ": " << other.toStdString();
        ASSERT_FALSE(prompt->asked.isEmpty());
        const auto& first = prompt->asked.first();
        EXPECT_TRUE(first.text.contains("kim")) << "the holder's text is shown as it came";
        EXPECT_EQ(first.title, Local::ResolveLocString(10006, {"$Filename", name}));
        EXPECT_EQ(prompt->statusTexts.last(), "");
    }
    unlock(name);
}

TEST_F(LocksAgainstServer, FreeLockIsTakenWithoutQuestions)
{
    unlock("reports.cfg");
    std::shared_ptr<clsWebInterface> web;
    EXPECT_TRUE(ClientSubs::LockDbFile("reports.cfg", web));
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_EQ(prompt->statusTexts.first(), Local::ResolveLocString(10007, {"$Filename", "reports.cfg"}));
    EXPECT_NE(web, nullptr);
    EXPECT_TRUE(lockAs("lee", "reports.cfg").contains("pat"));

    // Taken again by the same user: still this user's.
    EXPECT_TRUE(ClientSubs::LockDbFile("reports.cfg", web));
    ClientSubs::UnlockDbFile("reports.cfg", web);
    EXPECT_EQ(lockAs("lee", "reports.cfg"), "success");
    unlock("reports.cfg");
}

// "Error" replies are shown and refuse the lock; a reply in another letter
// case is the text of a holder.
TEST_F(LocksAgainstServer, ServerErrorReplies)
{
    server->injectFault("function=LockDbFile&kind=error&arg=9024%20Can%27t%20access%20the%20file&count=1");
    std::shared_ptr<clsWebInterface> web;
    EXPECT_FALSE(ClientSubs::LockDbFile("vantrel.key", web));
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].kind, "messageBox");
    EXPECT_EQ(prompt->asked[0].title, "Can't Lock Database File");
    EXPECT_EQ(prompt->asked[0].buttons, "OK;Help");
    EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation);
    EXPECT_TRUE(prompt->asked[0].text.startsWith("Unable to lock database file vantrel.key\r\n\r\nError 9024"));

    prompt->asked.clear();
    server->injectFault("function=LockDbFile&kind=reply&arg=error%20in%20lower%20case&count=1");
    prompt->msgBoxAnswers = {Vb::vbAbort};
    EXPECT_FALSE(ClientSubs::LockDbFile("vantrel.key", web));
    EXPECT_EQ(holderQuestions(), 1);

    // A web server's error page is a failure for the caller, never a holder
    // whose lock the user would be offered to break.
    prompt->asked.clear();
    server->injectFault("function=LockDbFile&kind=html&count=1");
    EXPECT_EQ(errorOf([&] { ClientSubs::LockDbFile("vantrel.key", web); }), ProgramErrorNumbers::ServerError);
    EXPECT_TRUE(prompt->asked.isEmpty());

    // No reply is an error for the caller.
    server->injectFault("function=LockDbFile&kind=empty&count=6");
    QString source;
    EXPECT_EQ(errorOf([&] { ClientSubs::LockDbFile("vantrel.key", web); }, &source), 9018);
    EXPECT_TRUE(source.startsWith("ClientSubs:LockDbFile clsWebInterface:LockDbFile ")) << source.toStdString();
}

// Each wrapper locks its file's name and unlocks it again.
TEST_F(LocksAgainstServer, Wrappers)
{
    struct Case {
        const char* name;
        std::function<bool()> lock;
        std::function<void()> unlock;
        QString lockName;
    } cases[] = {
        {"system configuration", [] { return ClientSubs::LockSystemConfiguration(); },
         [] { ClientSubs::UnlockSystemConfiguration(); }, "vantrel.key"},
        {"project configuration", [] { return ClientSubs::Lock_Project_Configuration("DEMO"); },
         [] { ClientSubs::Unlock_Project_Configuration("DEMO"); }, "DEMO\\DEMO.cfg"},
        {"user privileges", [] { return ClientSubs::LockUserPrivileges("DEMO"); },
         [] { ClientSubs::UnlockUserPrivileges("DEMO"); }, "DEMO\\UserPrivileges.key"},
    };
    for (const auto& c : cases) {
        unlock(c.lockName);
        EXPECT_TRUE(c.lock()) << c.name;
        EXPECT_TRUE(lockAs("lee", c.lockName).contains("pat")) << c.name;
        c.unlock();
        EXPECT_EQ(lockAs("lee", c.lockName), "success") << c.name;
        unlock(c.lockName);
    }
}

// The transport reservation belongs to whoever took it: unlocking leaves a
// running update's reservation alone.
TEST_F(LocksAgainstServer, UnlockingTheSystemConfigurationLeavesTheTransportReservation)
{
    for (bool reserved : {true, false}) {
        RunState().gintInetInUse = reserved ? 1 : 0;
        ClientSubs::UnlockSystemConfiguration();
        EXPECT_EQ(RunState().gintInetInUse, reserved ? 1 : 0);
    }
}

// The scope object gives the lock back on every way out, an error included,
// and only when it was granted.
TEST_F(LocksAgainstServer, ScopeLockIsGivenBackWhenTheScopeEnds)
{
    struct Case {
        const char* name;
        std::function<ServerFileLock()> take;
        QString lockName;
    } cases[] = {
        {"system configuration", [] { return ServerFileLock::SystemConfiguration(); }, "vantrel.key"},
        {"project configuration", [] { return ServerFileLock::ProjectConfiguration("DEMO"); }, "DEMO\\DEMO.cfg"},
        {"user privileges", [] { return ServerFileLock::UserPrivileges("DEMO"); }, "DEMO\\UserPrivileges.key"},
    };
    for (const auto& c : cases) {
        unlock(c.lockName);
        try {
            ServerFileLock lock = c.take();
            EXPECT_TRUE(lock.Held()) << c.name;
            EXPECT_TRUE(lockAs("lee", c.lockName).contains("pat")) << c.name;
            Raise(VbErr::InvalidProcedureCall);
        } catch (const VanError&) {
        }
        EXPECT_EQ(lockAs("lee", c.lockName), "success") << c.name;

        // Held by another: refused, and the other's lock stays when the scope ends.
        prompt->msgBoxAnswers.push_back(Vb::vbAbort);
        {
            ServerFileLock lock = c.take();
            EXPECT_FALSE(lock.Held()) << c.name;
        }
        EXPECT_TRUE(lockAs("pat", c.lockName).contains("lee")) << c.name;
        unlock(c.lockName);
    }
}

// An unlock whose answer was lost: asking for the lock again tells whether it
// took effect. Not yet: the lock is taken back and given back, nothing shown.
// Done, and another user took the lock before the question: that user's lock
// stays.
TEST_F(LocksAgainstServer, LostUnlockAnswer)
{
    struct Case {
        const char* name;
        const char* rule;
        bool otherTakesItBetween;
        const char* holderAfter; // "" for free
    } cases[] = {
        {"dropped before it was carried out", "function=UnlockDbFile&kind=drop&count=1", false, ""},
        {"carried out, answer dropped", "function=UnlockDbFile&kind=drop&when=after&count=1", false, ""},
        {"carried out, another user locks before the question", "function=UnlockDbFile&kind=drop&when=after&count=1",
         true, "kim"},
    };
    const QString name = QStringLiteral("vantrel.key");
    for (const auto& c : cases) {
        unlock(name);
        ASSERT_TRUE(ClientSubs::LockSystemConfiguration()) << c.name;
        prompt->asked.clear();
        server->injectFault(QString::fromLatin1(c.rule));
        bool taken = false;
        QMetaObject::Connection watch;
        if (c.otherTakesItBetween) {
            // Right when the unlock's failure is known, before anything else goes out.
            watch = QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int state) {
                if (state == InetTransfer::icError && !taken) {
                    taken = true;
                    EXPECT_EQ(lockAs("kim", name), "success");
                }
            });
        }
        EXPECT_EQ(errorOf([] { ClientSubs::UnlockSystemConfiguration(); }), 0) << c.name;
        QObject::disconnect(watch);
        EXPECT_EQ(taken, c.otherTakesItBetween) << c.name;
        EXPECT_TRUE(prompt->asked.isEmpty()) << c.name;
        const QString other = lockAs("lee", name);
        if (*c.holderAfter) {
            EXPECT_TRUE(other.contains(QLatin1String(c.holderAfter))) << c.name << ": " << other.toStdString();
        } else {
            EXPECT_EQ(other, "success") << c.name;
        }
        unlock(name);
    }
}

// A lock taken for one step and left on the server (its unlock refused or
// unanswered, or its own answer lost after the server granted it) goes back
// at the next request that reaches the server: not while a step of this
// client holds the name again, and never another user's lock taken since.
TEST_F(LocksAgainstServer, AStepsLockLeftOnTheServerGoesBackAtTheNextRequest)
{
    enum class Left { UnlockRefused, ServerStopped, LockAnswerLost, LockThenServerKilled };
    struct Case {
        const char* name;
        Left left;
        bool heldAgain;  // a step takes the name again before the next request
        bool otherTakes; // another user breaks the lock and takes it before the next request
    } cases[] = {
        {"unlock refused", Left::UnlockRefused, false, false},
        {"server stopped before the unlock", Left::ServerStopped, false, false},
        {"lock granted, its answer lost", Left::LockAnswerLost, false, false},
        {"lock granted, the server killed before its answer", Left::LockThenServerKilled, false, false},
        {"unlock refused, the name taken again", Left::UnlockRefused, true, false},
        {"unlock refused, another user's lock since", Left::UnlockRefused, false, true},
    };
    const QString name = QStringLiteral("DEMO\\7.qxx");
    for (const auto& c : cases) {
        unlock(name);
        prompt->asked.clear();
        std::shared_ptr<clsWebInterface> web;
        switch (c.left) {
        case Left::UnlockRefused: {
            ServerFileLock lock = ServerFileLock::File(name, web);
            ASSERT_TRUE(lock.Held()) << c.name;
            server->injectFault(QStringLiteral("function=UnlockDbFile&kind=error&count=1"));
            EXPECT_EQ(errorOf([&] { lock.Release(); }), 0) << c.name;
            break;
        }
        case Left::ServerStopped: {
            ServerFileLock lock = ServerFileLock::File(name, web);
            ASSERT_TRUE(lock.Held()) << c.name;
            server->stop();
            EXPECT_NE(errorOf([&] { lock.Release(); }), 0) << c.name;
            server->startOnSamePort();
            break;
        }
        case Left::LockAnswerLost:
            // Every try carried out, none answered.
            server->injectFault(QStringLiteral("function=LockDbFile&kind=drop&when=after&count=6"));
            EXPECT_NE(errorOf([&] { ServerFileLock::File(name, web); }), 0) << c.name;
            break;
        case Left::LockThenServerKilled:
            // The tries after the first find no server.
            server->injectFault(QStringLiteral("function=LockDbFile&kind=crash&when=after&count=1"));
            EXPECT_NE(errorOf([&] { ServerFileLock::File(name, web); }), 0) << c.name;
            ASSERT_TRUE(server->waitForExit(10000)) << c.name;
            server->startOnSamePort();
            break;
        }
        EXPECT_TRUE(lockAs("lee", name).contains("pat")) << c.name << ": left on the server";
        EXPECT_EQ(OwedUnlocks::Owed(), QStringList{name}) << c.name;
        if (c.heldAgain) {
            ServerFileLock again = ServerFileLock::File(name, web);
            ASSERT_TRUE(again.Held()) << c.name;
            EXPECT_TRUE(OwedUnlocks::Owed().isEmpty()) << c.name;
            nextRequest();
            EXPECT_TRUE(lockAs("lee", name).contains("pat")) << c.name << ": the step's lock stays";
        }
        if (c.otherTakes) {
            unlock(name);
            ASSERT_EQ(lockAs("kim", name), "success") << c.name;
        }
        nextRequest();
        // A lock request without an answer may still be carried out late,
        // however long after: the name, given back, stays owed through
        // requests and synchronisations, and goes once the server is read
        // not to hold it for this user (another user's lock stands there).
        if (c.left == Left::LockAnswerLost || c.left == Left::LockThenServerKilled) {
            EXPECT_EQ(OwedUnlocks::Owed(), QStringList{name}) << c.name;
            EXPECT_EQ(lockAs("lee", name), "success") << c.name;
            unlock(name);
            nextRequest();
            nextSynchronisation();
            EXPECT_EQ(OwedUnlocks::Owed(), QStringList{name}) << c.name;
            EXPECT_EQ(lockAs("lee", name), "success") << c.name;
            nextSynchronisation();
            EXPECT_TRUE(lockAs("kim", name).contains("lee")) << c.name << ": another user's lock stays";
            unlock(name);
        }
        EXPECT_TRUE(OwedUnlocks::Owed().isEmpty()) << c.name;
        const QString after = lockAs("lee", name);
        if (c.otherTakes) {
            EXPECT_TRUE(after.contains("kim")) << c.name << ": " << after.toStdString();
        } else {
            EXPECT_EQ(after, "success") << c.name;
        }
        EXPECT_TRUE(prompt->asked.isEmpty()) << c.name;
    }
    unlock(name);
}

// A request's own outcome is what its caller reads after it, also when an
// owed lock was given back (or failed to be) right after the request's
// answer: a lock whose answer was empty, and whose give-back of another
// name found the server gone, is still known as possibly granted.
TEST_F(LocksAgainstServer, AGiveBackAfterARequestLeavesTheRequestsOwnOutcome)
{
    const QString owed = QStringLiteral("DEMO\\8.qxx");
    const QString name = QStringLiteral("DEMO\\9.qxx");
    unlock(owed);
    unlock(name);
    std::shared_ptr<clsWebInterface> web;
    {
        ServerFileLock lock = ServerFileLock::File(owed, web);
        ASSERT_TRUE(lock.Held());
        server->injectFault(QStringLiteral("function=UnlockDbFile&kind=error&count=1"));
        EXPECT_EQ(errorOf([&] { lock.Release(); }), 0);
    }
    ASSERT_EQ(OwedUnlocks::Owed(), QStringList{owed});
    // Granted, answered empty; the server is gone before the give-back's
    // request. The answer ends its connection: a request written on an idle
    // one the server dropped unseen may have reached it, and is owed as such.
    server->injectFault(QStringLiteral("function=LockDbFile&kind=empty&when=after&count=1&close=1"));
    bool stopped = false;
    const QMetaObject::Connection watch =
        QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int state) {
            if (state == InetTransfer::icResponseCompleted && !stopped) {
                stopped = true;
                server->stop();
            }
        });
    EXPECT_EQ(errorOf([&] { ServerFileLock::File(name, web); }), ProgramErrorNumbers::NoReply);
    QObject::disconnect(watch);
    ASSERT_TRUE(stopped);
    server->startOnSamePort();
    EXPECT_TRUE(lockAs("lee", name).contains("pat"));
    QStringList both{owed, name};
    QStringList owing = OwedUnlocks::Owed();
    owing.sort();
    EXPECT_EQ(owing, both);
    // Given back at the next request; a give-back a loaded machine leaves
    // unanswered stays owed for the one after, for a while at most.
    const QDeadlineTimer bound(30000);
    do {
        std::shared_ptr<clsWebInterface> next;
        Interface::GetLastQxNumber(QStringLiteral("DEMO"), next);
    } while (!OwedUnlocks::Owed().isEmpty() && !bound.hasExpired());
    EXPECT_TRUE(OwedUnlocks::Owed().isEmpty());
    EXPECT_EQ(lockAs("lee", name), "success");
    EXPECT_EQ(lockAs("lee", owed), "success");
    unlock(owed);
    unlock(name);
}

// Every lock the client takes, a dialog's as a step's, is on the owed-work
// record from its request until it is given back: a run killed or ended
// while it is held gives it back at its next start. One whose unlock the
// server refuses stays owed, and goes back at the next request.
TEST_F(LocksAgainstServer, EveryLockIsOnTheRecordUntilItIsGivenBack)
{
    struct Case {
        const char* name;
        QString lockName;
        std::function<ServerFileLock()> take;
    };
    std::shared_ptr<clsWebInterface> web;
    const QList<Case> cases{
        {"system configuration", QStringLiteral("vantrel.key"), [] { return ServerFileLock::SystemConfiguration(); }},
        {"project configuration", QStringLiteral("DEMO\\DEMO.cfg"),
         [] { return ServerFileLock::ProjectConfiguration(QStringLiteral("DEMO")); }},
        {"project users", QStringLiteral("DEMO\\UserPrivileges.key"),
         [] { return ServerFileLock::UserPrivileges(QStringLiteral("DEMO")); }},
        {"one step's", QStringLiteral("DEMO\\7.qxx"), [&] { return ServerFileLock::File(QStringLiteral("DEMO\\7.qxx"), web); }},
    };
    const auto onRecord = [](const QString& name) { return OwedWork::Read().contains(OwedWork::Unlock(name)); };
    for (const Case& c : cases) {
        unlock(c.lockName);
        {
            ServerFileLock lock = c.take();
            ASSERT_TRUE(lock.Held()) << c.name;
            EXPECT_TRUE(onRecord(c.lockName)) << c.name << ": while held";
            EXPECT_TRUE(OwedUnlocks::Owed().isEmpty()) << c.name;
        }
        EXPECT_EQ(lockAs("lee", c.lockName), "success") << c.name;
        unlock(c.lockName);
        EXPECT_TRUE(OwedWork::Read().isEmpty()) << c.name << ": given back";

        {
            ServerFileLock lock = c.take();
            ASSERT_TRUE(lock.Held()) << c.name;
            server->injectFault(QStringLiteral("function=UnlockDbFile&kind=error&count=1"));
        }
        EXPECT_TRUE(lockAs("lee", c.lockName).contains("pat")) << c.name << ": left on the server";
        EXPECT_EQ(OwedUnlocks::Owed(), QStringList{c.lockName}) << c.name;
        EXPECT_TRUE(onRecord(c.lockName)) << c.name << ": owed";
        std::shared_ptr<clsWebInterface> next;
        Interface::GetLastQxNumber(QStringLiteral("DEMO"), next);
        EXPECT_TRUE(OwedUnlocks::Owed().isEmpty()) << c.name;
        EXPECT_TRUE(OwedWork::Read().isEmpty()) << c.name << ": given back at the next request";
        EXPECT_EQ(lockAs("lee", c.lockName), "success") << c.name;
        unlock(c.lockName);
    }
}

// A lock request the server holds past the request's time-out: the client
// asks again and is granted the lock, and the server carries the first
// request out later. The step's unlock leaves the name owed, on the record
// too, and the next synchronisation gives the late lock back; the name stays
// owed, since the client cannot tell the late lock from a free one, until
// the server is read to hold it for another user.
TEST_F(LocksAgainstServer, ALockGrantedLateGoesBackAtTheNextSynchronisation)
{
    const QString name = QStringLiteral("DEMO\\7.qxx");
    unlock(name);
    QElapsedTimer since;
    since.start();
    server->injectFault(QStringLiteral("function=LockDbFile&kind=delay&arg=2000&count=1"));
    std::shared_ptr<clsWebInterface> web;
    {
        ServerFileLock lock = ServerFileLock::File(name, web);
        ASSERT_TRUE(lock.Held());
    }
    EXPECT_EQ(OwedUnlocks::Owed(), QStringList{name});
    const QList<OwedWork::Entry> owed = OwedWork::Read();
    ASSERT_EQ(owed.size(), 1);
    EXPECT_EQ(owed[0].Name, name);
    EXPECT_GT(owed[0].Unanswered, 0);
    // The first request is carried out once its delay is over, long after
    // the transport's time-out (15 seconds of 50 milliseconds).
    QThread::msleep(std::max<qint64>(0, 2500 - since.elapsed()));
    EXPECT_TRUE(lockAs("lee", name).contains("pat"));
    nextSynchronisation();
    EXPECT_EQ(lockAs("lee", name), "success");
    EXPECT_EQ(OwedUnlocks::Owed(), QStringList{name});
    EXPECT_EQ(OwedWork::Read().size(), 1);
    // Held by another user at the next one: this user's is gone.
    nextSynchronisation();
    EXPECT_TRUE(OwedUnlocks::Owed().isEmpty());
    EXPECT_TRUE(OwedWork::Read().isEmpty());
    EXPECT_TRUE(lockAs("kim", name).contains("lee"));
    unlock(name);
}

// An owed lock whose give-back gets no answer (no server found between a
// request's answer and the give-back) is not tried in vain: only the
// server's refusals count toward the tries after which it is left to the
// lock prompt. Once the server answers again, the lock goes back.
TEST_F(LocksAgainstServer, AGiveBackWithoutAnAnswerIsNoFailedTry)
{
    const QString name = QStringLiteral("DEMO\\7.qxx");
    unlock(name);
    std::shared_ptr<clsWebInterface> web;
    {
        ServerFileLock lock = ServerFileLock::File(name, web);
        ASSERT_TRUE(lock.Held());
        server->injectFault(QStringLiteral("function=UnlockDbFile&kind=error&count=1"));
    }
    ASSERT_EQ(OwedUnlocks::Owed(), QStringList{name});
    // More times than an owed lock is tried.
    const QString address = Settings().gstrServerAddress;
    for (int i = 0; i < 4; ++i) {
        // Right after the request's answer, the server is no longer found
        // where it was: the give-back's connection is refused.
        bool moved = false;
        const QMetaObject::Connection watch =
            QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int state) {
                if (state == InetTransfer::icResponseCompleted && !moved) {
                    moved = true;
                    Settings().gstrServerAddress = QStringLiteral("127.0.0.1:1/vantrel.asp");
                }
            });
        nextRequest();
        QObject::disconnect(watch);
        Settings().gstrServerAddress = address;
        ASSERT_TRUE(moved) << i;
        EXPECT_EQ(OwedUnlocks::Owed(), QStringList{name}) << i;
        EXPECT_TRUE(lockAs("lee", name).contains("pat")) << i;
    }
    nextRequest();
    EXPECT_TRUE(OwedUnlocks::Owed().isEmpty());
    EXPECT_TRUE(OwedWork::Read().isEmpty());
    EXPECT_EQ(lockAs("lee", name), "success");
    unlock(name);
}

// The system's end bounds the requests: a command's request (a save's) is
// cut at the first bound and fails as the program's end, not as a server
// that does not answer, and no command's request is sent after it; the
// unlocks get time of their own up to the second bound, and one cut there
// stays owed, on the record for the next start.
TEST_F(LocksAgainstServer, AtTheEndTheLocksGoBackInTimeOfTheirOwn)
{
    const QString given = QStringLiteral("DEMO\\11.qxx");
    const QString cut = QStringLiteral("DEMO\\12.qxx");
    unlock(given);
    unlock(cut);
    std::shared_ptr<clsWebInterface> web;
    ServerFileLock givenLock = ServerFileLock::File(given, web);
    ServerFileLock cutLock = ServerFileLock::File(cut, web);
    ASSERT_TRUE(givenLock.Held() && cutLock.Held());
    InetTransfer& inet = InetComm::Inet();
    // The requests' own time-outs are far longer than both bounds.
    InetTransfer::setSecondLength(1000);
    server->injectFault(QStringLiteral("function=GetLastQxNumber&kind=delay&arg=20000&count=1"));
    QElapsedTimer took;
    took.start();
    inet.EndBy(QDeadlineTimer(500), QDeadlineTimer(4000));
    std::shared_ptr<clsWebInterface> command;
    EXPECT_EQ(errorOf([&] { Interface::GetLastQxNumber(QStringLiteral("DEMO"), command); }),
              ProgramErrorNumbers::ProgramEnding);
    EXPECT_TRUE(inet.LastRequestStopped());
    EXPECT_LT(took.elapsed(), 4000);
    // Past its bound a command's request is not sent at all.
    EXPECT_EQ(errorOf([&] { Interface::GetLastQxNumber(QStringLiteral("DEMO"), command); }),
              ProgramErrorNumbers::ProgramEnding);
    EXPECT_FALSE(inet.LastRequestSent());

    // The unlock has its own time: given back.
    EXPECT_EQ(errorOf([&] { givenLock.Release(); }), 0);
    EXPECT_EQ(lockAs("lee", given), "success");
    unlock(given);

    // One the server holds past the second bound is cut, and stays owed.
    server->injectFault(QStringLiteral("function=UnlockDbFile&kind=delay&arg=20000&count=1"));
    EXPECT_EQ(errorOf([&] { cutLock.Release(); }), ProgramErrorNumbers::ProgramEnding);
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_EQ(OwedUnlocks::Owed(), QStringList{cut});
    EXPECT_EQ(OwedWork::Read(), QList<OwedWork::Entry>{OwedWork::Unlock(cut)});
    // Past the second bound nothing is sent, and the lock stays owed for the
    // next start rather than be given up after its tries.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(errorOf([] { OwedUnlocks::GiveBack(); }), ProgramErrorNumbers::ProgramEnding);
    EXPECT_EQ(OwedWork::Read(), QList<OwedWork::Entry>{OwedWork::Unlock(cut)});
}

} // namespace
