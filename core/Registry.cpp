#include "core/Registry.h"

#include "core/Local.h"
#include "core/Paths.h"
#include "core/ProgramState.h"
#include "core/VanError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString g_settingsFolder;

class EmptyHive : public Registry::RegistryHive {
public:
    std::unique_ptr<Registry::RegistryKey> OpenKey(const QString&) const override { return nullptr; }
};

const Registry::RegistryHive* g_hive = nullptr;

const Registry::RegistryHive& hive()
{
    static const EmptyHive empty;
    return g_hive ? *g_hive : empty;
}

constexpr int kNameBuffer = 100; // characters, the NUL included
constexpr int kLastIndex = 100;

// The section "General" is the ini file's own top-level section.
QString settingKey(const QString& section, const QString& key)
{
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return key;
    return section + u'/' + key;
}

} // namespace

QString Registry::SettingsFile(const QString& appName)
{
    QString folder = g_settingsFolder;
    if (folder.isEmpty()) {
        const QString config = ConfigurationFolder();
        if (config.isEmpty())
            return {};
        folder = Paths::Join(config, QStringLiteral("Vantrel"));
    }
    return Paths::Join(folder, appName + QStringLiteral(".ini"));
}

QString Registry::ConfigurationFolder()
{
    // A relative path names no folder of the user's: it would be taken from
    // wherever the program was started.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome))
        return configHome;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home) && QFileInfo(home).isDir())
        return Paths::Join(home, QStringLiteral(".config"));
    return {};
}

void Registry::SetSettingsFolder(const QString& folder)
{
    g_settingsFolder = folder;
}

void Registry::SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& setting)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty() || !Paths::IsSafeName(appName))
        Raise(VbErr::InvalidProcedureCall);
    // The store is written through any link in its place, and its folder is
    // made when missing: in a folder another user could change (or make), a
    // link there may be his, pointing at a file of the user's.
    const QString file = SettingsFile(appName);
    if (file.isEmpty())
        Raise(VbErr::PathNotFound, Local::ResolveLocString(10631, {QStringLiteral("$Key"), key}),
              QStringLiteral("Registry:SaveSetting "));
    QString folder = QFileInfo(file).absolutePath();
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    if (!Paths::IsOwnFolder(folder))
        Raise(VbErr::PermissionDenied,
              Local::ResolveLocString(10380, {QStringLiteral("$Key"), key, QStringLiteral("$File"),
                                              QDir::toNativeSeparators(file), QStringLiteral("$Folder"),
                                              QDir::toNativeSeparators(folder)}),
              QStringLiteral("Registry:SaveSetting "));
    // Made the user's alone, whatever the umask and a shared group of the
    // folder above: the folders missing, and the file, which the store's
    // rewrite keeps the mode of.
    Paths::MakePrivateFolder(QFileInfo(file).absolutePath());
    if (const int made = ::open(QFile::encodeName(file).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
        made >= 0)
        ::close(made);
    QSettings store(file, QSettings::IniFormat);
    store.setValue(settingKey(section, key), setting);
    store.sync();
    if (store.status() != QSettings::NoError)
        Raise(VbErr::PathFileAccessError,
              Local::ResolveLocString(10630, {QStringLiteral("$Key"), key, QStringLiteral("$File"),
                                              QDir::toNativeSeparators(file)}),
              QStringLiteral("Registry:SaveSetting "));
}

QString Registry::GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    if (appName.isEmpty() || !Paths::IsSafeName(appName) || SettingsFile(appName).isEmpty())
        return defaultValue;
    const QSettings store(SettingsFile(appName), QSettings::IniFormat);
    return store.value(settingKey(section, key), defaultValue).toString();
}

void Registry::SaveProgramDirectory(const QString& programDirectory)
{
    SaveSetting(RegistryValues::SetupApplication, RegistryValues::SetupSection, RegistryValues::ProgramDirectoryKey,
                programDirectory);
}

void Registry::SetCurrentUserHive(const RegistryHive* h)
{
    g_hive = h;
}

QString Registry::EnumRegistrySubkeys(const RegistryKey& key)
{
    QString list;
    for (int index = 0; index <= kLastIndex; ++index) {
        const std::optional<QString> name = key.EnumKey(index);
        if (!name)
            break;
        // The name as far as the buffer holds it, up to its first NUL.
        QString text = name->left(kNameBuffer - 1);
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        list += text + u';';
    }
    return list;
}

QString Registry::GetMailProfileNames()
{
    std::unique_ptr<RegistryKey> key = hive().OpenKey(RegistryValues::ProfilesKey);
    if (!key)
        key = hive().OpenKey(RegistryValues::OldProfilesKey);
    if (!key)
        return {};
    return EnumRegistrySubkeys(*key);
}

namespace {
const bool registered = ProgramState::AddReset([] {
    g_settingsFolder.clear();
    g_hive = nullptr;
});
} // namespace
