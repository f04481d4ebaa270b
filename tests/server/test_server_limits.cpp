// The stand-in server under more than any client asks of it: many
// connections at once, heads sent slowly or without end, request lines it
// cannot read, bodies beyond the cap in every framing, repeated report
// numbers, replies beyond the cap, lock names spelt in many ways, more locks
// than the table holds or one user may take, and more project folders than it
// keeps open.

#include "tests/support/ServerProcess.h"
#include "tests/support/Wire.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {


// One raw HTTP/1.1 connection, kept open between requests.
class RawConnection {
public:
    // connectToHost only starts the connection, so a caller must see connected() return true
    // before it uses get(). No event loop runs in these tests, so the blocking waitFor calls are
    // what move the socket on.
    explicit RawConnection(int port) { m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port)); }
    bool connected() { return m_socket.waitForConnected(10000); }

    // Sends a GET and reads its reply; false when none came within the wait.
    bool get(const QByteArray& target, QByteArray* head = nullptr, QByteArray* body = nullptr, int waitMs = 10000)
    {
        // The request asks for keep-alive, so the same object can call get() again and the next
        // request goes over the same connection.
        m_socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
        m_socket.flush();
        // The buffer is local to one call. Bytes that arrive beyond this reply are dropped with
        // it, so requests must go one at a time, each after the reply to the one before.
        QByteArray in;
        qsizetype end = -1;
        // The head is complete at its first empty line, and end is the index where that line break
        // begins. The wait applies to each read and not to the whole reply, so a reply that comes
        // in pieces may take longer than waitMs.
        while ((end = in.indexOf("\r\n\r\n")) < 0) {
            if (!m_socket.waitForReadyRead(waitMs))
                return false;
            in += m_socket.readAll();
        }
        // The body's length comes from Content-Length alone. The name is 15 characters with its
        // colon, and trimmed() removes the blank and the carriage return that splitting at the
        // line feed leaves: "Content-Length: 9\r" gives " 9\r" and then 9. Without that header the
        // length stays 0 and the body comes back empty.
        const QByteArray h = in.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : h.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the empty line between head and body. With end at 100 and a length of 9, the
        // loop reads until 113 bytes are there.
        while (in.size() < end + 4 + length) {
            if (!m_socket.waitForReadyRead(waitMs))
                return false;
            in += m_socket.readAll();
        }
        // The caller's variables are written only once the whole reply has come, so after a false
        // they still hold what they held before.
        if (head)
            *head = h;
        if (body)
            *body = in.mid(end + 4, length);
        return true;
    }
    // The state is looked at first because waitForDisconnected returns false on a socket that is
    // already unconnected, which would report a finished close as none.
    bool closedByServer() { return m_socket.state() == QAbstractSocket::UnconnectedState || m_socket.waitForDisconnected(2000); }

private:
    QTcpSocket m_socket;
};

// Builds the request target for reports of DEMO. The list is put in as it stands, without
// percent-encoding, so it must hold only characters that may appear in a query, such as digits and
// semicolons.
QByteArray listTarget(const QByteArray& list)
{
    return "/vantrel.asp?function=GetProblemReportsXml&ProjectSubdir=DEMO&ProblemList=" + list;
}

// Opens 64 connections that stay idle, 48 that never send a byte and 16 that were answered once,
// then expects new clients to be answered within the ordinary wait of get().
TEST(ServerLimits, IdleConnectionsStarveNoOtherClient)
{
    ServerProcess server;
    server.start();
    // Connections that never ask anything, and keep-alive clients that asked
    // once and then wait: far more than the server once had threads.
    std::vector<std::unique_ptr<RawConnection>> idle;
    // The connections are held by pointer because a QTcpSocket can be neither copied nor moved.
    // The vector lives to the end of the test, which keeps every one of them open while the
    // newcomers ask.
    for (int i = 0; i < 48; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    for (int i = 0; i < 16; ++i) {
        idle.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(idle.back()->connected());
        ASSERT_TRUE(idle.back()->get("/vantrel.asp"));
    }
    // A newcomer is answered while they all stay open (before, it waited
    // for an idle connection's 30 seconds to pass).
    for (int i = 0; i < 4; ++i) {
        // Each newcomer is destroyed at the end of its turn, so its own connection doesn't add to
        // the idle ones.
        RawConnection newcomer(server.port());
        ASSERT_TRUE(newcomer.connected());
        QByteArray body;
        ASSERT_TRUE(newcomer.get("/vantrel.asp?function=GetAspVersion", nullptr, &body)) << "newcomer " << i;
        EXPECT_EQ(body, "5.30.0005");
    }
}

// Sends requests over one connection until the server says it will close it, and expects that to
// come with the hundredth reply.
TEST(ServerLimits, AConnectionServesABoundedNumberOfRequests)
{
    ServerProcess server;
    server.start();
    RawConnection c(server.port());
    ASSERT_TRUE(c.connected());
    int served = 0;
    QByteArray head;
    // The reply that announces the close is counted before the loop ends, so 99 replies that keep
    // the connection and one that ends it give 100. The bound of 1000 stops the loop should the
    // server never close, and the count is then wrong and the test fails.
    while (served < 1000 && c.get("/vantrel.asp", &head, nullptr, 5000)) {
        ++served;
        if (head.toLower().contains("connection: close"))
            break;
    }
    EXPECT_EQ(served, 100);
    EXPECT_TRUE(c.closedByServer());
}

TEST(ServerLimits, ANumberListedAgainIsSentOnce)
{
    ServerProcess server;
    server.start();
    // Each report is fetched alone first, so the replies to longer lists can be compared with it
    // byte for byte.
    const QByteArray five = server.raw(listTarget("5;")).body;
    const QByteArray seven = server.raw(listTarget("7;")).body;
    ASSERT_TRUE(five.startsWith("<ProblemReport>"));
    // One report 4,050 times fits a request of 8 KB; it is one report.
    RawConnection c(server.port());
    ASSERT_TRUE(c.connected());
    QByteArray head, body;
    // The list is 8,100 bytes and the target before it 74. With the method, the version and the
    // line break the request line comes to 8,189 bytes, just below 8,192, so a longer target or a
    // higher count would test the limit on the line instead.
    ASSERT_TRUE(c.get(listTarget(QByteArray("5;").repeated(4050)), &head, &body));
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    EXPECT_EQ(body, five);
    // Here the repeats are not next to each other, so dropping only neighbouring duplicates would
    // not pass. The two reports must follow one another with nothing between them.
    EXPECT_EQ(server.raw(listTarget("5;7;5;7;5;")).body, five + seven);
}

// Lowers the cap to 200 bytes, less than a single report, so that the second report of a list is
// enough to pass it.
TEST(ServerLimits, ARepliesSizeIsCapped)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-reply"), QStringLiteral("200")};
    ServerProcess server(o);
    server.start();
    const QByteArray one = server.raw(listTarget("1;")).body;
    ASSERT_TRUE(one.startsWith("<ProblemReport>"));
    // Guards the test's own premise: if the first report fitted in 200 bytes, the check that it is
    // sent in spite of the cap would show nothing.
    ASSERT_GT(one.size(), 200) << "the first report alone passes the cap";
    // A first report larger than the cap is still sent, alone.
    EXPECT_EQ(server.raw(listTarget("1;")).body, one);
    // Once a further report would take the reply past the cap, the whole answer is an error. A
    // shortened list would look complete to the client.
    const QString more = server.raw(listTarget("1;2;3;")).text();
    EXPECT_TRUE(more.startsWith(QStringLiteral("Error 7    "))) << more.left(80).toStdString();
    // Numbers the project lacks cost nothing.
    EXPECT_EQ(server.raw(listTarget("1;999;1000;")).body, one);
}

// Holds 300 connections whose heads never end and checks two things: that the server closes them
// although bytes keep coming, and that whole requests are answered in the meantime.
TEST(ServerLimits, SlowHeadsAreCutAndOthersServedMeanwhile)
{
    ServerProcess server;
    server.start();
    // More connections than the server once had threads, each sending its
    // head a byte at a time, far faster than the read time-out.
    const QByteArray head = "GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: "
                            + QByteArray(400, 'x') + "\r\n\r\n";
    std::vector<std::unique_ptr<Wire>> slow;
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<Wire>(server.port()));
        ASSERT_TRUE(slow.back()->connected()) << i;
    }
    // Remembers which connections still count as open, so that each one is subtracted from
    // stillOpen only once and gets no more bytes after its end.
    std::vector<bool> open(slow.size(), true);
    qsizetype stillOpen = qsizetype(slow.size());
    // At most 15 s of trickling; the head would take two minutes.
    for (int round = 0; round < 60 && stillOpen > 0; ++round) {
        // Each round sends byte number round of the head to every open connection. After 60 rounds
        // at most 60 of the 478 bytes are out. A connection counts as cut when the server has
        // ended it or when a send fails.
        for (size_t i = 0; i < slow.size(); ++i) {
            if (open[i] && (slow[i]->endedByServer() || !slow[i]->send(head.mid(round, 1), 1000))) {
                open[i] = false;
                --stillOpen;
            }
        }
        // True in rounds 2, 10, 18 and so on up to 58, for as long as slow heads remain. The first
        // check comes after only three bytes, early in the trickle.
        if (round % 8 == 2) {
            // Meanwhile a client with a whole head is answered.
            RawConnection c(server.port());
            ASSERT_TRUE(c.connected());
            QByteArray body;
            ASSERT_TRUE(c.get("/vantrel.asp?function=GetAspVersion", nullptr, &body)) << "round " << round;
            EXPECT_EQ(body, "5.30.0005");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // If this fails, the time limit on a head is probably being renewed by each byte that arrives
    // instead of running from the head's start.
    EXPECT_EQ(stillOpen, 0) << "slow heads still open after 15 s";
    // With the slow connections gone, the server must still answer an ordinary request.
    EXPECT_EQ(server.probe().body, "Connected");
}

// One kind of endless head: what is sent first, what is then repeated, and the status the server
// must give when it stops reading.
struct HeadCase {
    const char* name;
    QByteArray start;
    QByteArray piece; // sent over and over after the start, never ending the head
    int status;
};

// Feeds the server heads that never reach their empty line and expects it to cut each one and
// still say why: 431 when the header lines are too much, 414 when the request line itself has no
// end.
TEST(ServerLimits, HeadsAreCappedInSizeAndLines)
{
    ServerProcess server;
    server.start();
    const QByteArray requestLine = "GET /vantrel.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // The cases grow along different measures. The first piece is 1,024 lines of 8 bytes, so it
    // adds many lines but few bytes to each. The second has lines of 8,010 bytes, and the last two
    // never send a line break, so a limit checked only at the end of a line would never apply.
    const HeadCase cases[] = {
        {"many short lines", requestLine, QByteArray("X-A: b\r\n").repeated(1024), 431},
        {"long lines", requestLine, "X-Long: " + QByteArray(8000, 'y') + "\r\n", 431},
        {"one line without end", requestLine, QByteArray(8192, 'z'), 431},
        {"a request line without end", "GET /vantrel.asp?x=", QByteArray(8192, 'z'), 414},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        ASSERT_TRUE(w.send(c.start));
        // Up to 8 MB of head; the server ends it long before.
        bool cut = false;
        // A failed send is the sign that the server has closed. With pieces of 8,192 bytes the
        // loop gives up after 1,024 of them, and cut then stays false.
        for (qsizetype sent = 0; sent < 8 * 1024 * 1024 && !cut; sent += c.piece.size())
            cut = !w.send(c.piece, 3000);
        EXPECT_TRUE(cut) << "8 MB of head were read";
        // The status is read only after a send has failed, so this also checks that the reply
        // reaches a client that was still sending when the server closed.
        EXPECT_EQ(w.status(5000), c.status);
    }
    EXPECT_EQ(server.probe().body, "Connected");
}

// One way of framing a request body, with the status expected for it. The head part must contain
// its own closing empty line, because the body is sent directly after it.
struct BodyCase {
    const char* name;
    QByteArray head; // after the request line
    QByteArray body;
    // Set for the body that has neither a length nor chunks: only the end of the client's sending
    // can mark where it stops.
    bool endSending;
    int status;
};

// Frames a body as chunks of the given size, each led by its length in hexadecimal, and closes it
// with the last chunk and no trailer. "Ahello" in chunks of 4 becomes 4, "Ahel", 2, "lo", 0 and an
// empty line. The chunk size must be above zero or the loop never moves on; an empty body gives
// the last chunk alone.
QByteArray chunked(const QByteArray& body, qsizetype chunk)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray part = body.mid(at, chunk);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Sends bodies over a cap of 1 MiB in each framing and checks both the answer and that nothing was
// stored. One chunked body below the cap shows that chunks as such are not refused.
TEST(ServerLimits, EveryBodyIsCapped)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-body"), QStringLiteral("1048576")};
    ServerProcess server(o);
    server.start();
    // One body is twice the cap and the other well below it. The leading "A" is not stored as part
    // of the file, which is why the stored size expected below is one less than what is sent.
    const QByteArray big = "A" + QByteArray(2 * 1024 * 1024, 'b');
    const QByteArray small = "A" + QByteArray(300 * 1024, 's');
    // "Ahello" compressed (the client never compresses a body).
    const QByteArray gzip = QByteArray::fromHex("1f8b08000000000002ff73cc48cdc9c90700f129f48506000000");
    // Only the first case tells the whole size in its head. In 64 KiB chunks no single chunk
    // passes the cap, so the sum has to be checked, while the one large chunk names its size up
    // front. The body that runs until the connection ends names no size anywhere.
    const BodyCase cases[] = {
        {"declared length", "Content-Length: " + QByteArray::number(big.size()) + "\r\n\r\n", big, false, 413},
        {"chunked", "Transfer-Encoding: chunked\r\n\r\n", chunked(big, 65536), false, 413},
        {"chunked in one chunk", "Transfer-Encoding: chunked\r\n\r\n", chunked(big, big.size()), false, 413},
        {"until the connection ends", "Connection: close\r\n\r\n", big, true, 413},
        {"compressed", "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size()) + "\r\n\r\n", gzip, false, 415},
        {"chunked within the cap", "Transfer-Encoding: chunked\r\n\r\n", chunked(small, 10240), false, 200},
    };
    int n = 0;
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to a name of its own, so a file stored by one can't be mistaken for
        // the result of another.
        const QString name = QStringLiteral("body%1.bin").arg(++n);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        const QByteArray target = "/vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}});
        // The results of the sends are ignored on purpose: the server may refuse and close while
        // the body is still on its way, and a failed send is then no failure of the test.
        w.send("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" + c.head);
        w.send(c.body);
        if (c.endSending)
            w.endSending();
        const int status = w.status();
        if (c.status == 200) {
            EXPECT_EQ(status, 200);
            EXPECT_EQ(server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}).text(),
                      QString::number(small.size() - 1));
        } else {
            // A status of 0 means no reply could be read. It is accepted here because closing a
            // connection that still has unread data can discard the reply, so the check that
            // counts is the one on the file below.
            EXPECT_TRUE(status == c.status || status == 0) << status;
            EXPECT_TRUE(server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}})
                            .text()
                            .startsWith(QStringLiteral("Error 53 ")))
                << "the body was stored";
        }
    }
}

// Sends short and long chunked bodies, with and without lines after the last chunk, and expects
// each to be answered by where it ends, whether it is refused or stored.
TEST(ServerLimits, ChunkedBodiesEndWithTheirLastChunkAndTrailer)
{
    // Once, a short body whose last chunk had a trailer was taken to go on,
    // and answered 408 after five seconds. The HTTP library reads no
    // trailer: such a body, short or long, is refused at once, as it ends.
    ServerProcess server;
    server.start();
    const QByteArray shortBody = "A" + QByteArray(100, 's');
    const QByteArray longBody = "A" + QByteArray(40000, 'l');
    // Works on what chunked() returns: it takes off the final empty line and puts two trailer
    // lines and a new empty line in its place, so "0\r\n\r\n" becomes "0\r\nX-Checksum:
    // 1\r\nX-More: 2\r\n\r\n".
    auto withTrailer = [](QByteArray body) { return body.chopped(2) + "X-Checksum: 1\r\nX-More: 2\r\n\r\n"; };
    struct Case {
        const char* name;
        QByteArray framed;
        int status;
        qsizetype size; // stored
    };
    // The refused cases carry -1 as a size that is never compared. In the case with extensions the
    // chunks hold 5 and 2 bytes, "Ashort!", of which 6 are stored without the leading "A".
    const Case cases[] = {
        {"short, with a trailer", withTrailer(chunked(shortBody, 30)), 400, -1},
        {"long, with a trailer", withTrailer(chunked(longBody, 4096)), 400, -1},
        {"short, with chunk extensions", "5;a=b\r\nAshor\r\n2\r\nt!\r\n0;end\r\n\r\n", 200, 6},
        {"short, without a trailer", chunked(shortBody, 7), 200, shortBody.size() - 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("chunked%1.bin").arg(++n);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        w.send("POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}})
               + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" + c.framed);
        QByteArray reply;
        EXPECT_EQ(w.reply(&reply), c.status);
        const QString size = server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}).text();
        if (c.status == 200) {
            EXPECT_EQ(reply, "success");
            EXPECT_EQ(size, QString::number(c.size));
        } else {
            // Error 53 is the answer for a file that isn't there, so it shows that no part of the
            // refused body was written.
            EXPECT_TRUE(size.startsWith(QStringLiteral("Error 53 "))) << size.toStdString();
        }
    }
}

// Sends chunked bodies with one byte or line out of place. Each must end in a single 400, with
// neither its own body stored nor the request placed behind it carried out.
TEST(ServerLimits, ChunkedFramingIsReadByTheLetter)
{
    // Once, a chunk whose bytes ran past its size was cut to its size and the
    // rest read on: a request hidden after it ran, and a size line of another
    // form ("0x5", " 3", a bare line feed) was taken. Now any byte out of
    // place ends the connection with 400, and nothing after the head runs.
    ServerProcess server;
    server.start();
    const QString victim = QStringLiteral("victim.txt");
    // Stores "keep me", which is 7 bytes. Each case below asks for this size again, and a 7 shows
    // that the file was not deleted.
    ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), victim}}, "Akeep me").text(),
              QStringLiteral("success"));
    // A complete DeleteFile request of its own. Placed behind a badly framed body, it would be
    // valid to a server that read on over the same connection.
    const QByteArray hidden = "POST /vantrel.asp"
                              + ServerProcess::query(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), victim}})
                              + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray framed;
    };
    // In the first case the size says 5, so "Ahell" is the chunk and the X stands where its line
    // break should be. In the last case the request begins where the closing empty line should be,
    // so its first line could be taken for a trailer or for a new request.
    const Case cases[] = {
        {"a chunk longer than its size, a request after it", "5\r\nAhellX\r\n" + hidden},
        {"a chunk longer than its size, then the last chunk", "5\r\nAhelloX\r\n0\r\n\r\n"},
        {"a size with 0x", "0x5\r\nAhell\r\n0\r\n\r\n"},
        {"a size after a blank", " 3\r\nAhe\r\n0\r\n\r\n"},
        {"a size line ended by a bare line feed", "3\nAhe\r\n0\r\n\r\n"},
        {"a chunk ended by a bare line feed", "3\r\nAhe\n0\r\n\r\n"},
        {"a size of no digits", ";x\r\nAhe\r\n0\r\n\r\n"},
        {"the last chunk without its empty line, a request after it", "3\r\nAhe\r\n0\r\n" + hidden},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("framed%1.txt").arg(++n);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        w.send("POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}})
               + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
               + c.framed);
        EXPECT_EQ(w.status(), 400);
        // A second read that finds nothing shows that the connection gave no more answers. It
        // comes before the check of the other file, which leaves a request that was wrongly read
        // on the time to do its work.
        EXPECT_EQ(w.status(3000), 0) << "a further reply on the connection";
        EXPECT_TRUE(server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}})
                        .text()
                        .startsWith(QStringLiteral("Error 53 ")))
            << "the body was stored";
        EXPECT_EQ(server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), victim}}).text(),
                  QStringLiteral("7"))
            << "the request after the body ran";
    }
    // Sizes of any letter case and leading zeros, with extensions, are read.
    Wire w(server.port());
    ASSERT_TRUE(w.connected());
    // 00B is 11 in hexadecimal and covers "A0123456789"; the lower-case a is 10 and covers
    // "abcdefghij". Of these 21 bytes the leading "A" is not stored, which leaves the 20 expected
    // below.
    w.send("POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("framed.txt")}})
           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
           + "00B ; name=\"v\"\r\nA0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n");
    QByteArray reply;
    EXPECT_EQ(w.reply(&reply), 200);
    EXPECT_EQ(reply, "success");
    EXPECT_EQ(server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), QStringLiteral("framed.txt")}}).text(),
              QStringLiteral("20"));
}

// Runs through values of Content-Length that are too large, malformed or in conflict, and a few
// unusual ones that are still valid.
TEST(ServerLimits, DeclaredLengthsAreRefusedAtOnce)
{
    // Refused from the head alone, before any body: a length over the cap,
    // however long, is too large; anything but digits says no length.
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-body"), QStringLiteral("1048576")};
    ServerProcess server(o);
    server.start();
    struct Case {
        const char* lengths; // the Content-Length header lines
        // Empty for every refused case, so a server that waited for the announced body before it
        // answered would leave this test without a reply.
        QByteArray body;
        int status;
    };
    // The first length is one above the cap, the second is the largest 64-bit number and the third
    // fits no 64-bit type, so none may wrap round to something small. Two lengths that differ are
    // refused, whereas the same one given twice, or written with leading zeros, counts as one.
    const Case cases[] = {
        {"Content-Length: 1048577\r\n", {}, 413},
        {"Content-Length: 18446744073709551615\r\n", {}, 413},
        {"Content-Length: 999999999999999999999999999999\r\n", {}, 413},
        {"Content-Length: -1\r\n", {}, 400},
        {"Content-Length: +5\r\n", {}, 400},
        {"Content-Length: 5x\r\n", {}, 400},
        {"Content-Length: 0x5\r\n", {}, 400},
        {"Content-Length:\r\n", {}, 400},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", {}, 400},
        {"Content-Length: 6\r\ncontent-length: 6\r\n", "Asixes", 200},
        {"Content-Length: 0000000006\r\n", "Asixes", 200},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengths);
        const QString name = QStringLiteral("declared%1.bin").arg(++n);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        // Each lengths text ends its own lines, so the one line break added after it closes the
        // head.
        w.send("POST /vantrel.asp" + ServerProcess::query(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}})
               + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" + c.lengths + "\r\n" + c.body);
        QByteArray reply;
        EXPECT_EQ(w.reply(&reply), c.status);
        const QString size = server.get(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}).text();
        if (c.status == 200) {
            EXPECT_EQ(reply, "success");
            // "Asixes" is 6 bytes as declared, and 5 of them are stored.
            EXPECT_EQ(size, QStringLiteral("5"));
        } else {
            EXPECT_TRUE(size.startsWith(QStringLiteral("Error 53 "))) << "the request was served";
            // The close follows the reply; it may still be on its way.
            EXPECT_TRUE(w.endedByServer(5000));
        }
    }
}

// Sends requests that must be refused, each with a whole second request as its body. Refusing the
// first is not enough: the connection has to end as well, or the body would be read as the next
// request.
TEST(ServerLimits, AMalformedRequestEndsItsConnection)
{
    // Its body holds a request of its own: read on, it would be carried out.
    ServerProcess server;
    server.start();
    // This request would delete setup.txt, so the file's presence after each case tells whether it
    // was carried out.
    const QByteArray inner = "GET /vantrel.asp?function=DeleteFile&filename=setup.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray put = "/vantrel.asp?function=PutFile&filename=put.txt";
    struct Case {
        const char* what;
        QByteArray requestLine;
        int status;
    };
    // The NUL needs the explicit length of 2, since a plain C string would end at it. The HEAD and
    // DELETE cases name DeleteFile in their own target, so for them the check on setup.txt also
    // shows that the refused request itself did nothing.
    const Case cases[] = {
        {"a NUL in the target", "POST " + put + QByteArray("\0x", 2) + " HTTP/1.1", 400},
        {"an unknown version", "POST " + put + " HTTP/9.9", 400},
        {"no path", "POST  HTTP/1.1", 400},
        {"a target too long", "POST " + put + "&x=" + QByteArray(9000, 'x') + " HTTP/1.1", 414},
        {"a request line over the head's size", "POST " + put + "&x=" + QByteArray(70000, 'x') + " HTTP/1.1", 414},
        // A body on a request that takes none, and methods not served.
        {"a GET with a body", "GET /vantrel.asp?function=GetAspVersion HTTP/1.1", 400},
        {"a HEAD", "HEAD /vantrel.asp?function=DeleteFile&filename=setup.txt HTTP/1.1", 400},
        {"a PUT", "PUT " + put + " HTTP/1.1", 400},
        {"a DELETE", "DELETE /vantrel.asp?function=DeleteFile&filename=setup.txt HTTP/1.1", 400},
        {"an OPTIONS", "OPTIONS " + put + " HTTP/1.1", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        // The declared length covers the inner request exactly, so by its framing it is body and
        // nothing else.
        w.send(c.requestLine + "\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: "
               + QByteArray::number(inner.size()) + "\r\n\r\n" + inner);
        EXPECT_EQ(w.status(), c.status);
        EXPECT_EQ(w.status(5000), 0) << "a further reply on the connection";
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("setup.txt"))));
    }
    // Header lines the library would drop, and with them the body they
    // announce: a blank before the colon, a folded line, a line without a
    // colon; and one line over the library's 8 KB.
    const QByteArray get = "GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray length = QByteArray::number(inner.size());
    // The inner request as one chunk followed by the last chunk, for the cases that announce their
    // body with Transfer-Encoding.
    const QByteArray chunk = QByteArray::number(inner.size(), 16) + "\r\n" + inner + "\r\n0\r\n\r\n";
    struct HeaderCase {
        const char* what;
        QByteArray request;
    };
    // In most of these a reader that skips the odd line sees a GET without a body and goes on to
    // the inner request. In the POST case the body is "Ax" and the inner request follows it. In
    // the last case the length is a plain 0, so the refusal must come from the long line.
    const HeaderCase headerCases[] = {
        {"Content-Length with a blank before its colon", get + "Content-Length : " + length + "\r\n\r\n" + inner},
        {"Content-Length with a tab before its colon", get + "Content-Length\t: " + length + "\r\n\r\n" + inner},
        {"Content-Length folded", get + "Content-Length:\r\n " + length + "\r\n\r\n" + inner},
        {"a folded line after another", get + "X-Note: a\r\n\tContent-Length: " + length + "\r\n\r\n" + inner},
        {"Transfer-Encoding with a blank before its colon", get + "Transfer-Encoding : chunked\r\n\r\n" + chunk},
        {"Transfer-Encoding folded", get + "Transfer-Encoding:\r\n chunked\r\n\r\n" + chunk},
        {"a line without a colon", get + "Content-Length " + length + "\r\n\r\n" + inner},
        {"a POST's Content-Length with a blank before its colon",
         "POST " + put + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length : 2\r\n\r\nAx" + inner},
        {"a header line over 8 KB", get + "X-Long: " + QByteArray(9000, 'y') + "\r\nContent-Length: 0\r\n\r\n" + inner},
    };
    for (const HeaderCase& c : headerCases) {
        SCOPED_TRACE(c.what);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        w.send(c.request);
        EXPECT_EQ(w.status(), 400);
        EXPECT_EQ(w.status(5000), 0) << "a further reply on the connection";
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("setup.txt"))));
    }
    // A chunked body on a GET alike; a GET declaring no body is served.
    Wire chunkedGet(server.port());
    ASSERT_TRUE(chunkedGet.connected());
    chunkedGet.send("GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                    + QByteArray::number(inner.size(), 16) + "\r\n" + inner + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunkedGet.status(), 400);
    EXPECT_EQ(chunkedGet.status(5000), 0) << "a further reply on the connection";
    EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("setup.txt"))));
    Wire emptyGet(server.port());
    ASSERT_TRUE(emptyGet.connected());
    emptyGet.send("GET /vantrel.asp?function=GetAspVersion HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
    QByteArray version;
    EXPECT_EQ(emptyGet.reply(&version), 200);
    EXPECT_EQ(version, "5.30.0005");
}

// Gives a body two framings, or a coding other than a single "chunked", and expects a refusal from
// the head whichever way the body could be read. A last part shows that plain chunks still work.
TEST(ServerLimits, ABodyFramedTwoWaysIsRefusedAndNothingAfterItRuns)
{
    // Once, a PutFile with a length and a chunked body was read by its
    // chunks, and the request after the chunks' end ran: a server in front
    // that took the length would have sent that request as part of the body.
    // A coding other than one "chunked" the library read to the end of the
    // connection, where others read chunks.
    ServerProcess server;
    server.start();
    const QByteArray post = "POST /vantrel.asp?function=PutFile&filename=framed.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: text/plain\r\n";
    // The request that follows each body. If it ran, setup.txt would be gone.
    const QByteArray after = "GET /vantrel.asp?function=DeleteFile&filename=setup.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray ended = "0\r\n\r\n";
    // Stores "ab", as the "A" in front is not part of the file.
    const QByteArray body = "3\r\nAab\r\n0\r\n\r\n";
    struct Case {
        const char* what;
        // In the first cases the chunks end after 5 bytes and the length after 4, so the two
        // readings differ on where the next request starts. In the third the length is 13, exactly
        // the size of the chunked text: both readings agree, and it is refused all the same.
        QByteArray request;
    } const cases[] = {
        {"a length, then chunks", post + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n" + ended + after},
        {"chunks, then a length", post + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n" + ended + after},
        {"chunks and a length of the whole", post + "Transfer-Encoding: chunked\r\nContent-Length: "
                                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body + after},
        {"a length of nothing and chunks", post + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n" + body + after},
        {"a length and a coding in letters of both cases",
         post + "content-length: 4\r\ntransfer-encoding: Chunked\r\n\r\n" + ended + after},
        {"chunks under another coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + ended + after},
        {"a coding that is no chunks", post + "Transfer-Encoding: identity\r\n\r\n" + ended + after},
        {"chunks named twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + ended + after},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wire w(server.port());
        ASSERT_TRUE(w.connected());
        w.send(c.request);
        EXPECT_EQ(w.status(), 400);
        EXPECT_EQ(w.status(5000), 0) << "a further reply on the connection";
        EXPECT_TRUE(w.endedByServer(5000));
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("setup.txt"))));
        // All the cases use the same file name, so the valid upload of framed.txt has to come
        // after this loop.
        EXPECT_FALSE(QFileInfo::exists(server.dataPath(QStringLiteral("framed.txt"))));
    }
    // One framing alone is read as ever, and the connection serves the
    // next request. (The wire reads one reply at a time.)
    Wire w(server.port());
    ASSERT_TRUE(w.connected());
    w.send(post + "Transfer-Encoding: chunked\r\n\r\n" + body);
    QByteArray reply;
    EXPECT_EQ(w.reply(&reply), 200);
    EXPECT_EQ(reply, "success");
    // The second request goes out only after the first reply was read, and on the same connection,
    // which shows that the server took the chunked body to end exactly at its last chunk.
    w.send("GET /vantrel.asp?function=GetFileSize&filename=framed.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(w.reply(&reply), 200);
    EXPECT_EQ(reply, "2");
}

// A server of its own for each test, since the test framework makes a new fixture every time:
// locks taken in one test are not there in the next.
class ServerLocks : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }
    QString lock(const QString& name, const QString& user)
    {
        return server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}})
            .text();
    }
    // An unlock sends the name alone and no user, so tests can free a lock whoever took it.
    QString unlock(const QString& name)
    {
        return server.get(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), name}}).text();
    }
    ServerProcess server;
};

// Takes one lock and asks for it again under other spellings of its name, then frees it by yet
// another one. Some names that only look similar must remain separate locks.
TEST_F(ServerLocks, EverySpellingOfOneNameIsOneLock)
{
    ASSERT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("alice")), QStringLiteral("success"));
    // The spellings vary letter case, the kind and number of separators, "." parts, and blanks or
    // dots at the ends. They are asked for by bob because alice would be granted her own lock
    // again, and a success would then not tell one lock from two.
    const char* spellings[] = {"demo/12", ".\\DEMO\\12", "DEMO\\\\12", "DEMO\\.\\12", "DEMO\\12.", "DEMO\\12 ",
                               "\\DEMO\\12", "DEMO//12/", " DEMO\\12", "Demo\\.\\.\\12.."};
    for (const char* s : spellings) {
        const QString reply = lock(QString::fromLatin1(s), QStringLiteral("bob"));
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Locked by alice"))) << s << ": " << reply.toStdString();
    }
    // Unlocking by any spelling frees it.
    unlock(QStringLiteral(".\\demo//12."));
    // Bob gets the name that was refused to him before, so alice's lock is really gone and not
    // merely answered as freed.
    EXPECT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("bob")), QStringLiteral("success"));

    // Names of other files stay other locks.
    for (const char* other : {"DEMO\\120", "DEMO\\1\\2", "DEMO12", "DEMO\\12.cfg", "DEMO\\.12"})
        EXPECT_EQ(lock(QString::fromLatin1(other), QStringLiteral("carol")), QStringLiteral("success")) << other;
}

// Names that lead out of the folder, name a drive, hold a control character, have nothing left in
// them or are too long are refused with error 52. A user who is missing or too long gives error 5.
TEST_F(ServerLocks, NamesNoFileCanHaveAreRefused)
{
    struct Case {
        QString name;
        QString user;
        const char* errorStart;
    };
    // The last two cases use an ordinary name, DEMO\13, so only the user can be the reason for the
    // refusal.
    const Case cases[] = {
        {QStringLiteral("DEMO\\..\\vantrel.key"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("..\\outside"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\...\\x"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("C:\\x"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\a\tb"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("\\.\\"), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\") + QString(300, u'x'), QStringLiteral("bob"), "Error 52 "},
        {QStringLiteral("DEMO\\13"), QString(300, u'u'), "Error 5 "},
        {QStringLiteral("DEMO\\13"), QString(), "Error 5 "},
    };
    for (const Case& c : cases) {
        const QString reply = lock(c.name, c.user);
        // The name and the reply are cut short in the message, as some of them run to hundreds of
        // characters.
        EXPECT_TRUE(reply.startsWith(QString::fromLatin1(c.errorStart))) << c.name.left(40).toStdString() << ": "
                                                                           << reply.left(80).toStdString();
    }
}

// Fills a table of 20 places and checks that only new names are turned away, while locks already
// in it can still be asked for, reported and freed.
TEST(ServerLockTable, MoreLocksThanTheTableHoldsAreRefused)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-locks"), QStringLiteral("20")};
    ServerProcess server(o);
    server.start();
    auto lock = [&](const QString& name, const QString& user) {
        return server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}})
            .text();
    };
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(lock(QStringLiteral("DEMO\\%1").arg(i), QStringLiteral("bob")), QStringLiteral("success")) << i;
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\21"), QStringLiteral("bob")).startsWith(QStringLiteral("Error 67 ")));
    // Locks held go on as before.
    EXPECT_EQ(lock(QStringLiteral("demo/5"), QStringLiteral("BOB")), QStringLiteral("success"));
    // A name that is held is answered with its holder even when the table is full, and not with
    // the error for a full table.
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\5"), QStringLiteral("alice")).startsWith(QStringLiteral("Locked by bob")));
    // Frees one of the 20 places; the name refused above must then be granted, this time to
    // another user.
    server.get(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\5")}});
    EXPECT_EQ(lock(QStringLiteral("DEMO\\21"), QStringLiteral("alice")), QStringLiteral("success"));
}

// Limits one user to 5 locks and checks that reaching the limit affects neither that user's
// existing locks nor other users.
TEST(ServerLockTable, OneUserCannotTakeEveryLock)
{
    ServerProcess::Options o;
    o.serveArgs = {QStringLiteral("--max-user-locks"), QStringLiteral("5")};
    ServerProcess server(o);
    server.start();
    auto lock = [&](const QString& name, const QString& user) {
        return server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}})
            .text();
    };
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(lock(QStringLiteral("junk%1").arg(i), QStringLiteral("mallory")), QStringLiteral("success")) << i;
    // The name is sent with a capital here and must count towards the same 5 locks, or a change of
    // letter case would open a new allowance.
    EXPECT_TRUE(lock(QStringLiteral("junk6"), QStringLiteral("Mallory")).startsWith(QStringLiteral("Error 67 ")));
    // A lock held already is still granted; every other user goes on locking.
    EXPECT_EQ(lock(QStringLiteral("JUNK1"), QStringLiteral("mallory")), QStringLiteral("success"));
    for (const char* user : {"alice", "bob", "carol"})
        EXPECT_EQ(lock(QStringLiteral("DEMO\\%1").arg(QLatin1String(user)), QString::fromLatin1(user)), QStringLiteral("success"));
    // A lock given back makes room again.
    server.get(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), QStringLiteral("junk3")}});
    // Giving back junk3 left 4 locks, so junk6 is the fifth and is granted, and junk7 is again one
    // too many.
    EXPECT_EQ(lock(QStringLiteral("junk6"), QStringLiteral("mallory")), QStringLiteral("success"));
    EXPECT_TRUE(lock(QStringLiteral("junk7"), QStringLiteral("mallory")).startsWith(QStringLiteral("Error 67 ")));
}

// With a login, the limit is counted by account and not by the user name sent along with the lock.
TEST(ServerLockTable, WithAuthenticationTheAccountHoldsTheLocks)
{
    // Any user name can be sent; the account that logged in can't be changed.
    ServerProcess::Options o;
    o.auth = QStringLiteral("ann:pw");
    o.serveArgs = {QStringLiteral("--max-user-locks"), QStringLiteral("3")};
    ServerProcess server(o);
    server.setCredentials(QStringLiteral("ann"), QStringLiteral("pw"));
    server.start();
    auto lock = [&](const QString& name, const QString& user) {
        return server.get(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}})
            .text();
    };
    // Three locks under three user names, all from the account ann. Counted by user name each
    // would hold only one, and the fourth below would be granted; counted by account the limit of
    // 3 is reached.
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(lock(QStringLiteral("junk%1").arg(i), QStringLiteral("user%1").arg(i)), QStringLiteral("success")) << i;
    EXPECT_TRUE(lock(QStringLiteral("junk4"), QStringLiteral("user4")).startsWith(QStringLiteral("Error 67 ")));
}

// Counts the open descriptors of a process from its folder under /proc, which holds one entry for
// each, so this works on Linux only. The System filter is there for entries that are neither plain
// files nor folders, such as sockets and pipes.
int openFiles(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Uses 80 projects one after the other and checks that the server doesn't keep all of their stores
// open.
TEST(ServerStores, OpenStoresAreBounded)
{
    // Each open report store holds three files; every project is used in turn.
    ServerProcess::Options o;
    o.projects = 80;
    o.reports = 1;
    ServerProcess server(o);
    server.start();
    const int atStart = openFiles(server.pid());
    // The second round comes back to projects whose stores may have been closed in the meantime,
    // so it also checks that a closed store opens again with the right answer.
    for (int round = 0; round < 2; ++round) {
        for (int p = 1; p <= o.projects; ++p) {
            // The first project is called DEMO and the others are numbered from PROJ2 up to
            // PROJ80.
            const QString project = p == 1 ? QStringLiteral("DEMO") : QStringLiteral("PROJ%1").arg(p);
            ASSERT_EQ(server.get(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), project}}).text(),
                      QStringLiteral("1"))
                << project.toStdString();
        }
    }
    const int after = openFiles(server.pid());
    // Eighty stores of three files each would make 240 open files, so a count below 160 is only
    // possible if stores were closed along the way.
    EXPECT_LT(std::max(atStart, after), 160) << "open files: " << atStart << " at start, " << after << " after";
}

// Asks a folder that holds just an uploaded file the questions meant for a project. Each must get
// an empty answer instead of an error, and asking must not create anything in the folder.
TEST(ServerStores, AFolderThatIsNoProjectGetsNoStore)
{
    ServerProcess server;
    server.start();
    // The upload is what makes the folder, so it exists but holds nothing that belongs to a
    // project.
    ASSERT_EQ(server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("Stuff\\note.txt")}}, "Ahello").body,
              "success");
    const ServerProcess::Params project{{QStringLiteral("project"), QStringLiteral("Stuff")}};
    EXPECT_EQ(server.get(QStringLiteral("GetLastQxNumber"), project).text(), QStringLiteral("0"));
    EXPECT_EQ(server.get(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), QStringLiteral("Stuff")},
                                                          {QStringLiteral("firstqx"), QStringLiteral("1")},
                                                          {QStringLiteral("groupsize"), QStringLiteral("10")},
                                                          {QStringLiteral("groups"), QStringLiteral("2")}})
                  .text(),
              QStringLiteral("00000000"));
    EXPECT_EQ(server.get(QStringLiteral("GetProblemReportsXml"),
                         {{QStringLiteral("ProjectSubdir"), QStringLiteral("Stuff")}, {QStringLiteral("ProblemList"), QStringLiteral("1;2;")}})
                  .text(),
              QString());
    // Checked after all three requests, so a store made by any one of them would show up here as a
    // further file.
    EXPECT_EQ(QDir(server.dataPath(QStringLiteral("Stuff"))).entryList(QDir::Files), QStringList{QStringLiteral("note.txt")});
    // A folder that does not exist is still error 76.
    EXPECT_TRUE(server.get(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("Nowhere")}})
                    .text()
                    .startsWith(QStringLiteral("Error 76 ")));
}

} // namespace
