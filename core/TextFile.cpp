/*
 * Reads a whole Windows-1252 file into lines at construction, then hands them out in order; the
 * writer sends CRLF lines to a QSaveFile, which replaces the old file only at Commit.
 */
#include "core/TextFile.h"

#include "core/Codec.h"
#include "core/OwnFiles.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/VanError.h"

#include <QFile>

TextFileReader::TextFileReader(const QString& path, Owner owner)
{
    // Read from what was opened and checked: a named pipe put under the
    // name meanwhile would wait for a writer.
    QFile file;
    qint32 error = 0;
    if (!(owner == Owner::Anyone ? Paths::OpenRegularFile(file, path, QIODevice::ReadOnly, error)
                                 : Paths::OpenUsersFile(file, path, error)))
        Raise(error);
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only the error state reveals a cut read.
    if (file.error() != QFileDevice::NoError)
        Raise(VbErr::PathFileAccessError);
    m_lines = Codec::splitLines(Codec::fromCp1252(bytes));
    // An empty file counts as ended; "a\r\nb" does not.
    m_lastLineEnded = bytes.isEmpty() || bytes.endsWith('\r') || bytes.endsWith("\r\n");
}

QString TextFileReader::ReadLine()
{
    if (AtEnd())
        Raise(VbErr::InputPastEndOfFile);
    return m_lines[m_next++];
}

TextFileWriter::TextFileWriter(const QString& path, bool ownerOnly) : m_file(SaveFile::Open(path, ownerOnly)) {}

void TextFileWriter::WriteLine(const QString& text)
{
    SaveFile::Write(*m_file, Codec::toCp1252(text) + "\r\n");
}

// A writer destroyed without this leaves the old file untouched.
void TextFileWriter::Commit()
{
    SaveFile::Commit(*m_file);
}
