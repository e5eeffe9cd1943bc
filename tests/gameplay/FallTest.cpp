// Gravity after a step: the worm falls as one piece, held by its lowest
// support; falls and hazards kill with their reasons, sounds and events.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/Levels.h"
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "flow/GameController.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Worm.h"
#include "services/AnalyticsManager.h"

using testing_support::PlayFixture;
using testing_support::Rows;

namespace {

// Counts the requests for a sound since the game was made, not what was actually heard.
int Count(const Game& g, SFX sfx) {
    return int(std::count_if(g.sound->requested.begin(), g.sound->requested.end(), [&](auto& r) { return r.sfx == sfx; }));
}

std::vector<std::string> Events(const Game& g) { return g.analytics->requested; }

// Every death logs exactly two events of its own.
int DieEvents(const Game& g) {
    // rfind from position 0 matches only at the start, so each name beginning with LEVEL_DIE_
    // counts, whatever its ending.
    return int(std::count_if(g.analytics->requested.begin(), g.analytics->requested.end(),
                             [](auto& e) { return e.rfind("LEVEL_DIE_", 0) == 0; }));
}

// One map, the moves to play on it and what must be left. In the rows 1 is solid, 0 is empty, 3 is
// the body and 9 the head; expectRows joins the final rows with slashes, from the top down.
struct FallCase {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;
    const char* outcome;
    const char* expectRows;
    bool reversed = false;
};

class Fall : public ::testing::TestWithParam<FallCase> {};

// The outcome is checked along with the rows, since a worm that fell out may still be drawn in the
// grid.
TEST_P(Fall, SettlesAsExpected) {
    PlayFixture f(GetParam().rows, GetParam().reversed);
    auto r = f.Play(GetParam().moves);
    EXPECT_EQ(r.outcome, GetParam().outcome);
    EXPECT_EQ(Rows(r), GetParam().expectRows);
}

// In the first case R turns 1339001 into 1033901, with the worm in columns 2 to 4; nothing is
// under it, so it drops from row 1 to row 4, above the floor. In the ledge case the solid cell in
// column 2 is under the tail, and that one cell holds all three. The apple, portal and rock cases
// put their support under the tail, the head and the middle in turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fall,
    ::testing::Values(
        FallCase{"RigidWormFallsToTheFloor",
                 {"1111111", "1339001", "1000001", "1000001", "1000001", "1111111"}, "R", "playing",
                 "1111111/1000001/1000001/1000001/1033901/1111111"},
        FallCase{"TailOnALedgeHoldsIt", {"1111111", "1339001", "1110001", "1000001", "1111111"}, "R", "playing",
                 "1111111/1033901/1110001/1000001/1111111"},
        FallCase{"ApplesHoldIt", {"1111111", "1339001", "1020001", "1000001", "1111111"}, "R", "playing",
                 "1111111/1033901/1020001/1000001/1111111"},
        FallCase{"PortalHoldsIt", {"1111111", "1339001", "1000X01", "1000001", "1111111"}, "R", "playing",
                 "1111111/1033901/1000X01/1000001/1111111"},
        FallCase{"RockHoldsIt", {"1111111", "1339001", "1005001", "1111111"}, "R", "playing",
                 "1111111/1033901/1005001/1111111"},
        // Worm cells do not hold each other up: the whole worm falls.
        FallCase{"OwnBodyHoldsNothing", {"111111", "103001", "103001", "109001", "100001", "100001", "111111"}, "R",
                 "playing", "111111/100001/100001/100001/103001/103901/111111"},
        // The open-edge row has the void under it: walking into it is falling out,
        // unless another cell holds the worm.
        FallCase{"WalkIntoTheOpenBottomRow", {"11111", "10001", "13391", "11101", "11101"}, "DD", "lost",
                 "11111/10001/10031/11131/11191"},
        FallCase{"HeadInTheOpenRowHeldByTheBody", {"111111", "100001", "133391", "111101", "111101"}, "DD", "playing",
                 "111111/100001/100331/111131/111191"},
        FallCase{"ReversedGravityFallsUp", {"1111111", "1000001", "1000001", "1339001", "1111111"}, "R", "playing",
                 "1111111/1033901/1000001/1000001/1111111", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fall, ThreeCellsTakeThreeHundredFiftyMillisecondsAndLand) {
    PlayFixture f({"1111111", "1339001", "1000001", "1000001", "1000001", "1111111"});
    f.player.perFrame = true;
    auto& w = f.game.world;
    engine::LogCapture log;
    f.game.controller->MoveRight();
    // -1 stands for not seen yet, and the tests for a negative value keep only the first time of
    // each event.
    double dropAt = -1, landedAt = -1;
    // The limit of 200 frames makes a worm that never lands fail the assertions below instead of
    // looping forever.
    for (int i = 0; i < 200 && landedAt < 0; ++i) {
        w.Step();
        if (dropAt < 0 && log.HasDebug("DROP")) dropAt = w.Time();
        if (Count(f.game, SFX::landed) > 0) landedAt = w.Time();
    }
    ASSERT_GE(dropAt, 0);
    ASSERT_GE(landedAt, 0);
    // Both times are read only after whole steps, so the difference may be off by one frame of
    // 1/60 s, plus a little for rounding.
    EXPECT_NEAR(landedAt - dropAt, 0.35, 1.0 / 60 + 1e-4);
    EXPECT_FALSE(f.game.controller->isMoving);
    EXPECT_EQ(Count(f.game, SFX::scream), 0);
}

// R takes the head to {4, 1}. It falls three rows to row 4, the last one, and then ten rows beyond
// the map, which gives y = 1 + 3 + 10 = 14.
TEST(Fall, OutOfTheBottomRowFallsTenCellsFurtherScreamsAndDies) {
    PlayFixture f({"1111111", "1339001", "1100001", "1000001", "1000001"});
    engine::LogCapture log;
    auto r = f.Play("R");
    EXPECT_EQ(r.outcome, "lost");
    // The grid and the cell list keep the worm where the fall began.
    EXPECT_EQ(Rows(r), "1111111/1033901/1100001/1000001/1000001");
    EXPECT_EQ(r.worm.size(), 3u);
    // Its pictures went 3 + 10 rows down.
    EXPECT_EQ(f.game.worm->head->CurrentPosInMap, (engine::Vec2Int{4, 14}));
    EXPECT_EQ(Count(f.game, SFX::fall), 1);
    EXPECT_EQ(Count(f.game, SFX::scream), 1);
    EXPECT_EQ(Count(f.game, SFX::die), 1);
    EXPECT_EQ(Count(f.game, SFX::hurt), 1);
    EXPECT_TRUE(log.HasDebug("DIE DROP"));
    EXPECT_TRUE(log.error.empty()) << "an ordinary death is no error";
    EXPECT_TRUE(testing_support::HasEventRun(Events(f.game), {"LEVEL_DIE_0_001_0", "LEVEL_DIE_0_001_1"}));
    // An exact count, so a death that was handled twice would be noticed.
    EXPECT_EQ(DieEvents(f.game), 2);
    EXPECT_FALSE(f.game.controller->isAlive);
    // Only a lower bound: being told more than once is accepted.
    EXPECT_GE(f.game.gameController->gameOverCalls, 1);
}

// Row 0 is the open edge here. The head stands at {4, 3} after R, rises three rows to row 0 and
// ten more beyond it, so y ends at 3 - 13 = -10.
TEST(Fall, WithReversedGravityReachingRowZeroKills) {
    PlayFixture f({"1000001", "1000001", "1100001", "1339001", "1111111"}, true);
    engine::LogCapture log;
    auto r = f.Play("R");
    EXPECT_EQ(r.outcome, "lost");
    EXPECT_TRUE(log.HasDebug("DIE DROP"));
    EXPECT_EQ(f.game.worm->head->CurrentPosInMap, (engine::Vec2Int{4, 3 - 13}));
}

TEST(Fall, OntoSpikesDiesAtTheMomentOfTheHitAndLosesAtTheEnd) {
    PlayFixture f({"1111111", "1339001", "1000001", "1ggggg1", "1111111"});
    f.player.perFrame = true;
    auto& w = f.game.world;
    engine::LogCapture log;
    f.game.controller->MoveRight();
    double dropAt = -1, dieAt = -1;
    // Runs past the hit to the reported loss, because the checks below need both the early death
    // line and the end of the fall.
    for (int i = 0; i < 200 && !f.game.controller->reportedLose; ++i) {
        w.Step();
        if (dropAt < 0 && log.HasDebug("DROP")) dropAt = w.Time();
        if (dieAt < 0 && log.HasDebug("DIE SPIKE")) dieAt = w.Time();
    }
    ASSERT_GE(dieAt, 0);
    // 0.075 is a quarter of 0.3, so the death is logged while the worm is still falling.
    EXPECT_NEAR(dieAt - dropAt, 0.075, 1.0 / 60 + 1e-4);  // 0.3 s fall, hit at r = 1 of 2
    EXPECT_TRUE(log.HasDebug("DROP DIE"));
    EXPECT_EQ(f.game.controller->moveType, 4);
    EXPECT_EQ(Count(f.game, SFX::hitSpike), 1);
    EXPECT_TRUE(testing_support::HasEventRun(Events(f.game), {"LEVEL_DIE_0_001_0", "LEVEL_DIE_0_001_3"}));
    EXPECT_EQ(DieEvents(f.game), 2);
    EXPECT_TRUE(log.HasDebug("DIE SPIKE"));
    EXPECT_TRUE(log.error.empty()) << "an ordinary death is no error";
    EXPECT_EQ(f.player.Result().outcome, "lost");
}

// logLine is the reason in the debug log, and eventSuffix completes the second event name: 1 for
// falling out, 2 for toxic water, 3 for spikes, 4 for the laser. The sounds listed must each be
// requested exactly once.
struct DeathCase {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;
    const char* logLine;
    const char* eventSuffix;
    std::vector<SFX> sounds;  // besides slide and hurt
};

class Death : public ::testing::TestWithParam<DeathCase> {};

TEST_P(Death, LogsItsReasonAndTwoEvents) {
    PlayFixture f(GetParam().rows);
    // Started after the fixture is built, so only messages from the moves themselves are judged.
    engine::LogCapture log;
    auto r = f.Play(GetParam().moves);
    EXPECT_EQ(r.outcome, "lost");
    EXPECT_TRUE(log.HasDebug(GetParam().logLine));
    EXPECT_TRUE(log.error.empty()) << "an ordinary death is no error";
    EXPECT_TRUE(testing_support::HasEventRun(
        Events(f.game), {"LEVEL_DIE_0_001_0", std::string("LEVEL_DIE_0_001_") + GetParam().eventSuffix}));
    EXPECT_EQ(DieEvents(f.game), 2);
    for (SFX s : GetParam().sounds) EXPECT_EQ(Count(f.game, s), 1) << SFXName(s);
    EXPECT_EQ(Count(f.game, SFX::hurt), 1);
    EXPECT_FALSE(f.game.controller->isAlive);
    EXPECT_EQ(f.game.worm->head->currentAnim, kAnimDie);
}

// The laser case expects the same sounds as toxic water, so only its log line and its suffix 4
// tell the two apart. The water is met both by a step, where it lies next to the head, and by a
// fall of two rows, because the two ways must end alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, Death,
    ::testing::Values(
        DeathCase{"StepOnSpikes", {"1111111", "1339g01", "1111111"}, "R", "DIE SPIKE", "3", {SFX::hitSpike}},
        DeathCase{"StepInToxicWater", {"1111111", "1339601", "1111111"}, "R", "DIE TOXIC", "2",
                  {SFX::waterDrop, SFX::hitToxic}},
        DeathCase{"StepInALaserBeam", {"1111111", "1339701", "1111111"}, "R", "DIE LAZER", "4",
                  {SFX::waterDrop, SFX::hitToxic}},
        DeathCase{"FallIntoToxicWater", {"1111111", "1339001", "1000001", "1666661", "1111111"}, "R", "DIE TOXIC",
                  "2", {SFX::waterDrop, SFX::hitToxic}},
        DeathCase{"FallOut", {"1111111", "1339001", "1000001", "1000001"}, "R", "DIE DROP", "1",
                  {SFX::fall, SFX::scream, SFX::die}},
        // Pushing a rock off spikes or out of toxic water uncovers them under the head.
        DeathCase{"PushRockOffSpikes", {"1111111", "1339y01", "1111111"}, "R", "DIE SPIKE", "3", {SFX::hitSpike}},
        DeathCase{"PushRockOutOfToxicWater", {"1111111", "1339z01", "1111111"}, "R", "DIE TOXIC", "2",
                  {SFX::waterDrop, SFX::hitToxic}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Death, ToxicStepSoundsCarryTheirVolumesAndDelay) {
    PlayFixture f({"1111111", "1339601", "1111111"});
    f.Play("R");
    // Both stay false when the sound was never requested, so a missing sound fails as well as a
    // wrong volume or delay. With several requests the last one decides.
    bool water = false, toxic = false;
    for (auto& s : f.game.sound->requested) {
        if (s.sfx == SFX::waterDrop) water = s.volume == 0.8f && s.delay == 0;
        if (s.sfx == SFX::hitToxic) toxic = s.volume == 0.5f && s.delay == 0.1f;
    }
    EXPECT_TRUE(water);
    EXPECT_TRUE(toxic);
}

}  // namespace

namespace {

// The worm only steps beside the rocks and does not push them. Both stand in column 5, in rows 1
// and 2, above a gap in row 3; after the move each drops two rows, to rows 3 and 4.
TEST(ObjectFall, StackedRocksOverAHoleLandAtOnceInTheGridAndFallAsTwoGroups) {
    PlayFixture f({"11111111", "10000501", "13390501", "11111001", "10000001", "11111111"});
    f.player.perFrame = true;
    engine::LogCapture log;
    f.game.controller->MoveRight();
    // The start of an object fall is logged at error level, so the first error is the signal to
    // stop here and not a failure; the assertion below makes sure it was this line.
    for (int i = 0; i < 60 && log.error.empty(); ++i) f.game.world.Step();
    ASSERT_TRUE(log.HasError("START DROP OBJECT"));
    // Both rocks stand at their landing cells before either picture has moved.
    EXPECT_EQ(f.game.controller->CurrentMapData.RowString(1), "10000001");
    EXPECT_EQ(f.game.controller->CurrentMapData.RowString(2), "10339001");
    EXPECT_EQ(f.game.controller->CurrentMapData.RowString(3), "11111501");
    EXPECT_EQ(f.game.controller->CurrentMapData.RowString(4), "10000501");
    // Although stacked, the rocks fall as two separate groups, one for each.
    EXPECT_EQ(f.game.controller->RunningDropGroups(), 2);
    EXPECT_EQ(f.game.controller->listDropObj.size(), 2u);
    // The worm's next move does not wait for the rocks.
    f.game.world.StepFrames(2);
    EXPECT_FALSE(f.game.controller->isMoving);
    EXPECT_EQ(f.game.controller->RunningDropGroups(), 2);
    f.game.world.StepFrames(60);
    // Once the pictures have arrived nothing may stay in the list, and the id counter must be back
    // at 0.
    EXPECT_TRUE(f.game.controller->listDropObj.empty());
    EXPECT_EQ(f.game.controller->lastDropID, 0);
}

}  // namespace

namespace {

// R moves the head into column 4, where the rock stood on the spikes, and the rock into column 5.
// There it reads as a plain 5, and the cell it left shows the head, 9, rather than the spikes.
TEST(Death, TheRockPushedOffSpikesMovesOnAndTheHeadStandsOnTheSpikes) {
    PlayFixture f({"1111111", "1339y01", "1111111"});
    auto r = f.Play("R");
    EXPECT_EQ(r.outcome, "lost");
    EXPECT_EQ(Rows(r), "1111111/1033951/1111111");
    EXPECT_EQ(f.game.controller->moveType, 4);
}

}  // namespace

namespace {

// A move made while objects of the last one still fall is taken at once: the
// falls end where the rules put them, and the move is played from there, as
// if it had waited for them.
struct EarlyMoveCase {
    const char* name;
    std::vector<std::string> rows;
    // One letter for each move: U, D or L, with R as the remaining choice.
    char first, second;
};

class EarlyMove : public ::testing::TestWithParam<EarlyMoveCase> {};

// The same two moves are played twice: once through the player to get the expected end, and once
// frame by frame, with the second move made while objects are still falling. Both must end alike.
TEST_P(EarlyMove, IsTakenAtOnceAndEndsAsAfterTheFallsSettled) {
    const EarlyMoveCase& c = GetParam();
    PlayFixture settled(c.rows);
    // The braces build a string of the two letters; with parentheses another constructor would be
    // chosen.
    const PlayResult expected = settled.Play(std::string{c.first, c.second});

    PlayFixture f(c.rows);
    f.player.perFrame = true;
    auto* gc = f.game.controller;
    // Calls the controller directly, so that the second move can come in the middle of a fall. Any
    // letter other than U, D or L moves right.
    auto move = [gc](char m) {
        switch (m) {
            case 'U': gc->MoveUp(); break;
            case 'D': gc->MoveDown(); break;
            case 'L': gc->MoveLeft(); break;
            default: gc->MoveRight(); break;
        }
    };
    move(c.first);
    // Steps until the worm stands still while at least one group is falling, for 120 frames at
    // most. The two assertions after the loop prove that this moment was really reached.
    int frames = 0;
    while ((gc->isMoving || gc->RunningDropGroups() == 0) && frames++ < 120) f.game.world.Step();
    ASSERT_FALSE(gc->isMoving);
    ASSERT_GT(gc->RunningDropGroups(), 0) << "nothing was still falling";
    move(c.second);
    // Taken from the settled run, so the early move must be refused exactly when the patient one
    // was.
    const bool refused = !expected.refused.empty();
    EXPECT_EQ(gc->isMoving, !refused) << (refused ? "a refused move was played" : "the fall held the worm back");
    // No frame is stepped between the move and this check, so the falls must be finished inside
    // the move call itself, even when the move is refused.
    EXPECT_EQ(gc->RunningDropGroups(), 0);
    EXPECT_TRUE(gc->listDropObj.empty());
    f.player.SettleNow();
    EXPECT_EQ(Rows(f.player.Result()), Rows(expected));
    EXPECT_EQ(f.player.Result().outcome, expected.outcome);
    // The grid the rules work on and the controller's own map must agree after the falls were cut
    // short.
    EXPECT_EQ(gc->ruleState.grid, gc->CurrentMapData.Data);
}

// In the ledge cases R pushes the rock from column 4 to column 5, over the gap, and it falls from
// row 1 to row 4. A second R brings the head over the gap while the ledge holds the body; U
// instead runs into the solid top row and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyMove,
    ::testing::Values(
        EarlyMoveCase{"StackedRocks", {"11111111", "10000501", "13390501", "11111001", "10000001", "11111111"}, 'R', 'R'},
        EarlyMoveCase{"RockPushedOffALedge", {"1111111", "1339501", "1111101", "1000001", "1000001", "1111111"}, 'R', 'R'},
        EarlyMoveCase{"RockPushedOffALedgeThenRefused", {"1111111", "1339501", "1111101", "1000001", "1000001", "1111111"},
                      'R', 'U'}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
