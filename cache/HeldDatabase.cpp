#include "cache/HeldDatabase.h"

#include "cache/DbErr.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>

namespace {

bool isBusy(int resultCode)
{
    const int code = resultCode & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

QStringList pairs(const QString& path, const QString& projectName)
{
    return {QStringLiteral("$File"), QDir::toNativeSeparators(path), QStringLiteral("$ProjectName"), projectName};
}

} // namespace

namespace {

// Runs one look at the file under a connection of its own that waits waitMs
// for others; true when it was still kept out. A file that is missing, no
// plain file of the user's own, or no database is not held: nothing is read
// through a link, nor from a file another user put there.
bool keptOut(const QString& path, int waitMs, int openFlags, const std::function<int(sqlite3*)>& look)
{
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink() || !Paths::IsOwnFile(path))
        return false;
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, openFlags, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(db, waitMs);
        result = look(db);
    }
    sqlite3_close_v2(db);
    return isBusy(result);
}

} // namespace

bool HeldDatabase::IsHeld(const QString& path, int waitMs)
{
    return keptOut(path, waitMs, SQLITE_OPEN_READONLY, [](sqlite3* db) {
        // The first read of the file: the schema.
        sqlite3_stmt* statement = nullptr;
        int result = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return result;
    });
}

bool HeldDatabase::IsHeldForWriting(const QString& path, int waitMs)
{
    return keptOut(path, waitMs, SQLITE_OPEN_READWRITE, [](sqlite3* db) {
        // Taken and given back at once: nothing is written.
        const int result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    });
}

bool HeldDatabase::AskWhileHeld(const QString& path, const QString& projectName, bool writing)
{
    UserPrompt& prompt = UserPrompt::current();
    for (;;) {
        const int told = IsHeld(path) ? 10792 : writing && IsHeldForWriting(path) ? 10882 : 0;
        if (told == 0)
            return true;
        prompt.waitPointer(false);
        if (prompt.msgBox(Local::ResolveLocString(told, pairs(path, projectName)), Vb::vbRetryCancel | Vb::vbExclamation,
                          Local::ResolveLocString(10795))
            != Vb::vbRetry)
            return false;
        prompt.waitPointer(true);
    }
}

void HeldDatabase::RaiseHeld(const QString& path, const QString& projectName, int textNumber)
{
    throw DbErr::EngineError(DbErr::EngineFailure, Local::ResolveLocString(textNumber, pairs(path, projectName)),
                             SQLITE_BUSY);
}

bool HeldDatabase::IsHeldError(const VanError& e)
{
    const auto* engine = dynamic_cast<const DbErr::EngineError*>(&e);
    return engine && isBusy(engine->ResultCode);
}
