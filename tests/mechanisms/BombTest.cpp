#include <gtest/gtest.h>

#include "engine/Log.h"
#include "mechanisms/BombObject.h"
#include "mechanisms/BombRemote.h"
#include "mechanisms/BoxObject.h"
#include "mechanisms/RockObject.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

struct Blast {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;
    const char* outcome;
    std::string after;  // rows joined by '/'
};

class RemoteTrigger : public ::testing::TestWithParam<Blast> {};

TEST_P(RemoteTrigger, BlowsTheThreeByThreeSquare) {
    const Blast& b = GetParam();
    Play p(b.rows);
    EXPECT_EQ(p.Moves(b.moves), b.outcome);
    EXPECT_EQ(p.Rows(), b.after);
    EXPECT_FALSE(p.mp().listBombObject[0]->isUsing);
    EXPECT_FALSE(p.mp().listBombRemote[0]->isUsing);
}

INSTANTIATE_TEST_SUITE_P(
    Bombs, RemoteTrigger,
    ::testing::Values(
        // Walls, the portal and a door block around the bomb go; the worm is outside.
        Blast{"WallsPortalDoorBlock",
              {"111111111", "1010X0001", "100K00001", "1011pk931", "111111111", "111111111"},
              "L",
              "playing",
              "111111111/100000001/100000001/100009301/111111111/111111111"},
        // A worm segment inside the square (where it was before the move) dies.
        Blast{"WormSegmentInTheSquare",
              {"11111111", "10000001", "100K39k1", "11111111", "11111111"},
              "R",
              "lost",
              "11111111/10000001/10000391/11000111/11111111"},
        // A bomb on the grid's border clears only the cells inside the grid.
        Blast{"BombOnTheBorder",
              {"111111111", "110000001", "K000k9301", "111111111", "111111111"},
              "L",
              "playing",
              "111111111/000000001/000093001/001111111/111111111"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bomb, DestroyedWallTilesAreHiddenAndTheirNeighboursRedrawn) {
    Play p({"111111111", "1010X0001", "100K00001", "1011pk931", "111111111", "111111111"});
    BoxObject* destroyed = p.mp().TileAt({2, 3});
    BoxObject* below = p.mp().TileAt({2, 4});
    ASSERT_NE(destroyed, nullptr);
    ASSERT_NE(below, nullptr);
    ASSERT_FALSE(below->topObject->ActiveSelf());  // a wall above it at first
    p.Moves("L");
    EXPECT_TRUE(destroyed->IsDeactiveByBomb);
    EXPECT_FALSE(destroyed->IsShown());
    EXPECT_TRUE(below->topObject->ActiveSelf());  // its top edge shows now
}

TEST(Bomb, ARemoteWithoutBombsSetsNothingOff) {
    engine::LogCapture log;
    Play p({"1111111", "1000001", "100k931", "1111111", "1111111"});
    EXPECT_EQ(p.Moves("L"), "playing");
    EXPECT_TRUE(log.HasError("Bomb Remote: bomb object is null"));
    EXPECT_EQ(p.Row(2), "1009301");
}

TEST(Bomb, PushedLikeARockButLeavesNoHazardCover) {
    Play p({"11111111", "10000001", "139Kg001", "11111111", "11111111"});
    EXPECT_EQ(p.Moves("R"), "playing");
    EXPECT_EQ(p.Row(2), "1039K001");
    EXPECT_EQ(p.mp().listBombObject[0]->CurrentPosInMap, (Vec2Int{4, 2}));
}

}  // namespace

namespace {

TEST(Bomb, InOneFallGroupAShortFallEndsOnItsCellEvenWhenTheFrameOverstepsIt) {
    Play p({"11111111", "10K00K01", "10000001", "11139001", "11111011", "11111111"});
    BombObject* shortFall = p.mp().listBombObject[0];
    BombObject* longFall = p.mp().listBombObject[1];
    p.game.world.Step();
    p.gc().MoveUp();  // the bombs are looked at once the step has been shown
    for (int i = 0; i < 60 && p.gc().RunningDropGroups() == 0; ++i) p.game.world.Step();
    ASSERT_GT(p.gc().RunningDropGroups(), 0);
    EXPECT_EQ(p.gc().lastDropID, 1);  // bombs fall as one group
    p.game.world.Step(1.f);           // one long frame: past both falls
    p.game.world.Step();
    EXPECT_EQ(shortFall->CurrentPosInMap, (Vec2Int{2, 2}));
    EXPECT_EQ(longFall->CurrentPosInMap, (Vec2Int{5, 4}));
    EXPECT_EQ(shortFall->node().LocalPosition(), p.mp().CellToLocal({2, 2}));
    EXPECT_EQ(longFall->node().LocalPosition(), p.mp().CellToLocal({5, 4}));
}

}  // namespace

namespace {

TEST(Bomb, RocksInTheBlastSurviveWithTheirCellsAlsoOnSpikesAndInToxicWater) {
    Play p({"1111111111", "1050y00001", "10zK100001", "101110k931", "1111111111"});
    p.gc().MoveLeft();  // onto the remote: the blast happens as the move is applied
    EXPECT_EQ(p.At(2, 1), '5');
    EXPECT_EQ(p.At(4, 1), 'y');
    EXPECT_EQ(p.At(2, 2), 'z');
    EXPECT_EQ(p.At(3, 2), '0');
    EXPECT_EQ(p.At(4, 2), '0');
    EXPECT_EQ(p.At(3, 3), '0');
    for (RockObject* r : p.mp().listRockObject)
        if (r->isUsing) {
            EXPECT_TRUE(GameplayController_Zindle::IsRock(p.gc().CurrentMapData.Get(r->NextPosInMap)));
        }
}

}  // namespace

namespace {

TEST(Bomb, ABombCaughtInABlastKeepsItsCellUntilItGoesOff) {
    // Two bombs side by side on a shelf; the remote is the worm's third step.
    const std::vector<std::string> rows = {"11111111", "100KK001", "10011001", "10000001", "13900k01", "11111111"};
    const LevelFile level = testing_support::LevelFromRows(rows);
    rules::RuleLevel L;
    rules::RuleState s;
    ASSERT_TRUE(rules::SetUp(level.mapData, L, s));
    rules::Events events;
    ASSERT_TRUE(rules::Step(L, s, rules::Move::Right));
    ASSERT_TRUE(rules::Step(L, s, rules::Move::Right));
    ASSERT_TRUE(rules::Step(L, s, rules::Move::Right, &events));
    std::vector<rules::Event> blasts;
    for (const rules::Event& e : events)
        if (e.kind == rules::EventKind::Exploded) blasts.push_back(e);
    ASSERT_EQ(blasts.size(), 2u);
    // The first blast leaves the second bomb's cell to the second bomb.
    const Vec2Int first = L.PosOf(blasts[0].a), second = L.PosOf(blasts[1].a);
    EXPECT_FALSE(blasts[0].b & rules::BlastBit(second - first));
    EXPECT_FALSE(blasts[0].d);
    // The game shows both blasts: both cells are empty, no bomb is left.
    Play p(rows);
    EXPECT_EQ(p.Moves("RRR"), "playing");
    EXPECT_EQ(p.At(3, 1), '0');
    EXPECT_EQ(p.At(4, 1), '0');
    for (BombObject* b : p.mp().listBombObject) EXPECT_FALSE(b->isUsing);
    EXPECT_TRUE(p.gc().CurrentMapData.Data == s.grid);
}

}  // namespace
