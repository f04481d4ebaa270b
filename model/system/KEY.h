#pragma once

#include "core/Collection.h"
#include "model/system/clsProjectItem.h"
#include "model/system/clsUser.h"
#include "model/system/clsUserPrivileges.h"

#include <QString>

#include <functional>
#include <memory>

using ProjectList = Collection<ProjectItemPtr>;
using UserList = Collection<UserPtr>;
using AdminInfoList = Collection<QString>;

// The loaded system configuration. Collections are null until the first read;
// every successful read replaces them with new ones.
struct KeyState {
    QString gstrSystemVersion;
    // "" before the first read; "0" after a read of a file without "revision".
    QString gvntSystemRevision;
    QString gstrSystemConfigurationPath;
    std::shared_ptr<ProjectList> gcolProjects;
    std::shared_ptr<ProjectList> gcolDeletedProjects;
    std::shared_ptr<UserList> gcolUsers;
    QString gstrDefaultUserPrivileges;
    bool gblnCheckLoginName = false;
    QString gstrEmailSystem;
    QString gstrEmailHost;
    QString gstrFromEmailAddress;
    QString gstrEmailLogonName;
    QString gstrEmailUsername;
    QString gstrEmailPassword; // never logged or shown in clear
    QString gstrEmailComputer;
    QString gstrEmailService;
    QString gstrReadEmail;
    std::shared_ptr<AdminInfoList> gcolAdminInfo;
};

// The system configuration file "vantrel.key", the project privilege files and
// the lookups over the loaded configuration.
namespace KEY {

KeyState& State();
void ResetState();

// Reads the file into the global state, which is replaced only when the whole
// read succeeds. Errors: 9007 (cannot open), 62 (ends early four times; the
// file is then deleted), 9008 (corrupt), ProgramEnding (9040).
void Get_System_Configuration_32(const QString& path);
// Writes the global state to the file, owner-only.
void Save_System_Configuration32(const QString& path);

// One reading attempt into `into`, without retries or the 9007/9008 wrapping:
// resets the values a read resets, keeps the others, and calls onVersion with
// the "version" value when it is met. Raises the run-time errors as met.
void ReadSystemConfiguration(const QString& path, KeyState& into,
                             const std::function<void(const QString&)>& onVersion = {});
// Writes a configuration in the stored order, owner-only. Refuses (91) a
// configuration whose project or user list was never loaded.
void WriteSystemConfiguration(const QString& path, const KeyState& from);

QString GetProjectName(const QString& subdir);
bool ProjectExists(const QString& subdir);
QString GetUserList();
bool UserExists(const QString& userName);

QString SystemConfigurationFileName();
// The last good copy of the key file that start-up writes, and its path beside a key file.
QString LastGoodFileName();
QString LastGoodKeyPath(const QString& keyFilePath);

float ClientVersionNumber();
float ServerVersionNumber();
// The leading decimal number of a version text, "." as the point.
float VersionNumber(const QString& versionText);

// Tells the user the client must be upgraded, offers what the client set-up
// options allow, asks the program to end and raises ProgramEnding (9040): the
// program is ending, so callers stop without an error window.
[[noreturn]] void PromptClientUpgrade(const QString& versionText);

// A project privilege file; a missing file gives an empty list and a file
// that ends early the entries read so far.
UserPrivilegesList ReadPrivilegeFile(const QString& path);
// Writes the list as a privilege file, owner-only.
void WritePrivilegeFile(const QString& path, const UserPrivilegesList& privileges);

// The old four-letter privilege text of a legacy "user" line as a 10-letter
// privilege string.
QString ConvertOldPrivileges(const QString& oldText);

} // namespace KEY
