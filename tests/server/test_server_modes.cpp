// The stand-in server's data folder holds projects limited to some users,
// their reports and the files attached to them: whatever the umask it was
// started with, what it makes there (report stores and their journals,
// files, folders, locks, uploads under their temporary names) and its log
// are its user's alone, and a data folder made by an earlier version is
// made so when it is served, the log saying so.

#include "tests/support/Account.h"
#include "tests/support/LoopImage.h"
#include "tests/support/ServerProcess.h"

#include "model/report/QXFILE.h"
#include "model/report/clsProblemReport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// The folder and the entries in it that let another account in: each as its
// name and mode. Links are left out: their own mode means nothing.
QStringList openToOthers(const QString& root)
{
    QStringList found;
    const auto look = [&](const QString& path) {
        const mode_t mode = modeOf(path);
        if (S_ISLNK(mode))
            return;
        const mode_t wanted = S_ISDIR(mode) ? 0700 : 0600;
        if ((mode & 07777) != wanted)
            found << QStringLiteral("%1 %2").arg(QDir(root).relativeFilePath(path)).arg(mode & 07777, 4, 8, QChar(u'0'));
    };
    look(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        look(it.next());
    return found;
}

// The umask most accounts have: what they make, every account may read.
class UsualUmask {
public:
    UsualUmask() : m_old(::umask(022)) {}
    ~UsualUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

class ServerModes : public ::testing::Test {
protected:
    ServerModes()
    {
        ServerProcess::Options o;
        o.projects = 2;
        o.reports = 20;
        o.serveArgs = {QStringLiteral("--log"), log()};
        server = std::make_unique<ServerProcess>(o);
    }

    QString log() const { return logs.filePath(QStringLiteral("server.log")); }
    QString text(const QString& function, const ServerProcess::Params& params)
    {
        const auto r = server->get(function, params);
        EXPECT_TRUE(r.delivered);
        return r.text();
    }
    QString put(const QString& name, const QByteArray& bytes, bool append = false)
    {
        return server->post(append ? QStringLiteral("AppendToFile") : QStringLiteral("PutFile"),
                            {{QStringLiteral("filename"), name}}, "A" + bytes)
            .text();
    }

    UsualUmask umask;
    QTemporaryDir logs;
    std::unique_ptr<ServerProcess> server;
};

// init and serve, and then every kind of request that makes something in
// the data folder: a lock, an attachment uploaded under its temporary name
// in a new folder and swapped in, a report's upload and its save, a new
// project, a copy of reports to another project, and a rewrite of a file
// that some other hand left readable to all.
TEST_F(ServerModes, NothingTheServerMakesIsLeftForOtherAccounts)
{
    server->start();
    const QString data = server->dataDir();
    EXPECT_EQ(openToOthers(data), QStringList()) << "after init and serve";

    EXPECT_EQ(text(QStringLiteral("LockDbFile"), {{QStringLiteral("filename"), QStringLiteral("DEMO\\7")},
                                                   {QStringLiteral("user"), QStringLiteral("alice")}}),
              QStringLiteral("success"));

    const QString temporary = QStringLiteral("DEMO\\Attachments\\30\\notes.txt;0a1b2c3d");
    EXPECT_EQ(put(temporary, "the user's notes, "), QStringLiteral("success"));
    EXPECT_EQ(put(temporary, "sent in two chunks", true), QStringLiteral("success"));
    EXPECT_EQ(openToOthers(data), QStringList()) << "with an upload under its temporary name";
    EXPECT_EQ(text(QStringLiteral("ReplaceFile"), {{QStringLiteral("source"), temporary},
                                                    {QStringLiteral("destination"), QStringLiteral("DEMO\\Attachments\\30\\notes.txt")}}),
              QStringLiteral("success"));

    clsProblemReport report;
    report.Title = QStringLiteral("Limited to two users");
    report.Priority = 1;
    report.Status = 1;
    report.Originator = QStringLiteral("alice");
    report.Details = QStringLiteral("Only alice and admin may read this.");
    QTemporaryDir tmp;
    const QString written = tmp.filePath(QStringLiteral("alice.qxx"));
    QXFILE::WriteQxFileXML(written, report);
    QFile upload(written);
    ASSERT_TRUE(upload.open(QIODevice::ReadOnly));
    EXPECT_EQ(put(QStringLiteral("PROJ2\\alice.qxx"), upload.readAll()), QStringLiteral("success"));
    EXPECT_EQ(openToOthers(data), QStringList()) << "with a report's upload";
    EXPECT_TRUE(text(QStringLiteral("SaveProblemReport"), {{QStringLiteral("filename"), QStringLiteral("PROJ2\\alice.qxx")},
                                                            {QStringLiteral("user"), QStringLiteral("alice")},
                                                            {QStringLiteral("transaction"), QStringLiteral("1")}})
                    .startsWith(u'#'));

    EXPECT_EQ(text(QStringLiteral("NewProject"), {{QStringLiteral("SourceProject"), QStringLiteral("DEMO")},
                                                   {QStringLiteral("NewProject"), QStringLiteral("NEW1")}}),
              QStringLiteral("success"));
    EXPECT_EQ(put(QStringLiteral("DEMO\\CopyList.txt"), "1\r\n2\r\n3\r\n4\r\n5\r\n"), QStringLiteral("success"));
    EXPECT_EQ(text(QStringLiteral("CopyProblems"), {{QStringLiteral("source"), QStringLiteral("DEMO")},
                                                     {QStringLiteral("destination"), QStringLiteral("PROJ2")},
                                                     {QStringLiteral("CopyMessage"), QStringLiteral("Copied")},
                                                     {QStringLiteral("User"), QStringLiteral("admin")}}),
              QStringLiteral("success"));

    const QString shared = server->dataPath(QStringLiteral("reports.cfg"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
    EXPECT_EQ(put(QStringLiteral("reports.cfg"), "Open problems by priority.rpt\r\n"), QStringLiteral("success"));

    EXPECT_EQ(openToOthers(data), QStringList()) << "after the requests";
    EXPECT_EQ(modeOf(log()) & 07777, 0600u);
    server->stop();
    EXPECT_EQ(openToOthers(data), QStringList()) << "after the server's end";
}

// A data folder an earlier version made left everything to every account's
// reading: served again, it is its user's alone, and the log tells how many
// files and folders were changed. A link in it is not followed: the file it
// leads to, outside the data folder, keeps its mode.
TEST_F(ServerModes, AnOlderDataFolderIsMadeTheUsersAloneWhenServed)
{
    server->start();
    server->stop();
    const QString data = server->dataDir();
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("elsewhere.txt"));
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(elsewhere, data + QStringLiteral("/DEMO/link.txt")));
    int opened = 0;
    QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList entries{data};
    while (it.hasNext())
        entries << it.next();
    for (const QString& path : entries) {
        const mode_t mode = modeOf(path);
        if (S_ISLNK(mode))
            continue;
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), S_ISDIR(mode) ? 0755 : 0644), 0);
        ++opened;
    }
    ASSERT_EQ(openToOthers(data).size(), opened);
    QFile::remove(log());

    server->start();
    EXPECT_EQ(openToOthers(data), QStringList());
    EXPECT_EQ(modeOf(elsewhere) & 07777, 0644u);
    QFile logged(log());
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logged.readAll().contains(
        QStringLiteral("%1 files and folders of the data folder %2 could be read by other users").arg(opened).arg(data).toUtf8()));
}

// "serve" run by hand on a data folder: its exit code and what it said on
// standard error; -1 when it was still running after the bound (it waited
// for something), and it is then ended.
std::pair<int, QString> serveOnce(const QString& data, const QStringList& more)
{
    QProcess p;
    p.start(ServerProcess::executable(), QStringList{QStringLiteral("serve"), data, QStringLiteral("--port"), QStringLiteral("0")} + more);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
        return {-1, QString()};
    }
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// The log may be named in a folder every account may write: a link there
// (to a file of the user's), a named pipe, a hard link to a file of the
// user's, or another account's file is refused at once, the message naming
// the log, and nothing is written through it. Another account's file can
// be made only by root, as CI runs the tests.
TEST_F(ServerModes, ALogThatIsNotAPlainFileOfItsOwnIsRefused)
{
    server->start();
    server->stop();
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString victim = logs.filePath(QStringLiteral("victim.txt"));
    const QString slog = shared.filePath(QStringLiteral("slog"));
    enum Kind { Link, Pipe, HardLink, Theirs };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"a link to the user's file", Link},
                 {"a named pipe", Pipe},
                 {"a hard link to the user's file", HardLink},
                 {"another account's file", Theirs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Theirs && ::geteuid() != 0)
            continue;
        QFile::remove(slog);
        {
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("mine");
        }
        const QByteArray local = QFile::encodeName(slog);
        switch (c.kind) {
        case Link:
            ASSERT_TRUE(QFile::link(victim, slog));
            break;
        case Pipe:
            ASSERT_EQ(::mkfifo(local.constData(), 0666), 0);
            break;
        case HardLink:
            ASSERT_EQ(::link(QFile::encodeName(victim).constData(), local.constData()), 0);
            break;
        case Theirs:
            ASSERT_TRUE(QFile::copy(victim, slog));
            ASSERT_EQ(::chown(local.constData(), 65534, 65534), 0);
            break;
        }
        const auto [code, said] = serveOnce(server->dataDir(), {QStringLiteral("--log"), slog});
        EXPECT_EQ(code, 2) << "-1: it waited";
        EXPECT_TRUE(said.contains(slog)) << said.toStdString();
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "mine");
    }
}

// A data folder the server cannot make its user's alone (another account's,
// or holding a file of another account's, which that account may change
// whatever its mode) is refused at "serve", the message naming it, and
// nothing in it is changed, the folder itself included. Only root can give
// another account's files.
TEST_F(ServerModes, ADataFolderThatCannotBeMadeTheUsersAloneIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the test's files to another account";
    server->start();
    server->stop();
    const QString data = server->dataDir();
    const QString file = server->dataPath(QStringLiteral("reports.cfg"));
    const struct {
        const char* name;
        QString owned;
    } cases[] = {{"the folder is another account's", data}, {"a file in it is another account's", file}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray local = QFile::encodeName(c.owned);
        ASSERT_EQ(::chown(local.constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(local.constData(), QFileInfo(c.owned).isDir() ? 0777 : 0666), 0);
        if (c.owned != data) {
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
        }
        const auto [code, said] = serveOnce(data, {});
        EXPECT_EQ(code, 2);
        EXPECT_TRUE(said.contains(data)) << said.toStdString();
        EXPECT_TRUE(said.contains(c.owned)) << said.toStdString();
        EXPECT_EQ(modeOf(c.owned) & 07777, QFileInfo(c.owned).isDir() ? 0777u : 0666u);
        if (c.owned != data) {
            EXPECT_EQ(modeOf(data) & 07777, 0755u);
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
        }
        ASSERT_EQ(::chown(local.constData(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(local.constData(), QFileInfo(c.owned).isDir() ? 0700 : 0600), 0);
    }
    server->start();
}

// A data folder whose parent another account may write could be moved
// aside and another put in its place while it is served (a team's setgid
// folder, one all may write): "serve" refuses it, the message naming it,
// as the client refuses such a folder of its own, and before it changes
// anything: what a member's umask left readable to the team stays so. The
// same folder under a parent of the serving account's own is served. A
// group with other members can be given only by root, as CI runs the tests.
TEST_F(ServerModes, ADataFolderUnderAParentOthersMayWriteIsRefused)
{
    QTemporaryDir top;
    const QString parent = top.filePath(QStringLiteral("team"));
    const QString data = parent + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(parent));
    QProcess init;
    init.start(ServerProcess::executable(),
               {QStringLiteral("init"), data, QStringLiteral("--reports"), QStringLiteral("2")});
    ASSERT_TRUE(init.waitForFinished(120000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    const struct {
        const char* name;
        mode_t mode;
        gid_t group; // -1: the user's own
    } cases[] = {
        {"a team's setgid parent, a group with other members may write", 02775, 65534},
        {"a parent all may write", 0777, gid_t(-1)},
    };
    const QString key = data + QStringLiteral("/vantrel.key");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.group != gid_t(-1) && ::geteuid() != 0)
            continue;
        ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), uid_t(-1), c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), c.mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
        const auto [code, said] = serveOnce(data, {});
        EXPECT_EQ(code, 2) << "-1: it served";
        EXPECT_TRUE(said.contains(data)) << said.toStdString();
        EXPECT_EQ(modeOf(data) & 07777, 0755u);
        EXPECT_EQ(modeOf(key) & 07777, 0644u);
    }
    ASSERT_EQ(::chown(QFile::encodeName(parent).constData(), uid_t(-1), ::getegid()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0755), 0);
    QProcess served;
    served.start(ServerProcess::executable(), {QStringLiteral("serve"), data, QStringLiteral("--port"), QStringLiteral("0")});
    QByteArray said;
    while (!said.contains("listening on") && served.waitForReadyRead(60000))
        said += served.readAllStandardOutput();
    EXPECT_TRUE(said.contains("listening on")) << served.readAllStandardError().toStdString();
    served.terminate();
    EXPECT_TRUE(served.waitForFinished(60000));
}

// A data folder on a filesystem whose image file another account can change
// is that account's to rewrite beneath the mount, whatever owners and modes
// it shows: "serve" refuses it, the message naming the image, and changes
// nothing there. The same folder on an image of the serving account's own
// is served. Only root may mount, as CI runs the tests.
TEST_F(ServerModes, ADataFolderOnAnImageAnotherAccountCanChangeIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount a filesystem image";
    const Account other(QStringLiteral("vtsv%1").arg(::getpid()));
    if (!other.Made())
        GTEST_SKIP() << "no throw-away account could be made (useradd)";
    QTemporaryDir top;
    const QString content = top.filePath(QStringLiteral("content"));
    QProcess init;
    init.start(ServerProcess::executable(), {QStringLiteral("init"), content + QStringLiteral("/data"),
                                             QStringLiteral("--reports"), QStringLiteral("2")});
    ASSERT_TRUE(init.waitForFinished(120000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(content).constData(), 0755), 0);
    for (const bool theirs : {true, false}) {
        SCOPED_TRACE(theirs ? "another account's image" : "the serving account's own image");
        const QString image = top.filePath(theirs ? QStringLiteral("theirs.ext4") : QStringLiteral("own.ext4"));
        const QString at = top.filePath(theirs ? QStringLiteral("theirs") : QStringLiteral("own"));
        const LoopImage mounted(content, image, at, theirs ? other.Uid() : ::geteuid(), 0644, false);
        if (!mounted.Mounted())
            GTEST_SKIP() << mounted.Why();
        const QString data = at + QStringLiteral("/data");
        const QString key = data + QStringLiteral("/vantrel.key");
        ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
        if (theirs) {
            const auto [code, said] = serveOnce(data, {});
            EXPECT_EQ(code, 2) << "-1: it served";
            EXPECT_TRUE(said.contains(QFileInfo(image).canonicalFilePath())) << said.toStdString();
            EXPECT_EQ(modeOf(key) & 07777, 0644u);
            continue;
        }
        QProcess served;
        served.start(ServerProcess::executable(),
                     {QStringLiteral("serve"), data, QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray said;
        while (!said.contains("listening on") && served.waitForReadyRead(60000))
            said += served.readAllStandardOutput();
        EXPECT_TRUE(said.contains("listening on")) << served.readAllStandardError().toStdString();
        served.terminate();
        EXPECT_TRUE(served.waitForFinished(60000));
    }
}

} // namespace
