/*
 * Answers each request to a loopback server with the next piece of the input, through one static
 * record that ServeReplies fills and the request handler reads and counts. ServeReplies has to run
 * for each input before the client asks, or the old pieces and count carry over.
 */
#include "ReplyServer.h"

#include "FuzzSupport.h"

#include "tests/startup/LoopbackHttpServer.h"

#include "core/Globals.h"

namespace {

struct Replies {
    QList<QByteArray> pieces;
    int served = 0;
    int limit = 0;
};

Replies& replies()
{
    static Replies r;
    return r;
}

LoopbackHttpServer& server()
{
    static LoopbackHttpServer* s = [] {
        auto* created = new LoopbackHttpServer;
        created->handler = [created](const HttpRequest&) {
            created->requests.clear(); // kept by the server for tests; not needed here
            Replies& r = replies();
            if (++r.served > r.limit)
                fuzz::Fail("a reader asks the server without end");
            // With 2 pieces, request 1 gets index 0 and request 5 gets min(5, 2) - 1 = 1. No
            // pieces give -1, hence an empty body.
            const int at = std::min<int>(r.served, int(r.pieces.size())) - 1;
            return HttpResponse::text(at >= 0 ? r.pieces.at(at) : QByteArray());
        };
        return created;
    }();
    return *s;
}

} // namespace

QList<QByteArray> fuzz::ReplyPieces(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
}

void fuzz::ServeReplies(const QList<QByteArray>& pieces, int maxRequests)
{
    Replies& r = replies();
    r.pieces = pieces;
    r.served = 0;
    r.limit = maxRequests;
    ProgramSettings& g = Settings();
    g.gstrHttp = QStringLiteral("http://");
    g.gstrServerAddress = server().pageAddress();
    RunState().gstrConnectionState = QStringLiteral("Connected");
}

int fuzz::RequestsServed()
{
    return replies().served;
}
