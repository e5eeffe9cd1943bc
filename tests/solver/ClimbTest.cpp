// The climbing generator on tiny boards: near copies are found through a
// mirror and a shift, noise and floating wall bits are seen, a short climb
// keeps the planned mechanism, stays solvable and never scores below its
// seed, and every level it keeps opens with its rocks at rest.
#include <gtest/gtest.h>

#include "game/LevelClimb.h"
#include "game/LevelGenerator.h"
#include "game/LooseObjects.h"
#include "tests/support/Levels.h"

using testing_support::LevelFromRows;
using namespace levelgen;

namespace {

TEST(Climb, NearCopiesAreFoundThroughMirrorsAndShifts) {
    const LevelFile a = LevelFromRows({"00000000", "0390000X", "11101111", "11111111"});
    struct Case {
        std::vector<std::string> rows;
        int distance;
    };
    const Case cases[] = {
        {{"00000000", "0390000X", "11101111", "11111111"}, 0},
        {{"00000000", "X0000930", "11110111", "11111111"}, 0},   // mirrored
        {{"00000000", "00390000", "11110111", "11111111"}, -1},  // shifted right, the portal off the edge: near
        {{"00000000", "0390020X", "11101111", "11111111"}, 1},  // one apple more
        {{"00000000", "X0000930", "11110111", "11111111", "00000000"}, 0},
    };
    for (const Case& c : cases) {
        const int d = CellDistance(a, LevelFromRows(c.rows), 6);
        if (c.rows.size() == 5) EXPECT_GT(d, 0) << "a row of air is not wall";
        else if (c.distance < 0) EXPECT_TRUE(d > 0 && d <= 6) << c.rows[1] << ": " << d;
        else EXPECT_EQ(d, c.distance) << c.rows[1];
    }
    EXPECT_GT(CellDistance(a, LevelFromRows({"00000000", "0390000X", "11101111", "11111111"}, true), 6), 6)
        << "reversed gravity is another level";
}

TEST(Climb, LoneWallBitsFloatAndNoiseCosts) {
    EXPECT_TRUE(HasFloatingFragment(LevelFromRows({"00000", "01000", "00000", "39X00", "11111"}).mapData));
    EXPECT_FALSE(HasFloatingFragment(LevelFromRows({"00000", "01110", "00000", "39X00", "11111"}).mapData));
    EXPECT_FALSE(HasFloatingFragment(LevelFromRows({"10000", "10000", "00000", "39X00", "11111"}).mapData));
    const double solid = LookPenalty(LevelFromRows({"000000", "000000", "011100", "391110", "111111"}).mapData);
    const double noise = LookPenalty(LevelFromRows({"010100", "101010", "010100", "390000", "111111"}).mapData);
    EXPECT_LT(solid, noise);
}

TEST(Climb, AShortClimbKeepsItsMechanismAndNeverFallsBelowItsSeed) {
    ClimbRequest r;
    r.seed = LevelFromRows({"0000000000", "0000000000", "000000000X", "0000000011", "3902000111", "1111111111"});
    r.seconds = 30;
    r.maxSteps = 60;
    r.restarts = 1;
    r.targets.greedyMustLose = false;
    r.targets.maxRandomWin = 1;
    r.analysis.assets = WRIGGLE_ASSETS;
    r.analysis.randomTries = 20;
    r.keep = {u"2"};
    AnalyzeLimits l = r.analysis;
    const LevelAnalysis seed = AnalyzeLevel(r.seed, l);
    const ClimbResult c = Climb(r);
    ASSERT_EQ(c.analysis.solvable, std::optional<bool>(true));
    EXPECT_GE(c.score, ClimbScore(seed, r.targets) - LookPenalty(r.seed.mapData) - 1e-9);
    EXPECT_NE(std::find(c.level.mapData.Data.begin(), c.level.mapData.Data.end(), u'2'), c.level.mapData.Data.end());
    EXPECT_GT(c.tried, 1);
}

TEST(Climb, EveryKeptLevelOpensWithItsRocksAtRest) {
    ClimbRequest r;
    // The seed's rock hangs over the floor; walls dug under rocks leave them in the air too.
    r.seed = LevelFromRows({"0000000000", "0050000000", "000000000X", "0000050011", "3902011111", "1111111111"});
    r.seconds = 30;
    r.maxSteps = 40;
    r.restarts = 1;
    r.targets.greedyMustLose = false;
    r.targets.maxRandomWin = 1;
    r.analysis.assets = WRIGGLE_ASSETS;
    r.analysis.randomTries = 20;
    r.keep = {u"5"};
    int kept = 0;
    const ClimbResult c = Climb(r, [&](const ClimbResult& best) {
        ++kept;
        EXPECT_TRUE(LooseAtTheStart(best.level.mapData).empty());
    });
    EXPECT_TRUE(LooseAtTheStart(c.level.mapData).empty());
    EXPECT_EQ(c.rejected.find("hangs"), std::string::npos) << c.rejected;
    EXPECT_GT(kept, 0);
}

}  // namespace
