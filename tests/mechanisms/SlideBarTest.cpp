/*
 * Slides bars between two positions by walking the worm, or pushing a rock, onto a button, and
 * checks what the bars block, hold up or carry along. A bar lies on cell edges and takes no cell
 * in the grid, so its effect shows only in refused moves and in where objects end up. Each level
 * adds the bar through two positions and one direction flag, true for horizontal. currentPos tells
 * which of the two positions, 1 or 2, is in force.
 */
#include <gtest/gtest.h>

#include "mechanisms/RockObject.h"
#include "mechanisms/SlideBar.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

// Two slide-bar buttons on the worm's way; one vertical bar at (8, 1) closes
// the way right into (8, 2) while it is at its first position.
const std::vector<std::string> kTwoButtons = {"1111111111", "1000000001", "1339Q0Q001", "1111111111",
                                              "1111111111"};
// One bar needs two entries in the position list, its first and its second place, but only one
// direction entry.
void TwoButtonBar(MapData& m) {
    m.listSlideBarPos = {{8, 1}, {8, 3}};
    m.listSlideBarDirectionHorzontal = {false};
}

// A switch comes from a button being newly pressed, not from its being held. At the third move the
// body is still on the first button at (4, 2) while the head presses the second at (6, 2), and the
// bar switches back all the same. Later the tail leaves the first button, which switches nothing.
// Index 4 in the refused list is the fifth move, from (7, 2) into (8, 2).
TEST(SlideBarTest, SwitchesOncePerPressWithTwoButtons) {
    Play p(kTwoButtons, TwoButtonBar);
    SlideBar* bar = p.mp().listSlideBar[0];
    ASSERT_TRUE(bar->isUsing);
    EXPECT_EQ(bar->currentPos, 1);
    p.Moves("R");  // onto the first button
    EXPECT_EQ(bar->currentPos, 2);
    p.Moves("R");  // the body still holds the first button down
    EXPECT_EQ(bar->currentPos, 2);
    p.Moves("R");  // onto the second button
    EXPECT_EQ(bar->currentPos, 1);
    EXPECT_EQ(p.Moves("RR"), "playing");
    // Back at its first position the bar closes the way into (8, 2).
    EXPECT_EQ(p.player.Result().refused, std::vector<int>{4});
    EXPECT_EQ(p.gc().listSnakePosition[0], (Vec2Int{7, 2}));
}

// The bar starts on the left edge of the rock's cell (3, 3) and travels three columns, so the rock
// ends three columns on, at (6, 3).
TEST(SlideBarTest, AVerticalBarSlidingSidewaysPushesTheRockAcrossItsTravel) {
    Play p({"1111111111", "1339Q00001", "1111111111", "1005000001", "1111111111", "1111111111"}, [](MapData& m) {
        m.listSlideBarPos = {{3, 3}, {6, 3}};
        m.listSlideBarDirectionHorzontal = {false};
    });
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(3), "1000005001");
    RockObject* rock = p.mp().listRockObject[0];
    EXPECT_EQ(rock->CurrentPosInMap, (Vec2Int{6, 3}));
    EXPECT_EQ(rock->node().LocalPosition(), p.mp().CellToLocal({6, 3}));
    EXPECT_EQ(p.mp().listSlideBar[0]->currentPos, 2);
}

// The wall stands at (6, 3), exactly where the rock would end. The rock is not taken part of the
// way to (5, 3) but stays at (3, 3).
TEST(SlideBarTest, APushIntoAWallLeavesTheRockWhereItWas) {
    Play p({"1111111111", "1339Q00001", "1111111111", "1005001001", "1111111111", "1111111111"}, [](MapData& m) {
        m.listSlideBarPos = {{3, 3}, {6, 3}};
        m.listSlideBarDirectionHorzontal = {false};
    });
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(3), "1005001001");
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{3, 3}));
}

// A horizontal bar on the top edge of (5, 3) and (6, 3) covers a pit.
const std::vector<std::string> kCoveredPit = {"11111111", "100000Q1", "13950001", "11111001", "11111001",
                                              "11111111"};
// A horizontal bar is placed by its right-hand cell: (6, 3) also covers (5, 3). Its other position
// is up in row 1, away from the pit.
void PitBar(MapData& m) {
    m.listSlideBarPos = {{6, 3}, {6, 1}};
    m.listSlideBarDirectionHorzontal = {true};
}

// After three pushes the rock is over column 6 and the head over column 5, both above the open
// pit. The pit cells still read '0' in row 3, so support must be looked up from the bar and not
// from the grid.
TEST(SlideBarTest, AHorizontalBarHoldsUpARockAndTheWorm) {
    Play p(kCoveredPit, PitBar);
    EXPECT_EQ(p.Moves("RRR"), "playing");
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{6, 2}));
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{5, 2}, {4, 2}}));
    EXPECT_EQ(p.Row(3), "11111001");
}

// Built without the lists, the level has no bar. The rock falls as soon as it is over column 5,
// down to row 4, the pit's lowest free row.
TEST(SlideBarTest, WithoutTheBarTheSameRockFallsIntoThePit) {
    Play p(kCoveredPit);
    EXPECT_EQ(p.Moves("RR"), "playing");
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{5, 4}));
}

}  // namespace

namespace {

// The worm presses the button at (4, 1); the bar slides in the room below.
struct BarPush {
    const char* name;
    std::vector<std::string> room;  // rows 3..6
    Vec2Int from, to;
    bool horizontal;
    std::vector<std::string> after;
};

class BarPushes : public ::testing::TestWithParam<BarPush> {};

// The room is inserted after the three fixed rows, so entry i of room and after is grid row i + 3.
// Besides the rows, each rock still in use must have its grid code, stored cell and node position
// in agreement.
TEST_P(BarPushes, MoveTheObjectsInFrontOfOrOnTheBar) {
    const BarPush& c = GetParam();
    std::vector<std::string> rows = {"1111111111", "1339Q00001", "1111111111"};
    rows.insert(rows.end(), c.room.begin(), c.room.end());
    rows.push_back("1111111111");
    Play p(rows, [&](MapData& m) {
        m.listSlideBarPos = {c.from, c.to};
        m.listSlideBarDirectionHorzontal = {c.horizontal};
    });
    EXPECT_EQ(p.Moves("R"), "playing");
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(p.Row(int(i) + 3), c.after[i]) << "row " << i + 3;
    for (RockObject* r : p.mp().listRockObject)
        if (r->isUsing) {
            EXPECT_EQ(p.At(r->CurrentPosInMap.x, r->CurrentPosInMap.y), '5');
            EXPECT_EQ(r->node().LocalPosition(), p.mp().CellToLocal(r->CurrentPosInMap));
        }
}

// Objects move as far as the bar does. The riding rock goes from (4, 4) to (7, 4) with a bar
// sliding from column 4 to 7, over a floor that is open below. The rising bar lifts the rocks at
// (3, 5) and (4, 5) by two rows, since it spans both columns. The vertical bar spans rows 4 and 5
// and pushes the rocks on its left from column 5 to 2.
INSTANTIATE_TEST_SUITE_P(
    SlideBars, BarPushes,
    ::testing::Values(
        BarPush{"RidesOnAHorizontalBar", {"1000000001", "1000500001", "1000000001", "1111111111"}, {4, 5}, {7, 5}, true,
                {"1000000001", "1000000501", "1000000001", "1111111111"}},
        BarPush{"PushedUpByAHorizontalBar", {"1000000001", "1000000001", "1005500001", "1000000001"}, {4, 6}, {4, 4},
                true, {"1005500001", "1000000001", "1000000001", "1000000001"}},
        BarPush{"PushedLeftByAVerticalBar", {"1000000001", "1000050001", "1000050001", "1111111111"}, {6, 4}, {3, 4},
                false, {"1000000001", "1050000001", "1050000001", "1111111111"}},
        // Sliding down pushes nothing; the rock it held falls onto its new place.
        BarPush{"NothingPushedSlidingDown", {"1000500001", "1000000001", "1000000001", "1000000001"}, {4, 4}, {4, 6},
                true, {"1000000001", "1000000001", "1000500001", "1000000001"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The bar at (5, 2) covers the tops of (4, 2) and (5, 2), so the rock pushed onto the button at
// (4, 1) already stands on it. The slide of two columns takes the rock to (6, 1), which means that
// the push must be applied before the bar looks for what it carries.
TEST(SlideBarTest, ARockPushedOntoTheButtonRidesTheBarItSetsOffInTheSameMove) {
    Play p({"1111111111", "1395Q00001", "1111111111", "1111111111"}, [](MapData& m) {
        m.listSlideBarPos = {{5, 2}, {7, 2}};
        m.listSlideBarDirectionHorzontal = {true};
    });
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(1), "1039005001");
    RockObject* rock = p.mp().listRockObject[0];
    EXPECT_EQ(rock->CurrentPosInMap, (Vec2Int{6, 1}));
    EXPECT_EQ(rock->node().LocalPosition(), p.mp().CellToLocal({6, 1}));
}

}  // namespace
