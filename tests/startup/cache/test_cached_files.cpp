// Cached shared files against the stand-in server: refresh by server date,
// chunked download with repeats, the privilege file.
#include "CacheFixture.h"

#include "tests/support/FailingDevice.h"

#include "core/ConnectionStates.h"
#include "core/DateTime.h"
#include "core/ErrorLog.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/clsProjectConfiguration.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <functional>

#include <unistd.h>

using fixtures::bytesOf;
using fixtures::CacheLinkTest;

namespace {

double serverDate(const QString& name)
{
    // The interface pointer starts null and is dropped on return, so a test's own calls share no
    // web interface with this one.
    std::shared_ptr<clsWebInterface> server;
    return Interface::GetFileDateTime(name, server);
}

QString settingsText()
{
    QFile f(Paths::Join(Settings().gstrProgramDirectory, QStringLiteral("VANTERM.INI")));
    // A missing settings file reads as empty text. A check that some line is absent therefore
    // passes without the file too, and needs a check elsewhere that the line can be there.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QStringList allFiles(const QString& root)
{
    QStringList out;
    // Hidden files are listed as well, so a partial download left under a hidden name would show
    // up in the comparisons.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The mark of this run, held while it runs, and the store of owed work
    // beside it are no cached files.
    static const QRegularExpression runMark(QStringLiteral("^OwedWork\\.([0-9a-f]{16}\\.running|db(-wal|-shm)?)$"));
    while (it.hasNext()) {
        const QString name = QDir(root).relativeFilePath(it.next());
        if (!runMark.match(name).hasMatch())
            out << name;
    }
    // The iterator promises no order, and the callers compare whole lists.
    out.sort();
    return out;
}

} // namespace

TEST_F(CacheLinkTest, DbFileDateRecordsIgnoreLetterCase)
{
    // 0.0 is what a file without a record reads as; later tests use it to tell that a date was
    // forgotten.
    EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), 0.0);
    ClientSubs::SetDbFileDate(QStringLiteral("reports.cfg"), 38000.5);
    EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("Reports.CFG")), 38000.5);
    ClientSubs::SetDbFileDate(QStringLiteral("REPORTS.cfg"), 38001);
    // Setting the date under other letters changes the one record, from 38000.5 to 38001, instead
    // of adding a second.
    EXPECT_EQ(Settings().gcolDbFileDates.Count(), 1);
    EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), 38001.0);
    EXPECT_EQ(Settings().gcolDbFileDates.Item(1)->DbFilename, u"reports.cfg");
}

TEST_F(CacheLinkTest, OfflineTouchesNothing)
{
    RunState().gstrConnectionState = QStringLiteral("Offline");
    Settings().gstrServerAddress = QStringLiteral("127.0.0.1:1/vantrel.asp"); // a request would fail
    writeCached(QStringLiteral("reports.cfg"), "local");
    ManageCache::UpdateDbFile(QStringLiteral("reports.cfg"));
    ManageCache::UpdateUserPrivileges(QStringLiteral("DEMO"));
    EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "local");
    // Not even a status text appears, so the offline check has to come before the refresh is
    // announced.
    EXPECT_TRUE(prompt->statusTexts.isEmpty());
    EXPECT_EQ(Settings().gcolDbFileDates.Count(), 0);
}

TEST_F(CacheLinkTest, RefreshDownloadsOnlyWhenMissingOrDated)
{
    const QByteArray content = bytesOf(3000);
    // As long as the server's: its length holds, and the date decides.
    const QByteArray oldCopy(content.size(), 'o');
    putOnServer(QStringLiteral("reports.cfg"), content);
    const double date = serverDate(QStringLiteral("reports.cfg"));

    const struct {
        const char* name;
        bool localPresent;
        // No value means that no date is recorded. The cases show that the record is compared for
        // equality: a server date earlier than the record brings a download just as a later one
        // does.
        std::optional<double> record;
        bool downloads;
    } cases[] = {
        {"present, date equal", true, date, false},
        {"present, no record", true, std::nullopt, true},
        {"missing, date equal", false, date, true},
        {"present, server date earlier than the record", true, date + 1, true},
        {"present, server date later than the record", true, date - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record and the file are both removed first, so a case does not start from what the
        // one before it downloaded.
        Settings().gcolDbFileDates.Clear();
        QFile::remove(cached(QStringLiteral("reports.cfg")));
        if (c.localPresent)
            writeCached(QStringLiteral("reports.cfg"), oldCopy);
        if (c.record)
            ClientSubs::SetDbFileDate(QStringLiteral("reports.cfg"), *c.record);
        prompt->statusTexts.clear();

        ManageCache::UpdateDbFile(QStringLiteral("reports.cfg"));

        EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), c.downloads ? content : oldCopy);
        // The record is read here just for cases that do not download, so such a case must have
        // one; the case without a record downloads and takes the server's date.
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), c.downloads ? date : *c.record);
        // The text for the kind of file appears once whether or not anything is fetched, while
        // 7231 appears with a download alone. That makes 7231 the sign of a fetch in the other
        // tests too.
        EXPECT_EQ(statusCount(7206), 1);
        EXPECT_EQ(statusCount(7231, {QStringLiteral("$FileName"), QStringLiteral("reports.cfg")}), c.downloads ? 1 : 0);
        ASSERT_FALSE(prompt->statusTexts.isEmpty());
        EXPECT_EQ(prompt->statusTexts.last(), u"") << "the status text is cleared";
    }
}

TEST_F(CacheLinkTest, TheDateOfADownloadReachesTheSettingsFile)
{
    putOnServer(QStringLiteral("setup.txt"), "options");
    // Nothing here writes the settings explicitly: the refresh itself has to save the new date.
    ManageCache::UpdateDbFile(QStringLiteral("setup.txt"));
    const QString line = QStringLiteral("filedate=setup.txt;")
                         + DateTime::UniversalDateString(ClientSubs::GetDbFileDate(QStringLiteral("setup.txt"))) + u';';
    EXPECT_TRUE(settingsText().contains(line)) << line.toStdString();
}

// A report file whose name holds ";" (a name another client put in the list):
// no date line the settings file could not read back is written, so the
// program starts again; the file is fetched at each use instead.
TEST_F(CacheLinkTest, AFileWhoseNameNoDateLineCanHoldIsFetchedAtEachUse)
{
    const QString name = QStringLiteral("Semi;colon.rpt");
    putOnServer(name, "report");
    // The second use is the real check. With no date recorded after the first, the refresh has
    // nothing to compare and downloads again, although the copy is already right.
    for (int use = 1; use <= 2; ++use) {
        SCOPED_TRACE(use);
        prompt->statusTexts.clear();
        ManageCache::UpdateDbFile(name);
        EXPECT_EQ(cachedBytes(name), "report");
        EXPECT_EQ(statusCount(7231, {QStringLiteral("$FileName"), name.toLower()}), 1);
        EXPECT_EQ(ClientSubs::GetDbFileDate(name), 0.0);
        EXPECT_FALSE(settingsText().contains(QStringLiteral("colon"))) << settingsText().toStdString();
        // Reading the settings back is the step that a line split at the wrong semicolon would
        // break.
        EXPECT_NO_THROW(INIT::ReadVantermIni());
    }
}

TEST_F(CacheLinkTest, OneFileWhateverTheLetterCaseOfItsName)
{
    putOnServer(QStringLiteral("reports.cfg"), "new");
    writeCached(QStringLiteral("reports.cfg"), "old");
    // The name differs in case from the cached file's. On a file system that tells cases apart, a
    // plain open would make a second file beside it, which the list of files below would show.
    ManageCache::UpdateDbFile(QStringLiteral("REPORTS.CFG"));
    EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "new");
    EXPECT_EQ(allFiles(cache.path()), QStringList{QStringLiteral("reports.cfg")});
    EXPECT_GT(ClientSubs::GetDbFileDate(QStringLiteral("Reports.cfg")), 0.0);
}

TEST_F(CacheLinkTest, StatusTextFollowsTheKindOfFile)
{
    const struct {
        const char* name;
        // 0 stands for a file that shows none of the four texts.
        int text;
    } cases[] = {{"vantrel.key", 7204}, {"DEMO\\UserPrivileges.key", 7205}, {"reports.cfg", 7206},
                 {"DEMO\\DEMO.cfg", 7207}, {"setup.txt", 0}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        putOnServer(name, "content of " + QByteArray(c.name));
        prompt->statusTexts.clear();
        ManageCache::UpdateDbFile(name);
        // The four texts are counted for each file, so a wrong extra text fails as well as a
        // missing one. For setup.txt the expected count is 0 throughout.
        for (int text : {7204, 7205, 7206, 7207})
            EXPECT_EQ(statusCount(text), text == c.text ? 1 : 0) << c.name << " " << text;
        // Server names separate folders with a backslash, the cache with a slash.
        EXPECT_EQ(cachedBytes(QString(name).replace(u'\\', u'/')), "content of " + QByteArray(c.name));
    }
}

TEST_F(CacheLinkTest, AProjectFolderMissingFromTheCacheIsMade)
{
    putOnServer(QStringLiteral("NEWPROJ\\NEWPROJ.cfg"), "cfg");
    ManageCache::UpdateDbFile(QStringLiteral("NEWPROJ\\NEWPROJ.cfg"));
    EXPECT_EQ(cachedBytes(QStringLiteral("NEWPROJ/NEWPROJ.cfg")), "cfg");
    EXPECT_GT(ClientSubs::GetDbFileDate(QStringLiteral("newproj\\newproj.cfg")), 0.0);
}

TEST_F(CacheLinkTest, ChunksCoverTheFileExactly)
{
    const struct {
        int size;
        // A chunk holds 10240 bytes: 10240 fits in one, 10241 needs a second, and 25000 takes
        // three (10240, 10240 and 4520). An empty file takes none, yet the older copy must still
        // be replaced by an empty one.
        int chunks;
    } cases[] = {{0, 0}, {1, 1}, {10240, 1}, {10241, 2}, {20480, 2}, {25000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray content = bytesOf(c.size);
        putOnServer(QStringLiteral("setup.txt"), content);
        writeCached(QStringLiteral("setup.txt"), "older and different");
        prompt->statusTexts.clear();
        std::shared_ptr<clsWebInterface> web;
        ManageCache::DownloadDbFile(QStringLiteral("setup.txt"), web);
        EXPECT_TRUE(web != nullptr);
        EXPECT_EQ(cachedBytes(QStringLiteral("setup.txt")), content);
        // DownloadDbFile is called directly, so the texts are its own, one per chunk, without the
        // kind text and the final clearing that UpdateDbFile adds.
        EXPECT_EQ(prompt->statusTexts.size(), c.chunks);
        if (c.chunks > 0) {
            // Both figures are whole kilobytes rounded down: 25000 bytes show as 24 of 24, and a
            // file of 1 byte as 0 of 0.
            EXPECT_EQ(prompt->statusTexts.last(),
                      Local::ResolveLocString(7212, {QStringLiteral("$DBFileName"), QStringLiteral("setup.txt"),
                                                     QStringLiteral("$KBytesReceived"), QString::number(c.size / 1024),
                                                     QStringLiteral("$FileSize"), QString::number(c.size / 1024)}));
        }
    }
}

TEST_F(CacheLinkTest, FailedChunksAreRepeatedFiveTimesInAll)
{
    const QByteArray content = bytesOf(25000);
    putOnServer(QStringLiteral("reports.cfg"), content);
    const struct {
        const char* faults;
        // Five failed answers are still made good and the sixth ends the download. In the third
        // case three empty and three short answers make six, though neither rule alone reaches the
        // limit.
        bool completes;
    } cases[] = {
        {"function=GetFileChunk&kind=empty&count=2", true},
        {"function=GetFileChunk&kind=empty&count=5", true},
        // Spread over the chunks, the repeats still count for the whole file.
        {"function=GetFileChunk&kind=empty&count=3;function=GetFileChunk&kind=short&arg=10&count=3&after=1", false},
        {"function=GetFileChunk&kind=empty&count=6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        server->clearFaults();
        // injectFault() takes one rule at a time, so a case with two rules is split at the
        // semicolon.
        for (const QString& rule : QString::fromLatin1(c.faults).split(u';'))
            server->injectFault(rule);
        // Written again for each case, since a completed download has replaced it.
        writeCached(QStringLiteral("reports.cfg"), "cached copy");
        std::shared_ptr<clsWebInterface> web;
        QString source;
        const qint32 error = errorOf([&] { ManageCache::DownloadDbFile(QStringLiteral("reports.cfg"), web); }, &source);
        if (c.completes) {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), content);
        } else {
            EXPECT_EQ(error, ProgramErrorNumbers::DownloadSize);
            EXPECT_TRUE(source.startsWith(QLatin1String("ManageCache:DownloadDbFile "))) << source.toStdString();
            // A failed refresh never costs the cached copy.
            EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "cached copy");
            // The list also shows that the failed download left no partial file beside the copy.
            EXPECT_EQ(allFiles(cache.path()), QStringList{QStringLiteral("reports.cfg")});
        }
    }
}

// An answer that is not the piece asked for (an error text longer than the
// file, a web server's page) is a failed chunk, repeated like a short one:
// the refresh brings the file, never the answer cut to its length.
TEST_F(CacheLinkTest, AnAnswerThatIsNotTheChunkIsRepeated)
{
    const QByteArray content = "Open problems by priority.rpt\r\nWorkload by person.rpt\r\n";
    // The length matters to the test: the injected error text is longer than 55 bytes, so cut to
    // the file's size it would have exactly the right length. A check of the length alone would
    // accept it.
    ASSERT_EQ(content.size(), 55);
    for (const char* rule :
         {"function=GetFileChunk&kind=error&arg=9024 The server cannot access reports.cfg because another process holds it&count=1",
          "function=GetFileChunk&kind=html&arg=500&count=1", "function=GetFileChunk&kind=html&arg=200&count=1"}) {
        SCOPED_TRACE(rule);
        putOnServer(QStringLiteral("reports.cfg"), content);
        writeCached(QStringLiteral("reports.cfg"), "cached copy");
        // A date unlike the server's makes the refresh download.
        ClientSubs::SetDbFileDate(QStringLiteral("reports.cfg"), 100);
        server->injectFault(QString::fromLatin1(rule));
        EXPECT_EQ(errorOf([] { ManageCache::UpdateDbFile(QStringLiteral("reports.cfg")); }), 0);
        EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), content);
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), serverDate(QStringLiteral("reports.cfg")));
        server->clearFaults();
    }
}

TEST_F(CacheLinkTest, AFailedRefreshKeepsTheCopyAndItsRecord)
{
    putOnServer(QStringLiteral("reports.cfg"), "new");
    writeCached(QStringLiteral("reports.cfg"), "cached copy");
    ClientSubs::SetDbFileDate(QStringLiteral("reports.cfg"), 100);
    // The rule gives no count and is lifted by clearFaults() further down, so the repeats run out
    // during the first refresh.
    server->injectFault(QStringLiteral("function=GetFileChunk&kind=empty"));
    QString source;
    EXPECT_EQ(errorOf([] { ManageCache::UpdateDbFile(QStringLiteral("reports.cfg")); }, &source),
              ProgramErrorNumbers::DownloadSize);
    // Each routine the error passes through puts its name in front, so the outer one comes first.
    EXPECT_TRUE(source.startsWith(QLatin1String("ManageCache:UpdateDbFile ManageCache:DownloadDbFile ")))
        << source.toStdString();
    EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "cached copy");
    // The old date has to stay. Had the server's date been recorded, the next refresh would find
    // the dates equal and could take the old copy for current.
    EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), 100.0);
    EXPECT_EQ(prompt->statusTexts.last(), u"");
    // The next refresh, with the server well again, brings the file.
    server->clearFaults();
    ManageCache::UpdateDbFile(QStringLiteral("reports.cfg"));
    EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "new");
}

// A disk that fails while the download is written, or at its end, keeps the
// cached copy and its record as they were.
TEST_F(CacheLinkTest, ADiskFailureDuringTheDownloadKeepsTheCopyAndItsRecord)
{
    putOnServer(QStringLiteral("reports.cfg"), "new");
    // Write fails while the bytes go out, Commit when the finished file is to take its place. In
    // both cases the old file must still be there.
    for (const auto at : {FailingDevice::FailAt::Write, FailingDevice::FailAt::Commit}) {
        writeCached(QStringLiteral("reports.cfg"), "cached copy");
        ClientSubs::SetDbFileDate(QStringLiteral("reports.cfg"), 100);
        FailingDevice::Install(0, at);
        EXPECT_EQ(errorOf([] { ManageCache::UpdateDbFile(QStringLiteral("reports.cfg")); }), VbErr::DeviceIOError);
        // Takes the failing device out again, so that it does not outlive this round.
        SaveFile::SetFactory({});
        EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "cached copy");
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), 100.0);
        // The filter matches part of a name, so a temporary file named after reports.cfg would be
        // counted as a second one.
        EXPECT_EQ(QDir(Settings().gstrDatabaseHome).entryList(QDir::Files).filter("reports.cfg").size(), 1);
    }
}

// A size answer cut short would cut the download, and the date recorded
// with it would keep the cut copy for good: the size asked again after the
// last chunk must agree, else the download fails as a whole.
TEST_F(CacheLinkTest, ASizeAnswerCutShortFailsTheDownload)
{
    const QByteArray content = bytesOf(24775);
    // The first rule shortens the size asked before the chunks, the second the one asked after
    // them. A shortened number is still a number, as 2477 would be for 24775, so it shows up just
    // by comparing the two answers.
    for (const char* rule : {"function=GetFileSize&kind=short&count=1",
                             "function=GetFileSize&kind=short&count=1&after=1"}) {
        SCOPED_TRACE(rule);
        putOnServer(QStringLiteral("DEMO\\DEMO.cfg"), content);
        writeCached(QStringLiteral("DEMO/DEMO.cfg"), "older copy");
        ClientSubs::SetDbFileDate(QStringLiteral("DEMO\\DEMO.cfg"), 100);
        server->injectFault(QString::fromLatin1(rule));
        EXPECT_EQ(errorOf([] { ManageCache::UpdateDbFile(QStringLiteral("DEMO\\DEMO.cfg")); }),
                  ProgramErrorNumbers::DownloadSize);
        EXPECT_EQ(cachedBytes(QStringLiteral("DEMO/DEMO.cfg")), "older copy");
        // The date stays at 100, so the refresh below still sees a difference and downloads.
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("DEMO\\DEMO.cfg")), 100.0);
        // The next refresh brings the whole file.
        server->clearFaults();
        ManageCache::UpdateDbFile(QStringLiteral("DEMO\\DEMO.cfg"));
        EXPECT_EQ(cachedBytes(QStringLiteral("DEMO/DEMO.cfg")), content);
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("DEMO\\DEMO.cfg")),
                  serverDate(QStringLiteral("DEMO\\DEMO.cfg")));
    }
}

// Before a shared file is offered to be changed and saved over the server's,
// its cached copy must be the server's whole file, whatever its date says.
TEST_F(CacheLinkTest, ACopyOfferedForAChangeIsConfirmedByItsLength)
{
    const QByteArray content = bytesOf(24775);
    const struct {
        const char* what;
        QByteArray cached; // empty: the server's own copy
        bool fetched;
    } cases[] = {
        {"a copy cut short", content.left(300), true},
        {"a copy of another length", content + "x", true},
        {"the server's copy", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putOnServer(QStringLiteral("reports.cfg"), content);
        // Brings copy and record in line with the server first. The copy is then changed behind
        // the record's back, so the dates agree and the length is what can give it away: 300 or
        // 24776 bytes against 24775.
        ManageCache::UpdateDbFile(QStringLiteral("reports.cfg"));
        const double date = ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg"));
        if (!c.cached.isEmpty())
            writeCached(QStringLiteral("reports.cfg"), c.cached);
        prompt->statusTexts.clear();
        ManageCache::ConfirmDbFile(QStringLiteral("reports.cfg"));
        EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), content);
        // The server's file has not changed, so a renewed download records the same date.
        EXPECT_EQ(ClientSubs::GetDbFileDate(QStringLiteral("reports.cfg")), date);
        EXPECT_EQ(statusCount(7231, {QStringLiteral("$FileName"), QStringLiteral("reports.cfg")}), c.fetched ? 1 : 0);
    }
    // Offline nothing is asked, and the copy stays.
    writeCached(QStringLiteral("reports.cfg"), "cut");
    RunState().gstrConnectionState = ConnectionStates::Offline;
    ManageCache::ConfirmDbFile(QStringLiteral("reports.cfg"));
    EXPECT_EQ(cachedBytes(QStringLiteral("reports.cfg")), "cut");
}

// A cached copy cut short (or grown) since its download, its recorded date
// unchanged: read, it would pass for the whole file (a project's
// configuration for one of fewer fields). Every refresh of every kind of
// shared file holds the copy's length against the server's, and fetches it
// again when they differ; a copy of the server's length is left as it is.
TEST_F(CacheLinkTest, ACopyOfAnotherLengthUnderItsDateIsFetchedAgain)
{
    const QByteArray content = bytesOf(24775);
    // The inner lambda copies the name, because the returned function is called long after the
    // argument it was made from is gone.
    const auto refresh = [](const QString& name) { return [name] { ManageCache::UpdateDbFile(name); }; };
    const struct {
        const char* name;
        std::function<void()> refresh;
    } files[] = {
        {"vantrel.key", refresh(QStringLiteral("vantrel.key"))},
        {"reports.cfg", refresh(QStringLiteral("reports.cfg"))},
        {"setup.txt", refresh(QStringLiteral("setup.txt"))},
        {"Weekly.rpt", refresh(QStringLiteral("Weekly.rpt"))},
        {"DEMO\\DEMO.cfg", refresh(QStringLiteral("DEMO\\DEMO.cfg"))},
        {"DEMO\\UserPrivileges.key", [] { ManageCache::UpdateUserPrivileges(QStringLiteral("DEMO")); }},
    };
    const struct {
        const char* what;
        QByteArray cached;
        bool fetched;
    } copies[] = {
        {"cut short", content.left(20000), true},
        {"one byte more", content + "x", true},
        {"as long as the server's", QByteArray(content.size(), 'o'), false},
    };
    for (const auto& f : files) {
        const QString name = QString::fromLatin1(f.name);
        const QString local = QString(name).replace(u'\\', u'/');
        putOnServer(name, content);
        // The first refresh fetches the file and records its date, which the copies below then
        // keep.
        f.refresh();
        ASSERT_EQ(cachedBytes(local), content) << f.name;
        const double date = ClientSubs::GetDbFileDate(name);
        for (const auto& c : copies) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.what);
            writeCached(local, c.cached);
            prompt->statusTexts.clear();
            f.refresh();
            EXPECT_EQ(cachedBytes(local), c.fetched ? content : c.cached);
            EXPECT_EQ(ClientSubs::GetDbFileDate(name), date);
            EXPECT_EQ(statusCount(7231, {QStringLiteral("$FileName"), name.toLower()}), c.fetched ? 1 : 0);
        }
        writeCached(local, content);
    }
}

TEST_F(CacheLinkTest, ASizeReplyThatIsNoNumberIsNotAskedAgain)
{
    writeCached(QStringLiteral("gone.txt"), "cached");
    std::shared_ptr<clsWebInterface> web;
    // Starts with number 0, so a download that raises nothing fails the check of the number. The
    // exception is caught by hand because its description is needed as well.
    VanError caught(0, {});
    try {
        ManageCache::DownloadDbFile(QStringLiteral("gone.txt"), web);
    } catch (const VanError& e) {
        caught = e;
    }
    EXPECT_EQ(caught.Number, ProgramErrorNumbers::DownloadSize);
    EXPECT_TRUE(caught.Description.startsWith(QLatin1String("Unexpected file size value returned from server.\r\nFile='")));
    // The server's own answer is passed on in the description, so the reason can be read there.
    EXPECT_TRUE(caught.Description.contains(QLatin1String("\r\nError 53"))) << caught.Description.toStdString();
    EXPECT_EQ(cachedBytes(QStringLiteral("gone.txt")), "cached");
}

TEST_F(CacheLinkTest, AServerFileMissingLeavesTheCopyAndRaisesTheDateError)
{
    writeCached(QStringLiteral("nothere.cfg"), "cached");
    // Through UpdateDbFile a missing file raises the error of the date request. DownloadDbFile,
    // called directly in the test above, raises DownloadSize for the same situation.
    EXPECT_EQ(errorOf([] { ManageCache::UpdateDbFile(QStringLiteral("nothere.cfg")); }), ProgramErrorNumbers::CantAccessFile);
    EXPECT_EQ(cachedBytes(QStringLiteral("nothere.cfg")), "cached");
}

TEST_F(CacheLinkTest, NamesThatLeaveTheCacheFolderAreRefused)
{
    // The second name begins inside the cache: its first step up leads back to the cache folder
    // and the second out of it. Looking at the start of a name is therefore not enough.
    for (const char* name : {"..\\outside.txt", "DEMO\\..\\..\\x.cfg"}) {
        EXPECT_EQ(errorOf([&] { ManageCache::UpdateDbFile(QString::fromLatin1(name)); }), VbErr::BadFileNameOrNumber)
            << name;
    }
    // The refusal comes before any file is written.
    EXPECT_TRUE(allFiles(cache.path()).isEmpty());
}

TEST_F(CacheLinkTest, PrivilegeFileIsRefreshedOrItsCopyDeleted)
{
    putOnServer(QStringLiteral("DEMO\\UserPrivileges.key"), "privileges");
    ManageCache::UpdateUserPrivileges(QStringLiteral("DEMO"));
    EXPECT_EQ(cachedBytes(QStringLiteral("DEMO/UserPrivileges.key")), "privileges");

    deleteOnServer(QStringLiteral("DEMO\\UserPrivileges.key"));
    // Here a file missing on the server is an answer, not an error: the local copy is deleted,
    // where UpdateDbFile would raise an error and keep it.
    ManageCache::UpdateUserPrivileges(QStringLiteral("DEMO"));
    EXPECT_FALSE(QFile::exists(cached(QStringLiteral("DEMO/UserPrivileges.key"))));
    // A second call finds nothing to delete and reports nothing.
    EXPECT_EQ(errorOf([] { ManageCache::UpdateUserPrivileges(QStringLiteral("DEMO")); }), 0);
    // A project folder the server does not have at all (Error 76).
    EXPECT_EQ(errorOf([] { ManageCache::UpdateUserPrivileges(QStringLiteral("NOPROJECT")); }), 0);
}

// A cached copy damaged on its way but whose date matches the server's: the
// reader's failure forgets its date (in the settings file too) and logs it,
// so the next refresh fetches the server's copy instead of keeping the
// damaged one for good. The entry names the reader that found it unreadable.
TEST_F(CacheLinkTest, AnUnreadableCopyIsFetchedAgainAtTheNextRefresh)
{
    // Connects the link to the real writer, so that a date forgotten by a reader also leaves the
    // settings file, which is checked below.
    Link().WriteSettings = [] { INIT::WriteSettings(); };
    Settings().gstrKeyFilePath = cached(QStringLiteral("vantrel.key"));
    const QByteArray cfg = "database=5.20\r\nfield\r\nname=Alpha\r\nlabel=A\r\ntype=Text\r\nendfield\r\n"
                           "field\r\nname=Bravo\r\nlabel=B\r\ntype=Text\r\nendfield\r\n";
    const struct Case {
        const char* name;
        std::function<void()> read;
        // Size and date must both look right, or the refresh would fetch the file before the
        // reader meets the damage.
        std::function<QByteArray(QByteArray)> damage; // keeps the size
        qint32 error;
        const char* source; // how the entry's source begins
    } cases[] = {
        {"DEMO\\DEMO.cfg",
         [this] {
             clsProjectConfiguration c;
             c.GetProjectConfiguration(cached(QStringLiteral("DEMO/DEMO.cfg")));
         },
         [](QByteArray b) { return b.replace("name=Bravo", "name=Alpha"); }, 457,
         "clsProjectConfiguration:GetProjectConfiguration "},
        {"vantrel.key", [] { KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath); },
         [](QByteArray b) {
             const QByteArray junk = "not a key file at all\r\nzz\r\n";
             // Enough copies of the 27 junk bytes to cover the file, then cut to its size: for 100
             // bytes, 100 / 27 + 1 = 4 copies make 108, of which 100 are kept.
             return (junk.repeated(int(b.size() / junk.size()) + 1)).left(b.size());
         },
         9008, "Key:Get_System_Configuration_32 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString local = QString(name).replace(u'\\', u'/');
        if (name.endsWith(QLatin1String(".cfg"))) {
            putOnServer(name, cfg);
        } else {
            // The key file is produced by the program's own writer, with lists that are empty but
            // present. It goes to the program folder, so the cached copy still comes through a
            // download.
            KeyState state;
            state.gcolProjects = std::make_shared<ProjectList>();
            state.gcolDeletedProjects = std::make_shared<ProjectList>();
            state.gcolUsers = std::make_shared<UserList>();
            const QString written = QDir(program.path()).filePath(QStringLiteral("server.key"));
            KEY::WriteSystemConfiguration(written, state);
            QFile key(written);
            ASSERT_TRUE(key.open(QIODevice::ReadOnly));
            putOnServer(name, key.readAll());
        }
        ManageCache::UpdateDbFile(name);
        const QByteArray good = cachedBytes(local);
        // The good copy must read without an error, so that the failure further down can be put
        // down to the damage.
        c.read();
        // Shows that the date line is there at first, which gives meaning to the later check that
        // it is gone.
        ASSERT_TRUE(settingsText().contains(QStringLiteral("filedate=") + name.toLower() + u';'));

        const QByteArray damaged = c.damage(good);
        // Guards the case itself: a damage that changed the size, or nothing, would test something
        // else.
        ASSERT_EQ(damaged.size(), good.size());
        ASSERT_NE(damaged, good);
        writeCached(local, damaged);
        ManageCache::UpdateDbFile(name); // the dates match: nothing fetched
        QString source;
        EXPECT_EQ(errorOf(c.read, &source), c.error);
        // The failed read has reset the record, and so the next refresh no longer finds equal
        // dates.
        EXPECT_EQ(ClientSubs::GetDbFileDate(name), 0.0);
        EXPECT_FALSE(settingsText().contains(QStringLiteral("filedate=") + name.toLower() + u';'));
        QFile log(ErrorLog::LogFilePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromLatin1(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("Error %1: The cached copy of %2 could not be read").arg(c.error).arg(name.toLower())))
            << logged.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("\r\n\r\n") + QLatin1String(c.source))) << logged.toStdString();
        log.close();
        // The log is removed so that the next case cannot be satisfied by this one's entry.
        QFile::remove(ErrorLog::LogFilePath());

        ManageCache::UpdateDbFile(name);
        EXPECT_EQ(cachedBytes(local), good);
        EXPECT_EQ(errorOf(c.read), 0);
        EXPECT_GT(ClientSubs::GetDbFileDate(name), 0.0);
    }
}

// The cache folder's files hold the users and the projects' data: a
// download leaves them readable by their owner alone, as any file rewritten
// there; elsewhere files keep the usual permissions.
TEST_F(CacheLinkTest, DownloadedFilesAreTheUsersAlone)
{
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // An older copy that every local user could read.
    writeCached(QStringLiteral("vantrel.key"), "older");
    // The old file's wider permissions must not carry over to the download that replaces it.
    QFile::setPermissions(cached(QStringLiteral("vantrel.key")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
    putOnServer(QStringLiteral("DEMO\\DEMO.cfg"), "cfg");
    for (const char* name : {"vantrel.key", "DEMO\\DEMO.cfg"}) {
        ManageCache::UpdateDbFile(QString::fromLatin1(name));
        const QString local = cached(QString::fromLatin1(name).replace(u'\\', u'/'));
        EXPECT_EQ(QFile::permissions(local) & others, 0) << name;
        EXPECT_TRUE(QFile::permissions(local) & QFileDevice::ReadOwner) << name;
    }

    const auto rewrite = [](const QString& path) {
        // The permissions are read after Commit, so they are those of the finished file at its
        // final path.
        auto file = SaveFile::Open(path);
        SaveFile::Write(*file, "1;2;");
        SaveFile::Commit(*file);
        return QFile::permissions(path);
    };
    EXPECT_EQ(rewrite(cached(QStringLiteral("DEMO/CopyList.txt"))) & others, 0);
    // A file made in the ordinary way serves as the measure, so the comparison holds whatever
    // default permissions the test runs under.
    QFile plain(QDir(program.path()).filePath(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(rewrite(QDir(program.path()).filePath(QStringLiteral("export.txt"))), plain.permissions());
}

// What the cache holds is read as the user's own and sent back to the
// server: a copy another user put there (made here by root, as CI runs the
// tests) is fetched again whatever its recorded date, and a link in the place
// of a cached file is never written through: the download, as any file
// rewritten there, takes the link's place, and what it pointed at stays.
TEST_F(CacheLinkTest, ACopyOrALinkPutInTheCacheIsReplacedNotUsed)
{
    const QByteArray content = "the server's users";
    putOnServer(QStringLiteral("vantrel.key"), content);
    const QString local = cached(QStringLiteral("vantrel.key"));
    const QString victim = QDir(program.path()).filePath(QStringLiteral("victim.txt"));
    const QString missing = QDir(program.path()).filePath(QStringLiteral("missing.txt"));
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    const auto isOwnFile = [](const QString& path) {
        const QFileInfo info(path);
        // QFileInfo looks through a link at its target, so isFile() alone would accept a link to a
        // regular file; the link is ruled out separately.
        return info.isFile() && !info.isSymLink() && info.ownerId() == ::geteuid();
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        bool needsRoot;
    } cases[] = {
        {"a link to a file of the user's", [&] { ASSERT_TRUE(QFile::link(victim, local)); }, false},
        {"a link to no file", [&] { ASSERT_TRUE(QFile::link(missing, local)); }, false},
        {"another user's copy",
         [&] {
             writeCached(QStringLiteral("vantrel.key"), "bob;OAPIRVFC  AMDS;");
             ASSERT_EQ(::chown(QFile::encodeName(local).constData(), 65534, 65534), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a file to another owner takes root, so without it this case is skipped and the
        // two links are still tested.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // Removing a link removes the link itself, not its target. The target is then made afresh,
        // so each case starts with a known one.
        QFile::remove(local);
        QFile::remove(missing);
        QFile::remove(victim);
        QFile mine(victim);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        c.plant();
        // The record is set to the server's date, so a differing date cannot be what causes the
        // download.
        ClientSubs::SetDbFileDate(QStringLiteral("vantrel.key"), serverDate(QStringLiteral("vantrel.key")));

        ManageCache::UpdateDbFile(QStringLiteral("vantrel.key"));

        EXPECT_TRUE(isOwnFile(local));
        EXPECT_EQ(cachedBytes(QStringLiteral("vantrel.key")), content);
        // Writing through the first link would change these bytes; through the second it would
        // create the missing file checked next.
        EXPECT_EQ(bytes(victim), "mine");
        EXPECT_FALSE(QFile::exists(missing));
    }

    const QString copyList = cached(QStringLiteral("DEMO/CopyList.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copyList).path()));
    ASSERT_TRUE(QFile::link(victim, copyList));
    // The same rule for a file the program writes itself: after Commit the path holds a regular
    // file with the new bytes, and the link's target is untouched.
    auto file = SaveFile::Open(copyList);
    SaveFile::Write(*file, "1;2;");
    SaveFile::Commit(*file);
    EXPECT_TRUE(isOwnFile(copyList));
    EXPECT_EQ(bytes(copyList), "1;2;");
    EXPECT_EQ(bytes(victim), "mine");
}

TEST(ProblemUpdateMessage, NumbersAsRuns)
{
    const struct {
        QList<qint32> numbers;
        // One number takes text 7226, several take 7227.
        qint32 text;
        const char* set;
    } cases[] = {
        {{7}, 7226, "7"},
        {{1, 2}, 7227, "1-2"},
        {{3, 4, 5, 9, 11, 12}, 7227, "3-5, 9, 11-12"},
        {{1, 3, 5}, 7227, "1, 3, 5"},
        {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 7227, "10-19"},
    };
    for (const auto& c : cases) {
        ManageCache::NumberList batch;
        for (qint32 n : c.numbers)
            batch.Add(n);
        EXPECT_EQ(ManageCache::ProblemUpdateMessage(batch),
                  Local::ResolveLocString(c.text, {QStringLiteral("$ProblemSet"), QString::fromLatin1(c.set)}))
            << c.set;
    }
}

TEST(GroupLayout, FollowsTheServersLastNumber)
{
    const struct {
        qint32 last, size, groups;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {37, 37, 1}, {100, 100, 1}, {101, 100, 2}, {200, 100, 3}, {250, 100, 3}, {100000, 100, 1001}};
    for (const auto& c : cases) {
        const auto layout = ManageCache::GroupLayoutFor(c.last);
        EXPECT_EQ(layout.Size, c.size) << c.last;
        EXPECT_EQ(layout.Groups, c.groups) << c.last;
    }
}
