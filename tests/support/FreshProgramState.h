#pragma once

#include "core/ProgramState.h"

#include <gtest/gtest.h>

// Every test starts and ends with the program-wide state of a fresh program
// (settings, loaded configuration, registries, hooks): the mains add this
// listener, so fixtures set only what their case needs.
class FreshProgramState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { ProgramState::Reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ProgramState::Reset(); }
};
