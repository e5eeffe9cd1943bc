// Moves: the body trace, refusals, eating and growth, the jump in place.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/Levels.h"
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

using testing_support::PlayFixture;
using testing_support::Rows;
using engine::Vec2Int;

namespace {

std::string Cells(const std::vector<Vec2Int>& list) {
    std::string s;
    for (auto p : list) s += (s.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

bool Played(const Game& g, SFX sfx) {
    for (auto& r : g.sound->requested)
        if (r.sfx == sfx) return true;
    return false;
}

// ---------------------------------------------------------------- body trace

struct TraceCase {
    const char* name;
    std::vector<std::string> rows;
    const char* worm;     // head first
    Vec2Int facing;       // head - first segment
};

class BodyTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(BodyTrace, FollowsTheBodyFromTheHead) {
    PlayFixture f(GetParam().rows);
    EXPECT_EQ(Cells(f.game.controller->listSnakePosition), GetParam().worm);
    EXPECT_EQ(f.game.controller->lastMoveDirection, GetParam().facing);
    EXPECT_EQ(f.game.controller->count, int(f.game.controller->listSnakePosition.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyTrace,
    ::testing::Values(
        TraceCase{"Straight", {"11111", "13391", "11111"}, "3,1 2,1 1,1", {1, 0}},
        TraceCase{"UShapeFacingDown", {"111111", "133301", "190301", "111111"}, "1,2 1,1 2,1 3,1 3,2", {0, 1}},
        // Up is tried before right: the segment above wins, the one to the right is not reached.
        TraceCase{"UpBeforeRight", {"11111", "10301", "10931", "11111"}, "2,2 2,1", {0, 1}},
        // The cell right of the last column is not the first cell of the next row.
        TraceCase{"NoWrapAtTheEdge", {"0039", "3000", "1111"}, "3,0 2,0", {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BodyTrace, AGridWithoutHeadIsNotPlayable) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    player.Open(testing_support::LevelFromRows({"111", "030", "111"}));
    EXPECT_TRUE(game.controller->listSnakePosition.empty());
    engine::LogCapture log;
    game.controller->MoveRight();
    EXPECT_TRUE(log.HasDebug("MoveRight: Blocked 1"));
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
    const char* name;
    std::vector<std::string> rows;
    char move;
    const char* warning;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ChangesNothingAndWarns) {
    PlayFixture f(GetParam().rows);
    const auto before = f.player.Result();
    engine::LogCapture log;
    auto r = f.Play(std::string(1, GetParam().move));
    EXPECT_EQ(r.refused, std::vector<int>{0});
    EXPECT_EQ(r.rows, before.rows);
    EXPECT_EQ(r.worm, before.worm);
    EXPECT_FALSE(f.game.undo->CanUndo());
    if (*GetParam().warning) {
        EXPECT_TRUE(log.HasDebug(GetParam().warning)) << GetParam().warning;
    }
    EXPECT_FALSE(Played(f.game, SFX::slide));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"Wall", {"11111", "13391", "11111"}, 'R', "MoveRight: Blocked 2"},
        RefusalCase{"OwnBody", {"11111", "13391", "11111"}, 'L', "MoveLeft: Blocked 2"},
        RefusalCase{"TailCellStillHeld", {"1111", "1391", "1331", "1111"}, 'D', "MoveDown: Blocked 2"},
        RefusalCase{"ClosedDoor", {"111111", "1339p1", "111111"}, 'R', "MoveRight: Blocked 2"},
        // Off the grid is outside; it never wraps into the next row's free first cell.
        RefusalCase{"OffTheRightEdge", {"0039", "0111"}, 'R', "MoveRight: Blocked 2"},
        RefusalCase{"OffTheTop", {"0039", "0111"}, 'U', "MoveUp: Blocked 2"},
        RefusalCase{"RockIntoWall", {"111111", "133951", "111111"}, 'R', "MoveRight: ROCK Blocked"},
        RefusalCase{"RockIntoRock", {"1111111", "1339551", "1111111"}, 'R', "MoveRight: ROCK Blocked"},
        RefusalCase{"BombIntoWall", {"111111", "1339K1", "111111"}, 'R', "MoveRight: ROCK Blocked"},
        RefusalCase{"UprightWormDown", {"11111", "10901", "10301", "10301", "11111"}, 'D', "MoveDown: Blocked 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Refusal, AMoveWhileMovingOrDeadIsBlocked1AndKeepsAPendingPress) {
    engine::LogCapture log;
    {
        PlayFixture f({"1111111", "1339001", "1111111"});
        auto* gc = f.game.controller;
        gc->MoveRight();
        ASSERT_TRUE(gc->isMoving);
        gc->waitMove = 1;
        gc->MoveRight();
        EXPECT_TRUE(log.HasDebug("MoveRight: Blocked 1"));
        EXPECT_EQ(gc->waitMove, 1);
        EXPECT_EQ(f.game.undo->listState.size(), 1u);
    }
    PlayFixture dead({"1111111", "1339601", "1111111"});
    EXPECT_EQ(dead.Play("R").outcome, "lost");
    log.Clear();
    dead.game.controller->MoveLeft();
    EXPECT_TRUE(log.HasDebug("MoveLeft: Blocked 1"));
}

// ---------------------------------------------------------------- moves and growth

struct Replay {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;
    const char* expectRows;  // joined by '/'
    const char* expectWorm;
};

class MoveReplay : public ::testing::TestWithParam<Replay> {};

TEST_P(MoveReplay, GivesTheExpectedGridAndWorm) {
    PlayFixture f(GetParam().rows);
    auto r = f.Play(GetParam().moves);
    EXPECT_EQ(Rows(r), GetParam().expectRows);
    EXPECT_EQ(Cells(r.worm), GetParam().expectWorm);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(r.outcome, "playing");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveReplay,
    ::testing::Values(
        Replay{"TailLeavesItsCell", {"111111", "100001", "133901", "111111"}, "R",
               "111111/100001/103391/111111", "4,2 3,2 2,2"},
        Replay{"AppleKeepsTheTail", {"111111", "100001", "133921", "111111"}, "R",
               "111111/100001/133391/111111", "4,2 3,2 2,2 1,2"},
        Replay{"AppleThenWalk", {"111111", "100001", "133921", "111111"}, "RU",
               "111111/100091/103331/111111", "4,1 4,2 3,2 2,2"},
        Replay{"ClimbWhenLying", {"111111", "100001", "133901", "111111"}, "U",
               "111111/100901/103301/111111", "3,1 3,2 2,2"},
        // No earlier state on the first move: one segment only.
        Replay{"VipOnFirstMoveAddsOne", {"1111111", "1000001", "1339801", "1111111"}, "R",
               "1111111/1000001/1333901/1111111", "4,2 3,2 2,2 1,2"},
        // The second segment takes the tail's cell of one move earlier.
        Replay{"VipTakesTheEarlierTailCell", {"1111111", "1000001", "1339081", "1111111"}, "RR",
               "1111111/1000001/1333391/1111111", "5,2 4,2 3,2 2,2 1,2"},
        // Right after an apple the earlier tail cell is still worm: the first free
        // neighbour of the tail, right before left before up before down.
        Replay{"VipAfterAppleGoesRight", {"11111111", "10000001", "18293301", "11111111"}, "LL",
               "11111111/10000001/19333331/11111111", "1,2 2,2 3,2 4,2 5,2 6,2"},
        Replay{"VipAfterAppleGoesLeft", {"11111111", "10000001", "10339281", "11111111"}, "RR",
               "11111111/10000001/13333391/11111111", "6,2 5,2 4,2 3,2 2,2 1,2"},
        // Only an empty cell will do: the wall left of the tail is skipped for the cell above.
        Replay{"VipNeverOverwritesAWall", {"1111111", "1000001", "1339281", "1111111"}, "RR",
               "1111111/1300001/1333391/1111111", "5,2 4,2 3,2 2,2 1,2 1,1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Growth, VipWithNoFreeCellAddsOnlyTheFirstSegment) {
    // Tail boxed in by walls and its own body, the earlier tail cell is worm.
    PlayFixture f({"11111", "11281", "13911", "13111", "11111"});
    // Worm: head (2,2), body (1,2), (1,3). Up eats the apple, right eats the VIP apple.
    auto r = f.Play("UR");
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(r.worm.size(), 5u);
    EXPECT_EQ(Rows(r), "11111/11391/13311/13111/11111");
}

TEST(Growth, AMoveRecordsOneUndoStateAndOneHintStep) {
    PlayFixture f({"1111111", "1000001", "1339201", "1111111"});
    f.game.hint->SetupNewRecord();
    auto before = f.game.controller->CurrentMapData.GetStringData();
    auto wormBefore = f.game.controller->listSnakePosition;
    f.Play("RU");
    ASSERT_EQ(f.game.undo->listState.size(), 2u);
    const rules::RuleState& first = f.game.undo->listState[0].state;
    EXPECT_EQ(std::string(first.grid.begin(), first.grid.end()), before);
    EXPECT_EQ(first.worm, wormBefore);
    ASSERT_EQ(f.game.hint->currentHintData.allStep.size(), 2u);
    EXPECT_EQ(f.game.hint->currentHintData.allStep[0], (HintStep{4, 2, 4}));
    EXPECT_EQ(f.game.hint->currentHintData.allStep[1], (HintStep{4, 1, 1}));
}

TEST(Growth, TheUndoHistoryKeepsSixteenStates) {
    PlayFixture f({"1111111111111111111111", "1339000000000000000001", "1111111111111111111111"});
    f.Play("RRRRRRRRRRRRRRRRRR");
    EXPECT_EQ(f.game.undo->listState.size(), 16u);
}

// ---------------------------------------------------------------- jump in place

TEST(Jump, AnUprightWormJumpsInPlace) {
    for (const char* top : {"10001", "10201"}) {  // even an apple above cannot be reached
        PlayFixture f({"11111", top, "10901", "10301", "10301", "11111"});
        const auto before = f.player.Result();
        auto r = f.Play("U");
        EXPECT_TRUE(r.refused.empty()) << top;
        EXPECT_EQ(r.rows, before.rows) << top;
        EXPECT_EQ(r.worm, before.worm) << top;
        EXPECT_TRUE(Played(f.game, SFX::jump)) << top;
        EXPECT_FALSE(Played(f.game, SFX::slide)) << top;
        EXPECT_FALSE(f.game.undo->CanUndo()) << top;
        EXPECT_FALSE(f.game.controller->isMoving) << top;
    }
}

TEST(Jump, WithReversedGravityTheHeadBelowJumps) {
    PlayFixture f({"11111", "10301", "10301", "10901", "10001", "11111"}, true);
    const auto before = f.player.Result();
    auto r = f.Play("D");
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(r.rows, before.rows);
    EXPECT_TRUE(Played(f.game, SFX::jump));
}

}  // namespace

namespace {

// The rules' state is the level: a scene grid that no longer shows it (a
// stray write) is put back with one error line, and the move is decided by
// the rules, not by what the scene showed.
TEST(Move, ASceneGridThatDriftedFromTheRulesIsPutBackAndTheRulesDecide) {
    PlayFixture f({"1111111", "1339001", "1111111"});
    auto* gc = f.game.controller;
    gc->CurrentMapData.Set(4, 1, u'1');  // a wall only the scene shows
    engine::LogCapture log;
    EXPECT_TRUE(f.player.Play('R'));
    EXPECT_EQ(std::count(log.error.begin(), log.error.end(), "MoveRight: THE SCENE DRIFTED FROM THE RULES"), 1);
    EXPECT_EQ(gc->listSnakePosition[0], (Vec2Int{4, 1}));
    EXPECT_EQ(gc->CurrentMapData.Data, gc->ruleState.grid);
    EXPECT_TRUE(f.player.Play('R'));
    EXPECT_EQ(std::count(log.error.begin(), log.error.end(), "MoveRight: THE SCENE DRIFTED FROM THE RULES"), 1);
}

}  // namespace
