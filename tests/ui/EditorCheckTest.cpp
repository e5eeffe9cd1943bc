// The editor's CHECK as a designer meets it, in the game's own frame loop:
// a big level takes many frames, each with a short slice of search (the
// real clock is ours here, so the slices are exact), with its progress on
// show; STOP ends it at once; a quick result still keeps the bar up a moment.
#include <gtest/gtest.h>

#include "engine/RealTime.h"
#include "flow/FlowScreens.h"
#include "game/Game.h"
#include "tests/support/Levels.h"
#include "ui/EditorUI.h"

using testing_support::LevelFromRows;

namespace {

// About 160,000 positions and no way out: the portal is walled in.
const std::vector<std::string> kBigRoom = {"111111111111", "100000000001", "100200000201", "100001001001",
                                           "100000050001", "100011111001", "100000000001", "133900005011",
                                           "1111111111X1", "111111111111"};

struct EditorCheck : ::testing::Test {
    Game game{testing_support::TestGameOptions()};
    double now = 0;
    EditorCheck() {
        // Every look at the clock is a millisecond of search.
        engine::SetRealClock([this] { return now += 1e-3; });
    }
    ~EditorCheck() override {
        engine::SetRealClock({});
        FlowScreens::Reset();
    }
    EditorUI& Open(const std::vector<std::string>& rows) {
        EditorUI& e = *EditorUI::Instance;
        e.Open(LevelFromRows(rows), "");
        game.world.StepFrames(2);
        return e;
    }
    static bool BoxShown() {
        const engine::Node* box = EditorUI::Instance->node().FindDeep("CheckProgress");
        return box && box->ActiveInHierarchy();
    }
};

TEST_F(EditorCheck, ABigLevelIsSearchedASliceAFrameWithItsProgressShown) {
    EditorUI& e = Open(kBigRoom);
    e.Button_Check();
    int frames = 0;
    std::string progress;
    while (e.Checking() && frames < 100000) {
        const double before = now;
        game.world.Step();
        // A few milliseconds of search a frame, never the whole search.
        EXPECT_LT(now - before, 0.05) << "frame " << frames;
        if (frames == 20) {
            EXPECT_TRUE(BoxShown());
            progress = e.node().FindDeep("CheckProgress")->Find("Text")->GetComponent<engine::Label>()->text;
        }
        ++frames;
    }
    EXPECT_GT(frames, 20);
    EXPECT_EQ(progress.rfind("Checking: ", 0), 0u) << progress;
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(e.status, "No way to win this level.");
}

TEST_F(EditorCheck, ALevelNeedingMoreMemoryThanTheCheckMayHoldIsTooBigToCheck) {
    EditorUI& e = Open(kBigRoom);
    e.checkMaxHeldBytes = 1 << 20;  // about 40,000 positions' worth
    e.Button_Check();
    // The bar fills towards the bound that ends the check, here the bytes.
    float fill = 0;
    for (int frames = 0; e.Checking() && frames < 100000; ++frames) {
        game.world.Step();
        if (BoxShown())
            fill = e.node().FindDeep("CheckProgress")->Find("Fill")->GetComponent<engine::Image>()->fillAmount;
    }
    EXPECT_GT(fill, 0.4f);
    EXPECT_FALSE(BoxShown());
    ASSERT_EQ(e.status.rfind("Too big to check: over ", 0), 0u) << e.status;
    EXPECT_EQ(e.status.find("3,000,000"), std::string::npos) << "not the state bound: " << e.status;
    // With room enough, the same level is checked to the end.
    e.checkMaxHeldBytes = 0;
    e.Button_Check();
    for (int frames = 0; e.Checking() && frames < 100000; ++frames) game.world.Step();
    EXPECT_EQ(e.status, "No way to win this level.");
}

TEST_F(EditorCheck, StopEndsTheSearchAtOnce) {
    EditorUI& e = Open(kBigRoom);
    e.Button_Check();
    game.world.StepFrames(5);
    ASSERT_TRUE(e.Checking());
    e.Button_Stop();
    EXPECT_FALSE(e.Checking());
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(e.status, "Check stopped.");
    game.world.StepFrames(60);
    EXPECT_EQ(e.status, "Check stopped.") << "nothing of the stopped check comes back";
}

TEST_F(EditorCheck, AQuickResultKeepsTheBarUpForAMomentThenItIsTheHint) {
    EditorUI& e = Open({"1111111111", "1000000001", "13390000X1", "1111111111"});
    e.Button_Check();
    game.world.StepFrames(20);  // a third of a second
    EXPECT_TRUE(e.Checking());
    EXPECT_TRUE(BoxShown());
    game.world.StepFrames(30);
    EXPECT_FALSE(e.Checking());
    EXPECT_EQ(e.status.rfind("Solvable in 5 moves", 0), 0u) << e.status;
    EXPECT_NE(e.status.find("difficulty"), std::string::npos) << "the measures follow the solution: " << e.status;
    EXPECT_TRUE(e.edit.Checked());
}

TEST_F(EditorCheck, AnEditDuringTheCheckAsksForANewOne) {
    EditorUI& e = Open(kBigRoom);
    e.Button_Check();
    game.world.StepFrames(3);
    e.TapCell(5, 1);
    while (e.Checking()) game.world.Step();
    EXPECT_EQ(e.status, "The level changed during the check: check it again.");
    EXPECT_FALSE(e.edit.Checked());
}

}  // namespace
