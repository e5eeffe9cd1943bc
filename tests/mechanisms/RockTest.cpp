/*
 * Follows rocks through pushes, falls and landings, and checks that spider nets hold up rocks and
 * worms. A rock's place exists three times, as a grid code, as CurrentPosInMap and as its node's
 * position, and the tests compare these once things have settled. Grid y grows downwards, so a
 * fall raises y, except under reversed gravity. Two tests step the world by hand or per frame to
 * see a fall while it is running.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mechanisms/RockObject.h"
#include "mechanisms/SpiderNet.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

struct RefusedPush {
    const char* name;
    std::vector<std::string> rows;  // the head pushes right into the rock at (3, 2)
};

class PushRefused : public ::testing::TestWithParam<RefusedPush> {};

// The refused list holds move indices, so {0} is the single "R". The worm's cells are copied
// beforehand, because the controller's own list would change along with the worm.
TEST_P(PushRefused, LeavesGridAndWormAsTheyWere) {
    Play p(GetParam().rows);
    const std::string before = p.Rows();
    const auto worm = p.gc().listSnakePosition;
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.player.Result().refused, std::vector<int>{0});
    EXPECT_EQ(p.Rows(), before);
    EXPECT_EQ(p.gc().listSnakePosition, worm);
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{3, 2}));
}

// In "GridEdge" the rock stands in the last column, 3, and there is no cell beyond it. In "Worm"
// the body loops over the rock and its last segment fills (4, 2); the push is refused even though
// a step would pull that segment away.
INSTANTIATE_TEST_SUITE_P(
    Rocks, PushRefused,
    ::testing::Values(RefusedPush{"Wall", {"1111111", "1000001", "1395101", "1111111", "1111111"}},
                      RefusedPush{"Rock", {"1111111", "1000001", "1395501", "1111111", "1111111"}},
                      RefusedPush{"Apple", {"1111111", "1000001", "1395201", "1111111", "1111111"}},
                      RefusedPush{"Portal", {"1111111", "1000001", "1395X01", "1111111", "1111111"}},
                      RefusedPush{"Bomb", {"1111111", "1000001", "1395K01", "1111111", "1111111"}},
                      RefusedPush{"GridEdge", {"1111", "1000", "1395", "1111", "1111"}},
                      RefusedPush{"Worm", {"1111111", "1033301", "1095301", "1111111", "1111111"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The gap at (4, 3) lies right under the spikes at (4, 2). After the fall the grid must show 'g'
// again, not '0', so the covered code has to survive the rock's stay.
TEST(Rock, PushedOntoSpikesCoversThemAndFallingOffGivesTheSpikesBack) {
    Play p({"1111111", "1000001", "1395g01", "1111011", "1111111", "1111111"});
    EXPECT_EQ(p.Moves("R"), "playing");
    // Pushed onto the spikes ("y"), the rock then falls into the gap below them.
    EXPECT_EQ(p.Row(2), "1039g01");
    EXPECT_EQ(p.Row(3), "1111511");
    RockObject* rock = p.mp().listRockObject[0];
    EXPECT_EQ(rock->CurrentPosInMap, (Vec2Int{4, 3}));
    EXPECT_EQ(rock->node().LocalPosition(), p.mp().CellToLocal({4, 3}));
}

// With solid floor below, the rock stays on the spikes and the cell reads 'y'. The second push
// moves it to (5, 2) and the head enters the bared spikes, with moveType 4 as the reason.
TEST(Rock, RestingOnSpikesIsCoveredUntilPushedOn) {
    Play p({"11111111", "10000001", "1395g001", "11111111", "11111111"});
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(2), "1039y001");
    // Pushing it on frees the spikes again, and the head walks into them.
    EXPECT_EQ(p.Moves("R"), "lost");
    EXPECT_EQ(p.At(5, 2), '5');
    EXPECT_EQ(p.gc().moveType, 4);
}

// Both rocks hang in the air from the start, and the worm's move, far from them, only prompts the
// check. They fall two rows each, from rows 1 and 2 to rows 3 and 4. The grid is rewritten as soon
// as the fall begins, while the nodes are still travelling.
TEST(Rock, TwoStackedRocksFallAsTwoGroupsAndTheGridHoldsBothLandingCellsFirst) {
    Play p({"1111111", "1050001", "1050001", "1000001", "1000391", "1111111", "1111111"});
    RockObject* upper = p.mp().listRockObject[0];
    RockObject* lower = p.mp().listRockObject[1];
    p.game.world.Step();  // an ordinary frame, so the fall starts at the normal frame time
    p.gc().MoveUp();      // the rocks are looked at once the step has been shown
    // Waits until a fall is running, with a limit of 60 frames so that a missing fall fails the
    // assertion below instead of hanging the test.
    for (int i = 0; i < 60 && p.gc().RunningDropGroups() == 0; ++i) p.game.world.Step();
    ASSERT_GT(p.gc().RunningDropGroups(), 0);
    EXPECT_EQ(p.At(2, 1), '0');
    EXPECT_EQ(p.At(2, 2), '0');
    EXPECT_EQ(p.At(2, 3), '5');
    EXPECT_EQ(p.At(2, 4), '5');
    EXPECT_EQ(p.gc().lastDropID, 2);  // one group each
    // Local y grows upwards, the opposite of grid y, so a larger value means the rock is still
    // above its landing cell.
    EXPECT_GT(upper->node().LocalPosition().y, p.mp().CellToLocal({2, 3}).y + 0.5f);  // still on its way
    p.game.world.StepFrames(60);
    EXPECT_EQ(upper->CurrentPosInMap, (Vec2Int{2, 3}));
    EXPECT_EQ(lower->CurrentPosInMap, (Vec2Int{2, 4}));
    EXPECT_EQ(upper->node().LocalPosition(), p.mp().CellToLocal({2, 3}));
    EXPECT_EQ(lower->node().LocalPosition(), p.mp().CellToLocal({2, 4}));
}

// The shaft in column 4 is open through the bottom row, y = 3. The rock does not come to rest
// there: no '5' is left in the grid and the object is out of use and hidden.
TEST(Rock, FallingIntoTheBottomRowLeavesTheLevel) {
    Play p({"111111", "139501", "111101", "111101"});
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(1), "103901");
    EXPECT_EQ(p.Row(2), "111101");
    EXPECT_EQ(p.Row(3), "111101");
    EXPECT_FALSE(p.mp().listRockObject[0]->isUsing);
    EXPECT_FALSE(p.mp().listRockObject[0]->IsShown());
}

// The net at (4, 1) is the only thing above the open shaft. The cell then reads '5' instead of
// 'A', so the net has to be known from its object and not from the grid code.
TEST(SpiderNetTest, HoldsARockOverAGap) {
    Play p({"1111111", "1395A01", "1111001", "1111001", "1111111"});
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(1), "1039501");
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{4, 1}));
    SpiderNet* net = p.mp().listSpiderNet[0];
    EXPECT_GT(net->effectCount, 0);
    ASSERT_NE(net->animator, nullptr);
    EXPECT_NE(std::find(net->animator->history.begin(), net->animator->history.end(), "trigger:in"),
              net->animator->history.end());
}

// Both segments end over the gap, at columns 3 and 4, but the net is under the head only. One held
// segment is enough to carry the whole worm.
TEST(SpiderNetTest, HoldsTheWormOverAGap) {
    Play p({"111111", "1390A1", "111001", "111001", "111111"});
    EXPECT_EQ(p.Moves("RR"), "playing");
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{4, 1}, {3, 1}}));
    EXPECT_TRUE(p.mp().CheckSpiderNet(Vec2Int{4, 1}));
}

// The control for the test above: the same moves with 'A' replaced by '0'. The worm drops two rows
// in one piece, from row 1 to row 3.
TEST(SpiderNetTest, WithoutTheNetTheSameWormFalls) {
    Play p({"111111", "139001", "111001", "111001", "111111"});
    EXPECT_EQ(p.Moves("RR"), "playing");
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{4, 3}, {3, 3}}));
}

}  // namespace

namespace {

// The last argument reverses gravity. The rock pushed to (4, 2) falls up through (4, 1), and row 0
// now plays the part the bottom row has otherwise.
TEST(Rock, WithReversedGravityARockFallingIntoRowZeroLeavesTheLevel) {
    Play p({"111101", "111101", "139501", "111111"}, {}, true);
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(0), "111101");
    EXPECT_EQ(p.Row(2), "103901");
    EXPECT_FALSE(p.mp().listRockObject[0]->isUsing);
}

}  // namespace

// The rock falls onto the worm as the worm starts its own fall, and must fall
// again once the worm lands; large settling steps and single frames agree.
class FallsAgainAfterTheWorm : public ::testing::TestWithParam<bool> {};

// At first the tail at (4, 3) rests on the wall at (4, 4). "U" pulls it off, so the worm, now at
// (2, 2), (2, 3) and (3, 3), falls one row. The rock coming down column 3 first meets the body at
// row 3 and would stop at (3, 2); once the worm has landed it must go on to (3, 3).
TEST_P(FallsAgainAfterTheWorm, RestsOnTheWormWhereItLanded) {
    Play p({"1111111", "1005001", "1000001", "1093301", "1000101", "1111111", "1111111"});
    p.player.perFrame = GetParam();
    EXPECT_EQ(p.Moves("U"), "playing");
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{2, 3}, {2, 4}, {3, 4}}));
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{3, 3}));
    EXPECT_EQ(p.At(3, 3), '5');
}

INSTANTIATE_TEST_SUITE_P(Rocks, FallsAgainAfterTheWorm, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "PerFrame" : "LargeSteps"); });
