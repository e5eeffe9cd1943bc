// The solver plays the game's own rules: its solutions win in the normal
// game, they are never longer than the stored hints, and its search mode
// (states captured and restored as keys) reaches the very states that normal
// play reaches with the same letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "game/RuleSearch.h"
#include "game/Solver.h"
#include "tests/support/Levels.h"

namespace fs = std::filesystem;
using testing_support::LevelFromRows;

namespace {

// Holds the solver against normal play on three kinds of boards: the level files found under the
// assets, small hand-written boards, and pairs of boards that differ in one cell.
// ExpectSearchAgrees plays random strings in a Game and in a RuleSearch and compares a Step for
// each letter. SolveLevel's answers are checked by replaying its moves through PlayNormally and,
// for the level files, as a hint too. The last tests set bounds on states and bytes and expect an
// open answer where the bound is too small.
struct Shipped {
    std::string name;  // a test name: Normal_12, Challenge_3
    fs::path path;
};

std::vector<Shipped> ShippedLevels() {
    std::vector<Shipped> out;
    const fs::path root = WRIGGLE_ASSETS;
    for (auto [folder, tag] : {std::pair{"RoridAdove", "Normal"}, std::pair{"Challenge", "Challenge"}}) {
        // The error_code forms don't throw: a missing folder is passed over and a failing walk
        // ends the loop, which is why the step is increment(ec) and not ++.
        std::error_code ec;
        if (!fs::exists(root / folder, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
            const fs::path p = it->path();
            const std::string stem = p.stem().string();
            if (p.extension() != ".json" || stem.rfind("Level ", 0) != 0) continue;
            // substr(6) drops the prefix "Level ", so RoridAdove/Easy/Level 1.json becomes
            // Normal_Easy_1. Test names may not hold spaces or signs, hence the replacement below;
            // its cast keeps isalnum away from negative values, for which it is undefined.
            std::string name = std::string(tag) + "_" + p.parent_path().filename().string() + "_" + stem.substr(6);
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            out.push_back({name, p});
        }
    }
    // Directory order is unspecified; sorting gives the tests the same order on each machine.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

void PrintTo(const Shipped& s, std::ostream* os) { *os << s.path; }

// Uses EXPECT because an ASSERT can't stand in a function that returns a value. After a failed
// read the caller gets whatever level holds, with the test already marked as failed.
LevelFile Read(const fs::path& p) {
    LevelFile level;
    std::string error;
    EXPECT_TRUE(ReadLevelFile(p, level, error)) << error;
    return level;
}

// Two minutes is the cap for one search. One that runs out of time has no value in solvable, so a
// test that needs an answer fails instead of hanging.
SolveLimits Limits() {
    SolveLimits l;
    l.assets = WRIGGLE_ASSETS;
    l.maxSeconds = 120;
    return l;
}

PlayResult PlayNormally(const LevelFile& level, const std::string& moves) {
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    player.Open(level);
    player.PlayAll(moves);
    return player.Result();
}

// What can be seen of the level after one letter. The defaulted comparison takes in all three
// members, and the worm's cells must match in order as well.
struct Step {
    std::vector<std::string> rows;
    std::vector<Vec2Int> worm;
    std::string outcome;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << s.outcome << " ";
    for (auto& r : s.rows) *os << r << "/";
    *os << " worm";
    for (auto p : s.worm) *os << " " << p.x << "," << p.y;
}

// The same letters played normally and in search mode, where before every
// letter the scene is first thrown into another state and then restored from
// the key of the state the letter is played from.
void ExpectSearchAgrees(const LevelFile& level, unsigned seed, int strings, int length) {
    engine::LogSink quiet = engine::SetLogSink(nullptr);
    std::mt19937 rng(seed);
    // The strings are all drawn before any play, so both modes get the same letters; the same
    // generator later supplies the detours. The fixed seed makes a failure repeatable.
    std::vector<std::string> all;
    for (int s = 0; s < strings; ++s) {
        std::string m;
        for (int i = 0; i < length; ++i) m.push_back("UDLR"[rng() % 4]);
        all.push_back(m);
    }
    std::vector<std::vector<Step>> normal;
    for (const std::string& m : all) {
        Game game(testing_support::TestGameOptions());
        HeadlessPlayer player(game);
        player.Open(level);
        std::vector<Step> steps;
        for (char c : m) {
            // Asked before the letter is played, so the letter that ends the game is still
            // recorded as the last step.
            if (player.Ended()) break;
            player.Play(c);
            const PlayResult r = player.Result();
            steps.push_back({r.rows, r.worm, r.outcome});
        }
        normal.push_back(steps);
    }
    RuleSearch search(level, WRIGGLE_ASSETS);
    for (size_t s = 0; s < all.size(); ++s) {
        std::string key = search.StartKey();
        std::vector<Step> steps;
        for (char c : all[s]) {
            if (steps.size() >= normal[s].size()) break;
            // Somewhere else first: restoring must not keep anything of it.
            search.Restore(search.StartKey());
            search.Play("UDLR"[rng() % 4]);
            search.Play("UDLR"[rng() % 4]);
            search.Restore(key);
            const RuleSearch::Outcome o = search.Play(c);
            const std::string outcome = o == RuleSearch::Outcome::Won    ? "won"
                                        : o == RuleSearch::Outcome::Lost ? "lost"
                                                                         : "playing";
            steps.push_back({search.Rows(), search.Worm(), outcome});
            if (o == RuleSearch::Outcome::Won || o == RuleSearch::Outcome::Lost) break;
            key = search.Key();
            // The key holds all of the state: reading it back gives the same key.
            search.Restore(key);
            ASSERT_EQ(search.Key(), key) << "string " << all[s] << " at letter " << steps.size();
        }
        // A search that ends sooner than normal play is caught here, and the equal sizes keep the
        // index into normal[s] valid in the loop below.
        ASSERT_EQ(steps.size(), normal[s].size()) << all[s];
        for (size_t i = 0; i < steps.size(); ++i)
            ASSERT_EQ(steps[i], normal[s][i]) << "string " << all[s] << ", letter " << i + 1;
    }
    engine::SetLogSink(std::move(quiet));
}

class ShippedLevel : public testing::TestWithParam<Shipped> {};

TEST_P(ShippedLevel, ShortestSolutionWinsTheGameAndIsNoLongerThanTheHint) {
    const LevelFile level = Read(GetParam().path);
    SolveLimits limits = Limits();
#if defined(__SANITIZE_ADDRESS__)
    // Searches run many times slower here; the optimised build solves every level.
    limits.maxStates = 20000;
#endif
    const SolveResult r = SolveLevel(level, limits);
    // An open answer is excused only where a state cap is set; otherwise it goes on to the ASSERT
    // and fails.
    if (!r.solvable.has_value() && limits.maxStates) GTEST_SKIP() << "more states than a sanitizer build searches";
    ASSERT_EQ(r.solvable, std::optional<bool>(true)) << r.error;
    EXPECT_EQ(PlayNormally(level, r.moves).outcome, "won") << r.moves;
    if (!level.hintData.allStep.empty()) {
        // A stored hint may be longer than the shortest solution, never shorter. Levels without a
        // hint have nothing to compare.
        EXPECT_LE(r.moves.size(), level.hintData.allStep.size());
    }
    // The solution as hint steps is a hint the game plays to a win.
    LevelFile hinted = level;
    hinted.hintData = HintOfMoves(level, r.moves, WRIGGLE_ASSETS);
    ASSERT_EQ(hinted.hintData.allStep.size(), r.moves.size());
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    player.Open(hinted);
    EXPECT_EQ(player.PlayHint(), int(r.moves.size()));
    EXPECT_EQ(player.Result().outcome, "won");
}

TEST_P(ShippedLevel, SearchModeReachesTheStatesOfNormalPlay) {
    ExpectSearchAgrees(Read(GetParam().path), 12345u, 6, 40);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::ValuesIn(ShippedLevels()),
                         [](const testing::TestParamInfo<Shipped>& i) { return i.param.name; });

struct Tiny {
    std::string name;
    std::vector<std::string> rows;
    std::function<void(MapData&)> lists = nullptr;
    bool reversed = false;
};

// Tiny levels, each a corner of the rules; together every cell code.
std::vector<Tiny> TinyLevels() {
    return {
        {"RocksApplesNetPortal",
         {"1111111111", "1000000001", "10500A0001", "1000280001", "1339050X01", "1110111011", "1111011111"}},
        {"BombsAndRemote", {"11111111111", "10000000001", "100K0000001", "1339K0k0X01", "11111101111", "11111101111"}},
        {"TeleportsBothFamilies",
         {"111111111111", "1e0000C00001", "100000000001", "13390000f1X1", "1111D1111111", "111111111111"}},
        {"TeleportsListForm",
         {"1111111111", "1339010001", "1111000001", "1000000X01", "1111111111", "1111111111"},
         [](MapData& m) {
             // The rows have 0 at these four cells, so the teleports come from the lists alone.
             // TeleportDirection holds one letter for each position.
             m.listTeleportPos = {{4, 1}, {6, 1}, {1, 3}, {8, 2}};
             m.TeleportDirection = u"fedf";
         }},
        {"RockAndBombThroughTeleports",
         {"1111111111", "1339501001", "1111110001", "10k0000X01", "10K0000001", "1111111111"},
         [](MapData& m) {
             m.listTeleportPos = {{5, 1}, {7, 1}, {1, 3}, {8, 3}};
             m.TeleportDirection = u"fedf";
         }},
        {"BlastByADoorAndItsButton",
         {"111111111111", "10000m000001", "1339k0LK00X1", "111111111111", "111111111111"},
         [](MapData& m) {
             m.listOpenDoorPos = {{5, 1}};
             m.listOpenDoorStateClose = {true};
             m.listButtonOpenDoorPos = {{6, 2}};
         }},
        {"DoorsAndButtons",
         {"1111111111", "10000m0001", "1339M00L01", "1111000X01", "1111l11111", "1111111111"},
         [](MapData& m) {
             // Positions are x, y with y counted from the top row: {5, 1} is the m and {4, 4} the
             // l, and the buttons lie on the M and the L. The flags go with the doors by index,
             // the first closed and the second open.
             m.listOpenDoorPos = {{5, 1}, {4, 4}};
             m.listOpenDoorStateClose = {true, false};
             m.listButtonOpenDoorPos = {{4, 2}, {7, 2}};
         }},
        {"SlideBarsAndButtons",
         {"1111111111", "1339Q00001", "1000000001", "1005000R01", "1000000X01", "1111111111"},
         [](MapData& m) {
             m.listSlideBarPos = {{3, 3}, {6, 3}, {8, 1}, {8, 2}};
             m.listSlideBarDirectionHorzontal = {false, true};
         }},
        {"LasersSpikesToxic",
         {"11111111111", "1t0000000s1", "10050000001", "1339000g0X1", "11116111h11", "1q111111r11", "11111111111"}},
        {"VipApplesAfterTurns",
         {"1111111111", "1000000001", "1000800001", "1000000081", "1339000001", "1111000X11", "1111111111"}},
        {"ReversedGravity",
         {"1111111111", "1111111111", "1339052X01", "1000500001", "1000008001", "1111011111", "1111111111"},
         {},
         true},
    };
}

void PrintTo(const Tiny& t, std::ostream* os) { *os << t.name; }

class TinyLevel : public testing::TestWithParam<Tiny> {};

TEST_P(TinyLevel, SearchModeReachesTheStatesOfNormalPlay) {
    LevelFile level = LevelFromRows(GetParam().rows, GetParam().reversed);
    if (GetParam().lists) GetParam().lists(level.mapData);
    // Up to 40 strings of 30 letters, 1200 in all, against 240 for a shipped level: the boards are
    // small, and rare meetings of rules need many tries.
    ExpectSearchAgrees(level, 777u, 40, 30);
}

INSTANTIATE_TEST_SUITE_P(Rules, TinyLevel, testing::ValuesIn(TinyLevels()),
                         [](const testing::TestParamInfo<Tiny>& i) { return i.param.name; });

// One changed cell decides the level: open, it is won; closed, the search
// runs out of states and says so, and every state it saw is a dead end.
struct OneCell {
    std::string name;
    std::vector<std::string> rows;
    // Given as x, y: in 1390000X1 the cell {5, 1} lies between the 9 at column 2 and the X at
    // column 7. The character in closed is written over it.
    Vec2Int cell;
    char closed;
};

void PrintTo(const OneCell& c, std::ostream* os) { *os << c.name; }

class OneChangedCell : public testing::TestWithParam<OneCell> {};

TEST_P(OneChangedCell, MakesTheLevelUnsolvable) {
    LevelFile open = LevelFromRows(GetParam().rows);
    SolveLimits limits = Limits();
    limits.countDeadEnds = true;
    const SolveResult won = SolveLevel(open, limits);
    ASSERT_EQ(won.solvable, std::optional<bool>(true));
    EXPECT_EQ(PlayNormally(open, won.moves).outcome, "won");
    EXPECT_TRUE(won.deadEndsCounted);
    // The states on the winning path are no dead ends, so the two counts can't be equal.
    EXPECT_LT(won.deadEnds, won.states);

    LevelFile closed = open;
    closed.mapData.Set(GetParam().cell, char16_t(GetParam().closed));
    const SolveResult lost = SolveLevel(closed, limits);
    EXPECT_EQ(lost.solvable, std::optional<bool>(false));
    EXPECT_TRUE(lost.moves.empty());
    // More than the start state was seen, so the worm could move and the answer comes from a
    // search rather than from a stuck start.
    EXPECT_GT(lost.states, 1u);
    EXPECT_EQ(lost.deadEnds, lost.states);
}

// The second board has a block at column 6 of the worm's row, and the changed cell is the one
// right above it. The third loses its apple in front of a gap two cells wide, columns 4 and 5,
// that goes down to the bottom row.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneChangedCell,
    testing::Values(OneCell{"WallAcrossTheCorridor", {"111111111", "1390000X1", "111111111"}, {5, 1}, '1'},
                    OneCell{"SpikesOnTheOnlyStep",
                            {"1111111111", "1000000001", "1000000001", "13390010X1", "1111111111"},
                            {6, 2},
                            'g'},
                    OneCell{"NoAppleNoBridge",
                            {"1111111111", "1000000001", "13920000X1", "1111001111", "1111001111"},
                            {3, 2},
                            '0'}),
    [](const testing::TestParamInfo<OneCell>& i) { return i.param.name; });

TEST(SolveLimitsTest, AStateLimitLeavesTheAnswerOpen) {
    const LevelFile level = LevelFromRows({"1111111111", "1000000001", "1000000001", "1339000001", "1111111X11"});
    SolveLimits limits = Limits();
    limits.maxStates = 3;
    const SolveResult r = SolveLevel(level, limits);
    EXPECT_FALSE(r.solvable.has_value());
    EXPECT_GE(r.states, 3u);
    EXPECT_TRUE(r.moves.empty());
}

// The byte budget of the editor's check: a search that would hold more ends
// with the answer open and says why; one with room enough is not changed by it.
struct HeldCase {
    const char* name;
    std::vector<std::string> rows;
};

class HeldBytes : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldBytes, ABudgetTooSmallLeavesTheAnswerOpenAndOneLargeEnoughChangesNothing) {
    const LevelFile level = LevelFromRows(GetParam().rows);
    // Runs without a byte bound to learn the peak. That must lie above 64 << 10, which is 65536
    // bytes, or the budget below would have nothing to cut.
    const SolveResult free = SolveLevel(level, Limits());
    ASSERT_EQ(free.solvable, false);
    ASSERT_GT(free.peakBytes, 64u << 10);
    SolveLimits limits = Limits();
    limits.maxHeldBytes = 64 << 10;
    const SolveResult cut = SolveLevel(level, limits);
    EXPECT_FALSE(cut.solvable.has_value());
    EXPECT_TRUE(cut.heldBytesReached);
    // The bound holds for the peak itself: the search has to stop before it goes past the budget,
    // not after.
    EXPECT_LE(cut.peakBytes, limits.maxHeldBytes);
    EXPECT_LT(cut.states, free.states);
    limits.maxHeldBytes = 4 * free.peakBytes;
    const SolveResult roomy = SolveLevel(level, limits);
    EXPECT_EQ(roomy.solvable, false);
    EXPECT_FALSE(roomy.heldBytesReached);
    EXPECT_EQ(roomy.states, free.states);
}

// Neither board has an X, so false is the right answer and takes a full search to reach.
INSTANTIATE_TEST_SUITE_P(
    Searches, HeldBytes,
    testing::Values(
        HeldCase{"Layered", {"1111111111", "1000000001", "1002000001", "1000010001", "1000005001", "1000111001",
                             "1339000501", "1111111111"}},
        // A shelf of rocks makes keys too long for the layered search.
        HeldCase{"Hashed",
                 {std::string(102, '1'), "1" + std::string(100, '5') + "1", std::string(102, '1'),
                  "1" + std::string(100, '0') + "1", "1339" + std::string(97, '0') + "1", std::string(102, '1')}}),
    [](const testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

}  // namespace
