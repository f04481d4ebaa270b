#include "core/TextFile.h"

#include "core/Codec.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QFile>

TextFileReader::TextFileReader(const QString& path)
{
    const QString local = Paths::ToNative(path);
    qint32 error = 0;
    if (!UTIL::FileExists(local, error))
        Raise(error ? error : VbErr::PathFileAccessError);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        Raise(VbErr::PathFileAccessError);
    const QByteArray bytes = file.readAll();
    m_lines = Codec::splitLines(Codec::fromCp1252(bytes));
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

void TextFileWriter::Commit()
{
    SaveFile::Commit(*m_file);
}
