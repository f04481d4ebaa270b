// Synchronising a project database with the stand-in server by group
// checksums, end to end; the users table; opening the database for a window.
#include "CacheFixture.h"
#include "tests/support/CacheClient.h"
#include "tests/startup/FakeForms.h"

#include "tests/support/RaisedError.h"
#include "tests/support/StoredReports.h"

#include "cache/CachedAttachments.h"
#include "cache/clsProjectDB.h"
#include "core/Codec.h"
#include "core/ConnectionStates.h"
#include "core/ErrorLog.h"
#include "model/LinkServices.h"
#include "model/ProgramErrorNumbers.h"
#include "model/config/CONFIG.h"
#include "model/report/QXFILE.h"
#include "model/report/clsAttachment.h"
#include "model/system/KEY.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/QXBASE.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QThread>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

extern quintptr qtHookData[];

namespace {

// A prompt that lets a test act when a status text appears.
class HookedPrompt : public ScriptedPrompt {
public:
    void statusText(const QString& text) override
    {
        ScriptedPrompt::statusText(text);
        if (onStatus)
            onStatus(text);
    }
    std::function<void(const QString&)> onStatus;
};

// A problem list window that records its stop panel.
struct RecordingItem : fixtures::FakeItem {
    void setVisible(bool v) override
    {
        FakeItem::setVisible(v);
        shown << v;
    }
    QList<bool> shown;
};
struct SyncList : fixtures::FakeListWindow {
    explicit SyncList(std::shared_ptr<clsProjectConfiguration> p) { project = std::move(p); }
    MenuItem& StopPanel() override { return stop; }
    RecordingItem stop;
};
struct SyncReport : FakeReportForm {
    explicit SyncReport(std::shared_ptr<clsProjectConfiguration> p) : project(std::move(p)) {}
    std::shared_ptr<clsProjectConfiguration> ProjectConfiguration() const override { return project; }
    std::shared_ptr<clsProjectConfiguration> project;
};

// Counts the objects of this thread made and not freed while it lives,
// through the hooks Qt keeps for object inspectors. The network layer's own
// thread makes and frees objects on its own time (some of them made here and
// moved there); only those that live in this thread at the end count, so the
// figure does not depend on how far that thread has got on a busy machine.
class LiveObjects {
public:
    LiveObjects()
    {
        m_add = qtHookData[AddQObject];
        m_remove = qtHookData[RemoveQObject];
        s_thread = std::this_thread::get_id();
        s_made.clear();
        qtHookData[AddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveObjects()
    {
        qtHookData[AddQObject] = m_add;
        qtHookData[RemoveQObject] = m_remove;
        const std::lock_guard lock(s_mutex);
        s_made.clear();
    }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // The class names of the objects made here since the count began that
    // are alive and live in this thread. An object of this thread is freed
    // only by this thread, so it can be looked at safely.
    static QStringList alive() { return aliveOf([](QObject*) { return true; }); }
    static QStringList aliveReplies()
    {
        return aliveOf([](QObject* o) { return qobject_cast<QNetworkReply*>(o) != nullptr; });
    }

private:
    template <class Pred>
    static QStringList aliveOf(Pred pred)
    {
        const std::lock_guard lock(s_mutex);
        QStringList names;
        for (QObject* o : s_made)
            if (o->thread() == QThread::currentThread() && pred(o))
                names << QString::fromLatin1(o->metaObject()->className());
        names.sort();
        return names;
    }
    static constexpr int AddQObject = 3;
    static constexpr int RemoveQObject = 4;
    static void added(QObject* o)
    {
        if (std::this_thread::get_id() != s_thread)
            return;
        const std::lock_guard lock(s_mutex);
        s_made.insert(o);
    }
    static void removed(QObject* o)
    {
        const std::lock_guard lock(s_mutex);
        s_made.erase(o);
    }
    static inline std::mutex s_mutex;
    static inline std::unordered_set<QObject*> s_made;
    static inline std::thread::id s_thread;
    quintptr m_add = 0;
    quintptr m_remove = 0;
};

} // namespace

// A server of its own per test (the tests change its reports), with 250
// reports in "DEMO": three groups of 100.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options options;
        options.reports = 250;
        options.serveArgs = {QStringLiteral("--log"), logDir.filePath(QStringLiteral("requests.log"))};
        server = std::make_unique<ServerProcess>(options);
        server->start();
        prompt = std::make_unique<HookedPrompt>();
        UseServerWithCache(*server, cache.path(), program.path());
        Link().UpdateDbFile = [](const QString& name) { ManageCache::UpdateDbFile(name); };

        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(cache.filePath(KEY::SystemConfigurationFileName()));
        project = CONFIG::GetProjectConfiguration(QStringLiteral("DEMO"));
        clsProjectDB().CreateDb(project->MdbPathname(), *project);
        list = std::make_unique<SyncList>(project);
        list->active = true;
        FORMS().gcolForms.Add(list.get(), QStringLiteral("Tag1"));
    }
    void TearDown() override
    {
        prompt.reset();
        server.reset();
    }

    void sync() { ManageCache::UpdateMdbFile(project->DbFilenameMdb(), *project); }

    // The server's checksum text and the cache's, over the reports 1 to 300.
    QString serverChecksums(qint32 size = 1, qint32 groups = 300)
    {
        return clsWebInterface().GetChecksums(QStringLiteral("DEMO"), 1, size, groups);
    }
    QString localChecksums(qint32 size = 1, qint32 groups = 300)
    {
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadShared);
        const QString text = db.GetGroupChecksums(1, size, groups);
        db.CloseDb();
        return text;
    }
    int localCount()
    {
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT count(*) FROM [Problem Reports]"));
        const int n = q.next() ? q.value(0).toInt() : -1;
        q.finish();
        db.CloseDb();
        return n;
    }
    // The names of the requests the server saw since the last call.
    QStringList requests(bool withFiles = false)
    {
        QFile f(logDir.filePath(QStringLiteral("requests.log")));
        QStringList out;
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = f.readAll().split('\n');
            for (qsizetype i = m_seen; i < lines.size(); ++i) {
                const qsizetype at = lines[i].indexOf("function=");
                if (at < 0)
                    continue;
                const QByteArray query = lines[i].mid(at).split(' ').first();
                QString entry;
                for (const QByteArray& pair : query.split('&')) {
                    if (pair.startsWith("function="))
                        entry = QString::fromLatin1(pair.mid(9));
                    else if (withFiles && pair.toLower().startsWith("filename="))
                        entry += u' ' + QUrl::fromPercentEncoding(pair.mid(9));
                }
                out << entry;
            }
            m_seen = std::max<qsizetype>(lines.size() - 1, 0);
        }
        return out;
    }

    // Saves a report on the server as the report window does: the upload
    // file, then the save request.
    void saveOnServer(clsProblemReport& report, const QString& uploadName, qint32 transaction)
    {
        const QString local = cache.filePath(QStringLiteral("upload.qxx"));
        QXFILE::WriteQxFileXML(local, report);
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto put = server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), uploadName}}, "A" + f.readAll());
        ASSERT_EQ(put.text(), u"success");
        const auto saved = server->get(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), uploadName},
                                                                           {QStringLiteral("user"), QStringLiteral("admin")},
                                                                           {QStringLiteral("transaction"), QString::number(transaction)}});
        ASSERT_FALSE(saved.text().startsWith(QLatin1String("Error"))) << saved.text().toStdString();
    }

    // Reports of "DEMO" as a peer or a hand edit on the server can leave
    // them (StoredReports): one line each.
    struct ServerEdit {
        qint32 number;
        QString starts;
        QString line;
    };
    void editOnServer(const QList<ServerEdit>& edits)
    {
        QList<StoredReports::LineEdit> lines;
        for (const ServerEdit& e : edits)
            lines.append({QStringLiteral("DEMO"), e.number, e.starts, e.line});
        StoredReports::Edit(*server, lines);
        Settings().gstrServerAddress = server->serverAddress();
    }

    QString errorLog() const
    {
        QFile f(ErrorLog::LogFilePath());
        return f.open(QIODevice::ReadOnly) ? Codec::fromCp1252(f.readAll()) : QString();
    }
    // The messages telling of reports left out.
    QStringList leftOutTold() const
    {
        QStringList told;
        for (const auto& a : prompt->asked)
            if (a.title == Local::ResolveLocString(7241))
                told << a.text;
        return told;
    }
    // Every reply to GetProblemReportsXml with the text replaced.
    void replaceInReports(const QString& text, const QString& with)
    {
        server->injectFault(QStringLiteral("function=GetProblemReportsXml&kind=replace&arg=%1&with=%2")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(text)),
                                     QString::fromLatin1(QUrl::toPercentEncoding(with))));
    }
    // The numbers the final pass deleted, from its status texts.
    QStringList deletedAtTheEnd() const
    {
        QStringList deleting;
        for (const QString& t : prompt->statusTexts)
            if (t.startsWith(QLatin1String("Deleting problem report ")))
                deleting << t.mid(24);
        return deleting;
    }
    // Puts copies of cached report 1 into the cache under the numbers, as a
    // bad reply once left them.
    void cacheCopiesOfOne(const QList<qint32>& numbers)
    {
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadWriteExclusive);
        const auto r = db.GetQxData(1, *project);
        for (qint32 n : numbers) {
            // Its history goes with it, not to report 1.
            r->Number = n;
            for (const auto& t : r->Transactions)
                t->QxNumber = n;
            db.UpdateProblemReport(*r, *project);
        }
        db.CloseDb();
    }
    // The cached report numbers, in ascending order.
    QList<qint32> cachedNumbers()
    {
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT Number FROM [Problem Reports] ORDER BY Number"));
        QList<qint32> numbers;
        while (q.next())
            numbers << q.value(0).toInt();
        q.finish();
        db.CloseDb();
        return numbers;
    }
    QString leftOutText(const QString& numbers) const
    {
        return Local::ResolveLocString(7240, {QStringLiteral("$ProjectName"), project->Name, QStringLiteral("$QxNumbers"), numbers});
    }

    QTemporaryDir cache;
    QTemporaryDir program;
    QTemporaryDir logDir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<HookedPrompt> prompt;
    std::shared_ptr<clsProjectConfiguration> project;
    std::unique_ptr<SyncList> list;

private:
    qsizetype m_seen = 0;
};

TEST_F(SyncTest, AFreshCacheIsFilledAndThenLeftAlone)
{
    sync();
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(localChecksums(), serverChecksums());
    {
        // The list's date sorts have their indexes once the reports are in.
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadShared);
        QSqlQuery q = db.DoQuery(QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                                                "type = 'index' AND name IN ('Problem Reports.IdxModDate', "
                                                "'Problem Reports.IdxOrigDate') ORDER BY name)"));
        EXPECT_EQ(q.next() ? q.value(0).toString() : QString(), u"Problem Reports.IdxModDate,Problem Reports.IdxOrigDate");
        q.finish();
        db.CloseDb();
    }
    EXPECT_EQ(INIT::GetCustomFieldsVersion(project->DbFilenameCfg()), project->CustomFieldsVersion)
        << "the design was brought up to date and recorded";
    QFile ini(program.filePath(QStringLiteral("VANTERM.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains(QStringLiteral("custom_fields_version=demo\\demo.cfg;%1;")
                                           .arg(project->CustomFieldsVersion)
                                           .toLatin1()));
    EXPECT_EQ(list->stop.shown, (QList<bool>{true, false}));
    EXPECT_TRUE(prompt->statusTexts.contains(Local::ResolveLocString(7220)));
    EXPECT_EQ(prompt->statusTexts.last(), u"");
    EXPECT_EQ(prompt->statusTexts.count(Local::ResolveLocString(7227, {QStringLiteral("$ProblemSet"), QStringLiteral("1-10")})), 1);

    // Every report reads back whole, and as the server computes it.
    auto mine = ClientSubs::GetProblemReport(42, *project);
    ManageCache::NumberList one;
    one.Add(42);
    auto theirs = ManageCache::GetProblemReports(*Interface::MakeVantrelObjectInterface(), QStringLiteral("DEMO"), one);
    ASSERT_EQ(theirs.Count(), 1);
    EXPECT_EQ(mine->Title, theirs.Item(1)->Title);
    EXPECT_EQ(mine->Transactions.Count(), theirs.Item(1)->Transactions.Count());
    // The server's report gets its assigned-to name when it is written.
    theirs.Item(1)->AssignedTo = theirs.Item(1)->ComputeAssignedTo(*project);
    EXPECT_EQ(mine->ComputeQxChecksum(*project), theirs.Item(1)->ComputeQxChecksum(*project));

    requests();
    prompt->statusTexts.clear();
    sync();
    EXPECT_EQ(requests(), (QStringList{"GetLastQxNumber", "GetChecksums"})) << "nothing changed: two requests";
    EXPECT_FALSE(prompt->statusTexts.contains(Local::ResolveLocString(7220))) << "the design is current";
}

// Run from a window event, as Refresh and the timed update run it, a fill
// of the cache does not keep the replies of its requests until the event
// ends: what is left alive when it returns is the last request's reply and
// a handful of objects, not some for every request.
TEST_F(SyncTest, AFillInsideAnEventKeepsNoReplyAlive)
{
    QStringList alive;
    QStringList replies;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        LiveObjects live;
        sync();
        alive = LiveObjects::alive();
        replies = LiveObjects::aliveReplies();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(localCount(), 250);
    const qsizetype sent = requests().size();
    ASSERT_GE(sent, 27) << "the last number, the checksums and 25 batches";
    EXPECT_LE(replies.size(), 1) << "only the last request's reply is kept";
    EXPECT_LT(alive.size(), 10) << "objects left alive by " << sent << " requests: "
                                << alive.join(u' ').toStdString();
}

TEST_F(SyncTest, ChangesOnTheServerAreFollowed)
{
    sync();
    // Report 5 changed, 7 deleted, one added (251).
    auto five = ClientSubs::GetProblemReport(5, *project);
    five->Title = QStringLiteral("Changed on the server");
    saveOnServer(*five, QStringLiteral("DEMO\\5.qxx"), 9);
    server->get(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                        {QStringLiteral("QxNumber"), QStringLiteral("7")}});
    auto added = ClientSubs::GetProblemReport(6, *project);
    added->Number = 0;
    added->Title = QStringLiteral("A new one");
    added->Transactions.Clear();
    saveOnServer(*added, QStringLiteral("DEMO\\admin.qxx"), 1);

    prompt->statusTexts.clear();
    sync();
    EXPECT_EQ(ClientSubs::GetProblemReport(5, *project)->Title, u"Changed on the server");
    EXPECT_NE(errorOf([&] { ClientSubs::GetProblemReport(7, *project); }), 0);
    EXPECT_EQ(ClientSubs::GetProblemReport(251, *project)->Title, u"A new one");
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(localChecksums(), serverChecksums());
    EXPECT_TRUE(prompt->statusTexts.contains(
        Local::ResolveLocString(7227, {QStringLiteral("$ProblemSet"), QStringLiteral("5, 251")})))
        << prompt->statusTexts.join(u'|').toStdString();
}

TEST_F(SyncTest, ReportsAboveTheServersLastNumberAreDeleted)
{
    sync();
    for (int n = 241; n <= 250; ++n)
        server->get(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                            {QStringLiteral("QxNumber"), QString::number(n)}});
    prompt->statusTexts.clear();
    sync();
    EXPECT_EQ(localCount(), 240);
    EXPECT_EQ(localChecksums(), serverChecksums());
}

// A report the synchronisation deletes, or whose row it replaces, takes the
// attachment files its old row named from the cache, in either folder
// layout: the report given the same number later opens its own file, fetched
// from the server, never the one cached for the report that went.
TEST_F(SyncTest, CachedAttachmentsGoWithTheReportsRow)
{
    struct Case {
        const char* name;
        qint32 number;
        bool reused;     // deleted, then the number given to a new report
        bool olderLayout; // cached in the older layout's folder
        bool otherLetters = false; // the cache's "Attachments" folder in other letters
    };
    const Case cases[] = {
        {"number given out again", 250, true, false},
        {"deleted among others", 100, false, false},
        {"deleted above the last", 250, false, false},
        {"older layout, deleted", 120, false, true},
        {"attachment folder in other letters, deleted", 130, false, false, true},
    };
    sync();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::number(c.number);
        const QString serverFile = QStringLiteral("DEMO\\Attachments\\") + number + QStringLiteral("\\notes.txt");
        const auto putAttachment = [&](const QByteArray& content) {
            ASSERT_EQ(server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), serverFile}}, "A" + content).text(),
                      u"success");
        };
        const auto withNotes = [&](clsProblemReport& report) {
            auto a = std::make_shared<clsAttachment>();
            report.Details += QStringLiteral("See ");
            a->setStart(qint32(report.Details.size()));
            a->setDisplayName(QStringLiteral("notes.txt"));
            a->setFilename(QStringLiteral("notes.txt"));
            report.Details += QStringLiteral("notes.txt\r\n");
            report.Attachments.Clear();
            report.Attachments.Add(a);
        };
        // The report holds notes.txt, and this client has opened it once.
        auto old = ClientSubs::GetProblemReport(c.number, *project);
        withNotes(*old);
        saveOnServer(*old, QStringLiteral("DEMO\\") + number + QStringLiteral(".qxx"), 9);
        putAttachment("OLD CONTENT");
        sync();
        ASSERT_EQ(ClientSubs::GetProblemReport(c.number, *project)->Attachments.Count(), 1);
        auto web = Interface::MakeVantrelObjectInterface();
        ManageCache::DownloadDbFile(serverFile, web);
        const QString current = CachedAttachments::LocalFolder(project->DirPath(), c.number);
        QString cached = current + QStringLiteral("/notes.txt");
        ASSERT_TRUE(QFile::exists(cached));
        if (c.olderLayout) {
            const QString older = CachedAttachments::LocalFolder(project->DirPath(), c.number,
                                                                 CachedAttachments::Layout::Older);
            ASSERT_NE(older, current);
            ASSERT_TRUE(QDir().mkpath(older));
            ASSERT_TRUE(QFile::rename(cached, older + QStringLiteral("/notes.txt")));
            QDir().rmdir(current);
            cached = older + QStringLiteral("/notes.txt");
        }
        if (c.otherLetters) {
            const QString root = project->DirPath() + QStringLiteral("/Attachments");
            ASSERT_TRUE(QDir().rename(root, project->DirPath() + QStringLiteral("/attachments")));
            cached = project->DirPath() + QStringLiteral("/attachments/") + number + QStringLiteral("/notes.txt");
            ASSERT_TRUE(QFile::exists(cached));
        }
        // A file of the folder the report does not name stays.
        const QString other = QFileInfo(cached).absolutePath() + QStringLiteral("/mine.txt");
        {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }

        server->get(QStringLiteral("DeleteProblemReport"),
                    {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")}, {QStringLiteral("QxNumber"), number}});
        if (c.reused) {
            auto fresh = ClientSubs::GetProblemReport(c.number - 1, *project);
            fresh->Number = 0;
            fresh->Title = QStringLiteral("A new one under an old number");
            fresh->Transactions.Clear();
            withNotes(*fresh);
            saveOnServer(*fresh, QStringLiteral("DEMO\\admin.qxx"), 1);
            ASSERT_EQ(server->get(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), QStringLiteral("DEMO")}})
                          .text()
                          .toInt(),
                      c.number);
            putAttachment("NEW CONTENT");
        }
        sync();
        EXPECT_EQ(localChecksums(), serverChecksums());
        EXPECT_FALSE(QFile::exists(cached));
        EXPECT_TRUE(QFile::exists(other));
        QFile::remove(other);
        QDir().rmdir(QFileInfo(other).absolutePath());
        if (c.reused) {
            EXPECT_EQ(ClientSubs::GetProblemReport(c.number, *project)->Title, u"A new one under an old number");
            // The next opening fetches the new report's file.
            ManageCache::DownloadDbFile(serverFile, web);
            QFile f(current + QStringLiteral("/notes.txt"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "NEW CONTENT");
        } else {
            EXPECT_NE(errorOf([&] { ClientSubs::GetProblemReport(c.number, *project); }), 0);
        }
    }
}

// How often a folder was opened to read its entries while this lives.
class FolderListings {
public:
    explicit FolderListings(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: alike events in a row would be told as one.
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE | IN_ONLYDIR);
    }
    ~FolderListings() { ::close(m_fd); }
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The folder itself, not an entry of it.
                if ((event->mask & IN_OPEN) && event->len == 0)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd;
    int m_count = 0;
};

// Writing a cache of many reports looks at the attachment folders once, not
// once per report: with thousands of folders cached, a listing per report
// would make a large refresh grow with the square of its reports.
TEST_F(SyncTest, TheAttachmentFoldersAreListedOnceNotPerReport)
{
    const QString projectDir = project->DirPath();
    {
        // No attachment folder yet: it is looked for in the project's folder,
        // which the engine opens too, a few times a synchronisation.
        FolderListings listings(projectDir);
        sync();
        EXPECT_EQ(localCount(), 250);
        EXPECT_LT(listings.count(), 250 / ManageCache::BatchSize) << "fewer than one a batch";
    }
    QDir attachments(projectDir + QStringLiteral("/Attachments"));
    for (int n = 1000; n < 1100; ++n)
        ASSERT_TRUE(attachments.mkpath(QString::number(n)));
    ProjectDbConnection::RemoveJournals(project->MdbPathname(), true);
    clsProjectDB().CreateDb(project->MdbPathname(), *project);
    {
        FolderListings listings(attachments.path());
        sync();
        EXPECT_EQ(localCount(), 250);
        EXPECT_EQ(listings.count(), 1);
    }
}

TEST_F(SyncTest, BatchesOfTenGoAsTheyFillAndTheFinalPassDeletesAboveTheLast)
{
    sync();
    // The cache lost 25 reports and holds some the server never had: one
    // inside the groups compared, three above them.
    {
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadWriteExclusive);
        for (qint32 n = 101; n <= 125; ++n)
            db.DeleteProblemReport(n);
        for (qint32 n : {295, 301, 302, 303}) {
            auto r = db.GetQxData(1, *project);
            r->Number = n;
            db.UpdateProblemReport(*r, *project);
        }
        db.CloseDb();
    }
    prompt->statusTexts.clear();
    requests();
    sync();

    EXPECT_EQ(requests(), (QStringList{"GetLastQxNumber", "GetLastQxNumber", "GetChecksums", "GetChecksums",
                                       "GetProblemReportsXml", "GetProblemReportsXml", "GetChecksums",
                                       "GetProblemReportsXml"}))
        << "the last number asked twice, as the cache holds more; two full batches during the loop, the last one after it";
    const QStringList& texts = prompt->statusTexts;
    const auto batch = [](const char* set) {
        return Local::ResolveLocString(7227, {QStringLiteral("$ProblemSet"), QString::fromLatin1(set)});
    };
    EXPECT_TRUE(texts.contains(Local::ResolveLocString(7218)));
    EXPECT_TRUE(texts.indexOf(batch("101-110")) >= 0 && texts.indexOf(batch("101-110")) < texts.indexOf(batch("111-120"))
                && texts.indexOf(batch("111-120")) < texts.indexOf(batch("121-125")))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(deletedAtTheEnd(), (QStringList{"301", "302", "303"})) << "the rows the final pass finds above the groups";
    EXPECT_EQ(texts.last(), u"");
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(localChecksums(1, 310), serverChecksums(1, 310));
}

// What a reply holds under a number not asked for is not written: the
// report asked and not answered is left as it was and brought by the next
// synchronisation, without a word to the user; no report is written under
// another's number, nor outside the server's numbers.
TEST_F(SyncTest, ABlockUnderANumberNotAskedIsNotWritten)
{
    // Report 60's block comes under another number, in every reply.
    for (const qint32 other : {2000000000, 0, -7, 7, 61}) {
        SCOPED_TRACE(other);
        ProjectDbConnection::RemoveJournals(project->MdbPathname(), true);
        clsProjectDB().CreateDb(project->MdbPathname(), *project);
        prompt->asked.clear();
        prompt->statusTexts.clear();
        // A pass through every number up to 2000000000 would not end: its
        // hundredth row ends the test instead.
        prompt->onStatus = [this](const QString& text) {
            if (text.startsWith(QLatin1String("Deleting problem report ")) && deletedAtTheEnd().size() > 100)
                Raise(5, QStringLiteral("The final pass goes through numbers the cache does not hold"));
        };
        replaceInReports(QStringLiteral("<Number>60</Number>"), QStringLiteral("<Number>%1</Number>").arg(other));
        EXPECT_EQ(errorOf([&] { sync(); }), 0);
        server->clearFaults();
        QList<qint32> expected;
        for (qint32 n = 1; n <= 250; ++n)
            if (n != 60)
                expected << n;
        EXPECT_EQ(cachedNumbers(), expected);
        if (other == 7 || other == 61) {
            EXPECT_EQ(localChecksums().mid((other - 1) * 4, 4), serverChecksums().mid((other - 1) * 4, 4))
                << "report " << other << " is its own";
        }
        EXPECT_TRUE(leftOutTold().isEmpty()) << "a report not answered is no report left out";
        EXPECT_TRUE(errorLog().contains(QStringLiteral("not asked for, which were passed over: %1").arg(other)));
        EXPECT_TRUE(deletedAtTheEnd().isEmpty());

        // Answered as asked, it comes.
        sync();
        prompt->onStatus = nullptr;
        EXPECT_EQ(localCount(), 250);
        EXPECT_EQ(localChecksums(), serverChecksums());
        EXPECT_TRUE(leftOutTold().isEmpty());
    }
}

// Rows a cache holds outside the server's numbers (left there by an earlier
// bad reply) go at the next synchronisation like any report the server no
// longer has, in one pass over the rows held, not over every number below
// them; report 0's new-report upload file is not the row's and stays.
TEST_F(SyncTest, RowsOutsideTheServersNumbersGo)
{
    sync();
    ASSERT_EQ(localCount(), 250);
    cacheCopiesOfOne({2000000000, 0, -7});
    const QDir folder(project->DirPath());
    const QString upload = folder.filePath(QStringLiteral("admin.qxx"));
    {
        QFile f(upload);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a new report being saved");
    }
    prompt->statusTexts.clear();
    prompt->onStatus = [this](const QString& text) {
        if (text.startsWith(QLatin1String("Deleting problem report ")) && deletedAtTheEnd().size() > 100)
            Raise(5, QStringLiteral("The final pass goes through numbers the cache does not hold"));
    };
    requests();
    EXPECT_EQ(errorOf([&] { sync(); }), 0);
    prompt->onStatus = nullptr;
    EXPECT_EQ(deletedAtTheEnd(), (QStringList{"-7", "0", "2000000000"}))
        << "the rows held, in ascending order, and nothing else";
    EXPECT_EQ(requests(), (QStringList{"GetLastQxNumber", "GetLastQxNumber", "GetChecksums"}));
    QList<qint32> expected;
    for (qint32 n = 1; n <= 250; ++n)
        expected << n;
    EXPECT_EQ(cachedNumbers(), expected);
    EXPECT_EQ(localChecksums(), serverChecksums());
    EXPECT_TRUE(QFileInfo::exists(upload)) << "the new report's upload file is no report's row";
    EXPECT_FALSE(InetComm::InetInUse());
    EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname()));
    Mutex::MutexUnlock(project->MdbPathname());
}

// The Stop button, a window's close and the program's end (which ask the
// synchronisation to stop) end the final pass too; the next one goes on.
TEST_F(SyncTest, TheStopButtonEndsTheFinalPass)
{
    sync();
    QList<qint32> above;
    for (qint32 n = 1000001; n <= 1000050; ++n)
        above << n;
    cacheCopiesOfOne(above);
    prompt->statusTexts.clear();
    prompt->onStatus = [](const QString& text) {
        if (text.startsWith(QLatin1String("Deleting problem report ")))
            RunState().gblnStopUpdate = true;
    };
    EXPECT_EQ(errorOf([&] { sync(); }), 0);
    prompt->onStatus = nullptr;
    EXPECT_EQ(deletedAtTheEnd(), QStringList{"1000001"});
    EXPECT_EQ(localCount(), 299);
    EXPECT_FALSE(InetComm::InetInUse());
    EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname())) << "the database lock was released";
    Mutex::MutexUnlock(project->MdbPathname());
    EXPECT_EQ(list->stop.shown.last(), false);
    EXPECT_EQ(prompt->statusTexts.last(), u"");
    sync();
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(localChecksums(), serverChecksums());
}

// A server that answers 0 as the last number (its project emptied, or the
// server wrong) compares nothing: the cached reports stay.
TEST_F(SyncTest, AServerWithoutReportsLeavesTheCachedReports)
{
    sync();
    ASSERT_EQ(localCount(), 250);
    for (int n = 1; n <= 250; ++n)
        server->get(QStringLiteral("DeleteProblemReport"), {{QStringLiteral("ProjectSubdir"), QStringLiteral("DEMO")},
                                                            {QStringLiteral("QxNumber"), QString::number(n)}});
    requests();
    prompt->statusTexts.clear();
    sync();
    EXPECT_EQ(requests(), QStringList{"GetLastQxNumber"}) << "that one request and nothing compared";
    EXPECT_EQ(localCount(), 250);
    EXPECT_FALSE(InetComm::InetInUse());
    EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname())) << "the database was never locked";
    Mutex::MutexUnlock(project->MdbPathname());
    EXPECT_EQ(list->stop.shown.last(), false);
    EXPECT_FALSE(prompt->statusTexts.isEmpty());
    EXPECT_EQ(prompt->statusTexts.last(), u"");
}

// A last number cut short ("2" for "250") would delete every cached report
// above it: asked again, the second answer disagrees and nothing is deleted.
TEST_F(SyncTest, ACutLastNumberDeletesNothing)
{
    sync();
    ASSERT_EQ(localCount(), 250);
    server->injectFault(QStringLiteral("function=GetLastQxNumber&kind=short&count=1"));
    requests();
    sync();
    EXPECT_EQ(requests(), (QStringList{"GetLastQxNumber", "GetLastQxNumber"}));
    EXPECT_EQ(localCount(), 250);
    EXPECT_FALSE(InetComm::InetInUse());
    EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname()));
    Mutex::MutexUnlock(project->MdbPathname());
    sync();
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(localChecksums(), serverChecksums());
}

TEST_F(SyncTest, TheStopButtonEndsItAfterTheBatchUnderWay)
{
    prompt->onStatus = [](const QString& text) {
        if (text == Local::ResolveLocString(7227, {QStringLiteral("$ProblemSet"), QStringLiteral("11-20")}))
            RunState().gblnStopUpdate = true;
    };
    sync();
    EXPECT_EQ(localCount(), 20) << "the batch under way is written";
    EXPECT_EQ(list->stop.shown.last(), false);
    EXPECT_EQ(prompt->statusTexts.last(), u"");
    prompt->onStatus = nullptr;
    sync();
    EXPECT_EQ(localCount(), 250);
}

TEST_F(SyncTest, TheServerGoingAwayLeavesAConsistentCache)
{
    prompt->onStatus = [this](const QString& text) {
        if (text == Local::ResolveLocString(7227, {QStringLiteral("$ProblemSet"), QStringLiteral("41-50")}))
            server->stop();
    };
    EXPECT_NE(errorOf([&] { sync(); }), 0);
    EXPECT_FALSE(InetComm::InetInUse()) << "the reservation was given back";
    EXPECT_TRUE(Mutex::MutexTryLock(project->MdbPathname())) << "the database lock was released";
    Mutex::MutexUnlock(project->MdbPathname());
    EXPECT_EQ(list->stop.shown.last(), false);
    EXPECT_EQ(localCount(), 40);
    prompt->onStatus = nullptr;
    server->start();
    Settings().gstrServerAddress = server->serverAddress();
    sync();
    EXPECT_EQ(localChecksums(), serverChecksums());
}

TEST_F(SyncTest, QuietEnds)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        qint16 designRecorded;
    };
    const qint16 version = project->CustomFieldsVersion;
    const Case cases[] = {
        // The lock is taken first by the design update: its version stays unrecorded.
        {"database in use", [this] { Mutex::MutexLock(project->MdbPathname()); },
         [this] { Mutex::MutexUnlock(project->MdbPathname()); }, 0},
        {"transport reserved", [] { InetComm::ReserveInet(); }, [] { InetComm::ReleaseInet(); }, version},
        {"checksum reply too short",
         [this] { server->injectFault(QStringLiteral("function=GetChecksums&kind=reply&arg=0000")); },
         [this] { server->clearFaults(); }, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(errorOf([&] { sync(); }), 0);
        c.undo();
        EXPECT_EQ(localCount(), 0);
        EXPECT_EQ(prompt->statusTexts.last(), u"");
        EXPECT_EQ(list->stop.shown.last(), false);
        EXPECT_EQ(INIT::GetCustomFieldsVersion(project->DbFilenameCfg()), c.designRecorded);
    }
}

TEST_F(SyncTest, OfflineDoesNothing)
{
    RunState().gstrConnectionState = ConnectionStates::Offline;
    requests();
    sync();
    ManageCache::UpdateUsersTable(QStringLiteral("DEMO"));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(list->stop.shown.isEmpty());
    EXPECT_EQ(localCount(), 0);
}

TEST_F(SyncTest, TheUsersTableFollowsTheServers)
{
    ManageCache::UpdateUsersTable(QStringLiteral("DEMO"));
    clsProjectDB db;
    db.OpenDb(project->MdbPathname(), dbReadShared);
    const QString checksum = db.UserTableChecksum();
    db.CloseDb();
    EXPECT_NE(checksum, u"0000");
    EXPECT_EQ(clsWebInterface().UpdateUsersTable(QStringLiteral("DEMO"), checksum), u"OK");

    server->injectFault(QStringLiteral("function=UpdateUsersTable&kind=reply&arg=zed;amy;"));
    ManageCache::UpdateUsersTable(QStringLiteral("DEMO"));
    db.OpenDb(project->MdbPathname(), dbReadShared);
    QSqlQuery q = db.DoQuery(QStringLiteral("SELECT Username FROM Users ORDER BY Username"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    q.finish();
    db.CloseDb();
    EXPECT_EQ(names, (QStringList{"amy", "zed"}));

    server->clearFaults();
    server->injectFault(QStringLiteral("function=UpdateUsersTable&kind=error&arg=5 <b>broken</b>"));
    VanError caught(0, {});
    try {
        ManageCache::UpdateUsersTable(QStringLiteral("DEMO"));
    } catch (const VanError& e) {
        caught = e;
    }
    EXPECT_EQ(caught.Number, ProgramErrorNumbers::ServerError);
    EXPECT_TRUE(caught.Source.startsWith(QLatin1String("ManageCache:UpdateUsersTable "))) << caught.Source.toStdString();
    EXPECT_TRUE(caught.Description.startsWith(QLatin1String("Error returned from server.\r\n\r\n")));
    EXPECT_FALSE(caught.Description.contains(u'<')) << "the reply as plain text";
}

// ---- reports the client cannot read ----------------------------------------------

namespace {

const QString kNoDate = QStringLiteral("#2024-13-45 00:00:00#");

// Reports whose values this client cannot convert, in the standard dates
// and in custom fields, each with what the error log says of it.
struct Unreadable {
    qint32 number;
    const char* starts;
    QString line;
    const char* reason;
};
const Unreadable kUnreadable[] = {
    {17, "<CustomField name=\"DueDate\"", "<CustomField name=\"DueDate\" type=\"Date\">" + kNoDate + "</CustomField>",
     "strDateTime=#2024-13-45 00:00:00#"},
    {42, "<OriginationDate>", "<OriginationDate>" + kNoDate + "</OriginationDate>", "Fieldname=OriginationDate"},
    {120, "<ModDate>", "<ModDate>" + kNoDate + "</ModDate>", "Fieldname=ModDate"},
    {230, "<CustomField name=\"Effort\"", QStringLiteral("<CustomField name=\"Effort\" type=\"Number\">1e999</CustomField>"),
     "Overflow"},
};

bool isUnreadable(qint32 n)
{
    for (const auto& u : kUnreadable)
        if (u.number == n)
            return true;
    return false;
}

} // namespace

// One report the client cannot read costs none of the others: every other
// report is stored, the one left out is named in the error log with its
// reason, the user is told once, and each synchronisation tries it again.
TEST_F(SyncTest, AReportTheClientCannotReadCostsNoneOfTheOthers)
{
    QList<ServerEdit> edits;
    for (const auto& u : kUnreadable)
        edits.append({u.number, QString::fromLatin1(u.starts), u.line});
    editOnServer(edits);

    // The first synchronisation, into an empty cache.
    EXPECT_EQ(errorOf([&] { sync(); }), 0);
    EXPECT_EQ(localCount(), 250 - int(std::size(kUnreadable)));
    const auto checkChecksums = [&] {
        // Each report left out keeps its group apart from the server's, by itself alone.
        const QString local = localChecksums();
        const QString remote = serverChecksums();
        for (qint32 n = 1; n <= 250; ++n)
            EXPECT_EQ(local.mid((n - 1) * 4, 4) != remote.mid((n - 1) * 4, 4), isUnreadable(n)) << n;
    };
    checkChecksums();
    EXPECT_EQ(ClientSubs::GetProblemReport(18, *project)->Number, 18);
    EXPECT_EQ(leftOutTold(), QStringList{leftOutText(QStringLiteral("17, 42, 120, 230"))});
    const QString log = errorLog();
    for (const auto& u : kUnreadable) {
        const QString named = QStringLiteral("QxNumber=%1\r\n").arg(u.number);
        ASSERT_EQ(log.count(named), 1) << u.number;
        // Its entry: the description up to the number, then the source.
        const qsizetype at = log.indexOf(named);
        const qsizetype from = log.lastIndexOf(QStringLiteral("\r\n\r\n"), at) + 4;
        const qsizetype to = log.indexOf(QStringLiteral("\r\n\r\n"), at + named.size());
        const QString entry = log.mid(from, to - from);
        EXPECT_TRUE(entry.contains(QLatin1String(u.reason))) << entry.toStdString();
        EXPECT_TRUE(entry.contains(QLatin1String("\r\n\r\nManageCache:UpdateProblemSet "))) << entry.toStdString();
    }

    // The next one tries them again, in one batch and once each; the user
    // has been told already.
    requests();
    prompt->asked.clear();
    EXPECT_EQ(errorOf([&] { sync(); }), 0);
    EXPECT_EQ(requests(), (QStringList{"GetLastQxNumber", "GetChecksums", "GetChecksums", "GetChecksums", "GetChecksums",
                                       "GetProblemReportsXml"}));
    EXPECT_EQ(errorLog().count(QStringLiteral("QxNumber=17\r\n")), 2);
    EXPECT_TRUE(leftOutTold().isEmpty());
    EXPECT_EQ(localCount(), 250 - int(std::size(kUnreadable)));
    checkChecksums();

    // A later synchronisation: a report the cache holds turns unreadable on
    // the server, beside a change of its group that is brought as ever. The
    // cached copy stays.
    const QString fiveBefore = ClientSubs::GetProblemReport(5, *project)->Title;
    editOnServer({{5, QStringLiteral("<CustomField name=\"DueDate\""),
                   "<CustomField name=\"DueDate\" type=\"Date\">" + kNoDate + "</CustomField>"}});
    auto six = ClientSubs::GetProblemReport(6, *project);
    six->Title = QStringLiteral("Changed beside it");
    saveOnServer(*six, QStringLiteral("DEMO\\6.qxx"), 9);
    EXPECT_EQ(errorOf([&] { sync(); }), 0);
    EXPECT_EQ(ClientSubs::GetProblemReport(5, *project)->Title, fiveBefore);
    EXPECT_EQ(ClientSubs::GetProblemReport(6, *project)->Title, u"Changed beside it");
    EXPECT_EQ(leftOutTold(), QStringList{leftOutText(QStringLiteral("5"))}) << "only the new one is told of";
    EXPECT_NE(localChecksums().mid(16, 4), serverChecksums().mid(16, 4));

    // Readable again, it is brought; left out later once more, it is told of again.
    auto five = ClientSubs::GetProblemReport(5, *project);
    five->Title = QStringLiteral("Readable again");
    saveOnServer(*five, QStringLiteral("DEMO\\5.qxx"), 9);
    prompt->asked.clear();
    sync();
    EXPECT_EQ(ClientSubs::GetProblemReport(5, *project)->Title, u"Readable again");
    EXPECT_TRUE(leftOutTold().isEmpty());
    editOnServer({{5, QStringLiteral("<OriginationDate>"), "<OriginationDate>" + kNoDate + "</OriginationDate>"}});
    sync();
    EXPECT_EQ(leftOutTold(), QStringList{leftOutText(QStringLiteral("5"))});
}

// Reports whose blocks this client cannot read and that name no number it
// can read (lines ended by CR LF) are told by the numbers asked, in runs;
// once readable, they are brought.
TEST_F(SyncTest, TheNoticeNamesTheReportsAskedFor)
{
    replaceInReports(QStringLiteral("\r"), QStringLiteral("\r\n"));
    EXPECT_EQ(errorOf([&] { sync(); }), 0);
    EXPECT_EQ(localCount(), 0);
    EXPECT_EQ(leftOutTold(), QStringList{leftOutText(QStringLiteral("1-250"))});
    const QString log = errorLog();
    EXPECT_FALSE(log.contains(QLatin1String("QxNumber=0\r\n")));
    EXPECT_EQ(log.count(QLatin1String("QxNumber=250\r\n")), 1);

    // Unread and asked again, they are not told again.
    prompt->asked.clear();
    sync();
    EXPECT_TRUE(leftOutTold().isEmpty());

    server->clearFaults();
    sync();
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(localChecksums(), serverChecksums());
    EXPECT_TRUE(leftOutTold().isEmpty());
}

// A report fetched on its own must be the one asked: another report's block
// is an error, and so is the report twice.
TEST_F(SyncTest, AReportFetchedOnItsOwnIsTheOneAsked)
{
    struct Case {
        const char* name;
        const char* text;
        const char* with;
        const char* says;
    } cases[] = {
        {"another report", "<Number>5</Number>", "<Number>7</Number>",
         "The server answered the request for problem report 5 with problem report 7."},
        {"the report twice", "</ProblemReport>\r",
         "</ProblemReport>\r<ProblemReport>\r<Number>5</Number>\r<Title>Not this one</Title>\r</ProblemReport>\r",
         "The server's reply holds problem report 5 more than once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceInReports(QString::fromLatin1(c.text), QString::fromLatin1(c.with));
        const VanError e = raisedBy([&] { Interface::GetProblemReportFromServer(5, *project); });
        server->clearFaults();
        EXPECT_EQ(e.Number, ProgramErrorNumbers::ProblemReports);
        EXPECT_TRUE(e.Source.startsWith(QLatin1String("Interface:GetProblemReportFromServer "))) << e.Source.toStdString();
        EXPECT_TRUE(e.Description.endsWith(QLatin1String(c.says))) << e.Description.toStdString();
    }
    EXPECT_EQ(Interface::GetProblemReportFromServer(5, *project)->Number, 5);
}

// A report fetched on its own, as a window opening it does: its own error,
// which costs no other report; custom values come as the server holds them.
TEST_F(SyncTest, AReportFetchedOnItsOwnGivesItsOwnError)
{
    QList<ServerEdit> edits;
    for (const auto& u : kUnreadable)
        edits.append({u.number, QString::fromLatin1(u.starts), u.line});
    editOnServer(edits);
    const VanError e = raisedBy([&] { Interface::GetProblemReportFromServer(42, *project); });
    EXPECT_EQ(e.Number, VbErr::TypeMismatch);
    EXPECT_TRUE(e.Source.startsWith(QLatin1String("Interface:GetProblemReportFromServer ManageCache:GetAskedReports ManageCache:GetProblemReports QXFILE:ImportXml ")))
        << e.Source.toStdString();
    EXPECT_TRUE(e.Description.endsWith(QLatin1String("\r\nFieldname=OriginationDate"))) << e.Description.toStdString();
    EXPECT_EQ(Interface::GetProblemReportFromServer(43, *project)->Number, 43);
    const auto due = Interface::GetProblemReportFromServer(17, *project);
    EXPECT_EQ(due->Fields.Item(QStringLiteral("DueDate"))->Value, kNoDate);
    EXPECT_EQ(Interface::GetProblemReportFromServer(230, *project)->Fields.Item(QStringLiteral("Effort"))->Value, u"1e999");
}

// ---- opening the database for a window --------------------------------------------

TEST_F(SyncTest, OpeningTheDatabaseForAWindow)
{
    EXPECT_TRUE(ClientSubs::IsClientServer());
    clsProjectDB db;
    EXPECT_TRUE(QXBASE::OpenProjectDb(db, *project, dbReadShared));
    EXPECT_TRUE(db.IsOpen());
    db.CloseDb();
    EXPECT_TRUE(prompt->errors.isEmpty());

    // A database that cannot be opened: the error is shown, the start-up
    // project forgotten, and the window told to close.
    Settings().gstrProjectSubdir = QStringLiteral("DEMO");
    QFile::remove(project->MdbPathname());
    EXPECT_FALSE(QXBASE::OpenProjectDb(db, *project, dbReadShared));
    ASSERT_EQ(prompt->errors.size(), 1);
    EXPECT_TRUE(prompt->errors[0].source.startsWith(QLatin1String("QXBASE:OpenProjectDb ProjectDB:OpenDb ")));
    EXPECT_TRUE(prompt->errors[0].description.endsWith(QLatin1String("\r\nDatabase Provider=Microsoft.Jet.OLEDB.4.0")));
    EXPECT_EQ(prompt->errors[0].title, Local::ResolveLocString(7702));
    EXPECT_TRUE(Settings().gstrProjectSubdir.isEmpty());
    QFile ini(program.filePath(QStringLiteral("VANTERM.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("project=\r\n"));
}

TEST_F(SyncTest, GetProblemReportReadsOneReportOrFails)
{
    sync();
    EXPECT_EQ(ClientSubs::GetProblemReport(250, *project)->Number, 250);
    for (qint32 n : {0, -1, 251}) {
        QString source;
        EXPECT_NE(errorOf([&] { ClientSubs::GetProblemReport(n, *project); }, &source), 0) << n;
        EXPECT_TRUE(source.startsWith(QLatin1String("ClientSubs:GetProblemReport ProjectDB:GetQxData "))) << source.toStdString();
    }
    // Its own shared connection reads beside a synchronisation's.
    clsProjectDB syncing;
    syncing.OpenDb(project->MdbPathname(), dbReadWriteExclusive);
    EXPECT_EQ(ClientSubs::GetProblemReport(1, *project)->Number, 1);
    syncing.CloseDb();
}

// ---- the timed update -------------------------------------------------------------

namespace {
// The position of the first request that begins with the text; -1 when none.
qsizetype firstOf(const QStringList& requests, const QString& start)
{
    for (qsizetype i = 0; i < requests.size(); ++i)
        if (requests[i].startsWith(start, Qt::CaseInsensitive))
            return i;
    return -1;
}
} // namespace

TEST_F(SyncTest, TimedUpdateOfTheActiveProblemList)
{
    Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
    RunState().gstrConnectionState = ConnectionStates::Disconnected;
    list->file.enabled = list->toolbar.enabled = false;
    requests();
    ManageCache::DoTimedUpdateOfMdbFiles();
    const QStringList seen = requests(true);
    const qsizetype key = firstOf(seen, QStringLiteral("GetFileDate vantrel.key"));
    const qsizetype cfg = firstOf(seen, QStringLiteral("GetFileDate DEMO\\DEMO.cfg"));
    const qsizetype privileges = firstOf(seen, QStringLiteral("GetFileSize DEMO\\UserPrivileges.key"));
    const qsizetype last = firstOf(seen, QStringLiteral("GetLastQxNumber"));
    EXPECT_TRUE(key >= 0 && key < cfg && cfg < privileges && privileges < last) << seen.join(u'|').toStdString();
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(list->queried.size(), 1);
    EXPECT_TRUE(list->file.enabled && list->toolbar.enabled);
    EXPECT_EQ(RunState().gstrConnectionState, ConnectionStates::Connected);
    EXPECT_FALSE(InetComm::InetInUse());
}

TEST_F(SyncTest, TimedUpdateOfAReportWindowRefreshesNoPrivilegesAndRunsNoQuery)
{
    SyncReport reportWindow(project);
    FORMS().gcolForms.Add(&reportWindow, QStringLiteral("Tag2"));
    list->active = false;
    reportWindow.active = true;
    Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
    requests();
    ManageCache::DoTimedUpdateOfMdbFiles();
    const QStringList seen = requests(true);
    EXPECT_GE(firstOf(seen, QStringLiteral("GetFileDate DEMO\\DEMO.cfg")), 0);
    EXPECT_EQ(firstOf(seen, QStringLiteral("GetFileSize DEMO\\UserPrivileges.key")), -1);
    EXPECT_EQ(localCount(), 250);
    EXPECT_EQ(list->queried.size(), 0);
}

TEST_F(SyncTest, TimedUpdateOfEveryOpenProject)
{
    SyncList second(project);
    SyncList third(project);
    FORMS().gcolForms.Add(&second, QStringLiteral("Tag2"));
    FORMS().gcolForms.Add(&third, QStringLiteral("Tag3"));
    list->active = false;
    second.active = true;
    Settings().gstrUpdateOption = QStringLiteral("OpenProjects");
    requests();
    ManageCache::DoTimedUpdateOfMdbFiles();
    const QStringList seen = requests(true);
    EXPECT_EQ(seen.count(QStringLiteral("GetFileDate DEMO\\DEMO.cfg")), 3);
    EXPECT_EQ(seen.count(QStringLiteral("GetLastQxNumber")), 3);
    EXPECT_EQ(firstOf(seen, QStringLiteral("GetFileSize DEMO\\UserPrivileges.key")), -1);
    EXPECT_EQ(list->queried.size() + second.queried.size() * 10 + third.queried.size() * 100, 10) << "only the active list is queried";
}

TEST_F(SyncTest, TimedUpdateWaitsForABusyTransport)
{
    Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
    InetComm::ReserveInet();
    requests();
    ManageCache::DoTimedUpdateOfMdbFiles();
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(InetComm::InetInUse()) << "the other operation keeps its reservation";
    InetComm::ReleaseInet();
}

TEST_F(SyncTest, TimedUpdateWithoutAReplyDisconnectsOnce)
{
    Settings().gstrUpdateOption = QStringLiteral("ActiveProject");
    server->injectFault(QStringLiteral("function=GetFileDate&kind=empty"));
    ManageCache::DoTimedUpdateOfMdbFiles();
    ManageCache::DoTimedUpdateOfMdbFiles();
    EXPECT_EQ(RunState().gstrConnectionState, ConnectionStates::Disconnected);
    int notices = 0;
    for (const auto& a : prompt->asked)
        notices += a.text == Local::ResolveLocString(10004) ? 1 : 0;
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(InetComm::InetInUse());
    server->clearFaults();
    ManageCache::DoTimedUpdateOfMdbFiles();
    EXPECT_EQ(RunState().gstrConnectionState, ConnectionStates::Connected);
}
