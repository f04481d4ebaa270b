// One administrator at two desks: the server grants a lock to its holder
// again, so both desks open the same shared-file dialog at once. A save of
// one desk never undoes what the other desk saved, however the two meet.
#include "ListWindowFixture.h"

#include "tests/support/ReplaceUpload.h"
#include "tests/support/Texts.h"

#include "ui/admin/AdminGrid.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmManageUsers.h"
#include "ui/admin/frmSetupUser.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/rules/ConfigureProjectRules.h"

#include "startup/ClientSubs_Cache.h"
#include "startup/INIT.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDeadlineTimer>
#include <QLineEdit>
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

// Both desks open Configure Current Project: the other desk deactivates
// Effort, this desk Regression. The other desk's swap is held at the server
// while this desk's ".new" lands, so that swap puts this desk's change in
// force (the other desk is told the file changed meanwhile), and this desk's
// read-back of its ".new" finds it gone. The server holds this desk's
// change: it is saved, with the design update and the cached copy's date,
// and the dialog closes.
TEST_F(SecondDesk, TheChangeTheOtherDesksSwapPutInForceIsSaved)
{
    const QString cfg = QStringLiteral("DEMO\\DEMO.cfg");
    std::unique_ptr<OtherDesk> other;
    bool stayed = true;
    server->injectFault("function=ReplaceFile&kind=delay&arg=4000&count=1");
    fixtures::whenShown<frmConfigureProject>([&](frmConfigureProject* d) {
        d->SSTab1->setCurrentIndex(ConfigureProject::TabCustomFields);
        clickRow(d->lstCustomFields, QStringLiteral("Regression"));
        d->cmdDeactivateField->click();
        other = std::make_unique<OtherDesk>(*server, QStringList{"deactivate", "Effort"});
        ASSERT_TRUE(other->opened()) << other->lines.join('\n').toStdString();
        other->pressOkAndGoOn();
        // Its ".new" is on the server, and its swap on the way there.
        QDeadlineTimer deadline(60000);
        while (serverBytes(cfg + ".new").isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        QTest::qWait(1000);
        // This desk's read-back of its ".new" comes after that swap.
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

    EXPECT_TRUE(other->lines.contains(QStringLiteral("saved\t0"))) << other->lines.join('\n').toStdString();
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_FALSE(stayed);
    clsProjectConfiguration onServer;
    onServer.GetProjectConfiguration(server->dataPath(cfg));
    EXPECT_EQ(onServer.CustomFields.Item("Regression")->Deactivated, 1);
    EXPECT_EQ(onServer.CustomFields.Item("Effort")->Deactivated, 0);
    EXPECT_EQ(cachedBytes(cfg), serverBytes(cfg));
    EXPECT_EQ(INIT::GetCustomFieldsVersion(cfg.toLower()), onServer.CustomFieldsVersion) << "the design is brought in step";
    EXPECT_EQ(window->ProjectConfiguration()->CustomFields.Item("Regression")->Deactivated, 1);
    WebInterfacePtr web;
    EXPECT_EQ(ClientSubs::GetDbFileDate(cfg), Interface::GetFileDateTime(cfg, web));
    EXPECT_FALSE(QFile::exists(server->dataPath(cfg + ".new")));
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
