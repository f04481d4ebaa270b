// The program run by an ordinary account, as a user of the computer runs it: a
// user with a group of its own shares a folder with a colleague the usual
// way, through its access list (setfacl -m and -d), and starts Vanterm from
// a folder in it, where the colleague has put a report program of his own.
// Start-up refuses the folder, names it, and runs nothing from it; the same
// folder with a list that names only the user starts, and its report
// program runs. Accounts are made for the test and removed after it; only
// root can make them, as CI runs the tests.
#include "tests/support/AccessLists.h"
#include "tests/support/Account.h"
#include "tests/support/ProgramForAccount.h"
#include "tests/support/RamFs.h"
#include "tests/support/ReadOnlyBind.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Texts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// nobody: the colleague, another account of the computer.
constexpr uid_t Colleague = 65534;

// A second group made on the number of a group that is there, listing a
// member, as groupadd -o -g makes it: its member has the first group's rights.
class SecondGroup {
public:
    SecondGroup(const QString& name, gid_t number, const QString& member) : m_name(name)
    {
        QProcess add;
        add.start(QStringLiteral("groupadd"), {QStringLiteral("--non-unique"), QStringLiteral("--gid"),
                                                QString::number(number), QStringLiteral("--users"), member, name});
        m_made = add.waitForFinished(30000) && add.exitCode() == 0;
    }
    ~SecondGroup()
    {
        if (!m_made)
            return;
        QProcess remove;
        // Forced: its number is the primary group of the account too.
        remove.start(QStringLiteral("groupdel"), {QStringLiteral("--force"), m_name});
        remove.waitForFinished(30000);
    }
    SecondGroup(const SecondGroup&) = delete;
    SecondGroup& operator=(const SecondGroup&) = delete;

    bool Made() const { return m_made; }

private:
    QString m_name;
    bool m_made = false;
};

class SharedStartFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can make the test's account";
        }
        victim = std::make_unique<Account>(QStringLiteral("vt%1").arg(::getpid()));
        ASSERT_TRUE(victim->Made());
        program = std::make_unique<ProgramForAccount>(victim->Uid(), victim->Gid());
        if (!program->Missing().isEmpty()) {
            GTEST_SKIP() << qPrintable(program->Missing());
        }
        if (!program->Reaches(QFileInfo(top.path()).path())) {
            GTEST_SKIP() << "the test's account cannot enter " << qPrintable(QFileInfo(top.path()).path())
                         << ", where the test's folders are made";
        }
        ServerProcess::Options o;
        o.reports = 5;
        server = std::make_unique<ServerProcess>(o);
        server->start();
        // The account reaches its home through root's folders that only root may change.
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        for (const QString& folder : {home(), team(), start()}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ownedBy(folder, victim->Uid());
        }
        writeSettings();
    }

    // The settings file of the user's, in the start folder.
    void writeSettings()
    {
        QFile ini(start() + QStringLiteral("/VANTERM.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("user=admin\r\nproject=DEMO\r\nvantrel_asp=%1\r\nlogin_required=no\r\nhttp=http://\r\n\r\n")
                      .arg(server->serverAddress())
                      .toLatin1());
        ini.close();
        ownedBy(ini.fileName(), victim->Uid());
    }

    QString home() const { return top.filePath(QStringLiteral("home")); }
    QString team() const { return home() + QStringLiteral("/team"); }
    QString start() const { return team() + QStringLiteral("/proj"); }
    QString ran() const { return home() + QStringLiteral("/ran"); }

    void ownedBy(const QString& path, uid_t owner)
    {
        const gid_t group = owner == victim->Uid() ? victim->Gid() : gid_t(owner);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
    }

    // The report program, put into the start folder by its owner: it leaves
    // the account it ran as, and its arguments, in a file of the user's.
    void plantReportProgram(uid_t owner)
    {
        const QString program = start() + QStringLiteral("/sheetcast");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$(id -u) args: $*\" > '" + QFile::encodeName(ran()) + "'\n");
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
        ownedBy(program, owner);
    }

    // The program run by the account from the start folder, the first report
    // of the Reports menu run once the list window is up, then File > Exit
    // (or the keys given).
    QStringList run(const QString& keys = QStringLiteral("item:mnuReportSaved1,item:mnuExit"))
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HOME"), home());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("VT_DRIVER_ACCEPT"), QStringLiteral("frmDisplayError"));
        e.insert(QStringLiteral("VT_DRIVER_KEYS"), keys);
        p.setProcessEnvironment(e);
        p.setWorkingDirectory(start());
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(victim->Uid()), QStringLiteral("--regid=%1").arg(victim->Gid()),
                 QStringLiteral("--init-groups"), program->Executable(), QStringLiteral("/u"),
                 QStringLiteral("admin"), QStringLiteral("/p"), QStringLiteral("DEMO")});
        EXPECT_TRUE(p.waitForFinished(180000)) << "the program did not end";
        if (p.state() != QProcess::NotRunning)
            p.kill();
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Start-up told that the start folder can be changed by others, naming
    // the folder at fault (the start folder, or the one above it), and
    // nothing of the colleague's ran.
    void expectRefused(const QStringList& lines, const QString& atFault)
    {
        const std::string shown = lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("accepted: frmDisplayError"))) << shown;
        const QString refusal = text(10200, {QStringLiteral("$Folder"), QDir::toNativeSeparators(atFault)});
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QStringLiteral("text: ")) && line.contains(refusal);
        })) << shown;
        EXPECT_FALSE(lines.contains(QStringLiteral("list shown"))) << shown;
        EXPECT_FALSE(QFileInfo::exists(ran()));
    }
    // The list came up and the user's own report program ran as the user.
    void expectStartedAndRan(const QStringList& lines)
    {
        const std::string shown = lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("list shown"))) << shown;
        EXPECT_FALSE(lines.contains(QStringLiteral("accepted: frmDisplayError"))) << shown;
        // Started on its own by the Reports menu: given a generous while to leave its mark.
        QDeadlineTimer bound(60000);
        while (!QFileInfo::exists(ran()) && !bound.hasExpired())
            QThread::msleep(50);
        QFile report(ran());
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        EXPECT_TRUE(report.readAll().startsWith(QByteArray::number(victim->Uid()) + " args: /i "));
    }

    QTemporaryDir top;
    std::unique_ptr<Account> victim;
    std::unique_ptr<ProgramForAccount> program;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(SharedStartFolder, AFolderSharedThroughItsAccessListIsRefused)
{
    const QString shared = QStringLiteral("u::rwx,u:%1:rwx,g::r-x,m::rwx,o::r-x").arg(Colleague);
    ASSERT_TRUE(AccessLists::Set(team(), shared));
    ASSERT_TRUE(AccessLists::Set(team(), shared, ACL_TYPE_DEFAULT));
    ASSERT_TRUE(AccessLists::Set(start(), shared));
    ASSERT_TRUE(AccessLists::Set(start(), shared, ACL_TYPE_DEFAULT));
    plantReportProgram(Colleague);

    expectRefused(run(), team());
}

// The folders the user's own group may write, as a per-user group's umask
// makes them: another account listed in a second group on that group's
// number may write them too, and the start folder is refused; without such
// a group it starts, the user's own report program run.
TEST_F(SharedStartFolder, AFolderWhoseGroupsNumberAnotherGroupSharesIsRefused)
{
    for (const QString& folder : {team(), start()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    {
        SecondGroup second(QStringLiteral("vs%1").arg(::getpid()), victim->Gid(), QStringLiteral("nobody"));
        ASSERT_TRUE(second.Made());
        plantReportProgram(Colleague);
        expectRefused(run(), team());
    }
    plantReportProgram(victim->Uid());
    expectStartedAndRan(run());
}

TEST_F(SharedStartFolder, AFolderWhoseListNamesOnlyTheUserStarts)
{
    const QString own = QStringLiteral("u::rwx,u:%1:rwx,g::r-x,m::rwx,o::r-x").arg(victim->Uid());
    ASSERT_TRUE(AccessLists::Set(team(), own));
    ASSERT_TRUE(AccessLists::Set(team(), own, ACL_TYPE_DEFAULT));
    ASSERT_TRUE(AccessLists::Set(start(), own));
    plantReportProgram(victim->Uid());

    expectStartedAndRan(run());
}

// A team's folder on a filesystem that keeps no access lists (a ramfs here;
// NFSv4 and some FUSE filesystems elsewhere), made the usual way: the team's
// group, setgid, the group allowed to write. A colleague in that group could
// put a report program there: the start folder is refused, whether it is
// the team's folder or a folder of the user's below it, and nothing of the
// colleague's runs.
TEST_F(SharedStartFolder, AFolderAGroupMayWriteWithoutAccessListsIsRefused)
{
    RamFs ram(team());
    if (!ram.Mounted())
        GTEST_SKIP() << ram.Why();
    // nogroup: the group of nobody, the colleague, and of other accounts.
    const gid_t teamGroup = 65534;
    struct Case {
        const char* name;
        uid_t teamOwner;
        mode_t teamMode;
        mode_t startMode;
        gid_t startGroup;
        bool aboveAtFault; // the refusal names the team's folder above, else the start folder
    } cases[] = {
        {"the start folder is the team's", 0, 0755, 02775, teamGroup, false},
        {"the folder above is the team's", 0, 02775, 0755, gid_t(-1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(start()).removeRecursively());
        QFile::remove(ran());
        ASSERT_TRUE(QDir().mkpath(start()));
        ASSERT_EQ(::chown(QFile::encodeName(team()).constData(), c.teamOwner, teamGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(team()).constData(), c.teamMode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(start()).constData(), victim->Uid(),
                          c.startGroup == gid_t(-1) ? victim->Gid() : c.startGroup),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(start()).constData(), c.startMode), 0);
        writeSettings();
        plantReportProgram(Colleague);
        expectRefused(run(), c.aboveAtFault ? team() : start());
    }
}

// The user's report program reached through links, Reports > the first
// report: through the user's own links, in folders of the user's own, it
// runs as the user; through a link in the colleague's folder it never runs,
// even while that link leads to the user's own program, since the colleague
// could point it at a script of his own between the check and the start.
// The refusal names the user's link.
TEST_F(SharedStartFolder, AReportProgramReachedThroughAColleaguesLinkNeverRuns)
{
    const QString mine = home() + QStringLiteral("/mine");
    const QString colleague = home() + QStringLiteral("/colleague");
    const QString program = mine + QStringLiteral("/report-program");
    const QString link = start() + QStringLiteral("/sheetcast");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(QDir().mkpath(colleague));
    ownedBy(mine, victim->Uid());
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(colleague).constData(), Colleague, Colleague), 0);
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$(id -u) args: $*\" > '" + QFile::encodeName(ran()) + "'\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    ownedBy(program, victim->Uid());
    const auto linkOf = [](const QString& target, const QString& at, uid_t owner, gid_t group) {
        QFile::remove(at);
        return QFile::link(target, at) && ::lchown(QFile::encodeName(at).constData(), owner, group) == 0;
    };
    ASSERT_TRUE(linkOf(QStringLiteral("report-program"), mine + QStringLiteral("/sc"), victim->Uid(), victim->Gid()));
    ASSERT_TRUE(linkOf(mine + QStringLiteral("/sc"), link, victim->Uid(), victim->Gid()));
    expectStartedAndRan(run());

    ASSERT_TRUE(QFile::remove(ran()));
    ASSERT_TRUE(linkOf(program, colleague + QStringLiteral("/sc"), Colleague, Colleague));
    ASSERT_TRUE(linkOf(colleague + QStringLiteral("/sc"), link, victim->Uid(), victim->Gid()));
    const QStringList lines = run();
    const std::string shown = lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("accepted: frmDisplayError"))) << shown;
    const QString refusal = text(10202, {QStringLiteral("$Link"), QDir::toNativeSeparators(link)});
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.startsWith(QStringLiteral("text: ")) && line.contains(refusal);
    })) << shown;
    EXPECT_TRUE(lines.contains(QStringLiteral("list shown"))) << shown;
    QThread::msleep(1000); // anything started is given a while to leave its mark
    EXPECT_FALSE(QFileInfo::exists(ran()));
}

// A team's folder (root's, setgid, the team's group allowed to write)
// mounted again where the user starts Vanterm, read-only there only: the
// team still writes the folder in its own place, and a member could swap
// the report program the user's settings run. The start folder is refused
// as the team's folder is, and nothing runs; a filesystem read-only as a
// whole that no other account can write beneath its mounts is another
// matter (AFolderAGroupMayWriteWithoutAccessListsIsRefused and the start-up
// tests).
TEST_F(SharedStartFolder, AReadOnlyMountOfATeamsFolderIsRefused)
{
    const QString source = home() + QStringLiteral("/tools");
    ASSERT_TRUE(QDir().mkpath(source));
    plantReportProgram(victim->Uid());
    for (const char* name : {"/VANTERM.INI", "/sheetcast"})
        ASSERT_TRUE(QFile::rename(start() + QLatin1String(name), source + QLatin1String(name)));
    // nogroup: the group of nobody, the colleague, and of other accounts.
    ASSERT_EQ(::chown(QFile::encodeName(source).constData(), 0, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 02775), 0);
    ReadOnlyBind mounted(source, start());
    if (!mounted.Mounted())
        GTEST_SKIP() << mounted.Why();
    expectRefused(run(), start());
}

// A saved query whose file is not read (the user's link to a file in the
// colleague's folder, which the colleague could change) keeps its line in
// its place, and stays the start-up query in the settings file after
// Connect and File > Exit, while this run starts with all problems listed.
TEST_F(SharedStartFolder, AQueryFileNotReadKeepsItsPlaceAndTheStartUpQuery)
{
    const QString colleague = home() + QStringLiteral("/colleague");
    const QString queries = start() + QStringLiteral("/Queries");
    ASSERT_TRUE(QDir().mkpath(queries));
    ASSERT_TRUE(QDir().mkpath(colleague));
    ownedBy(queries, victim->Uid());
    ASSERT_EQ(::chmod(QFile::encodeName(queries).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(colleague).constData(), Colleague, Colleague), 0);
    QByteArray lines = "startup_query=Crashes\r\n";
    for (const char* name : {"First", "Crashes", "Last"}) {
        const QString listed = queries + QStringLiteral("/%1.qxq").arg(QLatin1String(name));
        const QString file = QByteArray(name) == "Crashes" ? colleague + QStringLiteral("/Crashes.qxq") : listed;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name=" + QByteArray(name) + "\r\nview=" + text(4808).toUtf8() + "\r\ncondition=\r\n");
        f.close();
        ownedBy(file, victim->Uid());
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        if (file != listed) {
            ASSERT_TRUE(QFile::link(file, listed));
            ASSERT_EQ(::lchown(QFile::encodeName(listed).constData(), victim->Uid(), victim->Gid()), 0);
        }
        lines += "queryfile=" + QFile::encodeName(listed) + "\r\n";
    }
    QFile ini(start() + QStringLiteral("/VANTERM.INI"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(lines);
    ini.close();

    const QStringList said = run(QStringLiteral("item:mnuExit"));
    const std::string shown = said.join(u'\n').toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("list shown"))) << shown;
    const QString listed = QDir::toNativeSeparators(queries + "/Crashes.qxq");
    const QString refusal = text(10922, {QStringLiteral("$File"), listed, QStringLiteral("$Link"), listed});
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const QString& line) { return line.contains(refusal); }))
        << shown;
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray written = ini.readAll();
    EXPECT_TRUE(written.contains(lines)) << written.toStdString();
}

} // namespace
