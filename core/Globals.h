#pragma once

#include "core/Collection.h"
#include "core/clsCustomFieldsVersion.h"
#include "core/clsDbFileDate.h"

#include <QString>

#include <memory>

// Program-wide globals of start-up, in two kinds so that a reader sees which
// values outlive the run and which are the run's own:
//   - ProgramSettings: what the settings file, the client set-up options, the
//     command line and the start-up paths give; the settings file is written
//     back from it;
//   - ProgramRun: the state of the running program (connection, transport,
//     stop and ending flags, the folder chooser's answer); never stored.
// One instance of each per process; tests build their own through the resets.

struct ProgramSettings {
    QString gstrUserName;
    QString gstrProgramDirectory; // no trailing separator
    QString gstrDatabaseHome;     // the cache folder
    QString gstrKeyFilePath;      // the cached "vantrel.key"

    // Client set-up options ("setup.txt").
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

    // Command line: "/i" settings file, "/u" user name, "/p" project subdirectory.
    QString gstrCmdIniFile;
    QString gstrCmdUserName;
    QString gstrCmdProjectSubdir;

    // Settings file values not listed above.
    QString gstrProjectSubdir;
    QString gstrTextDirectory;
    QString gstrShowColumnHeaders = QStringLiteral("yes");
    QString gstrShowToolbar = QStringLiteral("yes");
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
};

struct ProgramRun {
    QString gstrConnectionState; // "", "Connected", "Offline" or "Disconnected"

    // The transport: reservation counter (0 free, 1 reserved), the kind of the
    // running request and the flags its state events set.
    qint16 gintInetInUse = 0;
    QString gstrInetRequest;
    bool gblnInetResponseComplete = false;
    bool gblnConnectResponseReceived = false;

    // Asks a running project-database synchronisation to stop at its next check.
    bool gblnStopUpdate = false;

    // Set once the program has been asked to end after telling the user why;
    // errors of work still unwinding then go to the log only.
    bool gblnEndingProgram = false;

    // The folder handed to the folder chooser and, after OK, the text accepted there.
    QString gstrSelectedPath;
};

ProgramSettings& Settings();
void ResetSettings();

ProgramRun& RunState();
void ResetRunState();
