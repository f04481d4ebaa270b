#include "ServerFixture.h"

#include "../model/report/ReportFixtures.h"

#include "../support/PrintQt.h"
#include "../support/FolderCopy.h"
#include "../support/NamedPipe.h"
#include "../support/RaisedError.h"
#include "../support/ReplaceUpload.h"
#include "../support/TestHelpers.h"
#include "core/Local.h"
#include "model/ProgramErrorNumbers.h"
#include "model/report/QXFILE.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/OwedUploads.h"
#include "startup/OwedWork.h"
#include "startup/SharedFileEdits.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Only this test's client writes the server's files: the name holds what it read.
const Interface::ChangedMeanwhile NoOtherClient([] { return false; });

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xFF);
    return bytes;
}

class UploadAgainstServer : public ServerFixture {
protected:
    // The shared file as the server has it before a test changes it, with no
    // upload of its new content left beside it by an earlier test.
    QByteArray putOnServer(const QByteArray& bytes)
    {
        for (const QString& left : uploadsLeft())
            server->get("DeleteFile", {{"filename", "DEMO\\" + left}});
        writeCacheFile("DEMO\\DEMO.cfg", bytes);
        WebInterfacePtr web;
        Interface::UploadDbFile("DEMO\\DEMO.cfg", web, Interface::UploadTarget::Whole, NoOtherClient);
        EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), bytes);
        prompt->statusTexts.clear();
        return bytes;
    }
    // The uploads of the configuration's new content the server still holds:
    // under its ".new" name or one made from it.
    QStringList uploadsLeft() const
    {
        return QDir(QFileInfo(server->dataPath("DEMO\\DEMO.cfg")).absolutePath())
            .entryList({"DEMO.cfg.new*"}, QDir::Files);
    }
    QStringList progressTexts() const
    {
        QStringList found;
        for (const QString& t : prompt->statusTexts)
            if (t.startsWith(QLatin1String("Sending")))
                found << t;
        return found;
    }
};

// The file reaches the server whole at and around the chunk size; every
// chunk but the last one shows its progress.
TEST_F(UploadAgainstServer, ChunkBoundaries)
{
    struct Case {
        qint64 size;
        QStringList progress;
    } cases[] = {
        {1, {}},
        {10239, {}},
        {10240, {}},
        {10241, {"Sending demo\\up.bin: 10 KB of 10 KB sent"}},
        {20480, {"Sending demo\\up.bin: 10 KB of 20 KB sent"}},
        {20481, {"Sending demo\\up.bin: 10 KB of 20 KB sent", "Sending demo\\up.bin: 20 KB of 20 KB sent"}},
        {30000, {"Sending demo\\up.bin: 10 KB of 29 KB sent", "Sending demo\\up.bin: 20 KB of 29 KB sent"}},
    };
    // A longer file first, so that every upload has to replace what is there.
    writeCacheFile("DEMO\\up.bin", pattern(40000));
    WebInterfacePtr web;
    Interface::UploadDbFile("DEMO\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient);
    for (const auto& c : cases) {
        prompt->statusTexts.clear();
        const QByteArray bytes = pattern(c.size);
        writeCacheFile("DEMO\\up.bin", bytes);
        EXPECT_TRUE(Interface::UploadDbFile("DEMO\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient));
        EXPECT_EQ(serverFile("DEMO\\up.bin"), bytes) << c.size;
        EXPECT_EQ(progressTexts(), c.progress) << c.size;
        ASSERT_FALSE(prompt->statusTexts.isEmpty());
        EXPECT_EQ(prompt->statusTexts.last(), "") << "status line cleared after " << c.size;
        EXPECT_TRUE(prompt->asked.isEmpty()) << c.size;
    }
    EXPECT_NE(web, nullptr) << "the server object is left to the caller";
}

// What reaches the server is the upload file byte for byte: escaped values,
// item texts and custom-field names as they are. (The server reads uploads
// with the program's own parser, so only the bytes show a difference.)
TEST_F(UploadAgainstServer, ReportFileArrivesAsWritten)
{
    const QString local = Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\7.qxx");
    QXFILE::WriteQxFileXML(local, *reportfixtures::specialCharacterReport());
    WebInterfacePtr web;
    ASSERT_TRUE(Interface::UploadDbFile("DEMO\\7.qxx", web, Interface::UploadTarget::Whole, NoOtherClient));
    EXPECT_EQ(serverFile("DEMO\\7.qxx"), reportfixtures::kSpecialCharacterLines);
}

TEST_F(UploadAgainstServer, SizeTheServerDoesNotConfirmIs9001)
{
    writeCacheFile("DEMO\\up.bin", pattern(500));
    // A missing file, a size with a fraction, a size beyond every integer.
    for (const char* reply : {"Error%2053%20%20%20File%20not%20found", "500.7", "2e52"}) {
        server->injectFault(QStringLiteral("function=GetFileSize&kind=reply&arg=%1&count=1").arg(QLatin1String(reply)));
        WebInterfacePtr web;
        QString source;
        EXPECT_EQ(errorOf([&] { Interface::UploadDbFile("DEMO\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient); }, &source), 9001) << reply;
        EXPECT_TRUE(source.startsWith("Interface:UploadDbFile ")) << source.toStdString();
        EXPECT_EQ(prompt->statusTexts.last(), "");
    }
}

// A chunk the server answers with an error ends the upload with that error:
// the chunks after it are not sent, and the caller gets the answer. The
// file's name keeps what it held, and the cut temporary file is deleted.
TEST_F(UploadAgainstServer, ARefusedChunkStopsTheUpload)
{
    struct Case {
        const char* rule;
        qint32 number;
        QString answer;
    } cases[] = {
        {"function=PutFile&kind=error&arg=9013 No room&count=1", 9013, "Error 9013 No room"},
        {"function=AppendToFile&kind=error&arg=9013 No room&count=1", 9013, "Error 9013 No room"},
        {"function=AppendToFile&kind=reply&arg=Error: disk full&count=1", 9038, "Error: disk full"},
    };
    for (const auto& c : cases) {
        WebInterfacePtr web;
        writeCacheFile("DEMO\\up.bin", pattern(500));
        ASSERT_TRUE(Interface::UploadDbFile("DEMO\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient));
        writeCacheFile("DEMO\\up.bin", pattern(30000));
        server->injectFault(QString::fromLatin1(c.rule));
        QString refusal;
        QString source, description;
        qint32 number = 0;
        try {
            Interface::UploadDbFile("DEMO\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient, &refusal);
        } catch (const VanError& e) {
            number = e.Number;
            source = e.Source;
            description = e.Description;
        }
        EXPECT_EQ(number, c.number) << c.rule;
        EXPECT_EQ(description, c.answer) << c.rule;
        EXPECT_EQ(refusal, c.answer) << c.rule;
        EXPECT_TRUE(source.startsWith("Interface:UploadDbFile ")) << source.toStdString();
        EXPECT_EQ(serverFile("DEMO\\up.bin"), pattern(500)) << c.rule;
        EXPECT_EQ(QDir(server->dataPath("DEMO")).entryList({"up.bin*"}), QStringList{"up.bin"}) << c.rule;
        EXPECT_EQ(prompt->statusTexts.last(), "");
        server->clearFaults();
    }
}

// The whole file takes its name in one step (ReplaceFile from a temporary
// name no attachment or report file can have): a swap the server refuses
// leaves the name as it was and deletes the temporary file; a swap whose
// answer was lost counts when the name holds the file sent.
TEST_F(UploadAgainstServer, TheWholeFileIsSwappedIn)
{
    struct Case {
        const char* rule;
        qint32 number; // 0: uploaded
        bool swapped;
    } cases[] = {
        {"", 0, true},
        {"function=ReplaceFile&kind=error&arg=70 Permission denied&count=1", 70, false},
        {"function=ReplaceFile&kind=drop&when=after&count=1", 0, true},
        {"function=ReplaceFile&kind=drop&count=1", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        WebInterfacePtr web;
        writeCacheFile("DEMO\\Attachments\\9999\\up.bin", pattern(500));
        ASSERT_TRUE(Interface::UploadDbFile("DEMO\\Attachments\\9999\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient));
        writeCacheFile("DEMO\\Attachments\\9999\\up.bin", pattern(31200));
        server->clearFaults();
        if (*c.rule)
            server->injectFault(QString::fromLatin1(c.rule));
        QString refusal;
        const qint32 number = errorOf([&] { Interface::UploadDbFile("DEMO\\Attachments\\9999\\up.bin", web, Interface::UploadTarget::Whole, NoOtherClient, &refusal); });
        server->clearFaults();
        if (c.number >= 0) {
            EXPECT_EQ(number, c.number);
        } else {
            EXPECT_NE(number, 0);
        }
        EXPECT_EQ(refusal.isEmpty(), c.number != 70);
        EXPECT_EQ(serverFile("DEMO\\Attachments\\9999\\up.bin"), c.swapped ? pattern(31200) : pattern(500));
        EXPECT_EQ(QDir(server->dataPath("DEMO\\Attachments\\9999")).entryList(QDir::Files), QStringList{"up.bin"});
    }
}

// The server holds an earlier file of the same length: a last chunk it did
// not take (a web server's page, no answer, the connection cut) must not
// leave that file standing as this upload. Each ends the upload with 9001
// naming the file, whether one chunk or the last of several; so does a last
// chunk whose answer was a page or was cut, wherever it went.
TEST_F(UploadAgainstServer, ALastChunkTheServerDidNotTakeLeavesNoUpload)
{
    struct Case {
        const char* rule;
        qint64 size;
        bool carriedOut = false;
    } cases[] = {
        {"function=PutFile&kind=html&arg=500&count=1", 9},
        {"function=PutFile&kind=empty&count=1", 9},
        {"function=PutFile&kind=drop&count=1", 9},
        {"function=AppendToFile&kind=html&arg=503&after=1&count=1", 30000},
        {"function=AppendToFile&kind=empty&after=1&count=1", 30000},
        {"function=AppendToFile&kind=drop&after=1&count=1", 30000},
        {"function=PutFile&kind=html&arg=500&when=after&count=1", 9, true},
        {"function=AppendToFile&kind=drop&when=after&after=1&count=1", 30000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const QByteArray earlier = pattern(c.size);
        QByteArray now = earlier;
        now[c.size - 1] = char(now[c.size - 1] ^ 0x55);
        writeCacheFile("DEMO\\CopyList.txt", earlier);
        WebInterfacePtr web;
        ASSERT_TRUE(Interface::UploadDbFile("DEMO\\CopyList.txt", web, Interface::UploadTarget::Whole, NoOtherClient));
        writeCacheFile("DEMO\\CopyList.txt", now);
        server->injectFault(QString::fromLatin1(c.rule));
        const VanError e = raisedBy([&] { Interface::UploadDbFile("DEMO\\CopyList.txt", web, Interface::UploadTarget::Whole, NoOtherClient); });
        EXPECT_EQ(e.Number, 9001);
        EXPECT_TRUE(e.Description.contains("DEMO\\CopyList.txt")) << e.Description.toStdString();
        EXPECT_TRUE(e.Source.startsWith("Interface:UploadDbFile ")) << e.Source.toStdString();
        if (!c.carriedOut) {
            EXPECT_NE(serverFile("DEMO\\CopyList.txt"), now);
        }
        EXPECT_EQ(prompt->statusTexts.last(), "");
        server->clearFaults();
    }
}

// Above the size read back whole, only an upload's first and last chunks
// are read back.
TEST_F(UploadAgainstServer, OnlyUploadsUpToAMegabyteAreReadBackWhole)
{
    for (const qint64 size : {Interface::ConfirmedUploadBytes, Interface::ConfirmedUploadBytes + 1}) {
        SCOPED_TRACE(size);
        writeCacheFile("DEMO\\big.bin", pattern(size));
        // Reads after the first two are refused: an upload read back whole
        // fails, one read back at its ends goes through.
        server->injectFault("function=GetFileChunk&kind=error&arg=70%20Permission%20denied&after=2");
        WebInterfacePtr web;
        EXPECT_EQ(errorOf([&] { Interface::UploadDbFile("DEMO\\big.bin", web, Interface::UploadTarget::Whole, NoOtherClient); }),
                  size <= Interface::ConfirmedUploadBytes ? 9001 : 0);
        server->clearFaults();
    }
}

// A large upload whose first chunk the server did not carry out, answered
// empty as a chunk taken is: the earlier file's beginning stays on the
// server under the new file's size, and reading the first chunk back finds it.
TEST_F(UploadAgainstServer, ALargeUploadKeepingAnEarlierBeginningIsFound)
{
    const QString name = QStringLiteral("DEMO\\Attachments\\21\\log.bin");
    const qint64 size = 1500000;
    QByteArray earlier = pattern(Interface::UploadChunkSize);
    for (char& c : earlier)
        c = char(c ^ 0x5A);
    writeCacheFile(name, earlier);
    WebInterfacePtr web;
    ASSERT_TRUE(Interface::UploadDbFile(name, web, Interface::UploadTarget::Whole, NoOtherClient));
    ASSERT_EQ(serverFile(name), earlier);
    struct Case {
        const char* rule;
        bool fails;
    } cases[] = {
        {"function=PutFile&kind=empty&count=1", true},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule ? c.rule : "no fault");
        writeCacheFile(name, earlier);
        ASSERT_TRUE(Interface::UploadDbFile(name, web, Interface::UploadTarget::Whole, NoOtherClient));
        writeCacheFile(name, pattern(size));
        if (c.rule)
            server->injectFault(QString::fromLatin1(c.rule));
        QString source;
        EXPECT_EQ(errorOf([&] { Interface::UploadDbFile(name, web, Interface::UploadTarget::Whole, NoOtherClient); }, &source), c.fails ? 9001 : 0);
        if (c.fails) {
            EXPECT_TRUE(source.startsWith("Interface:UploadDbFile ")) << source.toStdString();
        } else {
            EXPECT_EQ(serverFile(name), pattern(size));
        }
        server->clearFaults();
    }
}

TEST_F(UploadAgainstServer, MissingLocalFileIsAnError)
{
    WebInterfacePtr web;
    EXPECT_EQ(errorOf([&] { Interface::UploadDbFile("DEMO\\none.bin", web, Interface::UploadTarget::Whole, NoOtherClient); }), 53);
}

// A named pipe in a cached file's place (put there while the cache was
// shared) is no file: the upload, the copy a replace sends, the copy kept to
// put back after a refused edit and the record of owed work refuse it or
// find none, at once, and never open it to wait for a writer.
TEST_F(UploadAgainstServer, APipeInACachedFilesPlaceIsNeverOpened)
{
    const QByteArray before = putOnServer("server content\r\n");
    const QString local = Paths::Resolve(Settings().gstrDatabaseHome, QStringLiteral("DEMO\\DEMO.cfg"));
    ASSERT_TRUE(QFile::remove(local));
    NamedPipe pipe(local);
    ASSERT_TRUE(pipe.Made());
    WebInterfacePtr web;
    EXPECT_EQ(errorOf([&] { Interface::UploadDbFile("DEMO\\DEMO.cfg", web, Interface::UploadTarget::Whole, NoOtherClient); }), VbErr::PathFileAccessError);
    EXPECT_EQ(errorOf([&] { Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient); }), VbErr::PathFileAccessError);
    EXPECT_EQ(errorOf([] { SharedFileEdits::CachedCopy("DEMO\\DEMO.cfg"); }), VbErr::PathFileAccessError);
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
    const QString owed = OwedWork::Pathname();
    ASSERT_FALSE(owed.isEmpty());
    QFile::remove(owed);
    NamedPipe owedPipe(owed);
    ASSERT_TRUE(owedPipe.Made());
    EXPECT_TRUE(OwedWork::Read().isEmpty());
    EXPECT_FALSE(pipe.Opened());
    EXPECT_FALSE(owedPipe.Opened());
}

// An empty file is not sent: the user is warned, the server keeps its copy
// and the caller goes on.
TEST_F(UploadAgainstServer, EmptyFileIsNotSent)
{
    const QByteArray before = putOnServer("server content\r\n");
    const QString local = writeCacheFile("DEMO\\DEMO.cfg", "");
    WebInterfacePtr web;
    EXPECT_FALSE(Interface::UploadDbFile("DEMO\\DEMO.cfg", web, Interface::UploadTarget::Whole, NoOtherClient));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].text, Local::ResolveLocString(7214) + "\r\r" + local);
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(7215));
    EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation);
}

TEST_F(UploadAgainstServer, ReplaceSwapsTheNewContentIn)
{
    const QByteArray before = putOnServer("first content\r\n");
    const QByteArray after = before + "; changed\r\n" + pattern(12000).toBase64() + "\r\n";
    const QString local = writeCacheFile("DEMO\\DEMO.cfg", after);
    WebInterfacePtr web;
    EXPECT_TRUE(Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), after);
    EXPECT_FALSE(QFile::exists(local + ".new"));
    EXPECT_EQ(uploadsLeft(), QStringList());
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(UploadAgainstServer, ReplaceSendsNothingOffline)
{
    const QByteArray before = putOnServer("server content\r\n");
    const QString local = writeCacheFile("DEMO\\DEMO.cfg", "offline edit");
    RunState().gstrConnectionState = QStringLiteral("Offline");
    WebInterfacePtr web;
    Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient);
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
    EXPECT_FALSE(QFile::exists(local + ".new"));
    EXPECT_EQ(web, nullptr);
}

// A swap the server refuses is shown once, with its reply, and is no error:
// the caller learns it from the result and goes on. The server is asked to
// delete the upload it kept.
TEST_F(UploadAgainstServer, RefusedReplaceIsShownAndTheCallerGoesOn)
{
    struct Case {
        const char* rule;
        QString why;
    } cases[] = {
        {"function=ReplaceFile&kind=error&arg=70%20Permission%20denied&count=1", "Error 70   Permission denied"},
        {"function=ReplaceFile&kind=reply&arg=Locked%20by%20bob&count=1", "Locked by bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const QByteArray before = putOnServer("server content\r\n");
        const QString local = writeCacheFile("DEMO\\DEMO.cfg", "edit the server refuses");
        server->injectFault(QString::fromLatin1(c.rule));
        prompt->asked.clear();
        WebInterfacePtr web;
        EXPECT_FALSE(Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient));
        EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
        EXPECT_FALSE(QFile::exists(local + ".new"));
        EXPECT_EQ(uploadsLeft(), QStringList());
        ASSERT_EQ(prompt->asked.size(), 1);
        const QString said = Local::ResolveLocString(7223, {"$FileName", "DEMO\\DEMO.cfg"}) + "\r\n\r\n";
        EXPECT_TRUE(prompt->asked[0].text.startsWith(said)) << prompt->asked[0].text;
        EXPECT_TRUE(prompt->asked[0].text.mid(said.size()).startsWith(c.why)) << prompt->asked[0].text;
        EXPECT_EQ(prompt->asked[0].text.count(c.why), 1) << prompt->asked[0].text;
        EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(7217));
        EXPECT_EQ(prompt->asked[0].icon, Vb::vbExclamation);
        EXPECT_EQ(prompt->statusTexts.last(), "");
        server->clearFaults();
    }
}

// An empty answer or a web server's page says nothing of the swap, which the
// server may or may not have made: no refusal is shown, the error is raised
// as a lost answer's, the server's copy is whatever the server did, and no
// upload is left beside it.
TEST_F(UploadAgainstServer, AnEmptyOrPageAnswerToAReplaceIsALostAnswer)
{
    struct Case {
        const char* rule;
        bool replaced;
        qint32 number;
    } cases[] = {
        {"function=ReplaceFile&kind=empty&count=1", false, ProgramErrorNumbers::NoReply},
        {"function=ReplaceFile&kind=empty&when=after&count=1", true, ProgramErrorNumbers::NoReply},
        {"function=ReplaceFile&kind=reply&arg=%0D%0A&when=after&count=1", true, ProgramErrorNumbers::NoReply},
        {"function=ReplaceFile&kind=html&arg=500&count=1", false, ProgramErrorNumbers::ServerError},
        {"function=ReplaceFile&kind=html&arg=500&when=after&count=1", true, ProgramErrorNumbers::ServerError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const QByteArray before = putOnServer("server content\r\n");
        writeCacheFile("DEMO\\DEMO.cfg", "edit whose answer is lost");
        server->injectFault(QString::fromLatin1(c.rule));
        prompt->asked.clear();
        WebInterfacePtr web;
        QString source;
        EXPECT_EQ(errorOf([&] { Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient); }, &source), c.number);
        EXPECT_TRUE(source.contains("clsWebInterface:ReplaceFile ")) << source.toStdString();
        EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.value(0).text.toStdString();
        EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), c.replaced ? QByteArray("edit whose answer is lost") : before);
        // The server answered: its copy of the upload, if not swapped in, is deleted.
        EXPECT_EQ(uploadsLeft(), QStringList());
        server->clearFaults();
    }
}

// An empty file is neither sent nor swapped in, so a ".new" the server kept
// from an earlier attempt never replaces its copy.
TEST_F(UploadAgainstServer, EmptyFileIsNotSwappedIn)
{
    const QByteArray before = putOnServer("server content\r\n");
    writeCacheFile("DEMO\\DEMO.cfg.new", "stale content of an earlier attempt");
    WebInterfacePtr web;
    ASSERT_TRUE(Interface::UploadDbFile("DEMO\\DEMO.cfg.new", web, Interface::UploadTarget::Whole, NoOtherClient));
    const QString local = writeCacheFile("DEMO\\DEMO.cfg", "");
    prompt->asked.clear();
    EXPECT_FALSE(Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
    EXPECT_FALSE(QFile::exists(local + ".new"));
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(7215));
}

// The ".new" name is every computer's: a replace holds its lock from the
// upload to the swap (another holder is asked about, and Abort swaps
// nothing), and gives it back.
TEST_F(UploadAgainstServer, AReplaceHoldsTheLockOfItsNewFile)
{
    const QByteArray before = putOnServer("server content\r\n");
    const QString local = writeCacheFile("DEMO\\DEMO.cfg", "edit\r\n");
    const QString name = "DEMO\\DEMO.cfg.new";
    ASSERT_EQ(server->get("LockDbFile", {{"filename", name}, {"user", "alice"}}).text(), "success");
    prompt->msgBoxAnswers = {Vb::vbAbort};
    WebInterfacePtr web;
    EXPECT_FALSE(Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
    EXPECT_FALSE(QFile::exists(local + ".new"));
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(10006, {"$Filename", name}));
    EXPECT_TRUE(prompt->asked[0].text.contains("alice")) << prompt->asked[0].text;
    server->get("UnlockDbFile", {{"filename", name}});

    EXPECT_TRUE(Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), "edit\r\n");
    EXPECT_EQ(server->get("LockDbFile", {{"filename", name}, {"user", "probe"}}).text(), "success");
    server->get("UnlockDbFile", {{"filename", name}});
}

// The same user's other computer holds the same locks, and its ".new" may
// be what the swap put in: a swap answered as made counts only when the
// server holds this change; otherwise the user is told the file changed
// meanwhile, and nothing is taken as saved.
TEST_F(UploadAgainstServer, AReplaceCountsOnlyWhenTheServerHoldsTheChange)
{
    const QByteArray other = putOnServer("the other computer's change\r\n");
    server->injectFault("function=ReplaceFile&kind=reply&arg=success&count=1");
    prompt->asked.clear();
    EXPECT_FALSE(SharedFileEdits::WriteAndReplace("DEMO\\DEMO.cfg", [&] { writeCacheFile("DEMO\\DEMO.cfg", "this change\r\n"); }));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), other);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].text, Local::ResolveLocString(9990, {"$FileName", "DEMO\\DEMO.cfg"}));
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(9991));
}

// The check handed to a replace is asked after the upload, with the upload
// whole on the server, and before the swap: a change it finds swaps nothing,
// and the upload is deleted on both sides as after a refusal.
TEST_F(UploadAgainstServer, AReplaceAsksItsCheckBetweenTheUploadAndTheSwap)
{
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed meanwhile" : "unchanged");
        const QByteArray before = putOnServer("server content\r\n");
        const QString local = writeCacheFile("DEMO\\DEMO.cfg", "this change\r\n");
        prompt->asked.clear();
        QList<QByteArray> uploaded;
        WebInterfacePtr web;
        const bool swapped = Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, [&] {
            for (const QString& name : uploadsLeft())
                uploaded << serverFile("DEMO\\" + name);
            return changed;
        });
        EXPECT_EQ(swapped, !changed);
        EXPECT_EQ(uploaded, QList<QByteArray>{"this change\r\n"});
        EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), changed ? before : QByteArray("this change\r\n"));
        EXPECT_EQ(uploadsLeft(), QStringList());
        EXPECT_FALSE(QFile::exists(local + ".new"));
        EXPECT_TRUE(prompt->asked.isEmpty()) << "the caller tells the user";
    }
}

// The same user's other computer holds the lock of the ".new" name too, and
// its upload may land between this upload and its swap, whole or cut, under
// the ".new" name or a name of its own: the swap puts in this upload, whole,
// and leaves the other's for its own swap.
TEST_F(UploadAgainstServer, AReplaceSwapsInItsOwnUploadOnly)
{
    for (const char* others : {"DEMO\\DEMO.cfg.new", "DEMO\\DEMO.cfg.new;0ddba11e"}) {
        SCOPED_TRACE(others);
        putOnServer("server content\r\n");
        const QByteArray change = "this change\r\n" + pattern(25000).toBase64() + "\r\n";
        writeCacheFile("DEMO\\DEMO.cfg", change);
        const QByteArray cut = "the other computer's first chunk";
        WebInterfacePtr web;
        EXPECT_TRUE(Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, [&] {
            EXPECT_EQ(server->post("PutFile", {{"filename", others}}, "A" + cut).text(), "success");
            return false;
        }));
        EXPECT_TRUE(serverFile("DEMO\\DEMO.cfg") == change);
        EXPECT_EQ(serverFile(others), cut);
        server->get("DeleteFile", {{"filename", others}});
    }
}

// A replace whose upload stops at a later chunk (refused, a web server's
// page, or no answer) swaps nothing and leaves no cut upload beside the file
// for another swap to take, under the ".new" name or its own.
TEST_F(UploadAgainstServer, AReplaceCutInItsUploadLeavesNoUpload)
{
    for (const char* rule : {"function=AppendToFile&kind=error&arg=9013 No room&count=1",
                             "function=AppendToFile&kind=html&arg=503&count=1",
                             "function=AppendToFile&kind=empty&count=1"}) {
        SCOPED_TRACE(rule);
        const QByteArray before = putOnServer("server content\r\n");
        writeCacheFile("DEMO\\DEMO.cfg", pattern(25000).toBase64());
        server->injectFault(QString::fromLatin1(rule));
        WebInterfacePtr web;
        EXPECT_NE(errorOf([&] { Interface::ReplaceDbFile("DEMO\\DEMO.cfg", web, NoOtherClient); }), 0);
        server->clearFaults();
        EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
        EXPECT_EQ(uploadsLeft(), QStringList());
    }
}

// The same user's other computer holds the same locks: its change may land
// while this computer's upload travels, after the check made before it. The
// check is made again before the swap, so this change does not go over the
// other's: the user is told (9990), the server keeps the other's change and
// the cached copy is put back, its date cleared.
TEST_F(UploadAgainstServer, AChangeThatLandsDuringTheUploadIsNotSwappedOver)
{
    // The upload waits longer than the shortened time-outs allow.
    InetTransfer::setSecondLength(1000);
    putOnServer("the copy both computers read\r\n");
    ManageCache::UpdateDbFile("DEMO\\DEMO.cfg");
    ASSERT_NE(ClientSubs::GetDbFileDate("DEMO\\DEMO.cfg"), 0);
    const QByteArray other = "the other computer's change\r\n";
    ASSERT_EQ(server->post("PutFile", {{"filename", "DEMO\\DEMO.cfg.other"}}, "A" + other).text(), "success");

    QObject watcher;
    prompt->statusTexts.clear();
    server->injectFault("function=PutFile&kind=delay&arg=3000&count=1");
    whileReplaceUploads(&watcher, *prompt, "DEMO\\DEMO.cfg", [&] {
        EXPECT_EQ(server->get("ReplaceFile", {{"source", "DEMO\\DEMO.cfg.other"}, {"destination", "DEMO\\DEMO.cfg"}}).text(),
                  "success");
    });
    prompt->asked.clear();
    EXPECT_FALSE(SharedFileEdits::WriteAndReplace("DEMO\\DEMO.cfg", [&] { writeCacheFile("DEMO\\DEMO.cfg", "this change\r\n"); }));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), other);
    EXPECT_EQ(uploadsLeft(), QStringList());
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].text, Local::ResolveLocString(9990, {"$FileName", "DEMO\\DEMO.cfg"}));
    EXPECT_EQ(prompt->asked[0].title, Local::ResolveLocString(9991));
    QFile cached(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\DEMO.cfg"));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), "the copy both computers read\r\n");
    EXPECT_EQ(ClientSubs::GetDbFileDate("DEMO\\DEMO.cfg"), 0);

    // Pressed again, the save still starts from the copy it read.
    prompt->asked.clear();
    EXPECT_FALSE(SharedFileEdits::WriteAndReplace("DEMO\\DEMO.cfg", [&] { writeCacheFile("DEMO\\DEMO.cfg", "this change\r\n"); }));
    EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), other);
    EXPECT_EQ(prompt->asked.size(), 1);
}

// A client ended (killed) while its save of a shared file waits for the
// upload, after it wrote its cached copy and before the server's swap: its
// copy never reached the server, and its next start fetches the server's
// file instead of trusting that copy by the date recorded before the save.
TEST_F(UploadAgainstServer, AClientEndedBeforeTheSwapFetchesTheServersCopyAtItsNextStart)
{
    // The upload waits longer than the shortened time-outs allow.
    InetTransfer::setSecondLength(1000);
    for (const char* name : {"vantrel.key", "reports.cfg", "setup.txt", "DEMO\\DEMO.cfg", "DEMO\\UserPrivileges.key"}) {
        SCOPED_TRACE(name);
        const QByteArray original = serverFileExists(name) ? serverFile(name) : QByteArray();
        const QByteArray serverCopy = QByteArray("the server's copy of ") + name + "\r\n";
        ASSERT_EQ(server->post("PutFile", {{"filename", name}}, "A" + serverCopy).text(), "success");
        ManageCache::UpdateDbFile(name);
        ASSERT_NE(ClientSubs::GetDbFileDate(name), 0);

        QTemporaryDir ended;
        QObject watcher;
        prompt->statusTexts.clear();
        server->injectFault("function=PutFile&kind=delay&arg=2000&count=1");
        whileReplaceUploads(&watcher, *prompt, name, [&] {
            ASSERT_TRUE(CopyFolder(programDir.path(), ended.path()));
            // The process ends here: its swap never reaches the server.
            server->injectFault("function=ReplaceFile&kind=error&arg=70%20Gone&count=1");
        });
        SharedFileEdits::WriteAndReplace(name, [&] { writeCacheFile(name, "an unsent change\r\n"); });
        server->clearFaults();
        ASSERT_EQ(serverFile(name), serverCopy);

        // The next start, from what the disk held.
        const ProgramSettings running = Settings();
        ResetSettings();
        INIT::ResetIniState();
        Settings().gstrProgramDirectory = ended.path();
        INIT::ReadVantermIni();
        Settings().gstrDatabaseHome = QDir(ended.path()).filePath(QStringLiteral("VANTRELDB"));
        Settings().gstrHttp = running.gstrHttp;
        Settings().gstrServerAddress = running.gstrServerAddress;
        Settings().gstrUserName = running.gstrUserName;
        ManageCache::UpdateDbFile(name);
        QFile cached(Paths::Resolve(Settings().gstrDatabaseHome, name));
        ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
        EXPECT_EQ(cached.readAll(), serverCopy);
        Settings() = running;
        INIT::ResetIniState();

        if (original.isEmpty())
            server->get("DeleteFile", {{"filename", name}});
        else
            server->post("PutFile", {{"filename", name}}, "A" + original);
    }
}

// Offline a change is the cached copy's alone: nothing was sent, so the
// server's copy, whatever it holds, does not undo it.
TEST_F(UploadAgainstServer, AnOfflineChangeOfASharedFileStandsInTheCache)
{
    const struct Case {
        const char* what;
        const char* server;
    } cases[] = {
        {"the server holds another copy", "the server's copy\r\n"},
        {"the server holds the same bytes", "offline change\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunState().gstrConnectionState = QStringLiteral("Connected");
        const QByteArray before = putOnServer(c.server);
        const QString local = writeCacheFile("DEMO\\DEMO.cfg", "before\r\n");
        RunState().gstrConnectionState = QStringLiteral("Offline");
        prompt->asked.clear();
        EXPECT_TRUE(SharedFileEdits::WriteAndReplace("DEMO\\DEMO.cfg", [&] { writeCacheFile("DEMO\\DEMO.cfg", "offline change\r\n"); }));
        EXPECT_EQ(serverFile("DEMO\\DEMO.cfg"), before);
        QFile cached(local);
        ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
        EXPECT_EQ(cached.readAll(), "offline change\r\n");
        EXPECT_TRUE(prompt->asked.isEmpty());
    }
}

} // namespace

// What the server holds under a name goes into a line of the record of
// owed work: a date reply that would break the line is refused.
TEST_F(UploadAgainstServer, WhatTheServerHoldsIsReadOnlyInTheFormItIsRecordedIn)
{
    const QString name = QStringLiteral("DEMO\\Attachments\\1\\held.txt");
    writeCacheFile(name, "held");
    std::shared_ptr<clsWebInterface> web;
    ASSERT_TRUE(Interface::UploadDbFile(name, web, Interface::UploadTarget::Whole, NoOtherClient));
    const QString held = OwedUploads::HeldOnServer(name, web);
    EXPECT_TRUE(held.startsWith(u"4#")) << qPrintable(held);
    for (const char* date : {"%231/1/2026%0A1:00:00%23", "%231/1/2026%0D1:00:00%23", "%231/1/2026;1:00:00%23"}) {
        server->injectFault(QStringLiteral("function=GetFileDate&kind=reply&count=1&arg=") + date);
        EXPECT_EQ(raisedBy([&] { OwedUploads::HeldOnServer(name, web); }).Number, ProgramErrorNumbers::ServerError)
            << date;
    }
}
