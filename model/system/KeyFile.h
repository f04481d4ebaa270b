#pragma once

#include "model/system/KeyLineScrambler.h"

#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

// A key file open for reading: its lines and the scrambler's running sum,
// which starts afresh when the file is opened.
class KeyFileReader {
public:
    // Opens the local file; a failure raises the platform's error for it
    // (53 no file, 76 no folder, 70 no access, 75 otherwise).
    explicit KeyFileReader(const QString& path);

    // The next line, decoded. Past the last line: error 62. A last line that
    // stops inside a group of hex digits and has no line end is a file still
    // being written, and also reads as error 62.
    QString ReadKeyLine();

private:
    QStringList m_lines;
    qsizetype m_next = 0;
    bool m_lastLineEnded = true;
    KeyLineScrambler m_scrambler;
};

// A key file being written: lines go to a temporary file that replaces the
// file at the path, readable and writable by its owner only, on Commit.
class KeyFileWriter {
public:
    // A missing folder raises 76, no access 70, anything else 75.
    explicit KeyFileWriter(const QString& path);

    // Writes the scrambled form of one plain line and CR LF.
    void WriteKeyLine(const QString& plain);

    // Puts the new file in place; the old file stays when this fails (57).
    void Commit();

private:
    std::unique_ptr<QSaveFile> m_file;
    KeyLineScrambler m_scrambler;
};
