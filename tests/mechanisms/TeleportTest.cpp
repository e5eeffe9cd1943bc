/*
 * Plays short strings of moves on small grids and checks how the worm, rocks and bombs pass
 * between paired teleports. A Play is built from rows of cells, with an optional hook that fills
 * the map's lists; Moves then drives it, and the checks read the controller, the object pools and
 * the refused moves. Teleports come either as letters in the rows or as listed positions with one
 * direction letter each. Reading a level also checks the pairing, which one test covers through
 * ParseLevel alone.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/RockObject.h"
#include "mechanisms/Teleport.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

// Teleport "f" at (4, 1) faces the wall at (5, 1); its partner "e" at (6, 1)
// faces the same wall from the other side. Below the exit side is a pit.
const std::vector<std::string> kCrossing = {"1111111111", "1339f1e001", "1111110001",
                                            "1111110001", "1111111111", "1111111111"};

TEST(Teleport, GridFormPairsTheTwoLettersOfOneFamily) {
    Play p(kCrossing);
    Teleport* a = p.mp().listTeleportObject[0];
    Teleport* b = p.mp().listTeleportObject[1];
    ASSERT_TRUE(a->IsActive());
    ASSERT_TRUE(b->IsActive());
    EXPECT_EQ(a->other, b);
    EXPECT_EQ(b->other, a);
    EXPECT_EQ(a->Direction, GameplayController_Zindle::Right);
    EXPECT_EQ(b->Direction, GameplayController_Zindle::Left);
    EXPECT_EQ(p.gc().listTeleportPositionInMap, (std::vector<Vec2Int>{{4, 1}, {6, 1}}));
    EXPECT_FALSE(p.mp().listTeleportObject[2]->IsActive());
}

TEST(Teleport, CrossingSplitsTheBodyWhichDoesNotFallUntilTheTailHasPassed) {
    Play p(kCrossing);
    // The first step puts the head on the entry at (4, 1). The second meets the wall at (5, 1) and
    // comes out at (6, 1), so the body has a gap between columns 6 and 4 while isTeleporting is
    // set.
    EXPECT_EQ(p.Moves("RR"), "playing");
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{6, 1}, {4, 1}, {3, 1}}));
    EXPECT_TRUE(p.gc().isTeleporting);
    EXPECT_EQ(p.gc().lastMoveDirection, GameplayController_Zindle::Right);
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{7, 1}, {6, 1}, {4, 1}}));
    // The tail leaves the entry: the worm is whole again and falls into the pit.
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_FALSE(p.gc().isTeleporting);
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{8, 3}, {7, 3}, {6, 3}}));
}

TEST(Teleport, CrossingIsRefusedWhenThePartnerCellIsBlocked) {
    // List form (two pairs): the partner's cell holds a closed door's block.
    auto lists = [](MapData& m) {
        // Listed teleports pair up two by two: (4, 1) goes with (6, 1), and the second pair sits
        // inside the solid row 4, out of the worm's way.
        m.listTeleportPos = {{4, 1}, {6, 1}, {1, 4}, {2, 4}};
        m.TeleportDirection = u"fedd";
    };
    engine::LogCapture log;
    Play p({"1111111111", "133901p001", "1111111111", "1111111111", "1111111111", "1111111111"}, lists);
    EXPECT_EQ(p.Moves("RR"), "playing");
    EXPECT_EQ(p.player.Result().refused, std::vector<int>{1});
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{4, 1}, {3, 1}, {2, 1}}));
    // The log shows which branch refused the move, which the unchanged position alone cannot.
    EXPECT_TRUE(log.HasDebug("MoveRight: Blocked 2"));
    EXPECT_FALSE(log.HasDebug("MoveRight: TELEPORT"));
}

class CarriedThrough : public ::testing::TestWithParam<char> {};

TEST_P(CarriedThrough, PushedIntoTheWallBehindATeleportItComesOutAtThePartner) {
    const char object = GetParam();
    std::string row = "1395f1e001";
    row[3] = object;
    Play p({"1111111111", row, "1111111111", "1111111111"});
    // The first step pushes the object from column 3 onto the teleport at column 4. The second
    // pushes it against the wall at 5, so it appears at 6 and the head takes column 4.
    EXPECT_EQ(p.Moves("RR"), "playing");
    std::string after = "1003915001";
    after[6] = object;
    EXPECT_EQ(p.Row(1), after);
    LooseObject* carried = object == '5' ? static_cast<LooseObject*>(p.mp().listRockObject[0])
                                         : static_cast<LooseObject*>(p.mp().listBombObject[0]);
    EXPECT_EQ(carried->CurrentPosInMap, (Vec2Int{6, 1}));
    EXPECT_EQ(carried->node().LocalPosition(), p.mp().CellToLocal({6, 1}));
}

INSTANTIATE_TEST_SUITE_P(Teleport, CarriedThrough, ::testing::Values('5', 'K'),
                         [](const auto& info) { return info.param == '5' ? std::string("Rock") : std::string("Bomb"); });

TEST(Teleport, ARockIsNotCarriedOntoAnOccupiedPartnerCell) {
    auto lists = [](MapData& m) {
        m.listTeleportPos = {{4, 1}, {6, 1}, {1, 3}, {2, 3}};
        m.TeleportDirection = u"fedd";
    };
    // The 2 at (6, 1) occupies the exit, so the rock stays on the entry at (4, 1) after the first
    // step and the second step is refused.
    Play p({"1111111111", "1395012001", "1111111111", "1111111111"}, lists);
    const std::string before = p.Rows();
    EXPECT_EQ(p.Moves("RR"), "playing");
    EXPECT_EQ(p.player.Result().refused, std::vector<int>{1});
    EXPECT_EQ(p.mp().listRockObject[0]->CurrentPosInMap, (Vec2Int{4, 1}));
    EXPECT_EQ(p.At(6, 1), '2');
}

}  // namespace

namespace {

TEST(TeleportLevel, AGridFormTeleportWithoutAPartnerIsRefusedWhenRead) {
    LevelFile level;
    std::string error;
    // c and d pair up, which leaves C alone; the F in the second text completes it.
    const char* odd = R"({"mapData": {"SizeX": 6, "SizeY": 2, "Data": ["39cdC0", "111111"]}})";
    EXPECT_FALSE(ParseLevel(odd, "odd.json", level, error));
    EXPECT_NE(error.find("no partner"), std::string::npos) << error;
    const char* paired = R"({"mapData": {"SizeX": 6, "SizeY": 2, "Data": ["39cdCF", "111111"]}})";
    EXPECT_TRUE(ParseLevel(paired, "paired.json", level, error)) << error;
}

TEST(TeleportLevel, FourTeleportsOfOneFamilyMakeTwoPairsInPoolOrder) {
    // Pairs follow pool order, not the reading order of the rows: (0, 3) joins (4, 1), and (6, 1)
    // joins (8, 1).
    Play p({"1111111111", "1390c0d0c1", "1111111111", "d000000001", "1111111111"});
    auto& t = p.mp().listTeleportObject;
    // Placed column by column: (0, 3), (4, 1), (6, 1), (8, 1).
    ASSERT_TRUE(t[3]->IsActive());
    EXPECT_EQ(t[0]->other, t[1]);
    EXPECT_EQ(t[1]->other, t[0]);
    EXPECT_EQ(t[2]->other, t[3]);
    EXPECT_EQ(t[3]->other, t[2]);
}

}  // namespace

namespace {

TEST(TeleportLevel, ANewLevelTracesItsWormWithoutThePreviousLevelsTeleports) {
    Play p(kCrossing);
    // Without this, the later checks could pass on flags that were never set.
    ASSERT_TRUE(p.gc().hasTeleport);
    // A stray body cell where the last level had a teleport is not part of the worm.
    p.game.LoadLevel(mech_test::Level({"11111111", "13900031", "11111111"}));
    p.game.world.StepFrames(200);
    EXPECT_EQ(p.gc().listSnakePosition, (std::vector<Vec2Int>{{2, 1}, {1, 1}}));
    EXPECT_FALSE(p.gc().hasTeleport);
    EXPECT_FALSE(p.gc().isAtTeleport);
    for (Teleport* t : p.mp().listTeleportObject) EXPECT_FALSE(t->IsActive());
}

}  // namespace
