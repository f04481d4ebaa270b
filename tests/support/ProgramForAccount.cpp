#include "tests/support/ProgramForAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ProgramName = QStringLiteral("vt-program-driver");

} // namespace

ProgramForAccount::ProgramForAccount(uid_t uid, gid_t gid) : m_uid(uid), m_gid(gid)
{
    const QString program = QStringLiteral(VT_PROGRAM_DRIVER_EXE);
    QStringList tried;
    // The test's own temporary folder first; TMPDIR can name one of the
    // user's that others cannot enter.
    for (const QString& place : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        if (tried.contains(place))
            continue;
        tried << place;
        auto dir = std::make_unique<QTemporaryDir>(place + QStringLiteral("/vt-program-XXXXXX"));
        if (!dir->isValid())
            continue;
        // Its owner's, which the account may enter and read, not change.
        const QString copy = dir->filePath(ProgramName);
        if (::chmod(QFile::encodeName(dir->path()).constData(), 0755) != 0 || !QFile::copy(program, copy)
            || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            continue;
        // A folder on a file system mounted noexec would hold a copy it cannot run.
        if (!asAccount(QStringLiteral("test -x \"$1\""), copy))
            continue;
        m_dir = std::move(dir);
        return;
    }
    m_missing = QStringLiteral("no folder the account %1 can enter holds a copy of the program (tried %2)")
                    .arg(uid)
                    .arg(tried.join(QStringLiteral(", ")));
}

ProgramForAccount::~ProgramForAccount() = default;

QString ProgramForAccount::Executable() const
{
    return m_dir ? m_dir->filePath(ProgramName) : QString();
}

bool ProgramForAccount::Reaches(const QString& folder) const
{
    return asAccount(QStringLiteral("cd -- \"$1\""), folder);
}

bool ProgramForAccount::asAccount(const QString& command, const QString& path) const
{
    // Asked as the account itself: access lists and groups count as they
    // will for the program.
    QProcess test;
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    test.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(120);
    });
    test.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, QStringLiteral("sh"), path});
    return test.waitForFinished(30000) && test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0;
}
