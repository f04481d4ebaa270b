#pragma once

#include <QString>

#include <functional>

// Program-wide helpers that lower layers call for feedback.
namespace ClientSubs {

// The status line text (empty clears it): the connection window's status
// line, and the active main window's status bar.
void StatusBarMessage(const QString& text);
// Where the connection window's status line is; the window puts itself here.
void SetConnectionStatusLine(std::function<void(const QString&)> line);

// A request got no reply: tells the user (10004 while connected, then the
// state becomes "Disconnected"; else 10005), clears the status line, releases
// the transport and restores the pointer.
void NotifyServerNotResponding();
// The same notice, status line and pointer, for a caller whose transport
// reservation is given back by the scope that took it: a reservation
// someone else holds is not touched.
void TellServerNotResponding();
// The link is lost: 10004 only while connected (state becomes
// "Disconnected"); always clears the status line, releases the transport and
// restores the pointer.
void NotifyServerDisconnected();

} // namespace ClientSubs
