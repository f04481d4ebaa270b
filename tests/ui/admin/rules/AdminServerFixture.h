#pragma once

#include "tests/startup/FakeForms.h"
#include "tests/support/CacheClient.h"
#include "tests/support/PrintQt.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestHelpers.h"

#include "core/ConnectionStates.h"
#include "core/Globals.h"
#include "core/Local.h"
#include "core/Mutex.h"
#include "core/Paths.h"
#include "model/GLOBAL.h"
#include "model/LinkServices.h"
#include "model/config/CONFIG.h"
#include "model/query/ProblemListWindow.h"
#include "model/query/Query.h"
#include "model/query/View.h"
#include "model/system/KEY.h"
#include "startup/InetTransfer.h"
#include "startup/KELD.h"
#include "startup/ManageCache.h"
#include "startup/Interface.h"
#include "startup/SharedFileEdits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace fixtures {

// One client of the server: its own cache folder, user and loaded system
// configuration. Two of them take turns in one process by swapping the
// program state in and out.
struct Client {
    explicit Client(QString name) : user(std::move(name)) {}
    QString user;
    QTemporaryDir dir;
    ProgramSettings settings;
    ProgramRun run;
    KeyState key;
};

// The stand-in server with the projects DEMO ("Demo") and PROJ2 ("Project 2",
// open only to admin and alice), fresh for each test since the tests change
// its files; a scripted prompt; clients connected to it. The project opener
// makes plain list windows without a screen.
class AdminServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServerProcess::Options options;
        options.projects = 2;
        options.reports = 5;
        server = std::make_unique<ServerProcess>(options);
        server->start();
        // The transport's own time-outs: no test here waits for one, and the
        // server commits every write to disk before it answers, which takes
        // its time on a busy machine.
        InetTransfer::setSecondLength(1000);
        KELD::InstallLinkServices();
        Link().EndProgram = [] {};
        prompt = std::make_unique<ScriptedPrompt>();
        Query::InitQuerySettings();
        FORMS().NewProblemList = [this](std::shared_ptr<clsProjectConfiguration> project) {
            auto window = std::make_unique<FakeListWindow>();
            window->project = project;
            FORMS().gcolForms.Add(window.get(), QStringLiteral("Tag%1").arg(windows.size() + 1));
            windows.push_back(std::move(window));
            return windows.back().get();
        };
        become(admin);
    }

    void TearDown() override
    {
        FORMS().gcolForms.Clear();
        windows.clear();
        prompt.reset();
        server.reset();
    }

    // Makes the client the running one; the previous one keeps its state.
    void become(Client& client)
    {
        if (current) {
            current->settings = Settings();
            current->run = RunState();
            current->key = KEY::State();
        }
        current = &client;
        if (client.settings.gstrUserName.isEmpty()) {
            ResetSettings();
            ResetRunState();
            KEY::ResetState();
            const QString cache = client.dir.filePath(QStringLiteral("VANTRELDB"));
            QDir().mkpath(cache);
            UseServerWithCache(*server, cache, client.dir.path());
            Settings().gstrUserName = client.user;
            Settings().gstrKeyFilePath = Paths::Join(cache, QStringLiteral("vantrel.key"));
            Settings().gstrLoginRequired = QStringLiteral("no");
            readSystemConfiguration();
        } else {
            Settings() = client.settings;
            RunState() = client.run;
            KEY::State() = client.key;
        }
    }

    // Brings the cached "vantrel.key" up to date and reads it.
    static void readSystemConfiguration()
    {
        ManageCache::UpdateDbFile(KEY::SystemConfigurationFileName());
        KEY::Get_System_Configuration_32(Settings().gstrKeyFilePath);
    }

    // The system configuration as the server holds it now.
    KeyState serverConfiguration() const
    {
        KeyState state;
        KEY::ReadSystemConfiguration(server->dataPath(QStringLiteral("vantrel.key")), state);
        return state;
    }
    static QStringList projectLines(const std::shared_ptr<ProjectList>& list)
    {
        QStringList lines;
        if (list)
            for (const auto& p : *list)
                lines << p->Name + u';' + p->Subdir;
        return lines;
    }

    // Another user's lock request, sent past the client.
    QString lockAs(const QString& user, const QString& name) const
    {
        return server->get(QStringLiteral("LockDbFile"), {{"filename", name}, {"user", user}}).text();
    }
    void unlock(const QString& name) const { server->get(QStringLiteral("UnlockDbFile"), {{"filename", name}}); }

    // Gives a user the system-wide Setup privilege on the server.
    void grantSetup(const QString& userName)
    {
        ServerFileLock lock = SharedFileEdits::LockAndReadSystemConfiguration();
        ASSERT_TRUE(lock.Held());
        KEY::State().gcolUsers->Item(userName)->SetupPrivilege = true;
        SharedFileEdits::SaveSystemConfiguration();
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const auto& a : prompt->asked)
            texts << a.text;
        return texts;
    }
    bool asked(qint32 textNumber, const QStringList& pairs = {}) const
    {
        return messages().contains(Local::ResolveLocString(textNumber, pairs));
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ScriptedPrompt> prompt;
    Client admin{QStringLiteral("admin")};
    Client* current = nullptr;
    std::vector<std::unique_ptr<FakeListWindow>> windows;
};

} // namespace fixtures
