#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include <sys/types.h>

class QFile;

// The server's data folder: every shared file is named by its path relative to
// it, with "\" between folder and file, in any letter case, and as Windows
// names files: trailing dots and blanks of each part are dropped, so
// "DEMO\DEMO.mdb." is "DEMO\DEMO.mdb" (lock names are read the same way).
// Names that would leave the folder are refused (error 52); the project
// databases can be read but not written through the file requests (error 70).
//
// Every write is on disk (data, date and name) before it is answered.
//
// File dates: every write gives the file a new modification time that is later
// than any date handed out before, so a client that compares dates for
// equality sees every change, even several within one second.
class DataFolder {
public:
    explicit DataFolder(QString root);

    // The largest chunk one GetFileChunk reads.
    static constexpr qint64 MaxChunk = 16 * 1024 * 1024;

    const QString& root() const { return m_root; }

    // The local path of a name; refuses names outside the folder, and the
    // files the server keeps to itself whatever their names (keepToItself).
    QString resolve(const QString& name) const;
    // As resolve, and also refuses files the server keeps to itself.
    QString resolveWritable(const QString& name) const;
    // The folder of a project subdirectory (one name component); error 76 when
    // there is no such folder.
    QString projectFolder(const QString& subdir) const;

    qint64 fileSize(const QString& name) const;
    QDateTime fileDate(const QString& name) const; // UTC

    // A piece of a file, found and opened by openChunk and read later: its
    // bytes are those the file held when it was opened, since a file written
    // again is a new file under the old name (the open one stays as it was)
    // and an append only adds beyond the size noted then.
    class Chunk {
    public:
        Chunk();
        Chunk(Chunk&&) noexcept;
        Chunk& operator=(Chunk&&) noexcept;
        ~Chunk();
        QByteArray read();

    private:
        friend class DataFolder;
        std::unique_ptr<QFile> m_file;
        qint64 m_offset = 0;
        qint64 m_length = 0;
        QString m_name;
    };
    Chunk openChunk(const QString& name, qint64 start, qint64 length) const;
    void putFile(const QString& name, QByteArrayView content);
    void appendToFile(const QString& name, QByteArrayView content);
    void replaceFile(const QString& source, const QString& destination);
    void deleteFile(const QString& name);

    // Gives a file its next date (after the server itself wrote it).
    void stamp(const QString& path);

    // Files the server keeps to itself: the project databases and their
    // journals ("*.mdb", "*.mdb-*"), except inside a project's Attachments
    // folder, where such names are attachment files like any other.
    bool isServerDatabase(const QString& path) const;
    // The server's file of locks (LockTable::keepIn) and its journals, in
    // the folder's root; the file requests can read it but not write it.
    static constexpr const char* LockStoreName = "vantrel-server.locks";
    QString lockStorePath() const;
    // A file of the server's own (its log), known by what it is rather than
    // by its name: where it lies in the folder, no file request reads,
    // writes, replaces or deletes it, nor copies it along (error 70).
    void keepToItself(dev_t device, ino_t inode);
    bool keptToItself(const QString& path) const;
    // Flushes a file and its folder to disk.
    static void syncFile(const QString& path);
    static void syncFolder(const QString& path);
    // Makes a folder with the missing ones above it, each on disk before the
    // call returns. The folders made, outermost first, are added to `made`
    // as they are made, also when a later one fails.
    void makeFolders(const QString& dir, QStringList* made = nullptr);
    // Takes back the folders makeFolders made, innermost first, as far as
    // they are empty: a request that fails leaves none behind.
    static void removeFolders(const QStringList& made);

    // The data folder holds projects limited to some users, their reports
    // and attachments: every file in it is its user's alone (0600), every
    // folder too (0700). Makes a folder made by an earlier version so,
    // without following links; the number of files and folders changed.
    // A folder that cannot be made so (another account's, or one with a
    // file or folder of another account's in it), or one that others could
    // put another folder in place of (a folder above it, or a link on its
    // way, that another account owns or may write to: Paths::IsOwnFolder),
    // raises 70 naming it.
    static int keepToItsUser(const QString& root);

private:
    // The path of an existing file: error 76 when its folder is missing, 53
    // when the file is, 75 when the name is a folder.
    QString existingFile(const QString& name) const;

    QString m_root;
    qint64 m_lastStamp = 0; // seconds since the epoch, UTC
    QList<std::pair<dev_t, ino_t>> m_ownFiles;
};
