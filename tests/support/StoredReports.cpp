/*
 * Changes stored reports behind the server's back, by opening each project's SQLite file directly
 * while the server is stopped. Edit opens and closes the file once for each edit and hands the
 * connection to edit, which reads the row, changes one line of its text and writes it back. A
 * failure throws std::runtime_error before the server is started again, and edits made earlier
 * stay in their files.
 */
#include "tests/support/StoredReports.h"

#include "tests/support/ServerProcess.h"

#include "core/Codec.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// One deleter serves both handle types. The statements live inside edit, so they are finalized
// before Edit closes the connection; sqlite3_close refuses one that still has statements.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, Closer>;
using Statement = std::unique_ptr<sqlite3_stmt, Closer>;

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return Statement(s);
}

void edit(sqlite3* db, const StoredReports::LineEdit& e)
{
    const Statement read = prepare(db, "SELECT block, checksum FROM reports WHERE number = ?");
    sqlite3_bind_int(read.get(), 1, e.number);
    if (sqlite3_step(read.get()) != SQLITE_ROW)
        throw std::runtime_error("no stored report " + std::to_string(e.number));
    QStringList lines = Codec::fromCp1252(QByteArray(static_cast<const char*>(sqlite3_column_blob(read.get(), 0)),
                                                     sqlite3_column_bytes(read.get(), 0)))
                            .split(u'\r');
    const int checksum = sqlite3_column_int(read.get(), 1);
    // With lines "<A>1", "<Details>", "x" and starts "<B>", at stays -1 and details becomes 1, so
    // the new line goes in at index 1. Without a details line it goes to the end.
    qsizetype at = -1;
    qsizetype details = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (at < 0 && lines[i].startsWith(e.starts))
            at = i;
        if (lines[i].startsWith(QLatin1String("<Details>")))
            details = i;
    }
    if (at >= 0)
        lines[at] = e.line;
    else
        lines.insert(details, e.line);
    const QByteArray block = Codec::toCp1252(lines.join(u'\r'));
    const Statement write = prepare(db, "UPDATE reports SET block = ?, checksum = ? WHERE number = ?");
    sqlite3_bind_blob(write.get(), 1, block.constData(), int(block.size()), SQLITE_TRANSIENT);
    // Differs from the old checksum whatever that was: 5 gives 6, and 32767 wraps to 1.
    sqlite3_bind_int(write.get(), 2, checksum % 32767 + 1);
    sqlite3_bind_int(write.get(), 3, e.number);
    if (sqlite3_step(write.get()) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

void StoredReports::Edit(ServerProcess& server, const QList<LineEdit>& edits)
{
    server.stop();
    for (const LineEdit& e : edits) {
        sqlite3* handle = nullptr;
        const QString path = server.dataPath(e.subdir + u'\\' + e.subdir + QStringLiteral(".mdb"));
        const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        // Owns the handle before the result is looked at, as SQLite usually hands one out even
        // when opening fails.
        const Db db(handle);
        if (opened != SQLITE_OK)
            throw std::runtime_error("can't open " + path.toStdString());
        edit(db.get(), e);
    }
    server.start();
}
