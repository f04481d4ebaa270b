/*
 * Reads one stored line, refuses one cut inside a hex group, and decodes the rest.
 */
#include "model/system/KeyFile.h"

#include "core/VanError.h"

QString KeyFileReader::ReadKeyLine()
{
    const QString line = m_file.ReadLine();
    if (m_file.AtEnd() && !m_file.LastLineEnded() && line.size() % 4 != 0)
        Raise(VbErr::InputPastEndOfFile);
    return m_scrambler.DecodeKeyLine(line);
}
