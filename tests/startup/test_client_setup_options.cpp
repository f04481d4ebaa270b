/*
 * Checks how three client setup options travel between the settings, a cached setup.txt and the
 * server's copy of that file. Saving writes the cached copy and, when connected, sends it to the
 * server, but leaves the settings alone. Reading refreshes the cached copy from the server when
 * connected, then parses it into the settings, so a saved value shows there after the next read.
 * The last test makes the sending fail in several ways and checks that cache and server agree
 * again afterwards.
 */
#include "ServerFixture.h"

#include "../support/ReplaceFaults.h"
#include "../support/TestHelpers.h"
#include "startup/ClientSetupOptions.h"
#include "startup/ClientSubs_Cache.h"
#include "startup/ManageCache.h"

#include <QFile>

namespace {

// Starts each test with no setup.txt on the server and a marker in the network setting, so a value
// left alone can be told from one set to empty.
class SetupOptions : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        QFile::remove(server->dataPath("setup.txt"));
        Settings().gstrNetworkSetup = QStringLiteral("kept");
    }
    QByteArray cached() const
    {
        QFile f(Settings().gstrDatabaseHome + "/setup.txt");
        // The marker keeps an absent file distinct from an empty one, which would also read as no
        // bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// What a cached copy gives, whatever its shape.
TEST_F(SetupOptions, ReadingTheCachedCopy)
{
    RunState().gstrConnectionState = QStringLiteral("Offline");
    struct Case {
        const char* name;
        QByteArray file;
        QString network, webClient, download;
    } cases[] = {
        {"whole", "network_setup=\\\\srv\\setup\r\nweb_client_setup=\\\\srv\\web\r\nweb_client_download_location=https://dl.example/\r\nEOF\r\n",
         "\\\\srv\\setup", "\\\\srv\\web", "https://dl.example/"},
        {"no EOF line", "network_setup=n\r\nweb_client_download_location=d", "n", "", "d"},
        {"one line", "web_client_setup=w\r\n", "kept", "w", ""},
        {"other keys", "colour=blue\r\nnetwork_setup= with blanks \r\nEOF\r\n", " with blanks ", "", ""},
        {"bare LF", "network_setup=a\nweb_client_setup=b\n", "a", "b", ""},
    };
    for (const auto& c : cases) {
        // A key absent from the file leaves its setting alone, so values must be reset or the
        // previous case would leak in. In "one line" the network setting therefore stays "kept"
        // while the web client becomes "w".
        Settings().gstrNetworkSetup = QStringLiteral("kept");
        Settings().gstrWebClientSetup.clear();
        Settings().gstrWebClientDownloadLocation.clear();
        writeCacheFile("setup.txt", c.file);
        ClientSetupOptions::ReadClientSetupOptions();
        EXPECT_EQ(Settings().gstrNetworkSetup, c.network) << c.name;
        EXPECT_EQ(Settings().gstrWebClientSetup, c.webClient) << c.name;
        EXPECT_EQ(Settings().gstrWebClientDownloadLocation, c.download) << c.name;
        if (QByteArray(c.name) == "bare LF") {
            EXPECT_EQ(cached(), "network_setup=a\r\nweb_client_setup=b\r\n") << "rewritten with CR LF";
        }
    }
    EXPECT_TRUE(prompt->asked.isEmpty());

    // An empty file raises an error, unlike a file that merely lacks the EOF line.
    writeCacheFile("setup.txt", "");
    QString source;
    EXPECT_EQ(errorOf([] { ClientSetupOptions::ReadClientSetupOptions(); }, &source), 62) << "an empty file";
    EXPECT_TRUE(source.startsWith("frmClientSetupOptions:ReadClientSetupOptions ")) << source.toStdString();
}

TEST_F(SetupOptions, NoFileAnywhereKeepsTheSettings)
{
    ClientSetupOptions::ReadClientSetupOptions();
    EXPECT_EQ(Settings().gstrNetworkSetup, "kept");
    EXPECT_EQ(cached(), "<missing>");
}

// OK writes the copy and puts it on the server; offline only the copy.
TEST_F(SetupOptions, SavingPutsTheFileOnTheServer)
{
    const QByteArray expected = "network_setup=n\r\nweb_client_setup=w\r\nweb_client_download_location=d\r\nEOF\r\n";
    RunState().gstrConnectionState = QStringLiteral("Offline");
    ClientSetupOptions::SaveClientSetupOptions("n", "w", "d");
    EXPECT_EQ(cached(), expected);
    EXPECT_FALSE(serverFileExists("setup.txt"));

    RunState().gstrConnectionState = QStringLiteral("Connected");
    ClientSetupOptions::SaveClientSetupOptions("n", "w", "d");
    EXPECT_EQ(serverFile("setup.txt"), expected);
    // Holds although "n" was just saved, because saving does not touch the settings.
    EXPECT_EQ(Settings().gstrNetworkSetup, "kept") << "the settings follow at the next read";

    // Another workstation changed it: the next read refreshes the copy.
    QFile onServer(server->dataPath("setup.txt"));
    ASSERT_TRUE(onServer.open(QIODevice::WriteOnly));
    onServer.write("network_setup=changed\r\nEOF\r\n");
    // Closing flushes the new text to disk before the read asks the server for it.
    onServer.close();
    ClientSetupOptions::ReadClientSetupOptions();
    EXPECT_EQ(Settings().gstrNetworkSetup, "changed");
}

// Whenever the server's copy was not replaced the cached copy is the
// server's again: put back at once, and its next refresh brings what the
// server holds.
TEST_F(SetupOptions, ASaveTheServerDidNotTakeLeavesTheServersCopyInTheCache)
{
    const QByteArray before = "network_setup=old\r\nEOF\r\n";
    for (const ReplaceFault& f : kReplaceFaults) {
        SCOPED_TRACE(f.name);
        QFile onServer(server->dataPath("setup.txt"));
        ASSERT_TRUE(onServer.open(QIODevice::WriteOnly));
        onServer.write(before);
        onServer.close();
        // The client reads the server's copy, and records its date.
        ClientSubs::SetDbFileDate("setup.txt", 0);
        ManageCache::UpdateDbFile("setup.txt");
        // After an earlier round the cache may hold other text, so this proves the refresh really
        // happened.
        ASSERT_EQ(cached(), before);

        server->injectFault(QString::fromLatin1(f.rule));
        bool saved = false;
        // A save may fail by raising or by returning false; errorOf takes the error, and saved
        // then keeps its initial false.
        errorOf([&] { saved = ClientSetupOptions::SaveClientSetupOptions("n", "w", "d"); });
        // The fault must be gone before the read below, which needs a working server.
        server->clearFaults();
        EXPECT_FALSE(saved);
        EXPECT_EQ(cached(), before);

        ClientSetupOptions::ReadClientSetupOptions();
        EXPECT_EQ(cached(), serverFile("setup.txt"));
        // A fault can strike after the server has already taken the new file: the save still
        // reports failure and the cache goes back to "old", but this read brings "n".
        EXPECT_EQ(Settings().gstrNetworkSetup, f.serverReplaced ? "n" : "old");
    }
}

} // namespace
