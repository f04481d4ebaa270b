#include "cache/DbErr.h"

#include "core/Local.h"
#include "core/VanError.h"

#include <QDir>
#include <QSqlError>

#include <sqlite3.h>

DbErr::EngineError::EngineError(qint32 number, QString description, int resultCode)
    : VanError(number, std::move(description)), ResultCode(resultCode)
{
}

bool DbErr::EngineError::IsDamage() const
{
    // SQLITE_ERROR while reading the file: a schema or format the engine
    // does not read ("unsupported file format"), or tables it lacks.
    switch (ResultCode & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
        return true;
    default:
        return false;
    }
}

void DbErr::RaiseResult(int resultCode, const QString& text)
{
    const int code = resultCode & 0xFF;
    const bool refused = code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH || code == SQLITE_TOOBIG;
    throw EngineError(refused ? MultipleStep : EngineFailure, text, resultCode);
}

int DbErr::ResultCode(const QSqlError& error)
{
    // The driver's native code is SQLite's extended result code.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

void DbErr::RaiseSqlError(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    RaiseResult(ResultCode(error), text);
}

QString DbErr::CannotRead(const QString& path, const QString& cause)
{
    return Local::ResolveLocString(10160, {QStringLiteral("$Path"), QDir::toNativeSeparators(path), QStringLiteral("$Cause"), cause});
}

void DbErr::TellDamage(VanError& e, const QString& path, const QString& projectName)
{
    // Only the file's own damage: an error in a statement is no reason to
    // make the database again.
    const auto* engine = dynamic_cast<const EngineError*>(&e);
    const int code = engine ? engine->ResultCode & 0xFF : 0;
    if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)
        return;
    const QString told = Local::ResolveLocString(10796, {QStringLiteral("$Path"), QDir::toNativeSeparators(path),
                                                         QStringLiteral("$ProjectName"), projectName,
                                                         QStringLiteral("$Cause"), e.Description});
    // Told once, however many catchers it passes.
    if (!e.Description.contains(told.section(u'(', 0, 0)))
        e.Description = told;
}

void DbErr::RaiseRefused(const QString& column)
{
    Raise(MultipleStep, QStringLiteral("Multiple-step OLE DB operation generated errors. Check each OLE DB status value, "
                                       "if available. No work was done. (Column %1)")
                            .arg(column));
}
