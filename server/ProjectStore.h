#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The server's copy of one project's reports: a SQLite file (the project's
// ".mdb" name in its folder) holding each report as the line-XML block the
// server sends, with its checksum; the project's users table; and the uploads
// that saves have committed, by name and content digest, with their answers,
// so an upload sent again for a save that was committed gets the same answer. Every change
// is written through to disk before the call returns (WAL, synchronous=FULL).
// The per-report checksums are also kept in memory, so group checksums over
// the whole project cost no query.
class ProjectStore {
public:
    explicit ProjectStore(const QString& path);
    ~ProjectStore();
    ProjectStore(const ProjectStore&) = delete;
    ProjectStore& operator=(const ProjectStore&) = delete;

    const QString& path() const { return m_path; }

    // One transaction around several changes; a failure, of the commit
    // too, rolls it back and leaves memory as the disk is.
    template <class F>
    void transaction(F&& f)
    {
        begin();
        try {
            f();
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    }

    qint32 lastNumber() const;
    bool hasReport(qint32 number) const;
    std::optional<QByteArray> block(qint32 number) const;
    // The size of the block, from memory; 0 when there is no such report.
    qint64 blockSize(qint32 number) const;
    qint16 checksum(qint32 number) const; // 0 when there is no such report
    // Four upper-case hexadecimal digits per group: the stored checksums of
    // the group's reports summed modulo 32768. Groups past the highest
    // number are "0000", however far they reach.
    QString groupChecksums(qint64 first, qint64 size, qint64 groups) const;
    QList<qint32> numbers() const;

    void putReport(qint32 number, const QByteArray& block, qint16 checksum);
    void setChecksum(qint32 number, qint16 checksum);
    void deleteReport(qint32 number);

    QStringList users() const;
    // Adds a name unless it is there already (letter case ignored).
    void addUser(const QString& name);

    // A committed upload: the upload's name (lower case), the digest of its
    // content, the user (lower case) and the transaction code of the save.
    struct Upload {
        QString name;
        QByteArray digest;
        QString user;
        qint32 code = 0;
    };
    // The answer of the save that committed this upload, if one did.
    std::optional<QString> committedReply(const Upload& upload) const;
    // Marks the upload used up, in the transaction that stores its report.
    void recordUpload(const Upload& upload, const QString& reply);

    // A read of the reports on a connection of its own, in one read
    // transaction: what it reads is one state of the store, whatever is
    // committed meanwhile, so it needs no lock of its callers. A few run at
    // once; more wait for a connection. The large reads leave a few
    // connections to the small ones, so a short list never waits for a
    // long one to be read.
    class Snapshot {
    public:
        enum class Size { Small, Large };
        explicit Snapshot(const ProjectStore& store, Size size = Size::Large);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

        std::optional<QByteArray> block(qint32 number);
        // The size of the block, without reading it; 0 when there is no such report.
        qint64 blockSize(qint32 number);

    private:
        const ProjectStore& m_store;
        Size m_sizeClass;
        sqlite3* m_db = nullptr;
        sqlite3_stmt* m_block = nullptr;
        sqlite3_stmt* m_size = nullptr;
    };
    // Snapshots of one store at once, and of them the large ones.
    static constexpr int MaxSnapshots = 8;
    static constexpr int MaxLargeSnapshots = 6;

    // What of the project's configuration the stored checksums were counted
    // with (ReportBlocks::ChecksumBasis).
    QByteArray checksumBasis() const;
    void setChecksumBasis(const QByteArray& basis);

private:
    void loadChecksums();
    QByteArray meta(const QString& key) const;
    void setMeta(const QString& key, const QByteArray& value);
    void begin();
    void commit();
    void rollback();
    void exec(const char* sql);
    sqlite3_stmt* prepare(const char* sql) const;
    // A statement prepared once and kept, reset for its next use.
    sqlite3_stmt* cached(const char* sql) const;
    [[noreturn]] void fail(const char* what) const;

    // A connection of a snapshot, with its statements.
    struct Reader {
        sqlite3* db = nullptr;
        sqlite3_stmt* block = nullptr;
        sqlite3_stmt* size = nullptr;
    };
    Reader takeReader(Snapshot::Size size) const;
    void giveBack(Reader reader, Snapshot::Size size) const;
    static void close(Reader reader);

    QString m_path;
    sqlite3* m_db = nullptr;
    mutable std::mutex m_readerMutex;
    mutable std::condition_variable m_readerFree;
    mutable std::vector<Reader> m_idleReaders;
    mutable int m_readers = 0; // taken or idle
    mutable int m_largeReads = 0; // readers taken by large snapshots
    mutable QHash<const char*, sqlite3_stmt*> m_statements;
    std::vector<qint16> m_sums; // by report number; 0: no report
    std::vector<qint32> m_sizes; // of the blocks, by report number
    qint32 m_last = 0;
};
