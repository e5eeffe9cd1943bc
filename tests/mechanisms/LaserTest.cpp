/*
 * Opens levels with laser guns and reads the beam from the grid, where lit cells are '7'. The gun
 * letters set the direction: 't' fires right, 'r' down and 'q' up. The tests check where a beam
 * ends, how it is traced again when a move changes its path, and that a worm in it dies with
 * moveType 6.
 */
#include <gtest/gtest.h>

#include "mechanisms/Laser.h"
#include "tests/mechanisms/MechLevels.h"

using mech_test::Play;

namespace {

struct BeamCase {
    const char* name;
    char blocker;
    const char* litRow;  // row 1 after the opening
};

class BeamStops : public ::testing::TestWithParam<BeamCase> {};

// The gun is at (1, 1), a spider net at (2, 1) and the blocker at (4, 1). A beam that stops lights
// cells 1 to 3 and the blocker keeps its code; one that passes lights 1 to 5, covering the net and
// spikes too.
TEST_P(BeamStops, AtTheFirstBlockPassingThroughLesserCells) {
    const BeamCase& c = GetParam();
    std::string row1 = "1tA0_01";
    row1[4] = c.blocker;
    Play p({"1111111", row1, "1000001", "1039001", "1111111"});
    EXPECT_EQ(p.Row(1), c.litRow);
}

INSTANTIATE_TEST_SUITE_P(Blockers, BeamStops,
                         ::testing::Values(BeamCase{"Wall", '1', "1777101"}, BeamCase{"Rock", '5', "1777501"},
                                           BeamCase{"Apple", '2', "1777201"}, BeamCase{"Portal", 'X', "1777X01"},
                                           BeamCase{"Bomb", 'K', "1777K01"}, BeamCase{"Free", '0', "1777771"},
                                           BeamCase{"Spikes", 'g', "1777771"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Laser, GunAgainstAWallStillLightsItsOwnCell) {
    Play p({"11111", "1t101", "10001", "13901", "11111"});
    EXPECT_EQ(p.Row(1), "17101");
    EXPECT_GT(p.mp().listLaser[0]->BeamWidth(), 1.f);
}

class PushedIntoTheBeam : public ::testing::TestWithParam<char> {};

// The head climbs from (3, 3) and shoves the object from (3, 2) to (3, 1), where the head below
// then holds it up. The beam shrinks from five cells to two, and cells 4 and 5 turn back to '0'.
TEST_P(PushedIntoTheBeam, ShortensItTheCellsBeyondGoDarkAndTheObjectKeepsItsCode) {
    const char object = GetParam();
    std::string row2 = "1005001";
    row2[3] = object;
    Play p({"1111111", "1t00001", row2, "1009301", "1111111", "1111111"});
    ASSERT_EQ(p.Row(1), "1777771");
    EXPECT_EQ(p.Moves("U"), "playing");
    std::string lit = "1775001";
    lit[3] = object;
    EXPECT_EQ(p.Row(1), lit);
    EXPECT_EQ(p.mp().listLaser[0]->listLaserBlock.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Laser, PushedIntoTheBeam, ::testing::Values('5', 'K'),
                         [](const auto& info) { return info.param == '5' ? std::string("Rock") : std::string("Bomb"); });

// At first the rock right below the gun leaves only the gun's own cell lit. The push moves it to
// (1, 2) and puts the head at (2, 2), so the re-traced beam hits the head in the same move.
TEST(Laser, ARockPushedOutOfTheBeamRelightsItAndKillsTheWormItNowReaches) {
    Play p({"111111", "11r111", "105931", "111111", "111111"});
    ASSERT_EQ(p.Row(1), "117111");
    EXPECT_EQ(p.Moves("L"), "lost");
    EXPECT_FALSE(p.gc().isAlive);
    EXPECT_EQ(p.At(1, 2), '5');
    EXPECT_EQ(p.At(2, 2), '7');
    EXPECT_EQ(p.gc().moveType, 6);  // the beam is the reason
}

TEST(Laser, ABeamEndingAgainstASlideBarStopsThereAndIsDrawnHalfACellShorter) {
    auto withBar = [](MapData& m) {
        m.listSlideBarPos = {{4, 1}, {4, 3}};
        m.listSlideBarDirectionHorzontal = {false};
    };
    float barredWidth = 0, walledWidth = 0;
    {
        // The scopes end the first game before the second one starts, as only one may live at a
        // time. Both levels light cells 1 to 3, so the difference in width comes from the bar
        // alone.
        Play barred({"1111111", "1t00001", "1000001", "1039Q01", "1111111"}, withBar);
        EXPECT_EQ(barred.Row(1), "1777001");
        barredWidth = barred.mp().listLaser[0]->BeamWidth();
    }
    {
        Play walled({"1111111", "1t00101", "1000001", "1039Q01", "1111111"});
        EXPECT_EQ(walled.Row(1), "1777101");
        walledWidth = walled.mp().listLaser[0]->BeamWidth();
    }
    EXPECT_FLOAT_EQ(barredWidth, walledWidth - 0.5f);
}

// No move is played: set-up itself must trace the beam, overwrite the worm's cells with '7' and
// report the loss.
TEST(Laser, AWormLyingInTheBeamAtTheOpeningDiesOfItAtOnce) {
    Play p({"111111", "1t0391", "100001", "111111"});
    EXPECT_EQ(p.Row(1), "177771");
    EXPECT_FALSE(p.gc().isAlive);
    EXPECT_TRUE(p.gc().reportedLose);
    EXPECT_EQ(p.gc().moveType, 6);
}

TEST(Laser, AWormWalkingIntoTheBeamDiesOfIt) {
    Play p({"111111", "1t0001", "100391", "111101", "111111"});
    ASSERT_EQ(p.Row(1), "177771");
    EXPECT_EQ(p.Moves("U"), "lost");
    EXPECT_EQ(p.gc().moveType, 6);
}

}  // namespace

namespace {

TEST(Laser, WhereTwoBeamsCrossTheCellStaysLitWhileEitherReachesIt) {
    // A beam right along row 1 and a beam up column 4 meet at (4, 1). The rock
    // pushed into column 4 cuts the second beam short, then falls onto its gun.
    Play p({"11111111", "1t000001", "13950001", "11110111", "1111q111", "11111111"});
    ASSERT_EQ(p.Row(1), "17777771");
    ASSERT_EQ(p.mp().listLaser[1]->listLaserBlock.size(), 4u);
    // Called on the controller rather than through Moves, so the beams can be read before the rock
    // has fallen.
    p.gc().MoveRight();
    EXPECT_EQ(p.Row(1), "17777771");  // right after the re-trace of the move
    EXPECT_EQ(p.mp().listLaser[1]->listLaserBlock.size(), 2u);
    p.game.world.StepFrames(60);
    EXPECT_EQ(p.Row(1), "17777771");
    EXPECT_EQ(p.At(4, 4), '5');
    // With the rock on the gun's own cell not even that cell is lit, unlike a gun facing a wall.
    EXPECT_TRUE(p.mp().listLaser[1]->listLaserBlock.empty());
}

}  // namespace
