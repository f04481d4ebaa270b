// The client against a server that answers badly: replies cut short, replies
// far longer than any the client asks for, replies with damaged bytes. Each
// ends in an error its caller knows, and the transport is free afterwards.
#include "StartupFixture.h"

#include "core/ConnectionStates.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/clsWebInterface.h"

#include <functional>

namespace {

using InetComm::OpenURL;

constexpr qint64 Limit = 64 * 1024;

class HostileServer : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        RunState().gstrConnectionState = ConnectionStates::Connected;
    }
    QString url() const { return QStringLiteral("http://") + server->pageAddress() + QStringLiteral("?function=GetFileSize&filename=a"); }
    void answer(const HttpResponse& reply)
    {
        server->handler = [reply](const HttpRequest&) { return reply; };
    }
    // The next request goes through as if nothing had happened.
    void expectTransportFree(const char* what)
    {
        EXPECT_FALSE(InetComm::Inet().StillExecuting()) << what;
        answer(HttpResponse::text("12"));
        EXPECT_EQ(OpenURL(url(), 0), QStringLiteral("12")) << what;
    }
};

HttpResponse streamed(qint64 bytes, bool announced)
{
    return HttpResponse::stream(bytes, announced);
}

// A reply up to the limit is taken whole; one byte more is refused, whether
// its length was announced or not, as a failed transfer that a read tries
// again.
TEST_F(HostileServer, RepliesLongerThanTheLimitAreRefused)
{
    InetTransfer::setReplyLimit(Limit);
    const struct Case {
        const char* what;
        HttpResponse reply;
        bool refused;
    } cases[] = {
        {"at the limit", HttpResponse::text(QByteArray(Limit, 'a')), false},
        {"at the limit, not announced", streamed(Limit, false), false},
        {"one byte more", HttpResponse::text(QByteArray(Limit + 1, 'a')), true},
        {"one byte more, not announced", streamed(Limit + 1, false), true},
        {"4 MB announced", streamed(4 << 20, true), true},
        {"4 MB not announced", streamed(4 << 20, false), true},
    };
    for (const Case& c : cases) {
        answer(c.reply);
        server->requests.clear();
        if (!c.refused) {
            EXPECT_EQ(OpenURL(url(), 5).size(), Limit) << c.what;
            EXPECT_EQ(server->requests.size(), 1) << c.what;
            continue;
        }
        const VanError e = raisedBy([&] { OpenURL(url(), 5); });
        EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed) << c.what;
        EXPECT_TRUE(e.Description.contains(QStringLiteral("longer than %1 bytes").arg(Limit))) << c.what;
        EXPECT_TRUE(e.Source.startsWith(u"Inetcomm:OpenURL ")) << c.what;
        // The network layer may itself send a read once more on a fresh connection.
        EXPECT_GE(server->requests.size(), 6) << c.what;
        expectTransportFree(c.what);
    }
}

// Without a lowered limit: a body announced at 3 GB is refused on its
// headers, before the client waits for a byte of it.
TEST_F(HostileServer, AReplyAnnouncedAtGigabytesIsRefusedOnItsHeaders)
{
    HttpResponse reply = streamed(64 * 1024, true);
    reply.announcedLength = 3LL << 30;
    answer(reply);
    const VanError e = raisedBy([&] { OpenURL(url(), 0); });
    EXPECT_EQ(e.Number, InetTransfer::ErrTransferFailed);
    EXPECT_TRUE(e.Description.contains(QStringLiteral("longer than %1 bytes").arg(InetTransfer::MaxReplyBytes)))
        << e.Description.toStdString();
    expectTransportFree("3 GB");
}

// Cut, far too long and damaged replies to the requests that fetch files,
// dates, reports and checksums.
TEST_F(HostileServer, CutHugeAndDamagedReplies)
{
    InetTransfer::setReplyLimit(Limit);
    using Request = std::function<void()>;
    const Request chunk = [] { Interface::MakeVantrelObjectInterface()->GetFileChunk(QStringLiteral("vantrel.key"), 1, 10240); };
    const Request date = [] {
        WebInterfacePtr server;
        Interface::GetFileDateTime(QStringLiteral("vantrel.key"), server);
    };
    const Request reports = [] {
        Collection<qint32> numbers;
        numbers.Add(1);
        numbers.Add(2);
        ManageCache::GetProblemReports(*Interface::MakeVantrelObjectInterface(), QStringLiteral("DEMO"), numbers);
    };
    const Request checksums = [] { Interface::MakeVantrelObjectInterface()->GetChecksums(QStringLiteral("DEMO"), 1, 100, 3); };
    const QByteArray reportText = "<ProblemReport>\r<Number>1</Number>\r<Title>One</Title>\r</ProblemReport>\r";

    const struct Case {
        const char* what;
        const Request& request;
        HttpResponse reply;
        qint32 error;
        const char* tag; // where the error was raised, in its source
    } cases[] = {
        {"chunk cut short", chunk, HttpResponse::cut(QByteArray(10240, 'k'), 5000), InetTransfer::ErrTransferFailed,
         "clsWebInterface:GetFileChunk "},
        {"chunk far too long", chunk, streamed(1 << 20, false), InetTransfer::ErrTransferFailed, "clsWebInterface:GetFileChunk "},
        {"chunk whole but short", chunk, HttpResponse::text(QByteArray(5000, 'k')), 9030, "clsWebInterface:GetFileChunk "},
        {"date cut short", date, HttpResponse::cut("#2005-03-07 14:05:09#", 8), InetTransfer::ErrTransferFailed,
         "Inetcomm:OpenURL "},
        {"date far too long", date, streamed(1 << 20, true), InetTransfer::ErrTransferFailed, "Inetcomm:OpenURL "},
        {"date damaged", date, HttpResponse::text(QByteArray("#20\xff\x01-0\x80-07 1?:05:09#", 21)), VbErr::TypeMismatch,
         "Interface:GetFileDateTime "},
        {"reports cut short", reports, HttpResponse::cut(reportText, 40), InetTransfer::ErrTransferFailed,
         "clsWebInterface:GetProblemReportsXml "},
        {"reports far too long", reports, streamed(1 << 20, false), InetTransfer::ErrTransferFailed,
         "clsWebInterface:GetProblemReportsXml "},
        {"reports damaged", reports, HttpResponse::text(QByteArray("Error\xff\x00\x01 7", 10)), 9037,
         "ManageCache:GetProblemReports"},
        {"checksums damaged", checksums, HttpResponse::text("00\xff\xfe"), 9019, "clsWebInterface:GetChecksums "},
        {"checksums far too long", checksums, streamed(1 << 20, true), InetTransfer::ErrTransferFailed,
         "clsWebInterface:GetChecksums "},
    };
    for (const Case& c : cases) {
        answer(c.reply);
        const VanError e = raisedBy(c.request);
        EXPECT_EQ(e.Number, c.error) << c.what << ": " << e.Description.toStdString();
        EXPECT_TRUE(e.Source.contains(QLatin1String(c.tag))) << c.what << ": " << e.Source.toStdString();
        expectTransportFree(c.what);
    }
}

} // namespace
