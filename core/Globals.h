#pragma once

#include <QString>

// Program-wide settings and connection state that start-up owns and that every
// layer reads. One instance per process; tests reset it in their fixtures.
struct Globals {
    QString gstrUserName;
    QString gstrProgramDirectory; // no trailing separator
    QString gstrDatabaseHome;     // the cache folder
    QString gstrKeyFilePath;      // the cached "vantrel.key"
    QString gstrConnectionState;  // "", "Connected", "Offline" or "Disconnected"
    QString gstrNetworkSetup;
    QString gstrWebClientSetup;
    QString gstrWebClientDownloadLocation;

    // Font settings: the name and the size text as the settings file holds them.
    QString gstrFontName = QStringLiteral("MS Sans Serif");
    QString gvntFontSize = QStringLiteral("8");
    QString gstrProblemListFontName = QStringLiteral("MS Sans Serif");
    QString gvntProblemListFontSize = QStringLiteral("8");
    QString gstrDescriptionFontName = QStringLiteral("MS Sans Serif");
    QString gvntDescriptionFontSize = QStringLiteral("8");

    // Asks a running project-database synchronisation to stop at its next check.
    bool gblnStopUpdate = false;
};

Globals& G();
void ResetGlobals();
