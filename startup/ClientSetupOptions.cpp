/*
 * Reads and writes the three client set-up settings through a cached copy of a file shared on the
 * server. A read first tries to refresh that copy, then parses whatever copy is there into
 * Settings(). A save runs the other way: WriteClientSetupFile fills the cached copy from within
 * SharedFileEdits::WriteAndReplace, and Settings() is not touched until the next read. Both ways
 * take the path from cachedPath, so they work on the same file.
 */
#include "startup/ClientSetupOptions.h"

#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Paths.h"
#include "core/TextFile.h"
#include "core/UTIL.h"
#include "core/VanError.h"
#include "startup/INIT.h"
#include "startup/Interface.h"
#include "startup/ManageCache.h"
#include "startup/SharedFileEdits.h"

#include <QFileInfo>

namespace {

QString cachedPath()
{
    return Paths::Resolve(Settings().gstrDatabaseHome, QString::fromLatin1(ClientSetupOptions::FileName));
}

// True when the cached copy is now the server's file, fetched whole.
bool refreshCachedCopy()
{
    const QString name = QString::fromLatin1(ClientSetupOptions::FileName);
    // Offline nothing is asked of the server.
    if (RunState().gstrConnectionState == u"Offline" || !Interface::DatabaseFileExists(name))
        return false;
    // A series of requests already under way keeps the copy as it is.
    const InetComm::Reservation inet;
    if (!inet.held())
        return false;
    // The dialog that reads it saves it over the server's copy.
    ManageCache::ConfirmDbFile(name);
    // Reached only when ConfirmDbFile returned; an error it throws passes by, and the caller's
    // flag stays false.
    return true;
}

} // namespace

void ClientSetupOptions::ReadClientSetupOptions(bool* serverCopy)
{
    // Cleared ahead of everything else, so the caller has a definite answer even when the refresh
    // throws.
    if (serverCopy)
        *serverCopy = false;
    withErrorTag("frmClientSetupOptions:ReadClientSetupOptions ", [&] {
        const bool fetched = refreshCachedCopy();
        if (serverCopy)
            *serverCopy = fetched;
        const QString path = cachedPath();
        if (!QFileInfo(path).isFile())
            return;
        auto reader = std::make_unique<TextFileReader>(path);
        QString line = reader->ReadLine();
        if (line.contains(u'\n')) {
            // The old reader goes before the repair and a new one is opened after it, so the loop
            // below starts at the first line of the repaired file.
            reader.reset();
            INIT::RepairIniFile(path, line);
            reader = std::make_unique<TextFileReader>(path);
            line = reader->ReadLine();
        }
        ProgramSettings& g = Settings();
        // The first line is already read, so the end is tested after a line is handled; tested
        // before, the last line would be lost. Keys must match exactly, other lines such as "EOF"
        // are passed over, and of a repeated key the last value stays.
        for (;;) {
            QString key, value;
            UTIL::SplitKeyValue(line, key, value);
            if (key == u"network_setup")
                g.gstrNetworkSetup = value;
            else if (key == u"web_client_setup")
                g.gstrWebClientSetup = value;
            else if (key == u"web_client_download_location")
                g.gstrWebClientDownloadLocation = value;
            if (reader->AtEnd())
                break;
            line = reader->ReadLine();
        }
    });
}

void ClientSetupOptions::WriteClientSetupFile(const QString& networkSetup, const QString& webClientSetup,
                                              const QString& downloadLocation)
{
    withErrorTag("frmClientSetupOptions:WriteClientSetupFile ", [&] {
        const QString path = cachedPath();
        // The folder must exist before the writer opens a file in it.
        UTIL::MakeDirectoryPath(QFileInfo(path).path());
        TextFileWriter file(path);
        file.WriteLine(QStringLiteral("network_setup=") + networkSetup);
        file.WriteLine(QStringLiteral("web_client_setup=") + webClientSetup);
        file.WriteLine(QStringLiteral("web_client_download_location=") + downloadLocation);
        file.WriteLine(QStringLiteral("EOF"));
        file.Commit();
    });
}

bool ClientSetupOptions::SaveClientSetupOptions(const QString& networkSetup, const QString& webClientSetup,
                                                const QString& downloadLocation)
{
    // The writing is handed over as a callback, so WriteAndReplace can do its own work before and
    // after it.
    return SharedFileEdits::WriteAndReplace(QString::fromLatin1(FileName), [&] {
        WriteClientSetupFile(networkSetup, webClientSetup, downloadLocation);
    });
}
