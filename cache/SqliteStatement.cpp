#include "cache/SqliteStatement.h"

#include "cache/DbErr.h"
#include "core/VanError.h"

#include <QByteArray>
#include <QSqlDriver>

#include <sqlite3.h>


namespace {

// What DbErr::RaiseSqlError raises for a failure the driver reports with the
// connection's message.
[[noreturn]] void raiseFailure(sqlite3* db, int rc)
{
    DbErr::RaiseResult(rc, QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))));
}

// Null as the driver takes it: no value, or a null string or byte array.
bool isNullValue(const QVariant& value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    default:
        return false;
    }
}

// The UTF-8 form SQLite itself makes of a UTF-16 text, made here much faster;
// false for the texts SQLite reads otherwise (a leading byte-order mark, or
// surrogates, whose odd forms it has its own reading of).
bool toUtf8(const QString& text, QByteArray& out)
{
    const auto* c = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    if (n > 0 && (c[0] == 0xFEFF || c[0] == 0xFFFE))
        return false;
    out.resize(n * 3); // not cleared: every byte used is written
    char* d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        // Four characters below 0x80 at a time, as most are.
        while (i + 4 <= n && ((c[i] | c[i + 1] | c[i + 2] | c[i + 3]) & 0xFF80) == 0) {
            d[0] = char(c[i]);
            d[1] = char(c[i + 1]);
            d[2] = char(c[i + 2]);
            d[3] = char(c[i + 3]);
            d += 4;
            i += 4;
        }
        if (i >= n)
            break;
        const char16_t u = c[i];
        if (u < 0x80) {
            *d++ = char(u);
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u < 0xE000) {
            return false;
        } else {
            *d++ = char(0xE0 | (u >> 12));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        }
    }
    out.resize(d - out.data());
    return true;
}

int bindValue(sqlite3_stmt* stmt, int i, const QVariant& value, QByteArray& utf8)
{
    if (isNullValue(value))
        return sqlite3_bind_null(stmt, i);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(stmt, i, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, i, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, i, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, i, value.toLongLong());
    case QMetaType::QString: {
        // The value and the buffer outlive the run, after which the bindings
        // are cleared.
        const auto* text = static_cast<const QString*>(value.constData());
        if (toUtf8(*text, utf8))
            return sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        return sqlite3_bind_text16(stmt, i, text->utf16(), int(text->size() * 2), SQLITE_STATIC);
    }
    default: {
        // Other kinds (short integers among them) go as their text, which the
        // column's affinity then reads.
        const QString text = value.toString();
        return sqlite3_bind_text16(stmt, i, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    if (!db)
        Raise(DbErr::EngineFailure, QStringLiteral("The connection is not an SQLite connection."));
    const int rc = sqlite3_prepare16_v3(db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        raiseFailure(db, rc);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::Exec(const QVariantList& values)
{
    sqlite3_reset(m_stmt);
    if (sqlite3_bind_parameter_count(m_stmt) != values.size())
        Raise(DbErr::EngineFailure, QStringLiteral("Parameter count mismatch"));
    if (m_texts.size() < size_t(values.size()))
        m_texts.resize(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const int rc = bindValue(m_stmt, i + 1, values.at(i), m_texts[size_t(i)]);
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(m_stmt);
            raiseFailure(m_db, rc);
        }
    }
    int rc = sqlite3_step(m_stmt);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE) {
        rc = sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        raiseFailure(m_db, rc);
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

sqlite3* SqliteStatement::Handle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void SqliteStatement::Run(sqlite3* db, const char* sql)
{
    if (!db)
        Raise(DbErr::EngineFailure, QStringLiteral("The connection is not an SQLite connection."));
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raiseFailure(db, rc);
}
