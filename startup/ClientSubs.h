#pragma once

#include <QString>

// Program-wide helpers that lower layers call for feedback.
namespace ClientSubs {

// The status line text (empty clears it).
void StatusBarMessage(const QString& text);

// A request got no reply: tells the user (10004 while connected, then the
// state becomes "Disconnected"; else 10005), clears the status line, releases
// the transport and restores the pointer.
void NotifyServerNotResponding();
// The link is lost: 10004 only while connected (state becomes
// "Disconnected"); always clears the status line, releases the transport and
// restores the pointer.
void NotifyServerDisconnected();

} // namespace ClientSubs
