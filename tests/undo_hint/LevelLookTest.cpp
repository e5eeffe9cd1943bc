// A level looks the same however its state was reached: built fresh, built
// after another level used the pools, put back by undo or by a restart. The
// beams, door bars and buttons drawn are what the rules' state says.
#include <gtest/gtest.h>

#include "tests/undo_hint/UndoFixtures.h"

using undo_test::Look;
using undo_test::Play;

namespace {

struct LookCase {
    const char* name;
    std::vector<std::string> rows;
    std::function<void(MapData&)> lists;
    const char* moves;  // each settled, then taken back one by one
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class LevelLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(LevelLook, IsTheSameAfterEachUndo) {
    const LookCase& c = GetParam();
    Play p(c.rows, c.lists);
    std::vector<std::string> looks{Look(p)};
    const std::string moves = c.moves;
    size_t played = 0;
    for (char m : moves) {
        if (p.player.Result().outcome != "playing" || !p.player.Play(m)) break;
        ++played;
        looks.push_back(Look(p));
    }
    ASSERT_GT(played, 0u);
    for (size_t i = played; i > 0; --i) {
        SCOPED_TRACE("undo back to move " + std::to_string(i - 1));
        ASSERT_TRUE(p.player.Play('Z'));
        EXPECT_EQ(Look(p), looks[i - 1]);
    }
}

TEST_P(LevelLook, IsTheOpeningsAfterARestartOrAReplay) {
    const LookCase& c = GetParam();
    Play p(c.rows, c.lists);
    const std::string opening = Look(p);
    EXPECT_EQ(opening.find("DIFFERS"), std::string::npos) << opening;
    EXPECT_EQ(opening.find("WANTS"), std::string::npos) << opening;
    p.Moves(c.moves);
    p.gc().Restart();
    p.game.world.StepFrames(30);
    EXPECT_EQ(Look(p), opening) << "restart";
    p.Moves(c.moves);
    p.gc().Replay();
    p.game.world.StepFrames(120);
    EXPECT_EQ(Look(p), opening) << "replay";
}

TEST_P(LevelLook, IsTheSameWhenBuiltAfterAnotherLevel) {
    const LookCase& c = GetParam();
    const std::string fresh = Look(*std::make_unique<Play>(c.rows, c.lists));
    // Another level first uses the pools: lasers, doors, buttons, teleports.
    Play p({"1111111111", "1t0000m001", "1000000001", "13900f1e01", "10M0000001", "1111111111"}, [](MapData& m) {
        m.listOpenDoorPos = {{6, 1}};
        m.listOpenDoorStateClose = {true};
        m.listButtonOpenDoorPos = {{2, 4}};
    });
    p.Moves("RR");
    p.player.Open(mech_test::Level(c.rows, c.lists));
    EXPECT_EQ(Look(p), fresh);
}

const LookCase kCases[] = {
    // The beam stops at a closed door; the button opens it and the beam reaches further.
    {"BeamAgainstADoor",
     {"111111111", "1t000m001", "100000001", "1390M0001", "111111111"},
     [](MapData& m) {
         m.listOpenDoorPos = {{5, 1}};
         m.listOpenDoorStateClose = {true};
         m.listButtonOpenDoorPos = {{4, 3}};
     },
     "RRR"},
    // A door closing over a gun's cell darkens that beam altogether.
    {"DoorOverAGun",
     {"111111111", "1000000s1", "100000001", "1390M00l1", "111111111"},
     [](MapData& m) {
         m.listOpenDoorPos = {{7, 3}};
         m.listOpenDoorStateClose = {true};
         m.listButtonOpenDoorPos = {{4, 3}};
     },
     "RRL"},
    // A blast takes the button; its door keeps what it had.
    {"BlastAndABeam",
     {"111111111", "1t0000001", "10001K101", "139k0M0l1", "111111111"},
     [](MapData& m) {
         m.listOpenDoorPos = {{7, 3}};
         m.listOpenDoorStateClose = {true};
         m.listButtonOpenDoorPos = {{5, 3}};
     },
     "RRR"},
    // A beam ending against a slide bar is drawn shorter; the bar moves away.
    {"BeamAgainstASlideBar",
     {"111111111", "100000r01", "100000001", "139Q00001", "111111111"},
     [](MapData& m) {
         m.listSlideBarPos = {{6, 2}, {7, 2}};
         m.listSlideBarDirectionHorzontal = {true};
     },
     "RRL"},
    // The worm goes through a teleport pair.
    {"ThroughATeleport", {"11111111111", "10000000001", "13390f1e001", "11111111111"}, {}, "RRR"},
};

INSTANTIATE_TEST_SUITE_P(Levels, LevelLook, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
