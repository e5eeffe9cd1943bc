// The search and the analysis in slices (as the editor's check runs them, a
// frame's share at a time) end exactly where the one-shot calls end, whatever
// the slices: every pause, in every phase, must resume where it left off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "game/LevelAnalysis.h"
#include "game/Solver.h"
#include "tests/support/Levels.h"

using testing_support::LevelFromRows;

namespace {

// Checks that a search run in pieces ends like the same search run in one call. The parameterized
// part solves each board of the case list with SolveLevel, then calls Advance on a SolveSearch
// until it returns true and compares the two results field by field. The tests after it look at
// the time limit, cancelling and progress on one closed room, and the last one compares slices of
// the level analysis. Fake clocks stand in where slices are measured in seconds, so the speed of
// the machine doesn't decide where they end.
struct Case {
    std::string name;
    std::vector<std::string> rows;
    bool countDeadEnds = false;
    size_t maxStates = 0;
};

std::vector<Case> Cases() {
    // Rooms of a few thousand states, solvable or not; and one whose keys
    // are too long for the layered search (a shelf of a hundred rocks).
    std::string rocks(102, '5'), floor(102, '1'), room(102, '0');
    // The assignment runs from right to left, so all four ends become wall and each row is two
    // walls around a hundred cells.
    rocks.front() = rocks.back() = room.front() = room.back() = '1';
    std::string corridor = room;
    corridor.replace(1, 3, "339");
    corridor[95] = 'X';
    return {
        {"SolvableRoom", {"1111111111", "10000000X1", "1002000001", "1000010001", "1000005001", "1000111001",
                          "1339000501", "1111111111"}},
        {"ClosedRoom", {"1111111111", "1000000001", "1002000001", "1000010001", "1000005001", "1000111001",
                        "1339000501", "1111111111"}},
        {"ClosedRoomDeadEnds", {"111111111", "100000001", "100200001", "100001001", "133900501", "111111111"}, true},
        {"CutByTheStateBound", {"1111111111", "1000000001", "1002000001", "1000010001", "1000005001", "1000111001",
                                "1339000501", "1111111111"}, false, 2000},
        {"LongKeys", {floor, rocks, floor, room, corridor, floor}},
        {"NoWorm", {"11111", "10X01", "11111"}},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

SolveLimits LimitsOf(const Case& c) {
    SolveLimits l;
    l.countDeadEnds = c.countDeadEnds;
    l.maxStates = c.maxStates;
    return l;
}

void ExpectSame(const SolveResult& a, const SolveResult& b) {
    EXPECT_EQ(a.solvable, b.solvable);
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(a.states, b.states);
    EXPECT_EQ(a.deadEnds, b.deadEnds);
    EXPECT_EQ(a.deadEndsCounted, b.deadEndsCounted);
    EXPECT_EQ(a.error, b.error);
}

class Sliced : public testing::TestWithParam<Case> {};

TEST_P(Sliced, AnySlicesGiveTheOneShotResult) {
    const LevelFile level = LevelFromRows(GetParam().rows);
    const SolveResult whole = SolveLevel(level, LimitsOf(GetParam()));
    if (GetParam().name == "NoWorm") {
        EXPECT_FALSE(whole.error.empty());
    } else {
        EXPECT_GT(whole.states, 100u);
    }

    // One state a slice asks for a pause after each single state, while 97 lets the pauses fall at
    // shifting places within the depths. The zero beside the count sets no time bound.
    for (size_t states : {size_t(1), size_t(97)}) {
        SolveSearch search(level, LimitsOf(GetParam()));
        int slices = 1;
        while (!search.Advance({states, 0})) {
            ++slices;
            // An Advance that never reports the end would hang the run; this ASSERT leaves the
            // test instead.
            ASSERT_LT(slices, 10000000);
        }
        ExpectSame(search.Result(), whole);
        // Shows that the search did pause: 201 states at 97 a slice are 97 + 97 + 7, three calls,
        // and slices starts at 1 to count the call that finishes.
        if (whole.states > 200) {
            EXPECT_GT(slices, 2) << states;
        }
    }
    {
        // A clock that moves on at every look: the slice ends in sorts and
        // merges too, not only between expanded states.
        double now = 0;
        SolveLimits limits = LimitsOf(GetParam());
        // A look at the clock adds 1 ms, so a slice of 4 ms is used up after about four looks. The
        // lambda refers to now, which has to outlive the search.
        limits.clock = [&now] { return now += 1e-3; };
        SolveSearch search(level, limits);
        int slices = 1;
        while (!search.Advance({0, 0.004})) ++slices;
        ExpectSame(search.Result(), whole);
        if (whole.states > 1000) {
            EXPECT_GT(slices, 5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, Sliced, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// The room of the ClosedRoom case. With no X there is no way to win, so the search has to go
// through all the states it can reach, which leaves time to pause and cancel it.
const std::vector<std::string> kClosedRoom = {"1111111111", "1000000001", "1002000001", "1000010001",
                                              "1000005001", "1000111001", "1339000501", "1111111111"};

TEST(SolveSearchTest, TheTimeLimitCountsOnlyTheTimeSearched) {
    // Long pauses between slices (the rest of each frame) do not use it up.
    double now = 0;
    SolveLimits limits;
    limits.maxSeconds = 10;
    // A look costs a microsecond, while the loop below adds 100 seconds after each unfinished
    // slice. Counting from the first call to the last would pass the limit of 10 at the first
    // pause and leave the answer open instead of false.
    limits.clock = [&now] { return now += 1e-6; };
    SolveSearch search(LevelFromRows(kClosedRoom), limits);
    while (!search.Advance({200, 0})) now += 100;
    EXPECT_EQ(search.Result().solvable, false);
    EXPECT_LT(search.Result().seconds, 10);

    // Searched time does: the answer stays open.
    double slow = 0;
    // The same limits with a clock of one second a look: about ten looks use up the 10 seconds,
    // long before the room is searched, so there must be no answer rather than false.
    limits.clock = [&slow] { return slow += 1.0; };
    const SolveResult r = SolveLevel(LevelFromRows(kClosedRoom), limits);
    EXPECT_FALSE(r.solvable.has_value());
    EXPECT_GE(r.seconds, 10);
}

TEST(SolveSearchTest, CancelEndsItWithTheAnswerOpen) {
    SolveSearch search(LevelFromRows(kClosedRoom), {});
    EXPECT_FALSE(search.Advance({50, 0}));
    EXPECT_GT(search.Progress().states, 1u);
    search.Cancel();
    EXPECT_TRUE(search.Done());
    EXPECT_TRUE(search.Cancelled());
    EXPECT_FALSE(search.Result().solvable.has_value());
    EXPECT_TRUE(search.Result().moves.empty());
    // A cancelled search counts as finished, so a further Advance returns true and must not take
    // the search up again.
    EXPECT_TRUE(search.Advance({50, 0}));
    EXPECT_FALSE(search.Result().solvable.has_value());

    // Once the answer is in, a late cancel keeps it.
    SolveSearch done(LevelFromRows({"11111111", "13390X01", "11111111"}), {});
    // Without arguments Advance runs to the end in one call. The 9 stands at column 3 and the X at
    // column 5, hence two moves to the right.
    EXPECT_TRUE(done.Advance());
    done.Cancel();
    EXPECT_FALSE(done.Cancelled());
    EXPECT_EQ(done.Result().solvable, true);
    EXPECT_EQ(done.Result().moves, "RR");
}

TEST(SolveSearchTest, ProgressGrowsWhileItRuns) {
    SolveSearch search(LevelFromRows(kClosedRoom), {});
    size_t last = 0, depth = 0;
    int grew = 0;
    while (!search.Advance({300, 0})) {
        const SolveProgress p = search.Progress();
        EXPECT_GE(p.states, last);
        EXPECT_GE(p.depth, depth);
        grew += p.states > last;
        last = p.states;
        depth = p.depth;
    }
    EXPECT_GT(grew, 3);
    EXPECT_EQ(search.Progress().states, search.Result().states);
}

TEST(LevelAnalysisSearchTest, SlicesGiveTheOneShotMeasures) {
    // Solvable with traps and dead ends, and one whose graph the bound cuts.
    for (size_t bound : {size_t(0), size_t(3000)}) {
        const LevelFile level = LevelFromRows({"1111111111", "10000000X1", "1002000001", "1000010001", "1000005001",
                                               "1000111001", "1339000501", "1111111111"});
        AnalyzeLimits limits;
        limits.maxStates = bound;
        limits.tools = false;
        const LevelAnalysis whole = AnalyzeLevel(level, limits);
        ASSERT_EQ(whole.solvable, true);
        // With the bound of 3000 the graph is cut, yet a solution has been found by then: solvable
        // is true while complete is false.
        EXPECT_EQ(whole.complete, bound == 0);

        double now = 0;
        limits.clock = [&now] { return now += 1e-3; };
        LevelAnalysisSearch search(level, limits);
        int slices = 1;
        while (!search.Advance(0.004)) ++slices;
        EXPECT_GT(slices, 10);
        const LevelAnalysis& a = search.Result();
        EXPECT_EQ(a.complete, whole.complete);
        EXPECT_EQ(a.stopped, whole.stopped);
        EXPECT_EQ(a.moves, whole.moves);
        EXPECT_EQ(a.states, whole.states);
        EXPECT_EQ(a.deadEnds, whole.deadEnds);
        EXPECT_EQ(a.shortestSolutions, whole.shortestSolutions);
        EXPECT_EQ(a.trapSteps, whole.trapSteps);
        EXPECT_EQ(a.trapMoves, whole.trapMoves);
        EXPECT_EQ(a.mistakeDepth, whole.mistakeDepth);
        EXPECT_EQ(a.greedyWins, whole.greedyWins);
        // Compared without a tolerance, so pauses must not change how many of the random tries
        // win.
        EXPECT_EQ(a.randomWinRate, whole.randomWinRate);
        EXPECT_EQ(a.randomCut, whole.randomCut);
        EXPECT_EQ(a.difficulty, whole.difficulty);
    }
}

}  // namespace
