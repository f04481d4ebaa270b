#pragma once

// The server of the reply targets: a loopback HTTP server whose replies are
// the input's pieces, in the order the requests come (later requests get the
// last piece), and the settings that point the client at it.

#include <QByteArray>
#include <QList>

namespace fuzz {

// The pieces of the input after its first byte, separated by NUL bytes.
QList<QByteArray> ReplyPieces(const uint8_t* data, size_t size);

// Serves the pieces from now on; a reader that sends more than maxRequests
// requests for one input is a finding (it asks without end). Points the
// settings at the server and makes the client "Connected".
void ServeReplies(const QList<QByteArray>& pieces, int maxRequests);

// Requests served for the current input.
int RequestsServed();

} // namespace fuzz
