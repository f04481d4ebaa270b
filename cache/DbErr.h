#pragma once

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

// Raises a failed statement's error: MultipleStep when the engine refused a
// value or a row (constraint, type), else EngineFailure; the description is
// the engine's text.
[[noreturn]] void RaiseSqlError(const QSqlError& error);

// Raises MultipleStep for a value the column cannot take.
[[noreturn]] void RaiseRefused(const QString& column);

} // namespace DbErr
