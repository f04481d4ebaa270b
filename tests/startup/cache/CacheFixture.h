#pragma once

#include "core/Globals.h"
#include "core/InetReservation.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "startup/InetComm.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/CacheClient.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace fixtures {

// One stand-in server for the whole suite (it starts in about a second); each
// test has a cache folder of its own, fresh globals and a scripted prompt, and
// clears the server's faults.
class CacheLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ServerProcess::Options options;
        options.reports = 0;
        server = new ServerProcess(options);
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        server->clearFaults();
        prompt = std::make_unique<ScriptedPrompt>();
        ASSERT_TRUE(cache.isValid());
        // The settings file, written after every download, stays in the test's folder.
        UseServerWithCache(*server, cache.path(), program.path());
    }
    void TearDown() override
    {
        server->clearFaults();
        prompt.reset();
    }

    // Puts a file on the server as a client upload would; its date moves on.
    static void putOnServer(const QString& name, const QByteArray& content)
    {
        const auto reply = server->post(QStringLiteral("PutFile"), {{QStringLiteral("filename"), name}}, "A" + content);
        ASSERT_EQ(reply.text(), u"success") << name.toStdString();
    }
    static void deleteOnServer(const QString& name)
    {
        server->get(QStringLiteral("DeleteFile"), {{QStringLiteral("filename"), name}});
    }

    QString cached(const QString& relative) const { return cache.filePath(relative); }

    QByteArray cachedBytes(const QString& relative) const
    {
        QFile f(cached(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void writeCached(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(cached(relative)).path());
        QFile f(cached(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The status texts shown, with the given text number's placeholder part
    // cut off, so tests compare kinds of texts.
    int statusCount(qint32 number, const QStringList& pairs = {}) const
    {
        return int(prompt->statusTexts.count(Local::ResolveLocString(number, pairs)));
    }

    static inline ServerProcess* server = nullptr;
    QTemporaryDir cache;
    QTemporaryDir program;
    std::unique_ptr<ScriptedPrompt> prompt;
};

inline QByteArray bytesOf(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + (i * 7 + i / 13) % 26);
    return b;
}

} // namespace fixtures
