#include "cache/DbErr.h"

#include "core/VanError.h"

#include <QSqlError>

#include <sqlite3.h>

void DbErr::RaiseSqlError(const QSqlError& error)
{
    // The driver's native code is SQLite's extended result code.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    const bool refused = ok && (code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH || code == SQLITE_TOOBIG);
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    Raise(refused ? MultipleStep : EngineFailure, text);
}

void DbErr::RaiseRefused(const QString& column)
{
    Raise(MultipleStep, QStringLiteral("Multiple-step OLE DB operation generated errors. Check each OLE DB status value, "
                                       "if available. No work was done. (Column %1)")
                            .arg(column));
}
