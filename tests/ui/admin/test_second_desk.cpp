// One administrator at two desks: the server grants a lock to its holder
// again, so both desks open the same shared-file dialog at once. A save of
// one desk never undoes what the other desk saved, however the two meet.
#include "ListWindowFixture.h"

#include "tests/support/DelayedRequest.h"
#include "tests/support/ReplaceUpload.h"
#include "tests/support/Texts.h"

#include "core/gui/ListBox.h"
#include "output/frmAddReport.h"
#include "output/frmManageReports.h"
#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmManageUsers.h"
#include "ui/admin/frmSetupUser.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/rules/ConfigureProjectRules.h"

#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The same user's other computer, a process with a cache folder and a
// transport of its own: it opens its dialog and makes its change at once,
// and presses OK when told to.
class OtherDesk {
public:
    OtherDesk(const ServerProcess& server, const QStringList& command)
    {
        m_go = m_home.filePath(QStringLiteral("go"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VT_SECOND_DESK_EXE),
                        QStringList{"--server", server.serverAddress(), "--user", "admin", "--home", m_home.path(),
                                    "--go", m_go} +
                            command);
        readUntil([this] { return lines.contains(QStringLiteral("opened")); });
    }
    ~OtherDesk()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool opened() const { return lines.contains(QStringLiteral("opened")); }
    // Presses OK and waits until the other desk is done.
    void pressOk()
    {
        pressOkAndGoOn();
        waitUntilDone();
    }
    void pressOkAndGoOn()
    {
        QFile go(m_go);
        go.open(QIODevice::WriteOnly);
        go.close();
    }
    void waitUntilDone()
    {
        readUntil([this] { return m_process.state() == QProcess::NotRunning; });
    }
    bool saved() const { return lines.contains(QStringLiteral("saved\t1")); }

    QStringList lines;

private:
    // Events go on meanwhile, as in any wait of the client: a transport
    // kept from them would not see the server close its idle connections.
    void readUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(120000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!m_process.waitForReadyRead(10) && m_process.state() == QProcess::NotRunning)
                break;
            m_pending += m_process.readAllStandardOutput();
            for (qsizetype nl; (nl = m_pending.indexOf('\n')) >= 0;) {
                lines << QString::fromUtf8(m_pending.left(nl));
                m_pending.remove(0, nl + 1);
            }
        }
        m_pending += m_process.readAllStandardOutput();
        if (!m_pending.isEmpty())
            lines << QString::fromUtf8(m_pending).split(u'\n', Qt::SkipEmptyParts);
        m_pending.clear();
    }

    QTemporaryDir m_home;
    QString m_go;
    QProcess m_process;
    QByteArray m_pending;
};

class SecondDesk : public fixtures::ListWindowOnServer {
protected:
    QByteArray serverBytes(const QString& name) const
    {
        QFile f(server->dataPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray cachedBytes(const QString& name) const
    {
        QFile f(Paths::Resolve(Settings().gstrDatabaseHome, name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList serverUsers() const
    {
        QStringList names;
        const KeyState onServer = serverConfiguration();
        for (const auto& u : *onServer.gcolUsers)
            names << u->Name;
        return names;
    }
    QStringList serverProjectUsers(const QString& subdir) const
    {
        QStringList names;
        for (const auto& e : KEY::ReadPrivilegeFile(server->dataPath(subdir + "\\UserPrivileges.key")))
            names << e->Name;
        return names;
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& a : prompt->asked)
            texts << a.text;
        return texts;
    }
    static void clickRow(QTableView* grid, const QString& name)
    {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == name) {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(grid->model()->index(row, 0)).center());
                return;
            }
        ADD_FAILURE() << name.toStdString() << " is not listed";
    }
};

// Both desks open the dialog; this desk presses OK, and while its upload
// travels (the server holds it) the other desk's save lands. The swap would
// put this desk's copy over the other's change, and both would be told
// "saved": this desk is told the file changed meanwhile, its dialog stays
// open, and the server keeps the other desk's change.
TEST_F(SecondDesk, AReplaceOverTheOtherDesksChangeMadeDuringTheUploadIsRefused)
{
    putProjectUsers("DEMO", {"admin", "bob", "carol"});
    struct Case {
        const char* name;
        const char* menuItem;
        QString file;
        QStringList otherDesk;
        // Makes this desk's change in its dialog, runs beforeOk, presses OK
        // and tells whether the dialog stayed open; then closes it.
        std::function<void(const std::function<void()>& beforeOk, bool& stayed)> thisDesk;
        std::function<void()> expectOthersChange;
    } cases[] = {
        {"Manage Users", "mnuSetupUsers", "vantrel.key", {"users-add", "xb"},
         [&](const std::function<void()>& beforeOk, bool& stayed) {
             fixtures::whenShown<frmManageUsers>([&](frmManageUsers* d) {
                 fixtures::whenShown<frmSetupUser>([](frmSetupUser* user) {
                     user->txtUserName->setText(QStringLiteral("xa"));
                     user->cmdOk->click();
                 });
                 d->cmdAdd->click();
                 beforeOk();
                 d->cmdOk->click();
                 stayed = d->isVisible();
                 prompt->msgBoxAnswers = {Vb::vbYes};
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [&] {
             EXPECT_TRUE(serverUsers().contains("xb"));
             EXPECT_FALSE(serverUsers().contains("xa"));
             KeyState cached;
             KEY::ReadSystemConfiguration(Settings().gstrKeyFilePath, cached);
             EXPECT_FALSE(cached.gcolUsers->Exists("xa")) << "the cached copy is put back";
         }},
        {"Configure Current Project", "mnuConfigureCurrentProject", "DEMO\\DEMO.cfg", {"priority", "4", "PB-four"},
         [&](const std::function<void()>& beforeOk, bool& stayed) {
             fixtures::whenShown<frmConfigureProject>([&](frmConfigureProject* d) {
                 d->SSTab1->setCurrentIndex(ConfigureProject::TabPriorities);
                 d->txtPriority[3]->setText(QStringLiteral("PA-four"));
                 beforeOk();
                 d->cmdOK->click();
                 stayed = d->isVisible();
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [&] {
             const QByteArray cfg = serverBytes("DEMO\\DEMO.cfg");
             EXPECT_TRUE(cfg.contains("priority=4 PB-four")) << cfg.toStdString();
             EXPECT_FALSE(cfg.contains("PA-four"));
             EXPECT_FALSE(cachedBytes("DEMO\\DEMO.cfg").contains("PA-four"));
         }},
        {"Manage Project Users", "mnuManageProjectUsers", "DEMO\\UserPrivileges.key",
         {"project-users-remove", "DEMO", "carol"},
         [&](const std::function<void()>& beforeOk, bool& stayed) {
             fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
                 clickRow(d->VSFlexGridUsers, QStringLiteral("bob"));
                 d->cmdRemove->click();
                 beforeOk();
                 d->cmdOk->click();
                 stayed = d->isVisible();
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [&] {
             EXPECT_EQ(serverProjectUsers("DEMO"), QStringList({"admin", "bob"}));
             EXPECT_TRUE(KEY::ReadPrivilegeFile(Paths::Resolve(Settings().gstrDatabaseHome, "DEMO\\UserPrivileges.key"))
                             .Exists("bob"))
                 << "the cached copy is put back";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OtherDesk> other;
        bool stayed = false;
        prompt->asked.clear();
        prompt->errors.clear();
        // Both dialogs are open when this desk presses OK.
        const std::function<void()> beforeOk = [&] {
            other = std::make_unique<OtherDesk>(*server, c.otherDesk);
            ASSERT_TRUE(other->opened()) << other->lines.join('\n').toStdString();
            prompt->statusTexts.clear();
            server->injectFault("function=PutFile&kind=delay&arg=6000&count=1");
            whileReplaceUploads(window, *prompt, c.file, [&] { other->pressOk(); });
        };
        c.thisDesk(beforeOk, stayed);
        window->itemNamed(QString::fromLatin1(c.menuItem))->trigger();
        server->clearFaults();
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->saved()) << other->lines.join('\n').toStdString();
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        EXPECT_EQ(messages().count(text(9990, {"$FileName", c.file})), 1) << messages().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(server->dataPath(c.file + ".new")));
        c.expectOthersChange();
        EXPECT_EQ(lockAs("lee", c.file), "success");
        unlock(c.file);
    }
}

// Presses the button; once the server holds this desk's upload of the file
// whole beside its name and a request, the swap a delay rule holds, has been
// under way for a second, runs step, inside the client's wait as anything
// another computer does. True when step ran.
bool whileSwapHeld(QAbstractButton* button, const std::function<bool()>& uploadWhole, const std::function<void()>& step)
{
    bool ran = false;
    QElapsedTimer underWay;
    QTimer watch;
    const QMetaObject::Connection ended =
        QObject::connect(&InetComm::Inet(), &InetTransfer::RequestEnded, &watch, [&underWay] { underWay.invalidate(); });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ran)
            return;
        if (!InetComm::Inet().StillExecuting()) {
            underWay.invalidate();
            return;
        }
        if (!underWay.isValid())
            underWay.start();
        if (underWay.elapsed() < 1000 || !uploadWhole())
            return;
        ran = true;
        step();
    });
    watch.start(5);
    button->click();
    watch.stop();
    QObject::disconnect(ended);
    return ran;
}

// Both desks save one shared file of several chunks. This desk's swap is held
// at the server while the other desk's first chunk lands there and its next
// one waits: the swap puts in this desk's upload, whole, and never the other
// desk's cut one, though both desks hold the same locks. This desk's change
// is saved; the other desk is told the file changed meanwhile; no upload is
// left on the server.
TEST_F(SecondDesk, CrossedSavesOfAFileOfSeveralChunksLeaveItWhole)
{
    // 400 more users of the system, and every one of 401 in DEMO's list.
    {
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        ASSERT_TRUE(lock.Held());
        QStringList projectUsers = {"admin", "bob", "carol"};
        for (int n = 1; n <= 400; ++n) {
            auto user = std::make_shared<clsUser>();
            user->Name = QStringLiteral("user%1").arg(n, 3, 10, QLatin1Char('0'));
            user->setPrivileges(QStringLiteral("OAPIRVFC  AM.S"));
            user->EmailAddress = user->Name + QStringLiteral("@example.com");
            KEY::State().gcolUsers->Add(user, user->Name);
            if (projectUsers.size() < 401)
                projectUsers << user->Name;
        }
        ASSERT_TRUE(SharedFileEdits::SaveSystemConfiguration());
        putProjectUsers("DEMO", projectUsers);
    }
    // A project with long templates.
    {
        clsProjectConfiguration cfg;
        cfg.GetProjectConfiguration(server->dataPath("DEMO\\DEMO.cfg"));
        QString checklist;
        for (int n = 1; n <= 23; ++n)
            checklist += QStringLiteral("Check %1: the steps, the version, the logs and who else sees it.\r\n").arg(n);
        for (QString* t : {&cfg.TemplateNew, &cfg.TemplateAssign, &cfg.TemplateInvestigate, &cfg.TemplateResolve,
                           &cfg.TemplateVerify, &cfg.TemplateFail, &cfg.TemplateClose, &cfg.TemplatePostpone,
                           &cfg.TemplateAppend, &cfg.TemplateModify})
            *t += checklist;
        QTemporaryDir dir;
        cfg.SaveProjectConfiguration(dir.filePath("DEMO.cfg"));
        QFile f(dir.filePath("DEMO.cfg"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_EQ(server->post("PutFile", {{"filename", "DEMO\\DEMO.cfg"}}, "A" + f.readAll()).text(), "success");
    }
    // A report list with long names, and lines of names no menu offers,
    // which every save keeps.
    QStringList reportNames;
    {
        QByteArray list;
        for (int n = 1; n <= 10; ++n) {
            reportNames << QStringLiteral("Report %1 ").arg(n) + QString(180, u'r');
            list += reportNames.last().toLatin1() + ".rpt\r\n";
            for (int held = 1; held <= 6; ++held)
                list += "Kept " + QByteArray::number(n * 10 + held) + ": " + QByteArray(300, 'k') + ".rpt\r\n";
        }
        ASSERT_EQ(server->post("PutFile", {{"filename", "reports.cfg"}}, "A" + list).text(), "success");
    }

    struct Case {
        const char* name;
        const char* menuItem;
        QString file;
        QStringList otherDesk;
        // Makes this desk's change in its dialog, presses OK through press
        // and tells whether the dialog stayed open; then closes it.
        std::function<void(const std::function<void(QAbstractButton*)>& press, bool& stayed)> thisDesk;
        std::function<void(const QByteArray& onServer)> expectThisDesksChange;
    } cases[] = {
        // vantrel.key last: cut, it would keep every later desk from starting.
        {"Configure Current Project", "mnuConfigureCurrentProject", "DEMO\\DEMO.cfg", {"priority", "4", "PB-four"},
         [&](const std::function<void(QAbstractButton*)>& press, bool& stayed) {
             fixtures::whenShown<frmConfigureProject>([&](frmConfigureProject* d) {
                 d->SSTab1->setCurrentIndex(ConfigureProject::TabPriorities);
                 d->txtPriority[3]->setText(QStringLiteral("PA-four"));
                 press(d->cmdOK);
                 stayed = d->isVisible();
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [&](const QByteArray& onServer) {
             EXPECT_TRUE(onServer.contains("priority=4 PA-four"));
             clsProjectConfiguration cfg;
             cfg.GetProjectConfiguration(server->dataPath("DEMO\\DEMO.cfg"));
             EXPECT_EQ(cfg.CustomFields.Count(), 5);
             EXPECT_TRUE(cfg.TemplateModify.endsWith(QStringLiteral("who else sees it.\r\n")));
         }},
        {"Manage Project Users", "mnuManageProjectUsers", "DEMO\\UserPrivileges.key",
         {"project-users-remove", "DEMO", "carol"},
         [&](const std::function<void(QAbstractButton*)>& press, bool& stayed) {
             fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
                 clickRow(d->VSFlexGridUsers, QStringLiteral("bob"));
                 d->cmdRemove->click();
                 press(d->cmdOk);
                 stayed = d->isVisible();
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [&](const QByteArray&) {
             const QStringList users = serverProjectUsers("DEMO");
             EXPECT_EQ(users.size(), 400);
             EXPECT_FALSE(users.contains("bob"));
             EXPECT_TRUE(users.contains("carol"));
             EXPECT_TRUE(users.contains("user398"));
         }},
        {"Manage Reports", "mnuManageReports", "reports.cfg", {"reports-remove", reportNames[2]},
         [&](const std::function<void(QAbstractButton*)>& press, bool& stayed) {
             fixtures::whenShown<frmManageReports>([&](frmManageReports* d) {
                 d->lstReportFiles->setListIndex(1);
                 d->cmdDeleteRpt->click();
                 press(d->cmdClose);
                 stayed = d->isVisible();
             });
         },
         [&](const QByteArray& onServer) {
             EXPECT_FALSE(onServer.contains(reportNames[1].toLatin1()));
             EXPECT_TRUE(onServer.contains(reportNames[2].toLatin1()));
             EXPECT_TRUE(onServer.contains("Kept 106: "));
             EXPECT_TRUE(onServer.endsWith(QByteArray(300, 'k') + ".rpt\r\n"));
         }},
        {"Manage Users", "mnuSetupUsers", "vantrel.key", {"users-add", "xb"},
         [&](const std::function<void(QAbstractButton*)>& press, bool& stayed) {
             fixtures::whenShown<frmManageUsers>([&](frmManageUsers* d) {
                 fixtures::whenShown<frmSetupUser>([](frmSetupUser* user) {
                     user->txtUserName->setText(QStringLiteral("xa"));
                     user->cmdOk->click();
                 });
                 d->cmdAdd->click();
                 press(d->cmdOk);
                 stayed = d->isVisible();
                 prompt->msgBoxAnswers = {Vb::vbYes};
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [&](const QByteArray&) {
             const QStringList users = serverUsers();
             EXPECT_TRUE(users.contains("xa"));
             EXPECT_FALSE(users.contains("xb"));
             EXPECT_TRUE(users.contains("user400"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QFileInfo(server->dataPath(c.file)).absolutePath();
        const QString leaf = QFileInfo(server->dataPath(c.file)).fileName();
        ASSERT_GT(serverBytes(c.file).size(), Interface::UploadChunkSize);
        // The uploads of the file's new content on the server: whatever
        // stands beside it under its ".new" name or one made from that.
        const auto uploads = [&] {
            return QDir(folder).entryInfoList({leaf + ".new*"}, QDir::Files);
        };
        std::unique_ptr<OtherDesk> other;
        bool stayed = true;
        bool othersChunkLanded = false;
        prompt->asked.clear();
        prompt->errors.clear();
        const std::function<void(QAbstractButton*)> press = [&](QAbstractButton* ok) {
            other = std::make_unique<OtherDesk>(*server, c.otherDesk);
            ASSERT_TRUE(other->opened()) << other->lines.join('\n').toStdString();
            server->injectFault("function=ReplaceFile&kind=delay&arg=8000&count=1");
            // Before OK there is no upload; after it, this desk's cached copy
            // holds the change it sends.
            const auto uploadWhole = [&] {
                const qint64 written = cachedBytes(c.file).size();
                for (const QFileInfo& f : uploads())
                    if (f.size() == written)
                        return true;
                return false;
            };
            const bool ran = whileSwapHeld(ok, uploadWhole, [&] {
                server->injectFault("function=AppendToFile&kind=delay&arg=10000&count=1");
                other->pressOkAndGoOn();
                QDeadlineTimer deadline(30000);
                while (!othersChunkLanded && !deadline.hasExpired()) {
                    for (const QFileInfo& f : uploads())
                        othersChunkLanded = othersChunkLanded || f.size() == Interface::UploadChunkSize;
                    QTest::qWait(10);
                }
            });
            EXPECT_TRUE(ran) << "this desk's swap was never held";
        };
        c.thisDesk(press, stayed);
        // The Reports menu enables Manage Reports as it opens.
        Q_EMIT window->menuNamed(QStringLiteral("mnuReports"))->aboutToShow();
        window->itemNamed(QString::fromLatin1(c.menuItem))->trigger();
        ASSERT_TRUE(other);
        other->waitUntilDone();
        server->clearFaults();
        EXPECT_TRUE(othersChunkLanded) << "the other desk's first chunk did not land during this desk's swap";

        const QByteArray onServer = serverBytes(c.file);
        EXPECT_GT(onServer.size(), Interface::UploadChunkSize);
        const QByteArray cached = cachedBytes(c.file);
        EXPECT_EQ(onServer.size(), cached.size());
        EXPECT_TRUE(onServer == cached) << "this desk's change is what the server holds";
        EXPECT_NO_THROW(c.expectThisDesksChange(onServer));
        EXPECT_FALSE(stayed);
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        EXPECT_TRUE(other->lines.contains(QStringLiteral("saved\t0"))) << other->lines.join('\n').toStdString();
        QString told = text(9990, {"$FileName", c.file});
        told.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(u'\r', u'|').replace(u'\n', u'|');
        EXPECT_TRUE(other->lines.contains(QStringLiteral("asked\t") + told)) << other->lines.join('\n').toStdString();
        QStringList left;
        for (const QFileInfo& f : uploads())
            left << f.fileName();
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        for (const QString& lock : {c.file, c.file + ".new"}) {
            EXPECT_EQ(lockAs("lee", lock), "success") << lock.toStdString();
            unlock(lock);
        }
    }
}

// Both desks open Manage Project Users; the other desk saves first, then this
// desk presses OK on the list it read. "All users" deletes the server's list
// only when the server has none or holds the very list the dialog read; a
// restriction made from no list replaces one only while the server has none.
// Otherwise the user is told the list changed meanwhile, the dialog stays
// open, and the server keeps the other desk's list.
TEST_F(SecondDesk, AProjectUsersOkOverTheOtherDesksListIsRefused)
{
    struct Case {
        const char* name;
        QStringList listBefore; // none: the project is open to all
        QStringList otherDesk;
        bool restrictHere;
        QStringList listAfter;
    } cases[] = {
        {"no list, the other desk restricts, all users here", {}, {"project-users-restrict", "DEMO"}, false, {"admin"}},
        {"no list, the other desk restricts, restricted here too", {}, {"project-users-restrict", "DEMO"}, true, {"admin"}},
        {"a list, the other desk removes a user, all users here",
         {"admin", "bob", "carol"},
         {"project-users-remove", "DEMO", "carol"},
         false,
         {"admin", "bob"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listBefore.isEmpty())
            server->get("DeleteFile", {{"filename", "DEMO\\UserPrivileges.key"}});
        else
            putProjectUsers("DEMO", c.listBefore);
        prompt->asked.clear();
        prompt->errors.clear();
        bool shownAllUsers = false;
        bool stayed = false;
        std::unique_ptr<OtherDesk> other;
        fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
            shownAllUsers = d->optAllowAllUsersAccess->isChecked();
            other = std::make_unique<OtherDesk>(*server, c.otherDesk);
            other->pressOk();
            if (c.restrictHere)
                d->optRestrictAccess->click();
            else
                d->optAllowAllUsersAccess->click();
            d->cmdOk->click();
            stayed = d->isVisible();
            if (d->isVisible())
                d->cmdCancel->click();
        });
        window->itemNamed(QStringLiteral("mnuManageProjectUsers"))->trigger();
        EXPECT_EQ(shownAllUsers, c.listBefore.isEmpty());
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->saved()) << other->lines.join('\n').toStdString();
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        EXPECT_EQ(messages(), QStringList{text(9990, {"$FileName", "DEMO\\UserPrivileges.key"})});
        EXPECT_EQ(serverProjectUsers("DEMO"), c.listAfter);
        EXPECT_EQ(lockAs("lee", "DEMO\\UserPrivileges.key"), "success");
        unlock("DEMO\\UserPrivileges.key");
    }
}

// Both desks open Configure Current Project: the other desk changes a
// priority, this desk deactivates Regression. The other desk's swap is held
// at the server while this desk's upload lands; that swap puts in the other
// desk's own upload, never this desk's, and the other desk's change is
// saved. This desk's check before its swap finds the file changed meanwhile:
// it is told so, its dialog stays open, and nothing of its change is put in
// force, neither on the server nor in its cache or its window.
TEST_F(SecondDesk, TheOtherDesksSwapPutsInItsOwnUploadOnly)
{
    const QString cfg = QStringLiteral("DEMO\\DEMO.cfg");
    const auto uploads = [&] {
        return QDir(server->dataPath("DEMO")).entryInfoList({"DEMO.cfg.new*"}, QDir::Files);
    };
    const QByteArray before = serverBytes(cfg);
    std::unique_ptr<OtherDesk> other;
    bool stayed = false;
    server->injectFault("function=ReplaceFile&kind=delay&arg=4000&count=1");
    fixtures::whenShown<frmConfigureProject>([&](frmConfigureProject* d) {
        d->SSTab1->setCurrentIndex(ConfigureProject::TabCustomFields);
        clickRow(d->lstCustomFields, QStringLiteral("Regression"));
        d->cmdDeactivateField->click();
        other = std::make_unique<OtherDesk>(*server, QStringList{"priority", "4", "PB-four"});
        ASSERT_TRUE(other->opened()) << other->lines.join('\n').toStdString();
        other->pressOkAndGoOn();
        // Its upload is on the server, and its swap on the way there.
        QDeadlineTimer deadline(60000);
        while (uploads().isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        QTest::qWait(1000);
        // This desk's read-back of its upload comes after that swap.
        server->injectFault("function=GetFileSize&kind=delay&arg=6000&count=1");
        d->cmdOK->click();
        stayed = d->isVisible();
        if (d->isVisible())
            d->cmdCancel->click();
    });
    window->itemNamed(QStringLiteral("mnuConfigureCurrentProject"))->trigger();
    ASSERT_TRUE(other);
    other->waitUntilDone();
    server->clearFaults();

    EXPECT_TRUE(other->saved()) << other->lines.join('\n').toStdString();
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    EXPECT_EQ(messages(), QStringList{text(9990, {"$FileName", cfg})});
    EXPECT_TRUE(stayed);
    clsProjectConfiguration onServer;
    onServer.GetProjectConfiguration(server->dataPath(cfg));
    EXPECT_EQ(onServer.CustomFields.Item("Regression")->Deactivated, 0);
    EXPECT_TRUE(onServer.PriorityList.contains(QStringLiteral("4 PB-four"))) << onServer.PriorityList.toStdString();
    EXPECT_TRUE(cachedBytes(cfg) == before) << "the cached copy is put back";
    EXPECT_EQ(ClientSubs::GetDbFileDate(cfg), 0) << "and its date cleared, so the next refresh brings the server's";
    EXPECT_EQ(window->ProjectConfiguration()->CustomFields.Item("Regression")->Deactivated, 0);
    EXPECT_TRUE(uploads().isEmpty());
}

// Both desks open Manage Projects and add a project each; the other desk's
// list lands first. This desk's project is made on the server, but its list
// is not saved: it is told so, not "nothing was saved", and offered to list
// the project in the list as the server holds it now. Yes lists both
// projects; No leaves the other desk's list, and the dialog no longer shows
// the project (a later Add of its subdirectory offers to list it).
TEST_F(SecondDesk, AProjectAddedAfterTheOtherDesksAddIsToldAndOfferedForTheList)
{
    struct Case {
        const char* name;
        int answer;
        QString subdir;
        QString othersSubdir;
        bool listed;
    } cases[] = {
        {"Yes", Vb::vbYes, "MINE1", "OTHER1", true},
        {"No", Vb::vbNo, "MINE2", "OTHER2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->asked.clear();
        prompt->errors.clear();
        const QString name = QStringLiteral("Mine ") + c.subdir;
        QStringList shown;
        std::unique_ptr<OtherDesk> other;
        fixtures::whenShown<frmManageProjects>([&](frmManageProjects* d) {
            other = std::make_unique<OtherDesk>(*server, QStringList{"project-add", "Other " + c.othersSubdir, c.othersSubdir});
            other->pressOk();
            QTest::keyClicks(d->txtProjectName, name);
            QTest::keyClicks(d->txtProjectDir, c.subdir);
            prompt->msgBoxAnswers = {c.answer};
            d->cmdAdd->click();
            for (int row = 0; row < d->VSFlexGridProjects->model()->rowCount(); ++row)
                shown << d->VSFlexGridProjects->model()->index(row, 1).data().toString();
            d->cmdClose->click();
        });
        window->itemNamed(QStringLiteral("mnuSetupProjects"))->trigger();
        ASSERT_TRUE(other);
        EXPECT_TRUE(other->saved()) << other->lines.join('\n').toStdString();
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        const QString told = text(10442, {"$ProjectName", name, "$ProjectSubDir", c.subdir});
        EXPECT_EQ(messages().value(0), told) << messages().join('\n').toStdString();
        EXPECT_FALSE(messages().contains(text(9990, {"$FileName", "vantrel.key"})));
        EXPECT_EQ(messages().contains(text(3145)), c.listed);
        EXPECT_TRUE(QFile::exists(server->dataPath(c.subdir + "\\" + c.subdir + ".cfg")));
        const KeyState onServer = serverConfiguration();
        EXPECT_TRUE(onServer.gcolProjects->Exists(c.othersSubdir));
        EXPECT_EQ(onServer.gcolProjects->Exists(c.subdir), c.listed);
        EXPECT_TRUE(shown.contains(c.othersSubdir)) << shown.join(' ').toStdString();
        EXPECT_EQ(shown.contains(c.subdir), c.listed) << shown.join(' ').toStdString();
        EXPECT_EQ(lockAs("lee", "vantrel.key"), "success");
        unlock("vantrel.key");
    }
}

} // namespace

// Both desks in Manage Reports add a report of one name; this desk's upload
// of its file is slow (the server holds it), and meanwhile the other desk
// adds its own file of that name and closes. The swap of this desk's upload
// would put its file over the other desk's: it is not made. The other
// desk's file stays, this desk is told which file was not put and where its
// own is kept, the name is not listed here, and Close says nothing of a
// save that did not happen.
TEST_F(SecondDesk, AReportFileTheOtherDeskPutsDuringTheUploadStays)
{
    const QString file = QStringLiteral("RaceRep2.rpt");
    const QByteArray mine = "[report]\r\ntitle=This desk\r\n";
    const QByteArray others = "[report]\r\ntitle=Other desk";
    {
        QFile f(Paths::Resolve(Settings().gstrDatabaseHome, file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(mine), mine.size());
    }
    prompt->asked.clear();
    prompt->errors.clear();
    std::unique_ptr<OtherDesk> other;
    bool ran = false;
    bool listed = true;
    bool closed = false;
    fixtures::whenShown<frmManageReports>([&](frmManageReports* d) {
        fixtures::whenShown<frmAddReport>([&](frmAddReport* add) {
            for (int i = 0; i < add->lstReportFiles->ListCount(); ++i)
                if (add->lstReportFiles->List(i) == file)
                    add->lstReportFiles->setListIndex(i);
            ASSERT_EQ(add->lstReportFiles->Text(), file);
            other = std::make_unique<OtherDesk>(
                *server, QStringList{"reports-add", "RaceRep2", QString::fromLatin1(others)});
            ASSERT_TRUE(other->opened()) << other->lines.join('\n').toStdString();
            // The file is one chunk: its upload is the first PutFile.
            server->injectFault("function=PutFile&kind=delay&arg=1500&count=1");
            ran = whileRequestDelayed([&] { add->cmdAdd->click(); }, [&] { other->pressOk(); });
        });
        d->cmdAddRpt->click();
        listed = false;
        for (int i = 0; i < d->lstReportFiles->ListCount(); ++i)
            listed = listed || d->lstReportFiles->List(i) == u"RaceRep2";
        d->cmdClose->click();
        closed = !d->isVisible();
    });
    // The Reports menu enables Manage Reports as it opens.
    Q_EMIT window->menuNamed(QStringLiteral("mnuReports"))->aboutToShow();
    window->itemNamed(QStringLiteral("mnuManageReports"))->trigger();
    server->clearFaults();
    ASSERT_TRUE(other) << messages().join('\n').toStdString() << prompt->errors.value(0).description.toStdString();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(other->saved()) << other->lines.join('\n').toStdString();
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    const QString kept = Paths::Resolve(Settings().gstrDatabaseHome, "Not Sent\\" + file);
    EXPECT_EQ(messages(), QStringList{text(10840, {"$FileName", file, "$Name", "RaceRep2", "$Path",
                                                   QDir::toNativeSeparators(kept)})});
    EXPECT_FALSE(listed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(serverBytes(file), others);
    EXPECT_TRUE(serverBytes("reports.cfg").contains("RaceRep2.rpt")) << "the other desk's list";
    QFile copy(kept);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), mine);
    EXPECT_EQ(lockAs("lee", "reports.cfg"), "success");
    unlock("reports.cfg");
}

// This desk removes a user from a project's list of two while the other
// desk lets all users in, deleting the list. OK here would write the
// restricted list again over that deletion: it is refused (9990), the
// dialog stays open and the server keeps no list. Opened again, the dialog
// starts from no list, and a restriction made now is saved.
TEST_F(SecondDesk, ARestrictedListOverTheOtherDesksDeletionIsRefused)
{
    const QString file = QStringLiteral("DEMO\\UserPrivileges.key");
    putProjectUsers("DEMO", {"admin", "bob"});
    prompt->asked.clear();
    prompt->errors.clear();
    std::unique_ptr<OtherDesk> other;
    bool stayed = false;
    fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
        clickRow(d->VSFlexGridUsers, QStringLiteral("bob"));
        d->cmdRemove->click();
        other = std::make_unique<OtherDesk>(*server, QStringList{"project-users-all", "DEMO"});
        other->pressOk();
        d->cmdOk->click();
        stayed = d->isVisible();
        if (d->isVisible())
            d->cmdCancel->click();
    });
    window->itemNamed(QStringLiteral("mnuManageProjectUsers"))->trigger();
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->saved()) << other->lines.join('\n').toStdString();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    EXPECT_EQ(messages(), QStringList{text(9990, {"$FileName", file})});
    EXPECT_FALSE(QFile::exists(server->dataPath(file)));

    prompt->asked.clear();
    bool shownAllUsers = false;
    stayed = true;
    fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
        shownAllUsers = d->optAllowAllUsersAccess->isChecked();
        d->optRestrictAccess->click();
        d->cmdOk->click();
        stayed = d->isVisible();
        if (d->isVisible())
            d->cmdCancel->click();
    });
    window->itemNamed(QStringLiteral("mnuManageProjectUsers"))->trigger();
    EXPECT_TRUE(shownAllUsers);
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_EQ(serverProjectUsers("DEMO"), QStringList{"admin"});
    EXPECT_EQ(lockAs("lee", file), "success");
    unlock(file);
}
