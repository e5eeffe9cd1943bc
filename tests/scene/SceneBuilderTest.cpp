/*
 * Checks how rows of level text become scene objects, and how those objects survive skin changes,
 * level loads and replays. The wall tests build a level through Play, look up a tile and compare
 * its layout number, edge pieces and sprites. The pool tests read capacities from configuration
 * and follow them into ParseLevel, which refuses a level that needs more than a fixed pool holds.
 * The last tests run a level, then load another or replay it, and look at which pooled objects are
 * in use.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Log.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BoxObject.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/Teleport.h"
#include "scene/ScenePools.h"
#include "scene/WallLayout.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

// rows run from the top down and tile is {x, y}, so {3, 1} is the fourth character of the second
// row.
struct LayoutCase {
    const char* name;
    std::vector<std::string> rows;
    Vec2Int tile;
    int layout;
    bool left, top, topRight, bottomLeft;  // edge pieces shown
};

class WallLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WallLayout, ComesFromTheFourFlatIndexNeighbours) {
    const LayoutCase& c = GetParam();
    Play p(c.rows);
    BoxObject* box = p.mp().TileAt(c.tile);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->LastState, c.layout);
    EXPECT_EQ(box->leftObject->ActiveSelf(), c.left);
    EXPECT_EQ(box->topObject->ActiveSelf(), c.top);
    EXPECT_EQ(box->topRightObject->ActiveSelf(), c.topRight);
    // The piece the table calls bottomLeft is leftCornerObject on the box. In these cases it shows
    // only where both the left and the bottom neighbour are missing.
    EXPECT_EQ(box->leftCornerObject->ActiveSelf(), c.bottomLeft);
    EXPECT_EQ(box->node().LocalPosition(), p.mp().CellToLocal(c.tile));
}

// Neighbours are found by flat index, y * width + x. In the 4-wide map, {0, 2} is index 8 and its
// left neighbour is index 7, the wall at {3, 1}; hence layout 16 with no left edge. Seen from {3,
// 1}, index 8 is the right neighbour, which gives 14.
INSTANTIATE_TEST_SUITE_P(
    Tiles, WallLayout,
    ::testing::Values(
        LayoutCase{"LoneTile", {"00000", "01000", "00000", "39000", "00000"}, {1, 1}, 13, true, true, true, true},
        LayoutCase{"Inside", {"01110", "01110", "01110", "39000", "00000"}, {2, 1}, 5, false, false, false, false},
        LayoutCase{"TopLeftCorner", {"01110", "01110", "01110", "39000", "00000"}, {1, 0}, 1, true, true, false, false},
        // Column 0 sees the last cell of the row above as its left neighbour...
        LayoutCase{"RowStartSeesPreviousRowEnd", {"0000", "0001", "1000", "3900", "0000"}, {0, 2}, 16, false, true, true, false},
        // ...and the last column sees the first cell of the next row as its right neighbour.
        LayoutCase{"RowEndSeesNextRowStart", {"0000", "0001", "1000", "3900", "0000"}, {3, 1}, 14, true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sorting the 16 results and matching them to 1 to 16 rules out both gaps and duplicates. The two
// fixed values then pin the order of the flags: the second one is the right neighbour, since 14 is
// also what the row-end tile gets.
TEST(WallLayoutTable, EveryNeighbourSetHasItsOwnLayout) {
    std::vector<int> seen;
    for (int bits = 0; bits < 16; ++bits)
        seen.push_back(wall_layout::LayoutNumber({bool(bits & 8), bool(bits & 4), bool(bits & 2), bool(bits & 1)}));
    std::sort(seen.begin(), seen.end());
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(seen[size_t(n - 1)], n);
    EXPECT_EQ(wall_layout::LayoutNumber({true, false, true, true}), 6);
    EXPECT_EQ(wall_layout::LayoutNumber({false, true, false, false}), 14);
}

TEST(WallSkin, TheSameLayoutKeepsItsBodyPictureAndASkinChangePicksANewOne) {
    Play p({"00000", "01000", "00000", "39000", "00000"});
    BoxObject* box = p.mp().TileAt({1, 1});
    ASSERT_NE(box, nullptr);
    const std::string before = box->bodySprite->sprite;
    BlockMapData skin;
    // A single picture in the list for layout 13, the lone tile's layout, makes the later pick
    // predictable.
    skin.listBody13 = {"Sprites/Blocks/stone_a.svg"};
    skin.TopRight = "Sprites/Blocks/top_right.svg";
    p.mp().currentBlockSkin = [skin] { return skin; };
    p.mp().CurrentBlockMapData = skin;
    p.mp().SetupSpriteAgain(box);
    EXPECT_EQ(box->bodySprite->sprite, before);  // layout 13 again: body kept
    EXPECT_EQ(box->topSprite->sprite, "Sprites/Blocks/top_right.svg");
    p.mp().ResetBlocksForChangeSkin();
    // -1 matches no layout number, so the next set-up sees a change and picks a body from the new
    // skin even though the layout is 13 again.
    EXPECT_EQ(box->LastState, -1);
    p.mp().SetupSpriteAgain(box);
    EXPECT_EQ(box->bodySprite->sprite, "Sprites/Blocks/stone_a.svg");
    EXPECT_EQ(box->LastState, 13);
}

TEST(ScenePoolsConfig, TheSceneFileProvidesNonGrowingTeleportDoorAndButtonPools) {
    engine::World w;
    // FromAssets takes no path, so the asset root has to be set before it is called.
    w.GetAssets().SetRoot(WRIGGLE_ASSETS);
    ScenePools pools = ScenePools::FromAssets();
    for (PoolKind k : {PoolKind::Teleport, PoolKind::Door, PoolKind::DoorButton}) {
        ASSERT_TRUE(pools.Capacity(k).has_value()) << ScenePools::KeyOf(k);
        EXPECT_GE(*pools.Capacity(k), 8) << ScenePools::KeyOf(k);
    }
    // A pool that may grow has no capacity to report, so the result is empty instead of a number.
    EXPECT_FALSE(pools.Capacity(PoolKind::Rock).has_value());
}

// Each entry is judged alone: the valid teleport count of 12 is taken although its neighbours are
// bad. A negative count, a string in place of an object and a non-boolean grows all fall back to
// the defaults, and text that is not JSON gives defaults throughout.
TEST(ScenePoolsConfig, BadEntriesKeepTheirDefaultsWithAMessage) {
    engine::LogCapture log;
    ScenePools pools = ScenePools::FromConfigText(
        R"({"pools": {"teleports": {"count": 12, "grows": false}, "rocks": {"count": -3}, "doors": "many",
            "lasers": {"count": 99999999, "grows": "yes"}}})");
    EXPECT_EQ(pools[PoolKind::Teleport].count, 12);
    EXPECT_EQ(pools[PoolKind::Rock].count, ScenePools::Defaults()[size_t(PoolKind::Rock)].count);
    EXPECT_EQ(pools[PoolKind::Door].count, 8);
    EXPECT_FALSE(pools[PoolKind::Door].grows);
    EXPECT_TRUE(pools[PoolKind::Laser].grows);
    EXPECT_FALSE(log.error.empty());
    EXPECT_EQ(ScenePools::FromConfigText("not json")[PoolKind::Teleport].count, 8);
}

TEST(ScenePoolsConfig, ALevelNeedingMoreTeleportsThanThePoolHoldsIsRefusedWhenRead) {
    Game game;
    game.world.GetAssets().SetRoot(WRIGGLE_ASSETS);
    const LevelCapacities caps = game.Capacities();
    // The level sizes below depend on this number: 8 teleports just fit and 12 do not.
    ASSERT_EQ(caps.teleports, 8);
    auto levelWith = [](int teleports) {
        std::string row(size_t(teleports) + 2, '0');
        // Letters alternate in pairs after the leading 39, so 8 teleports give 39ccCCccCC, a row
        // of 10 cells.
        for (int i = 0; i < teleports; ++i) row[size_t(i) + 2] = i % 4 < 2 ? 'c' : 'C';
        row[0] = '3';
        row[1] = '9';
        std::string floor(row.size(), '1');
        return R"({"mapData": {"SizeX": )" + std::to_string(row.size()) + R"(, "SizeY": 2, "Data": [")" + row +
               R"(", ")" + floor + R"("]}})";
    };
    LevelFile level;
    std::string error;
    EXPECT_TRUE(ParseLevel(levelWith(8), "eight.json", level, error, caps)) << error;
    EXPECT_FALSE(ParseLevel(levelWith(12), "twelve.json", level, error, caps));
    EXPECT_NE(error.find("twelve.json"), std::string::npos);
}

TEST(ScenePoolsConfig, APoolThatMayGrowMakesCopiesOfItsFirstEntryAndNeverShrinks) {
    size_t grown = 0;
    {
        // The ten 5s in the second row ask for ten rocks, at {0, 1} to {9, 1}.
        Play p({"0000000000", "5555555555", "1111111111", "3900000000", "1111111111"});
        grown = p.mp().listRockObject.size();
        EXPECT_GE(grown, 10u);
        for (int x = 0; x < 10; ++x) {
            bool found = false;
            // Searched by position, so the test does not depend on the order in which rocks are
            // taken from the pool.
            for (RockObject* r : p.mp().listRockObject)
                if (r->isUsing && r->CurrentPosInMap == Vec2Int{x, 1}) {
                    found = true;
                    EXPECT_EQ(r->node().LocalPosition(), p.mp().CellToLocal({x, 1}));
                }
            EXPECT_TRUE(found) << x;
        }
        // The next level hides them all but keeps the pool.
        p.game.LoadLevel(mech_test::Level({"000", "390", "111"}));
        EXPECT_EQ(p.mp().listRockObject.size(), grown);
        for (RockObject* r : p.mp().listRockObject) EXPECT_FALSE(r->isUsing);
    }
}

TEST(SceneRebuild, ARestartBringsBackWallsABlastDestroyed) {
    Play p({"111111111", "1010X0001", "100K00001", "1011pk931", "111111111", "111111111"});
    BoxObject* tile = p.mp().TileAt({2, 1});
    ASSERT_NE(tile, nullptr);
    p.Moves("L");
    // Must hold before the replay, or the checks below would pass on a wall that was never
    // destroyed.
    ASSERT_TRUE(tile->IsDeactiveByBomb);
    p.gc().Replay();
    p.game.world.StepFrames(30);
    EXPECT_TRUE(tile->isUsing);
    EXPECT_FALSE(tile->IsDeactiveByBomb);
    // The map's cell has to be a wall again too, not just the box object that shows it.
    EXPECT_EQ(p.At(2, 1), '1');
    EXPECT_TRUE(p.mp().listBombObject[0]->isUsing);
    EXPECT_TRUE(p.mp().destinationObject->ActiveSelf());
}

}  // namespace
