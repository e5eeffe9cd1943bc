// The level analyser on tiny boards whose graphs can be checked by hand:
// a walk is easy by every measure, a pit beside the way is a trap, an apple
// behind the worm is idle and one that is eaten to climb is a tool, and a
// bound that stops the graph says so.
#include <gtest/gtest.h>

#include "game/LevelAnalysis.h"
#include "tests/support/Levels.h"

using testing_support::LevelFromRows;

namespace {

AnalyzeLimits Limits() {
    AnalyzeLimits l;
    l.assets = WRIGGLE_ASSETS;
    return l;
}

TEST(LevelAnalysis, AWalkIsOneShortSolutionThatEveryPlayerFinds) {
    const LevelAnalysis a = AnalyzeLevel(LevelFromRows({"0000000", "39000X0", "1111111"}), Limits());
    ASSERT_EQ(a.solvable, std::optional<bool>(true));
    EXPECT_TRUE(a.complete);
    EXPECT_EQ(a.moves, "RRRR");
    EXPECT_EQ(a.straightLine, 4);
    EXPECT_EQ(a.extraMoves, 0);
    EXPECT_EQ(a.shortestSolutions, 1);
    EXPECT_EQ(a.trapSteps, 0);
    EXPECT_EQ(a.deadEnds, 0u);
    EXPECT_TRUE(a.greedyWins);
    EXPECT_EQ(a.randomWinRate, 1.0);
    EXPECT_TRUE(a.tools.empty());
}

TEST(LevelAnalysis, APitBesideTheWayIsATrapThatShowsAtOnce) {
    // Down into the pit leaves the worm where it can only die or stay.
    const LevelAnalysis a = AnalyzeLevel(
        LevelFromRows({"0000000", "000000X", "3900011", "1101111", "1101111", "1111111"}), Limits());
    ASSERT_EQ(a.solvable, std::optional<bool>(true));
    EXPECT_GE(a.trapSteps, 1);
    EXPECT_GT(a.deadEnds, 0u);
    EXPECT_GT(a.deadShare, 0);
    EXPECT_EQ(a.mistakeDepth, 1);
    EXPECT_LT(a.randomWinRate, 1.0);
    // The same seed gives the same random players.
    EXPECT_EQ(AnalyzeLevel(LevelFromRows({"0000000", "000000X", "3900011", "1101111", "1101111", "1111111"}), Limits())
                  .randomWinRate,
              a.randomWinRate);
}

TEST(LevelAnalysis, EachToolIsTakenAwayAndJudgedByTheSolutionWithoutIt) {
    struct Case {
        std::vector<std::string> rows;
        std::string effect;
    };
    const Case cases[] = {
        // Behind the worm: never needed.
        {{"0000000", "23900X0", "1111111"}, "same-or-shorter"},
        // Eaten to grow long enough for the step.
        {{"00000000", "0000000X", "00000111", "39020111", "11111111"}, "unsolvable"},
    };
    for (const Case& c : cases) {
        const LevelAnalysis a = AnalyzeLevel(LevelFromRows(c.rows), Limits());
        ASSERT_EQ(a.tools.size(), 1u) << c.rows[1];
        EXPECT_EQ(a.tools[0].tool, "apple");
        EXPECT_EQ(a.tools[0].effect, c.effect) << c.rows[1];
        EXPECT_EQ(a.idleTools, c.effect == "same-or-shorter" ? 1 : 0);
    }
}

TEST(LevelAnalysis, ABoundStopsTheGraphAndSaysSo) {
    AnalyzeLimits l = Limits();
    l.maxStates = 5;
    const LevelAnalysis a =
        AnalyzeLevel(LevelFromRows({"00000000", "0000000X", "00000111", "39020111", "11111111"}), l);
    EXPECT_FALSE(a.complete);
    EXPECT_NE(a.stopped.find("5 states"), std::string::npos) << a.stopped;
    EXPECT_FALSE(a.solvable.has_value());
    EXPECT_FALSE(a.greedyWins);
    EXPECT_TRUE(a.greedyCut);
    EXPECT_EQ(a.trapSteps, -1);
}

TEST(LevelAnalysis, TheScoreRisesWithTrapsAndFallsWithEasyPlayers) {
    LevelAnalysis easy;
    easy.solvable = true;
    easy.length = 20;
    easy.greedyWins = true;
    easy.randomWinRate = 0.5;
    easy.randomTries = 200;
    easy.shortestSolutions = 64;
    LevelAnalysis hard = easy;
    hard.trapSteps = 4;
    hard.mistakeDepth = 6;
    hard.greedyWins = false;
    hard.randomWinRate = 0;
    hard.shortestSolutions = 1;
    EXPECT_GT(DifficultyScore(hard), DifficultyScore(easy) + 30);
    LevelAnalysis unsolved;
    EXPECT_EQ(DifficultyScore(unsolved), 0);
}

}  // namespace
