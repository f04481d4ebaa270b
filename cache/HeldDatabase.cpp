#include "cache/HeldDatabase.h"

#include "cache/DbErr.h"
#include "core/Local.h"
#include "core/Paths.h"
#include "core/UserPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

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

bool HeldDatabase::IsHeld(const QString& path, int waitMs)
{
    // Nothing is read through a link, nor from a file another user put there.
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink() || !Paths::IsOwnFile(path))
        return false;
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(db, waitMs);
        sqlite3_stmt* statement = nullptr;
        // The first read of the file: the schema.
        result = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_step(statement);
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return isBusy(result);
}

bool HeldDatabase::IsHeldForWriting(const QString& path, int waitMs)
{
    const QFileInfo file(path);
    if (!file.isFile() || file.isSymLink() || !Paths::IsOwnFile(path))
        return false;
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(db, waitMs);
        // Taken and given back at once: nothing is written.
        result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return isBusy(result);
}

bool HeldDatabase::AskWhileHeld(const QString& path, const QString& projectName)
{
    UserPrompt& prompt = UserPrompt::current();
    while (IsHeld(path)) {
        prompt.waitPointer(false);
        if (prompt.msgBox(Local::ResolveLocString(10792, pairs(path, projectName)), Vb::vbRetryCancel | Vb::vbExclamation,
                          Local::ResolveLocString(10795))
            != Vb::vbRetry)
            return false;
        prompt.waitPointer(true);
    }
    return true;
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
