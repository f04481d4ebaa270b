#include "core/Registry.h"
#include "core/VanError.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    mutable QStringList opened;
    std::unique_ptr<Registry::RegistryKey> OpenKey(const QString& path) const override
    {
        opened << path;
        if (!keys.contains(path))
            return nullptr;
        return std::make_unique<FakeKey>(keys[path]);
    }
};

class MailProfiles : public ::testing::Test {
protected:
    void SetUp() override { Registry::SetCurrentUserHive(&hive); }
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

    hive.keys.remove(Registry::RegistryValues::ProfilesKey);
    EXPECT_EQ(Registry::GetMailProfileNames(), "Old;");

    hive.keys.clear();
    hive.opened.clear();
    EXPECT_EQ(Registry::GetMailProfileNames(), "");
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
    cases[2].names[0] = QStringLiteral("with") + QChar(0) + QStringLiteral("nul");
    for (const auto& c : cases)
        EXPECT_EQ(Registry::EnumRegistrySubkeys(FakeKey(c.names)), c.want) << c.want.toStdString();

    // Indexes 0 to 100 are read: 101 names at the most.
    EXPECT_EQ(Registry::EnumRegistrySubkeys(FakeKey(numbered(150))), numbered(101).join(';') + ';');
    EXPECT_EQ(Registry::EnumRegistrySubkeys(FakeKey(numbered(101))), numbered(101).join(';') + ';');
}

TEST(MailProfilesDefault, ThisPlatformHasNoProfiles)
{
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

TEST_F(UserSettings, SectionsAndDefaults)
{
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
    for (const char* app : {"", "../escape", "a/../../b"}) {
        EXPECT_THROW(Registry::SaveSetting(app, "General", "K", "v"), VanError) << app;
        EXPECT_EQ(Registry::GetSetting(app, "General", "K", "d"), "d");
    }
}

TEST_F(UserSettings, UnwritableStoreIsAnError)
{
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

} // namespace
