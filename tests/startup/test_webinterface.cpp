/*
 * Each test installs a handler on a scripted server, calls a clsWebInterface method, then inspects
 * what was sent and what came back. The requests pile up in server->requests, so a test that
 * counts them clears the list first or reads it before the next call. Failures are seen as raised
 * errors, as boxes recorded in prompt->asked, or as state left in RunState() and InetComm::Inet().
 * The last group needs no server: it feeds reply strings straight to the ServerReplyForms
 * functions.
 */
#include "StartupFixture.h"

#include "core/Local.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "startup/clsWebInterface.h"

namespace {

class WebInterface : public StartupFixture {
protected:
    // Needs exactly one recorded request. The reference points into server->requests, so it must
    // not be used after the list is cleared or grows.
    const HttpRequest& only() const
    {
        EXPECT_EQ(server->requests.size(), 1);
        return server->requests.last();
    }
    clsWebInterface web;
};

// Every request: its function name and its parameter names in order, with the
// values that reach the server after decoding.
TEST_F(WebInterface, RequestTable)
{
    // name labels a failure with the C++ method, function is the name that must go over the wire.
    // The two differ in places: VanthostVersion sends GetVersion and CreateNewProject sends
    // NewProject.
    struct Case {
        const char* name;
        std::function<void(clsWebInterface&)> call;
        QString function;
        QList<QPair<QString, QString>> params;
    };
    // The parameters are listed in sending order, because the names are compared as a list. Their
    // spelling and case belong to the protocol: the same kind of value is "user" for LockDbFile
    // but "User" for CopyProblems.
    const QList<Case> cases = {
        {"GetFileSize", [](auto& w) { w.GetFileSize("DEMO\\DEMO.cfg"); }, "GetFileSize", {{"filename", "DEMO\\DEMO.cfg"}}},
        {"GetFileDate", [](auto& w) { w.GetFileDate("vantrel.key"); }, "GetFileDate", {{"filename", "vantrel.key"}}},
        {"GetLastQxNumber", [](auto& w) { w.GetLastQxNumber("DEMO"); }, "GetLastQxNumber", {{"project", "DEMO"}}},
        {"LockDbFile", [](auto& w) { w.LockDbFile("reports.cfg", "pat"); }, "LockDbFile", {{"filename", "reports.cfg"}, {"user", "pat"}}},
        {"UnlockDbFile", [](auto& w) { w.UnlockDbFile("DEMO\\12"); }, "UnlockDbFile", {{"filename", "DEMO\\12"}}},
        {"SaveProblemReport", [](auto& w) { w.SaveProblemReport("DEMO\\12.qxx", "Pat Smith", 4); }, "SaveProblemReport",
         {{"filename", "DEMO\\12.qxx"}, {"user", "Pat Smith"}, {"transaction", "4"}}},
        {"ReplaceFile", [](auto& w) { w.ReplaceFile("vantrel.key.new", "vantrel.key"); }, "ReplaceFile",
         {{"source", "vantrel.key.new"}, {"destination", "vantrel.key"}}},
        {"VanthostVersion", [](auto& w) { w.VanthostVersion(); }, "GetVersion", {}},
        {"VantroVersion", [](auto& w) { w.VantroVersion(); }, "GetVantroVersion", {}},
        {"CreateNewProject", [](auto& w) { w.CreateNewProject("DEMO", "NEW"); }, "NewProject",
         {{"SourceProject", "DEMO"}, {"NewProject", "NEW"}}},
        {"CopyProblems", [](auto& w) { w.CopyProblems("DEMO", "WEB", "Copied by pat & co = ok?", "pat"); }, "CopyProblems",
         {{"source", "DEMO"}, {"destination", "WEB"}, {"CopyMessage", "Copied by pat & co = ok?"}, {"User", "pat"}}},
        {"DeleteProblemReport", [](auto& w) { w.DeleteProblemReport("DEMO", 77); }, "DeleteProblemReport",
         {{"ProjectSubdir", "DEMO"}, {"QxNumber", "77"}}},
        {"DeleteFile", [](auto& w) { w.DeleteFile("DEMO\\old.txt"); }, "DeleteFile", {{"filename", "DEMO\\old.txt"}}},
        {"UpdateUsersTable", [](auto& w) { w.UpdateUsersTable("DEMO", "0A1F"); }, "UpdateUsersTable",
         {{"ProjectSubdir", "DEMO"}, {"Checksum", "0A1F"}}},
        {"GetProblemReportsXml", [](auto& w) { w.GetProblemReportsXml("DEMO", "12;14;"); }, "GetProblemReportsXml",
         {{"ProjectSubdir", "DEMO"}, {"ProblemList", "12;14;"}}},
        {"UpdateDatabaseFormat", [](auto& w) { w.UpdateDatabaseFormat("DEMO"); }, "UpdateDatabaseFormat", {{"ProjectSubdir", "DEMO"}}},
        {"GetChecksums", [](auto& w) { w.GetChecksums("DEMO", 1, 100, 1); }, "GetChecksums",
         {{"project", "DEMO"}, {"firstqx", "1"}, {"groupsize", "100"}, {"groups", "1"}}},
        {"GetFileChunk", [](auto& w) { w.GetFileChunk("reports.cfg", 10241, 2); }, "GetFileChunk",
         {{"filename", "reports.cfg"}, {"start", "10241"}, {"length", "2"}}},
    };
    server->handler = [](const HttpRequest&) { return HttpResponse::text("0000"); };
    for (const auto& c : cases) {
        server->requests.clear();
        // The reply must satisfy the methods that check it. GetFileChunk asks for 2 bytes and
        // raises unless it gets exactly 2, hence "ab"; GetChecksums asks for 1 group, which is 4
        // characters, hence "0000".
        server->handler = [&](const HttpRequest&) { return HttpResponse::text(c.function == "GetFileChunk" ? "ab" : "0000"); };
        c.call(web);
        // Stops the test here, since the next line indexes the list.
        ASSERT_EQ(server->requests.size(), 1) << c.name;
        const HttpRequest& r = server->requests[0];
        EXPECT_EQ(r.method, "GET") << c.name;
        // The function comes first in the query. The "&" after it proves the name is complete, so
        // that a longer name with the same beginning does not match; a call without parameters has
        // no "&" at all.
        EXPECT_TRUE(r.target.startsWith("/vantrel.asp?function=" + c.function.toLatin1() + (c.params.isEmpty() ? "" : "&")))
            << c.name << " " << r.target.toStdString();
        // The function name is itself a query parameter, so it heads the expected list. Comparing
        // the whole list finds an extra, missing or reordered parameter, which the check of single
        // values would let through.
        QStringList names{"function"};
        for (const auto& p : c.params) {
            names.append(p.first);
            EXPECT_EQ(r.param(p.first), p.second) << c.name << " " << p.first.toStdString();
        }
        EXPECT_EQ(r.paramNames(), names) << c.name;
    }
}

TEST_F(WebInterface, ValuesArePercentEncoded)
{
    // Letters, digits and - . _ ~ stay as they are, everything else here becomes %XX. A space is
    // %20 and not "+", and the backslash of a server path is encoded too.
    EXPECT_EQ(clsWebInterface::EncodeValue("a b&c=d;e\\f/g.h-i_j~k"), "a%20b%26c%3Dd%3Be%5Cf%2Fg.h-i_j~k");
    // Each character becomes one Windows-1252 byte: ü is FC and € is 80. UTF-8 would give %C3%BC
    // and %E2%82%AC instead, and Latin-1 has no € at all.
    EXPECT_EQ(clsWebInterface::EncodeValue(QString::fromUtf8("Müller€")), "M%FCller%80");
    EXPECT_EQ(clsWebInterface::EncodeValue(QString()), "");

    // The message holds the characters that would break a query if sent bare: "&" would start a
    // new parameter, "%" would start an escape, and "+" can be read as a space.
    web.CopyProblems("DEMO", "WEB", QString::fromUtf8("Grüße & \"quotes\" + 100%"), "Pat Smith");
    const HttpRequest& r = only();
    EXPECT_EQ(r.param("CopyMessage"), QString::fromUtf8("Grüße & \"quotes\" + 100%"));
    // Looks at the undecoded query as well, because the decoded value alone does not show which
    // escapes were sent.
    EXPECT_TRUE(r.rawQuery().contains("CopyMessage=Gr%FC%DFe%20%26%20%22quotes%22%20%2B%20100%25"))
        << r.rawQuery().toStdString();
}

TEST_F(WebInterface, LockIsTakenForTheCurrentUserAndNeedsAReply)
{
    Settings().gstrUserName = QStringLiteral("Pat Smith");
    server->handler = [](const HttpRequest&) { return HttpResponse::text("success"); };
    EXPECT_EQ(web.LockDbFile("vantrel.key", "Pat Smith"), "success");
    // Must come before the next lock call, as only() accepts a single recorded request.
    EXPECT_EQ(only().param("user"), "Pat Smith");

    // A lock held by someone else is an answer and not an error: the text is returned unchanged,
    // so a caller has to compare the result with "success".
    server->handler = [](const HttpRequest&) { return HttpResponse::text("Locked by kim since 10:04"); };
    EXPECT_EQ(web.LockDbFile("vantrel.key", "Pat Smith"), "Locked by kim since 10:04");

    server->handler = [](const HttpRequest&) { return HttpResponse::text(""); };
    // An empty reply says neither that the lock was granted nor who holds it, so it is raised as
    // 9018 instead of being returned.
    const VanError e = raisedBy([&] { web.LockDbFile("vantrel.key", "Pat Smith"); });
    EXPECT_EQ(e.Number, 9018);
    EXPECT_EQ(e.Description, Local::ResolveLocString(7208));
    EXPECT_EQ(e.Source, "clsWebInterface:LockDbFile ");
}

TEST_F(WebInterface, ChecksumReplyChecks)
{
    bool ended = false;
    // Replaces the program's end with a flag, so the test runs on and can see both that the end
    // was asked for and which error was raised.
    Link().EndProgram = [&] { ended = true; };
    // The calls below ask for 3 groups of 4 characters, so only 12 characters pass: 11 or 13 give
    // 9019, and none gives 9018. A reply that begins with "Error" raises the number it carries,
    // and box marks that it also shows a message and ends the program.
    struct Case { const char* reply; qint32 error; bool box; } cases[] = {
        {"00010002FFFF", 0, false},
        {"0001000200F", 9019, false},
        {"", 9018, false},
        {"0001000200FFF", 9019, false},
        {"Error 76 Path not found", 76, true},
        {"Error 9024 Cannot open the file", 9024, true},
    };
    // The handler of the final pass stays installed and answers the first check after the loop, so
    // the 9024 row has to remain the last one.
    for (const auto& c : cases) {
        prompt->asked.clear();
        ended = false;
        server->handler = [&](const HttpRequest&) { return HttpResponse::text(c.reply); };
        QString got;
        QString source;
        EXPECT_EQ(errorOf([&] { got = web.GetChecksums("DEMO", 1, 100, 3); }, &source), c.error) << c.reply;
        if (c.error == 0) {
            EXPECT_EQ(got, QString::fromLatin1(c.reply));
        } else {
            EXPECT_TRUE(source.startsWith("clsWebInterface:GetChecksums ")) << c.reply;
        }
        EXPECT_EQ(ended, c.box) << c.reply;
        if (c.box) {
            ASSERT_EQ(prompt->asked.size(), 1);
            EXPECT_EQ(prompt->asked[0].title, "GetChecksums");
            // The box shows the whole reply with its "Error" and number, whereas the raised
            // description holds only the text behind them.
            EXPECT_EQ(prompt->asked[0].text, QString::fromLatin1(c.reply));
            EXPECT_EQ(prompt->asked[0].icon, Vb::vbCritical);
        } else {
            EXPECT_TRUE(prompt->asked.isEmpty()) << c.reply;
        }
    }
    // The text stands from character 12; a reply without one describes itself.
    EXPECT_EQ(raisedBy([&] { web.GetChecksums("DEMO", 1, 100, 3); }).Description, "Cannot open the file");
    // "Error 41" is 8 characters long, so nothing stands at character 12 and the whole reply
    // becomes the description.
    server->handler = [&](const HttpRequest&) { return HttpResponse::text("Error 41"); };
    const VanError shortReply = raisedBy([&] { web.GetChecksums("DEMO", 1, 100, 3); });
    EXPECT_EQ(shortReply.Number, 41);
    EXPECT_EQ(shortReply.Description, "Error 41");
}

TEST_F(WebInterface, ReplaceShowsAnythingButSuccess)
{
    server->handler = [](const HttpRequest&) { return HttpResponse::text("success"); };
    EXPECT_EQ(web.ReplaceFile("a.new", "a"), "success");
    EXPECT_TRUE(prompt->asked.isEmpty());

    // One message: the file that was not replaced, and why.
    server->handler = [&](const HttpRequest&) { return HttpResponse::text("Cannot rename the file."); };
    // The refusal is shown and also returned, so a caller can still tell it from "success".
    EXPECT_EQ(web.ReplaceFile("a.new", "a"), QStringLiteral("Cannot rename the file."));
    ASSERT_EQ(prompt->asked.size(), 1);
    // $FileName takes the destination "a", not the source "a.new". A blank line parts it from the
    // server's own words.
    EXPECT_EQ(prompt->asked[0].text,
              Local::ResolveLocString(7223, {"$FileName", "a"}) + "\r\n\r\nCannot rename the file.");
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(7217));
    EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation);

    // A web server's page says nothing of the swap: raised, not shown.
    prompt->asked.clear();
    // Holds the same sentence as the plain refusal above, so the words alone cannot decide between
    // showing and raising.
    const QByteArray page = "<html><head><title>x</title></head><body>\r\n<p>Cannot rename the file.</p>\r\n</body></html>";
    server->handler = [&](const HttpRequest&) { return HttpResponse::text(page, 500); };
    EXPECT_EQ(errorOf([&] { web.ReplaceFile("a.new", "a"); }), ProgramErrorNumbers::ServerError);
    EXPECT_TRUE(prompt->asked.isEmpty());

    // "Success" in another case is not success.
    prompt->asked.clear();
    // The comparison is case-sensitive, so this reply brings up the same box as a refusal.
    server->handler = [](const HttpRequest&) { return HttpResponse::text("Success"); };
    web.ReplaceFile("a.new", "a");
    EXPECT_EQ(prompt->asked.size(), 1);
}

TEST_F(WebInterface, ChunkDownload)
{
    // One byte more than a full chunk of 10240, so that the second download is a single byte.
    QByteArray file(10241, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats. It thus
    // includes zero bytes and bytes above 127, and a chunk taken from a slightly wrong offset does
    // not match.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    server->handler = [&](const HttpRequest& r) {
        // The protocol counts bytes from 1 and QByteArray from 0, hence start - 1 below: start
        // 10241 reads index 10240, the last byte.
        const qint64 start = r.param("start").toLongLong();
        const qint64 length = r.param("length").toLongLong();
        return HttpResponse::text(file.mid(start - 1, length));
    };
    EXPECT_EQ(web.GetFileChunk("f", 1, 10240), file.left(10240));
    EXPECT_EQ(web.GetFileChunk("f", 10241, 1), file.mid(10240, 1));
    // A chunk download goes under the tag "GetFile", not under its own function name, and has set
    // the completion flag by the time it returns.
    EXPECT_EQ(RunState().gstrInetRequest, "GetFile");
    EXPECT_TRUE(RunState().gblnInetResponseComplete);

    // Too few bytes, or none, is 9030.
    for (const QByteArray& shortBody : {file.left(5000), QByteArray()}) {
        // 5000 of 10240 bytes is neither padded nor returned as a partial chunk: the caller gets
        // an error and no data.
        server->handler = [&](const HttpRequest&) { return HttpResponse::text(shortBody); };
        const VanError e = raisedBy([&] { web.GetFileChunk("f", 1, 10240); });
        EXPECT_EQ(e.Number, 9030);
        EXPECT_EQ(e.Description, Local::ResolveLocString(7210));
        EXPECT_EQ(e.Source, "clsWebInterface:GetFileChunk ");
    }

    // So is a body longer than asked for (an error text in place of a short
    // file), and a web server's page even of the length asked for: cut to
    // length, either would be kept as the file.
    const QByteArray page = "<html><body><h2>Service Unavailable</h2></body></html>";
    // The 101-byte body is one too long, the tightest case. The 503 page has exactly the length
    // asked for, so a check of the length alone would accept it as file content.
    const struct {
        QByteArray body;
        int status;
        qint32 length;
    } notTheChunk[] = {{file, 200, 100}, {file.left(101), 200, 100}, {page, 503, qint32(page.size())}, {page, 404, 10}};
    for (const auto& c : notTheChunk) {
        server->handler = [&](const HttpRequest&) { return HttpResponse::text(c.body, c.status); };
        const VanError e = raisedBy([&] { web.GetFileChunk("f", 1, c.length); });
        EXPECT_EQ(e.Number, 9030) << c.status << " " << c.length;
        // The number is the same as for a short body, but the description begins with another
        // text, 7219 instead of 7210. More may follow it, so only the beginning is compared.
        EXPECT_TRUE(e.Description.startsWith(Local::ResolveLocString(7219))) << e.Description.toStdString();
    }
}

TEST_F(WebInterface, ChunkDownloadThatFailsEnds)
{
    // Hang never answers and must end by the time-out; Close drops the connection and must be
    // reported as a failed transfer.
    struct Case { HttpResponse::Action action; qint32 error; } cases[] = {
        {HttpResponse::Hang, InetTransfer::ErrRequestTimedOut},
        {HttpResponse::Close, InetTransfer::ErrTransferFailed},
    };
    for (const auto& c : cases) {
        server->requests.clear();
        server->handler = [&](const HttpRequest&) { HttpResponse r; r.action = c.action; return r; };
        const VanError e = raisedBy([&] { web.GetFileChunk("f", 1, 10); });
        EXPECT_EQ(e.Number, c.error);
        // The flag stays false, so a failed download cannot be taken for a finished one. The
        // transport must also be idle again, because a request made while it is executing is
        // refused with ErrStillExecuting.
        EXPECT_FALSE(RunState().gblnInetResponseComplete);
        EXPECT_FALSE(InetComm::Inet().StillExecuting());
    }
}

TEST_F(WebInterface, UploadChunk)
{
    QByteArray chunk(10240, 'x');
    // A zero byte at the start and 0xFF at the end would be lost or changed if the chunk were
    // handled as a terminated string or converted as text.
    chunk[0] = '\0';
    chunk[10239] = '\xff';
    // Set beforehand to show that an upload, unlike a download, leaves this tag alone.
    RunState().gstrInetRequest = QStringLiteral("GetFile");
    web.PutFile("DEMO\\12.qxx", chunk);
    const HttpRequest& r = only();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.param("filename"), "DEMO\\12.qxx");
    // The body is the letter "A" followed by the chunk: 1 + 10240 = 10241 bytes.
    EXPECT_EQ(r.header("content-length"), "10241");
    EXPECT_EQ(r.header("content-type"), "text/plain");
    EXPECT_EQ(r.body, "A" + chunk);
    EXPECT_EQ(InetComm::Inet().RequestTimeout, 20);
    EXPECT_EQ(RunState().gstrInetRequest, "GetFile");

    // only() needs a single request, so the first upload is removed; r must not be used from here
    // on.
    server->requests.clear();
    web.AppendToFile("DEMO\\12.qxx", QByteArray());
    EXPECT_TRUE(only().target.contains("function=AppendToFile"));
    // An empty chunk still sends the leading "A", so the body is never empty.
    EXPECT_EQ(only().body, "A");
}

TEST_F(WebInterface, UploadChunkIsNeverSentTwice)
{
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Close; return r; };
    // Sending an append again could add the same bytes twice. The failure is not raised here
    // either: the caller has to look at LastError() after each upload.
    web.AppendToFile("DEMO\\12.qxx", "data");
    EXPECT_EQ(server->requests.size(), 1);
    EXPECT_NE(InetComm::Inet().LastError(), 0);
}

TEST_F(WebInterface, ChangesAreNotResentAfterALostReply)
{
    server->handler = [](const HttpRequest&) { HttpResponse r; r.action = HttpResponse::Close; return r; };
    // When the reply is lost, the client cannot know whether the server has already acted. A
    // second CopyProblems, for one, could copy the reports twice, so each of these raises after a
    // single request.
    const QList<std::function<void()>> changes = {
        [&] { web.SaveProblemReport("DEMO\\pat.qxx", "pat", 1); },
        [&] { web.CopyProblems("A", "B", "m", "pat"); },
        [&] { web.CreateNewProject("A", "B"); },
        [&] { web.DeleteProblemReport("A", 3); },
        [&] { web.ReplaceFile("a.new", "a"); },
        [&] { web.DeleteFile("a"); },
        [&] { web.UpdateDatabaseFormat("A"); },
    };
    for (int i = 0; i < changes.size(); ++i) {
        server->requests.clear();
        EXPECT_EQ(raisedBy(changes[i]).Number, InetTransfer::ErrTransferFailed) << i;
        EXPECT_EQ(server->requests.size(), 1) << i;
    }
    // An unlock is not sent again: the lock is asked for instead, and with
    // no answer to that either, the unlock's error stands.
    server->requests.clear();
    EXPECT_EQ(raisedBy([&] { web.UnlockDbFile("a"); }).Number, InetTransfer::ErrTransferFailed);
    // Counts only the unlock requests, since the lock request that follows is recorded in the same
    // list.
    EXPECT_EQ(std::count_if(server->requests.begin(), server->requests.end(),
                            [](const auto& r) { return r.target.contains("UnlockDbFile"); }),
              1);
    // A lock is granted to its holder again: its request is sent again, so
    // a lock granted before its answer was lost is known and given back.
    server->requests.clear();
    EXPECT_EQ(raisedBy([&] { web.LockDbFile("a", "pat"); }).Number, InetTransfer::ErrTransferFailed);
    // The first request and then MaxTries repeats, all of them dropped by the server.
    EXPECT_EQ(server->requests.size(), 1 + clsWebInterface::MaxTries);
}

TEST_F(WebInterface, DesignUpdateRunsInTheBackground)
{
    // The handler reads this by reference, so setting it to true later makes the same handler
    // answer.
    bool answer = false;
    server->handler = [&](const HttpRequest& r) {
        HttpResponse resp = HttpResponse::text("done");
        if (r.target.contains("UpdateDatabaseDesign") && !answer)
            resp.action = HttpResponse::Hang;
        return resp;
    };
    // Starts as true, so that false after the call proves that the call itself cleared it.
    RunState().gblnInetResponseComplete = true;
    web.UpdateDatabaseDesign("DEMO");
    EXPECT_EQ(RunState().gstrInetRequest, "UpdateDatabaseDesign");
    EXPECT_FALSE(RunState().gblnInetResponseComplete);
    // The call has returned while its request is still unanswered, so the outcome is known only
    // once the transport has gone idle.
    EXPECT_TRUE(InetComm::Inet().StillExecuting());
    // The transport is busy meanwhile.
    EXPECT_EQ(raisedBy([&] { web.GetFileSize("x"); }).Number, InetTransfer::ErrStillExecuting);
    // Returns when the transfer is over, whether it was answered or timed out; the completion flag
    // tells which.
    InetComm::Inet().WaitWhileExecuting();
    EXPECT_FALSE(RunState().gblnInetResponseComplete); // it timed out

    answer = true;
    web.UpdateDatabaseDesign("DEMO");
    InetComm::Inet().WaitWhileExecuting();
    EXPECT_TRUE(RunState().gblnInetResponseComplete);
}

} // namespace

namespace {

// A refusal begins with "Error"; the existence check of a file also takes a
// page that holds the word anywhere for one.
TEST(ServerReplyForms, ReadTheSharedForms)
{
    // error asks for "Error" at the very start, holds for "Error" anywhere, both case-sensitive.
    // text is cut by position, from character 12, whatever stands before it: "Error 53" is padded
    // with three spaces to reach it, and "error 53 lower case" yields "wer case". missing is true
    // for code 53 or 76 after "Error", even in the middle of a reply.
    struct Case {
        const char* reply;
        bool error;
        bool holds;
        qint32 number;
        const char* text;
        bool missing;
        bool success;
    } cases[] = {
        {"Error 9024 Can't access Vantrel Database File x", true, true, 9024, "Can't access Vantrel Database File x", false, false},
        {"Error 53   File not found: x", true, true, 53, "File not found: x", true, false},
        {"Error 76   Path not found", true, true, 76, "Path not found", true, false},
        {"error 53 lower case", false, false, 53, "wer case", false, false},
        {"Locked by kim: Error 53 later", false, true, 0, "im: Error 53 later", true, false},
        {"<p>Internal Server Error</p>", false, true, 0, " Server Error</p>", false, false},
        {"success", false, false, 0, "", false, true},
        {"Success", false, false, 0, "", false, false},
        {"success ", false, false, 0, "", false, false},
        {"", false, false, 0, "", false, false},
        {"Error", true, true, 0, "", false, false},
        {"Error 99999999999 x", true, true, 0, "999999 x", false, false}, // no 32-bit number
    };
    for (const auto& c : cases) {
        const QString r = QString::fromLatin1(c.reply);
        EXPECT_EQ(ServerReplyForms::IsError(r), c.error) << c.reply;
        EXPECT_EQ(ServerReplyForms::HoldsError(r), c.holds) << c.reply;
        // The number is read only from replies that count as errors, so the number column of the
        // other rows is not compared.
        if (c.error) {
            EXPECT_EQ(ServerReplyForms::ErrorNumber(r), c.number) << c.reply;
        }
        EXPECT_EQ(ServerReplyForms::ErrorText(r), QString::fromLatin1(c.text)) << c.reply;
        EXPECT_EQ(ServerReplyForms::IsFileMissing(r), c.missing) << c.reply;
        EXPECT_EQ(ServerReplyForms::IsSuccess(r), c.success) << c.reply;
    }
}

} // namespace
