#pragma once

#include "core/VanError.h"

#include <QString>

class QSqlError;

// The error numbers the project database reports, as callers catch them.
namespace DbErr {

// An operation on a connection that is not open.
constexpr qint32 ObjectClosed = 3704;
// A read found no row where one was needed.
constexpr qint32 NoCurrentRecord = 3021;
// A column (or other named item) that the table does not have.
constexpr qint32 ItemNotFound = 3265;
// A value the column cannot take, or a row the table refuses.
constexpr qint32 MultipleStep = qint32(0x80040E21);
// Any other failure of the database engine (missing or damaged file, locked,
// disk full, a statement it cannot run).
constexpr qint32 EngineFailure = qint32(0x80004005);

// An error the engine answered, with its own result code: a file that is no
// database or a damaged one is told apart from a cause outside the file (a
// full disk, a read-only file system, an I/O error, a lock held elsewhere),
// which leaves the file as sound as it was.
class EngineError : public VanError {
public:
    EngineError(qint32 number, QString description, int resultCode);
    // SQLite's extended result code; 0 when the engine gave none.
    int ResultCode;
    // The engine read the file and found it no database, damaged, or not one
    // it can read.
    bool IsDamage() const;
};

// Raises an engine's answer: MultipleStep when it refused a value or a row
// (constraint, type), else EngineFailure, with its text.
[[noreturn]] void RaiseResult(int resultCode, const QString& text);

// Raises a failed statement's error as RaiseResult does; the description is
// the engine's text.
[[noreturn]] void RaiseSqlError(const QSqlError& error);

// The extended result code of a failure the driver reports; 0 when none.
int ResultCode(const QSqlError& error);

// Names a database that cannot be read for a cause outside the file, which
// stays as it is.
QString CannotRead(const QString& path, const QString& cause);

// A failure of a project's cached database that the engine met as damage
// (a damaged page, no database at all) is told with how the database is made
// again: the description names the file and the project, and keeps the
// engine's words. Any other error is left as it is.
void TellDamage(VanError& e, const QString& path, const QString& projectName);

// Raises MultipleStep for a value the column cannot take.
[[noreturn]] void RaiseRefused(const QString& column);

} // namespace DbErr
