#pragma once

#include "../support/ScriptedPrompt.h"
#include "../support/RaisedError.h"
#include "../support/TestHelpers.h"
#include "LoopbackHttpServer.h"

#include "core/Globals.h"
#include "core/VanError.h"
#include "startup/InetComm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Fresh globals, a fresh transport with short seconds, a scripted prompt and a
// loopback server that the settings point at.
class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InetTransfer::setSecondLength(20);
        prompt = std::make_unique<ScriptedPrompt>();
        server = std::make_unique<LoopbackHttpServer>();
        Settings().gstrHttp = QStringLiteral("http://");
        Settings().gstrServerAddress = server->pageAddress();
        Settings().gstrUserName = QStringLiteral("pat");
    }
    void TearDown() override
    {
        server.reset();
        prompt.reset();
    }

    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<LoopbackHttpServer> server;
};
