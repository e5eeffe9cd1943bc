// Showing a recorded solution: the booster, the arrow and how the steps advance.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "tests/undo_hint/UndoFixtures.h"
#include "ui/GameUI.h"

using undo_test::Play;

namespace {

// A walk to the portal: right, right (the apple), right, up, right.
LevelFile WalkWithHint() {
    LevelFile level = mech_test::Level({"11111111", "10000001", "1000000X", "13390201", "11111111"});
    // Each step is the cell to enter, x then y, and the direction: 1 up, 2 down, 3 left, 4 right.
    // The head starts at x 3, y 3, and up lowers y, so {6, 2, 1} climbs from row 3 to row 2.
    level.hintData.allStep = {{4, 3, 4}, {5, 3, 4}, {6, 3, 4}, {6, 2, 1}, {7, 2, 4}};
    return level;
}

// Holds copies, so a snapshot taken before frames are stepped does not follow the arrow
// afterwards.
struct Arrow {
    bool shown;
    engine::Vec3 at;
    int order;
    float rotation;
};

Arrow ArrowOf(Play& p) {
    HintManager& h = *p.game.hint;
    return {h.hintObject->ActiveSelf(), h.hintTransform->LocalPosition(), h.hintMainImage->sortingOrder,
            h.hintTransform->transform.localEulerAngles.z};
}

void ExpectAt(Play& p, const Arrow& a, Vec2Int cell) {
    const engine::Vec3 want = p.gc().PosMapToWordPoint(cell);
    EXPECT_NEAR(a.at.x, want.x, 1e-4f);
    EXPECT_NEAR(a.at.y, want.y, 1e-4f);
}

TEST(Hint, BeforeTheFirstMoveShowsTheFirstStepWithoutAReload) {
    Play p(WalkWithHint());
    // Read after the level has opened, so an unchanged count later shows that Hint did not build
    // the level again.
    const int setups = p.game.gameUI->setupCalls;
    p.gc().Hint();
    EXPECT_EQ(p.game.gameUI->setupCalls, setups);  // no restart
    EXPECT_TRUE(p.game.hint->isShowingHint);
    EXPECT_EQ(p.game.hint->currentIndex, 0);
    const Arrow a = ArrowOf(p);
    EXPECT_TRUE(a.shown);
    ExpectAt(p, a, {4, 3});
    EXPECT_EQ(a.order, HintManager::ORDER_FRONT);
    EXPECT_FLOAT_EQ(a.rotation, 0);
    EXPECT_EQ(p.game.gameUI->lockedDirection, 4);
    EXPECT_TRUE(p.game.gameController->isHintOpenned);
}

TEST(Hint, AfterAMoveReloadsTheLevelAndEmptiesTheUndoStack) {
    Play p(WalkWithHint());
    const std::string start = p.Rows();
    p.Moves("RR");
    ASSERT_NE(p.Rows(), start);
    const int setups = p.game.gameUI->setupCalls;
    p.gc().Hint();
    EXPECT_EQ(p.game.gameUI->setupCalls, setups + 1);
    EXPECT_FALSE(p.game.undo->CanUndo());
    EXPECT_EQ(p.Rows(), start);
    // Three cells, head first, as the level was built; the second R had taken the head to x 5,
    // onto the apple.
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{3, 3}, {2, 3}, {1, 3}}));
    EXPECT_FALSE(p.gc().isMoving);
    ExpectAt(p, ArrowOf(p), {4, 3});
    // The hint is then played from the level's start.
    EXPECT_EQ(p.Moves("RRRUR"), "won");
}

TEST(Hint, OfNStepsIsOverAfterNAppliedMovesAndARefusedMoveDoesNotAdvanceIt) {
    Play p(WalkWithHint());
    p.gc().Hint();
    HintManager& h = *p.game.hint;
    p.Moves("R");
    EXPECT_EQ(h.currentIndex, 1);
    p.Moves("D");  // into the floor: refused
    EXPECT_EQ(h.currentIndex, 1);
    p.Moves("U");  // a move the hint did not ask for still counts as its step
    EXPECT_EQ(h.currentIndex, 2);
    EXPECT_TRUE(h.isShowingHint);
    p.Moves("RR");
    // One right, one up and two more right make four applied moves; the refused D is not counted.
    // The fifth step is still to come, so the arrow stays.
    EXPECT_EQ(h.currentIndex, 4);
    EXPECT_TRUE(h.isShowingHint);
    EXPECT_TRUE(ArrowOf(p).shown);
    p.Moves("R");
    EXPECT_FALSE(h.isShowingHint);
    EXPECT_FALSE(ArrowOf(p).shown);
}

TEST(Hint, TheArrowGoesBehindTheMoveThenGlidesToTheNextStep) {
    Play p(WalkWithHint());
    p.gc().Hint();
    // Called directly, with no frames stepped, so the snapshot catches the arrow while the step is
    // still under way: already behind, still over the old cell.
    p.gc().MoveRight();
    Arrow a = ArrowOf(p);
    EXPECT_EQ(a.order, HintManager::ORDER_BEHIND);
    ExpectAt(p, a, {4, 3});
    // The step's animation (0.15 s), one frame, then the glide (0.15 s).
    p.game.world.StepFrames(11);
    a = ArrowOf(p);
    EXPECT_EQ(a.order, HintManager::ORDER_BEHIND);
    const float from = p.gc().PosMapToWordPoint({4, 3}).x, to = p.gc().PosMapToWordPoint({5, 3}).x;
    EXPECT_GT(a.at.x, from);
    EXPECT_LT(a.at.x, to);
    p.game.world.StepFrames(12);
    a = ArrowOf(p);
    ExpectAt(p, a, {5, 3});
    EXPECT_EQ(a.order, HintManager::ORDER_FRONT);
}

struct TurnCase {
    int direction;
    float rotation;
};

class ArrowRotation : public ::testing::TestWithParam<TurnCase> {};

TEST_P(ArrowRotation, FollowsTheStepsDirection) {
    Play p(WalkWithHint());
    HintManager& h = *p.game.hint;
    // 45 is the angle of none of the four directions. Direction 4 must overwrite it with 0, while
    // 7, which has no turn of its own, must leave it.
    h.hintTransform->transform.localEulerAngles = {0, 0, 45};
    HintData one;
    one.allStep = {{4, 3, GetParam().direction}};
    h.SetupHint(one);
    EXPECT_FLOAT_EQ(ArrowOf(p).rotation, GetParam().rotation);
    EXPECT_EQ(p.game.gameUI->lockedDirection, GetParam().direction);
}

INSTANTIATE_TEST_SUITE_P(Directions, ArrowRotation,
                         ::testing::Values(TurnCase{1, 90}, TurnCase{2, -90}, TurnCase{3, 180}, TurnCase{4, 0},
                                           TurnCase{7, 45}));

TEST(Hint, ALevelWithoutStepsShowsNothing) {
    Play p(mech_test::Level({"11111111", "10000001", "1000000X", "13390201", "11111111"}));
    const int locked = p.game.gameUI->lockedDirection;
    p.gc().Hint();
    EXPECT_FALSE(ArrowOf(p).shown);
    EXPECT_EQ(p.game.gameUI->lockedDirection, locked);
    EXPECT_EQ(p.Moves("RRRUR"), "won");
}

TEST(Hint, ClearHidesTheArrowAndStopsItsGlide) {
    Play p(WalkWithHint());
    p.gc().Hint();
    p.Moves("R");  // the glide has just started
    p.game.hint->Clear();
    // Long enough for a glide still running to carry the arrow towards x 5, so finding it at x 4
    // shows that it was stopped.
    p.game.world.StepFrames(20);
    EXPECT_FALSE(ArrowOf(p).shown);
    EXPECT_EQ(p.game.hint->currentIndex, 0);
    ExpectAt(p, ArrowOf(p), {4, 3});
}

TEST(Hint, AWonLevelIsNotRestarted) {
    Play p(WalkWithHint());
    ASSERT_EQ(p.Moves("RRRUR"), "won");
    const std::string won = p.Rows();
    p.gc().Hint();
    p.game.world.StepFrames(120);  // the win's report to the game flow runs to its end
    EXPECT_EQ(p.Rows(), won);
    EXPECT_FALSE(p.game.hint->isShowingHint);
    // One finish call after 120 frames: asking for a hint neither dropped the win's report nor
    // sent it twice.
    EXPECT_EQ(p.game.gameController->finishCalls, 1);
}

TEST(Hint, TheHeadlessPlayerPlaysTheRecordedSolution) {
    Play p(WalkWithHint());
    p.Moves("UR");
    // Gives the number of hint steps played, five; the stray U and R are not counted.
    EXPECT_EQ(p.player.PlayHint(), 5);
    EXPECT_EQ(p.player.Result().outcome, "won");
}

}  // namespace

namespace {

// A stored hint whose third step walks into a wall: one error line, and only
// the steps before it are shown.
TEST(Hint, AStepTheRulesRefuseIsNotShown) {
    LevelFile level = WalkWithHint();
    // Step 3 goes down from x 5, y 3 into the floor row y 4. The fourth step is dropped with it
    // although its cell is open, because the list is cut at the first refusal, leaving two.
    level.hintData.allStep = {{4, 3, 4}, {5, 3, 4}, {5, 4, 2}, {6, 3, 4}};
    Play p(level);
    engine::LogCapture log;
    p.gc().Hint();
    EXPECT_EQ(log.error, (std::vector<std::string>{"HINT: STEP 3 IS REFUSED"}));
    EXPECT_EQ(p.game.hint->currentHintData.allStep.size(), 2u);
}

}  // namespace
