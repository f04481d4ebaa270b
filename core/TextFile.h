#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

// A Windows-1252 text file read whole when opened, then line by line as
// Codec::splitLines splits it (CR or CR LF end a line).
class TextFileReader {
public:
    // Whose file is read: any; or one of the user's own settings, opened
    // through Paths::OpenUsersFile (nothing on its way another user could
    // change, or it is refused).
    enum class Owner { Anyone, User };
    // Opens a local path ("\" or "/" separators). Failures raise the
    // run-time error number: 53 no file, 76 no folder, 70 no access, 75 otherwise.
    explicit TextFileReader(const QString& path, Owner owner = Owner::Anyone);

    // The next line; past the last line error 62.
    QString ReadLine();
    bool AtEnd() const { return m_next >= m_lines.size(); }
    // The index of the next line to be read (0 for the first).
    qsizetype Position() const { return m_next; }
    // The lines read from the index given up to the last one read, as read.
    QStringList LinesReadSince(qsizetype from) const { return m_lines.mid(from, m_next - from); }
    // False when the file's last line has no line end (a file still being written).
    bool LastLineEnded() const { return m_lastLineEnded; }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
    bool m_lastLineEnded = true;
};

// A Windows-1252 text file written line by line, each line ended by CR LF;
// the new file replaces the one at the path on Commit, and only then.
class TextFileWriter {
public:
    // Failures raise 76 (no folder), 70 (no access) or 75. An owner-only file
    // can be read and written by its owner alone.
    explicit TextFileWriter(const QString& path, bool ownerOnly = false);

    void WriteLine(const QString& text);
    // A failure (57) leaves the old file as it was.
    void Commit();

private:
    std::unique_ptr<QSaveFile> m_file;
};
