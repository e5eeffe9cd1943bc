// Level set-up: apples from their pools, the first-level pointers, replay.
#include <gtest/gtest.h>

#include "../support/Levels.h"
#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Apple.h"
#include "gameplay/Zindle_Worm.h"

using testing_support::PlayFixture;

namespace {

TEST(Setup, EveryAppleCellGetsAPictureAndThePoolsGrow) {
    // The '8' cells are (1, 1), (3, 1) and (7, 1), and the '2' cells are (2, 1) and (4, 2), which
    // gives the three VIP and two plain apples counted below.
    PlayFixture f({"111111111", "182800081", "139020001", "111111111"});
    auto* gc = f.game.controller;
    int vips = 0, apples = 0;
    for (auto* a : gc->listAppleVip) {
        // A pool can hold more objects than the level uses, so only the activated ones are
        // compared with the map.
        if (!a->IsActivated) continue;
        ++vips;
        EXPECT_EQ(char(gc->CurrentMapData.Get(a->PositionInMap)), '8');
        EXPECT_EQ(a->node().LocalPosition(), gc->PosMapToWordPoint(a->PositionInMap));
    }
    for (auto* a : gc->listApple) apples += a->IsActivated;
    EXPECT_EQ(vips, 3);
    EXPECT_EQ(apples, 2);
    EXPECT_GE(gc->listAppleVip.size(), 3u);
}

TEST(Setup, EatingHidesTheAppleAfterItsShrink) {
    PlayFixture f({"111111", "100001", "133921", "111111"});
    f.Play("R");
    for (auto* a : f.game.controller->listApple) EXPECT_FALSE(a->IsActivated);
}

TEST(Setup, TheFirstLevelPointersLeadToTheAppleThenThePortal) {
    PlayFixture f({"11111111", "1000000X", "13392001", "11111111"});
    auto* gc = f.game.controller;
    EXPECT_TRUE(gc->Tut1_1->ActiveSelf());
    EXPECT_FALSE(gc->Tut1_2->ActiveSelf());
    f.Play("R");
    EXPECT_FALSE(gc->Tut1_1->ActiveSelf());
    EXPECT_TRUE(gc->Tut1_2->ActiveSelf());
    // Row numbers grow downwards: the head goes from (4, 2) to (5, 2), up to (5, 1), then through
    // (6, 1) onto the portal at (7, 1).
    EXPECT_EQ(f.Play("RURR").outcome, "won");
    EXPECT_FALSE(gc->Tut1_1->ActiveSelf());
    EXPECT_FALSE(gc->Tut1_2->ActiveSelf());
}

TEST(Setup, OtherLevelsShowNoFirstPointer) {
    PlayFixture f({"11111111", "1000000X", "13392001", "11111111"}, false, 2);
    EXPECT_FALSE(f.game.controller->Tut1_1->ActiveSelf());
}

TEST(Setup, ReplayStartsAgainWithoutTheOpeningAndTakesAMoveAtOnce) {
    PlayFixture f({"11111111", "10000001", "13392001", "11111111"});
    f.Play("RU");
    auto* gc = f.game.controller;
    gc->Replay();
    EXPECT_FALSE(gc->isMoving);
    // RU ate the apple and made the worm four cells long, so both the '2' in this row and the
    // length of 3 must come from the starting map.
    EXPECT_EQ(gc->CurrentMapData.RowString(2), "13392001");
    EXPECT_EQ(gc->listSnakePosition.size(), 3u);
    engine::LogCapture log;
    // No frame is stepped between the replay and this move, so an opening that still held the
    // controls would show here.
    gc->MoveRight();
    EXPECT_TRUE(gc->isMoving);
    EXPECT_FALSE(log.HasDebug("MoveRight: Blocked 1"));
}

TEST(Setup, LeavingForHomeHidesTheWormAndTheApples) {
    PlayFixture f({"11111111", "10000001", "13392001", "11111111"});
    auto* gc = f.game.controller;
    gc->OnBackHome();
    EXPECT_FALSE(f.game.worm->node().ActiveSelf());
    for (auto* a : gc->listApple) EXPECT_FALSE(a->IsActivated);
}

}  // namespace
