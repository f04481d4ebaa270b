/*
 * Checks the reading of mail profile names from a registry-like tree and the storing of user
 * settings in ini files. The profile tests install a fake hive that serves keys from memory and
 * notes which paths were opened. The settings tests send the store to a temporary folder and read
 * back what they saved, including file modes and refused names. The last test leaves the folder
 * unset and steers it through environment variables. Hive and folder are process-wide, so the
 * fixtures reset them in TearDown.
 */
#include "core/Registry.h"
#include "core/VanError.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Serves a fixed list as the subkeys of one key. An index outside the list gives no value, which
// is how the reader learns that the names have ended.
class FakeKey : public Registry::RegistryKey {
public:
    explicit FakeKey(QStringList names) : m_names(std::move(names)) {}
    std::optional<QString> EnumKey(int index) const override
    {
        if (index < 0 || index >= m_names.size())
            return std::nullopt;
        return m_names[index];
    }

private:
    QStringList m_names;
};

class FakeHive : public Registry::RegistryHive {
public:
    QHash<QString, QStringList> keys;
    // Records each path asked for, found or not. It is mutable because OpenKey is const in the
    // interface.
    mutable QStringList opened;
    std::unique_ptr<Registry::RegistryKey> OpenKey(const QString& path) const override
    {
        opened << path;
        // A null key means that the path does not exist, which is different from a key that exists
        // with an empty list.
        if (!keys.contains(path))
            return nullptr;
        return std::make_unique<FakeKey>(keys[path]);
    }
};

class MailProfiles : public ::testing::Test {
protected:
    void SetUp() override { Registry::SetCurrentUserHive(&hive); }
    // The registry code holds a plain pointer to the fixture's member, so it must be cleared
    // before the fixture is destroyed.
    void TearDown() override { Registry::SetCurrentUserHive(nullptr); }
    FakeHive hive;
};

QStringList numbered(int n)
{
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("P%1").arg(i);
    return names;
}

TEST_F(MailProfiles, NewerKeyFirstThenTheOlderOne)
{
    hive.keys[Registry::RegistryValues::ProfilesKey] = {"Outlook", "Work", "Home"};
    hive.keys[Registry::RegistryValues::OldProfilesKey] = {"Old"};
    EXPECT_EQ(Registry::GetMailProfileNames(), "Outlook;Work;Home;");

    // The older key counts only when the newer one is absent: with both there, "Old" did not
    // appear in the result above.
    hive.keys.remove(Registry::RegistryValues::ProfilesKey);
    EXPECT_EQ(Registry::GetMailProfileNames(), "Old;");

    hive.keys.clear();
    hive.opened.clear();
    EXPECT_EQ(Registry::GetMailProfileNames(), "");
    // With neither key present both are tried, the newer first. The record was cleared beforehand
    // so that it holds this call alone.
    EXPECT_EQ(hive.opened, QStringList({Registry::RegistryValues::ProfilesKey, Registry::RegistryValues::OldProfilesKey}));
}

TEST_F(MailProfiles, SubkeyListing)
{
    struct Case { QStringList names; QString want; } cases[] = {
        {{}, ""},
        {{"a"}, "a;"},
        {{"with\0nul", "b"}, "with;b;"},
        {{QString(120, u'x')}, QString(99, u'x') + ';'},
    };
    // The literal in the table ends at its NUL when it is turned into a QString, so the name is
    // rebuilt here with a real NUL inside. The listing must cut it there, giving "with;". The next
    // case shows the length limit: 120 characters come back as 99.
    cases[2].names[0] = QStringLiteral("with") + QChar(0) + QStringLiteral("nul");
    for (const auto& c : cases)
        EXPECT_EQ(Registry::EnumRegistrySubkeys(FakeKey(c.names)), c.want) << c.want.toStdString();

    // Indexes 0 to 100 are read: 101 names at the most.
    EXPECT_EQ(Registry::EnumRegistrySubkeys(FakeKey(numbered(150))), numbered(101).join(';') + ';');
    // Exactly 101 names fit, with the last at index 100, so nothing is lost here, whereas the 150
    // above lose the last 49.
    EXPECT_EQ(Registry::EnumRegistrySubkeys(FakeKey(numbered(101))), numbered(101).join(';') + ';');
}

TEST(MailProfilesDefault, ThisPlatformHasNoProfiles)
{
    // Null stands for the platform's own hive, which has no profiles here; the result is an empty
    // text and not an error.
    Registry::SetCurrentUserHive(nullptr);
    EXPECT_EQ(Registry::GetMailProfileNames(), "");
}

class UserSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Registry::SetSettingsFolder(dir.path());
    }
    // An empty folder ends the override, so later tests find the store through the environment
    // again.
    void TearDown() override { Registry::SetSettingsFolder({}); }
    QTemporaryDir dir;
};

TEST_F(UserSettings, ProgramDirectoryIsWrittenToTheSetupFile)
{
    Registry::SaveProgramDirectory(QStringLiteral("/opt/vanterm"));
    EXPECT_EQ(Registry::SettingsFile("Vantrel Setup"), dir.filePath("Vantrel Setup.ini"));
    EXPECT_EQ(Registry::GetSetting("Vantrel Setup", "General", "Program Directory"), "/opt/vanterm");
    QFile f(dir.filePath("Vantrel Setup.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("[General]")) << text.toStdString();

    // Written at every start: the latest folder wins.
    Registry::SaveProgramDirectory(QStringLiteral("/home/ann/vanterm"));
    EXPECT_EQ(Registry::GetSetting("Vantrel Setup", "General", "Program Directory"), "/home/ann/vanterm");
}

// The store and the folders made for it are the user's alone, whatever the
// umask and a shared group the folder above hands on (setgid).
TEST_F(UserSettings, TheStoreIsTheUsersAlone)
{
    // umask returns the mask it replaces, so the initializer both sets 002 and keeps the old
    // value. The destructor puts it back even when an ASSERT leaves the test early.
    struct RestoreMask {
        mode_t previous;
        ~RestoreMask() { ::umask(previous); }
    } restore{::umask(002)};
    // With the setgid bit on the parent, new folders may inherit that bit. Under mask 002 a
    // default folder would also be open to the group, so both effects must be undone for the modes
    // below to hold.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02755), 0);
    const QString folder = dir.filePath("config/Vantrel");
    Registry::SetSettingsFolder(folder);
    Registry::SaveProgramDirectory(QStringLiteral("/opt/vanterm"));
    // Keeps the setuid, setgid and sticky bits in the result, so an inherited setgid shows as
    // 02700 instead of 0700. A path that cannot be examined gives 07777, which matches none of the
    // expected modes.
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777u;
    };
    EXPECT_EQ(modeOf(dir.filePath("config")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "/Vantrel Setup.ini"), 0600u);
    EXPECT_EQ(Registry::GetSetting("Vantrel Setup", "General", "Program Directory"), "/opt/vanterm");
}

TEST_F(UserSettings, SectionsAndDefaults)
{
    // The same key "A" stands in two sections, and one key and value hold the characters that ini
    // syntax uses itself. Everything is saved before anything is read, so an entry that overwrote
    // another would show. The empty value must come back empty, not as the default.
    struct Case { const char* section; const char* key; const char* value; } cases[] = {
        {"General", "A", "1"}, {"Other", "A", "2"}, {"Other", "Key with = and ;", "x=y;z"}, {"General", "Empty", ""},
        {"Other", "Path", "C:\\Vantrel\\VANTRELDB"},
    };
    for (const auto& c : cases)
        Registry::SaveSetting("App", c.section, c.key, c.value);
    for (const auto& c : cases)
        EXPECT_EQ(Registry::GetSetting("App", c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(Registry::GetSetting("App", "Other", "Missing", "default"), "default");
    EXPECT_EQ(Registry::GetSetting("Nobody", "General", "A", "d"), "d");
}

TEST_F(UserSettings, ApplicationNamesStayInTheFolder)
{
    // An empty name or one with parent steps names no settings file. Saving throws, while reading
    // treats it like a missing setting and returns the default.
    for (const char* app : {"", "../escape", "a/../../b"}) {
        EXPECT_THROW(Registry::SaveSetting(app, "General", "K", "v"), VanError) << app;
        EXPECT_EQ(Registry::GetSetting(app, "General", "K", "d"), "d");
    }
}

TEST_F(UserSettings, UnwritableStoreIsAnError)
{
    // The store's folder is a path where a plain file stands, so the folder cannot be made. Unlike
    // a mode without write permission, this also fails for a superuser.
    Registry::SetSettingsFolder(dir.filePath("file-not-folder"));
    QFile blocker(dir.filePath("file-not-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        Registry::SaveProgramDirectory("/x");
        FAIL() << "no error";
    } catch (const VanError& e) {
        EXPECT_EQ(e.Number, VbErr::PathFileAccessError);
    }
}

// The store's folder: XDG_CONFIG_HOME when it names one, else ".config" in
// the home folder; a relative path names none, and without either nothing is
// written anywhere (not at the file system's root).
TEST(UserSettingsFolder, FromTheEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString home = dir.path();
    struct Case {
        const char* name;
        const char* configHome; // nullptr: unset
        QString homeValue;      // null: unset
        QString folder;         // "" when none
    } cases[] = {
        {"the configuration folder named", "/srv/config", home, QStringLiteral("/srv/config")},
        {"an empty one", "", home, home + QStringLiteral("/.config")},
        {"a relative one", "config", home, home + QStringLiteral("/.config")},
        {"none", nullptr, home, home + QStringLiteral("/.config")},
        {"no home", nullptr, QString(), QString()},
        {"an empty home", nullptr, QStringLiteral(""), QString()},
        {"a relative home", nullptr, QStringLiteral("home"), QString()},
        {"a home that is no folder", nullptr, dir.filePath("a-file"), QString()},
        {"a home that is not there", nullptr, dir.filePath("gone"), QString()},
        {"a relative one and no home", "config", QString(), QString()},
    };
    // qgetenv gives an empty value both for an empty variable and for one that is not set, so two
    // flags are kept to restore the right one of the two.
    const QByteArray configHomeBefore = qgetenv("XDG_CONFIG_HOME");
    const QByteArray homeBefore = qgetenv("HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    for (const Case& c : cases) {
        if (c.configHome)
            qputenv("XDG_CONFIG_HOME", c.configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // A null text unsets HOME and an empty one sets it to nothing. The table uses both, and in
        // both cases no folder may result.
        if (c.homeValue.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", QFile::encodeName(c.homeValue));
        EXPECT_EQ(Registry::ConfigurationFolder(), c.folder) << c.name;
        // Without a folder the file name is empty and saving fails with "path not found", but
        // reading still returns the default. Where there is a folder only the path is compared and
        // nothing is written, so "/srv/config" need not exist.
        if (c.folder.isEmpty()) {
            EXPECT_EQ(Registry::SettingsFile("Vantrel Setup"), QString()) << c.name;
            try {
                Registry::SaveProgramDirectory("/x");
                ADD_FAILURE() << c.name << ": no error";
            } catch (const VanError& e) {
                EXPECT_EQ(e.Number, VbErr::PathNotFound) << c.name;
            }
            EXPECT_EQ(Registry::GetSetting("Vantrel Setup", "General", "Program Directory", "d"), "d") << c.name;
        } else {
            EXPECT_EQ(Registry::SettingsFile("Vantrel Setup"), c.folder + QStringLiteral("/Vantrel/Vantrel Setup.ini")) << c.name;
        }
    }
    if (hadConfigHome)
        qputenv("XDG_CONFIG_HOME", configHomeBefore);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (hadHome)
        qputenv("HOME", homeBefore);
    else
        qunsetenv("HOME");
}

} // namespace
