/*
 * Tests the one shared transport: the reservation that lets a single task use it, the notices
 * about a server that stopped answering, and the requests with their repeats, time-outs, events
 * and logins. Reservation tests watch the counter gintInetInUse and the questions a scripted
 * prompt records. Transport tests set a handler on a loopback server where they need one, call
 * OpenURL, and compare its text or error with the requests the server recorded. OpenURL returns
 * only when the transfer is over but lets events run meanwhile, so handlers and timers must be set
 * before the call. Run state and settings are shared, so loops that change them reset them for
 * each row.
 */
#include "ServerFixture.h"
#include "StartupFixture.h"

#include "core/InetReservation.h"
#include "core/Local.h"
#include "startup/ClientSetupOptions.h"
#include "startup/ClientSubs_Status.h"
#include "startup/ManageCache.h"

#include <QTimer>

namespace {

using InetComm::OpenURL;
using InetComm::Resend;

TEST(Reservation, CounterStaysBetweenZeroAndOne)
{
    // A release with nothing reserved must leave 0; at -1 the next reservation would bring the
    // counter only to 0 and look free.
    InetComm::ReleaseInet();
    EXPECT_EQ(RunState().gintInetInUse, 0);
    EXPECT_FALSE(InetComm::InetInUse());
    EXPECT_TRUE(InetComm::ReserveInet());
    EXPECT_FALSE(InetComm::ReserveInet());
    EXPECT_EQ(RunState().gintInetInUse, 1);
    EXPECT_TRUE(InetComm::InetInUse());
    try {
        // On a busy transport this call raises instead of returning false, so the next line is
        // reached only when the refusal is missing.
        InetComm::ReserveInetOrRaise();
        ADD_FAILURE() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, 9021);
    }
    // Two releases for one reservation: the first takes the counter from 1 to 0, the second must
    // leave it there.
    InetComm::ReleaseInet();
    InetComm::ReleaseInet();
    EXPECT_EQ(RunState().gintInetInUse, 0);
    EXPECT_TRUE(InetComm::ReserveInetOrRaise());
}

TEST(Reservation, TryAgainMessageStopsTheUpdateAndRefuses)
{
    ScriptedPrompt prompt;
    // The transport is free, so this call takes it without a question and leaves the running
    // update alone.
    EXPECT_TRUE(InetComm::ReserveWithTryAgainMessage("Open Project"));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(RunState().gblnStopUpdate);

    // The same call now finds the transport taken: it shows the message under the caller's title,
    // sets the stop flag and returns false. The counter stays at 1, as a refusal neither adds to
    // it nor frees it.
    EXPECT_FALSE(InetComm::ReserveWithTryAgainMessage("Open Project"));
    EXPECT_TRUE(RunState().gblnStopUpdate);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, "Open Project");
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(3143));
    EXPECT_EQ(RunState().gintInetInUse, 1);
}

TEST(Reservation, ScopeTakenLaterGivesBackOnlyWhatItTook)
{
    EXPECT_TRUE(InetComm::ReserveInet()); // another caller's
    {
        // Later makes a scope that holds nothing until take() succeeds, so a caller can decide on
        // the way whether it needs the transport.
        InetComm::Reservation inet{InetComm::Reservation::Later{}};
        EXPECT_FALSE(inet.held());
        EXPECT_FALSE(inet.take(InetComm::Reservation::Ask::Quietly));
        try {
            inet.take(InetComm::Reservation::Ask::OrRaise);
            ADD_FAILURE() << "no error";
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, 9021);
        }
        EXPECT_FALSE(inet.held());
        // The scope holds nothing after two refused takes, so its release must not touch the other
        // caller's count of 1.
        inet.release();
        EXPECT_EQ(RunState().gintInetInUse, 1);
        InetComm::ReleaseInet();

        EXPECT_TRUE(inet.take(InetComm::Reservation::Ask::OrRaise));
        EXPECT_TRUE(inet.take(InetComm::Reservation::Ask::OrRaise)); // held already: no second count
        EXPECT_EQ(RunState().gintInetInUse, 1);
        // One release is enough although take() was called twice, because a scope counts its
        // reservation once.
        inet.release();
        EXPECT_EQ(RunState().gintInetInUse, 0);
        // Taken again and not released by hand: the end of the block has to give it back, which
        // the check after it shows.
        EXPECT_TRUE(inet.take(InetComm::Reservation::Ask::WithTryAgainMessage, "Copy"));
    }
    EXPECT_EQ(RunState().gintInetInUse, 0);
}

TEST(Reservation, CommandsThatOnlyLookAnswerABusyTransportAsTheOthers)
{
    ScriptedPrompt prompt;
    // A free transport gives false and stays free, so a command that only looks has nothing to
    // release afterwards.
    EXPECT_FALSE(InetComm::RefusedWhileInUse("Connected"));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(RunState().gblnStopUpdate);
    EXPECT_EQ(RunState().gintInetInUse, 0) << "nothing taken";

    ASSERT_TRUE(InetComm::ReserveInet());
    // A busy transport gives the same message and stop flag as ReserveWithTryAgainMessage, so the
    // user sees no difference between the two kinds of command.
    EXPECT_TRUE(InetComm::RefusedWhileInUse("Connected"));
    EXPECT_TRUE(RunState().gblnStopUpdate);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].title, "Connected");
    EXPECT_EQ(prompt.asked[0].icon, Vb::vbExclamation);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(3143));
    EXPECT_EQ(RunState().gintInetInUse, 1) << "the holder keeps it";
    InetComm::ReleaseInet();
}

// The message alone, for a command that found the transfer itself still busy:
// a running update goes on and nothing is reserved.
TEST(Reservation, TheTryAgainMessageAloneLeavesTheUpdateRunning)
{
    ScriptedPrompt prompt;
    InetComm::ShowTryAgainMessage("Connected");
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(3143));
    EXPECT_EQ(prompt.asked[0].title, "Connected");
    // The prompt records the button argument as decimal text, so the expected flags are combined
    // first and then turned into a string.
    EXPECT_EQ(prompt.asked[0].buttons, QString::number(Vb::vbOKOnly | Vb::vbExclamation));
    EXPECT_FALSE(RunState().gblnStopUpdate);
    EXPECT_EQ(RunState().gintInetInUse, 0);
}

// The notice of a silent server gives one reservation back: the scope hands
// its own over (taking it first when free), and gives back nothing more when
// it ends, whoever reserves the transport after the notice.
TEST(Reservation, AScopeHandsItsReservationToTheNotice)
{
    // No row sets both flags: the counter allows one reservation, so the second ASSERT_TRUE below
    // would fail.
    struct Case { const char* name; bool scopeHolds; bool otherHolds; } cases[] = {
        {"held by the scope", true, false},
        {"given back before, transport free", false, false},
        {"given back before, another task's", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunState();
        ScriptedPrompt prompt;
        RunState().gstrConnectionState = QStringLiteral("Connected");
        {
            InetComm::Reservation inet{InetComm::Reservation::Later{}};
            if (c.scopeHolds) {
                ASSERT_TRUE(inet.take(InetComm::Reservation::Ask::Quietly));
            }
            if (c.otherHolds) {
                ASSERT_TRUE(InetComm::ReserveInet());
            }
            // The counter is 1 afterwards in each row, by three ways: the scope's own reservation
            // is kept, a free one is taken (0 to 1), or the other task's is left as it is. In each
            // case the scope no longer counts as holder.
            inet.handOver();
            EXPECT_FALSE(inet.held());
            EXPECT_EQ(RunState().gintInetInUse, 1);
            ClientSubs::NotifyServerDisconnected();
            EXPECT_EQ(RunState().gintInetInUse, 0);
            // Made while the scope is still alive. If its end released once more, the counter
            // would drop to 0 and the command would lose its reservation, which the check after
            // the block would show.
            ASSERT_TRUE(InetComm::ReserveInet()); // a user command after the notice
        }
        EXPECT_EQ(RunState().gintInetInUse, 1) << "the command's reservation stays";
        InetComm::ReleaseInet();
    }
}

// Every holder, on every way out: what it took is given back, another task's
// reservation stays, and the notice of a silent server gives back the one the
// holder handed it.
class TransportHolders : public ServerFixture {
protected:
    // Puts a setup.txt on the server, so that the rows without a fault have a file to ask about.
    void SetUp() override
    {
        ServerFixture::SetUp();
        QFile onServer(server->dataPath("setup.txt"));
        ASSERT_TRUE(onServer.open(QIODevice::WriteOnly));
        onServer.write("network_setup=n\r\nEOF\r\n");
    }
};

TEST_F(TransportHolders, TheCountAfterEveryWayOut)
{
    struct Holder { const char* name; std::function<void()> run; } holders[] = {
        {"client setup options", [] { ClientSetupOptions::ReadClientSetupOptions(); }},
        {"timed update", [] { ManageCache::DoTimedUpdateOfMdbFiles(); }},
    };
    // A null fault leaves the server answering normally. With 2 holders and 4 ways out the loops
    // make 8 runs.
    struct Way { const char* name; const char* fault; bool otherHolds; } ways[] = {
        {"answered", nullptr, false},
        {"server error", "function=GetFileDate&kind=error", false},
        {"no reply", "function=GetFileDate&kind=empty", false},
        {"another task holds the transport", nullptr, true},
    };
    for (const auto& h : holders) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(h.name) + ", " + w.name);
            // Removes local files an earlier run may have left, so that each combination starts
            // from the same state.
            QFile::remove(Settings().gstrDatabaseHome + "/setup.txt");
            QFile::remove(Settings().gstrKeyFilePath);
            if (w.fault)
                server->injectFault(QString::fromLatin1(w.fault));
            if (w.otherHolds) {
                ASSERT_TRUE(InetComm::ReserveInet());
            }
            // The error is caught and kept, because the counter must be right whether or not the
            // holder raised one. Only the "server error" row also demands an error.
            const qint32 error = errorOf(h.run);
            // Cleared before the checks, so that a fault meant for this row cannot reach the next
            // one.
            server->clearFaults();
            // Wrapped in QByteArray to compare the text; == on two char pointers would compare
            // addresses.
            if (QByteArray(w.name) == "server error") {
                EXPECT_NE(error, 0) << "the refresh failed while held";
            }
            // With another holder the count must still be 1, its reservation; otherwise the run
            // must have given back what it took, leaving 0.
            EXPECT_EQ(RunState().gintInetInUse, w.otherHolds ? 1 : 0);
            // Frees the other task's reservation before the next row. In the other rows the
            // counter is 0 already and stays there.
            InetComm::ReleaseInet();
        }
    }
}

// The rows fix a plain text reduction, not an HTML parser. In the first, what stands before <body>
// is dropped, title included, and the heading and the paragraph each end in a line break. Other
// tags vanish, line breaks in the source are dropped, entities stay as written, a lone > is
// removed, and an unclosed < swallows the rest.
TEST(HtmlToText, ReducesMarkup)
{
    struct Case { const char* html; const char* text; } cases[] = {
        {"<html><head><title>500</title></head><body><h2>Server Error</h2><p>Bad thing</p></body></html>",
         "Server Error\r\nBad thing\r\n"},
        {"no body <b>bold</b> text", "no body bold text"},
        {"a > b", "a  b"},
        {"keep <unclosed rest", "keep "},
        {"line1\r\nline2\nline3", "line1line2line3"},
        {"<BODY>caps</P>", "caps"}, // only the exact lower-case tags count
        {"x<body>&amp;</p>", "&amp;\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InetComm::HtmlToText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

TEST(Notices, StateStatusAndReservation)
{
    // A message of 0 means that no question may appear. Only "Connected" changes, to
    // "Disconnected"; other states are kept. NotifyServerNotResponding speaks in each of its rows,
    // with 10004 when connected and 10005 otherwise, while NotifyServerDisconnected speaks only
    // when connected.
    struct Case { const char* before; bool notResponding; int message; const char* after; } cases[] = {
        {"Connected", true, 10004, "Disconnected"},
        {"Offline", true, 10005, "Offline"},
        {"", true, 10005, ""},
        {"Disconnected", true, 10005, "Disconnected"},
        {"Connected", false, 10004, "Disconnected"},
        {"Offline", false, 0, "Offline"},
        {"Disconnected", false, 0, "Disconnected"},
    };
    for (const auto& c : cases) {
        ResetSettings();
        ResetRunState();
        ScriptedPrompt prompt;
        RunState().gstrConnectionState = QString::fromLatin1(c.before);
        // Each row starts with the transport reserved and the wait pointer on, so the zeros
        // checked below show that the notice undid both, even where it had no message to show.
        RunState().gintInetInUse = 1;
        prompt.waitPointer(true);
        if (c.notResponding)
            ClientSubs::NotifyServerNotResponding();
        else
            ClientSubs::NotifyServerDisconnected();
        EXPECT_EQ(RunState().gstrConnectionState, QString::fromLatin1(c.after)) << c.before;
        EXPECT_EQ(RunState().gintInetInUse, 0) << c.before;
        EXPECT_EQ(prompt.statusTexts, QStringList{QString()}) << c.before;
        EXPECT_EQ(prompt.waitDepth, 0) << c.before;
        if (c.message) {
            ASSERT_EQ(prompt.asked.size(), 1) << c.before;
            EXPECT_EQ(prompt.asked[0].text, Local::ResolveLocString(c.message));
            EXPECT_EQ(prompt.asked[0].buttons, QString::number(Vb::vbOKOnly));
        } else {
            EXPECT_TRUE(prompt.asked.isEmpty()) << c.before;
        }
    }
}

class Transport : public StartupFixture {
protected:
    // The default query is a read, which may be sent again. An empty query addresses the bare
    // page.
    QString url(const QString& query = QStringLiteral("?function=GetFileSize&filename=a")) const
    {
        return QStringLiteral("http://") + server->pageAddress() + query;
    }
};

TEST_F(Transport, ReplyBodyComesBackAsText)
{
    // The byte e9 is é in Latin-1 and, followed by a space, not valid UTF-8, so this shows that
    // the body is decoded one byte per character.
    server->handler = [](const HttpRequest&) { return HttpResponse::text("caf\xe9 12"); };
    EXPECT_EQ(OpenURL(url(), 5), QString::fromUtf8("café 12"));
    ASSERT_EQ(server->requests.size(), 1);
    EXPECT_EQ(server->requests[0].method, "GET");
    // The 5 passed to OpenURL counts repeats and is not a time limit; the limit is 15 after the
    // call.
    EXPECT_EQ(InetComm::Inet().RequestTimeout, 15);
}

// An HTTP status of 500 or 404 is no transfer error: the body is returned as it came, even an
// empty one. Two calls make two requests although each allowed 5 repeats.
TEST_F(Transport, ErrorPagesAndEmptyRepliesAreReplies)
{
    const QByteArray page = "<html><body><p>Internal error</p></body></html>";
    server->handler = [&](const HttpRequest&) { return HttpResponse::text(page, 500); };
    EXPECT_EQ(OpenURL(url(), 5), QString::fromLatin1(page));
    server->handler = [](const HttpRequest&) { return HttpResponse::text("", 404); };
    EXPECT_EQ(OpenURL(url(), 5), QString());
    EXPECT_EQ(server->requests.size(), 2);
}

TEST_F(Transport, SilentServerCostsSixAttemptsThenTheTimeOut)
{
    // Hang leaves the request without an answer, so each attempt ends only by the transport's own
    // time-out.
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Hang; return r; };
    const VanError e = raisedBy([&] { OpenURL(url(), 5); });
    EXPECT_EQ(e.Number, InetTransfer::ErrRequestTimedOut);
    EXPECT_TRUE(e.Source.startsWith("Inetcomm:OpenURL ")) << e.Source.toStdString();
    // One first attempt and 5 repeats make 6; with 0 repeats, as below, a single request is left.
    EXPECT_EQ(server->requests.size(), 6);

    server->requests.clear();
    raisedBy([&] { OpenURL(url(), 0); });
    EXPECT_EQ(server->requests.size(), 1);
}

// Close drops the connection after the request has arrived. The client cannot know whether the
// server acted on it, so a request that changes data must not be repeated, while a read may be.
TEST_F(Transport, LostReplyIsRetriedOnlyForReads)
{
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Close; return r; };

    const VanError once = raisedBy([&] { OpenURL(url("?function=SaveProblemReport&filename=x"), 5, Resend::IfNotSent); });
    EXPECT_EQ(once.Number, InetTransfer::ErrTransferFailed);
    EXPECT_EQ(server->requests.size(), 1) << "a request that changes data went out again";

    server->requests.clear();
    const VanError read = raisedBy([&] { OpenURL(url(), 5); });
    EXPECT_EQ(read.Number, InetTransfer::ErrTransferFailed);
    // A lower bound: the first attempt and 5 repeats give 6, and more are accepted for a read.
    EXPECT_GE(server->requests.size(), 6);
}

TEST_F(Transport, RequestThatNeverLeftIsRetried)
{
    // Nobody listens on the port: the request never goes out, so even one that
    // changes data may be tried again.
    const quint16 deadPort = server->port();
    // Closes the port, whose number had to be read before the server was gone.
    server.reset();
    int starts = 0;
    // No server is left to count requests, so the starts are counted from the transport's own
    // state events.
    QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int s) {
        if (s == InetTransfer::icRequesting)
            ++starts;
    });
    const VanError e = raisedBy([&] {
        OpenURL(QStringLiteral("http://127.0.0.1:%1/vantrel.asp?function=DeleteFile").arg(deadPort), 5, Resend::IfNotSent);
    });
    EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
    EXPECT_EQ(starts, 6);
}

TEST_F(Transport, BusyTransportRefusesASecondRequest)
{
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Hang; return r; };
    InetTransfer& inet = InetComm::Inet();
    // Set by hand because Execute is called directly here, not through OpenURL.
    inet.RequestTimeout = 15;
    // Execute returns at once, so the transfer is still running when OpenURL is called. OpenURL
    // must then raise an error rather than wait or replace the running request.
    inet.Execute(url(), "GET");
    EXPECT_TRUE(inet.StillExecuting());
    const VanError e = raisedBy([&] { OpenURL(url(), 5); });
    EXPECT_EQ(e.Number, InetTransfer::ErrStillExecuting);
    inet.WaitWhileExecuting();
    EXPECT_FALSE(inet.StillExecuting());
    // The running request ends by its own time-out, which shows that the refused call did not
    // disturb it.
    EXPECT_EQ(inet.LastError(), InetTransfer::ErrRequestTimedOut);
}

TEST_F(Transport, EventsRunWhileWaiting)
{
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Hang; return r; };
    bool ticked = false;
    // A zero timer fires on the next pass of the event loop, so it can tick before the check only
    // if OpenURL lets events run while it waits.
    QTimer::singleShot(0, [&] { ticked = true; });
    raisedBy([&] { OpenURL(url(), 0); });
    EXPECT_TRUE(ticked);
}

TEST_F(Transport, StateEventsAndFlags)
{
    QList<int> states;
    QObject::connect(&InetComm::Inet(), &InetTransfer::StateChanged, [&](int s) { states.append(s); });
    // The request name decides which flag a finished reply sets: "Connect" sets
    // gblnConnectResponseReceived and leaves gblnInetResponseComplete false.
    RunState().gstrInetRequest = QStringLiteral("Connect");
    OpenURL(url(QString()), 1);
    EXPECT_TRUE(RunState().gblnConnectResponseReceived);
    EXPECT_FALSE(RunState().gblnInetResponseComplete);
    // Fatal, because the checks below use first() and the last two entries. Only the start and the
    // end of the order are fixed; other states may come between.
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.first(), InetTransfer::icRequesting);
    EXPECT_TRUE(states.contains(InetTransfer::icRequestSent));
    EXPECT_EQ(states.mid(states.size() - 2), (QList<int>{InetTransfer::icResponseReceived, InetTransfer::icResponseCompleted}));

    states.clear();
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Close; return r; };
    RunState().gstrInetRequest = QStringLiteral("GetFile");
    raisedBy([&] { OpenURL(url(), 0, Resend::IfNotSent); });
    // A lost reply has to end in icError, and the "GetFile" request must not be marked complete.
    EXPECT_EQ(states.last(), InetTransfer::icError);
    EXPECT_FALSE(RunState().gblnInetResponseComplete);
}

TEST_F(Transport, BadAddressIsATransferError)
{
    // One address for each way to be unusable: a scheme other than http or https, no host, and no
    // scheme at all.
    for (const char* bad : {"ftp://host/vantrel.asp", "http:///vantrel.asp", "vantrel.asp"}) {
        const VanError e = raisedBy([&] { OpenURL(QString::fromLatin1(bad), 0); });
        EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed) << bad;
    }
}

// HTTP authentication: the server asks, the transport answers with the
// settings' login, once, and only to the server's own origin.
class Authentication : public Transport {
protected:
    // Replaces the handler after the base set-up, as the server has to exist by then. Tests that
    // need another answer put in their own handler.
    void SetUp() override
    {
        Transport::SetUp();
        server->handler = [this](const HttpRequest& r) { return guarded(r, "pat:s3cret"); };
    }
    // Answers "Connected" only to the exact login and otherwise sends a 401 page with a challenge.
    // Being static, it can guard a second server as well.
    static HttpResponse guarded(const HttpRequest& r, const QByteArray& userPassword)
    {
        if (r.header("Authorization") == "Basic " + userPassword.toBase64())
            return HttpResponse::text("Connected");
        HttpResponse resp = HttpResponse::text("<html><body><p>Access denied</p></body></html>", 401);
        resp.headers.append({QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"vantrel\"")});
        return resp;
    }
    // Changes the settings only. The transport is not told, so a test that calls this between
    // requests sees whether it reads them afresh.
    void login(const char* required, const char* name, const char* password)
    {
        Settings().gstrLoginRequired = QString::fromLatin1(required);
        Settings().gstrLoginName = QString::fromLatin1(name);
        Settings().gstrPassword = QString::fromLatin1(password);
    }
};

TEST_F(Authentication, AnswersTheChallengeWithTheSettings)
{
    login("yes", "pat", "s3cret");
    EXPECT_EQ(OpenURL(url(), 5), "Connected");
    for (const auto& r : server->requests)
        EXPECT_FALSE(r.target.contains("s3cret"));
}

TEST_F(Authentication, ChangesGoOutOnceWithTheirCredentials)
{
    login("yes", "pat", "s3cret");
    // Three rounds, so that the later ones show the rule holds after a login has already been
    // accepted. Each round sends one change by OpenURL and one with a body by Execute.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(OpenURL(url("?function=SaveProblemReport&filename=x"), 5, Resend::IfNotSent), "Connected");
        InetComm::Inet().Execute(url("?function=PutFile&filename=x"), "POST", "Abody", {}, true);
        InetComm::Inet().WaitWhileExecuting();
        EXPECT_EQ(InetComm::Inet().LastError(), 0);
    }
    int saves = 0;
    int puts = 0;
    // Requests for other functions are passed over: the rule is about the changes alone, which
    // must carry the login when they first arrive.
    for (const auto& r : server->requests) {
        if (r.target.contains("SaveProblemReport")) {
            ++saves;
            EXPECT_FALSE(r.header("Authorization").isEmpty());
        }
        if (r.target.contains("PutFile")) {
            ++puts;
            EXPECT_EQ(r.body, "Abody");
            EXPECT_FALSE(r.header("Authorization").isEmpty());
        }
    }
    // Three rounds give exactly 3 of each. A change sent without a login and repeated after the
    // 401 would arrive twice and make 6.
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(puts, 3);
}

TEST_F(Authentication, WrongOrMissingCredentialsGiveTheServersPage)
{
    // A wrong password, a correct login with its use switched off, and no login at all. Each must
    // give the server's 401 page as an ordinary reply, not an error.
    struct Case { const char* required; const char* name; const char* password; } cases[] = {
        {"yes", "pat", "wrong"}, {"no", "pat", "s3cret"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        server->requests.clear();
        login(c.required, c.name, c.password);
        EXPECT_EQ(OpenURL(url(), 5), "<html><body><p>Access denied</p></body></html>") << c.required << c.password;
        // At most the first request and one answer to the challenge; a rejected login must not be
        // offered again.
        EXPECT_LE(server->requests.size(), 2) << "asked again and again";
    }
}

TEST_F(Authentication, NewCredentialsTakeEffect)
{
    login("yes", "pat", "s3cret");
    EXPECT_EQ(OpenURL(url(), 5), "Connected");
    login("yes", "pat", "other");
    // The server accepted the earlier login, so "Connected" here would mean that the transport
    // still used it instead of the changed settings.
    EXPECT_NE(OpenURL(url(), 5), "Connected");
    login("yes", "pat", "s3cret");
    EXPECT_EQ(OpenURL(url(), 5), "Connected");
}

TEST_F(Authentication, CredentialsNeverGoToAnotherHost)
{
    LoopbackHttpServer elsewhere;
    // This server asks for a login too, so a client willing to send one to a new host would be
    // given the occasion.
    elsewhere.handler = [](const HttpRequest& r) { return guarded(r, "pat:s3cret"); };
    server->handler = [&](const HttpRequest&) {
        HttpResponse r = HttpResponse::text("", 302);
        r.headers.append({QByteArray("Location"), QStringLiteral("http://localhost:%1/vantrel.asp").arg(elsewhere.port()).toLatin1()});
        return r;
    };
    login("yes", "pat", "s3cret");
    EXPECT_NE(OpenURL(url(), 0), "Connected");
    for (const auto& r : elsewhere.requests)
        EXPECT_TRUE(r.header("Authorization").isEmpty());
}

TEST_F(Authentication, UserInfoInTheAddressIsNotSent)
{
    login("no", "", "");
    // An address of the form name:password@host. With the login switched off, the part before the
    // @ must not be turned into an Authorization header.
    Settings().gstrServerAddress = "pat:s3cret@" + server->pageAddress();
    OpenURL(Settings().gstrHttp + Settings().gstrServerAddress, 0);
    // A single request: the 401 was not answered with the name and password from the address.
    ASSERT_EQ(server->requests.size(), 1);
    EXPECT_TRUE(server->requests[0].header("Authorization").isEmpty());
    // The form of the address meant for display must leave the password out as well.
    EXPECT_FALSE(InetTransfer::DisplayUrl(Settings().gstrHttp + Settings().gstrServerAddress).contains("s3cret"));
}

} // namespace

namespace {

TEST_F(Transport, StoppingTheTransportEndsTheWait)
{
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Hang; return r; };
    // The timer runs inside OpenURL's own wait, so the transport is reset while its caller is
    // still waiting for it.
    QTimer::singleShot(0, [] { InetComm::ResetInet(); });
    const VanError e = raisedBy([&] { OpenURL(url(), 0); });
    // A stopped transfer is reported as failed, not as timed out, which tells it from a server
    // that merely stays silent.
    EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
    EXPECT_FALSE(InetComm::Inet().StillExecuting());
}

} // namespace
