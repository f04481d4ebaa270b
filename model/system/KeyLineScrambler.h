#pragma once

#include <QString>

// The line scrambler of the key files. Each plain character is stored as four
// hex digits: its code XOR a key-stream value drawn from the running sum of
// every plain character before it in the file, so a file is read or written
// from its first line on and a line cannot be moved within it.
//
// One scrambler belongs to one open key file, so a server thread reading one
// file does not disturb another reading a second.
class KeyLineScrambler {
public:
    KeyLineScrambler() { Reset(); }

    // Back to the initial sum, as when a key file has just been opened.
    void Reset();

    // The scrambled form of one plain line; advances the sum.
    QString EncodeKeyLine(const QString& plain);

    // The plain form of one scrambled line, blanks trimmed at both ends;
    // advances the sum. A group that is not hex is error 13, a decoded value
    // above 255 error 5, an incomplete last group error 13.
    QString DecodeKeyLine(const QString& scrambled);

    // The key-stream value for the next character, given the running sum.
    static quint16 KeyStreamValue(qint32 sum);

    // The running sum of the plain character codes so far.
    qint32 glngKeyLineSum = 0;
};
