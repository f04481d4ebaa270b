#pragma once

#include <QString>

#include <memory>
#include <optional>

// The two places where the client touches per-user platform settings: the
// per-user settings store, where start-up records the program folder, and the
// names of the user's mail profiles.
namespace Registry {

// The per-user setting that start-up writes at every start.
namespace RegistryValues {
inline const QString SetupApplication = QStringLiteral("Vantrel Setup");
inline const QString SetupSection = QStringLiteral("General");
inline const QString ProgramDirectoryKey = QStringLiteral("Program Directory");
inline const QString ProfilesKey =
    QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles");
inline const QString OldProfilesKey = QStringLiteral("Software\\Microsoft\\Windows Messaging Subsystem\\Profiles");
} // namespace RegistryValues

// ---- per-user settings store ----
// One ini file per application in the user's configuration folder
// ("<config>/Vantrel/<application>.ini"), a section per group.

// Writes a value; raises 75 when the store cannot be written, and, before
// anything is written, 70 when its folder is one another user could change
// and 76 when no folder is named for it.
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& setting);
// Reads a value, or the default when it is not there.
QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue = {});
// Records the program folder under "Vantrel Setup" / "General" / "Program Directory".
void SaveProgramDirectory(const QString& programDirectory);
// The ini file that holds an application's settings; "" when there is none.
QString SettingsFile(const QString& appName);
// The user's configuration folder: XDG_CONFIG_HOME, else ".config" in the
// home folder; "" when neither names a folder.
QString ConfigurationFolder();
// Tests point the store at a folder of their own; an empty text restores the default.
void SetSettingsFolder(const QString& folder);

// ---- mail profiles ----

// An open registry key: the name of the sub-key at an index, or nullopt when
// there are no more (ERROR_NO_MORE_ITEMS).
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    virtual std::optional<QString> EnumKey(int index) const = 0;
};

// The current user's hive: opens a sub-key by path, nullptr when it can't.
class RegistryHive {
public:
    virtual ~RegistryHive() = default;
    virtual std::unique_ptr<RegistryKey> OpenKey(const QString& path) const = 0;
};

// Installs the hive to read (not owned); nullptr restores the default, a
// hive without keys, as this platform has no registry.
void SetCurrentUserHive(const RegistryHive* hive);

// The delimited list of the key's sub-key names ("a;b;"), at most 101 of them.
QString EnumRegistrySubkeys(const RegistryKey& key);
// The delimited list of the user's mail profile names; "" when there is none.
QString GetMailProfileNames();

} // namespace Registry
