#pragma once

#include <QString>

#include <functional>

// What the data model needs of the layers above it: the cache refresh, the
// server-not-responding notice, the client set-up options, the windows and
// the end of the program. Start-up installs the real routines; until then
// every hook behaves as when working offline with no windows.
struct LinkServices {
    // Refreshes a cached file, named relative to the cache folder, from the
    // server when its date there changed. Errors as the cache raises them
    // (9018 when the server does not reply).
    std::function<void(const QString& name)> UpdateDbFile = [](const QString&) {};
    // Refreshes a project's cached privilege file, or deletes it when the
    // server has none.
    std::function<void(const QString& subdir)> UpdateUserPrivileges = [](const QString&) {};
    // Takes the system's user list as the server's "vantrel.key" holds it now
    // (the cached copy refreshed and read) in place of the one read before.
    std::function<void()> RefreshSystemUsers = [] {};

    // Tells the user the server does not answer and releases the transport.
    std::function<void()> NotifyServerNotResponding = [] {};

    // Writes the settings file (the cached files' dates among them).
    std::function<void()> WriteSettings = [] {};

    // Reads the cached client set-up options into the globals.
    std::function<void()> ReadClientSetupOptions = [] {};
    // Shows the support window (the administrator contact lines), modally.
    std::function<void()> ShowSupportWindow = [] {};
    // Opens a web address with the desktop's handler; false when it could not.
    std::function<bool(const QString& url)> OpenUrl = [](const QString&) { return false; };
    // Ends the program in an orderly way: every window closed, reports being
    // edited asked about. Returns at once; the end follows from the event loop.
    std::function<void()> EndProgram = [] {};
    // Ends the program at once: no window is asked and nothing is saved.
    // Does not return once the program has installed it.
    std::function<void()> EndProgramAtOnce = [] {};
};

LinkServices& Link();
void ResetLinkServices();
