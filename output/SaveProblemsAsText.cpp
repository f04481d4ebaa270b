#include "output/SaveProblemsAsText.h"

#include "core/Codec.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/MSG.h"
#include "core/Mutex.h"
#include "core/OneLineText.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/UTIL.h"
#include "core/UserPrompt.h"
#include "core/SaveFile.h"
#include "core/VanError.h"
#include "model/config/clsProjectConfiguration.h"
#include "cache/DbErr.h"
#include "cache/clsProjectDB.h"
#include "startup/ManageCache.h"
#include "startup/MissingReports.h"
#include "startup/ProgramEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The run-time error "User interrupt occurred".
constexpr qint32 UserInterrupt = 18;
} // namespace

bool SaveProblemsAsText::FolderCanBeKept(const QString& folder)
{
    // A line break would be a line of the settings file of its own.
    return Codec::Storable(folder) == folder && !OneLineText::HasLineBreak(folder);
}

QString SaveProblemsAsText::ReportFileName(qint32 number)
{
    return QStringLiteral("qx%1.txt").arg(number);
}

QString SaveProblemsAsText::DefaultFolder()
{
    const auto usersOwn = [](const QString& folder) {
        return !folder.isEmpty() && Paths::IsOwnFolder(folder) && QFileInfo(folder).ownerId() == ::geteuid();
    };
    // The session's runtime folder is emptied at logout.
    const auto emptiedAtLogout = [](const QString& folder) {
        const QString path = QFileInfo(folder).canonicalFilePath();
        for (const QString& runtime : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/%1").arg(::geteuid())}) {
            const QString top = QFileInfo(runtime).canonicalFilePath();
            if (!top.isEmpty() && (path == top || path.startsWith(top + u'/')))
                return true;
        }
        return false;
    };
    const QString temp = qEnvironmentVariable("TEMP");
    if (usersOwn(temp) && !emptiedAtLogout(temp))
        return temp;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (usersOwn(documents) && !emptiedAtLogout(documents))
        return documents;
    return QDir::homePath();
}

void SaveProblemsAsText::WriteReportFile(const QString& path, const clsProblemReport& report,
                                         const clsProjectConfiguration& project, bool syncToDisk)
{
    const QFileInfo info(path);
    // A file the user made read-only is refused, not replaced (renaming over
    // it would replace it).
    if (info.exists() && !info.isWritable())
        Raise(VbErr::PermissionDenied, QStringLiteral("Permission denied"));
    // The reports are the project's: the files are the user's alone, and a
    // link found in a file's place is written through only when it is the
    // user's own, in a folder of the user's own, to a file of the user's by
    // a way no other user can change; that file keeps its mode.
    const auto replaceByRename = [&] {
        const auto file = SaveFile::Make(path, true);
        if (!file->open(QIODevice::WriteOnly))
            Raise(info.dir().exists() ? VbErr::PathFileAccessError : VbErr::PathNotFound, file->errorString());
        REPORTS::OutputQxToText(*file, &report, &project);
        if (QString reason; !SaveFile::TryCommit(*file, &reason))
            Raise(VbErr::PathFileAccessError, reason);
    };
    if (syncToDisk) {
        replaceByRename();
        return;
    }
    // Thousands of files in one run: each is emptied and written in place,
    // without waiting for the disk; one a failure interrupts is incomplete.
    const QString through = Paths::WriteThroughTarget(path);
    if (through.isEmpty() && !Paths::RemoveLink(path))
        Raise(VbErr::PermissionDenied, QStringLiteral("Can't remove the link ") + path);
    // Not followed if a link is back, and a named pipe does not wait for a reader.
    QFile file;
    const QString written = through.isEmpty() ? path : through;
    if (qint32 error = 0; !Paths::OpenRegularFile(file, written, QIODevice::WriteOnly, error)) {
        if (const QString readOnly = SaveFile::ReadOnlyReason(path); !readOnly.isEmpty())
            Raise(VbErr::PermissionDenied, readOnly);
        Raise(error, QStringLiteral("Can't write ") + path);
    }
    const int handle = file.handle();
    struct stat opened {};
    if (::fstat(handle, &opened) != 0)
        Raise(VbErr::PathFileAccessError, QString::fromLocal8Bit(std::strerror(errno)));
    // Another user's file would stay readable to that user.
    if (opened.st_uid != ::geteuid())
        Raise(VbErr::PermissionDenied, QStringLiteral("The file belongs to another user: ") + path);
    // A file of more names than this one (a hard link another user made to a
    // file of the user's) is not this report's to empty: its name is given a
    // file of its own.
    if (opened.st_nlink > 1) {
        file.close();
        replaceByRename();
        return;
    }
    // Each change of the file's inode costs a journal entry: a file just
    // made is owner-only and empty already. The file a link of the user's
    // leads to keeps its mode.
    if ((through.isEmpty() && (opened.st_mode & 07777) != (S_IRUSR | S_IWUSR) && ::fchmod(handle, S_IRUSR | S_IWUSR) != 0)
        || (opened.st_size != 0 && ::ftruncate(handle, 0) != 0))
        Raise(VbErr::PathFileAccessError, QString::fromLocal8Bit(std::strerror(errno)));
    REPORTS::OutputQxToText(file, &report, &project);
    if (!file.flush())
        Raise(VbErr::DeviceIOError, file.errorString());
}

SaveProblemsAsText::Outcome SaveProblemsAsText::Save(const QString& folderText, const REPORTS::ListRows& rows,
                                                     const clsProjectConfiguration& project,
                                                     const std::function<void()>& hideDialog)
{
    UserPrompt& prompt = UserPrompt::current();
    const QString title = Local::ResolveLocString(6605);
    if (folderText.isEmpty())
        return Outcome::Beep;
    bool waiting = false;
    try {
        if (!UTIL::DirectoryExists(folderText)) {
            const QString dialogTitle = Local::ResolveLocString(6603);
            if (UTIL::FileExistsSimple(folderText)) {
                prompt.msgBox(Local::ResolveLocString(6602, {QStringLiteral("$TextDir"), folderText}),
                              Vb::vbOKOnly | Vb::vbExclamation, dialogTitle);
                return Outcome::StayOpen;
            }
            if (prompt.msgBox(Local::ResolveLocString(6604, {QStringLiteral("$TextDir"), folderText}),
                              Vb::vbYesNo | Vb::vbQuestion, dialogTitle) != Vb::vbYes)
                return Outcome::StayOpen;
            // With the folders above it that are missing, as the user was
            // asked to. Made here, it is the user's alone, as the files
            // written in it are: one that another made meanwhile is refused.
            const QString parent = QFileInfo(QDir::cleanPath(Paths::ToNative(folderText))).absolutePath();
            if (!UTIL::DirectoryExists(parent))
                Paths::MakePrivateFolder(parent);
            if (!Paths::MakeOwnFolder(folderText))
                Raise(VbErr::PathNotFound);
        }
        if (hideDialog)
            hideDialog();
        prompt.waitPointer(true);
        waiting = true;
        // Remembered with "?" for what the settings file cannot hold, it
        // would name no folder at the next start: the one before stays.
        if (FolderCanBeKept(folderText))
            Settings().gstrTextDirectory = folderText;

        const QString lockName = project.MdbPathname();
        // One reading connection for the run, opened at the first report.
        clsProjectDB db;
        const qint32 first = rows.FixedRows == 1 ? 1 : 0;
        const qint32 last = rows.Rows() - 1;
        qint32 written = 0;
        // Reports listed that the local database lacks are read from the server.
        MissingReports missing(project);
        // The reports given no file, by why, and whether the folder keeps a
        // file of theirs from an earlier save (it is the user's: it stays).
        QList<qint32> deleted, deletedKept, notRead, notReadKept;
        QString why;
        for (qint32 row = first; row <= last; ++row) {
            QCoreApplication::processEvents();
            // The program ends: it stops between two files, as Stop stops
            // it, with nobody left to tell.
            if (ProgramEnd::Ending())
                break;
            // The list window was closed meanwhile: the user learns that the
            // folder does not hold the whole list.
            if (row >= rows.Rows())
                Raise(UserInterrupt,
                      Local::ResolveLocString(6607, {QStringLiteral("$Written"), QString::number(written),
                                                     QStringLiteral("$Total"), QString::number(last - first + 1),
                                                     QStringLiteral("$TextDir"), folderText}));
            const double value = std::nearbyint(UTIL::Val(rows.NumberText(row)));
            if (!(value >= -2147483648.0 && value <= 2147483647.0))
                Raise(VbErr::Overflow);
            const qint32 number = qint32(value);
            const QString path = Paths::Join(folderText, ReportFileName(number));
            if (MSG::ShowProgressMessage(path, title) == u"Cancel")
                break;
            QCoreApplication::processEvents();
            // A synchronisation is writing the database: the warning asks it
            // to stop, and the run ends here rather than warn at every report.
            if (!Mutex::MutexLockOrWarn(lockName, title))
                break;
            std::shared_ptr<clsProblemReport> report;
            {
                Mutex::MutexGuard lock(lockName);
                if (!db.IsOpen())
                    db.OpenDb(lockName, dbReadShared);
                try {
                    report = db.GetQxData(number, project);
                } catch (const VanError& e) {
                    if (e.Number != DbErr::NoCurrentRecord)
                        throw;
                }
            }
            if (!report) {
                // Not here: saved on the server while the local write failed,
                // or deleted since the run began. The server tells which; the
                // others are written either way.
                const MissingReports::Reading reading = missing.Fetch(number);
                if (reading.What != MissingReports::Found::Fetched) {
                    const bool kept = QFileInfo(path).isFile();
                    if (reading.What == MissingReports::Found::Deleted)
                        (kept ? deletedKept : deleted) << number;
                    else {
                        (kept ? notReadKept : notRead) << number;
                        if (why.isEmpty())
                            why = reading.Why;
                    }
                    continue;
                }
                report = reading.Report;
            }
            WriteReportFile(path, *report, project, false);
            ++written;
        }
        if (db.IsOpen())
            db.CloseDb();
        MSG::ShowProgressMessage(QString(), QString());
        prompt.waitPointer(false);
        QStringList told;
        for (const auto& [numbers, text] : {std::pair{&deleted, 10722}, std::pair{&deletedKept, 10771},
                                            std::pair{&notRead, 10772}, std::pair{&notReadKept, 10773}})
            if (!numbers->isEmpty())
                told << Local::ResolveLocString(text, {QStringLiteral("$TextDir"), folderText, QStringLiteral("$QxNumbers"),
                                                       ManageCache::NumberRuns(*numbers)});
        if (!told.isEmpty() && !ProgramEnd::Ending())
            prompt.msgBox(MissingReports::WithWhy(told.join(QStringLiteral("\r\n\r\n")), why),
                          Vb::vbOKOnly | Vb::vbExclamation, title);
        return Outcome::Done;
    } catch (VanError& e) {
        MSG::ShowProgressMessage(QString(), QString());
        if (waiting)
            prompt.waitPointer(false);
        // A damaged database is told with how it is made again.
        DbErr::TellDamage(e, project.MdbPathname(), project.Name);
        prompt.msgBox(QString::number(e.Number) + QStringLiteral(": ") + e.Description, Vb::vbOKOnly | Vb::vbExclamation,
                      title);
        return Outcome::Done;
    }
}
