#pragma once

#include "core/Collection.h"
#include "core/clsCustomFieldsVersion.h"
#include "core/clsDbFileDate.h"

#include <QString>

#include <memory>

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

    // The folder handed to the folder chooser and, after OK, the text accepted there.
    QString gstrSelectedPath;

    // Asks a running project-database synchronisation to stop at its next check.
    bool gblnStopUpdate = false;

    // Command line: "/i" settings file, "/u" user name, "/p" project subdirectory.
    QString gstrCmdIniFile;
    QString gstrCmdUserName;
    QString gstrCmdProjectSubdir;

    // Settings file values not listed above.
    QString gstrProjectSubdir;
    QString gstrTextDirectory;
    QString gstrShowColumnHeaders = QStringLiteral("yes");
    QString gstrShowToolbar = QStringLiteral("yes");
    // The report runner the Reports menu starts: a path, or a bare name in the
    // program folder. Written to the settings file only when changed.
    QString gstrReportRunner = QStringLiteral("SHEETCAST.EXE");
    QString gstrProblemSelectedAfterQuery = QStringLiteral("last");
    QString gstrListViewDimensions;
    qint32 glngProblemReportWidth = 0;
    qint32 glngProblemReportHeight = 0;
    QString gstrWorkRemainingUserList;
    QString gstrServerAddress; // the server page's address without the scheme
    QString gstrLoginName;     // HTTP login
    QString gstrPassword;      // HTTP password; never written to the settings file
    qint16 gintUpdateInterval = 10;
    QString gstrUpdateOption;
    qint32 glngAttachmentAlertSize = 100;
    QString gstrLoginRequired;
    QString gstrRememberPassword;
    QString gstrHttp; // "http://" or "https://"
    // The HTML report generator, a separate program: its path, relative to
    // the program folder unless absolute; empty for the default name there.
    QString gstrHtmlReportGenerator;
    Collection<std::shared_ptr<clsDbFileDate>> gcolDbFileDates;                     // by lower-case file name
    Collection<std::shared_ptr<clsCustomFieldsVersion>> gcolCustomFieldsVersions; // by lower-case file name

    // Fixed values, never stored.
    QString gstrConnectionMode = QStringLiteral("web-client-server");
    qint32 glngAttachmentColor = 0x008000; // BGR
    qint32 glngHyperlinkColor = 0xFF0000;  // BGR

    // The transport: reservation counter (0 free, 1 reserved), the kind of the
    // running request and the flags its state events set.
    qint16 gintInetInUse = 0;
    QString gstrInetRequest;
    bool gblnInetResponseComplete = false;
    bool gblnConnectResponseReceived = false;

    // Set once the program has been asked to end after telling the user why;
    // errors of work still unwinding then go to the log only.
    bool gblnEndingProgram = false;
};

Globals& G();
void ResetGlobals();
