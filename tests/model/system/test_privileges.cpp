/*
 * Checks who may do what in a project, by running the privilege checks against real key files in a
 * temporary cache. A check on a project first asks the link to refresh the project's privilege
 * file, then reads it and drops names that are no system users. An empty result means the system
 * privileges apply; otherwise the entries in the list decide, with system Setup as a fallback for
 * opening the project and managing its users. The current user comes from the shared Settings, so
 * tests switch users by changing gstrUserName between calls.
 */
#include "KeyFixture.h"

#include "model/system/Privileges.h"

#include <optional>

namespace {

using Check = bool (*)(const UserPrivilegesList*);

// The order here sets the order of the letters in answers(). It differs from the stored text: a
// key file has "OAPIRVFC  AMDS", with two unused places and A before M, while full rights read
// here as "OAPIRVFCMADS". Assign and Append both show as "A" and are told apart by their place.
const struct {
    const char* name;
    Check check;
} kPerAction[] = {
    {"Originate", Privileges::OriginatePrivilege}, {"Assign", Privileges::AssignPrivilege},
    {"Postpone", Privileges::PostponePrivilege},   {"Investigate", Privileges::InvestigatePrivilege},
    {"Resolve", Privileges::ResolvePrivilege},     {"Verify", Privileges::VerifyPrivilege},
    {"Fail", Privileges::FailPrivilege},           {"Close", Privileges::ClosePrivilege},
    {"Modify", Privileges::ModifyPrivilege},       {"Append", Privileges::AppendPrivilege},
    {"Delete", Privileges::DeletePrivilege},       {"Setup", Privileges::SetupPrivilege},
};

class PrivilegesTest : public KeyFixture {
protected:
    // The subdirectories for which a refresh was asked, in order.
    QStringList refreshed;

    // Leaves three system users to choose from: Admin holds all privileges, Ann all but Setup, and
    // Bob just Originate. Admin is the current user until a test changes it.
    void SetUp() override
    {
        KeyFixture::SetUp();
        RunState().gstrConnectionState = "Connected";
        Settings().gstrUserName = "Admin";
        writeKeyFile(path("vantrel.key"), {"version=5.30", "project=Demo;DEMO;",
                                           "user_properties=Admin;OAPIRVFC  AMDS;;;",
                                           "user_properties=Ann;OAPIRVFC  AMD.;;;",
                                           "user_properties=Bob;O.......  ....;;;", "EOF"});
        KEY::Get_System_Configuration_32(path("vantrel.key"));
        // The project's folder must exist before restrict() can write into it, and the offline
        // check looks for it too.
        QDir().mkpath(path("DEMO"));
        // The refresh is recorded and fetches nothing, so the privilege file stays as the test
        // wrote it.
        Link().UpdateUserPrivileges = [this](const QString& subdir) { refreshed << subdir; };
    }

    QString privilegeFile() const { return path("DEMO/UserPrivileges.key"); }

    // The project's privilege file with these "name;privileges;" entries.
    void restrict(const QStringList& entries)
    {
        // With no entries this would write just "EOF", an empty list, which leaves the project
        // unrestricted.
        QStringList lines;
        for (const QString& e : entries)
            lines << "user_privileges=" + e;
        lines << "EOF";
        writeKeyFile(privilegeFile(), lines);
    }

    // The per-action answers as a 12-letter text, "-" for false.
    static QString answers(const UserPrivilegesList* list)
    {
        // The checks look up the current user themselves, so the same list gives other answers
        // once gstrUserName changes.
        QString out;
        for (const auto& c : kPerAction)
            out += c.check(list) ? QChar(c.name[0]) : u'-';
        return out;
    }
};

TEST_F(PrivilegesTest, AnUnrestrictedProjectUsesTheSystemPrivileges)
{
    // No privilege file exists yet, which reads as an empty list and not as an error.
    const UserPrivilegesList list = Privileges::GetProjectUserPrivileges("DEMO");
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(refreshed, QStringList{"DEMO"});
    EXPECT_EQ(answers(&list), "OAPIRVFCMADS");
    EXPECT_TRUE(Privileges::UserHasProjectAccess("Admin", "DEMO"));
    EXPECT_TRUE(Privileges::UserHasProjectAccess("Bob", "DEMO"));
    EXPECT_TRUE(Privileges::ProjectConfigurationPrivilegeEx("DEMO"));
    EXPECT_TRUE(Privileges::ManageProjectUsersPrivilege("DEMO"));

    Settings().gstrUserName = "Bob";
    EXPECT_EQ(answers(&list), "O-----------");
    EXPECT_FALSE(Privileges::ProjectConfigurationPrivilegeEx("DEMO"));
    EXPECT_FALSE(Privileges::RenameProjectPrivilege("DEMO"));
    EXPECT_FALSE(Privileges::DeleteProjectPrivilege("DEMO"));
    // Bob lacks Setup, yet may copy a project that is open to him; CopyListPrivilege asks for more
    // and refuses him.
    EXPECT_TRUE(Privileges::CopyPrivilege("DEMO"));
    EXPECT_FALSE(Privileges::CopyListPrivilege("DEMO"));
}

TEST_F(PrivilegesTest, AListedUserHasTheEntrysPrivilegesNotTheSystemOnes)
{
    restrict({"Ann;....R...  ..D.;", "Bob;OAPIRVFC  AMDS;"});
    const UserPrivilegesList list = Privileges::GetProjectUserPrivileges("DEMO");
    // User names match whatever their case, so "ann" finds the entry "Ann".
    Settings().gstrUserName = "ann";
    // The entry "....R...  ..D." grants Resolve and Delete. Ann's wider system privileges must not
    // show through.
    EXPECT_EQ(answers(&list), "----R-----D-");
    Settings().gstrUserName = "Bob";
    // The list can also give more than the system does: Bob holds only Originate there, but
    // everything here.
    EXPECT_EQ(answers(&list), "OAPIRVFCMADS");
    EXPECT_TRUE(Privileges::ProjectConfigurationPrivilegeEx("DEMO"));
    EXPECT_TRUE(Privileges::CopyListPrivilege("DEMO"));
}

TEST_F(PrivilegesTest, AListWithoutTheCurrentUserGrantsNothing)
{
    restrict({"Ann;OAPIRVFC  AMDS;"});
    const UserPrivilegesList list = Privileges::GetProjectUserPrivileges("DEMO");
    // A list that has entries but not the current user must not fall back to the system
    // privileges, as an empty list does.
    EXPECT_EQ(answers(&list), "------------"); // Admin holds everything in the system
    EXPECT_FALSE(Privileges::CopyPrivilege("DEMO"));
    EXPECT_FALSE(Privileges::UserInProjectList("Admin", list));
    EXPECT_TRUE(Privileges::UserInProjectList("ANN", list));
}

TEST_F(PrivilegesTest, SystemSetupOpensARestrictedProjectOnlyWhenNobodyInItHoldsSetup)
{
    // Ann's entry differs only in its last place, Setup. Without it nobody listed could manage the
    // project, so a system user with Setup is let in; with it Admin is kept out.
    const struct {
        const char* name;
        QStringList entries;
        bool access;
        bool manage;
    } cases[] = {
        {"nobody listed holds Setup", {"Ann;OAPIRVFC  AMD.;"}, true, true},
        {"a listed user holds Setup", {"Ann;OAPIRVFC  AMDS;"}, false, false},
    };
    for (const auto& c : cases) {
        restrict(c.entries);
        EXPECT_EQ(Privileges::UserHasProjectAccess("Admin", "DEMO"), c.access) << c.name;
        EXPECT_EQ(Privileges::ManageProjectUsersPrivilege("DEMO"), c.manage) << c.name;
        const UserPrivilegesList list = Privileges::GetProjectUserPrivileges("DEMO");
        // Being let in does not grant the actions: Admin is still not in the list, so each
        // per-action check says no in both cases.
        EXPECT_EQ(answers(&list), "------------") << c.name;
    }
    // A system user without Setup stays out either way.
    EXPECT_FALSE(Privileges::UserHasProjectAccess("Bob", "DEMO"));
}

TEST_F(PrivilegesTest, WhoManagesTheProjectUsers)
{
    // Once a listed user holds Setup, only listed users with Setup manage the users. If none holds
    // it, any listed user may, and so may an unlisted one with system Setup. Without a list,
    // system Setup decides alone.
    const struct {
        const char* name;
        const char* user;
        QStringList entries;
        bool expected;
    } cases[] = {
        {"listed, nobody holds Setup", "Bob", {"Bob;O.......  ....;"}, true},
        {"listed with Setup", "Bob", {"Bob;O.......  ...S;"}, true},
        {"listed without Setup beside one with it", "Bob", {"Bob;O.......  ....;", "Ann;........  ...S;"}, false},
        {"not listed, system Setup, nobody holds Setup", "Admin", {"Bob;O.......  ....;"}, true},
        {"not listed, no system Setup", "Ann", {"Bob;O.......  ....;"}, false},
        {"unrestricted, no system Setup", "Ann", {}, false},
    };
    for (const auto& c : cases) {
        // A case without entries needs the file gone, or the list of the case before would still
        // apply.
        QFile::remove(privilegeFile());
        if (!c.entries.isEmpty())
            restrict(c.entries);
        Settings().gstrUserName = c.user;
        EXPECT_EQ(Privileges::ManageProjectUsersPrivilege("DEMO"), c.expected) << c.name;
    }
}

TEST_F(PrivilegesTest, NamesThatAreNoSystemUsersAreDroppedAndAnEmptiedFileDeleted)
{
    // "Gone" is no system user, so its entry is dropped although it is well formed; Ann's entry
    // keeps the list in force.
    restrict({"Gone;OAPIRVFC  AMDS;", "Ann;OAPIRVFC  AMD.;"});
    UserPrivilegesList list = Privileges::GetProjectUserPrivileges("DEMO");
    ASSERT_EQ(list.Count(), 1);
    // Item counts from 1.
    EXPECT_EQ(list.Item(1)->Name, "Ann");
    EXPECT_TRUE(QFile::exists(privilegeFile()));

    // With both names dropped nothing is left, so the file is deleted and the project falls back
    // to the system privileges. That is why Bob, who was never listed, gets in below.
    restrict({"Gone;OAPIRVFC  AMDS;", "Left;OAPIRVFC  AMDS;"});
    list = Privileges::GetProjectUserPrivileges("DEMO");
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(QFile::exists(privilegeFile()));
    Settings().gstrUserName = "Bob";
    EXPECT_TRUE(Privileges::UserHasProjectAccess("Bob", "DEMO"));
}

// A privilege file that lists only Ann, cut at several places, through the
// reading and the access rule. One cut before any whole entry does not
// decode: read as no entry, it would open the project to everyone.
TEST_F(PrivilegesTest, AFileCutBeforeItsFirstEntryKeepsTheProjectClosed)
{
    // Writes the lines through the real writer and returns the raw bytes, which the cases then
    // cut. The scratch file lies outside the project folder, so it is never read as a privilege
    // list.
    const auto bytesOf = [this](const QStringList& lines) {
        const QString scratch = path("scratch.key");
        writeKeyFile(scratch, lines);
        QFile f(scratch);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray listed = bytesOf({"user_privileges=Ann;OAPIRVFC  AMD.;", "EOF"});
    const qsizetype firstLine = listed.indexOf("\r\n"); // four digits a character
    const QByteArray emptyList = bytesOf({"EOF"});
    // The first line has 35 characters, so firstLine is 140. A cut at 30 leaves seven groups and
    // two digits; a cut at 148 keeps the entry and half of "EOF". An entry without its line end
    // could be a shortened one and is refused, while "EOF" without one is accepted. Zero bytes and
    // a missing file count as an empty list.
    const struct {
        const char* name;
        std::optional<QByteArray> bytes; // none: no file
        std::optional<QStringList> entries; // none: the read fails with 62
    } cases[] = {
        {"cut inside a character of its first line", listed.left(30), std::nullopt},
        {"cut between characters of its first line", listed.left(4 * 18), std::nullopt}, // "user_privileges=An"
        {"first line whole but without its line end", listed.left(firstLine), std::nullopt},
        {"cut inside its end marker", listed.left(firstLine + 2 + 6), QStringList{"Ann;OAPIRVFC  AMD.;"}},
        {"ends after whole entries", listed.left(firstLine + 2), QStringList{"Ann;OAPIRVFC  AMD.;"}},
        {"whole", listed, QStringList{"Ann;OAPIRVFC  AMD.;"}},
        {"zero bytes", QByteArray(), QStringList{}},
        {"an empty list", emptyList, QStringList{}},
        {"an empty list whose end marker has no line end", emptyList.chopped(2), QStringList{}},
        {"missing", std::nullopt, QStringList{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(privilegeFile());
        // The inner scope closes the file, so its bytes are on disk before the read.
        if (c.bytes) {
            QFile f(privilegeFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.bytes);
        }
        if (!c.entries) {
            const VanError read = raisedBy([this] { KEY::ReadPrivilegeFile(privilegeFile()); });
            EXPECT_EQ(read.Number, VbErr::InputPastEndOfFile);
            EXPECT_EQ(read.Source, "Key:ReadPrivilegeFile ");
            // The access check must pass the read error on. Bob is not listed, and taking the
            // failure for an empty list would let him in.
            const VanError access = raisedBy([] { Privileges::UserHasProjectAccess("Bob", "DEMO"); });
            EXPECT_EQ(access.Number, VbErr::InputPastEndOfFile);
            // Each layer puts its tag in front, so the outermost caller stands first and the place
            // of the failure last; the two checks leave room for tags between them.
            EXPECT_TRUE(access.Source.startsWith("Privileges:UserHasProjectAccess Privileges:GetProjectUserPrivileges "));
            EXPECT_TRUE(access.Source.endsWith("Key:ReadPrivilegeFile ")) << access.Source.toStdString();
            EXPECT_TRUE(QFile::exists(privilegeFile())) << "the cached copy is not taken for an empty list";
            continue;
        }
        QStringList read;
        for (const auto& entry : KEY::ReadPrivilegeFile(privilegeFile()))
            read << entry->Text();
        EXPECT_EQ(read, *c.entries);
        // Bob gets in only when the list is empty, through his system entry. Ann gets in either
        // way, by the list or by the system.
        EXPECT_EQ(Privileges::UserHasProjectAccess("Bob", "DEMO"), c.entries->isEmpty());
        EXPECT_TRUE(Privileges::UserHasProjectAccess("Ann", "DEMO"));
    }
}

TEST_F(PrivilegesTest, OfflineAProjectNeedsItsCacheFolder)
{
    RunState().gstrConnectionState = "Offline";
    EXPECT_TRUE(Privileges::UserHasProjectAccess("Admin", "demo")); // folder found whatever its case
    // Offline nothing can be fetched, so a project without a cache folder raises an error; a plain
    // "no" would look like a missing privilege.
    const VanError e = raisedBy([] { Privileges::UserHasProjectAccess("Admin", "OTHER"); });
    EXPECT_EQ(e.Number, VbErr::PathNotFound);
    EXPECT_EQ(e.Source, "Privileges:UserHasProjectAccess ");
    EXPECT_EQ(e.Description, "Path not found");
    // A subdirectory that would leave the cache folder is no project.
    EXPECT_FALSE(Privileges::UserHasProjectAccess("Admin", "..\\..\\etc"));

    RunState().gstrConnectionState = "Connected";
    // Connected, the same name gets as far as GetProjectUserPrivileges, which refuses it with an
    // error, where the offline check answered false.
    const VanError escape = raisedBy([] { Privileges::UserHasProjectAccess("Admin", "..\\..\\etc"); });
    EXPECT_EQ(escape.Number, VbErr::BadFileNameOrNumber);
    EXPECT_TRUE(escape.Source.startsWith("Privileges:UserHasProjectAccess Privileges:GetProjectUserPrivileges "));
}

TEST_F(PrivilegesTest, ACurrentUserWhoIsNoSystemUser)
{
    Settings().gstrUserName = "Stranger";
    // The two system-wide checks answer false for an unknown user, while
    // ManageProjectUsersPrivilege below raises an error for the same user.
    EXPECT_FALSE(Privileges::SystemSetupPrivilege());
    EXPECT_FALSE(Privileges::RestoreProjectPrivilege());
    const UserPrivilegesList empty;
    EXPECT_EQ(answers(&empty), "------------");
    const VanError e = raisedBy([] { Privileges::ManageProjectUsersPrivilege("DEMO"); });
    EXPECT_EQ(e.Number, VbErr::InvalidProcedureCall);
    EXPECT_EQ(e.Source, "Privileges:ManageProjectUsersPrivilege ");

    // Asked for a restricted project that does not list them, the system
    // lookup fails and its error reaches the caller untagged.
    restrict({"Ann;OAPIRVFC  AMD.;"});
    const VanError access = raisedBy([] { Privileges::UserHasProjectAccess("Stranger", "DEMO"); });
    EXPECT_EQ(access.Number, VbErr::InvalidProcedureCall);
    EXPECT_EQ(access.Source, "");
}

TEST_F(PrivilegesTest, SystemSetup)
{
    EXPECT_TRUE(Privileges::SystemSetupPrivilege());
    EXPECT_TRUE(Privileges::RestoreProjectPrivilege());
    // Ann holds everything but Setup, so this shows that Setup alone counts here.
    Settings().gstrUserName = "ann";
    EXPECT_FALSE(Privileges::SystemSetupPrivilege());
}

TEST_F(PrivilegesTest, WithoutAListOnlyOriginateRaises)
{
    // A null list is not an empty one: an empty list falls back to the system privileges, a null
    // one grants nothing. Callers of OriginatePrivilege must be ready for the error as well.
    const VanError e = raisedBy([] { Privileges::OriginatePrivilege(nullptr); });
    EXPECT_EQ(e.Number, VbErr::ObjectNotSet);
    EXPECT_EQ(e.Source, "Privileges:OriginatePrivilege ");
    for (const auto& c : kPerAction)
        if (c.check != Privileges::OriginatePrivilege) {
            EXPECT_FALSE(c.check(nullptr)) << c.name;
        }
}

TEST_F(PrivilegesTest, RefreshAndReadFailuresAreTaggedByTheAskingCheck)
{
    // The refresh fails before any file is read, so each call below meets the same error at the
    // same depth.
    Link().UpdateUserPrivileges = [](const QString&) { Raise(9018, "no reply", "ManageCache:UpdateUserPrivileges "); };
    // Each check adds its own tag in front of the two inner ones. The last row calls
    // GetProjectUserPrivileges directly, so nothing stands before them.
    const struct {
        const char* tag;
        std::function<void()> call;
    } cases[] = {
        {"Privileges:UserHasProjectAccess ", [] { Privileges::UserHasProjectAccess("Admin", "DEMO"); }},
        {"Privileges:ProjectConfigurationPrivilegeEx ", [] { Privileges::ProjectConfigurationPrivilegeEx("DEMO"); }},
        {"Privileges:ManageProjectUsersPrivilege ", [] { Privileges::ManageProjectUsersPrivilege("DEMO"); }},
        {"Privileges:CopyListPrivilege ", [] { Privileges::CopyListPrivilege("DEMO"); }},
        {"Privileges:CopyPrivilege ", [] { Privileges::CopyPrivilege("DEMO"); }},
        {"", [] { Privileges::GetProjectUserPrivileges("DEMO"); }},
    };
    for (const auto& c : cases) {
        const VanError e = raisedBy(c.call);
        EXPECT_EQ(e.Number, 9018);
        EXPECT_EQ(e.Source, QString::fromLatin1(c.tag) +
                                "Privileges:GetProjectUserPrivileges ManageCache:UpdateUserPrivileges ");
    }
}

} // namespace
