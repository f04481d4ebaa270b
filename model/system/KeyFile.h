#pragma once

#include "core/TextFile.h"
#include "model/system/KeyLineScrambler.h"

#include <QString>

// A key file open for reading: its lines and the scrambler's running sum,
// which starts afresh when the file is opened.
class KeyFileReader {
public:
    // Failures to open raise the run-time error number (53, 76, 70, 75).
    explicit KeyFileReader(const QString& path) : m_file(path) {}

    // The next line, decoded. Past the last line: error 62. A last line that
    // stops inside a group of hex digits and has no line end is a file still
    // being written, and also reads as error 62.
    QString ReadKeyLine();
    // True when the line last read, or failed to read, is the file's last and
    // has no line end: the file was cut inside it.
    bool AtCutLine() const { return m_file.AtEnd() && !m_file.LastLineEnded(); }

private:
    TextFileReader m_file;
    KeyLineScrambler m_scrambler;
};

// A key file being written, readable and writable by its owner only; it
// replaces the file at the path on Commit.
class KeyFileWriter {
public:
    // A missing folder raises 76, no access 70, anything else 75.
    explicit KeyFileWriter(const QString& path) : m_file(path, true) {}

    // Writes the scrambled form of one plain line and CR LF.
    void WriteKeyLine(const QString& plain) { m_file.WriteLine(m_scrambler.EncodeKeyLine(plain)); }

    // Puts the new file in place; the old file stays when this fails (57).
    void Commit() { m_file.Commit(); }

private:
    TextFileWriter m_file;
    KeyLineScrambler m_scrambler;
};
