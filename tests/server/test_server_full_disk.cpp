// The stand-in server on a disk that fills up (its file size limit lowered
// while it runs): a write that fails keeps the old file and is answered as an
// error, a commit that fails leaves the server serving what its disk holds,
// and a change that was stored is answered as stored.

#include "tests/support/FileSizeLimit.h"
#include "tests/support/PrintQt.h"
#include "tests/support/ServerProcess.h"

#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Params = ServerProcess::Params;

class ServerFullDisk : public ::testing::Test {
protected:
    static ServerProcess::Options options()
    {
        ServerProcess::Options o;
        o.projects = 2;
        o.reports = 30;
        o.seed = 7;
        return o;
    }
    ServerFullDisk() : server(options()) {}
    void SetUp() override
    {
        // The server inherits the ignored signal and so lives through a
        // write past its limit.
        FileSizeLimit::IgnoreSignal();
        server.start();
    }
    void TearDown() override { limit(RLIM_INFINITY); }

    void limit(rlim_t bytes)
    {
        if (server.running()) {
            ASSERT_TRUE(FileSizeLimit::Apply(pid_t(server.pid()), bytes));
        }
    }

    QString text(const QString& function, const Params& params = {}) { return server.get(function, params).text(); }
    QString put(const QString& name, const QByteArray& content, bool append = false)
    {
        return server
            .post(append ? QStringLiteral("AppendToFile") : QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}},
                  "A" + content)
            .text();
    }
    QByteArray bytes(const QString& name) const
    {
        QFile f(server.dataPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList filesBeside(const QString& name) const
    {
        return QFileInfo(server.dataPath(name)).dir().entryList(QDir::Files | QDir::Hidden);
    }

    // What a client sees of a project: the last number, every checksum and
    // the reports' list.
    QString seen(const QString& project)
    {
        QString list;
        for (int n = 1; n <= 40; ++n)
            list += QString::number(n) + u';';
        return text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), project}}) + u'|'
               + text(QStringLiteral("GetChecksums"), {{QStringLiteral("project"), project},
                                                       {QStringLiteral("firstqx"), QStringLiteral("1")},
                                                       {QStringLiteral("groupsize"), QStringLiteral("1")},
                                                       {QStringLiteral("groups"), QStringLiteral("40")}})
               + u'|'
               + text(QStringLiteral("GetProblemReportsXml"),
                      {{QStringLiteral("ProjectSubdir"), project}, {QStringLiteral("ProblemList"), list}});
    }
    std::shared_ptr<clsProblemReport> fetch(const QString& project, qint32 number)
    {
        const auto list = QXFILE::ImportReportList(
            text(QStringLiteral("GetProblemReportsXml"),
                 {{QStringLiteral("ProjectSubdir"), project}, {QStringLiteral("ProblemList"), QString::number(number)}}));
        return list.size() == 1 ? list.front() : nullptr;
    }
    QString lock(const QString& name, const QString& user)
    {
        return text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), name}, {QStringLiteral("user"), user}});
    }
    // Writes and uploads a report the way the report window does.
    void upload(const QString& project, const QString& baseName, clsProblemReport& report)
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath(QStringLiteral("up.qxx"));
        QXFILE::WriteQxFileXML(path, report);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_EQ(put(project + u'\\' + baseName + QStringLiteral(".qxx"), f.readAll()), QStringLiteral("success"));
    }
    QString save(const QString& project, const QString& baseName, const QString& user, int transaction)
    {
        return text(QStringLiteral("SaveProblemReport"),
                    {{QStringLiteral("filename"), project + u'\\' + baseName + QStringLiteral(".qxx")},
                     {QStringLiteral("user"), user},
                     {QStringLiteral("transaction"), QString::number(transaction)}});
    }
    QString deleteReport(const QString& project, qint32 number)
    {
        return text(QStringLiteral("DeleteProblemReport"),
                    {{QStringLiteral("ProjectSubdir"), project}, {QStringLiteral("QxNumber"), QString::number(number)}});
    }
    QString copy(const QList<qint32>& numbers)
    {
        QByteArray list;
        for (qint32 n : numbers)
            list += QByteArray::number(n) + "\r\n";
        EXPECT_EQ(put(QStringLiteral("DEMO\\CopyList.txt"), list), QStringLiteral("success"));
        return text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                     {QStringLiteral("destination"), QStringLiteral("PROJ2")},
                                                     {QStringLiteral("CopyMessage"), QStringLiteral("Copied")},
                                                     {QStringLiteral("User"), QStringLiteral("admin")}});
    }
    static std::shared_ptr<clsProblemReport> newReport(const QString& title)
    {
        auto r = std::make_shared<clsProblemReport>();
        r->Title = title;
        r->Priority = 2;
        r->Status = 1;
        r->Originator = QStringLiteral("carol");
        r->Details = QStringLiteral("Found on a full disk.\r\n");
        return r;
    }
    // The first report of DEMO with attachment files.
    qint32 reportWithAttachments()
    {
        for (qint32 n = 1; n <= 30; ++n)
            if (auto r = fetch(QStringLiteral("DEMO"), n); r && r->Attachments.Count() > 0
                && QFileInfo(server.dataPath(QStringLiteral("DEMO\\Attachments\\%1").arg(n))).isDir())
                return n;
        ADD_FAILURE() << "no report with attachments";
        return 1;
    }

    ServerProcess server;
};

TEST_F(ServerFullDisk, AFailedWriteKeepsTheOldFileAndIsNoSuccess)
{
    const Params admin{{QStringLiteral("User"), QStringLiteral("admin")}};
    // The users are read from a private copy of their file, which can't be
    // written either: an error, not a list without them, and not kept.
    limit(1000);
    const QString users = text(QStringLiteral("GetProjectAccessList"), admin);
    limit(RLIM_INFINITY);
    EXPECT_TRUE(users.startsWith(QStringLiteral("Error 57"))) << users.toStdString();


    struct Case {
        const char* name;
        bool append;
        qsizetype more; // bytes added to the file
    };
    // Most new contents are small: buffered whole, they fail only when
    // flushed at the commit. Larger ones fail as they are written. Each
    // failure names the system's reason.
    for (const Case& c : {Case{"vantrel.key", false, 3000}, Case{"reports.cfg", false, 3000},
                          Case{"DEMO\\DEMO.cfg", false, 3000}, Case{"setup.txt", true, 3000},
                          Case{"setup.txt", false, 100000}, Case{"setup.txt", true, 100000}}) {
        SCOPED_TRACE(std::string(c.name) + (c.append ? " appended " : " put ") + std::to_string(c.more));
        const QString name = QString::fromLatin1(c.name);
        const QByteArray old = bytes(name);
        const QStringList before = filesBeside(name);
        QByteArray content = old;
        content.append(c.more - old.size() % 1000, 'x');
        limit(c.append ? old.size() + 100 : 1000);
        const QString reply = put(name, content, c.append);
        limit(RLIM_INFINITY);
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Error"))) << reply.toStdString();
        EXPECT_TRUE(reply.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << reply.toStdString();
        EXPECT_EQ(bytes(name), old);
        EXPECT_EQ(filesBeside(name), before);
    }
    // The users and projects are still there.
    EXPECT_EQ(text(QStringLiteral("GetProjectAccessList"), admin), QStringLiteral("DEMO;PROJ2;"));
}

// A delete, a save and a new report whose commit fails: the server goes on
// serving what its disk holds, as it does after a restart.
TEST_F(ServerFullDisk, AFailedCommitLeavesTheServerAsItsDisk)
{
    const QString demo = QStringLiteral("DEMO");
    auto changed = fetch(demo, 12);
    ASSERT_TRUE(changed);
    changed->Details += QStringLiteral("\r\nNot stored.");
    ASSERT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("alice")), QStringLiteral("success"));
    upload(demo, QStringLiteral("12"), *changed);
    upload(demo, QStringLiteral("carol"), *newReport(QStringLiteral("Never stored")));
    // The users are known before the disk fills, so each change fails at its commit.
    ASSERT_EQ(text(QStringLiteral("GetProjectAccessList"), {{QStringLiteral("User"), QStringLiteral("admin")}}),
              QStringLiteral("DEMO;PROJ2;"));
    const QString before = seen(demo);

    limit(1000);
    EXPECT_TRUE(deleteReport(demo, 22).startsWith(QStringLiteral("Error 57")));
    EXPECT_TRUE(save(demo, QStringLiteral("12"), QStringLiteral("alice"), 10).startsWith(QStringLiteral("Error 57")));
    EXPECT_TRUE(save(demo, QStringLiteral("carol"), QStringLiteral("carol"), 1).startsWith(QStringLiteral("Error 57")));
    const QString after = seen(demo);
    limit(RLIM_INFINITY);

    EXPECT_EQ(after, before);
    server.restart();
    EXPECT_EQ(seen(demo), after);
    // The next new report takes the next free number.
    upload(demo, QStringLiteral("carol"), *newReport(QStringLiteral("Stored")));
    EXPECT_TRUE(save(demo, QStringLiteral("carol"), QStringLiteral("carol"), 1).contains(QStringLiteral(";31;1;")));
}

// The locks' file can no longer grow while the reports' can: a save and a
// delete are stored, and answered as stored, though their locks stay held.
TEST_F(ServerFullDisk, AStoredChangeIsAnsweredAsStoredThoughItsLockStays)
{
    const QString demo = QStringLiteral("DEMO");
    // The locks' journal grows past the limit set below; the reports' is
    // still empty.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(lock(QStringLiteral("DEMO\\grow%1").arg(i), QStringLiteral("bob")), QStringLiteral("success"));
        text(QStringLiteral("UnlockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\grow%1").arg(i)}});
    }
    ASSERT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("alice")), QStringLiteral("success"));
    ASSERT_EQ(lock(QStringLiteral("DEMO\\22"), QStringLiteral("alice")), QStringLiteral("success"));
    auto changed = fetch(demo, 12);
    ASSERT_TRUE(changed);
    changed->Details += QStringLiteral("\r\nStored.");
    upload(demo, QStringLiteral("12"), *changed);
    ASSERT_GT(QFileInfo(server.dataPath(QStringLiteral("vantrel-server.locks-wal"))).size(), 150000);

    limit(100000);
    const QString reply = save(demo, QStringLiteral("12"), QStringLiteral("alice"), 10);
    EXPECT_TRUE(reply.contains(QStringLiteral(";12;10;"))) << reply.toStdString();
    // Sent again, its answer lost: the same answer.
    upload(demo, QStringLiteral("12"), *changed);
    EXPECT_EQ(save(demo, QStringLiteral("12"), QStringLiteral("alice"), 10), reply);
    EXPECT_EQ(deleteReport(demo, 22), QStringLiteral("success"));
    limit(RLIM_INFINITY);

    server.restart();
    const auto stored = fetch(demo, 12);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Details.endsWith(QStringLiteral("Stored.")));
    EXPECT_FALSE(fetch(demo, 22));
    // The locks that could not be given back are still alice's.
    EXPECT_EQ(lock(QStringLiteral("DEMO\\12"), QStringLiteral("alice")), QStringLiteral("success"));
    EXPECT_TRUE(lock(QStringLiteral("DEMO\\12"), QStringLiteral("bob")).startsWith(QStringLiteral("Locked by alice")));
}

// A new project whose files can't all be made: nothing of it stays, what
// was there before stays, and once there is room the same request makes it.
TEST_F(ServerFullDisk, ANewProjectIsMadeWholeOrNotAtAll)
{
    const QByteArray cfg = bytes(QStringLiteral("DEMO\\DEMO.cfg"));
    // Room for the configuration, not for the report store's index of its
    // journal (32 KB).
    const rlim_t roomForTheConfiguration = rlim_t(std::max<qsizetype>(cfg.size(), 16 * 1024));
    ASSERT_LT(roomForTheConfiguration, rlim_t(32 * 1024));
    // The configuration is written last: one larger than the store's files
    // (long templates) can fail after the store was made.
    QByteArray large = bytes(QStringLiteral("PROJ2\\PROJ2.cfg"));
    while (large.size() < 256 * 1024)
        large += "tem_new=" + QByteArray(100, 'x') + "\r\n";
    ASSERT_EQ(put(QStringLiteral("PROJ2\\PROJ2.cfg"), large), QStringLiteral("success"));
    struct Case {
        const char* what;
        const char* project;
        const char* source;
        rlim_t limit;
        bool folderThere; // with a file of its own
    };
    const Case cases[] = {
        {"the configuration can't be written", "NP5", "PROJ2", rlim_t(128 * 1024), false},
        {"the report store can't be made", "NP6", "DEMO", roomForTheConfiguration, false},
        {"the report store can't be made in a folder that was there", "NP7", "DEMO", roomForTheConfiguration, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString project = QString::fromLatin1(c.project);
        const QString source = QString::fromLatin1(c.source);
        const QString folder = server.dataPath(project);
        if (c.folderThere) {
            ASSERT_EQ(put(project + QStringLiteral("\\notes.txt"), "kept"), QStringLiteral("success"));
        }
        const Params request{{QStringLiteral("SourceProject"), source}, {QStringLiteral("NewProject"), project}};
        limit(c.limit);
        const QString failed = text(QStringLiteral("NewProject"), request);
        limit(RLIM_INFINITY);
        EXPECT_TRUE(failed.startsWith(QStringLiteral("Error"))) << failed.toStdString();
        if (source == QLatin1String("PROJ2")) {
            EXPECT_TRUE(failed.contains(project + QStringLiteral(".cfg"))) << failed.toStdString();
        }
        if (c.folderThere) {
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("notes.txt")});
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }

        EXPECT_EQ(text(QStringLiteral("NewProject"), request), QStringLiteral("success"));
        EXPECT_EQ(bytes(project + u'\\' + project + QStringLiteral(".cfg")),
                  bytes(source + u'\\' + source + QStringLiteral(".cfg")));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Attachments")).isDir());
        EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), {{QStringLiteral("project"), project}}), QStringLiteral("0"));
    }
}

// A report store that can't be opened, asked for again and again: each
// failure closes what it opened.
TEST_F(ServerFullDisk, AStoreThatCannotBeOpenedLeavesNoHandleOpen)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(server.pid());
    auto handles = [&] { return QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(); };
    const Params proj2{{QStringLiteral("project"), QStringLiteral("PROJ2")}};
    limit(1000);
    const QString first = text(QStringLiteral("GetLastQxNumber"), proj2);
    const qsizetype before = handles();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(text(QStringLiteral("GetLastQxNumber"), proj2).startsWith(QStringLiteral("Error 57"))) << i;
    const qsizetype after = handles();
    limit(RLIM_INFINITY);
    EXPECT_TRUE(first.startsWith(QStringLiteral("Error 57"))) << first.toStdString();
    EXPECT_EQ(after, before);
    // Once there is room the store opens as ever.
    EXPECT_EQ(text(QStringLiteral("GetLastQxNumber"), proj2), QStringLiteral("30"));
}

// A copy is stored whole, attachment files and reports, and only then
// answered "success"; one that fails leaves the target as it was.
TEST_F(ServerFullDisk, ACopyIsStoredWholeOrAnsweredAsAnError)
{
    const qint32 source = reportWithAttachments();
    const QString proj2 = QStringLiteral("PROJ2");
    const QString target = server.dataPath(QStringLiteral("PROJ2\\Attachments\\31"));
    const QString before = seen(proj2);

    struct Case {
        const char* name;
        std::function<void()> fault;
        std::function<void()> undo;
    };
    // The last file fails, after the others were copied.
    const QStringList files =
        QDir(server.dataPath(QStringLiteral("DEMO\\Attachments\\%1").arg(source))).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QString lastFile = files.last();
    const QString attachments = server.dataPath(QStringLiteral("PROJ2\\Attachments"));
    const Case cases[] = {
        {"an attachment file can't be made", [&] { QDir().mkpath(target + u'/' + lastFile); },
         [&] { QDir(target).removeRecursively(); }},
        {"the attachment folder can't be made",
         [&] {
             QDir().rename(attachments, attachments + QStringLiteral(".away"));
             QFile f(attachments);
             f.open(QIODevice::WriteOnly);
         },
         [&] {
             QFile::remove(attachments);
             QDir().rename(attachments + QStringLiteral(".away"), attachments);
         }},
        {"the commit fails", [&] { limit(4000); }, [&] { limit(RLIM_INFINITY); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        const QString reply = copy({source});
        const QString after = seen(proj2);
        const bool folderLeft = QFileInfo(target).isDir() && !QDir(target).isEmpty(QDir::Files);
        c.undo();
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Error"))) << reply.toStdString();
        EXPECT_EQ(after, before);
        EXPECT_FALSE(folderLeft);
        EXPECT_FALSE(QFileInfo::exists(target));
    }

    // Nothing in the way: the report and its files.
    EXPECT_EQ(copy({source}), QStringLiteral("success"));
    const auto copied = fetch(proj2, 31);
    ASSERT_TRUE(copied);
    for (const auto& a : copied->Attachments)
        EXPECT_TRUE(QFileInfo::exists(target + u'/' + a->Filename())) << a->Filename();
}

} // namespace
