// The headless player and `wriggle play`; level placement; teleport exits
// that do not happen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "../support/Levels.h"
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/Zindle_Worm.h"
#include "mechanisms/Teleport.h"
#include "scene/MapPreviewer.h"
#include "services/AnalyticsManager.h"
#include "undo_hint/UndoManager.h"

using testing_support::LevelFromRows;
using engine::Vec2Int;
using engine::Vec3;

namespace {

// ---------------------------------------------------------------- large steps change nothing

struct Trace {
    std::string result;
    std::vector<std::string> sounds;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    // Only compared as smaller or larger, since the two ways of stepping are meant to differ here.
    int frames = 0;
};

// Plays the moves in a fresh game and collects what can be observed from outside, so two runs can
// be compared field by field. The lists callback fills in the parts of the map that the text rows
// do not carry, such as door and slide bar positions; an empty one is skipped.
Trace PlayTrace(const std::vector<std::string>& rows, const std::string& moves, bool perFrame, bool reversed,
                const std::function<void(MapData&)>& lists) {
    // Created before the game, so errors logged while the level loads are captured too.
    engine::LogCapture log;
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    player.perFrame = perFrame;
    LevelFile level = LevelFromRows(rows, reversed);
    // The lists must be in place before Open, which is handed the finished level.
    if (lists) lists(level.mapData);
    player.Open(level);
    player.PlayAll(moves);
    Trace t;
    t.result = player.Result().ToJson();
    // Kept in the order of the requests, with volume and delay, so a sound that comes in a
    // different order or with another delay shows up as a difference.
    for (auto& s : game.sound->requested)
        t.sounds.push_back(std::string(SFXName(s.sfx)) + " " + std::to_string(s.volume) + " " + std::to_string(s.delay));
    t.events = game.analytics->requested;
    t.errors = log.error;
    t.frames = player.FramesStepped();
    return t;
}

struct Scenario {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;
    bool reversed = false;
    std::function<void(MapData&)> lists = {};
};

class SettleSteps : public ::testing::TestWithParam<Scenario> {};

// The two runs differ only in perFrame.
TEST_P(SettleSteps, LargeStepsGiveTheSameOutcomeAsEveryFrame) {
    const auto& s = GetParam();
    Trace everyFrame = PlayTrace(s.rows, s.moves, true, s.reversed, s.lists);
    Trace large = PlayTrace(s.rows, s.moves, false, s.reversed, s.lists);
    EXPECT_EQ(large.result, everyFrame.result);
    EXPECT_EQ(large.sounds, everyFrame.sounds);
    EXPECT_EQ(large.events, everyFrame.events);
    EXPECT_EQ(large.errors, everyFrame.errors);
    // Guards the comparison itself: if large steps quietly fell back to single frames, all the
    // checks above would pass without testing anything.
    EXPECT_LT(large.frames, everyFrame.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettleSteps,
    ::testing::Values(
        Scenario{"WalkEatAndWin", {"11111111", "10000001", "1000000X", "13390201", "11111111"}, "RRRUR"},
        Scenario{"VipGrowth", {"11111111", "10000001", "10339281", "11111111"}, "RRL"},
        Scenario{"FallAndWalk", {"1111111", "1339001", "1000001", "1000001", "1000001", "1111111"}, "RLLUR"},
        Scenario{"FallOut", {"1111111", "1339001", "1100001", "1000001", "1000001"}, "RR"},
        Scenario{"FallOntoSpikes", {"1111111", "1339001", "1000001", "1ggggg1", "1111111"}, "R"},
        Scenario{"FallThroughSpikesInTheAir", {"1111111", "1339001", "1ggggg1", "1000001", "1111111"}, "R"},
        Scenario{"ToxicStep", {"1111111", "1339601", "1111111"}, "RL"},
        Scenario{"JumpsAndRefusals", {"11111", "10001", "10901", "10301", "10301", "11111"}, "UDUL"},
        Scenario{"ReversedGravity", {"1000001", "1000001", "1100001", "1339001", "1111111"}, "R", true},
        Scenario{"RockPushedOffALedge", {"11111111", "13395001", "11111001", "10000001", "11111111"}, "RRR"},
        // The rock on the tail falls while the move ends: two routines side by side.
        Scenario{"RockFallsOffTheTail", {"1111111", "1500001", "1339001", "1111111"}, "RR"},
        Scenario{"RockAndWormFallTogether", {"11111111", "10050001", "13395001", "11100001", "10000001", "11111111"},
                 "RRR"},
        Scenario{"DoorOpensAndCloses", {"111111111", "10000m001", "1339M0001", "111111111", "111111111"}, "RRRRU",
                 false,
                 [](MapData& m) {
                     // These positions match the m at (5,1) and the M at (4,2) in the rows. The
                     // first R puts the head on (4,2), and the three-cell worm covers it until the
                     // fourth R, when the tail reaches (5,2). The moves thus cover both pressing
                     // and letting go.
                     m.listOpenDoorPos = {{5, 1}};
                     m.listOpenDoorStateClose = {true};
                     m.listButtonOpenDoorPos = {{4, 2}};
                 }},
        Scenario{"SlideBarSwitches", {"1111111111", "1000000001", "1339Q0Q001", "1111111111", "1111111111"},
                 "RRRRR", false,
                 [](MapData& m) {
                     // Two positions go with one direction entry. They share column 8, and the
                     // worm's fifth R brings the head to (8,2), between them.
                     m.listSlideBarPos = {{8, 1}, {8, 3}};
                     m.listSlideBarDirectionHorzontal = {false};
                 }},
        Scenario{"SlideBarPushesARock",
                 {"1111111111", "1339Q00001", "1111111111", "1005000001", "1111111111", "1111111111"}, "RR", false,
                 [](MapData& m) {
                     // Here the two positions share row 3, and the rock in that row stands on the
                     // first of them, (3,3).
                     m.listSlideBarPos = {{3, 3}, {6, 3}};
                     m.listSlideBarDirectionHorzontal = {false};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- placement

TEST(Placement, TheSolidExtentIsCentredOnTheAuthoredX) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    std::vector<std::string> rows(8, "0000000000");
    // The floor fills columns 2 to 7 of 10, and the block in row 0 stays within them. The middle
    // of that extent is 4.5, while the middle of the full width would be 5, so the expected offset
    // tells the two rules apart.
    rows[7] = "0011111100";
    rows[6] = "0000039000";
    rows[0] = "0000000100";
    LevelFile level = LevelFromRows(rows);
    level.mapData.mapOffset = {0, -4, 0};
    player.Open(level);
    auto* gc = game.controller;
    EXPECT_FLOAT_EQ(gc->mapOffset.x, -4.5f);
    // Column 2 gives 2 - 4.5 = -2.5. Rows count downward but world y points up: with 8 rows and an
    // authored y of -4, row 7 lies at -3 and row 0 at 4.
    EXPECT_EQ(gc->PosMapToWordPoint({2, 7}), (Vec3{-2.5f, -3, 0}));
    EXPECT_EQ(gc->PosMapToWordPoint({7, 0}), (Vec3{2.5f, 4, 0}));
    // The worm is drawn on its cells.
    EXPECT_EQ(game.worm->head->node().LocalPosition(), gc->PosMapToWordPoint({6, 6}));
}

TEST(Placement, ALevelWithNothingSolidIsCentredOnItsWidth) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    // The worm does not count as solid. Its two cells would put the centre at 1.5, but the
    // expected value uses half the width of 6, which is 3.
    LevelFile level = LevelFromRows({"000000", "039000"});
    level.mapData.mapOffset = {1, 0, 0};
    player.Open(level);
    EXPECT_FLOAT_EQ(game.controller->mapOffset.x, 1 - 3.f);
}

// ---------------------------------------------------------------- teleport exits that do not happen

TEST(TeleportExit, TurnedIntoAJumpItKeepsNoUndoStateAndNoTeleportFlag) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    // Teleports in the level's list: a pair facing up, the head on the first
    // (a second pair, walled in, only makes the list a list).
    LevelFile level = LevelFromRows({"111111", "111111", "109001", "103001", "103001", "111111"});
    // The first two entries are the pair in use, and TeleportDirection has one letter per entry.
    // The other two lie in the top wall row.
    level.mapData.listTeleportPos = {{2, 2}, {4, 2}, {0, 0}, {1, 0}};
    level.mapData.TeleportDirection = u"cccc";
    player.Open(level);
    engine::LogCapture log;
    // A jump counts as played, so the result is true although the worm ends where it began.
    EXPECT_TRUE(player.Play('U'));
    EXPECT_TRUE(log.HasDebug("MoveUp: Blocked 2"));
    EXPECT_TRUE(log.HasDebug("MoveUp: TELEPORT"));
    // A state stored for a move that did not happen would make the next undo step back to the same
    // position.
    EXPECT_FALSE(game.undo->CanUndo());
    EXPECT_FALSE(game.controller->isTeleporting);
    EXPECT_EQ(game.controller->listSnakePosition[0], (Vec2Int{2, 2}));
}

TEST(TeleportExit, RefusedByARockItKeepsNoUndoStateAndNoTeleportFlag) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    LevelFile level = LevelFromRows({"111111", "139151", "111111"});
    // The rock stands on the pair's other cell, (4,1), with walls at x = 3 and x = 5, so it cannot
    // be pushed to either side.
    level.mapData.listTeleportPos = {{2, 1}, {4, 1}, {0, 0}, {1, 0}};
    level.mapData.TeleportDirection = u"fecc";
    player.Open(level);
    engine::LogCapture log;
    // Unlike the jump above, this is a refusal, so Play returns false.
    EXPECT_FALSE(player.Play('R'));
    EXPECT_TRUE(log.HasDebug("MoveRight: TELEPORT"));
    EXPECT_TRUE(log.HasDebug("MoveRight: ROCK Blocked"));
    EXPECT_FALSE(game.undo->CanUndo());
    EXPECT_FALSE(game.controller->isTeleporting);
}

// ---------------------------------------------------------------- wriggle play

struct CommandRun {
    // The exit code of the program, or -1 when it did not end by a normal exit.
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program through the shell. The pipe from popen carries only standard output, so errors
// go to a file that is read afterwards. The arguments are pasted in unquoted: a space separates
// two of them, so a path must not contain one.
CommandRun Wriggle(const std::string& args) {
    // Together with the process id, the counter gives each call its own error file, also when one
    // test runs the command several times.
    static int calls = 0;
    const std::string errPath =
        ::testing::TempDir() + "/wriggle_play_err_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
    const std::string cmd = std::string(WRIGGLE_BINARY) + " play " + args + " 2>" + errPath;
    CommandRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Waits for the program to end, so its error file is complete before it is read.
    int rc = pclose(p);
    // The exit code is only meaningful after a normal exit, so that is checked first.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = Slurp(errPath);
    return r;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before another process opens it.
    std::ofstream(path) << text;
    return path;
}

TEST(PlayCommand, PrintsTheOutcomeAsJson) {
    const std::string level = WriteTemp("walk.json", R"({"mapData": {"SizeX": 8, "SizeY": 5,
        "Data": ["11111111", "10000001", "1000000X", "13390201", "11111111"]}})");
    // The fourth R, index 3, runs into the wall at (7,3) and is refused, yet it counts in
    // movesPlayed. The apple at (5,3) makes the worm four cells long before U and R take it to the
    // exit at (7,2).
    CommandRun r = Wriggle("--level " + level + " --moves RRRRUR");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"outcome\":\"won\",\"rows\":[\"11111111\",\"10000001\",\"10000039\",\"10000331\",\"11111111\"],"
              "\"worm\":[[7,2],[6,2],[6,3],[5,3]],\"movesPlayed\":6,\"refused\":[3]}\n");
    EXPECT_TRUE(r.err.empty()) << r.err;

    // Z before any move and a second Z after the one move are refused.
    CommandRun traced = Wriggle("--level " + level + " --moves ZRZZ --trace");
    EXPECT_EQ(traced.status, 0);
    // The worm is back on its starting cells after the one successful undo, and all four letters
    // are counted, including the refused ones.
    EXPECT_NE(traced.out.find("\"worm\":[[3,3],[2,3],[1,3]],\"movesPlayed\":4,\"refused\":[0,3]"), std::string::npos)
        << traced.out;
    // The trace goes to standard error, so standard output stays plain JSON.
    EXPECT_NE(traced.err.find("debug: UNDO: RECORD 1"), std::string::npos) << traced.err;
    EXPECT_NE(traced.err.find("sound: slide 1 0"), std::string::npos) << traced.err;
    EXPECT_NE(traced.err.find("event: LEVEL_0_001"), std::string::npos) << traced.err;
}

TEST(PlayCommand, ABadLevelOrLetterExitsWithStatusTwoAndOneLine) {
    const std::string headless = WriteTemp("headless.json", R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["030"]}})");
    const std::string good = WriteTemp("good.json", R"({"mapData": {"SizeX": 3, "SizeY": 1, "Data": ["390"]}})");
    struct Case {
        std::string args;
        std::string message;
    };
    // Letters are case sensitive, so a small r is rejected, and the index in the message counts
    // from 0.
    for (const Case& c : {Case{"--level " + headless + " --moves R", headless + ": the grid has no worm head '9'"},
                          Case{"--level /no/such/level.json --moves R", "/no/such/level.json: cannot open the file"},
                          Case{"--level " + good + " --moves RXL", "bad move letter 'X' at index 1"},
                          Case{"--level " + good + " --moves r", "bad move letter 'r' at index 0"},
                          Case{"--level " + good, "--level and --moves are required"}}) {
        CommandRun r = Wriggle(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(r.out.empty()) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The first line break must also be the last character, which means exactly one line.
        // Empty output would slip through, because both sides wrap to the same value, but the
        // message check above catches it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

}  // namespace

namespace {

// Every shipped level, a few fixed pseudo-random letter sequences: large
// steps and stepping every frame end the same way.
TEST(SettleSteps, ShippedLevelsPlayTheSameWithLargeSteps) {
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(WRIGGLE_ASSETS))
        if (entry.path().extension() == ".json" && entry.path().filename().string().rfind("Level ", 0) == 0)
            files.push_back(entry.path());
    // Directory order is not fixed. Sorting gives every file the same move sequences on each run.
    std::sort(files.begin(), files.end());
    // Without any file the loop below would be skipped and the test would pass.
    ASSERT_FALSE(files.empty());
    uint32_t seed = 12345;
    // The unsigned product wraps at 32 bits by design, and the shift keeps the upper half, since
    // the low bits of such a generator repeat quickly. The seed runs on from file to file: each
    // uses 3 x 40 = 120 numbers, so a new level changes the sequences of those sorted after it.
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    for (const auto& file : files) {
        LevelFile level;
        std::string error;
        ASSERT_TRUE(ReadLevelFile(file, level, error)) << error;
        for (int round = 0; round < 3; ++round) {
            std::string moves;
            // R appears three times among the seven letters, which favours walking right, and Z
            // mixes undo into the sequence.
            for (int i = 0; i < 40; ++i) moves += "UDLRRRZ"[next() % 7];
            std::string results[2];
            for (int perFrame = 0; perFrame < 2; ++perFrame) {
                // A new game for each run, so nothing carries over from the first way of stepping
                // to the second.
                Game game{testing_support::TestGameOptions()};
                HeadlessPlayer player(game);
                player.perFrame = perFrame == 1;
                player.Open(level);
                player.PlayAll(moves);
                results[perFrame] = player.Result().ToJson();
            }
            // The file and the letters are printed so a failing sequence can be replayed.
            EXPECT_EQ(results[0], results[1]) << file << " " << moves;
        }
    }
}

}  // namespace
