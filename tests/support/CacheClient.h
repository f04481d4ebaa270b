#pragma once

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "tests/support/ServerProcess.h"

#include <QString>

// Points the client's settings at a running stand-in server, connected as
// "admin", with its cache folder and program folder (where the settings file
// is written) in folders of the caller's.
inline void UseServerWithCache(const QString& serverAddress, const QString& cacheFolder, const QString& programFolder)
{
    Settings().gstrDatabaseHome = cacheFolder;
    Settings().gstrProgramDirectory = programFolder;
    Settings().gstrHttp = QStringLiteral("http://");
    Settings().gstrServerAddress = serverAddress;
    RunState().gstrConnectionState = ConnectionStates::Connected;
    Settings().gstrUserName = QStringLiteral("admin");
}

inline void UseServerWithCache(const ServerProcess& server, const QString& cacheFolder, const QString& programFolder)
{
    UseServerWithCache(server.serverAddress(), cacheFolder, programFolder);
}
