/*
 * Checks how the system key file is loaded into the shared KEY::State(), saved again and looked
 * up, and what happens when the server is newer than the client. Most tests write a scrambled
 * file, load it with Get_System_Configuration_32 and look at the state. A load takes effect as a
 * whole: a file that is cut short, corrupt or too new raises an error and leaves the earlier state
 * in place. The upgrade tests add links that record what the program would have opened, shown or
 * ended.
 */
#include "KeyFixture.h"

#include "core/UTIL.h"
#include "model/ProgramErrorNumbers.h"
#include "model/SharedSubs.h"

#include <QTimer>

namespace {

class SystemConfigurationTest : public KeyFixture {
protected:
    QString keyFile;
    void SetUp() override
    {
        KeyFixture::SetUp();
        keyFile = path(QStringLiteral("vantrel.key"));
    }

    // Replaces the key file and loads it at once. It does not reset the state, so a second call
    // shows what survives from the first.
    void read(const QStringList& lines)
    {
        writeKeyFile(keyFile, lines);
        KEY::Get_System_Configuration_32(keyFile);
    }

    // Gives each project as "name|subdirectory", so one comparison covers both fields and the
    // order.
    static QStringList names(const ProjectList& list)
    {
        QStringList out;
        for (const auto& p : list)
            out << p->Name + u'|' + p->Subdir;
        return out;
    }
};

TEST_F(SystemConfigurationTest, ReadsEveryKeyIntoTheState)
{
    // Holds each known key once or more, with some that must do no harm: a wrong user_count, an
    // unknown key and a line without a key.
    read({"version=5.30",
          "revision=17",
          "project=Demo;DEMO;",
          "project=Other;OTHER;",
          "!project=Gone;GONE;",
          "user_count=99",
          "user_properties=Ann;OAPIRVFC  AMDS;ann@example.com;ann;",
          "user_properties=Bob;O.......  A...;;;",
          "check_login_name=yes",
          "default_user_privileges=OAPIRVFC  AM..",
          "email_system=SMTP",
          "email_host=mail.example.com",
          "from_email_address=vantrel@example.com",
          "email_logon_name=vt",
          "email_username=profile",
          "email_password=s3cret=x",
          "email_computer=srv",
          "email_service=yes",
          "read_email=no",
          "admin_info=Call Ann",
          "admin_info=  room 4  ",
          "unknown=1",
          "=nothing",
          "EOF"});
    const KeyState& s = KEY::State();
    EXPECT_EQ(s.gstrSystemVersion, "5.30");
    EXPECT_EQ(s.gvntSystemRevision, "17");
    EXPECT_EQ(s.gstrSystemConfigurationPath, keyFile);
    EXPECT_EQ(names(*s.gcolProjects), (QStringList{"Demo|DEMO", "Other|OTHER"}));
    EXPECT_EQ(names(*s.gcolDeletedProjects), QStringList{"Gone|GONE"});
    // The file claims 99 users, but the count comes from the entries that were read.
    ASSERT_EQ(s.gcolUsers->Count(), 2);
    // Users are found by name whatever the case, or by a position that counts from 1.
    EXPECT_EQ(s.gcolUsers->Item("ann")->Text(), "Ann;OAPIRVFC  AMDS;ann@example.com;ann;");
    EXPECT_EQ(s.gcolUsers->Item(2)->Name, "Bob");
    EXPECT_TRUE(s.gblnCheckLoginName);
    EXPECT_EQ(s.gstrDefaultUserPrivileges, "OAPIRVFC  AM..");
    EXPECT_EQ(s.gstrEmailSystem, "SMTP");
    EXPECT_EQ(s.gstrEmailHost, "mail.example.com");
    EXPECT_EQ(s.gstrFromEmailAddress, "vantrel@example.com");
    EXPECT_EQ(s.gstrEmailLogonName, "vt");
    EXPECT_EQ(s.gstrEmailUsername, "profile");
    // The value runs from the first "=" to the end of the line, so a password may contain "="
    // itself.
    EXPECT_EQ(s.gstrEmailPassword, "s3cret=x");
    EXPECT_EQ(s.gstrEmailComputer, "srv");
    EXPECT_EQ(s.gstrEmailService, "yes");
    EXPECT_EQ(s.gstrReadEmail, "no");
    // A decoded line loses the blanks at its ends, not those after "=".
    EXPECT_EQ(UTIL::LineCollectionToString(*s.gcolAdminInfo), "Call Ann\r\n  room 4\r\n");
}

TEST_F(SystemConfigurationTest, ValuesAfterAReadOfALineEach)
{
    // Privileges are put into fixed places whatever their order in the file: "OAPIRVFCMSD" becomes
    // "OAPIRVFC  AMDS", a letter not given leaves a blank, and the A at the eleventh place is
    // there even for an empty value. A field without its closing ";" reads as empty, hence
    // "Demo|". Of two projects with one subdirectory, or two user_properties with one name, the
    // first stays. The fixedColumns rows are an older layout without ";", whose four-letter
    // privileges are widened to the same 14 places.
    const struct {
        QString line;
        // Called after the load, so it sees the state of its own case.
        std::function<QString()> got;
        QString expected;
    } cases[] = {
        {"check_login_name=Yes", [] { return QString::number(KEY::State().gblnCheckLoginName); }, "0"},
        {"check_login_name=yes", [] { return QString::number(KEY::State().gblnCheckLoginName); }, "1"},
        {"default_user_privileges=", [] { return KEY::State().gstrDefaultUserPrivileges; }, "          A   "},
        {"default_user_privileges=OAPIRVFCMSD", [] { return KEY::State().gstrDefaultUserPrivileges; }, "OAPIRVFC  AMDS"},
        {"default_user_privileges=OAPIRVFCMS", [] { return KEY::State().gstrDefaultUserPrivileges; }, "OAPIRVFC  AM S"},
        {"unknown=1", [] { return KEY::State().gstrDefaultUserPrivileges; }, "OAPIRVFC  AMDS"},
        {"unknown=1", [] { return KEY::State().gstrEmailSystem; }, "MAPI"},
        {"unknown=1", [] { return KEY::State().gvntSystemRevision; }, "0"},
        {"project=Demo;DEMO", [] { return names(*KEY::State().gcolProjects).join(u','); }, "Demo|"},
        {"project=Demo;DEMO;\r\nproject=Other;demo;", [] { return names(*KEY::State().gcolProjects).join(u','); },
         "Demo|DEMO"},
        {"project=" + fixedColumns("Old Project", "Old"), [] { return names(*KEY::State().gcolProjects).join(u','); },
         "Old Project|Old"},
        {"!project=" + fixedColumns("Former", "FORMER  "), [] { return names(*KEY::State().gcolDeletedProjects).join(u','); },
         "Former|FORMER"},
        {"user_properties=Ann;OAPIRVFC  AMDS;a;;\r\nuser_properties=ANN;..............;b;;",
         [] { return KEY::State().gcolUsers->Item("Ann")->Text(); }, "Ann;OAPIRVFC  AMDS;a;;"},
        {"user=" + fixedColumns("Old User", "OACS"), [] { return KEY::State().gcolUsers->Item("Old User")->Text(); },
         "Old User;OAPIRVFC  AM.S;;;"},
        {"user=" + fixedColumns("Plain", "...."), [] { return KEY::State().gcolUsers->Item("Plain")->Privileges(); },
         "......F.  A..."},
    };
    for (const auto& c : cases) {
        // Some values survive a later read that lacks them, so without this reset a case could
        // pass on what an earlier one left.
        KEY::ResetState();
        QStringList lines{"version=5.30"};
        // A case may hold two file lines joined by a line break; each has to be written as a line
        // of its own.
        lines += c.line.split(QStringLiteral("\r\n"));
        lines << "EOF";
        read(lines);
        EXPECT_EQ(c.got(), c.expected) << c.line.toStdString();
    }
}

TEST_F(SystemConfigurationTest, KeptValuesSurviveALaterReadThatLacksThem)
{
    read({"version=5.30", "email_host=first.example.com", "email_password=pw", "EOF"});
    // This file names neither the host nor the password, so both stay from the first read. The
    // administrator lines are those of the new file.
    read({"version=5.30", "admin_info=x", "EOF"});
    EXPECT_EQ(KEY::State().gstrEmailHost, "first.example.com");
    EXPECT_EQ(KEY::State().gstrEmailPassword, "pw");
    EXPECT_EQ(KEY::State().gcolAdminInfo->Count(), 1);

    // Only a reset clears the kept values; the same short file now gives an empty host.
    KEY::ResetState();
    read({"version=5.30", "EOF"});
    EXPECT_EQ(KEY::State().gstrEmailHost, "");
}

TEST_F(SystemConfigurationTest, TheFirstLineIsAlwaysAnEntry)
{
    // "EOF" on the first line is an unknown key; the next read passes the end,
    // and after the retries the cached file is gone.
    writeKeyFile(keyFile, {"EOF"});
    // Running past the end is taken for a download still under way, so the reader waits and tries
    // again before it gives up. The test lasts as long as those tries.
    const VanError e = raisedBy([&] { KEY::Get_System_Configuration_32(keyFile); });
    EXPECT_EQ(e.Number, VbErr::InputPastEndOfFile);
    EXPECT_TRUE(e.Source.startsWith("Key:Get_System_Configuration_32 "));
    EXPECT_FALSE(QFile::exists(keyFile));
    EXPECT_FALSE(KEY::State().gcolUsers); // nothing was loaded
}

TEST_F(SystemConfigurationTest, AFileCompletedDuringTheWaitReadsAsTheWholeFile)
{
    const QStringList whole{"version=5.30",
                            "user=" + fixedColumns("Old User", "OACS"),
                            "admin_info=Call Ann",
                            "admin_info=Call Bob",
                            "EOF"};
    // The first three lines have no "EOF", so the first try runs past the end after it has already
    // read a user and an administrator line.
    writeKeyFile(keyFile, whole.mid(0, 3)); // the download has not finished
    // The timer fires on this thread, so the reader's wait must keep the event loop running; a
    // plain sleep would never see the finished file.
    QTimer::singleShot(300, [&] { writeKeyFile(keyFile, whole); });
    KEY::Get_System_Configuration_32(keyFile);
    // Each try must start with empty collections. The old-style user read twice would be a corrupt
    // file, and "Call Ann" kept from the first try would make three administrator lines.
    EXPECT_EQ(KEY::State().gcolUsers->Count(), 1);
    EXPECT_EQ(KEY::State().gcolAdminInfo->Count(), 2);
}

TEST_F(SystemConfigurationTest, AMissingFileIs9007)
{
    const VanError e = raisedBy([&] { KEY::Get_System_Configuration_32(keyFile); });
    EXPECT_EQ(e.Number, 9007);
    // The platform's error 53 is kept in the text, while the number tells callers that the key
    // file could not be opened.
    EXPECT_EQ(e.Description, "Can't open file " + keyFile + "\r\nError 53: File not found");
    EXPECT_TRUE(e.Source.startsWith("Key:Get_System_Configuration_32 "));
}

TEST_F(SystemConfigurationTest, ACorruptFileIs9008AndLeavesTheLoadedStateWhole)
{
    read({"version=5.30", "project=Demo;DEMO;", "user_properties=Ann;OAPIRVFC  AMDS;;;", "EOF"});
    // Holds the collection itself, so the comparison below fails even if it was swapped for
    // another with the same users.
    const auto usersBefore = KEY::State().gcolUsers;

    // A repeated old-style "user" line is an error, unlike a repeated user_properties line, which
    // is skipped.
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"repeated old user", [&] { writeKeyFile(keyFile, {"version=5.30", "project=X;X;", "user=A", "user=A", "EOF"}); }},
        // Written back as a ";"-list it would read as user "Pat" with privileges made of "OAPIRVFC  AMDS".
        {"old user with a \";\"",
         [&] { writeKeyFile(keyFile, {"version=5.30", "user=" + fixedColumns("Pat;OAPIRVFC  AMDS", "...."), "EOF"}); }},
        {"edited line",
         [&] {
             writeKeyFile(keyFile, {"version=5.30", "project=X;X;", "EOF"});
             QFile f(keyFile);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             QByteArray bytes = f.readAll();
             // The first line takes 50 bytes, so byte 60 is the third digit of the second line's
             // third character. It is changed to another valid hex digit, so the line keeps its
             // form and fails on its decoded value.
             bytes[60] = bytes[60] == 'A' ? 'B' : 'A';
             f.seek(0);
             f.write(bytes);
         }},
    };
    for (const auto& c : cases) {
        c.spoil();
        const VanError e = raisedBy([&] { KEY::Get_System_Configuration_32(keyFile); });
        EXPECT_EQ(e.Number, 9008) << c.name;
        EXPECT_TRUE(e.Source.startsWith("Key:Get_System_Configuration_32 ")) << c.name;
        EXPECT_TRUE(e.Description.contains("This error probably occured because the key file is corrupt. ")) << c.name;
        // The message ends with the file to replace and the last good copy beside it, so the
        // administrator can restore one from the other.
        EXPECT_TRUE(e.Description.endsWith("\r\n\r\n" + keyFile + "\r\n\r\nwith\r\n\r\n" + dir.path() + "/LASTGOOD.KEY"))
            << qPrintable(e.Description);
        EXPECT_EQ(KEY::State().gcolUsers, usersBefore) << c.name;
        // Project "X" stood before the damage in two of the files, and still nothing of them may
        // reach the state.
        EXPECT_EQ(KEY::GetProjectName("demo"), "Demo") << c.name;
    }
}

TEST_F(SystemConfigurationTest, WritesTheStateInItsFixedOrder)
{
    // The input has a repeated subdirectory, a wrong count, an old-style user, unsorted privileges
    // and an unknown key. None of these comes back in the same form.
    read({"version=5.30",
          "project=Demo;DEMO;",
          "project=Again;demo;",
          "!project=Gone;GONE;",
          "user_count=7",
          "user=" + fixedColumns("Old User", "OACS"),
          "user_properties=Ann;OAPIRVFC  AMDS;a@b;ann;",
          "default_user_privileges=OAPIRVFCMSD",
          "email_password=pw",
          "admin_info=Call Ann",
          "odd=1",
          "EOF"});
    KEY::Save_System_Configuration32(keyFile);
    // The count is worked out anew (2, not 7), the old user is written in the current layout, and
    // the second project and "odd" are gone. Keys the file lacked are written too, with their
    // defaults, such as revision 0 and MAPI, or empty.
    EXPECT_EQ(readKeyFile(keyFile), (QStringList{"version=5.30",
                                                 "revision=0",
                                                 "project=Demo;DEMO;",
                                                 "!project=Gone;GONE;",
                                                 "user_count=2",
                                                 "user_properties=Old User;OAPIRVFC  AM.S;;;",
                                                 "user_properties=Ann;OAPIRVFC  AMDS;a@b;ann;",
                                                 "check_login_name=no",
                                                 "default_user_privileges=OAPIRVFC  AMDS",
                                                 "email_system=MAPI",
                                                 "email_host=",
                                                 "from_email_address=",
                                                 "email_logon_name=",
                                                 "email_username=",
                                                 "email_password=pw",
                                                 "email_computer=",
                                                 "email_service=",
                                                 "read_email=",
                                                 "admin_info=Call Ann",
                                                 "EOF"}));
    // The file holds the e-mail password, so other accounts must not be able to read it.
    EXPECT_TRUE(ownerOnly(keyFile));
}

TEST_F(SystemConfigurationTest, TheLastGoodCopyIsWrittenOwnerOnlyOverAnOpenCopy)
{
    read({"version=5.30", "email_password=pw", "EOF"});
    const QString lastGood = KEY::LastGoodKeyPath(keyFile);
    EXPECT_EQ(lastGood, dir.path() + "/LASTGOOD.KEY");
    QFile old(lastGood);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    // An earlier copy that others may read must not pass its permissions on to the new one, which
    // holds the password.
    QFile::setPermissions(lastGood, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    KEY::Save_System_Configuration32(lastGood);
    EXPECT_TRUE(ownerOnly(lastGood));
    // The password would survive a second read anyway, so the state is cleared first to prove that
    // it comes from the saved file.
    KEY::ResetState();
    KEY::Get_System_Configuration_32(lastGood);
    EXPECT_EQ(KEY::State().gstrEmailPassword, "pw");
}

TEST_F(SystemConfigurationTest, TheWriterRefusesWhatWasNeverLoaded)
{
    // The collections do not exist before a first load. The writer must notice this before it
    // creates the file, or an almost empty one could replace a good one.
    const VanError notLoaded = raisedBy([&] { KEY::Save_System_Configuration32(keyFile); });
    EXPECT_EQ(notLoaded.Number, VbErr::ObjectNotSet);
    EXPECT_EQ(notLoaded.Source, "Key:Save_System_Configuration32 ");
    EXPECT_FALSE(QFile::exists(keyFile));

    read({"version=5.30", "EOF"});
    // The state is loaded now, so the error comes from opening the file and carries a deeper tag
    // behind the writer's own.
    const VanError noFolder = raisedBy([&] { KEY::Save_System_Configuration32(path("none/vantrel.key")); });
    EXPECT_EQ(noFolder.Number, VbErr::PathNotFound);
    EXPECT_TRUE(noFolder.Source.startsWith("Key:Save_System_Configuration32 "));
}

TEST_F(SystemConfigurationTest, AdminLinesAreLeftOutWhenNeverCreated)
{
    // Built by hand with the three collections set and gcolAdminInfo left null, which the writer
    // takes as no administrator lines.
    KeyState s;
    s.gcolProjects = std::make_shared<ProjectList>();
    s.gcolDeletedProjects = std::make_shared<ProjectList>();
    s.gcolUsers = std::make_shared<UserList>();
    KEY::WriteSystemConfiguration(keyFile, s);
    const QStringList lines = readKeyFile(keyFile);
    EXPECT_EQ(lines.first(), "version=");
    // The revision is empty here but "0" after a load without one, so that default comes from the
    // reader and not from KeyState.
    EXPECT_EQ(lines[1], "revision=");
    EXPECT_EQ(lines.last(), "EOF");
    // With no administrator lines, read_email is the last entry before "EOF".
    EXPECT_EQ(lines[lines.size() - 2], "read_email=");
}

TEST_F(SystemConfigurationTest, Lookups)
{
    // Before a load the two project lookups raise an error, while the user lookup and the
    // SharedSubs checks just answer false.
    EXPECT_EQ(raisedBy([] { KEY::GetProjectName("x"); }).Source, "Key:GetProjectName ");
    EXPECT_EQ(raisedBy([] { KEY::ProjectExists("x"); }).Source, "Key:ProjectExists ");
    EXPECT_FALSE(KEY::UserExists("Ann"));
    EXPECT_FALSE(SharedSubs::ProjectNameExists("Demo"));
    EXPECT_FALSE(SharedSubs::ProjectSubdirExists("DEMO"));
    EXPECT_FALSE(SharedSubs::UserNameExists("Ann"));

    read({"version=5.30", "project=Demo Project;DEMO;", "project=Other;OTHER;",
          "user_properties=Ann;OAPIRVFC  AMDS;;;", "user_properties=Bob;;;;", "EOF"});
    EXPECT_EQ(KEY::GetProjectName("demo"), "Demo Project");
    // An unknown subdirectory gives an empty name and no error, so callers have to test for it.
    EXPECT_EQ(KEY::GetProjectName("none"), "");
    EXPECT_TRUE(KEY::ProjectExists("Other"));
    // KEY::ProjectExists goes by the subdirectory, not by the name; SharedSubs has a separate
    // check for each.
    EXPECT_FALSE(KEY::ProjectExists("Demo Project"));
    EXPECT_EQ(KEY::GetUserList(), "Ann;Bob;");
    EXPECT_TRUE(KEY::UserExists("ANN"));
    EXPECT_FALSE(KEY::UserExists("Carl"));
    EXPECT_TRUE(SharedSubs::ProjectNameExists("DEMO PROJECT"));
    EXPECT_FALSE(SharedSubs::ProjectNameExists("DEMO"));
    EXPECT_TRUE(SharedSubs::ProjectSubdirExists("demo"));
    EXPECT_TRUE(SharedSubs::UserNameExists("bob"));
    EXPECT_EQ(KEY::SystemConfigurationFileName(), "vantrel.key");
}

TEST(VersionNumbers, LeadingDecimalNumber)
{
    // Reading stops at the first character that cannot continue the number, so "5.30.0005" gives
    // 5.3 and "5.31 beta" 5.31. Text that does not start with a number gives 0.
    const struct {
        const char* text;
        float expected;
    } cases[] = {{"5.30", 5.3f}, {"5.30.0005", 5.3f}, {"", 0.0f}, {"6", 6.0f}, {"5.31 beta", 5.31f}, {"x5", 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(KEY::VersionNumber(c.text), c.expected) << c.text;
    EXPECT_EQ(KEY::ClientVersionNumber(), 5.3f);
    KEY::State().gstrSystemVersion = "5.30.0005";
    // The part after the second dot does not count, so a server with another build of the same
    // version is no upgrade. Both sides come from the same conversion, so comparing floats exactly
    // works.
    EXPECT_EQ(KEY::ServerVersionNumber(), KEY::ClientVersionNumber());
}

// The server's version is newer than the client's.
class UpgradeTest : public SystemConfigurationTest {
protected:
    QStringList refreshed;
    QStringList opened;
    int supportShown = 0;
    int endRequested = 0;

    // The base set-up runs first, then the links are replaced by ones that record the calls; no
    // browser opens and the test program does not end.
    void SetUp() override
    {
        SystemConfigurationTest::SetUp();
        Link().UpdateDbFile = [this](const QString& name) { refreshed << name; };
        Link().OpenUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        Link().ShowSupportWindow = [this] { ++supportShown; };
        Link().EndProgram = [this] { ++endRequested; };
    }

    // Version 5.31 is just above the client's 5.3, so the load stops with an error, which is
    // returned for the test to look at.
    VanError readNewer()
    {
        return raisedBy([&] { read({"version=5.31", "project=Demo;DEMO;", "EOF"}); });
    }
};

TEST_F(UpgradeTest, EqualOrOlderServersAreAccepted)
{
    // An empty version counts as 0 and "5.30.9999" as 5.3, so none of these is above the client's.
    for (const char* v : {"5.30", "", "5.2", "5.30.9999"}) {
        read({QStringLiteral("version=") + v, "EOF"});
        EXPECT_EQ(KEY::State().gstrSystemVersion, v);
    }
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(endRequested, 0);
}

TEST_F(UpgradeTest, WithoutSetupOptionsTheUserIsSentToTheAdministrator)
{
    const VanError e = readNewer();
    // The load does not return normally once the program is to end; the special number lets
    // callers tell this from a broken file.
    EXPECT_EQ(e.Number, ProgramErrorNumbers::ProgramEnding);
    EXPECT_TRUE(e.Source.startsWith("Key:Get_System_Configuration_32 "));
    // The set-up options are refreshed first, since they decide which message is shown.
    EXPECT_EQ(refreshed, QStringList{"setup.txt"});
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].text,
              "A new version (5.31) of Vantrel has been installed on the Vantrel server. You must upgrade Vantrel Web "
              "Client on your computer to match the version of Vantrel on the server. Please contact your Vantrel "
              "administrator for upgrade instructions.");
    EXPECT_EQ(prompt.asked[0].buttons, "OK");
    EXPECT_EQ(prompt.asked[0].icon, 48);
    EXPECT_EQ(prompt.asked[0].title, "Upgrade Vantrel Web Client");
    EXPECT_EQ(supportShown, 1);
    EXPECT_EQ(endRequested, 1);
    EXPECT_FALSE(KEY::State().gcolProjects); // nothing of the newer file was taken
}

TEST_F(UpgradeTest, AWebAddressIsOpenedOnlyWhenTheUserSaysYes)
{
    // The address is set only when the program asks for the options, so the test also shows that
    // they are read before the message is chosen.
    Link().ReadClientSetupOptions = [] { Settings().gstrWebClientDownloadLocation = "https://example.com/vanterm"; };
    for (const char* answer : {"No", "Yes"}) {
        // Questions pile up in the prompt, so they are cleared for the count of one to hold in
        // each round.
        prompt.asked.clear();
        prompt.messageBoxAnswers = {answer};
        EXPECT_EQ(readNewer().Number, ProgramErrorNumbers::ProgramEnding);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, "Download Vantrel Web Client Upgrade");
        EXPECT_EQ(prompt.asked[0].buttons, "&Yes;&No");
        EXPECT_EQ(prompt.asked[0].icon, 32);
        EXPECT_TRUE(prompt.asked[0].text.endsWith(
            "You can download the lastest version of Vantrel Web Client from https://example.com/vanterm.\r\n\r\n"
            "Do you want to start the download now?"));
    }
    // One entry after both rounds: "Yes" opened the address and "No" did not. The program ends
    // either way, hence the two requests below.
    EXPECT_EQ(opened, QStringList{"https://example.com/vanterm"});
    EXPECT_EQ(supportShown, 0);
    EXPECT_EQ(endRequested, 2);
}

TEST_F(UpgradeTest, ALocationThatIsNoWebAddressIsNeverOpened)
{
    // A local file, a network share, a script and an address without a host. Each must lead to the
    // plain message that sends the user to the administrator, without an offer to download.
    for (const char* location : {"file:///etc/passwd", "\\\\server\\share\\setup", "javascript:alert(1)", "http://"}) {
        Settings().gstrWebClientDownloadLocation = location;
        prompt.asked.clear();
        EXPECT_EQ(readNewer().Number, ProgramErrorNumbers::ProgramEnding);
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_EQ(prompt.asked[0].title, "Upgrade Vantrel Web Client") << location;
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpgradeTest, TheSetupProgramIsNamedNeverStarted)
{
    QDir().mkpath(path("setup"));
    // An empty file is enough, since the program is named in the message and not run.
    QFile exe(path("setup/setup.exe"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    Settings().gstrWebClientSetup = path("setup");
    // Both ways to upgrade are set here. The set-up program goes before the download, so the
    // message has just "OK" and no address is opened.
    Settings().gstrWebClientDownloadLocation = "https://example.com/vanterm";
    EXPECT_EQ(readNewer().Number, ProgramErrorNumbers::ProgramEnding);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0].buttons, "OK");
    EXPECT_TRUE(prompt.asked[0].text.contains(path("setup") + "\\setup.exe"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(endRequested, 1);
}

TEST_F(UpgradeTest, ARefreshFailureIsPassedOnTagged)
{
    // The failure comes while the options are refreshed, before any message. The caller gets this
    // error in place of ProgramEnding.
    Link().UpdateDbFile = [](const QString&) { Raise(9018, "no reply", "ManageCache:UpdateDbFile "); };
    const VanError e = readNewer();
    EXPECT_EQ(e.Number, 9018);
    EXPECT_EQ(e.Source, "Key:Get_System_Configuration_32 ManageCache:UpdateDbFile ");
}

} // namespace
