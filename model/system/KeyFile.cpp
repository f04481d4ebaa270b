#include "model/system/KeyFile.h"

#include "core/Codec.h"
#include "core/Paths.h"
#include "core/SaveFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"

#include <QFile>
#include <QFileInfo>

KeyFileReader::KeyFileReader(const QString& path)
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

QString KeyFileReader::ReadKeyLine()
{
    if (m_next >= m_lines.size())
        Raise(VbErr::InputPastEndOfFile);
    const QString& line = m_lines[m_next++];
    if (m_next == m_lines.size() && !m_lastLineEnded && line.size() % 4 != 0)
        Raise(VbErr::InputPastEndOfFile);
    return m_scrambler.DecodeKeyLine(line);
}

KeyFileWriter::KeyFileWriter(const QString& path) : m_file(SaveFile::Open(path, true)) {}

void KeyFileWriter::WriteKeyLine(const QString& plain)
{
    const QByteArray line = m_scrambler.EncodeKeyLine(plain).toLatin1() + "\r\n";
    SaveFile::Write(*m_file, line);
}

void KeyFileWriter::Commit()
{
    SaveFile::Commit(*m_file);
}
