// Winning: the portal ends the level at once, with no gravity on that move.
#include <gtest/gtest.h>

#include "../support/Levels.h"
#include "audio/SoundManager.h"
#include "flow/GameController.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Portal.h"
#include "services/AnalyticsManager.h"

using testing_support::PlayFixture;
using testing_support::Rows;

namespace {

TEST(Win, ThePortalOverAHoleWinsWithoutFalling) {
    PlayFixture f({"1111111", "1339X01", "1000001", "1000001", "1111111"}, false, 5);
    auto r = f.Play("RL");
    EXPECT_EQ(r.outcome, "won");
    EXPECT_EQ(r.movesPlayed, 1);  // nothing is played after the win
    // The head stands on the old portal cell (4, 1), still in row 1 although rows 2 and 3 below it
    // are empty.
    EXPECT_EQ(Rows(r), "1111111/1033901/1000001/1000001/1111111");
    auto* gc = f.game.controller;
    EXPECT_EQ(gc->moveType, 10);
    EXPECT_TRUE(gc->isMoving);
    EXPECT_TRUE(gc->isAlive);
    // Level 5 is padded to three digits, and the 0 before it is the mode: the Challenge test below
    // gets a 1 there.
    EXPECT_TRUE(testing_support::HasEventRun(f.game.analytics->requested, {"LEVEL_0_005"}));
    EXPECT_TRUE(testing_support::HasEventRun(f.game.analytics->requested, {"LEVEL_WIN_0_005"}));
    EXPECT_TRUE(f.game.gameController->isLevelDone);
    EXPECT_TRUE(f.game.portal->MaskRight->ActiveSelf());
    EXPECT_FALSE(f.game.portal->MaskLeft->ActiveSelf());

    // No further move is taken; the flow is told to finish after one second.
    gc->MoveLeft();
    EXPECT_EQ(f.game.gameController->finishCalls, 0);
    // After 59 steps the call must not have come, and after 62 it must have come just once; the
    // extra steps leave room for rounding around the frame on which the second runs out.
    for (int i = 0; i < 59; ++i) f.game.world.Step();
    EXPECT_EQ(f.game.gameController->finishCalls, 0);
    for (int i = 0; i < 3; ++i) f.game.world.Step();
    EXPECT_EQ(f.game.gameController->finishCalls, 1);
    EXPECT_EQ(gc->listSnakePosition[0], (engine::Vec2Int{4, 1}));
}

TEST(Win, EnteringMovingLeftLightsTheLeftMaskOnly) {
    PlayFixture f({"1111111", "10X9331", "1111111"});
    EXPECT_EQ(f.Play("L").outcome, "won");
    EXPECT_TRUE(f.game.portal->MaskLeft->ActiveSelf());
    EXPECT_FALSE(f.game.portal->MaskRight->ActiveSelf());
    EXPECT_FALSE(f.game.portal->MaskTop->ActiveSelf());
    EXPECT_FALSE(f.game.portal->MaskBot->ActiveSelf());
    bool slideWin = false;
    // Other sounds may be requested too, so the whole list is searched and |= keeps an earlier
    // match.
    for (auto& s : f.game.sound->requested) slideWin |= s.sfx == SFX::slideWin;
    EXPECT_TRUE(slideWin);
}

TEST(Win, ChallengeLevelEventsCarryTheModeAndThreeDigits) {
    PlayFixture f({"1111111", "1339X01", "1111111"}, false, 12, GameMode::Challenge);
    f.Play("R");
    // This event must be the first one requested. at(0) throws on an empty list, so a missing
    // event fails the test instead of reading past the end.
    EXPECT_EQ(f.game.analytics->requested.at(0), "LEVEL_1_012");
    EXPECT_TRUE(testing_support::HasEventRun(f.game.analytics->requested, {"LEVEL_WIN_1_012"}));
}

}  // namespace
