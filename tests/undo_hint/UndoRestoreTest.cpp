// An undo puts back everything the move changed: grid, worm, loose objects,
// walls, apples, door buttons (doors follow them), slide bars and bar buttons.
#include <gtest/gtest.h>

#include "tests/undo_hint/UndoFixtures.h"

using undo_test::Play;
using undo_test::Snapshot;

namespace {

struct UndoCase {
    const char* name;
    std::vector<std::string> rows;
    std::function<void(MapData&)> lists;
    const char* moves;         // played before the move that is taken back
    const char* move;          // the move taken back
    const char* changedAfter;  // a line of the snapshot the move must change
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class UndoRestores : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoRestores, EverythingTheMoveChanged) {
    const UndoCase& c = GetParam();
    Play p(c.rows, c.lists);
    ASSERT_EQ(p.Moves(c.moves), "playing");
    const std::string before = Snapshot(p);
    ASSERT_TRUE(p.player.Play(c.move[0])) << c.move;
    const std::string after = Snapshot(p);
    ASSERT_NE(after.find(c.changedAfter), std::string::npos) << after;
    ASSERT_TRUE(p.player.Play('Z'));
    EXPECT_EQ(Snapshot(p), before);
    // The restored level plays on: the same move gives the same level again.
    ASSERT_TRUE(p.player.Play(c.move[0]));
    EXPECT_EQ(Snapshot(p), after);
}

// A restart (the hint booster's, after any move) is the level's start state
// written back: the scene is the opening's, whatever the moves changed.
TEST_P(UndoRestores, ARestartGivesTheOpeningBack) {
    const UndoCase& c = GetParam();
    Play p(c.rows, c.lists);
    const std::string opening = Snapshot(p);
    ASSERT_EQ(p.Moves(c.moves), "playing");
    ASSERT_TRUE(p.player.Play(c.move[0])) << c.move;
    p.gc().Hint();
    p.game.world.StepFrames(30);
    EXPECT_EQ(Snapshot(p), opening);
    EXPECT_EQ(p.gc().ruleState, p.gc().ruleStart);
    EXPECT_FALSE(p.game.undo->CanUndo());
    // And plays as the opening does.
    ASSERT_EQ(p.Moves(c.moves), "playing");
    ASSERT_TRUE(p.player.Play(c.move[0]));
}

// The player may take a move back while it is still being drawn, while
// things fall, doors change or bars slide: the level is as it was once all
// has come to rest.
TEST_P(UndoRestores, AtAnyMomentOfTheMove) {
    const UndoCase& c = GetParam();
    for (int frames : {0, 1, 4, 9, 12, 16, 24, 40}) {
        SCOPED_TRACE("undo after " + std::to_string(frames) + " frames");
        Play p(c.rows, c.lists);
        ASSERT_EQ(p.Moves(c.moves), "playing");
        const std::string before = Snapshot(p);
        switch (c.move[0]) {
            case 'U': p.gc().MoveUp(); break;
            case 'D': p.gc().MoveDown(); break;
            case 'L': p.gc().MoveLeft(); break;
            default: p.gc().MoveRight(); break;
        }
        p.game.world.StepFrames(frames);
        if (p.gc().reportedLose || !p.gc().isAlive) continue;  // over before the undo came
        ASSERT_TRUE(p.gc().Undo());
        p.game.world.StepFrames(90);
        EXPECT_EQ(Snapshot(p), before);
    }
}

const UndoCase kCases[] = {
    {"RockPush", {"1111111", "1000001", "1395001", "1111111"}, {}, "", "R", "rocks (4,2)"},
    {"RockFallsAfterThePush", {"11111111", "10000001", "13950001", "11110111", "11111111"}, {}, "", "R",
     "rocks (4,3)"},
    {"TeleportCrossing", {"1111111111", "1000000001", "1390f1e001", "1111111111"}, {}, "RR", "R",
     "teleporting 1"},
    {"MoveWhileTheBodySpansATeleport", {"11111111111", "10000000001", "13390f1e001", "11111111111"}, {}, "RRR", "R",
     "worm (8,2)"},
    {"DoorOpening",
     {"11111111", "10000001", "10000001", "139M0l01", "11111111"},
     [](MapData& m) {
         m.listOpenDoorPos = {{5, 3}};
         m.listOpenDoorStateClose = {true};
         m.listButtonOpenDoorPos = {{3, 3}};
     },
     "", "R", "doors (5,3) closed 0"},
    {"DoorClosingBehindTheWorm",
     {"11111111", "10000m01", "10000001", "1039M001", "11111111"},
     [](MapData& m) {
         m.listOpenDoorPos = {{5, 1}};
         m.listOpenDoorStateClose = {true};
         m.listButtonOpenDoorPos = {{4, 3}};
     },
     "RR", "R", "doors (5,1) closed 2"},
    {"SlideBarSwitchPushingARock",
     {"111111111", "100000001", "100000001", "139Q00501", "111111111"},
     [](MapData& m) {
         m.listSlideBarPos = {{6, 2}, {7, 2}};
         m.listSlideBarDirectionHorzontal = {false};
     },
     "", "R", "bars pos 2"},
    {"Blast",
     {"111111111", "100000001", "10001K101", "139k0M0l1", "111111111"},
     [](MapData& m) {
         m.listOpenDoorPos = {{7, 3}};
         m.listOpenDoorStateClose = {true};
         m.listButtonOpenDoorPos = {{5, 3}};
     },
     "", "R", "door buttons (5,3) destroyed"},
    {"RockPushedIntoALaserBeam", {"1111111", "1t00001", "1005001", "1009301", "1111111", "1111111"}, {}, "", "U",
     "grid 1111111/1775001"},
    {"AppleEaten", {"1111111", "1000001", "1392001", "1111111"}, {}, "", "R", "apples\n"},
    {"VipAppleEatenAfterAnApple", {"11111111", "10000001", "13928001", "11111111"}, {}, "R", "R", "apples\n"},
};

INSTANTIATE_TEST_SUITE_P(Moves, UndoRestores, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
