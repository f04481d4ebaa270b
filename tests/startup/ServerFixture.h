/*
 * Runs tests against one server process per suite, with a temporary program folder and settings
 * for each test. SetUpTestSuite() keeps the process in a static pointer that SetUp(), TearDown()
 * and the file helpers use, so it must run first. Faults are cleared before and after a test, but
 * files put on the server are not removed here and can be met by the suite's later tests.
 */
#pragma once

#include "../support/ScriptedPrompt.h"
#include "../support/ServerProcess.h"

#include "core/Globals.h"
#include "core/Paths.h"
#include "model/LinkServices.h"
#include "startup/InetComm.h"
#include "startup/ProgramEnd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The stand-in server on a free loopback port (one per test suite), fresh
// settings, a scripted prompt, and a program folder with its cache folder,
// connected.
class ServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new ServerProcess;
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        InetTransfer::setSecondLength(50);
        // Requests to end the program are counted, so a test can check them while the process goes
        // on.
        Link().EndProgram = [this] { ++endRequests; };
        server->clearFaults();
        prompt = std::make_unique<ScriptedPrompt>();
        // A failure here leaves SetUp() before the settings are filled in, and the test body is
        // not run.
        ASSERT_TRUE(programDir.isValid());
        Settings().gstrProgramDirectory = programDir.path();
        Settings().gstrDatabaseHome = programDir.filePath(QStringLiteral("VANTRELDB"));
        Settings().gstrKeyFilePath = Settings().gstrDatabaseHome + QStringLiteral("/vantrel.key");
        QDir().mkpath(Settings().gstrDatabaseHome);
        Settings().gstrHttp = QStringLiteral("http://");
        Settings().gstrServerAddress = server->serverAddress();
        Settings().gstrUserName = QStringLiteral("pat");
        Settings().gstrLoginRequired = QStringLiteral("no");
        RunState().gstrConnectionState = QStringLiteral("Connected");
    }
    void TearDown() override
    {
        server->clearFaults();
        prompt.reset();
    }

    // A file of the cache folder, written with the bytes.
    QString writeCacheFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = Paths::Resolve(Settings().gstrDatabaseHome, name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray serverFile(const QString& name)
    {
        QFile f(server->dataPath(name));
        // A marker rather than empty bytes, so a missing file cannot pass for an empty one.
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }
    static bool serverFileExists(const QString& name) { return QFile::exists(server->dataPath(name)); }

    inline static ServerProcess* server = nullptr;
    std::unique_ptr<ScriptedPrompt> prompt;
    QTemporaryDir programDir;
    int endRequests = 0;
};
