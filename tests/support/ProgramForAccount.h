#pragma once

#include <QString>

#include <memory>

#include <sys/types.h>

class QTemporaryDir;

// The program driver (vt-program-driver) for a test that runs it as another
// account of the computer: a copy in a folder made for the run that the
// account can reach, wherever the build folder lies (a checkout in root's
// own home, 0700, is out of every other account's reach). The program loads
// nothing from the build folder: its libraries are the system's.
class ProgramForAccount {
public:
    ProgramForAccount(uid_t uid, gid_t gid);
    ~ProgramForAccount();
    ProgramForAccount(const ProgramForAccount&) = delete;
    ProgramForAccount& operator=(const ProgramForAccount&) = delete;

    // Empty when the copy is there for the account; else why not, for the
    // test to say as it skips.
    const QString& Missing() const { return m_missing; }
    QString Executable() const;
    // Whether the account can enter the folder (every folder above it too).
    bool Reaches(const QString& folder) const;

private:
    // Whether the shell command, given the path as $1, succeeds as the account.
    bool asAccount(const QString& command, const QString& path) const;

    uid_t m_uid;
    gid_t m_gid;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_missing;
};
