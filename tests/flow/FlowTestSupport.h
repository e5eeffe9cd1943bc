/*
 * Gives the flow tests a common fixture that installs its own clock and resets the static screen
 * hooks and PrefInfo events, so that no test sees the handlers of another.
 */
#pragma once
// A fresh world with a fixed clock for every flow test.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/DateTime.h"
#include "flow/FlowScreens.h"
#include "flow/PrefInfo.h"

struct FlowTest : ::testing::Test {
    engine::World world;
    // Read by the clock on each call, so a test moves time by assigning to it.
    DateTime now{2026, 3, 14, 10, 30, 0};
    FlowTest() {
        DateTime::SetClock([this] { return now; });
        FlowScreens::Reset();
    }
    ~FlowTest() override {
        // The clock captures this fixture and would dangle after it, so it is removed here.
        DateTime::SetClock({});
        FlowScreens::Reset();
        PrefInfo::onCoinChange.Clear();
        PrefInfo::onHintChanged.Clear();
        PrefInfo::onUndoChanged.Clear();
        PrefInfo::onSkipChanged.Clear();
    }
    engine::PreferenceStore& store() { return world.Prefs(); }
};
