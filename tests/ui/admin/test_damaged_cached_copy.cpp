// A cached copy of a shared file damaged in place (a bad sector, a stray
// write, a restored backup) keeps its length and its recorded date. Every
// command that changes such a file and puts it back shows and changes the
// server's bytes: the server's file keeps all it held but the change made.
#include "ListWindowFixture.h"

#include "tests/support/Texts.h"

#include "core/gui/ListBox.h"
#include "output/frmManageReports.h"
#include "ui/admin/AdminGrid.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/gui/frmClientSetupOptions.h"
#include "ui/admin/frmManageProjectUsers.h"
#include "ui/admin/frmManageProjects.h"
#include "ui/admin/frmManageUsers.h"
#include "ui/admin/frmSetupAdmin.h"
#include "ui/config/frmConfigureProject.h"
#include "ui/config/rules/ConfigureProjectRules.h"

#include <QAction>
#include <QMenu>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

namespace {

// File names are relative and use backslashes, and one name serves both the server's file and the
// cached copy. The helpers compare raw bytes where the whole file matters, and decode a file
// through KEY where single entries do.
class DamagedCachedCopy : public fixtures::ListWindowOnServer {
protected:
    // A file that cannot be opened reads as empty, so a caller comparing two results must also
    // rule out that both are empty.
    QByteArray serverBytes(const QString& name) const
    {
        QFile f(server->dataPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString cachedPath(const QString& name) { return Paths::Resolve(Settings().gstrDatabaseHome, name); }
    static QByteArray cachedBytes(const QString& name)
    {
        QFile f(cachedPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The server's file written past the client, its date kept.
    void writeServerKeepingDate(const QString& name, const QByteArray& bytes) const
    {
        const QString path = server->dataPath(name);
        // Read before the write, which would itself move the modification time.
        const QDateTime date = QFileInfo(path).lastModified();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // The first close flushes the bytes, so no later write moves the date again. The file is
        // reopened for appending because setFileTime needs an open file and truncating would lose
        // the content.
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    // The cached copy, fetched from the server and recorded under its date,
    // then damaged in place: other bytes of the same length, the date kept.
    static void damage(const QString& name, const std::function<QByteArray(QByteArray)>& change)
    {
        // Fetching first gives the change function a current cached copy to work on, which
        // withAlice and damageKey read from disk.
        ManageCache::UpdateDbFile(name);
        const QByteArray was = cachedBytes(name);
        const double date = ClientSubs::GetDbFileDate(name);
        ASSERT_NE(date, 0.0);
        const QByteArray bytes = change(was);
        // The change must keep the length and still differ; otherwise the test would exercise an
        // ordinary stale copy or no damage at all.
        ASSERT_EQ(bytes.size(), was.size());
        ASSERT_NE(bytes, was);
        QFile f(cachedPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        // Writing the copy directly must leave the recorded date alone, so neither date nor length
        // gives the damage away.
        ASSERT_EQ(ClientSubs::GetDbFileDate(name), date);
    }
    // One letter of bob's e-mail changed in the cached "vantrel.key", its
    // scrambling kept.
    static void damageKey()
    {
        // The raw bytes are ignored because the file is scrambled: it is decoded, changed and
        // encoded again. Swapping one letter, example to exbmple, keeps the length that damage
        // insists on.
        damage(QStringLiteral("vantrel.key"), [](const QByteArray&) {
            KeyState state;
            KEY::ReadSystemConfiguration(cachedPath("vantrel.key"), state);
            state.gcolUsers->Item("bob")->EmailAddress = QStringLiteral("bob@exbmple.com");
            // The directory goes with its content at the end of the scope, so the bytes are read
            // out before returning.
            QTemporaryDir dir;
            KEY::WriteSystemConfiguration(dir.filePath("vantrel.key"), state);
            QFile f(dir.filePath("vantrel.key"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        });
    }
    // This is the configuration the client holds in memory, and so what an open dialog works from;
    // serverEmail decodes the server's own file instead.
    static QString loadedEmail(const QString& user) { return KEY::State().gcolUsers->Item(user)->EmailAddress; }
    QString serverEmail(const QString& user) const { return serverConfiguration().gcolUsers->Item(user)->EmailAddress; }
    // DEMO's list on the server: admin with every privilege, alice without
    // Delete and Setup, bob with few.
    void putDemoList()
    {
        UserPrivilegesList list;
        // Privileges are given by position, with a dot for one withheld: alice's AM.. against
        // admin's AMDS lacks the last two.
        for (const auto& [name, privileges] : {std::pair{"admin", "OAPIRVFC  AMDS"}, std::pair{"alice", "OAPIRVFC  AM.."},
                                               std::pair{"bob", "O..IRV..  A..."}}) {
            auto entry = std::make_shared<clsUserPrivileges>();
            entry->Name = QString::fromLatin1(name);
            entry->setPrivileges(QString::fromLatin1(privileges));
            list.Add(entry, entry->Name);
        }
        QTemporaryDir dir;
        KEY::WritePrivilegeFile(dir.filePath("UserPrivileges.key"), list);
        QFile f(dir.filePath("UserPrivileges.key"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Sent through PutFile, so the list reaches the server as an upload and not as a write
        // behind its back.
        ASSERT_EQ(server->post("PutFile", {{"filename", "DEMO\\UserPrivileges.key"}}, "A" + f.readAll()).text(), "success");
    }
    // The privilege file of the cached copy with alice's privileges given.
    static QByteArray withAlice(const QString& privileges)
    {
        // Starts from the cached copy, so it may run only once that copy exists. The privilege
        // strings used here are equally long, which keeps the file's length.
        UserPrivilegesList list = KEY::ReadPrivilegeFile(cachedPath("DEMO\\UserPrivileges.key"));
        list.Item("alice")->setPrivileges(privileges);
        QTemporaryDir dir;
        KEY::WritePrivilegeFile(dir.filePath("UserPrivileges.key"), list);
        QFile f(dir.filePath("UserPrivileges.key"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Each writer of a shared file, over a cached copy damaged in place: what the
// dialog shows is the server's, and the server's file after OK is its own
// but for the change the user made. The cached copy is the server's again.
TEST_F(DamagedCachedCopy, EveryWriterStartsFromTheServersBytes)
{
    putDemoList();
    // The three functions run in this order for each case. The edit function only registers what
    // to do when the dialog appears; the menu item triggered later opens the dialog and so runs
    // it.
    struct Case {
        const char* name;
        QString file;
        const char* menuItem;
        std::function<void()> damageIt;
        // Looks at what the dialog shows (shown: all of it is the server's),
        // makes the change and presses OK.
        std::function<void(bool& shown)> edit;
        // The server's file after OK, from the one before.
        std::function<void(const QByteArray& before, const QByteArray& after)> expect;
    } cases[] = {
        {"Configure Current Project", "DEMO\\DEMO.cfg", "mnuConfigureCurrentProject",
         [] {
             damage("DEMO\\DEMO.cfg", [](QByteArray b) {
                 // Without this text the replacement would do nothing, and the failure would point
                 // at the damage helper instead of the fixture's data.
                 EXPECT_TRUE(b.contains("priority=4 Low\r\n"));
                 return b.replace("priority=4 Low\r\n", "priority=4 Lox\r\n");
             });
         },
         [](bool& shown) {
             fixtures::whenShown<frmConfigureProject>([&](frmConfigureProject* d) {
                 d->SSTab1->setCurrentIndex(ConfigureProject::TabPriorities);
                 // The boxes count from 0 and the file from 1, so box 3 is priority=4 and box 4
                 // becomes the new priority=5.
                 shown = d->txtPriority[3]->text() == u"Low";
                 d->txtPriority[4]->setText(QStringLiteral("Whenever"));
                 d->cmdOK->click();
                 // A dialog that refuses OK is cancelled, so that the menu command can return and
                 // the checks can report the failure.
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [](const QByteArray& before, const QByteArray& after) {
             EXPECT_TRUE(after.contains("priority=4 Low\r\npriority=5 Whenever\r\n")) << after.toStdString();
             EXPECT_FALSE(after.contains("Lox"));
             // Taking the added line out again must give the old file byte for byte, which covers
             // the settings that the dialog rewrites without showing them here.
             EXPECT_EQ(QByteArray(after).replace("priority=5 Whenever\r\n", ""), before);
         }},
        {"Manage Reports", "reports.cfg", "mnuManageReports",
         [] {
             damage("reports.cfg", [](QByteArray b) {
                 // Random bytes written in place keep the length but leave no readable report
                 // names, so a correct list can only have come from the server.
                 for (char& c : b)
                     c = char(QRandomGenerator::global()->bounded(256));
                 return b;
             });
         },
         [](bool& shown) {
             fixtures::whenShown<frmManageReports>([&](frmManageReports* d) {
                 // The dialog lists the names without the .rpt ending they have in the file.
                 shown = d->lstReportFiles->ListCount() == 2 && d->lstReportFiles->List(0) == u"Open problems by priority"
                         && d->lstReportFiles->List(1) == u"Workload by person";
                 // Moving the first of two entries down swaps them, and this dialog saves on
                 // Close.
                 d->lstReportFiles->setListIndex(0);
                 d->cmdDown->click();
                 d->cmdClose->click();
             });
         },
         [](const QByteArray& before, const QByteArray& after) {
             EXPECT_EQ(before, "Open problems by priority.rpt\r\nWorkload by person.rpt\r\n");
             EXPECT_EQ(after, "Workload by person.rpt\r\nOpen problems by priority.rpt\r\n");
         }},
        {"Manage Users, OK with no change", "vantrel.key", "mnuSetupUsers", damageKey,
         [](bool& shown) {
             fixtures::whenShown<frmManageUsers>([&](frmManageUsers* d) {
                 // The check looks at the loaded configuration because that is what OK would write
                 // back, whether or not the dialog displays the address.
                 shown = loadedEmail("bob") == u"bob@example.com";
                 d->cmdOk->click();
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [this](const QByteArray& before, const QByteArray& after) {
             EXPECT_EQ(serverEmail("bob"), "bob@example.com");
             // Equal bytes are required whether OK writes nothing or writes the same content
             // again.
             EXPECT_EQ(after, before);
         }},
        {"Administrator Contact", "vantrel.key", "mnuAdministrator", damageKey,
         [](bool& shown) {
             fixtures::whenShown<frmSetupAdmin>([&](frmSetupAdmin* d) {
                 shown = loadedEmail("bob") == u"bob@example.com";
                 d->txtAdminInfo->setPlainText(QStringLiteral("Ask Pat\n"));
                 d->cmdOK->click();
             });
         },
         [this](const QByteArray&, const QByteArray&) {
             // The new contact text changes the scrambled file, so it is decoded and its entries
             // are checked instead of its bytes.
             const KeyState onServer = serverConfiguration();
             EXPECT_EQ(onServer.gcolUsers->Item("bob")->EmailAddress, "bob@example.com");
             // The text ends in a newline, yet it must give one entry and no empty second one.
             // Item counts from 1.
             ASSERT_EQ(onServer.gcolAdminInfo->Count(), 1);
             EXPECT_EQ(onServer.gcolAdminInfo->Item(1), "Ask Pat");
         }},
        {"Manage Projects, Add", "vantrel.key", "mnuSetupProjects", damageKey,
         [](bool& shown) {
             fixtures::whenShown<frmManageProjects>([&](frmManageProjects* d) {
                 shown = loadedEmail("bob") == u"bob@example.com";
                 // Typed as key events, so the dialog reacts as it does to a user's typing.
                 QTest::keyClicks(d->txtProjectName, QStringLiteral("Added One"));
                 QTest::keyClicks(d->txtProjectDir, QStringLiteral("ADD1"));
                 d->cmdAdd->click();
                 d->cmdClose->click();
             });
         },
         [this](const QByteArray&, const QByteArray&) {
             const KeyState onServer = serverConfiguration();
             EXPECT_EQ(onServer.gcolUsers->Item("bob")->EmailAddress, "bob@example.com");
             EXPECT_TRUE(onServer.gcolProjects->Exists("ADD1"));
         }},
        {"Manage Project Users", "DEMO\\UserPrivileges.key", "mnuManageProjectUsers",
         [] {
             // The damaged copy gives alice the same privileges as admin. A save based on it would
             // grant her Delete and Setup on the server.
             damage("DEMO\\UserPrivileges.key", [](const QByteArray&) { return withAlice("OAPIRVFC  AMDS"); });
         },
         [](bool& shown) {
             fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
                 // A missing alice gives null, which is tested before the entry is read and leaves
                 // shown false.
                 const auto* alice = d->Model.ProjectUserPrivileges.find("alice");
                 shown = alice && !(*alice)->DeletePrivilege && !(*alice)->SetupPrivilege;
                 // Remove acts on the selected row, so bob's row is found by its text and clicked
                 // at its centre, in viewport coordinates.
                 for (int row = 0; row < d->VSFlexGridUsers->model()->rowCount(); ++row)
                     if (d->VSFlexGridUsers->model()->index(row, 0).data().toString() == u"bob")
                         QTest::mouseClick(d->VSFlexGridUsers->viewport(), Qt::LeftButton, {},
                                           d->VSFlexGridUsers->visualRect(d->VSFlexGridUsers->model()->index(row, 0)).center());
                 d->cmdRemove->click();
                 d->cmdOk->click();
                 if (d->isVisible())
                     d->cmdCancel->click();
             });
         },
         [this](const QByteArray&, const QByteArray&) {
             const UserPrivilegesList list = KEY::ReadPrivilegeFile(server->dataPath("DEMO\\UserPrivileges.key"));
             QStringList names;
             for (const auto& e : list)
                 names << e->Name + u' ' + e->Privileges();
             // Only bob is gone; the order and alice's withheld privileges are as putDemoList
             // stored them.
             EXPECT_EQ(names, QStringList({"admin OAPIRVFC  AMDS", "alice OAPIRVFC  AM.."}));
         }},
        {"Client Setup Options", "setup.txt", "mnuClientSetupOptions",
         [] {
             damage("setup.txt", [](QByteArray b) {
                 EXPECT_TRUE(b.contains("\\\\fileserver\\vantrel\\setup"));
                 // One letter is exchanged, fileserver to fileservex, so the path stays plausible
                 // and equally long.
                 return b.replace("\\\\fileserver\\vantrel\\setup", "\\\\fileservex\\vantrel\\setup");
             });
         },
         [](bool& shown) {
             fixtures::whenShown<frmClientSetupOptions>([&](frmClientSetupOptions* d) {
                 shown = d->txtNetworkSetup->text() == u"\\\\fileserver\\vantrel\\setup";
                 d->txtDownloadLocation->setText(QStringLiteral("https://vantrel.example.com/get"));
                 d->cmdOk->click();
                 if (d->isVisible())
                     d->close();
             });
         },
         [](const QByteArray& before, const QByteArray& after) {
             // The expected file is the old one with just the address replaced, so a damaged
             // server path carried along would show up.
             EXPECT_EQ(after, QByteArray(before).replace("https://vantrel.example.com/download",
                                                         "https://vantrel.example.com/get"));
         }},
    };
    // The cases share one server and build on each other: three of them change or save vantrel.key
    // in turn, so each is judged against the file as it stood just before its own command.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damageIt();
        // Read after the damage, which touches only the cached copy, so this is still the server's
        // intact file.
        const QByteArray before = serverBytes(c.file);
        prompt->asked.clear();
        prompt->errors.clear();
        // The registered handler writes to this variable while the dialog is open, so it has to
        // outlive the edit call. It stays false if the dialog never appears.
        bool shown = false;
        c.edit(shown);
        // The Reports menu enables Manage Reports as it opens.
        if (c.file == u"reports.cfg")
            Q_EMIT window->menuNamed(QStringLiteral("mnuReports"))->aboutToShow();
        window->itemNamed(QString::fromLatin1(c.menuItem))->trigger();
        EXPECT_TRUE(shown) << "the dialog shows the server's copy\n" << messages().join('\n').toStdString();
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        // This is the message that the file changed meanwhile. Damage on the client's side is no
        // change on the server and must not be reported as one.
        EXPECT_FALSE(messages().contains(text(9990, {"$FileName", c.file}))) << messages().join('\n').toStdString();
        const QByteArray after = serverBytes(c.file);
        // Guards the comparisons that follow: two failed reads would both be empty and would pass
        // as an unchanged file.
        EXPECT_NE(after, QByteArray());
        c.expect(before, after);
        EXPECT_EQ(cachedBytes(c.file), after) << "the cached copy is the server's";
        // A recorded date other than 0 means the client counts its copy as current.
        EXPECT_NE(ClientSubs::GetDbFileDate(c.file), 0.0);
    }
}

// A change of the server's file made under the same date and length (a copy
// put back with its date, a clock set back) is the server's copy too: one
// made before the dialog opens is shown and kept; one made while it is open
// is not undone by OK, which says the file changed meanwhile.
TEST_F(DamagedCachedCopy, AServerChangeUnderTheSameDateAndLengthIsNotUndone)
{
    const QString name = QStringLiteral("setup.txt");
    ManageCache::UpdateDbFile(name);
    const QByteArray original = serverBytes(name);
    ASSERT_TRUE(original.contains("fileserver"));
    // Only the case of one letter differs, fileserver to fileserveR, so the length is the same and
    // the comparison has to be exact.
    const QByteArray changed = QByteArray(original).replace("\\\\fileserver\\vantrel\\setup", "\\\\fileserveR\\vantrel\\setup");
    struct Case {
        const char* name;
        bool whileOpen;
    } cases[] = {{"before the dialog opens", false}, {"while the dialog is open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves its new download address on the server, so the original is put
        // back before each case.
        writeServerKeepingDate(name, original);
        ManageCache::UpdateDbFile(name);
        // Both sides must start from the original, or a later match could not be credited to the
        // dialog.
        ASSERT_EQ(cachedBytes(name), original);
        prompt->asked.clear();
        prompt->errors.clear();
        // Written after the refresh, so the client now holds the original under the very date and
        // length of the changed file.
        if (!c.whileOpen)
            writeServerKeepingDate(name, changed);
        QString shown;
        bool stayed = false;
        fixtures::whenShown<frmClientSetupOptions>([&](frmClientSetupOptions* d) {
            // Read before the server's file is changed, so it shows what the dialog had loaded.
            shown = d->txtNetworkSetup->text();
            if (c.whileOpen)
                writeServerKeepingDate(name, changed);
            d->txtDownloadLocation->setText(QStringLiteral("https://vantrel.example.com/get"));
            d->cmdOk->click();
            // Noted before the dialog is closed below, since afterwards it would be false in both
            // cases.
            stayed = d->isVisible();
            if (d->isVisible())
                d->close();
        });
        window->itemNamed("mnuClientSetupOptions")->trigger();
        EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
        const bool told = messages().contains(text(9990, {"$FileName", name}));
        if (c.whileOpen) {
            EXPECT_EQ(shown, "\\\\fileserver\\vantrel\\setup");
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(told) << messages().join('\n').toStdString();
            // Neither the server's change is lost nor the user's new download address added: OK
            // wrote nothing.
            EXPECT_EQ(serverBytes(name), changed);
            EXPECT_EQ(ClientSubs::GetDbFileDate(name), 0.0) << "the next refresh fetches the server's";
        } else {
            EXPECT_EQ(shown, "\\\\fileserveR\\vantrel\\setup");
            EXPECT_FALSE(stayed);
            EXPECT_FALSE(told);
            // Both changes survive: the capital R made on the server and the address typed in the
            // dialog.
            EXPECT_EQ(serverBytes(name),
                      QByteArray(changed).replace("https://vantrel.example.com/download", "https://vantrel.example.com/get"));
        }
    }
}

// Manage Project Users over a cached list with a user's name changed by one
// letter: the user is listed, and OK keeps the user in the project.
TEST_F(DamagedCachedCopy, AProjectUserWhoseCachedNameIsDamagedKeepsTheProject)
{
    putDemoList();
    damage("DEMO\\UserPrivileges.key", [](const QByteArray&) {
        UserPrivilegesList list = KEY::ReadPrivilegeFile(cachedPath("DEMO\\UserPrivileges.key"));
        // Entries are added under their name, so a fresh list is built in which the key and the
        // changed name agree. alicf is as long as alice, as damage requires.
        UserPrivilegesList renamed;
        for (const auto& e : list) {
            if (e->Name == u"alice")
                e->Name = QStringLiteral("alicf");
            renamed.Add(e, e->Name);
        }
        QTemporaryDir dir;
        KEY::WritePrivilegeFile(dir.filePath("UserPrivileges.key"), renamed);
        QFile f(dir.filePath("UserPrivileges.key"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
    QStringList listed;
    fixtures::whenShown<frmManageProjectUsers>([&](frmManageProjectUsers* d) {
        for (int row = 0; row < d->VSFlexGridUsers->model()->rowCount(); ++row)
            listed << d->VSFlexGridUsers->model()->index(row, 0).data().toString();
        // Pressed with no change made, so whatever is missing from the server's list afterwards
        // was dropped by the dialog itself.
        d->cmdOk->click();
        if (d->isVisible())
            d->cmdCancel->click();
    });
    window->itemNamed("mnuManageProjectUsers")->trigger();
    EXPECT_TRUE(listed.contains("alice")) << listed.join(' ').toStdString();
    EXPECT_TRUE(prompt->errors.isEmpty()) << prompt->errors.value(0).description.toStdString();
    // Read from the server's file, since the cached copy is the one that was damaged.
    EXPECT_TRUE(KEY::ReadPrivilegeFile(server->dataPath("DEMO\\UserPrivileges.key")).Exists("alice"));
}

} // namespace
