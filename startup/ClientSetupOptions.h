#pragma once

#include <QString>

// The client set-up options shared by every workstation: where the set-up
// files of the desktop program and of this client lie, and where this client
// may be downloaded. They live in "setup.txt" on the server, with a copy in
// the cache folder.
namespace ClientSetupOptions {

inline constexpr const char* FileName = "setup.txt";

// Refreshes the cached copy from the server when it has one (not while
// offline), then reads the three settings from the copy; without a copy they
// keep their values. A copy with bare LF line ends is repaired first.
// serverCopy, when given, tells whether the copy read is the server's file,
// fetched whole in this call (also when the read then fails).
void ReadClientSetupOptions(bool* serverCopy = nullptr);

// Writes the cached copy: the three lines and "EOF".
void WriteClientSetupFile(const QString& networkSetup, const QString& webClientSetup, const QString& downloadLocation);
// Writes the cached copy and puts it on the server (nothing is sent while
// offline). False when the server refused it; then, as after a failed
// transfer, the cached copy is as it was. The settings themselves change at
// the next read.
bool SaveClientSetupOptions(const QString& networkSetup, const QString& webClientSetup, const QString& downloadLocation);

} // namespace ClientSetupOptions
