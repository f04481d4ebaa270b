// The stand-in server's file, lock, probe and version requests, driven over
// HTTP as the client sends them.

#include "tests/support/ServerProcess.h"
#include "tests/support/Wire.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs one server process per test and turns file requests into short calls, so a test reads as a
// list of requests and expected replies. Uploads go through put() as POST, and the other helpers
// send GET and hand back the reply, whether that is a result or an error text. Tests then look at
// the data folder on disk to confirm what a reply claims. gtest builds a new fixture object for
// each TEST_F, so no test shares its server object with another, and steps within a test may build
// on the ones before.
class ServerFiles : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    // Puts the marker byte "A" in front of the content, which the server requires and does not
    // store: put("x.txt", "abc") posts "Aabc" and leaves a three-byte file. The whole Reply is
    // returned unchecked, so a caller that needs the upload to work must test it for "success".
    ServerProcess::Reply put(const QString& name, const QByteArray& content, bool append = false)
    {
        return server.post(append ? QStringLiteral("AppendToFile") : QStringLiteral("PutFile"),
                           {{QStringLiteral("filename"), name}}, "A" + content);
    }
    QString text(const QString& function, const ServerProcess::Params& params = {})
    {
        const auto r = server.get(function, params);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void. A request that is not delivered fails the test but still returns to
        // the caller.
        EXPECT_TRUE(r.delivered);
        return r.text();
    }
    QString size(const QString& name) { return text(QStringLiteral("GetFileSize"), {{QStringLiteral("filename"), name}}); }
    QString date(const QString& name) { return text(QStringLiteral("GetFileDate"), {{QStringLiteral("filename"), name}}); }
    // The start is counted from one, as the server counts it. Raw bytes are returned so that
    // binary content compares exactly, and an error reply comes back the same way, which is why
    // callers look for a leading "Error".
    QByteArray chunk(const QString& name, qint64 start, qint64 length)
    {
        return server
            .get(QStringLiteral("GetFileChunk"), {{QStringLiteral("filename"), name},
                                                  {QStringLiteral("start"), QString::number(start)},
                                                  {QStringLiteral("length"), QString::number(length)}})
            .body;
    }
    // Makes content in which a lost, repeated or swapped chunk shows up. i * 7 alone repeats every
    // 256 bytes, and 10240 is a multiple of 256, so all full chunks would look alike. The i / 251
    // term shifts them: byte 0 is 0, while byte 10240 is 0 + 40 = 40.
    static QByteArray pattern(qsizetype n)
    {
        QByteArray b(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            b[i] = char((i * 7 + i / 251) & 0xFF);
        return b;
    }

    ServerProcess server;
};

// The server's log, named in its data folder (at its root, or among a
// report's attachments), is its own as its stores are: no file request reads,
// writes, replaces or deletes it under any spelling of its name, and a copy
// of the report leaves it behind. Once, DeleteFile unlinked it and every
// later line went to the deleted file.
TEST(ServerOwnFiles, ALogInTheDataFolderIsKeptFromEveryFileRequest)
{
    ServerProcess::Options o;
    // The second project, PROJ2, is the destination for the CopyProblems request further down.
    o.projects = 2;
    ServerProcess server(o);
    server.start();
    // The server is stopped again before the loop, since each pass starts it with a different
    // --log argument.
    server.stop();
    ASSERT_TRUE(QDir().mkpath(server.dataDir() + QStringLiteral("/DEMO/Attachments/3")));
    const auto param = [](const char* name, const QString& value) { return std::pair{QString::fromLatin1(name), value}; };
    // An empty body selects GET and any other selects POST, so an upload made through this helper
    // has to carry at least its "A".
    const auto text = [&](const char* function, const ServerProcess::Params& params, const QByteArray& body = {}) {
        const QString f = QString::fromLatin1(function);
        return (body.isEmpty() ? server.get(f, params) : server.post(f, params, body)).text();
    };
    // The request name uses the client's backslashes, and the log path below is the same name with
    // forward slashes. The second name puts the log in the attachments of report 3, the report
    // that is copied later.
    for (const QString& name : {QStringLiteral("server.log"), QStringLiteral("DEMO\\Attachments\\3\\server.log")}) {
        SCOPED_TRACE(name.toStdString());
        const QString log = server.dataDir() + u'/' + QString(name).replace(u'\\', u'/');
        server.setServeArgs({QStringLiteral("--log"), log});
        server.start();
        struct stat before {};
        // The log must exist as soon as the server has started. Its inode is noted here, before
        // any request tries to touch it, for the comparison at the end of the pass.
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &before), 0);
        // Gives the ReplaceFile request that aims at the log a source that really exists, so the
        // refusal has to come from the destination.
        ASSERT_EQ(text("PutFile", {param("filename", QStringLiteral("other.txt"))}, "Aother"), QStringLiteral("success"));
        // As given, in capitals, with a trailing dot, and with forward slashes. For the log at the
        // root the last equals the first, because that name has no separator.
        const QString spellings[] = {name, name.toUpper(), name + u'.', QString(name).replace(u'\\', u'/')};
        for (const QString& spelt : spellings) {
            // Eight requests for each of four spellings, 32 in each pass. ReplaceFile appears
            // twice, since the log must be refused both as the file moved away and as the file
            // written over.
            const struct {
                const char* function;
                ServerProcess::Params params;
                QByteArray body;
            } requests[] = {
                {"GetFileSize", {param("filename", spelt)}, {}},
                {"GetFileDate", {param("filename", spelt)}, {}},
                {"GetFileChunk", {param("filename", spelt), param("start", "1"), param("length", "100")}, {}},
                {"PutFile", {param("filename", spelt)}, "Afrom a client"},
                {"AppendToFile", {param("filename", spelt)}, "Afrom a client"},
                {"DeleteFile", {param("filename", spelt)}, {}},
                {"ReplaceFile", {param("source", spelt), param("destination", "taken.log")}, {}},
                {"ReplaceFile", {param("source", "other.txt"), param("destination", spelt)}, {}},
            };
            for (const auto& r : requests) {
                SCOPED_TRACE(std::string(r.function) + " " + r.params.first().second.toStdString());
                const QString answer = text(r.function, r.params, r.body);
                // The blank after the number is part of the match, so that a longer number
                // beginning with 70 would not pass.
                EXPECT_TRUE(answer.startsWith(QStringLiteral("Error 70 "))) << answer.toStdString();
            }
        }
        // A copy of the report whose attachments folder holds it.
        ASSERT_EQ(text("PutFile", {param("filename", "DEMO\\Attachments\\3\\notes.txt")}, "Anotes"),
                  QStringLiteral("success"));
        // The list holds the number 3, matching the attachments folder prepared above.
        ASSERT_EQ(text("PutFile", {param("filename", "DEMO\\CopyList.txt")}, "A3\r\n"), QStringLiteral("success"));
        ASSERT_EQ(text("CopyProblems", {param("source", "DEMO"), param("destination", "PROJ2"),
                                        param("CopyMessage", "Copied"), param("User", "admin")}),
                  QStringLiteral("success"));
        // The copy gets a new number in PROJ2, and as the latest report there its number names the
        // attachments folder to look in. In the second pass the source folder holds both notes.txt
        // and the log, so finding notes.txt alone shows the log was left out.
        const QString copy = text("GetLastQxNumber", {param("project", "PROJ2")});
        EXPECT_EQ(QDir(server.dataDir() + QStringLiteral("/PROJ2/Attachments/") + copy).entryList(QDir::Files),
                  QStringList{QStringLiteral("notes.txt")});

        // The same file, there still, with a line for every request.
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &after), 0);
        // Existence alone would not prove much, since a log deleted and created again would also
        // be there. The same inode shows it is still the file the server opened at the start.
        EXPECT_EQ(after.st_ino, before.st_ino);
        // The refused replacements must leave no half-done work: the source is still in place and
        // the other destination was not created.
        EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("other.txt"))));
        EXPECT_FALSE(QFileInfo::exists(server.dataPath(QStringLiteral("taken.log"))));
        server.stop();
        QFile written(log);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray lines = written.readAll();
        // The refused DeleteFile requests and the later CopyProblems are both in the file, so
        // logging carried on into it after the attempts to delete it.
        EXPECT_TRUE(lines.contains("function=DeleteFile")) << lines.right(2000).toStdString();
        EXPECT_TRUE(lines.contains("function=CopyProblems"));
        EXPECT_FALSE(lines.contains("from a client")) << "a PutFile or AppendToFile wrote to it";
    }
}

TEST_F(ServerFiles, ProbeAndVersionsAnswerAsTheHandshakeExpects)
{
    EXPECT_EQ(server.probe().body, "Connected");
    EXPECT_EQ(text(QStringLiteral("GetAspVersion")), QStringLiteral("5.30.0005"));
    EXPECT_TRUE(text(QStringLiteral("GetVersion")).startsWith(QStringLiteral("5.30")));
    EXPECT_TRUE(text(QStringLiteral("GetVantroVersion")).startsWith(QStringLiteral("5.30")));
}

TEST_F(ServerFiles, ErrorRepliesPutNumberAtSevenAndTextAtTwelve)
{
    const QString missing = size(QStringLiteral("no-such-file.txt"));
    EXPECT_TRUE(missing.startsWith(QStringLiteral("Error 53")));
    // The positions in the test's name count from one, those here from zero. "Error " fills 0 to
    // 5, the number is padded with blanks to five characters at 6 to 10, and the text begins at
    // 11.
    EXPECT_EQ(missing.mid(6).left(5).trimmed(), QStringLiteral("53"));
    EXPECT_TRUE(missing.mid(11).startsWith(QStringLiteral("File not found"))) << missing.toStdString();

    // A missing folder has its own number, 76, distinct from 53 for a missing file in a folder
    // that exists.
    const QString noFolder = size(QStringLiteral("NOPROJECT\\x.cfg"));
    EXPECT_TRUE(noFolder.startsWith(QStringLiteral("Error 76"))) << noFolder.toStdString();

    const QString unknown = text(QStringLiteral("NoSuchFunction"));
    // The trailing blank matters: without it "Error 53" would match as well.
    EXPECT_TRUE(unknown.startsWith(QStringLiteral("Error 5 "))) << unknown.toStdString();
    const QString missingParam = text(QStringLiteral("GetFileSize"));
    EXPECT_TRUE(missingParam.startsWith(QStringLiteral("Error 5 "))) << missingParam.toStdString();
}

TEST_F(ServerFiles, UploadAndDownloadAtChunkBoundaries)
{
    // Sizes on each side of the 10240-byte chunk: nothing, one byte, exactly one chunk, one byte
    // over, and exactly two chunks. For 0 the body is just "A", which must still create an empty
    // file, and neither loop runs.
    for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(10240), qsizetype(10241), qsizetype(20480)}) {
        SCOPED_TRACE(n);
        const QString name = QStringLiteral("DEMO\\upload%1.bin").arg(n);
        const QByteArray content = pattern(n);
        // The client's upload: first chunk by PutFile, the rest by AppendToFile.
        ASSERT_EQ(put(name, content.left(10240)).body, "success");
        for (qsizetype at = 10240; at < n; at += 10240)
            ASSERT_EQ(put(name, content.mid(at, 10240), true).body, "success");
        EXPECT_EQ(size(name), QString::number(n));

        QByteArray back;
        // The offset counts from zero and the request from one. For 10241 bytes this asks for
        // start 1, length 10240, then start 10241, length 1.
        for (qsizetype at = 0; at < n; at += 10240)
            back += chunk(name, at + 1, std::min<qsizetype>(10240, n - at));
        EXPECT_EQ(back, content);
        // Read straight from disk, so that an error made alike in writing and reading cannot
        // cancel out, and to see that the "A" was not stored.
        QFile local(server.dataPath(name));
        ASSERT_TRUE(local.open(QIODevice::ReadOnly));
        EXPECT_EQ(local.readAll(), content);
    }
}

TEST_F(ServerFiles, ChunkStartsAtOneAndStopsAtTheEnd)
{
    put(QStringLiteral("chunk.txt"), "abcdef");
    EXPECT_EQ(chunk(QStringLiteral("chunk.txt"), 1, 3), "abc");
    EXPECT_EQ(chunk(QStringLiteral("chunk.txt"), 4, 10), "def");
    // One past the last byte of a six-byte file is a valid start and gives an empty reply, not an
    // error. A length that runs past the end is cut short, as the line above shows, but a start of
    // 0 is refused.
    EXPECT_EQ(chunk(QStringLiteral("chunk.txt"), 7, 10), "");
    EXPECT_TRUE(chunk(QStringLiteral("chunk.txt"), 0, 3).startsWith("Error 5 "));
    EXPECT_TRUE(chunk(QStringLiteral("missing.txt"), 1, 3).startsWith("Error 53"));
}

TEST_F(ServerFiles, UploadBodyMustBeginWithA)
{
    // Posted directly, because put() would add the "A" whose absence is tested here.
    const auto r = server.post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), QStringLiteral("x.txt")}}, "Bxyz");
    EXPECT_TRUE(r.text().startsWith(QStringLiteral("Error 5 ")));
    EXPECT_FALSE(QFileInfo::exists(server.dataDir() + QStringLiteral("/x.txt")));
    // Appending to a file that was never put is refused rather than creating it.
    EXPECT_TRUE(put(QStringLiteral("never.txt"), "x", true).text().startsWith(QStringLiteral("Error 53")));
}

TEST_F(ServerFiles, NamesMatchIgnoringCaseAndEitherSeparator)
{
    ASSERT_EQ(put(QStringLiteral("DEMO\\Notes.TXT"), "one").body, "success");
    EXPECT_EQ(size(QStringLiteral("demo\\notes.txt")), QStringLiteral("3"));
    EXPECT_EQ(size(QStringLiteral("Demo/NOTES.txt")), QStringLiteral("3"));
    // A second spelling writes the same file, not a sibling.
    ASSERT_EQ(put(QStringLiteral("demo\\NOTES.txt"), "three").body, "success");
    // Both patterns with case-sensitive matching, so that Notes.TXT and a separate NOTES.txt would
    // count as two files.
    EXPECT_EQ(QDir(server.dataDir() + QStringLiteral("/DEMO")).entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")},
                                                                      QDir::Files | QDir::CaseSensitive).size(),
              1);
    EXPECT_EQ(size(QStringLiteral("DEMO\\Notes.TXT")), QStringLiteral("5"));
}

TEST_F(ServerFiles, TrailingDotsAndBlanksOfANamePartAreDropped)
{
    // As Windows reads a name, and as lock names are read: "x." and "x " are "x".
    ASSERT_EQ(put(QStringLiteral("DEMO\\notes.txt"), "one").body, "success");
    // The dots and blanks are dropped from folder parts as well as from the file name, and in any
    // mixture, as in "notes.txt. .".
    for (const char* name : {"DEMO\\notes.txt.", "DEMO\\notes.txt ", "DEMO.\\notes.txt", "DEMO \\notes.txt. .", "demo../NOTES.TXT"})
        EXPECT_EQ(size(QString::fromLatin1(name)), QStringLiteral("3")) << name;
    ASSERT_EQ(put(QStringLiteral("DEMO\\notes.txt. "), "three").body, "success");
    // The pattern would also list a file stored literally as "notes.txt. ", so a single entry
    // shows that the write reached the existing file.
    EXPECT_EQ(QDir(server.dataPath(QStringLiteral("DEMO"))).entryList({QStringLiteral("notes*")}, QDir::Files),
              QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(size(QStringLiteral("DEMO\\notes.txt")), QStringLiteral("5"));

    // So the project database is kept to the server under every spelling.
    text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}});
    for (const char* name : {"DEMO\\DEMO.mdb", "DEMO\\DEMO.mdb.", "DEMO\\DEMO.mdb ", "DEMO\\DEMO.mdb. . .", "DEMO.\\demo.MDB "}) {
        SCOPED_TRACE(name);
        const QString reply = put(QString::fromLatin1(name), "x").text();
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Error 70"))) << reply.toStdString();
        EXPECT_TRUE(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QString::fromLatin1(name)}})
                        .startsWith(QStringLiteral("Error 70")));
    }
    // Looks for the literal spellings on disk, in case a refused upload still left a file under
    // one of them.
    for (const char* made : {"DEMO.mdb.", "DEMO.mdb ", "DEMO.mdb. . ."})
        EXPECT_FALSE(QFileInfo::exists(server.dataDir() + QStringLiteral("/DEMO/") + QString::fromLatin1(made))) << made;
    // The database still answers with the project's last number after all the refused writes and
    // deletes.
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}}), QStringLiteral("25"));
}

TEST_F(ServerFiles, NamesOutsideTheDataFolderAreRefused)
{
    // Placed in the folder that holds the data folder, so that the first three names below lead to
    // a real file: "DEMO\..\..\outside.txt" goes down one level and up two. Its content is read
    // again at the end to show that nothing reached it.
    QFile outside(QFileInfo(server.dataDir()).absolutePath() + QStringLiteral("/outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
    outside.close();

    const QString names[] = {
        QStringLiteral("..\\outside.txt"),  QStringLiteral("../outside.txt"),    QStringLiteral("DEMO\\..\\..\\outside.txt"),
        QStringLiteral("\\etc\\passwd"),    QStringLiteral("/etc/passwd"),       QStringLiteral("C:\\boot.ini"),
        QStringLiteral("DEMO\\...\\x"),     QStringLiteral(""),                  QStringLiteral("reports.cfg:stream"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(size(name).startsWith(QStringLiteral("Error 52"))) << size(name).toStdString();
        EXPECT_TRUE(chunk(name, 1, 10).startsWith("Error 52"));
        EXPECT_TRUE(put(name, "x").text().startsWith(QStringLiteral("Error 52")));
        EXPECT_TRUE(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), name}}).startsWith(QStringLiteral("Error 52")));
        // The source is a real file, so the refusal concerns the destination name. That setup.txt
        // still exists is checked after the loop.
        EXPECT_TRUE(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), QStringLiteral("setup.txt")},
                                                         {QStringLiteral("destination"), name}})
                        .startsWith(QStringLiteral("Error 52")));
    }
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "secret");
    EXPECT_TRUE(QFileInfo::exists(server.dataPath(QStringLiteral("setup.txt"))));
}

// The five bytes the code page leaves undefined are read as control
// characters, and no name holds those.
TEST_F(ServerFiles, NamesHoldingTheUndefinedCodePageBytesAreRefused)
{
    for (const char16_t code : {u'\x81', u'\x8D', u'\x8F', u'\x90', u'\x9D'}) {
        const QChar c(code);
        SCOPED_TRACE(int(code));
        const QString file = QStringLiteral("x") + c + QStringLiteral("y.txt");
        EXPECT_TRUE(put(file, "x").text().startsWith(QStringLiteral("Error 52 "))) << put(file, "x").text().toStdString();
        EXPECT_TRUE(size(QStringLiteral("DEMO\\") + c).startsWith(QStringLiteral("Error 52 ")));
        EXPECT_TRUE(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\1") + c},
                                                        {QStringLiteral("user"), QStringLiteral("bob")}})
                        .startsWith(QStringLiteral("Error 52 ")));
        EXPECT_TRUE(text(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), c + QStringLiteral("\\1")}})
                        .startsWith(QStringLiteral("Error 52 ")));
        EXPECT_TRUE(text(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), QStringLiteral("DEMO")},
                                                        {QStringLiteral("NewProject"), QStringLiteral("NEW") + c}})
                        .startsWith(QStringLiteral("Error 52 ")));
    }
    // Lists folders as well as files, so a project folder made by NewProject would show up too.
    // This has to come before the next loop, which creates files whose names begin with "x".
    EXPECT_EQ(QDir(server.dataDir()).entryList({QStringLiteral("x*"), QStringLiteral("NEW*")}), QStringList());
    // The bytes the code page defines there are letters and signs.
    for (const char16_t code : {u'\x20AC', u'\x0160', u'\x0178'}) {
        const QString file = QStringLiteral("x") + QChar(code) + QStringLiteral("y.txt");
        EXPECT_EQ(put(file, "x").text(), QStringLiteral("success")) << int(code);
        // The file was put at the root and the lock is for a name under DEMO, so a lock needs no
        // file of that name to exist.
        EXPECT_EQ(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\") + file},
                                                      {QStringLiteral("user"), QStringLiteral("bob")}}),
                  QStringLiteral("success"));
    }
}

TEST_F(ServerFiles, FileDateIsStoredDateTextAndGrowsWithEveryWrite)
{
    QString last;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(put(QStringLiteral("reports.cfg"), QByteArray::number(i)).body, "success");
        const QString d = date(QStringLiteral("REPORTS.CFG"));
        // A "#", the 19 characters of "yyyy-MM-dd hh:mm:ss", and another "#".
        ASSERT_EQ(d.size(), 21) << d.toStdString();
        EXPECT_TRUE(d.startsWith(u'#') && d.endsWith(u'#'));
        EXPECT_TRUE(QDateTime::fromString(d.mid(1, 19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
        // Several writes inside one second still give new, later dates.
        EXPECT_GT(d, last);
        last = d;
    }
    put(QStringLiteral("reports.cfg"), "x", true);
    EXPECT_GT(date(QStringLiteral("reports.cfg")), last);
    // An unchanged file keeps its date.
    EXPECT_EQ(date(QStringLiteral("reports.cfg")), date(QStringLiteral("reports.cfg")));
}

TEST_F(ServerFiles, FileDateOfAMissingFileIs9024NamingTheFile)
{
    const QString d = date(QStringLiteral("DEMO\\UserPrivileges.key"));
    // The number differs from GetFileSize, which answers 53 for a missing file.
    EXPECT_TRUE(d.startsWith(QStringLiteral("Error 9024 ")));
    EXPECT_TRUE(d.contains(QStringLiteral("Can't access Vantrel Database File")));
    EXPECT_TRUE(d.contains(QStringLiteral("UserPrivileges.key")));
}

TEST_F(ServerFiles, ReplaceSwapsTheNewFileInAndGivesItANewDate)
{
    put(QStringLiteral("setup.txt.new"), "network_setup=x\r\nEOF\r\n");
    const QString before = date(QStringLiteral("setup.txt"));
    EXPECT_EQ(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), QStringLiteral("SETUP.TXT.new")},
                                                   {QStringLiteral("destination"), QStringLiteral("setup.txt")}}),
              QStringLiteral("success"));
    EXPECT_EQ(chunk(QStringLiteral("setup.txt"), 1, 100), "network_setup=x\r\nEOF\r\n");
    // The source is moved rather than copied, so its name is gone afterwards. The second request
    // below relies on that for its missing source.
    EXPECT_TRUE(size(QStringLiteral("setup.txt.new")).startsWith(QStringLiteral("Error 53")));
    EXPECT_GT(date(QStringLiteral("setup.txt")), before);

    // No source: nothing changes.
    EXPECT_TRUE(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), QStringLiteral("setup.txt.new")},
                                                     {QStringLiteral("destination"), QStringLiteral("setup.txt")}})
                    .startsWith(QStringLiteral("Error 53")));
    EXPECT_EQ(chunk(QStringLiteral("setup.txt"), 1, 100), "network_setup=x\r\nEOF\r\n");
}

TEST_F(ServerFiles, DeleteRemovesTheFile)
{
    put(QStringLiteral("DEMO\\CopyList.txt"), "12\r\n");
    EXPECT_EQ(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QStringLiteral("demo\\copylist.txt")}}),
              QStringLiteral("success"));
    EXPECT_TRUE(size(QStringLiteral("DEMO\\CopyList.txt")).startsWith(QStringLiteral("Error 53")));
    // Deleting a file that is already gone is an error, unlike unlocking a name that was never
    // locked.
    EXPECT_TRUE(text(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\CopyList.txt")}})
                    .startsWith(QStringLiteral("Error 53")));
}

TEST_F(ServerFiles, PutCreatesMissingFoldersInsideTheDataFolder)
{
    // A write makes the missing folders on its way, while asking the size of a file in a missing
    // folder gets Error 76.
    EXPECT_EQ(put(QStringLiteral("DEMO\\Attachments\\12\\plan.doc"), "doc").body, "success");
    EXPECT_TRUE(QFileInfo::exists(server.dataDir() + QStringLiteral("/DEMO/Attachments/12/plan.doc")));
}

TEST_F(ServerFiles, LocksBelongToOneUserUntilUnlocked)
{
    auto lock = [&](const QString& name, const QString& user) {
        return text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}});
    };
    auto unlock = [&](const QString& name) {
        return text(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), name}});
    };
    EXPECT_EQ(lock(QStringLiteral("vantrel.key"), QStringLiteral("ann")), QStringLiteral("success"));
    // Users are compared without regard to case, as names are, so "Ann" is the holder "ann" and
    // locking again succeeds.
    EXPECT_EQ(lock(QStringLiteral("VANTREL.KEY"), QStringLiteral("Ann")), QStringLiteral("success")) << "the holder again";

    const QString refused = lock(QStringLiteral("Vantrel.Key"), QStringLiteral("bob"));
    EXPECT_NE(refused, QStringLiteral("success"));
    // A lock held by someone else is not an error reply. The client gets a plain text naming the
    // holder, which differs both from "success" and from "Error".
    EXPECT_FALSE(refused.startsWith(QStringLiteral("Error")));
    EXPECT_TRUE(refused.contains(QStringLiteral("ann"))) << refused.toStdString();

    // Other names are independent; a report lock is a name like any other.
    EXPECT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("bob")), QStringLiteral("success"));
    // The same lock as "DEMO\12" held by bob, although case and separator differ.
    EXPECT_NE(lock(QStringLiteral("demo/12"), QStringLiteral("ann")), QStringLiteral("success"));

    // Unlock frees it whoever asks (the client's "Ignore" breaks a lock this way).
    EXPECT_EQ(unlock(QStringLiteral("vantrel.key")), QStringLiteral("success"));
    EXPECT_EQ(lock(QStringLiteral("vantrel.key"), QStringLiteral("bob")), QStringLiteral("success"));
    EXPECT_EQ(unlock(QStringLiteral("never-locked")), QStringLiteral("success"));

    // A lock has to have a holder, so a request without a user name is refused as an error.
    EXPECT_TRUE(lock(QStringLiteral("reports.cfg"), QString()).startsWith(QStringLiteral("Error")));
}

TEST_F(ServerFiles, RequestValuesMayHoldBlanksAmpersandsAndAccents)
{
    // "&" and "=" also separate parameters in a request, so this name arrives whole only if they
    // are escaped when sent and decoded after the request is split.
    const QString name = QStringLiteral("DEMO\\Attachments\\7\\R\u00e9sum\u00e9 & notes=1.txt");
    ASSERT_EQ(put(name, "x").body, "success");
    EXPECT_TRUE(QFileInfo::exists(server.dataDir() + QStringLiteral("/DEMO/Attachments/7/R\u00e9sum\u00e9 & notes=1.txt")));
    EXPECT_EQ(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), QStringLiteral("Jos\u00e9 P")}}),
              QStringLiteral("success"));
    EXPECT_TRUE(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), QStringLiteral("ann")}})
                    .contains(QStringLiteral("Jos\u00e9 P")));
}

TEST_F(ServerFiles, ParameterNamesIgnoreCase)
{
    put(QStringLiteral("case.txt"), "12345");
    // The function's name ignores case as well as the parameter's.
    EXPECT_EQ(text(QStringLiteral("getfilesize"), {{QStringLiteral("FileName"), QStringLiteral("case.txt")}}), QStringLiteral("5"));
}

} // namespace

namespace {

// Values come as Windows-1252 bytes, also when those bytes happen to form UTF-8.
TEST_F(ServerFiles, ValuesAreReadAsTheClientsCodePage)
{
    // The name is the two characters "Ã" and "©", which Windows-1252 sends as C3 A9. A server
    // reading them as UTF-8 would store "café.txt" instead, and the check on disk would fail.
    const QString name = QString::fromUtf8("caf\u00C3\u00A9.txt"); // bytes C3 A9: valid UTF-8 for "é"
    ASSERT_EQ(put(name, "x").text(), QStringLiteral("success"));
    EXPECT_TRUE(QFileInfo::exists(server.dataPath(name)));
    EXPECT_EQ(size(name), QStringLiteral("1"));
    // In a form body alike.
    Wire w(server.port());
    const QByteArray form = "filename=caf%C3%A9.txt";
    w.send("POST /vantrel.asp?function=GetFileSize HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    QByteArray reply;
    EXPECT_EQ(w.reply(&reply), 200);
    // The size of the one-byte file put above, so the body's value was decoded to the same name as
    // the query's.
    EXPECT_EQ(reply, "1");
}

} // namespace
